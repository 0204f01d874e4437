/*
 * Changes particle velocities as a blast from a point, a line or a plane would, leaving positions
 * untouched. Advance first settles the bomb's centre and axis, then works out for each particle a
 * push direction and the distance that weakens the push. The remaining methods carry the object
 * link and settings through streaming, comparison, description and cloning, with the link
 * completed in a later pass than the plain fields.
 */
#include "engine/particles/modifiers/NiPSysBombModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysBombModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysBombModifier);

void NiPSysBombModifier::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData) return;
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    const NiVec3* pkPositions = pkData->GetVertices();
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    if (!pkInfos || !pkPositions || uiActive == 0) return;
    // Both types are stored as raw 32-bit values that a file can fill with anything, so they are
    // checked before the branches below, whose last case would otherwise take any unknown symmetry
    // as planar.
    if (m_eSymmType > PLANAR || m_eDecayType > EXPONENTIAL) return;

    NiVec3 kCentre;
    // Without a bomb object the axis is used at its stored length, so the cylindrical and planar
    // cases need it to be of unit length already.
    NiVec3 kAxis = m_kBombAxis;
    if (m_pkBombObj) {
        const NiXform kTransform = ObjectTransform(*m_pkBombObj);
        kCentre = kTransform.m_kTranslate;
        kAxis = kTransform.m_kRotate.MulVec(m_kBombAxis);
        Vector3Normalise(kAxis);
    }

    for (std::uint32_t i = 0; i < uiActive; ++i) {
        NiParticleInfo& rkInfo = pkInfos[i];
        // Also keeps the elapsed time in the push above zero.
        if (!(fTime > rkInfo.m_fLastUpdate)) continue;
        const NiVec3 kDelta = pkPositions[i] - kCentre;
        const float fDistance = kDelta.Length();
        // The reach is tested on the straight-line distance for all three symmetries, while the
        // weakening uses fX. With a unit axis fX is no larger than that distance, so the linear
        // factor stays between 0 and 1.
        if (m_eDecayType != NONE && m_fDecay < fDistance) continue;

        NiVec3 kDirection;
        float fX = 0.0f;
        if (m_eSymmType == SPHERICAL) {
            // At the centre there is no way out to push along.
            if (fDistance == 0.0f) continue;
            kDirection = kDelta * (1.0f / fDistance);
            fX = fDistance;
        } else if (m_eSymmType == CYLINDRICAL) {
            // Removes the part along the axis: an offset of (3, 0, 4) from a bomb with axis z
            // leaves (3, 0, 0), so fX is 3 although the distance is 5.
            const NiVec3 kRadial = kDelta - kAxis * kAxis.Dot(kDelta);
            fX = kRadial.Length();
            if (fX != 0.0f) kDirection = kRadial * (1.0f / fX);
        } else {
            const float fSide = kAxis.Dot(kDelta);
            // A particle lying exactly on the plane is pushed along the positive axis.
            kDirection = fSide >= 0.0f ? kAxis : -kAxis;
            fX = std::fabs(fSide);
        }

        float fFactor = 1.0f;
        if (m_eDecayType != NONE) {
            // A decay of 0 reaches only particles at distance 0, with no defined weakening.
            if (m_fDecay == 0.0f) continue;
            // With a decay of 10 and fX of 3, linear gives 0.7 and exponential about 0.74. At fX
            // equal to the decay, linear reaches 0 while exponential still gives about 0.37.
            fFactor = m_eDecayType == LINEAR ? (m_fDecay - fX) / m_fDecay : std::exp(-fX / m_fDecay);
        }
        // Scaled by elapsed time: delta V 4, factor 0.7 and half a second add 1.4 to the speed
        // along the direction.
        rkInfo.m_kVelocity += kDirection * (m_fDeltaV * fFactor * (fTime - rkInfo.m_fLastUpdate));
    }
}

void NiPSysBombModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
    m_pkBombObj = nullptr;
    kStream.ReadValue(m_kBombAxis.x);
    kStream.ReadValue(m_kBombAxis.y);
    kStream.ReadValue(m_kBombAxis.z);
    kStream.ReadValue(m_fDecay);
    kStream.ReadValue(m_fDeltaV);
    // Read without a range check; Advance and DescribeFields each handle values outside the enums.
    kStream.ReadValue(m_eDecayType);
    kStream.ReadValue(m_eSymmType);
}

void NiPSysBombModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    m_pkBombObj = ResolveObjectLink(kStream, "bomb modifier");
}

void NiPSysBombModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    // The order of writes must match ReadFromStream field for field.
    kStream.WriteLink(m_pkBombObj);
    kStream.WriteValue(m_kBombAxis.x);
    kStream.WriteValue(m_kBombAxis.y);
    kStream.WriteValue(m_kBombAxis.z);
    kStream.WriteValue(m_fDecay);
    kStream.WriteValue(m_fDeltaV);
    kStream.WriteValue(m_eDecayType);
    kStream.WriteValue(m_eSymmType);
}

bool NiPSysBombModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkBomb = static_cast<const NiPSysBombModifier*>(pkOther);
    return EqualObjects(m_pkBombObj, pkBomb->m_pkBombObj) && m_kBombAxis == pkBomb->m_kBombAxis &&
           m_fDecay == pkBomb->m_fDecay && m_fDeltaV == pkBomb->m_fDeltaV && m_eDecayType == pkBomb->m_eDecayType &&
           m_eSymmType == pkBomb->m_eSymmType;
}

void NiPSysBombModifier::DescribeFields(NiDescription& kLines) const {
    static const char* const s_apcDecay[] = {"NONE", "LINEAR", "EXPONENTIAL"};
    static const char* const s_apcSymm[] = {"SPHERICAL", "CYLINDRICAL", "PLANAR"};
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Bomb Object", ObjectName(m_pkBombObj)));
    kLines.Add(NiDescribeValue("Bomb Axis", m_kBombAxis));
    kLines.Add(NiDescribeFloat("Decay", m_fDecay));
    kLines.Add(NiDescribeFloat("DeltaV", m_fDeltaV));
    // The range check guards the array index, and the name arrays must keep the order of the enum
    // values.
    kLines.Add(NiDescribeString("Decay Type", m_eDecayType <= EXPONENTIAL ? s_apcDecay[m_eDecayType] : "Unknown"));
    kLines.Add(NiDescribeString("Symmetry Type", m_eSymmType <= PLANAR ? s_apcSymm[m_eSymmType] : "Unknown"));
}

void NiPSysBombModifier::FillClone(NiPSysBombModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    // Points at the original's object for now; FinishClone exchanges it once the copies can be
    // looked up.
    pkClone->m_pkBombObj = m_pkBombObj;
    pkClone->m_kBombAxis = m_kBombAxis;
    pkClone->m_fDecay = m_fDecay;
    pkClone->m_fDeltaV = m_fDeltaV;
    pkClone->m_eDecayType = m_eDecayType;
    pkClone->m_eSymmType = m_eSymmType;
}

void NiPSysBombModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysBombModifier*>(kContext.FindClone(this));
    if (pkClone && pkClone != this) pkClone->m_pkBombObj = ClonedObject(kContext, m_pkBombObj);
}
