/*
 * Turns one string-table element into a record that owns copies of its identifier and text. The
 * schema fills the identifier and sends "Data" to ReadData, while SetText takes the element's own
 * text only if no "Data" came before it. OnLoaded then hands the record to its parent table.
 */
#include "core/locale/BrStringRecord.h"

#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialiser.h"
#include "core/locale/BrStringTable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrWString.h"
#include "core/values/BrVariant.h"

namespace {

void FreeWideCopy(char16_t*& rpcText) {
    if (rpcText != nullptr) {
        BrGetAllocator(2, 0)->FreeCopy(rpcText);
        rpcText = nullptr;
    }
}

}  // namespace

BrStringRecord* BrStringRecord::Create() { return BrNew<BrStringRecord>(2, 9); }

BrStringRecord::~BrStringRecord() {
    if (m_pcIdentifier != nullptr) {
        BrGetAllocator(2, 1)->FreeCopy(m_pcIdentifier);
    }
    FreeWideCopy(m_pcText);
}

void BrStringRecord::Delete() {
    BrStringRecord* pkSelf = this;
    // BrDeleteTyped runs exactly this class's destructor and nulls the pointer it is given, hence
    // the local copy of this. The full record needs its own override because its type and slot
    // differ.
    BrDeleteTyped(2, 9, pkSelf);
}

void BrStringRecord::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.BindAllocatedText("Ident", m_pcIdentifier, "", 2, 1);
    kSchema.BindCallback("Data", &BrStringRecord::ReadData);
}

void BrStringRecord::ReadData(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    auto* pkRecord = static_cast<BrStringRecord*>(pkObject);
    pkRecord->TakeText(kValue);
    // From here on SetText ignores the element's own text, even if "Data" was empty.
    pkRecord->m_bHasData = true;
}

void BrStringRecord::TakeText(BrVariant& kValue) {
    // One unit more than the length leaves room for the terminator: a length of 5 gives 6 units,
    // so 12 bytes of scratch.
    const std::uint32_t uiUnits = kValue.TextLength() + 1;
    auto* pcBuffer = static_cast<char16_t*>(BrAlloc(sizeof(char16_t) * uiUnits, 1, 2));
    // Without scratch memory the record keeps the text it had.
    if (pcBuffer == nullptr) {
        return;
    }
    kValue.ToWideText(pcBuffer, uiUnits);
    FreeWideCopy(m_pcText);
    // Sized by the converted text, not by the scratch buffer, and made with AllocateCopy because
    // FreeWideCopy gives it back through FreeCopy.
    m_pcText = static_cast<char16_t*>(
        BrGetAllocator(2, 0)->AllocateCopy(sizeof(char16_t) * (BrWString::Length(pcBuffer) + 1), pcBuffer));
    BrFree(pcBuffer, 1, 2);
}

void BrStringRecord::SetText(const char*, BrVariant& kValue) {
    if (!m_bHasData) {
        TakeText(kValue);
    }
}

void BrStringRecord::SaveElement(const char*, BrSerialiser& kSerialiser) {
    kSerialiser.WriteString("Ident", GetIdentifier());
    kSerialiser.WriteWText(GetText());
}

void BrStringRecord::OnLoaded(BrSerialisable* pkParent) {
    if (auto* pkTable = dynamic_cast<BrStringTable*>(pkParent)) {
        // The table deletes the record if its identifier is already taken, so no member may be
        // touched after this call.
        pkTable->EnterRecord(this);
    }
}

BrStringRecordFull* BrStringRecordFull::Create() { return BrNew<BrStringRecordFull>(2, 8); }

// Frees only the comment; the base destructor runs next and frees the identifier and text.
BrStringRecordFull::~BrStringRecordFull() { FreeWideCopy(m_pcComment); }

void BrStringRecordFull::Delete() {
    BrStringRecordFull* pkSelf = this;
    BrDeleteTyped(2, 8, pkSelf);
}

void BrStringRecordFull::DeclareSchema(BrSchemaNode& kSchema) {
    BrStringRecord::DeclareSchema(kSchema);
    // Saved tables once carried the name without its final s; both read into the one member.
    kSchema.BindUInt("MaxCharacters", m_uiMaxCharacters, 0);
    kSchema.BindUInt("MaxCharacter", m_uiMaxCharacters, 0);
    kSchema.BindAllocatedWText("Comment", m_pcComment, u"", 2, 0);
}

void BrStringRecordFull::SaveElement(const char*, BrSerialiser& kSerialiser) {
    kSerialiser.WriteString("Ident", GetIdentifier());
    kSerialiser.WriteUInt32("MaxCharacters", m_uiMaxCharacters);
    kSerialiser.WriteWString("Comment", GetComment());
    kSerialiser.WriteWText(GetText());
}

void BrStringRecordFull::OnLoaded(BrSerialisable* pkParent) {
    if (auto* pkTable = dynamic_cast<BrStringTable*>(pkParent)) {
        pkTable->EnterFullRecord(this);
    }
}
