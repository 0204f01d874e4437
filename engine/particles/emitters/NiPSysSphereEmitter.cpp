/*
 * Draws a random point of a ball in the emitter object's space and carries it, with the particle's
 * velocity, through the transform that the volume base hands to PickVolumePoint. The radius is the
 * only state added here. Loading, saving, comparing, describing and cloning each run the base's
 * step first and then handle the radius, so it sits after the base's fields in the file.
 */
#include "engine/particles/emitters/NiPSysSphereEmitter.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysSphereEmitter, NiPSysVolumeEmitter);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysSphereEmitter);

void NiPSysSphereEmitter::PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) {
    // The draws are taken in the order radius, angle, polar, so reordering them changes the points
    // a given random sequence yields. With m_fRadius 2 and draws 0.5, 0 and 0.25, fRadius is 1 and
    // fPolar a quarter turn, giving about (1, 0, 0) before the transform.
    const float fRadius = DrawUnit() * m_fRadius;
    const float fAngle = DrawUnit() * (2.0f * NiPi);
    const float fPolar = DrawUnit() * (2.0f * NiPi);
    const float fRadiusSinPolar = fRadius * std::sin(fPolar);
    rkPosition = kTransform.Apply(
        NiVec3(fRadiusSinPolar * std::cos(fAngle), fRadiusSinPolar * std::sin(fAngle), fRadius * std::cos(fPolar)));
    rkVelocity = kTransform.m_kRotate.MulVec(rkVelocity);
}

void NiPSysSphereEmitter::ReadFromStream(NiObjectStream& kStream) {
    NiPSysVolumeEmitter::ReadFromStream(kStream);
    kStream.ReadValue(m_fRadius);
}

void NiPSysSphereEmitter::WriteToStream(NiObjectStream& kStream) {
    NiPSysVolumeEmitter::WriteToStream(kStream);
    kStream.WriteValue(m_fRadius);
}

bool NiPSysSphereEmitter::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysVolumeEmitter::EqualsObject(pkOther)) return false;
    // The comparison is exact, without a tolerance.
    return m_fRadius == static_cast<const NiPSysSphereEmitter*>(pkOther)->m_fRadius;
}

void NiPSysSphereEmitter::DescribeFields(NiDescription& kLines) const {
    NiPSysVolumeEmitter::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Radius", m_fRadius));
}

void NiPSysSphereEmitter::FillClone(NiPSysSphereEmitter* pkClone, NiCloneContext& kContext) {
    NiPSysVolumeEmitter::FillClone(pkClone, kContext);
    pkClone->m_fRadius = m_fRadius;
}
