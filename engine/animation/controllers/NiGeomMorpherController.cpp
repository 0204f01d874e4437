/*
 * Deforms a geometry by summing morph targets, each scaled by a weight that an interpolator can
 * drive. AdvanceTo only marks the shape as out of date; ApplyDeferred later evaluates the weights
 * and rewrites the vertices. The interpolator slots run parallel to the targets of m_spMorphData,
 * and SetMorphData sizes and empties them, so the data must be set before the interpolators. Slots
 * exist only while there is morph data, which lets a method that has checked a slot index use the
 * data without a null test.
 */
#include "engine/animation/controllers/NiGeomMorpherController.h"

#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/math/NiBatchMath.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"

#include "platform/PlatformMessage.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <utility>

NI_IMPLEMENT_TYPE(NiGeomMorpherController, NiInterpController);
NI_IMPLEMENT_CREATE_OBJECT(NiGeomMorpherController);

namespace {
constexpr std::uint32_t kOwnFlagsVersion = 0x0A000102;        // 10.0.1.2
constexpr std::uint32_t kAlwaysUpdateVersion = 0x04000002;    // 4.0.0.2
constexpr std::uint32_t kInterpolatorLinksVersion = 0x0A010068;  // 10.1.0.104
constexpr std::uint32_t kLastUnextendedKeysVersion = 0x0401000C;  // 4.1.0.12
// Where files before kOwnFlagsVersion keep the morpher flags in the controller flag word.
constexpr unsigned kOldFlagsShift = 5;
constexpr std::uint16_t kOldFlagsMask = 0x3F;

// Null for a target of another type, which the callers treat like having no target.
NiGeometry* AsGeometry(NiObjectNET* pkObject) {
    return NiDynamicCast<NiGeometry>(static_cast<NiObject*>(pkObject));
}

// The sphere around the first uiCount points of a target.
NiSphereBound BoundOf(const NiVec3* pkPoints, std::uint32_t uiCount) {
    NiSphereBound kBound;
    // Fit takes an int, so a larger count is cut to INT_MAX instead of turning negative.
    kBound.Fit(pkPoints, static_cast<int>(std::min<std::uint32_t>(uiCount, INT_MAX)));
    return kBound;
}

void ReportTooFewTargetVertices(std::uint32_t uiGeometryVertices, std::uint32_t uiTargetVertices) {
    char acText[160];
    std::snprintf(acText, sizeof(acText),
                  "NiGeomMorpherController: geometry has %u vertices, morph targets only %u; not morphed\n",
                  static_cast<unsigned int>(uiGeometryVertices), static_cast<unsigned int>(uiTargetVertices));
    platform::DebugOutput(acText);
}
}  // namespace

NiObject* NiGeomMorpherController::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiGeomMorpherController();
    FillClone(pkClone, kContext);
    pkClone->m_usMorphFlags = m_usMorphFlags;
    pkClone->m_bAlwaysUpdate = m_bAlwaysUpdate;
    // The clone shares the morph data with the original, weights included. This call comes after
    // FillClone, whose result decides whether there is a target to give a bound, and before the
    // loop below, because it empties the slots.
    pkClone->SetMorphData(m_spMorphData, pkClone->m_pTarget != nullptr);
    const std::size_t uiCount = std::min(m_kInterpolators.size(), pkClone->m_kInterpolators.size());
    for (std::size_t i = 0; i < uiCount; ++i) {
        if (m_kInterpolators[i]) {
            pkClone->m_kInterpolators[i] = static_cast<NiInterpolator*>(m_kInterpolators[i]->CloneIfNew(kContext));
        }
    }
    return pkClone;
}

void NiGeomMorpherController::FinishClone(NiCloneContext& kContext) {
    NiInterpController::FinishClone(kContext);
    for (const NiPointer<NiInterpolator>& spInterpolator : m_kInterpolators) {
        // An interpolator already finished through another owner is passed over.
        if (spInterpolator && !kContext.IsProcessed(spInterpolator)) spInterpolator->FinishClone(kContext);
    }
}

