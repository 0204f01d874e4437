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

char* CopyName(const char* pcText) {
    if (pcText == nullptr) {
        pcText = "";
    }
    return static_cast<char*>(BrGetAllocator(2, 1)->AllocateCopy(std::strlen(pcText) + 1, pcText));
}

void FreeName(char*& rpcText) {
    if (rpcText != nullptr) {
        BrGetAllocator(2, 1)->FreeCopy(rpcText);
        rpcText = nullptr;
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
      m_kTexts(2, 2, 3, kBucketCount, 4),
      m_kFullRecords(2, 4, 5, kBucketCount, 4) {}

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
    // The keys borrow the records' identifiers; clearing a map reads no key, so the records
    // may go first.
    for (BrStringRecordFull** ppkRecord = m_kFullRecords.Begin(); ppkRecord != nullptr; ppkRecord = m_kFullRecords.Next()) {
        (*ppkRecord)->Delete();
    }
    m_kFullRecords.Clear();
    for (BrStringRecord** ppkRecord = m_kTexts.Begin(); ppkRecord != nullptr; ppkRecord = m_kTexts.Next()) {
        (*ppkRecord)->Delete();
    }
    m_kTexts.Clear();
    m_ucLoaded = 0;
}

const char16_t* BrStringTable::GetText(const char* pcIdentifier) {
    if (pcIdentifier == nullptr) {
        pcIdentifier = "";
    }
    if (BrStringRecord** ppkRecord = m_kTexts.Find(pcIdentifier)) {
        return (*ppkRecord)->GetText();
    }
    char16_t acMissing[1024];
    BrFormat(acMissing, 1024, u"Missing String: %S", pcIdentifier);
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

void BrStringTable::EnterRecord(BrStringRecord* pkRecord) {
    if (pkRecord == m_pkPending) {
        m_pkPending = nullptr;
    }
    if (!m_kTexts.Insert(BrStringKey::BorrowedText(pkRecord->GetIdentifier()), pkRecord)) {
        pkRecord->Delete();
    }
}

void BrStringTable::EnterFullRecord(BrStringRecordFull* pkRecord) {
    if (pkRecord == m_pkPending) {
        m_pkPending = nullptr;
    }
    if (!m_kFullRecords.Insert(BrStringKey::BorrowedText(pkRecord->GetIdentifier()), pkRecord)) {
        pkRecord->Delete();
    }
}

void BrStringTable::SaveElement(const char*, BrSerialiser& kSerialiser) {
    for (BrStringRecordFull** ppkRecord = m_kFullRecords.Begin(); ppkRecord != nullptr; ppkRecord = m_kFullRecords.Next()) {
        kSerialiser.SaveChild("Text", *ppkRecord);
    }
}
