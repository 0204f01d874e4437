#include "engine/core/object/NiDescribeEnum.h"

#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiRgb.h"

#include <cstring>

char* NiDescribeEnum(const char* pcName, std::uint32_t uiValue, const char* const* ppcNames,
                     std::uint32_t uiNameCount) {
    if (uiValue < uiNameCount && ppcNames[uiValue]) {
        return NiFormatText(pcName, 4 + std::strlen(ppcNames[uiValue]), "%s = %s", NiTextOrEmpty(pcName),
                            ppcNames[uiValue]);
    }
    return NiFormatText(pcName, 4 + 10, "%s = %u", NiTextOrEmpty(pcName), uiValue);
}

char* NiDescribeRgb(const char* pcName, const NiRgb& kColor) {
    return NiFormatText(pcName, 8 + 3 * NI_G_FLOAT_ROOM, "%s = (%g,%g,%g)", NiTextOrEmpty(pcName),
                        static_cast<double>(kColor.r), static_cast<double>(kColor.g), static_cast<double>(kColor.b));
}