NiGeometryData* NiGeomMorpherController::GetTargetData() const {
    NiGeometry* pkGeometry = AsGeometry(m_pTarget);
    return pkGeometry ? pkGeometry->GetModelData() : nullptr;
}

NiVec3* NiGeomMorpherController::GetMorphVertices() const {
    NiGeometryData* pkData = GetTargetData();
    return pkData ? pkData->GetVertices() : nullptr;
}

// Merges the spheres around all targets without regard to their weights, so the bound does not
// change while the weights animate. It has to be computed again when the data or the target
// changes.
void NiGeomMorpherController::UpdateMorphBound() {
    NiGeometryData* pkData = GetTargetData();
    if (!pkData) return;
    NiSphereBound kBound;
    // This zero sphere at the origin is what the geometry gets when there is no morph data or no
    // targets.
    kBound.Set(NiVec3(0.0f, 0.0f, 0.0f), 0.0f);
    const std::uint32_t uiTargets = m_spMorphData ? m_spMorphData->GetNumTargets() : 0;
    if (uiTargets > 0) {
        const std::uint32_t uiVerts = m_spMorphData->GetNumVertsPerTarget();
        kBound = BoundOf(m_spMorphData->GetTargetVertices(0), uiVerts);
        for (std::uint32_t i = 1; i < uiTargets; ++i) {
            kBound.Merge(BoundOf(m_spMorphData->GetTargetVertices(i), uiVerts));
        }
    }
    pkData->SetBound(kBound);
}

// Setting data empties the slots even if it is the data already held, so interpolators must be
// assigned afterwards, as MakeClone and ResolveLinks do. Null data leaves no slots.
void NiGeomMorpherController::SetMorphData(NiMorphData* pkData, bool bUpdateBound) {
    m_spMorphData = pkData;
    m_kInterpolators.clear();
    // Slots are addressed by 16-bit indices, 0xFFFF meaning none.
    if (pkData) m_kInterpolators.resize(std::min<std::uint32_t>(pkData->GetNumTargets(), INVALID_INDEX));
    m_kInterpolators.shrink_to_fit();
    if (bUpdateBound) UpdateMorphBound();
}

std::uint16_t NiGeomMorpherController::CountInterpolators() const {
    // The cap in SetMorphData makes this narrowing exact: 70000 targets still give only 65535
    // slots, with indices 0 to 65534.
    return static_cast<std::uint16_t>(m_kInterpolators.size());
}

const char* NiGeomMorpherController::GetInterpolatorKey(std::uint16_t usIndex) const {
    // The index test also covers missing morph data, since there are no slots then.
    return usIndex < m_kInterpolators.size() ? m_spMorphData->GetTargetName(usIndex) : nullptr;
}

std::uint16_t NiGeomMorpherController::FindInterpolatorIndex(const char* pcKey) const {
    if (!pcKey) return INVALID_INDEX;
    for (std::size_t i = 0; i < m_kInterpolators.size(); ++i) {
        const char* pcName = m_spMorphData->GetTargetName(static_cast<std::uint32_t>(i));
        // Targets without a name are passed over, and of several with the same name the first
        // wins.
        if (pcName && NiStricmp(pcName, pcKey) == 0) return static_cast<std::uint16_t>(i);
    }
    return INVALID_INDEX;
}

NiInterpolator* NiGeomMorpherController::GetInterpolatorAt(std::uint16_t usIndex) const {
    return usIndex < m_kInterpolators.size() ? m_kInterpolators[usIndex].Get() : nullptr;
}

void NiGeomMorpherController::SetInterpolatorAt(NiInterpolator* pkInterpolator, std::uint16_t usIndex) {
    // An index without a slot is ignored; the list does not grow here.
    if (usIndex < m_kInterpolators.size()) m_kInterpolators[usIndex] = pkInterpolator;
}

