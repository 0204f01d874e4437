/*
 * Turns a list of particle ages into live particles and keeps the parameters they are drawn from.
 * EmitBatch does the work: it draws a particle's values, claims a slot in the system's data, fills
 * the parallel arrays at that slot, lets the derived emitter place it, and hands it to the system
 * for the modifiers. The remaining methods carry the parameters through load, save, comparison,
 * description and cloning, so a new parameter has to be added to all of them.
 */
#include "engine/particles/emitters/NiPSysEmitter.h"

#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysEmitter, NiPSysModifier);

void NiPSysEmitter::Advance(float, NiPSysData*) {}

// The array pointers are fetched once for the batch, so they must stay valid across the
// AddParticle calls. Colours, radii and sizes are optional and tested per particle; particle info
// and positions are required, and without them the batch ends before a random number is drawn.
void NiPSysEmitter::EmitBatch(float fTime, std::uint16_t usCount, const float* pfAges) {
    NiPSysData* pkData = m_pkSystem ? m_pkSystem->GetPSysData() : nullptr;
    if (!pkData || !pkData->GetParticleInfo() || !pkData->GetVertices()) return;
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    NiVec3* pkPositions = pkData->GetVertices();
    NiRgba* pkColors = pkData->GetColors();
    float* pfRadii = pkData->GetRadii();
    float* pfSizes = pkData->GetSizes();

    for (std::uint32_t i = 0; i < usCount; ++i) {
        // With a life span of 2 and a variation of 1, draws of 0 and 1 give 1.5 and 2.5. This
        // comes before the slot is claimed, so a particle that is skipped costs one draw and no
        // slot.
        const float fLifeSpan = m_fLifeSpan + (DrawUnit() - 0.5f) * m_fLifeSpanVar;
        // Born so long ago that it would already be dead.
        if (pfAges[i] > fLifeSpan) continue;
        const std::uint16_t usSlot = pkData->AddParticle();
        if (usSlot == NiPSysData::INVALID_PARTICLE) return;

        const float fSpeed = m_fSpeed + (DrawUnit() - 0.5f) * m_fSpeedVar;
        // The draw is mapped to [-1, 1], so a declination of 0.5 with a variation of 0.2 ranges
        // from 0.3 to 0.7.
        const float fDeclination = m_fDeclination + (2.0f * DrawUnit() - 1.0f) * m_fDeclinationVar;
        const float fPlanarAngle = m_fPlanarAngle + (2.0f * DrawUnit() - 1.0f) * m_fPlanarAngleVar;
        const float fSinDeclination = std::sin(fDeclination);

        NiParticleInfo& rkInfo = pkInfos[usSlot];
        rkInfo.m_fAge = pfAges[i];
        rkInfo.m_fLifeSpan = fLifeSpan;
        rkInfo.m_usGeneration = 0;
        // Spherical to Cartesian: declination 0 points along +Z, and a declination of a quarter
        // turn with planar angle 0 points along +X. The direction has unit length, so the
        // velocity's length is the size of the speed, which placement code can read back from it.
        rkInfo.m_kVelocity = NiVec3(std::cos(fPlanarAngle) * fSinDeclination, std::sin(fPlanarAngle) * fSinDeclination,
                                    std::cos(fDeclination)) *
                             fSpeed;
        // Called once the velocity is set, because placement turns or replaces it.
        PlaceNewParticle(pkPositions[usSlot], rkInfo);

        if (pkColors) pkColors[usSlot] = m_kInitialColor;
        if (pfRadii) pfRadii[usSlot] = m_fInitialRadius + (2.0f * DrawUnit() - 1.0f) * m_fRadiusVar;
        if (pfSizes) pfSizes[usSlot] = 1.0f;
        // The last update is set to the moment of birth: at time 10 with an age of 0.25 it becomes
        // 9.75.
        rkInfo.m_fLastUpdate = fTime - pfAges[i];
        // Comes last so that the modifiers see a particle whose fields are all filled in.
        m_pkSystem->InitializeNewParticle(usSlot);
    }
}

