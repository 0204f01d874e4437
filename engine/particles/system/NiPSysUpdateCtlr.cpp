/*
 * Turns a time controller update into one StepParticles call on the target system. The key range
 * is opened only around the skip test, and attaching relinks the controller within the target's
 * chain.
 */
#include "engine/particles/system/NiPSysUpdateCtlr.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/particles/system/NiParticleSystem.h"

NI_IMPLEMENT_TYPE(NiPSysUpdateCtlr, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysUpdateCtlr);

NiPSysUpdateCtlr::NiPSysUpdateCtlr() {
    SetKeyRange(0.0f, 0.0f);
}

void NiPSysUpdateCtlr::AdvanceTo(float fTime) {
    // An open clamp range lets the scaled time run on without bound.
    SetKeyRange(INVALID_TIME, -INVALID_TIME);
    SetCycleType(CLAMP);
    const bool bSkip = ShouldSkipUpdate(fTime);
    // Restored before the skip result is acted on, so both paths leave the constructor's range
    // behind.
    SetKeyRange(0.0f, 0.0f);
    if (bSkip) return;
    if (auto* pkSystem = NiDynamicCast<NiParticleSystem>(static_cast<NiObject*>(m_pTarget))) {
        pkSystem->StepParticles(GetScaledTime());
    }
}

void NiPSysUpdateCtlr::AttachTo(NiObjectNET* pkTarget) {
    NiTimeController::AttachTo(pkTarget);
    // MoveToEndOfChain dereferences m_spNext at once, so a controller that is already last must
    // not enter it.
    if (pkTarget && m_spNext) MoveToEndOfChain(*pkTarget);
}

void NiPSysUpdateCtlr::MoveToEndOfChain(NiObjectNET& kTarget) {
    NiTimeController* pkLast = m_spNext;
    while (pkLast->GetNextController()) pkLast = pkLast->GetNextController();
    // The chain's head must not let go of this controller while it moves.
    NiPointer<NiTimeController> spSelf = this;
    // With a chain of this, A, B, the head becomes A, B links to this, and the result is A, B,
    // this.
    NiTimeController* pkHead = kTarget.GetControllers();
    if (pkHead == this) {
        kTarget.SetControllers(m_spNext);
    } else {
        NiTimeController* pkBefore = pkHead;
        while (pkBefore && pkBefore->GetNextController() != this) pkBefore = pkBefore->GetNextController();
        if (!pkBefore) return;
        pkBefore->SetNextController(m_spNext);
    }
    pkLast->SetNextController(this);
    // Cleared last because the unlinking above reads it; left set, it would close the chain into a
    // ring.
    m_spNext = nullptr;
}

bool NiPSysUpdateCtlr::HasValidTarget() const {
    return NiIsKindOf(NiParticleSystem::ms_kTypeObject, m_pTarget);
}

void NiPSysUpdateCtlr::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
