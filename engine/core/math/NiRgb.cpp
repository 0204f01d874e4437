/*
 * Streams a colour as three floats; a failed read returns false before any channel is assigned.
 */
#include "engine/core/math/NiRgb.h"

#include "engine/core/math/NiMath.h"

bool NiRgb::ReadFromStream(NiByteStream& kStream) {
    float af[3];
    if (!NiReadFloats(kStream, af, 3)) return false;
    *this = NiRgb(af[0], af[1], af[2]);
    return true;
}

bool NiRgb::WriteToStream(NiByteStream& kStream) const {
    const float af[3] = {r, g, b};
    return NiWriteFloats(kStream, af, 3);
}