void NiGeomMorpherController::RefreshKeyRange() {
    // A managed controller keeps the range it has.
    if (IsManaged()) return;
    // The range starts inverted so that the first interpolator sets both ends. Interpolators
    // covering 0 to 2 and 1 to 5 give 0 to 5; with no interpolators the inverted pair itself is
    // passed on.
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    for (const NiPointer<NiInterpolator>& spInterpolator : m_kInterpolators) {
        if (!spInterpolator) continue;
        float fStart = FLT_MAX;
        float fEnd = -FLT_MAX;
        spInterpolator->GetKeyTimeRange(fStart, fEnd);
        fLo = std::min(fLo, fStart);
        fHi = std::max(fHi, fEnd);
    }
    SetKeyRange(fLo, fHi);
}

NiInterpolator* NiGeomMorpherController::MakePoseInterpolator(std::uint16_t usIndex) {
    // The pose is the weight the target has at this moment, or 0 without morph data.
    return new NiFloatInterpolator(m_spMorphData ? m_spMorphData->GetTargetWeight(usIndex) : 0.0f);
}

void NiGeomMorpherController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, std::uint16_t usIndex) {
    auto* pkPose = NiDynamicCast<NiFloatInterpolator>(pkInterpolator);
    // Brings an existing pose up to the target's present weight; an interpolator of another type
    // is left alone.
    if (pkPose) pkPose->SetPoseValue(m_spMorphData ? m_spMorphData->GetTargetWeight(usIndex) : 0.0f);
}

NiBlendInterpolator* NiGeomMorpherController::MakeBlendInterpolator(std::uint16_t, bool bManagerControlled, bool,
                                                                    float fWeightThreshold, std::uint8_t ucArraySize) {
    // The slot index and the accumulation flag play no part: the weights of all slots blend as
    // plain floats.
    return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

void NiGeomMorpherController::EnsureTimeRange(float fStart, float fEnd) {
    for (const NiPointer<NiInterpolator>& spInterpolator : m_kInterpolators) {
        if (spInterpolator) spInterpolator->EnsureTimeRange(fStart, fEnd);
    }
}

bool NiGeomMorpherController::AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t) const {
    return pkInterpolator && pkInterpolator->IsFloatSupported();
}

bool NiGeomMorpherController::HasValidTarget() const {
    return AsGeometry(m_pTarget) != nullptr;
}

void NiGeomMorpherController::AttachTo(NiObjectNET* pkTarget) {
    if (!AsGeometry(pkTarget)) {
        // Anything but a geometry detaches the controller, so a former target is not kept.
        NiInterpController::AttachTo(nullptr);
        return;
    }
    NiInterpController::AttachTo(pkTarget);
    // This follows the base call because the bound is written to the geometry found through
    // m_pTarget.
    if (m_spMorphData) UpdateMorphBound();
}

void NiGeomMorpherController::AdvanceTo(float fTime) {
    if (!m_spMorphData) return;
    if (IsManaged()) {
        // Under a manager each update marks the shape, and the interpolators are later given
        // INVALID_TIME instead of a time of this controller's own.
        m_bDirty = true;
        m_fScaledTime = INVALID_TIME;
        return;
    }
    // Called on its own line so that it runs even when m_bAlwaysUpdate is set. It is the only call
    // here that is given fTime, and a short-circuited condition could leave it out.
    const bool bMoved = !ShouldSkipUpdate(fTime);
    if (bMoved || m_bAlwaysUpdate) m_bDirty = true;
}

