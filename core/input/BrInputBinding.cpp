/*
 * Combines conditions with a logical and: the binding is met when each of its conditions is. The
 * conditions come from the "INPUTDEVICE" children and belong to the binding, which frees them in
 * its destructor.
 */
#include "core/input/BrInputBinding.h"

#include "core/documents/BrSchemaNode.h"
#include "core/memory/BrAlloc.h"
#include "core/values/BrAttribute.h"

namespace {

// Longer type texts are none of the three device names anyway.
constexpr std::uint32_t kTypeCapacity = 65;

}  // namespace

BrInputBinding::~BrInputBinding() {
    for (auto* pkNode = m_kConditions.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrInputCondition* pkCondition = pkNode->m_pkValue;
        BrDeleteTyped(1, 6, pkCondition);
    }
    m_kConditions.Clear();
}

void BrInputBinding::DeclareSchema(BrSchemaNode& kSchema) {
    // The attributes are needed at creation because the "type" text decides the device passed to
    // the condition's constructor.
    kSchema.RegisterChildWithAttributes("INPUTDEVICE", &CreateCondition);
}

BrSerialisable* BrInputBinding::CreateCondition(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    // Without a "type" attribute the text stays empty and is passed on like that.
    char acType[kTypeCapacity] = "";
    if (const BrVariant* pkType = BrAttributeList::Find(kAttributes, "type")) {
        pkType->ToText(acType, kTypeCapacity);
    }
    auto* pkCondition = BrNew<BrInputCondition>(1, 6, BrInputCondition::DeviceOfType(acType));
    // AddCondition destroys what it cannot store, so the failure path has nothing to free.
    if (pkCondition == nullptr || !static_cast<BrInputBinding*>(pkParent)->AddCondition(pkCondition)) {
        return nullptr;
    }
    return pkCondition;
}

bool BrInputBinding::AddCondition(BrInputCondition* pkCondition) {
    // Taken a second time it would be freed twice.
    if (m_kConditions.Contains(pkCondition)) {
        return true;
    }
    if (m_kConditions.PushBack(pkCondition) == nullptr) {
        BrDeleteTyped(1, 6, pkCondition);
        return false;
    }
    return true;
}

bool BrInputBinding::IsMet(const BrInputCondition::Inputs& kInputs, float& rfValue) const {
    // The first unmet condition ends the test, so later ones do not touch the value. A binding
    // without conditions counts as met.
    for (auto* pkNode = m_kConditions.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (!pkNode->m_pkValue->IsMet(kInputs, rfValue)) {
            return false;
        }
    }
    return true;
}
