#pragma once
// The program's command line split into arguments. Options (an argument "-name") and file
// names (any argument without the leading minus) are handed out at most once each: an
// argument that was handed out is never matched again.
//
// Splitting: CR and LF count as blanks. An argument starting with a double quote runs to
// the next double quote (or the end) and keeps its blanks, without the quotes; any other
// runs to the next blank or tab. Blanks and tabs between arguments are skipped.
//
// There is one command line per process, made by SetCommandLine and deleted with the
// application.

#include <cstddef>
#include <cstdint>
#include <memory>

class NiCommandLine {
public:
    static constexpr const char* OPTION_NOT_FOUND = "option not found";
    static constexpr const char* FILENAME_NOT_FOUND = "filename not found";

    explicit NiCommandLine(const char* pcText);
    ~NiCommandLine();
    NiCommandLine(const NiCommandLine&) = delete;
    NiCommandLine& operator=(const NiCommandLine&) = delete;

    // The slot (1 or more) of the first argument not yet handed out that is "-" followed by
    // exactly the name (letter case counts), marked as handed out, and rbFound set; else 0,
    // rbFound untouched and the last failure OPTION_NOT_FOUND.
    std::int32_t Option(const char* pcName, bool& rbFound);
    // Copies the first argument not yet handed out that does not begin with "-" into the
    // buffer of uiSize characters, marks it and answers its slot. An argument that does not
    // fit with its terminator is refused whole: 0, nothing copied, the argument still free.
    // No such argument: 0 and the last failure FILENAME_NOT_FOUND.
    std::int32_t Filename(char* pcBuffer, std::size_t uiSize);

    // Arguments plus one (slot 0 is the start of the text and is never matched); 0 for an
    // empty text.
    std::int32_t GetArgumentCount() const { return m_iArgc; }
    // Slot 1 onwards; null outside the slots.
    const char* GetArgument(std::int32_t iSlot) const;
    const char* GetLastFailure() const { return m_pcLastFailure; }

    // The process's command line; null until SetCommandLine made one.
    static NiCommandLine* GetGlobal() { return ms_pkGlobal; }
    // Deletes the process's command line, if any.
    static void DeleteGlobal();

private:
    friend NiCommandLine* SetCommandLine(const char* pcText);

    bool IsFree(std::int32_t iSlot) const { return m_pucUsed[iSlot] == 0; }

    std::int32_t m_iArgc = 0;
    std::unique_ptr<char*[]> m_ppcArgv;
    std::unique_ptr<char[]> m_pcText;
    std::unique_ptr<std::uint8_t[]> m_pucUsed;
    const char* m_pcLastFailure = nullptr;

    static NiCommandLine* ms_pkGlobal;
};

// Replaces the process's command line with one made from the text; a null or empty text
// leaves none. Answers the new command line or null.
NiCommandLine* SetCommandLine(const char* pcText);