void NiGeomMorpherController::ApplyDeferred() {
    if (!m_bDirty || !m_spMorphData) return;
    NiGeometryData* pkData = GetTargetData();
    // The dirty flag stays set here, so the morph is applied by a later call once there are
    // vertices to write.
    if (!pkData || !pkData->GetVertices()) return;
    // Fewer geometry vertices than target vertices are fine: with 100 against 120, the first 100
    // of each target are used.
    if (pkData->GetVertexCount() > m_spMorphData->GetNumVertsPerTarget()) {
        // The targets cannot cover every vertex: the positions are left as they are.
        if (!m_bReportedMismatch) {
            ReportTooFewTargetVertices(pkData->GetVertexCount(), m_spMorphData->GetNumVertsPerTarget());
            m_bReportedMismatch = true;
        }
        // Cleared so that the check rests until AdvanceTo marks the shape again; the message comes
        // once per controller.
        m_bDirty = false;
        return;
    }
    UpdateMorph(*pkData);
    pkData->MarkDirty(NiGeometryData::DIRTY_VERTICES);
    // Normals follow from the positions, so they are recomputed only after UpdateMorph has written
    // the new ones.
    if ((m_usMorphFlags & UPDATE_NORMAL_MASK) && pkData->GetNormals()) pkData->RecomputeNormals();
    m_bDirty = false;
}

// Works in two passes: first the weights are brought up to date, then the positions are summed
// from them. The caller must have made sure that there are morph data and vertices, and that each
// target covers all vertices of the geometry.
void NiGeomMorpherController::UpdateMorph(NiGeometryData& kData) {
    NiMorphData& kMorph = *m_spMorphData;
    const std::uint32_t uiTargets = kMorph.GetNumTargets();
    // Relative targets are offsets from target 0, the base, which always counts in full.
    std::uint32_t uiFirstDriven = 0;
    if (uiTargets > 0 && kMorph.GetRelativeTargets()) {
        kMorph.SetTargetWeight(0, 1.0f);
        uiFirstDriven = 1;
    }
    for (std::uint32_t i = uiFirstDriven; i < uiTargets; ++i) {
        float fWeight = 0.0f;
        // Targets beyond the slots, like those with an empty slot, keep the weight stored in the
        // morph data.
        NiInterpolator* pkInterpolator = i < m_kInterpolators.size() ? m_kInterpolators[i].Get() : nullptr;
        // A failing interpolator keeps the target's previous weight.
        if (pkInterpolator && pkInterpolator->ComputeFloat(m_fScaledTime, m_pTarget, fWeight)) {
            kMorph.SetTargetWeight(i, fWeight);
        }
    }
    NiVec3* pkVertices = kData.GetVertices();
    const std::uint32_t uiVertices = kData.GetVertexCount();
    // Starting from zero keeps earlier results from piling up. With relative targets, a base x of
    // 1 and an offset of 0.5 at weight 0.5 give 1 + 0.25 = 1.25. If no weight reaches the
    // threshold, the vertices stay at the origin.
    std::fill(pkVertices, pkVertices + uiVertices, NiVec3(0.0f, 0.0f, 0.0f));
    for (std::uint32_t i = 0; i < uiTargets; ++i) {
        const float fWeight = kMorph.GetTargetWeight(i);
        // Asked as two bounds, so that a weight that is not a number is skipped as well.
        if (!(fWeight >= WEIGHT_EPSILON || fWeight <= -WEIGHT_EPSILON)) continue;
        NiAccumulateScaled(pkVertices, fWeight, kMorph.GetTargetVertices(i), uiVertices);
    }
}

void NiGeomMorpherController::ReadFromStream(NiObjectStream& kStream) {
    NiInterpController::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= kOwnFlagsVersion) {
        kStream.ReadValue(m_usMorphFlags);
    } else {
        // Drops the low five bits and keeps the next six: a flag word of 0x6C gives 3.
        m_usMorphFlags = static_cast<std::uint16_t>((kStream.GetControllerFlags() >> kOldFlagsShift) & kOldFlagsMask);
    }
    kStream.ReadLinkId();
    // For files older than this, m_bAlwaysUpdate keeps the value it had.
    if (uiVersion >= kAlwaysUpdateVersion) {
        std::uint8_t ucAlways = 0;
        kStream.ReadValue(ucAlways);
        m_bAlwaysUpdate = ucAlways != 0;
    }
    if (uiVersion >= kInterpolatorLinksVersion) kStream.ReadLinkIdArray();
}

