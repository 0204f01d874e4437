#pragma once
// Presents a CSV table to a document reader as elements: the root "CSVTable" without
// attributes and, for every data row, one "CSVEntry" whose attributes are named by the
// header row, one per column in column order (an empty field gives an empty value). Values
// keep the table's encoding: narrow text from an ANSI table, wide text from a UTF-16 one.

#include "core/documents/BrCsvFields.h"
#include "core/documents/BrCsvParser.h"

#include <cstdint>

class BrDocumentEvents;

class BrCsvReader final : public BrCsvParser {
public:
    static constexpr std::uint32_t kColumnNameCapacity = 128;
    static constexpr std::uint32_t kRowNameCapacity = 256;

    explicit BrCsvReader(BrDocumentEvents& kEvents);

    // A missing or unreadable file gives the root element without children. The flag is
    // accepted for the document reader's sake and not used.
    void Read(const char* pcPath, int iFlag = 1);

protected:
    void BeginTable() override;
    void AddRow(BrCsvFields& kFields) override;

private:
    BrDocumentEvents& m_kEvents;
    std::uint8_t m_ucHeaderPending = 0;
    BrCsvFields m_kHeader;
    // The header's values as narrow text, made once per table (at most 127 characters).
    char m_aacColumnNames[BrCsvFields::kMaxFields][kColumnNameCapacity] = {};
    char m_acRowName[kRowNameCapacity];
};