void NiPSysEmitter::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadValue(m_fSpeed);
    kStream.ReadValue(m_fSpeedVar);
    kStream.ReadValue(m_fDeclination);
    kStream.ReadValue(m_fDeclinationVar);
    kStream.ReadValue(m_fPlanarAngle);
    kStream.ReadValue(m_fPlanarAngleVar);
    kStream.ReadValue(m_kInitialColor.r);
    kStream.ReadValue(m_kInitialColor.g);
    kStream.ReadValue(m_kInitialColor.b);
    kStream.ReadValue(m_kInitialColor.a);
    kStream.ReadValue(m_fInitialRadius);
    // Cleared first so that an older file, which has no such field, does not leave an earlier
    // value in place.
    m_fRadiusVar = 0.0f;
    if (kStream.GetFileVersion() >= RADIUS_VARIATION_VERSION) kStream.ReadValue(m_fRadiusVar);
    kStream.ReadValue(m_fLifeSpan);
    kStream.ReadValue(m_fLifeSpanVar);
}

void NiPSysEmitter::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteValue(m_fSpeed);
    kStream.WriteValue(m_fSpeedVar);
    kStream.WriteValue(m_fDeclination);
    kStream.WriteValue(m_fDeclinationVar);
    kStream.WriteValue(m_fPlanarAngle);
    kStream.WriteValue(m_fPlanarAngleVar);
    kStream.WriteValue(m_kInitialColor.r);
    kStream.WriteValue(m_kInitialColor.g);
    kStream.WriteValue(m_kInitialColor.b);
    kStream.WriteValue(m_kInitialColor.a);
    kStream.WriteValue(m_fInitialRadius);
    kStream.WriteValue(m_fRadiusVar);
    kStream.WriteValue(m_fLifeSpan);
    kStream.WriteValue(m_fLifeSpanVar);
}

bool NiPSysEmitter::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkEmitter = static_cast<const NiPSysEmitter*>(pkOther);
    return m_fSpeed == pkEmitter->m_fSpeed && m_fSpeedVar == pkEmitter->m_fSpeedVar &&
           m_fDeclination == pkEmitter->m_fDeclination && m_fDeclinationVar == pkEmitter->m_fDeclinationVar &&
           m_fPlanarAngle == pkEmitter->m_fPlanarAngle && m_fPlanarAngleVar == pkEmitter->m_fPlanarAngleVar &&
           m_kInitialColor == pkEmitter->m_kInitialColor && m_fInitialRadius == pkEmitter->m_fInitialRadius &&
           m_fRadiusVar == pkEmitter->m_fRadiusVar && m_fLifeSpan == pkEmitter->m_fLifeSpan &&
           m_fLifeSpanVar == pkEmitter->m_fLifeSpanVar;
}

void NiPSysEmitter::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Speed", m_fSpeed));
    kLines.Add(NiDescribeFloat("Speed Variation", m_fSpeedVar));
    kLines.Add(NiDescribeFloat("Declination", m_fDeclination));
    kLines.Add(NiDescribeFloat("Declination Variation", m_fDeclinationVar));
    kLines.Add(NiDescribeFloat("Planar Angle", m_fPlanarAngle));
    kLines.Add(NiDescribeFloat("Planar Angle Variation", m_fPlanarAngleVar));
    kLines.Add(NiDescribeValue("Initial Color", m_kInitialColor));
    kLines.Add(NiDescribeFloat("Initial Radius", m_fInitialRadius));
    kLines.Add(NiDescribeFloat("Radius Variation", m_fRadiusVar));
    kLines.Add(NiDescribeFloat("Life Span", m_fLifeSpan));
    kLines.Add(NiDescribeFloat("Life Span Variation", m_fLifeSpanVar));
}

void NiPSysEmitter::FillClone(NiPSysEmitter* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_fSpeed = m_fSpeed;
    pkClone->m_fSpeedVar = m_fSpeedVar;
    pkClone->m_fDeclination = m_fDeclination;
    pkClone->m_fDeclinationVar = m_fDeclinationVar;
    pkClone->m_fPlanarAngle = m_fPlanarAngle;
    pkClone->m_fPlanarAngleVar = m_fPlanarAngleVar;
    pkClone->m_kInitialColor = m_kInitialColor;
    pkClone->m_fInitialRadius = m_fInitialRadius;
    pkClone->m_fRadiusVar = m_fRadiusVar;
    pkClone->m_fLifeSpan = m_fLifeSpan;
    pkClone->m_fLifeSpanVar = m_fLifeSpanVar;
}