// Takes the links in the order ReadFromStream met them: the base's, the morph data, then the
// interpolators. Damage ends the method early, leaving later slots empty.
void NiGeomMorpherController::ResolveLinks(NiObjectStream& kStream) {
    NiInterpController::ResolveLinks(kStream);
    NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
    if (spLinked && !NiDynamicCast<NiMorphData>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links a morpher to data that is not morph data.");
        return;
    }
    // Held first, so that setting it again only sizes the slots.
    m_spMorphData = NiDynamicCast<NiMorphData>(std::move(spLinked));
    SetMorphData(m_spMorphData, m_pTarget != nullptr);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion < kInterpolatorLinksVersion) {
        // Older files kept each weight's keys with its target.
        for (std::size_t i = 0; i < m_kInterpolators.size(); ++i) {
            m_kInterpolators[i] = m_spMorphData->GetTarget(static_cast<std::uint32_t>(i))->m_spInterpolator;
        }
    } else {
        const std::uint32_t uiCount = kStream.NextLinkCount();
        // Fewer links than targets are accepted and leave the remaining slots empty; a surplus
        // link would have no slot to go to.
        if (uiCount > m_kInterpolators.size()) {
            kStream.ReportDamage("NIF file gives a morpher more interpolators than its data has targets.");
            return;
        }
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            NiPointer<NiObject> spObject = kStream.NextLinkedReference();
            if (spObject && !NiDynamicCast<NiInterpolator>(spObject.Get())) {
                kStream.ReportDamage("NIF file links a morpher to an object that is not an interpolator.");
                return;
            }
            m_kInterpolators[i] = NiDynamicCast<NiInterpolator>(std::move(spObject));
        }
    }
    // Has to come last, because it passes the controller's key range on to the interpolators
    // placed in the slots above.
    if (uiVersion <= kLastUnextendedKeysVersion && m_spMorphData) EnsureTimeRange(m_fLoKeyTime, m_fHiKeyTime);
}

bool NiGeomMorpherController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiInterpController::RegisterForSave(kStream)) return false;
    if (m_spMorphData) m_spMorphData->RegisterForSave(kStream);
    for (const NiPointer<NiInterpolator>& spInterpolator : m_kInterpolators) {
        if (spInterpolator) spInterpolator->RegisterForSave(kStream);
    }
    return true;
}

void NiGeomMorpherController::WriteToStream(NiObjectStream& kStream) {
    NiInterpController::WriteToStream(kStream);
    kStream.WriteValue(m_usMorphFlags);
    kStream.WriteLink(m_spMorphData);
    kStream.WriteValue(static_cast<std::uint8_t>(m_bAlwaysUpdate ? 1 : 0));
    kStream.WriteValue(static_cast<std::uint32_t>(CountInterpolators()));
    for (const NiPointer<NiInterpolator>& spInterpolator : m_kInterpolators) kStream.WriteLink(spInterpolator);
}

bool NiGeomMorpherController::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiGeomMorpherController*>(pkOther);
    if (!NiEqualLinks(m_spMorphData, pkController->m_spMorphData)) return false;
    // Giving both ends of both lists makes different slot counts compare unequal instead of
    // reading past the shorter list.
    return std::equal(m_kInterpolators.begin(), m_kInterpolators.end(), pkController->m_kInterpolators.begin(),
                      pkController->m_kInterpolators.end(),
                      [](const NiPointer<NiInterpolator>& spMine, const NiPointer<NiInterpolator>& spTheirs) {
                          return NiEqualLinks(spMine, spTheirs);
                      });
}
