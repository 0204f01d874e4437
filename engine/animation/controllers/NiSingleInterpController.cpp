#include "engine/animation/controllers/NiSingleInterpController.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiSingleInterpController, NiInterpController);

namespace {
// Files up to this one kept the key data in the controller, not an interpolator link.
constexpr std::uint32_t kLastKeyDataVersion = 0x0A010067;
}  // namespace

void NiSingleInterpController::EnsureTimeRange(float fStart, float fEnd) {
    if (m_spInterpolator) m_spInterpolator->EnsureTimeRange(fStart, fEnd);
}

void NiSingleInterpController::RefreshKeyRange() {
    if (IsManaged()) return;
    float fStart = 0.0f;
    float fEnd = 0.0f;
    if (m_spInterpolator) m_spInterpolator->GetKeyTimeRange(fStart, fEnd);
    SetKeyRange(fStart, fEnd);
}

bool NiSingleInterpController::PrepareUpdate(float fTime) {
    if (IsManaged()) {
        m_fScaledTime = INVALID_TIME;
        return true;
    }
    if (!ShouldSkipUpdate(fTime)) return true;
    return m_spInterpolator && m_spInterpolator->NeedsEveryUpdate();
}

void NiSingleInterpController::ReadFromStream(NiObjectStream& kStream) {
    NiInterpController::ReadFromStream(kStream);
    if (kStream.GetFileVersion() <= kLastKeyDataVersion) return;
    NiObject* pkLinked = kStream.ReadObjectLink();
    if (pkLinked && !NiDynamicCast<NiInterpolator>(pkLinked)) {
        kStream.ReportDamage("NIF file links a controller to an object that is not an interpolator.");
        return;
    }
    m_spInterpolator = static_cast<NiInterpolator*>(pkLinked);
}

bool NiSingleInterpController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiInterpController::RegisterForSave(kStream)) return false;
    if (m_spInterpolator) m_spInterpolator->RegisterForSave(kStream);
    return true;
}

void NiSingleInterpController::WriteToStream(NiObjectStream& kStream) {
    NiInterpController::WriteToStream(kStream);
    kStream.WriteLink(m_spInterpolator);
}

bool NiSingleInterpController::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpController::EqualsObject(pkOther)) return false;
    const NiInterpolator* pkOtherInterpolator = static_cast<const NiSingleInterpController*>(pkOther)->m_spInterpolator;
    if (!m_spInterpolator || !pkOtherInterpolator) return !m_spInterpolator && !pkOtherInterpolator;
    return m_spInterpolator->EqualsObject(pkOtherInterpolator);
}

void NiSingleInterpController::DescribeFields(NiDescription& kLines) const {
    NiInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiSingleInterpController"));
    if (m_spInterpolator) m_spInterpolator->DescribeFields(kLines);
}

void NiSingleInterpController::FinishClone(NiCloneContext& kContext) {
    NiInterpController::FinishClone(kContext);
    if (m_spInterpolator && !kContext.IsProcessed(m_spInterpolator)) m_spInterpolator->FinishClone(kContext);
}

void NiSingleInterpController::FillClone(NiSingleInterpController* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    if (m_spInterpolator) {
        pkClone->m_spInterpolator = static_cast<NiInterpolator*>(m_spInterpolator->CloneIfNew(kContext));
    }
}
