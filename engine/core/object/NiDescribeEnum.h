#pragma once
// Viewer lines of enumerations and colours, in the form of the other description lines.

#include <cstdint>

class NiRgb;

// "name = ENUMERATOR" from a table of enumerator names indexed by value; a value past the
// table shows as its number ("name = 12").
char* NiDescribeEnum(const char* pcName, std::uint32_t uiValue, const char* const* ppcNames,
                     std::uint32_t uiNameCount);

template <std::uint32_t N>
char* NiDescribeEnum(const char* pcName, std::uint32_t uiValue, const char* const (&apcNames)[N]) {
    return NiDescribeEnum(pcName, uiValue, apcNames, N);
}

// "name = (r,g,b)".
char* NiDescribeRgb(const char* pcName, const NiRgb& kColor);
