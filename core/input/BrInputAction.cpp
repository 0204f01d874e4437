/*
 * Owns the bindings read from the "INPUT" children and answers queries by testing them against a
 * snapshot of the devices. GatherInputs fills the snapshot for the current or the previous update,
 * and IsAnyMet runs the bindings over it. Presses and releases come from comparing the two, so the
 * action keeps no state between calls and need not be asked every frame.
 */
#include "core/input/BrInputAction.h"

#include "core/documents/BrSchemaNode.h"
#include "core/input/BrInputDevices.h"
#include "core/input/BrInputManager.h"
#include "core/memory/BrAlloc.h"

BrInputAction::~BrInputAction() {
    for (auto* pkNode = m_kBindings.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrInputBinding* pkBinding = pkNode->m_pkValue;
        // This frees the binding but not its list node, so the loop can still read m_pkNext; Clear
        // then drops the nodes.
        BrDeleteTyped(1, 6, pkBinding);
    }
    m_kBindings.Clear();
}

void BrInputAction::DeclareSchema(BrSchemaNode& kSchema) { kSchema.RegisterChild("INPUT", &CreateBinding); }

BrSerialisable* BrInputAction::CreateBinding(BrSerialisable* pkParent, const char*) {
    auto* pkBinding = BrNew<BrInputBinding>(1, 6);
    // No delete is needed on failure: AddBinding has already destroyed a binding it could not
    // store.
    if (pkBinding == nullptr || !static_cast<BrInputAction*>(pkParent)->AddBinding(pkBinding)) {
        return nullptr;
    }
    return pkBinding;
}

bool BrInputAction::AddBinding(BrInputBinding* pkBinding) {
    // Taken a second time it would be freed twice.
    if (m_kBindings.Contains(pkBinding)) {
        return true;
    }
    if (m_kBindings.PushBack(pkBinding) == nullptr) {
        BrDeleteTyped(1, 6, pkBinding);
        return false;
    }
    return true;
}

bool BrInputAction::GatherInputs(bool bPrevious, BrInputCondition::Inputs& rkInputs) {
    const BrInputManager* pkManager = g_pkInputManager;
    // A missing manager counts as disabled input.
    if (pkManager == nullptr || !pkManager->IsInputEnabled()) {
        return false;
    }
    if (const BrInputDevices* pkDevices = pkManager->GetInputDevices()) {
        rkInputs.m_pkKeyboard = pkDevices->GetKeyboard();
        rkInputs.m_pkMouse = pkDevices->GetMouse();
    }
    rkInputs.m_pkGamepad = pkManager->GetGamepad();
    rkInputs.m_bPrevious = bPrevious;
    return true;
}

bool BrInputAction::IsAnyMet(const BrInputCondition::Inputs& kInputs, float& rfValue) const {
    // The value is reset once, not per binding, so what an unmet binding wrote stays for the next
    // one.
    rfValue = 0.0f;
    for (auto* pkNode = m_kBindings.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (pkNode->m_pkValue->IsMet(kInputs, rfValue)) {
            return true;
        }
    }
    return false;
}

bool BrInputAction::IsActive(float* pfValue) const {
    BrInputCondition::Inputs kInputs;
    if (!GatherInputs(false, kInputs)) {
        return false;
    }
    float fValue = 0.0f;
    const bool bActive = IsAnyMet(kInputs, fValue);
    // An unmet binding may have left a value behind in fValue, so an inactive action reports 0
    // instead.
    if (pfValue != nullptr) {
        *pfValue = bActive ? fValue : 0.0f;
    }
    return bActive;
}

bool BrInputAction::WasPressed() const {
    BrInputCondition::Inputs kPrevious;
    if (!IsActive() || !GatherInputs(true, kPrevious)) {
        return false;
    }
    float fIgnored = 0.0f;
    return !IsAnyMet(kPrevious, fIgnored);
}

bool BrInputAction::WasReleased() const {
    BrInputCondition::Inputs kPrevious;
    // With input disabled IsActive is false as well; it is the failing GatherInputs that keeps
    // this from reporting a release.
    if (IsActive() || !GatherInputs(true, kPrevious)) {
        return false;
    }
    float fIgnored = 0.0f;
    return IsAnyMet(kPrevious, fIgnored);
}
