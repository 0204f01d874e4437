#pragma once
// The XML document writer: UTF-16LE with the mark FF FE, one element per line, tab
// indentation, attributes written as `name = "value" ` on the start tag. An element's start
// tag stays open until its first child or text, so an element with attributes only ends on
// its own line with "/>".
//
// Values and texts are escaped so that the output is well-formed XML that reads back to the
// same values: & < > " become entities, and in attribute values tab, line feed and carriage
// return become character references (a reader would otherwise turn them into blanks).
// Characters XML cannot carry (control characters, unpaired surrogates) become U+FFFD.

#include "core/documents/BrArchiveWriter.h"
#include "core/text/BrString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
class ReplacingFile;
}

class BrXmlWriter final : public BrArchiveWriter {
public:
    static constexpr std::uint32_t kBufferUnits = 16384;

    // A writer from slot (1, 2), or null when the memory is not there. The output goes to
    // "<path>.tmp", which Close renames over the path, so a failed save leaves the previous
    // file as it was.
    static BrArchiveWriter* Create(const char* pcPath);

    bool IsOpen() const override { return m_pkFile != nullptr; }
    bool Close() override;
    void BeginDocument() override;
    void BeginElement(const char* pcName) override;
    void EndElement(const char* pcName) override;
    void WriteBool(const char* pcName, bool bValue) override;
    void WritePointer(const char* pcName, std::uint32_t uiIdentity) override;
    void WriteUInt64(const char* pcName, std::uint64_t ullValue) override;
    void WriteInt64(const char* pcName, std::int64_t llValue) override;
    void WriteUInt32(const char* pcName, std::uint32_t uiValue) override;
    void WriteInt32(const char* pcName, std::int32_t iValue) override;
    void WriteUInt16(const char* pcName, std::uint16_t usValue) override;
    void WriteInt16(const char* pcName, std::int16_t sValue) override;
    void WriteUInt8(const char* pcName, std::uint8_t ucValue) override;
    void WriteInt8(const char* pcName, std::int8_t cValue) override;
    void WriteDouble(const char* pcName, double dValue) override;
    void WriteFloat(const char* pcName, float fValue) override;
    void WriteString(const char* pcName, const char* pcText) override;
    void WriteWString(const char* pcName, const char16_t* pcText) override;
    void WriteWText(const char16_t* pcText) override;
    void WriteText(const char* pcText) override;

private:
    enum class Escape { None, Text, Value };

    explicit BrXmlWriter(const char* pcPath);
    ~BrXmlWriter();

    // Begins a piece of output: the indentation when it starts a line.
    void BeginPiece();
    void Put(char16_t cUnit);
    void Put(const char16_t* pcText, Escape eEscape);
    void PutNarrow(const char* pcText, Escape eEscape);
    void PutEscaped(char16_t cUnit, Escape eEscape);
    void EndPiece(bool bEndsLine) { m_bAtLineStart = bEndsLine; }
    void CloseStartTag();
    void NumberAttribute(const char* pcName, const char* pcFormat, ...);
    void WideAttribute(const char* pcName, const char16_t* pcText);
    void NarrowAttribute(const char* pcName, const char* pcText);
    bool Flush();

    BrString m_kPath;
    std::unique_ptr<platform::ReplacingFile> m_pkFile;
    bool m_bStartTagOpen = false;
    bool m_bAtLineStart = true;
    bool m_bFailed = false;
    std::uint32_t m_uiDepth = 0;
    std::uint32_t m_uiBuffered = 0;
    char16_t m_acBuffer[kBufferUnits];
};
