/*
 * Owns a group of sound states and fills it from a document. Load hands the set to the document
 * reader as the root object; each "State" element then goes through CreateState to AddState, which
 * takes ownership. Load does not empty the set first, so states read are added to those already
 * there.
 */
#include "shell/sound/BrSoundDefinitionSet.h"

#include "core/documents/BrSchemaNode.h"
#include "core/memory/BrAlloc.h"
#include "core/values/BrAttribute.h"
#include "shell/sound/BrFindNamed.h"
#include "shell/sound/BrSoundState.h"

namespace {

// The states, the nodes that list them and the names come from the sound layer's slot.
constexpr std::uint32_t kSoundCategory = 9;
constexpr std::uint32_t kTextSub = 0;
constexpr std::uint32_t kStateListSub = 3;
constexpr std::uint32_t kStateSub = 4;

}  // namespace

BrSoundDefinitionSet::BrSoundDefinitionSet(const char* pcName) : m_kStates(kSoundCategory, kStateListSub), m_kName(kSoundCategory, kTextSub, pcName) {}

BrSoundDefinitionSet::~BrSoundDefinitionSet() {
    for (auto* pkNode = m_kStates.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrDeleteTyped(kSoundCategory, kStateSub, pkNode->m_pkValue);
    }
    m_kStates.Clear();
}

bool BrSoundDefinitionSet::AddState(BrSoundState* pkState) {
    if (pkState == nullptr) {
        return false;
    }
    // One it already holds stays listed once: listing it again would destroy it twice.
    if (m_kStates.Contains(pkState)) {
        return true;
    }
    if (m_kStates.PushFront(pkState) == nullptr) {
        // The set took ownership with the call, so a state it cannot list is destroyed here and
        // the caller must not use it again.
        BrDeleteTyped(kSoundCategory, kStateSub, pkState);
        return false;
    }
    return true;
}

BrSoundState* BrSoundDefinitionSet::FindState(const char* pcName) const {
    return BrFindNamed(m_kStates, pcName);
}

bool BrSoundDefinitionSet::Load(const char* pcPath) { return m_kDocument.Read(pcPath, this, "BrSoundDefinitionSet"); }

void BrSoundDefinitionSet::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.RegisterChildWithAttributes("State", &CreateState);
}

BrSerialisable* BrSoundDefinitionSet::CreateState(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    BrString kName(kSoundCategory, kTextSub);
    // The name is read before the state is built because the constructor takes it. Without a
    // "Name" attribute the state gets the empty text.
    if (const BrVariant* pkName = BrAttributeList::Find(kAttributes, "Name")) {
        pkName->ToString(kName);
    }
    auto* pkState = BrNew<BrSoundState>(kSoundCategory, kStateSub, kName.GetText());
    // AddState also accepts the null of a failed BrNew. After a failure the state is already gone,
    // so the reader is given null and not the old pointer.
    return static_cast<BrSoundDefinitionSet*>(pkParent)->AddState(pkState) ? pkState : nullptr;
}
