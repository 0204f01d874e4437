/*
 * Places new particles at random points of an upright cylinder and carries its radius and height
 * through load, save, comparison, description and cloning. Each of those steps runs the volume
 * emitter's version first, and reading and writing must keep the same field order.
 */
#include "engine/particles/emitters/NiPSysCylinderEmitter.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>

NI_IMPLEMENT_TYPE(NiPSysCylinderEmitter, NiPSysVolumeEmitter);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysCylinderEmitter);

void NiPSysCylinderEmitter::PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) {
    // Radius, angle and height take one draw each, in this order, which fixes the points a given
    // random sequence yields. With a radius of 2, draws of 0.5 and 0.25 give radius 1 at a quarter
    // turn, the point (0, 1).
    const float fRadius = DrawUnit() * m_fRadius;
    const float fAngle = DrawUnit() * (2.0f * NiPi);
    // The height is centred: 6 units span z from -3 to 3.
    const float fZ = (DrawUnit() - 0.5f) * m_fHeight;
    rkPosition = kTransform.Apply(NiVec3(fRadius * std::cos(fAngle), fRadius * std::sin(fAngle), fZ));
    rkVelocity = kTransform.m_kRotate.MulVec(rkVelocity);
}

void NiPSysCylinderEmitter::ReadFromStream(NiObjectStream& kStream) {
    NiPSysVolumeEmitter::ReadFromStream(kStream);
    kStream.ReadValue(m_fRadius);
    kStream.ReadValue(m_fHeight);
}

void NiPSysCylinderEmitter::WriteToStream(NiObjectStream& kStream) {
    NiPSysVolumeEmitter::WriteToStream(kStream);
    kStream.WriteValue(m_fRadius);
    kStream.WriteValue(m_fHeight);
}

bool NiPSysCylinderEmitter::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysVolumeEmitter::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away objects of another type.
    const auto* pkCylinder = static_cast<const NiPSysCylinderEmitter*>(pkOther);
    return m_fRadius == pkCylinder->m_fRadius && m_fHeight == pkCylinder->m_fHeight;
}

void NiPSysCylinderEmitter::DescribeFields(NiDescription& kLines) const {
    NiPSysVolumeEmitter::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Radius", m_fRadius));
    kLines.Add(NiDescribeFloat("Height", m_fHeight));
}

void NiPSysCylinderEmitter::FillClone(NiPSysCylinderEmitter* pkClone, NiCloneContext& kContext) {
    NiPSysVolumeEmitter::FillClone(pkClone, kContext);
    pkClone->m_fRadius = m_fRadius;
    pkClone->m_fHeight = m_fHeight;
}
