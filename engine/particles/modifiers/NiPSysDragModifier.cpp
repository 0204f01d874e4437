/*
 * Damps the part of each live particle's velocity that lies along one axis and leaves the motion
 * across it alone. Advance takes the drag object's transform once per call, measures distances in
 * batches and changes the velocities in place. The step length is counted from each particle's
 * m_fLastUpdate, which is read but not moved on here. The drag object is held by plain pointer and
 * not kept alive: loading clears it in ReadFromStream and sets it in ResolveLinks, while cloning
 * copies it in FillClone and redirects it in FinishClone.
 */
#include "engine/particles/modifiers/NiPSysDragModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

NI_IMPLEMENT_TYPE(NiPSysDragModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysDragModifier);

void NiPSysDragModifier::Advance(float fTime, NiPSysData* pkData) {
    // Written as a negated test, so that a NaN percentage returns here too.
    if (!(m_fPercentage > 0.0f) || !pkData || !m_pkDragObj || pkData->GetActiveVertexCount() == 0) return;
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    const NiVec3* pkPositions = pkData->GetVertices();
    if (!pkInfos || !pkPositions) return;

    const NiXform kTransform = ObjectTransform(*m_pkDragObj);
    const NiVec3 kCentre = kTransform.m_kTranslate;
    // Only the rotation is applied, because the axis is a direction; the object's position matters
    // for the distances alone.
    NiVec3 kAxis = kTransform.m_kRotate.MulVec(m_kDragAxis);
    // A zero axis has no direction to drag along (and would divide 0 by 0).
    if (Vector3Normalise(kAxis) == 0.0f) return;
    // Multiplying by the inverses keeps the divider out of the loop.
    const float fInverseSpan = 1.0f / (m_fRangeFalloff - m_fRange);
    constexpr float fStepsPerSecond = 1.0f / 0.0333333f;
    // Locals: the velocity writes could otherwise alias the members.
    const float fRange = m_fRange;
    const float fRangeFalloff = m_fRangeFalloff;
    const float fPercentage = m_fPercentage;

    // The distances of a batch first, so that their square roots run together.
    constexpr std::uint32_t BATCH = 128;
    float afDistances[BATCH];
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t uiStart = 0; uiStart < uiActive; uiStart += BATCH) {
        const std::uint32_t uiBatch = std::min(BATCH, uiActive - uiStart);
        const NiVec3* pkBatchPositions = pkPositions + uiStart;
        for (std::uint32_t i = 0; i < uiBatch; ++i) afDistances[i] = (pkBatchPositions[i] - kCentre).SqrLength();
        // Works in place: the squared lengths are replaced by the distances.
        SquareRoots(afDistances, afDistances, uiBatch);

        NiParticleInfo* pkBatch = pkInfos + uiStart;
        for (std::uint32_t i = 0; i < uiBatch; ++i) {
            NiParticleInfo& rkInfo = pkBatch[i];
            const float fDistance = afDistances[i];
            const float fSteps = (fTime - rkInfo.m_fLastUpdate) * fStepsPerSecond;
            float fShare = fPercentage;
            if (fDistance > fRange) {
                if (fDistance >= fRangeFalloff) continue;
                // Fades linearly between the two ranges. With range 10, falloff 20 and percentage
                // 0.05, a particle at distance 15 gets (1 - 5 x 0.1) x 0.05 = 0.025.
                fShare = (1.0f - (fDistance - fRange) * fInverseSpan) * fPercentage;
            }
            // The axis has unit length by now, so this is the signed speed along it, and taking
            // kAxis times this value away removes exactly that part.
            const float fAlong = rkInfo.m_kVelocity.Dot(kAxis);
            // Capped at the whole of the axial speed; a larger share would reverse the motion. At
            // percentage 0.05, a step of 0.1 s is 3 x 0.05 = 0.15 and takes a speed of 10 to 8.5,
            // while a step of 1 s gives 1.5 and takes it to 0.
            if (fSteps * fShare > 1.0f) {
                rkInfo.m_kVelocity += kAxis * -fAlong;
            } else {
                rkInfo.m_kVelocity += kAxis * (fSteps * -fShare * fAlong);
            }
        }
    }
}

void NiPSysDragModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
    // Cleared until ResolveLinks, so that no object from before the read stays in use.
    m_pkDragObj = nullptr;
    kStream.ReadValue(m_kDragAxis.x);
    kStream.ReadValue(m_kDragAxis.y);
    kStream.ReadValue(m_kDragAxis.z);
    kStream.ReadValue(m_fPercentage);
    kStream.ReadValue(m_fRange);
    kStream.ReadValue(m_fRangeFalloff);
}

void NiPSysDragModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    m_pkDragObj = ResolveObjectLink(kStream, "drag modifier");
}

void NiPSysDragModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteLink(m_pkDragObj);
    // The order has to match ReadFromStream, since the values carry no names.
    kStream.WriteValue(m_kDragAxis.x);
    kStream.WriteValue(m_kDragAxis.y);
    kStream.WriteValue(m_kDragAxis.z);
    kStream.WriteValue(m_fPercentage);
    kStream.WriteValue(m_fRange);
    kStream.WriteValue(m_fRangeFalloff);
}

bool NiPSysDragModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkDrag = static_cast<const NiPSysDragModifier*>(pkOther);
    return EqualObjects(m_pkDragObj, pkDrag->m_pkDragObj) && m_kDragAxis == pkDrag->m_kDragAxis &&
           m_fPercentage == pkDrag->m_fPercentage && m_fRange == pkDrag->m_fRange &&
           m_fRangeFalloff == pkDrag->m_fRangeFalloff;
}

void NiPSysDragModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Drag Object", ObjectName(m_pkDragObj)));
    kLines.Add(NiDescribeValue("Drag Axis", m_kDragAxis));
    kLines.Add(NiDescribeFloat("Percentage", m_fPercentage));
    kLines.Add(NiDescribeFloat("Range", m_fRange));
    kLines.Add(NiDescribeFloat("RangeFalloff", m_fRangeFalloff));
}

void NiPSysDragModifier::FillClone(NiPSysDragModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    // For now the copy points at the original's object; FinishClone corrects this once the copies
    // exist.
    pkClone->m_pkDragObj = m_pkDragObj;
    pkClone->m_kDragAxis = m_kDragAxis;
    pkClone->m_fPercentage = m_fPercentage;
    pkClone->m_fRange = m_fRange;
    pkClone->m_fRangeFalloff = m_fRangeFalloff;
}

void NiPSysDragModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    // Called on the original, which looks up its own copy in the context. Without a copy there is
    // nothing to redirect.
    auto* pkClone = static_cast<NiPSysDragModifier*>(kContext.FindClone(this));
    if (pkClone && pkClone != this) pkClone->m_pkDragObj = ClonedObject(kContext, m_pkDragObj);
}
