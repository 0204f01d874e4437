#include "core/locale/BrStringTable.h"

#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialiser.h"
#include "core/locale/BrStringRecord.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrFormat.h"
#include "core/text/BrTextBuffers.h"

#include <cstring>

namespace {

// The slot of the table's language and file names.
constexpr std::uint32_t kNameCategory = 2;
constexpr std::uint32_t kNameSub = 1;
// The load limit of both record maps.
constexpr std::int32_t kMapLoad = 4;
// Room for the missing text before it is cut to the table's own buffer.
constexpr std::uint32_t kMissingFormUnits = 1024;

char* CopyName(const char* pcText) {
    if (pcText == nullptr) {
        pcText = "";
    }
    return static_cast<char*>(BrGetAllocator(kNameCategory, kNameSub)->AllocateCopy(std::strlen(pcText) + 1, pcText));
}

void FreeName(char*& rpcText) {
    if (rpcText != nullptr) {
        BrGetAllocator(kNameCategory, kNameSub)->FreeCopy(rpcText);
        rpcText = nullptr;
    }
}

// Deletes every record of the map and empties it. The keys borrow the records'
// identifiers; clearing a map reads no key, so the records may go first.
template <typename Record>
void DeleteRecords(BrStringMap<Record*>& rkRecords) {
    for (Record** ppkRecord = rkRecords.Begin(); ppkRecord != nullptr; ppkRecord = rkRecords.Next()) {
        (*ppkRecord)->Delete();
    }
    rkRecords.Clear();
}

// The map owns the record from now on, keyed by its identifier; the first record of an
// identifier wins and a later one is freed.
template <typename Record>
void InsertRecord(BrStringMap<Record*>& rkRecords, Record* pkRecord) {
    if (!rkRecords.Insert(BrStringKey::BorrowedText(pkRecord->GetIdentifier()), pkRecord)) {
        pkRecord->Delete();
    }
}

}  // namespace

BrStringTable* BrStringTable::Create(const char* pcLanguage, const char* pcFileName) {
    return BrNew<BrStringTable>(2, 10, pcLanguage, pcFileName);
}

void BrStringTable::Destroy(BrStringTable*& rpkTable) { BrDeleteTyped(2, 10, rpkTable); }

BrStringTable::BrStringTable(const char* pcLanguage, const char* pcFileName)
    : m_pcFileName(CopyName(pcFileName)),
      m_pcLanguageName(CopyName(pcLanguage)),
      m_kTexts(2, 2, 3, kBucketCount, kMapLoad),
      m_kFullRecords(2, 4, 5, kBucketCount, kMapLoad) {}

BrStringTable::~BrStringTable() {
    if (m_ucLoaded != 0) {
        Unload();
    }
    DropPending();
    FreeName(m_pcFileName);
    FreeName(m_pcLanguageName);
}

void BrStringTable::Load(bool bEditingMode) {
    Unload();
    m_ucEditingMode = bEditingMode ? 1 : 0;
    {
        BrDocumentReader kReader(m_pcFileName != nullptr ? m_pcFileName : "", this, 1);
    }
    DropPending();
    m_ucLoaded = 1;
}

void BrStringTable::Unload() {
    DeleteRecords(m_kFullRecords);
    DeleteRecords(m_kTexts);
    m_ucLoaded = 0;
}

const char16_t* BrStringTable::GetText(const char* pcIdentifier) {
    if (pcIdentifier == nullptr) {
        pcIdentifier = "";
    }
    if (BrStringRecord** ppkRecord = m_kTexts.Find(pcIdentifier)) {
        return (*ppkRecord)->GetText();
    }
    char16_t acMissing[kMissingFormUnits];
    BrFormat(acMissing, kMissingFormUnits, u"Missing String: %S", pcIdentifier);
    BrCopyWString(m_acMissing, kMissingCapacity, acMissing);
    return m_acMissing;
}

const BrStringRecordFull* BrStringTable::FindFullRecord(const char* pcIdentifier) const {
    BrStringRecordFull* const* ppkRecord = m_kFullRecords.Find(pcIdentifier != nullptr ? pcIdentifier : "");
    return ppkRecord != nullptr ? *ppkRecord : nullptr;
}

void BrStringTable::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.RegisterChild("Text", &BrStringTable::CreateRecord);
    kSchema.RegisterChild("CSVEntry", &BrStringTable::CreateRecord);
}

BrSerialisable* BrStringTable::CreateRecord(BrSerialisable* pkParent, const char*) {
    // Only the table's own schema names this creator, so the parent is the table.
    auto* pkTable = static_cast<BrStringTable*>(pkParent);
    pkTable->DropPending();
    pkTable->m_pkPending = pkTable->m_ucEditingMode != 0 ? BrStringRecordFull::Create() : BrStringRecord::Create();
    return pkTable->m_pkPending;
}

void BrStringTable::DropPending() {
    if (m_pkPending != nullptr) {
        m_pkPending->Delete();
        m_pkPending = nullptr;
    }
}

bool BrStringTable::HoldsRecord(const BrStringRecord* pkRecord) const {
    BrStringRecord* const* ppkText = m_kTexts.Find(pkRecord->GetIdentifier());
    BrStringRecordFull* const* ppkFull = m_kFullRecords.Find(pkRecord->GetIdentifier());
    return (ppkText != nullptr && *ppkText == pkRecord) || (ppkFull != nullptr && *ppkFull == pkRecord);
}

void BrStringTable::EnterRecord(BrStringRecord* pkRecord) {
    // A record the table already holds stays where it is; entering it again would free it.
    if (HoldsRecord(pkRecord)) {
        return;
    }
    if (pkRecord == m_pkPending) {
        m_pkPending = nullptr;
    }
    InsertRecord(m_kTexts, pkRecord);
}

void BrStringTable::EnterFullRecord(BrStringRecordFull* pkRecord) {
    if (HoldsRecord(pkRecord)) {
        return;
    }
    if (pkRecord == m_pkPending) {
        m_pkPending = nullptr;
    }
    InsertRecord(m_kFullRecords, pkRecord);
}

void BrStringTable::SaveElement(const char*, BrSerialiser& kSerialiser) {
    for (BrStringRecordFull** ppkRecord = m_kFullRecords.Begin(); ppkRecord != nullptr; ppkRecord = m_kFullRecords.Next()) {
        kSerialiser.SaveChild("Text", *ppkRecord);
    }
}
