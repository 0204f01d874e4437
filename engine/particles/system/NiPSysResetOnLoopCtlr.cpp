/*
 * Compares successive scaled times of a looping controller and, on a backward step, leaves a flag
 * on the target system that its next StepParticles turns into a Restart.
 */
#include "engine/particles/system/NiPSysResetOnLoopCtlr.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/particles/system/NiParticleSystem.h"

NI_IMPLEMENT_TYPE(NiPSysResetOnLoopCtlr, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysResetOnLoopCtlr);

void NiPSysResetOnLoopCtlr::AdvanceTo(float fTime) {
    SetCycleType(LOOP);
    auto* pkSystem = NiDynamicCast<NiParticleSystem>(static_cast<NiObject*>(m_pTarget));
    if (!pkSystem || ShouldSkipUpdate(fTime)) return;
    const float fScaled = GetScaledTime();
    // The first update compares the time with itself, so it records a starting point without
    // requesting anything.
    if (m_fLastSeenTime == INVALID_TIME) m_fLastSeenTime = fScaled;
    if (m_fLastSeenTime > fScaled) pkSystem->SetResetRequested(true);
    // Stored on wraps too, so one wrap raises one request.
    m_fLastSeenTime = fScaled;
}

bool NiPSysResetOnLoopCtlr::HasValidTarget() const {
    return NiIsKindOf(NiParticleSystem::ms_kTypeObject, m_pTarget);
}

void NiPSysResetOnLoopCtlr::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
