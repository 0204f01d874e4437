/*
 * Gives each particle its spin at birth and carries it forward in time. PrepareNewParticle fills
 * the data's axis, angle and speed arrays; Advance then changes only the angles, from the stored
 * speeds, so a later change of the initial values does not reach particles already born. The
 * elapsed time comes from each particle's last update stamp, which is read here but not written:
 * the modifier must run before NiPSysPositionModifier in a step, or the difference is 0 and
 * nothing turns.
 */
#include "engine/particles/modifiers/NiPSysRotationModifier.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysRotationModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysRotationModifier);

void NiPSysRotationModifier::PrepareNewParticle(NiPSysData* pkData, std::uint16_t usIndex) {
    // The bound is the full vertex count, not the active count, since a new particle may not be
    // among the live ones yet.
    if (!pkData || usIndex >= pkData->GetVertexCount()) return;
    if (NiVec3* pkAxes = pkData->GetRotationAxes()) {
        if (m_bRandomInitialAxis) {
            // fZ is the cosine of an angle drawn from 0 to pi, and fS is its sine, so the axis has
            // length 1. A draw of 0.5 gives fZ near 0 and fS near 1, an axis in the xy plane.
            const float fZ = std::cos(NiPi * DrawUnit());
            const float fS = std::sqrt(1.0f - fZ * fZ);
            const float fPhi = 2.0f * NiPi * DrawUnit();
            pkAxes[usIndex] = NiVec3(std::cos(fPhi) * fS, std::sin(fPhi) * fS, fZ);
        } else {
            // Stored as given, without being brought to length 1.
            pkAxes[usIndex] = m_kInitialAxis;
        }
    }
    if (float* pfAngles = pkData->GetRotationAngles()) {
        // With an angle of 1.0 and a variation of 0.5 the result lies between 0.5 and 1.5. The
        // draw is made even when the variation is 0, so changing a variation does not shift the
        // random values that later code receives.
        const float fAngle = m_fInitialRotAngleVar * DrawSigned() + m_fInitialRotAngle;
        float fSpeed = m_fInitialRotSpeedVar * DrawSigned() + m_fInitialRotSpeed;
        // The sign is drawn only when the flag is set. Draws up to 16383 turn the speed round and
        // those from 16384 on keep it, an even split. The turn applies to the speed after its
        // variation, so a speed that is already negative becomes positive.
        if (m_bRandomRotSpeedSign && DrawUnit() <= 0.5f) fSpeed = -fSpeed;
        pfAngles[usIndex] = fAngle;
        // The speed is drawn even when the data has no place for it, which keeps the draw order
        // the same for both kinds of data.
        if (float* pfSpeeds = pkData->GetRotationSpeeds()) pfSpeeds[usIndex] = fSpeed;
    }
}

void NiPSysRotationModifier::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData) return;
    float* pfAngles = pkData->GetRotationAngles();
    const float* pfSpeeds = pkData->GetRotationSpeeds();
    const NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    // Angles without speeds have nothing to turn them.
    if (!pfAngles || !pfSpeeds || !pkInfos) return;
    constexpr float fTwoPi = 2.0f * NiPi;
    constexpr float fTenPi = 10.0f * NiPi;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t i = 0; i < uiActive; ++i) {
        float fAngle = pfAngles[i] + (fTime - pkInfos[i].m_fLastUpdate) * pfSpeeds[i];
        // The cut at 10 pi keeps the loop below to a few turns however long the step was. An angle
        // of 7.0 becomes about 0.717, while 32.0 is past 31.416 and becomes 0.
        if (fAngle > fTenPi) {
            fAngle = 0.0f;
        } else {
            while (fAngle > fTwoPi) fAngle -= fTwoPi;
        }
        pfAngles[i] = fAngle;
    }
}

void NiPSysRotationModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadValue(m_fInitialRotSpeed);
    // For an older file these four keep the values they had, which on a new object are no
    // variation, angle 0 and no random sign.
    if (kStream.GetFileVersion() >= VARIATION_VERSION) {
        kStream.ReadValue(m_fInitialRotSpeedVar);
        kStream.ReadValue(m_fInitialRotAngle);
        kStream.ReadValue(m_fInitialRotAngleVar);
        kStream.ReadBool(m_bRandomRotSpeedSign);
    }
    kStream.ReadBool(m_bRandomInitialAxis);
    kStream.ReadValue(m_kInitialAxis.x);
    kStream.ReadValue(m_kInitialAxis.y);
    kStream.ReadValue(m_kInitialAxis.z);
}

