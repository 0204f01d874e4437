/*
 * Accelerates live particles along an axis or toward a point, with optional decay and random
 * kicks. Advance brings the gravity object's centre and axis into play once per call, then adds
 * acceleration times elapsed time to each velocity; positions are only read. Elapsed time is
 * counted per particle from m_fLastUpdate, which is not moved on here. The gravity object is a
 * plain pointer that does not keep it alive, set in ResolveLinks after loading and redirected in
 * FinishClone after copying.
 */
#include "engine/particles/modifiers/NiPSysGravityModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysGravityModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysGravityModifier);

void NiPSysGravityModifier::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData || !m_pkGravityObj || pkData->GetActiveVertexCount() == 0) return;
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    const NiVec3* pkPositions = pkData->GetVertices();
    if (!pkInfos || !pkPositions) return;
    // The type is a raw number that neither the setter nor the stream checks. Any other value
    // leaves the velocities alone and draws no random numbers.
    if (m_eForceType != FORCE_PLANAR && m_eForceType != FORCE_SPHERICAL) return;

    const NiXform kTransform = ObjectTransform(*m_pkGravityObj);
    const NiVec3 kCentre = kTransform.m_kTranslate;
    NiVec3 kAxis = kTransform.m_kRotate.MulVec(m_kGravityAxis);
    // Unit length matters twice: the planar pull must not grow with the length of the axis, and
    // the dot product below has to be a true distance to the plane.
    Vector3Normalise(kAxis);
    const float fPull = m_fStrength * 1.6f;
    // Turbulence 0.1 at scale 1 gives 50, the factor on each drawn value.
    const float fTurbulence = m_fTurbulence * m_fTurbulenceScale * 500.0f;

    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t i = 0; i < uiActive; ++i) {
        NiParticleInfo& rkInfo = pkInfos[i];
        NiVec3 kKick;
        // Without turbulence nothing is drawn, so the shared generator's sequence is not
        // disturbed. kKick is still added below, which relies on a new NiVec3 being zero.
        if (m_fTurbulence != 0.0f) {
            kKick.x = DrawSigned() * fTurbulence;
            kKick.y = DrawSigned() * fTurbulence;
            kKick.z = DrawSigned() * fTurbulence;
        }
        NiVec3 kDirection;
        float fFactor = 1.0f;
        if (m_eForceType == FORCE_PLANAR) {
            kDirection = kAxis;
            // The absolute value makes the pull fade alike on both sides of the plane. With decay
            // 0.1 at 10 units from it, the factor is exp(-1), about 0.37.
            if (m_fDecay != 0.0f) fFactor = std::exp(-m_fDecay * std::fabs((kCentre - pkPositions[i]).Dot(kAxis)));
        } else {
            kDirection = kCentre - pkPositions[i];
            // One call gives both results: kDirection becomes a unit vector toward the centre, and
            // the length it had is the distance.
            const float fDistance = Vector3Normalise(kDirection);
            if (m_fDecay != 0.0f) fFactor = std::exp(-m_fDecay * fDistance);
        }
        const float fDelta = fTime - rkInfo.m_fLastUpdate;
        // The kick is an acceleration as well and is scaled by the same time. With strength 2, no
        // decay and no turbulence, half a second adds 2 x 1.6 x 0.5 = 1.6 to the speed along the
        // direction.
        rkInfo.m_kVelocity += (kDirection * (fPull * fFactor) + kKick) * fDelta;
    }
}

void NiPSysGravityModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
    m_pkGravityObj = nullptr;
    kStream.ReadValue(m_kGravityAxis.x);
    kStream.ReadValue(m_kGravityAxis.y);
    kStream.ReadValue(m_kGravityAxis.z);
    kStream.ReadValue(m_fDecay);
    kStream.ReadValue(m_fStrength);
    kStream.ReadValue(m_eForceType);
    // Set before the version test, so that an older file ends with these values and not with ones
    // the object held earlier.
    m_fTurbulence = 0.0f;
    m_fTurbulenceScale = 1.0f;
    if (kStream.GetFileVersion() >= TURBULENCE_VERSION) {
        kStream.ReadValue(m_fTurbulence);
        kStream.ReadValue(m_fTurbulenceScale);
    }
}

void NiPSysGravityModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    m_pkGravityObj = ResolveObjectLink(kStream, "gravity modifier");
}

void NiPSysGravityModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteLink(m_pkGravityObj);
    kStream.WriteValue(m_kGravityAxis.x);
    kStream.WriteValue(m_kGravityAxis.y);
    kStream.WriteValue(m_kGravityAxis.z);
    kStream.WriteValue(m_fDecay);
    kStream.WriteValue(m_fStrength);
    kStream.WriteValue(m_eForceType);
    // Written without a version test, so the saved file's version has to be at least
    // TURBULENCE_VERSION for ReadFromStream to take both values back.
    kStream.WriteValue(m_fTurbulence);
    kStream.WriteValue(m_fTurbulenceScale);
}

bool NiPSysGravityModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkGravity = static_cast<const NiPSysGravityModifier*>(pkOther);
    return EqualObjects(m_pkGravityObj, pkGravity->m_pkGravityObj) && m_kGravityAxis == pkGravity->m_kGravityAxis &&
           m_fDecay == pkGravity->m_fDecay && m_fStrength == pkGravity->m_fStrength &&
           m_eForceType == pkGravity->m_eForceType && m_fTurbulence == pkGravity->m_fTurbulence &&
           m_fTurbulenceScale == pkGravity->m_fTurbulenceScale;
}

void NiPSysGravityModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Gravity Object", ObjectName(m_pkGravityObj)));
    kLines.Add(NiDescribeValue("Gravity Axis", m_kGravityAxis));
    kLines.Add(NiDescribeFloat("Decay", m_fDecay));
    kLines.Add(NiDescribeFloat("Strength", m_fStrength));
    kLines.Add(NiDescribeFloat("Turbulence", m_fTurbulence));
    kLines.Add(NiDescribeFloat("TurbulenceScale", m_fTurbulenceScale));
    // An unknown type can come from a file and is kept, so it needs a text of its own.
    const char* pcType = m_eForceType == FORCE_PLANAR      ? "FORCE_PLANAR"
                         : m_eForceType == FORCE_SPHERICAL ? "FORCE_SPHERICAL"
                                                           : "Unknown";
    kLines.Add(NiDescribeString("Force Type", pcType));
}

void NiPSysGravityModifier::FillClone(NiPSysGravityModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_pkGravityObj = m_pkGravityObj;
    pkClone->m_kGravityAxis = m_kGravityAxis;
    pkClone->m_fDecay = m_fDecay;
    pkClone->m_fStrength = m_fStrength;
    pkClone->m_eForceType = m_eForceType;
    pkClone->m_fTurbulence = m_fTurbulence;
    pkClone->m_fTurbulenceScale = m_fTurbulenceScale;
}

void NiPSysGravityModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysGravityModifier*>(kContext.FindClone(this));
    // Waits until this stage because the gravity object may be copied after the modifier. The
    // copy's pointer, still the original's from FillClone, is replaced here.
    if (pkClone && pkClone != this) pkClone->m_pkGravityObj = ClonedObject(kContext, m_pkGravityObj);
}
