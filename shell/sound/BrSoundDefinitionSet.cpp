#include "shell/sound/BrSoundDefinitionSet.h"

#include "core/documents/BrSchemaNode.h"
#include "core/memory/BrAlloc.h"
#include "core/values/BrAttribute.h"
#include "shell/sound/BrFindNamed.h"
#include "shell/sound/BrSoundState.h"

BrSoundDefinitionSet::BrSoundDefinitionSet(const char* pcName) : m_kStates(9, 3), m_kName(9, 0, pcName) {}

BrSoundDefinitionSet::~BrSoundDefinitionSet() {
    for (auto* pkNode = m_kStates.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrDeleteTyped(9, 4, pkNode->m_pkValue);
    }
    m_kStates.Clear();
}

bool BrSoundDefinitionSet::AddState(BrSoundState* pkState) {
    if (pkState == nullptr) {
        return false;
    }
    if (m_kStates.PushFront(pkState) == nullptr) {
        BrDeleteTyped(9, 4, pkState);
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
    BrString kName(9, 0);
    if (const BrVariant* pkName = BrAttributeList::Find(kAttributes, "Name")) {
        pkName->ToString(kName);
    }
    auto* pkState = BrNew<BrSoundState>(9, 4, kName.GetText());
    return static_cast<BrSoundDefinitionSet*>(pkParent)->AddState(pkState) ? pkState : nullptr;
}