void NiPSysRotationModifier::CompleteLoad(NiObjectStream& kStream) {
    NiPSysModifier::CompleteLoad(kStream);
    // The system is needed to reach the particle data, and neither reading nor resolving links in
    // the base sets it; without one nothing is filled.
    if (kStream.GetFileVersion() >= VARIATION_VERSION || !m_pkSystem) return;
    // Older files keep no speeds of their own: the live particles spin at the initial speed.
    const NiPSysData* pkData = m_pkSystem->GetPSysData();
    if (!pkData || !pkData->GetRotationSpeeds()) return;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t i = 0; i < uiActive; ++i) pkData->GetRotationSpeeds()[i] = m_fInitialRotSpeed;
}

// Writes the layout that ReadFromStream expects from VARIATION_VERSION on, whatever version the
// object was loaded from. The order here and there must stay the same.
void NiPSysRotationModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteValue(m_fInitialRotSpeed);
    kStream.WriteValue(m_fInitialRotSpeedVar);
    kStream.WriteValue(m_fInitialRotAngle);
    kStream.WriteValue(m_fInitialRotAngleVar);
    kStream.WriteBool(m_bRandomRotSpeedSign);
    kStream.WriteBool(m_bRandomInitialAxis);
    kStream.WriteValue(m_kInitialAxis.x);
    kStream.WriteValue(m_kInitialAxis.y);
    kStream.WriteValue(m_kInitialAxis.z);
}

bool NiPSysRotationModifier::EqualsObject(const NiObject* pkOther) const {
    // The base comparison has to come before the cast, which is valid only for another rotation
    // modifier.
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkRotation = static_cast<const NiPSysRotationModifier*>(pkOther);
    // Floats are compared exactly, with no tolerance.
    return m_fInitialRotSpeed == pkRotation->m_fInitialRotSpeed &&
           m_fInitialRotSpeedVar == pkRotation->m_fInitialRotSpeedVar &&
           m_fInitialRotAngle == pkRotation->m_fInitialRotAngle &&
           m_fInitialRotAngleVar == pkRotation->m_fInitialRotAngleVar && m_kInitialAxis == pkRotation->m_kInitialAxis &&
           m_bRandomInitialAxis == pkRotation->m_bRandomInitialAxis &&
           m_bRandomRotSpeedSign == pkRotation->m_bRandomRotSpeedSign;
}

void NiPSysRotationModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Initial Rotation Speed", m_fInitialRotSpeed));
    kLines.Add(NiDescribeFloat("Initial Rotation Speed Variation", m_fInitialRotSpeedVar));
    kLines.Add(NiDescribeBool("Random Rot Speed Sign", m_bRandomRotSpeedSign));
    kLines.Add(NiDescribeFloat("Initial Rotation Angle", m_fInitialRotAngle));
    kLines.Add(NiDescribeFloat("Initial Rotation Angle Variation", m_fInitialRotAngleVar));
    kLines.Add(NiDescribeBool("Random Initial Axis", m_bRandomInitialAxis));
    kLines.Add(NiDescribeValue("Initial Axis", m_kInitialAxis));
}

// A new setting must be added here as well as to reading, writing and comparing, or copies
// silently take its default.
void NiPSysRotationModifier::FillClone(NiPSysRotationModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_fInitialRotSpeed = m_fInitialRotSpeed;
    pkClone->m_fInitialRotSpeedVar = m_fInitialRotSpeedVar;
    pkClone->m_fInitialRotAngle = m_fInitialRotAngle;
    pkClone->m_fInitialRotAngleVar = m_fInitialRotAngleVar;
    pkClone->m_kInitialAxis = m_kInitialAxis;
    pkClone->m_bRandomInitialAxis = m_bRandomInitialAxis;
    pkClone->m_bRandomRotSpeedSign = m_bRandomRotSpeedSign;
}
