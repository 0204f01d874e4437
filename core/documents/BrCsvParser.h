#pragma once
// The CSV scanner. A table is read whole into one buffer and scanned in place: FF FE first
// means UTF-16LE, anything else the ANSI code page. Lines end with LF or CR LF (a lone CR
// ends a line too); a line starting with '#' is a comment; fields are separated by commas
// or tabs; double quotes protect commas and a doubled quote is a literal one; a field never
// spans lines. The first non-comment line sets the column count (commas + 1, in UTF-16
// files commas and tabs + 1). Lines whose fields are all empty, and a last line without its
// line end, give no row.
//
// A derived class receives BeginTable once, then AddRow for every row, the header first.

#include <cstddef>
#include <cstdint>

class BrCsvFields;

class BrCsvParser {
public:
    BrCsvParser() = default;
    virtual ~BrCsvParser() = default;
    BrCsvParser(const BrCsvParser&) = delete;
    BrCsvParser& operator=(const BrCsvParser&) = delete;

    // Reads the file from disk (never from a pack). 0, or the error number of the failed
    // open (after BeginTable, without rows).
    int ParseFile(const char* pcPath);
    // Scans bytes laid out as a file; they are changed in place. The buffer must hold two
    // bytes past uiSize (room for the terminator the scan writes).
    void ParseBytes(void* pvBytes, std::size_t uiSize);

protected:
    virtual void BeginTable() = 0;
    // The fields live until the next row; a row is never empty.
    virtual void AddRow(BrCsvFields& kFields) = 0;

private:
    void Scan(char* pcBytes, std::size_t uiSize);
    template <typename CharT>
    void ScanText(CharT* pcText, CharT* pcEnd);
    template <typename CharT>
    bool ReadRow(CharT*& rpcCursor, CharT* pcEnd);

    std::uint8_t m_ucRowEmpty = 0;
};
