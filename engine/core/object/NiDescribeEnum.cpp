/*
 * Formats enumeration values by name where a table knows them, and colours by way of the vector
 * line.
 */
#include "engine/core/object/NiDescribeEnum.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiVec3.h"

#include <cstring>

namespace {

// " = " and the terminator around the value.
constexpr std::size_t kValueFrame = 4;
// The widest 32-bit number in decimal.
constexpr std::size_t kNumberDigits = 10;

}  // namespace

char* NiDescribeEnum(const char* pcName, std::uint32_t uiValue, const char* const* ppcNames,
                     std::uint32_t uiNameCount) {
    // The range test must come before the table is read. A null entry inside the table falls
    // through to the number as well.
    if (uiValue < uiNameCount && ppcNames[uiValue]) {
        const char* pcEnumerator = ppcNames[uiValue];
        return NiFormatText(pcName, kValueFrame + std::strlen(pcEnumerator), "%s = %s", NiTextOrEmpty(pcName),
                            pcEnumerator);
    }
    return NiFormatText(pcName, kValueFrame + kNumberDigits, "%s = %u", NiTextOrEmpty(pcName), uiValue);
}

char* NiDescribeRgb(const char* pcName, const NiRgb& kColor) {
    // The channels go in as x, y and z, so colours and vectors print alike.
    return NiDescribeVec3(pcName, NiVec3(kColor.r, kColor.g, kColor.b));
}
