/*
 * Places new particles at random points of a box and carries the box's extents through load, save,
 * comparison, description and cloning. Each of those steps runs the volume emitter's version
 * first, so the base fields precede the extents in the file. Reading and writing must keep the
 * same field order.
 */
#include "engine/particles/emitters/NiPSysBoxEmitter.h"

#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPSysBoxEmitter, NiPSysVolumeEmitter);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysBoxEmitter);

void NiPSysBoxEmitter::PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) {
    // A draw in [0, 1] is shifted to [-0.5, 0.5]: with a depth of 4, a draw of 0.75 gives z = 1.
    // Reordering these lines would hand the same random numbers to other axes.
    const float fZ = (DrawUnit() - 0.5f) * m_fDepth;
    const float fY = (DrawUnit() - 0.5f) * m_fHeight;
    const float fX = (DrawUnit() - 0.5f) * m_fWidth;
    rkPosition = kTransform.Apply(NiVec3(fX, fY, fZ));
    // A velocity takes the rotation alone; the translation belongs to points.
    rkVelocity = kTransform.m_kRotate.MulVec(rkVelocity);
}

void NiPSysBoxEmitter::ReadFromStream(NiObjectStream& kStream) {
    NiPSysVolumeEmitter::ReadFromStream(kStream);
    kStream.ReadValue(m_fWidth);
    kStream.ReadValue(m_fHeight);
    kStream.ReadValue(m_fDepth);
}

void NiPSysBoxEmitter::WriteToStream(NiObjectStream& kStream) {
    NiPSysVolumeEmitter::WriteToStream(kStream);
    kStream.WriteValue(m_fWidth);
    kStream.WriteValue(m_fHeight);
    kStream.WriteValue(m_fDepth);
}

bool NiPSysBoxEmitter::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysVolumeEmitter::EqualsObject(pkOther)) return false;
    const auto* pkBox = static_cast<const NiPSysBoxEmitter*>(pkOther);
    return m_fWidth == pkBox->m_fWidth && m_fHeight == pkBox->m_fHeight && m_fDepth == pkBox->m_fDepth;
}

void NiPSysBoxEmitter::DescribeFields(NiDescription& kLines) const {
    NiPSysVolumeEmitter::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Width", m_fWidth));
    kLines.Add(NiDescribeFloat("Height", m_fHeight));
    kLines.Add(NiDescribeFloat("Depth", m_fDepth));
}

void NiPSysBoxEmitter::FillClone(NiPSysBoxEmitter* pkClone, NiCloneContext& kContext) {
    NiPSysVolumeEmitter::FillClone(pkClone, kContext);
    pkClone->m_fWidth = m_fWidth;
    pkClone->m_fHeight = m_fHeight;
    pkClone->m_fDepth = m_fDepth;
}
