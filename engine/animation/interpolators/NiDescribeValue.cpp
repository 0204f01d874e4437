/*
 * Turns animated values into text lines, with one overload per value type so that templated code
 * can call the same name for each. All but the colour overload hand over to an existing describe
 * function.
 */
#include "engine/animation/interpolators/NiDescribeValue.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiDescribe.h"

#include <cstddef>

namespace {
// " = (", three commas, ")" and the terminator.
constexpr std::size_t kColorLineFixedRoom = 9;
}  // namespace

char* NiDescribeValue(const char* pcName, float fValue) {
    return NiDescribeFloat(pcName, fValue);
}

char* NiDescribeValue(const char* pcName, const NiVec3& kValue) {
    return NiDescribeVec3(pcName, kValue);
}

char* NiDescribeValue(const char* pcName, const NiQuat& kValue) {
    return kValue.DescribeLong(pcName);
}

char* NiDescribeValue(const char* pcName, const NiRgba& kValue) {
    // The room covers the fixed characters and four formatted channels, so a change to the
    // format's fixed text or number of values must be matched in kColorLineFixedRoom or the factor
    // 4.
    return NiFormatText(pcName, kColorLineFixedRoom + 4 * NI_FIXED_FLOAT_ROOM, "%s = (%5.3f,%5.3f,%5.3f,%5.3f)",
                        NiTextOrEmpty(pcName), static_cast<double>(kValue.r), static_cast<double>(kValue.g),
                        static_cast<double>(kValue.b), static_cast<double>(kValue.a));
}

char* NiDescribeValue(const char* pcName, std::uint8_t ucValue) {
    return NiDescribeUByte(pcName, ucValue);
}
