/*
 * Streams the vector as two floats; a failed read returns false with x and y unchanged.
 */
#include "engine/core/math/NiVec2.h"

#include "engine/core/math/NiMath.h"

bool NiVec2::ReadFromStream(NiByteStream& kStream) {
    float af[2];
    if (!NiReadFloats(kStream, af, 2)) return false;
    *this = NiVec2(af[0], af[1]);
    return true;
}

bool NiVec2::WriteToStream(NiByteStream& kStream) const {
    const float af[2] = {x, y};
    return NiWriteFloats(kStream, af, 2);
}
