/*
 * Holds the vector operations that need a root, plus text and streaming. Vector3Normalise divides
 * by the true length and also serves UnitCross, while UnitizeFast takes its root from a table and
 * so is only approximate.
 */
#include "engine/core/math/NiVec3.h"

#include "engine/core/math/NiMath.h"

#include <bit>
#include <cmath>

namespace {

// " = (", two commas, ")" and the terminator around three numbers.
constexpr std::size_t kTripleFrame = 8;

}  // namespace

float NiVec3::Length() const {
    return std::sqrt(SqrLength());
}

NiVec3 NiVec3::UnitCross(const NiVec3& kOther) const {
    NiVec3 kCross = Cross(kOther);
    // Parallel or zero inputs give a cross product too short to normalise, which becomes zero
    // here.
    Vector3Normalise(kCross);
    return kCross;
}

void NiVec3::UnitizeFast() {
    const float fSqrLength = SqrLength();
    const std::uint32_t uiBits = std::bit_cast<std::uint32_t>(fSqrLength);
    if (uiBits == 0) return;

    // The exponent's lowest bit and the top seven mantissa bits, read as a signed byte,
    // pick the table half: odd exponents root numbers in [1, 2), even ones in [2, 4).
    const std::int32_t iExponent = static_cast<std::int32_t>((uiBits >> 23) & 0xFF) - 127;
    const std::int32_t iIndex = static_cast<std::int8_t>((uiBits >> 16) & 0xFF) + 128;
    // The shift halves the exponent rounding down, also for negatives: -1 becomes -1, not 0. A
    // squared length of 4 has exponent 2 and index 0, so the root's exponent is 1. The table entry
    // is ORed in and must hold mantissa bits only.
    const std::uint32_t uiRootBits =
        (static_cast<std::uint32_t>((iExponent >> 1) + 127) << 23) | NiSqrtTable()[iIndex];
    ScaleInPlace(1.0f / std::bit_cast<float>(uiRootBits));
}

char* NiVec3::Describe(const char* pcLabel) const {
    return NiFormatText(pcLabel, kTripleFrame + 3 * NI_FIXED_FLOAT_ROOM, "%s = (%5.3f,%5.3f,%5.3f)",
                        NiTextOrEmpty(pcLabel), x, y, z);
}

bool NiVec3::ReadFromStream(NiByteStream& kStream) {
    float af[3];
    if (!NiReadFloats(kStream, af, 3)) return false;
    *this = NiVec3(af[0], af[1], af[2]);
    return true;
}

bool NiVec3::WriteToStream(NiByteStream& kStream) const {
    const float af[3] = {x, y, z};
    return NiWriteFloats(kStream, af, 3);
}

float Vector3Normalise(NiVec3& kVector) {
    const float fLength = kVector.Length();
    // A NaN length also fails this test, so such a vector becomes zero.
    if (fLength > NI_NORMALISE_EPSILON) {
        kVector = NiVec3(kVector.x / fLength, kVector.y / fLength, kVector.z / fLength);
        return fLength;
    }
    kVector.MakeZero();
    return 0.0f;
}

char* NiDescribeVec3(const char* pcLabel, const NiVec3& kVector) {
    return NiFormatText(pcLabel, kTripleFrame + 3 * NI_G_FLOAT_ROOM, "%s = (%g,%g,%g)", NiTextOrEmpty(pcLabel),
                        kVector.x, kVector.y, kVector.z);
}
