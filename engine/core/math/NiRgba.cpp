/*
 * Streams a colour as four floats, alpha last; a failed read leaves the colour as it was.
 */
#include "engine/core/math/NiRgba.h"

#include "engine/core/math/NiMath.h"

bool NiRgba::ReadFromStream(NiByteStream& kStream) {
    float af[4];
    if (!NiReadFloats(kStream, af, 4)) return false;
    *this = NiRgba(af[0], af[1], af[2], af[3]);
    return true;
}

bool NiRgba::WriteToStream(NiByteStream& kStream) const {
    const float af[4] = {r, g, b, a};
    return NiWriteFloats(kStream, af, 4);
}
