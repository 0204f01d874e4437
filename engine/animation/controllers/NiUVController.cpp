#include "engine/animation/controllers/NiUVController.h"

#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <utility>

NI_IMPLEMENT_TYPE(NiUVController, NiTimeController);
NI_IMPLEMENT_CREATE_OBJECT(NiUVController);

namespace {

NiGeometry* AsGeometry(NiObjectNET* pkObject) {
    return NiDynamicCast<NiGeometry>(static_cast<NiObject*>(pkObject));
}

// In group order: offsets 0, tilings 1.
constexpr float kUntransformed[NiUVData::GROUP_COUNT] = {0.0f, 0.0f, 1.0f, 1.0f};

// The transform the keys give at the time; a group without keys keeps its untransformed
// value. Each group's search goes on from where its last one ended.
NiUVData::Transform TransformAt(const NiUVData& kData, float fTime, std::uint32_t* puiLastIdx) {
    float afValues[NiUVData::GROUP_COUNT];
    for (std::uint32_t i = 0; i < NiUVData::GROUP_COUNT; ++i) {
        std::uint32_t uiCount = 0;
        KeyKind eKind = KeyNone;
        std::uint8_t ucStride = 0;
        const NiAnimKey* pkKeys = kData.GetKeys(static_cast<NiUVData::Group>(i), uiCount, eKind, ucStride);
        afValues[i] = pkKeys ? FloatValueAt(fTime, pkKeys, eKind, uiCount, puiLastIdx[i], ucStride)
                             : kUntransformed[i];
    }
    return {afValues[NiUVData::U_OFFSET], afValues[NiUVData::V_OFFSET], afValues[NiUVData::U_TILING],
            afValues[NiUVData::V_TILING]};
}

// Coordinates that carry kFrom are made to carry kTo instead. Both are per-axis affine maps
// of the untouched coordinates, so the change is one scale and one shift per axis.
void ReplaceTransform(const NiUVData::Transform& kFrom, const NiUVData::Transform& kTo, NiVec2* pkUV,
                      std::uint32_t uiCount) {
    const float fA = kTo.m_fUTiling / kFrom.m_fUTiling;
    const float fB = kTo.m_fVTiling / kFrom.m_fVTiling;
    const float fCU = (1.0f - fA) * 0.5f - (kTo.m_fUOffset - fA * kFrom.m_fUOffset);
    const float fCV = (1.0f - fB) * 0.5f + (kTo.m_fVOffset - fB * kFrom.m_fVOffset);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        pkUV[i].x = fCU + fA * pkUV[i].x;
        pkUV[i].y = fCV + fB * pkUV[i].y;
    }
}

}  // namespace

NiObject* NiUVController::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiUVController();
    FillClone(pkClone, kContext);
    pkClone->m_usTextureSet = m_usTextureSet;
    // Shared as is: the key range stays the one copied from this controller.
    pkClone->m_spUVData = m_spUVData;
    return pkClone;
}

void NiUVController::SetUVData(NiUVData* pkData) {
    m_spUVData = pkData;
    std::fill(std::begin(m_auiLastIdx), std::end(m_auiLastIdx), 0u);
    RefreshKeyRange();
}

void NiUVController::RefreshKeyRange() {
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    if (m_spUVData) {
        for (std::uint32_t i = 0; i < NiUVData::GROUP_COUNT; ++i) {
            float fStart = 0.0f;
            float fEnd = 0.0f;
            if (!m_spUVData->GetGroup(static_cast<NiUVData::Group>(i)).GetTimeRange(fStart, fEnd)) continue;
            fLo = std::min(fLo, fStart);
            fHi = std::max(fHi, fEnd);
        }
    }
    SetKeyRange(fLo, fHi);
}

void NiUVController::AttachTo(NiObjectNET* pkTarget) {
    if (m_spUVData) m_spUVData->ResetLastApplied();
    NiTimeController::AttachTo(pkTarget);
}

void NiUVController::AdvanceTo(float fTime) {
    if (!ShouldSkipUpdate(fTime)) m_bChanged = true;
}

void NiUVController::ApplyDeferred() {
    if (!m_bChanged || !m_spUVData) return;
    NiGeometry* pkGeometry = AsGeometry(m_pTarget);
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    // A set the geometry does not have is tried again on later frames.
    if (!pkData || m_usTextureSet >= pkData->GetTextureSets()) return;
    NiVec2* pkUV = pkData->GetUVSet(m_usTextureSet);
    if (!pkUV) return;

    const NiUVData::Transform& kLast = m_spUVData->GetLastApplied();
    NiUVData::Transform kNew = TransformAt(*m_spUVData, m_fScaledTime, m_auiLastIdx);
    // A tiling of 0 would collapse the coordinates beyond recovery and make the next ratio
    // a division by 0: that axis keeps its previous tiling for the frame.
    if (kNew.m_fUTiling == 0.0f) kNew.m_fUTiling = kLast.m_fUTiling;
    if (kNew.m_fVTiling == 0.0f) kNew.m_fVTiling = kLast.m_fVTiling;
    ReplaceTransform(kLast, kNew, pkUV, pkData->GetVertexCount());
    m_spUVData->SetLastApplied(kNew);
    pkData->MarkDirty(NiGeometryData::DIRTY_TEXTURES);
    m_bChanged = false;
}

bool NiUVController::HasValidTarget() const {
    return AsGeometry(m_pTarget) != nullptr;
}

void NiUVController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    kStream.ReadValue(m_usTextureSet);
    kStream.ReadLinkId();
}

void NiUVController::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
    if (spLinked && !NiDynamicCast<NiUVData>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links a texture-coordinate controller to data that is not UV data.");
        return;
    }
    // The key range stays as the file gave it.
    m_spUVData = NiDynamicCast<NiUVData>(std::move(spLinked));
}

bool NiUVController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    if (m_spUVData) m_spUVData->RegisterForSave(kStream);
    return true;
}

void NiUVController::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteValue(m_usTextureSet);
    kStream.WriteLink(m_spUVData);
}

bool NiUVController::EqualsObject(const NiObject* pkOther) const {
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiUVController*>(pkOther);
    if (m_usTextureSet != pkController->m_usTextureSet) return false;
    const NiUVData* pkTheirs = pkController->m_spUVData;
    return NiEqualLinks(m_spUVData, pkTheirs);
}

void NiUVController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiUVController"));
}
