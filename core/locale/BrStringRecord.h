#pragma once
// One entry of a string table as a document gives it: an identifier and its text. The plain
// record is what the game reads; the full record, read in editing mode, also keeps the
// translator's comment and the longest text the screen allows.
//
// Documents give the text in the "Data" attribute; an element without one gives it as its
// own text, which is how a table saved in editing mode comes back.

#include "core/documents/BrSerialisable.h"

#include <cstdint>

class BrStringTable;

class BrStringRecord : public BrSerialisable {
public:
    // Slot (2, 9); the identifier's copy lives in (2, 1), the text's in (2, 0).
    static BrStringRecord* Create();

    BrStringRecord() = default;
    ~BrStringRecord() override;
    BrStringRecord(const BrStringRecord&) = delete;
    BrStringRecord& operator=(const BrStringRecord&) = delete;

    void DeclareSchema(BrSchemaNode& kSchema) override;
    void SetText(const char* pcTag, BrVariant& kValue) override;
    void SaveElement(const char* pcName, BrSerialiser& kSerialiser) override;
    // Enters the record into its table, which then owns it.
    void OnLoaded(BrSerialisable* pkParent) override;

    // Frees the record to the slot it came from.
    virtual void Delete();

    const char* GetIdentifier() const { return m_pcIdentifier != nullptr ? m_pcIdentifier : ""; }
    const char16_t* GetText() const { return m_pcText != nullptr ? m_pcText : u""; }

protected:
    static void ReadData(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    void TakeText(BrVariant& kValue);

    char* m_pcIdentifier = nullptr;
    char16_t* m_pcText = nullptr;
    bool m_bHasData = false;
};

class BrStringRecordFull final : public BrStringRecord {
public:
    // Slot (2, 8).
    static BrStringRecordFull* Create();

    BrStringRecordFull() = default;
    ~BrStringRecordFull() override;

    void DeclareSchema(BrSchemaNode& kSchema) override;
    void SaveElement(const char* pcName, BrSerialiser& kSerialiser) override;
    void OnLoaded(BrSerialisable* pkParent) override;
    void Delete() override;

    const char16_t* GetComment() const { return m_pcComment != nullptr ? m_pcComment : u""; }
    std::uint32_t GetMaxCharacters() const { return m_uiMaxCharacters; }

private:
    char16_t* m_pcComment = nullptr;
    std::uint32_t m_uiMaxCharacters = 0;
};
