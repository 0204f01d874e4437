#include "shell/sound/BrSoundState.h"

#include "core/documents/BrSchemaNode.h"
#include "core/memory/BrAlloc.h"
#include "core/values/BrAttribute.h"
#include "shell/sound/BrFindNamed.h"
#include "shell/sound/BrSoundDefinition.h"
#include "shell/sound/BrSoundManager.h"

namespace {

// The definitions, the nodes that list them and the name come from the sound layer's slot.
constexpr std::uint32_t kSoundCategory = 9;
constexpr std::uint32_t kTextSub = 0;
constexpr std::uint32_t kDefinitionSub = 5;
constexpr std::uint32_t kDefinitionListSub = 6;

void DestroyAll(BrList<BrSoundDefinition>& kList) {
    for (auto* pkNode = kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrDeleteTyped(kSoundCategory, kDefinitionSub, pkNode->m_pkValue);
    }
    kList.Clear();
}

std::int32_t ManagerDetailLevel() { return g_pkSoundManager != nullptr ? g_pkSoundManager->GetDetailLevel() : 0; }

}  // namespace

BrSoundState::BrSoundState(const char* pcName)
    : m_kPersistent(kSoundCategory, kDefinitionListSub),
      m_kEvents(kSoundCategory, kDefinitionListSub),
      m_kName(kSoundCategory, kTextSub, pcName) {}

BrSoundState::~BrSoundState() {
    DestroyAll(m_kPersistent);
    DestroyAll(m_kEvents);
}

bool BrSoundState::AddDefinition(BrSoundDefinition* pkDefinition, bool bPersistent) {
    if (pkDefinition == nullptr) {
        return false;
    }
    // One it already holds stays where it is: listing it again would destroy it twice.
    if (m_kPersistent.Contains(pkDefinition) || m_kEvents.Contains(pkDefinition)) {
        return true;
    }
    BrList<BrSoundDefinition>& kList = bPersistent ? m_kPersistent : m_kEvents;
    if (pkDefinition->GetDetail() > ManagerDetailLevel() || kList.PushFront(pkDefinition) == nullptr) {
        BrDeleteTyped(kSoundCategory, kDefinitionSub, pkDefinition);
        return false;
    }
    return true;
}

BrSoundDefinition* BrSoundState::FindEvent(const char* pcName) const {
    return BrFindNamed(m_kEvents, pcName);
}

void BrSoundState::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.RegisterChildWithAttributes("Persistent", &CreatePersistent);
    kSchema.RegisterChildWithAttributes("Event", &CreateEvent);
}

BrSerialisable* BrSoundState::CreatePersistent(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    return static_cast<BrSoundState*>(pkParent)->CreateDefinition(kAttributes, true);
}

BrSerialisable* BrSoundState::CreateEvent(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    return static_cast<BrSoundState*>(pkParent)->CreateDefinition(kAttributes, false);
}

BrSerialisable* BrSoundState::CreateDefinition(BrAttributeList& kAttributes, bool bPersistent) {
    // The detail is read before the definition exists, so a skipped entry never makes one.
    std::int32_t iDetail = 0;
    if (const BrVariant* pkDetail = BrAttributeList::Find(kAttributes, "Detail")) {
        pkDetail->ToInt32(iDetail);
    }
    if (iDetail > ManagerDetailLevel()) {
        return nullptr;
    }
    auto* pkDefinition = BrNew<BrSoundDefinition>(kSoundCategory, kDefinitionSub);
    // The definition's own detail is still 0 here, so it is listed; its attributes bind next.
    return AddDefinition(pkDefinition, bPersistent) ? pkDefinition : nullptr;
}
