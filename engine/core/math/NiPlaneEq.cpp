/*
 * Turns a plane into text and to and from a stream, as normal x, y, z and then the constant. A
 * local array fixes that stream order independently of the class layout.
 */
#include "engine/core/math/NiPlaneEq.h"

#include "engine/core/math/NiMath.h"

char* NiPlaneEq::Describe(const char* pcLabel) const {
    // The label is not printed; its length only enlarges the buffer.
    return NiFormatText(pcLabel, sizeof("(,,), ") + 4 * NI_G_FLOAT_ROOM, "(%g,%g,%g), %g", m_kNormal.x, m_kNormal.y,
                        m_kNormal.z, m_fConstant);
}

char* NiPlaneEq::DescribeLine(const char* pcName) const {
    return NiFormatText(pcName, sizeof(" = (,,), ") + 4 * NI_G_FLOAT_ROOM, "%s = (%g,%g,%g), %g",
                        NiTextOrEmpty(pcName), m_kNormal.x, m_kNormal.y, m_kNormal.z, m_fConstant);
}

bool NiPlaneEq::ReadFromStream(NiByteStream& kStream) {
    float af[4];
    // A failed read leaves the plane as it was.
    if (!NiReadFloats(kStream, af, 4)) return false;
    *this = NiPlaneEq(NiVec3(af[0], af[1], af[2]), af[3]);
    return true;
}

bool NiPlaneEq::WriteToStream(NiByteStream& kStream) const {
    const float af[4] = {m_kNormal.x, m_kNormal.y, m_kNormal.z, m_fConstant};
    return NiWriteFloats(kStream, af, 4);
}
