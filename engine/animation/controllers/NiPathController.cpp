/*
 * Moves a scene object along a path: each update turns the scaled time into a place on the curve,
 * sets the object's translation from it and, with the FOLLOW flag, its rotation too. The curve
 * member holds the flags, options and key data, and loading, saving, comparing and cloning hand
 * most of their work to it. Loading takes two steps, flags and options first and the key data when
 * links are resolved.
 */
#include "engine/animation/controllers/NiPathController.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPathController, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPathController);

namespace {
// Files before this keep the path flags above the time controller's own bits.
constexpr std::uint32_t kOwnFlagsVersion = 0x0A000102;
constexpr unsigned kOldFlagsShift = 5;
}  // namespace

void NiPathController::AdvanceTo(float fTime) {
    if (!m_kPath.HasKeys() || ShouldSkipUpdate(fTime)) return;
    auto* pkTarget = NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget));
    if (!pkTarget) return;
    // One segment serves both calls below, so the rotation and the position belong to the same
    // point of the path.
    const NiPathCurve::Segment kSegment = m_kPath.SegmentAt(m_kPath.PercentAt(m_fScaledTime));
    if (m_kPath.HasFlag(NiPathCurve::FOLLOW)) pkTarget->SetRotate(m_kPath.OrientationAt(kSegment));
    pkTarget->SetTranslate(m_kPath.PositionAt(kSegment));
}

bool NiPathController::HasValidTarget() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget)) != nullptr;
}

void NiPathController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    std::uint16_t usFlags = 0;
    if (kStream.GetFileVersion() >= kOwnFlagsVersion) {
        kStream.ReadValue(usFlags);
    } else {
        // An old flag word of 0x0065 gives path flags 0x0003: the shift drops the low five bits.
        usFlags = static_cast<std::uint16_t>(kStream.GetControllerFlags() >> kOldFlagsShift);
    }
    m_kPath.SetFlags(usFlags);
    m_kPath.ReadOptions(kStream);
}

void NiPathController::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    m_kPath.ResolveData(kStream);
}

bool NiPathController::RegisterForSave(NiObjectStream& kStream) {
    // A false result from the base ends the registration, so the key data is not registered again.
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    m_kPath.RegisterData(kStream);
    return true;
}

void NiPathController::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    // Flags before options, the order in which ReadFromStream takes them back from files that
    // store the flags separately.
    kStream.WriteValue(m_kPath.GetFlags());
    m_kPath.WriteOptions(kStream);
}

bool NiPathController::EqualsObject(const NiObject* pkOther) const {
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    return m_kPath.Equals(static_cast<const NiPathController*>(pkOther)->m_kPath);
}

void NiPathController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

// Passes the second cloning step on to the key data; the IsProcessed test keeps data shared with
// other objects from being finished twice.
void NiPathController::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    NiPosData* pkPathData = m_kPath.GetPathData();
    NiFloatData* pkPctData = m_kPath.GetPctData();
    if (pkPathData && !kContext.IsProcessed(pkPathData)) pkPathData->FinishClone(kContext);
    if (pkPctData && !kContext.IsProcessed(pkPctData)) pkPctData->FinishClone(kContext);
}

void NiPathController::FillClone(NiPathController* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    NiPosData* pkPathData = m_kPath.GetPathData();
    NiFloatData* pkPctData = m_kPath.GetPctData();
    // CloneIfNew goes through the clone context, and absent key data stays absent in the copy.
    m_kPath.CopyInto(pkClone->m_kPath,
                     pkPathData ? static_cast<NiPosData*>(pkPathData->CloneIfNew(kContext)) : nullptr,
                     pkPctData ? static_cast<NiFloatData*>(pkPctData->CloneIfNew(kContext)) : nullptr);
}
