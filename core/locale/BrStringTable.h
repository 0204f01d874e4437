#pragma once
// The texts of one language, read from its string-table document (in practice a CSV file
// with the columns "Ident" and "Data") and looked up by identifier, ignoring case. The first
// entry of an identifier wins. An identifier the table lacks answers "Missing String: "
// followed by the identifier, so a lookup never gives an empty text.
//
// In editing mode the table keeps full records (comment and maximum length too) for the
// tools, and answers every lookup with the missing text.

#include "core/containers/BrStringMap.h"
#include "core/documents/BrSerialisable.h"

#include <cstdint>

class BrStringRecord;
class BrStringRecordFull;

class BrStringTable final : public BrSerialisable {
public:
    static constexpr std::uint32_t kMissingCapacity = 255;
    static constexpr std::uint32_t kBucketCount = 256;

    // Slot (2, 10); the names are copied.
    static BrStringTable* Create(const char* pcLanguage, const char* pcFileName);
    static void Destroy(BrStringTable*& rpkTable);

    BrStringTable(const char* pcLanguage, const char* pcFileName);
    ~BrStringTable() override;
    BrStringTable(const BrStringTable&) = delete;
    BrStringTable& operator=(const BrStringTable&) = delete;

    // Reads the whole file (whatever it held before is dropped first). A missing file gives
    // an empty table.
    void Load(bool bEditingMode);
    void Unload();

    // The record's text, or the missing text, which lives until the next missing lookup on
    // this table; a record's text lives until the table is unloaded.
    const char16_t* GetText(const char* pcIdentifier);
    const BrStringRecordFull* FindFullRecord(const char* pcIdentifier) const;

    bool IsLoaded() const { return m_ucLoaded != 0; }
    bool IsEditingMode() const { return m_ucEditingMode != 0; }
    const char* GetLanguageName() const { return m_pcLanguageName; }
    const char* GetFileName() const { return m_pcFileName; }
    std::uint32_t GetTextCount() const { return m_kTexts.GetCount(); }
    std::uint32_t GetFullRecordCount() const { return m_kFullRecords.GetCount(); }

    // The table's own document: "Text" and "CSVEntry" elements become records; saving
    // writes each full record as a "Text" element.
    void DeclareSchema(BrSchemaNode& kSchema) override;
    void SaveElement(const char* pcName, BrSerialiser& kSerialiser) override;

    // Called by a record when its element has ended: the table owns it from then on, or
    // frees it when its identifier is already taken. A record the table already holds (in
    // either list) is left where it is.
    void EnterRecord(BrStringRecord* pkRecord);
    void EnterFullRecord(BrStringRecordFull* pkRecord);

private:
    static BrSerialisable* CreateRecord(BrSerialisable* pkParent, const char* pcTag);
    void DropPending();
    bool HoldsRecord(const BrStringRecord* pkRecord) const;

    char* m_pcFileName = nullptr;
    char* m_pcLanguageName = nullptr;
    std::uint8_t m_ucLoaded = 0;
    BrStringMap<BrStringRecord*> m_kTexts;
    char16_t m_acMissing[kMissingCapacity] = {};
    std::uint8_t m_ucEditingMode = 0;
    BrStringMap<BrStringRecordFull*> m_kFullRecords;
    // The record being read, until its element ends: freed here if the document stops first.
    BrStringRecord* m_pkPending = nullptr;
};
