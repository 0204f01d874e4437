#include "engine/core/object/NiDescribe.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The room each kind needs beyond its member name, terminator included: enough for the
// widest value of the kind (" = -2147483648" and so on).
constexpr std::size_t kHeaderRoom = 9;
constexpr std::size_t kBoolRoom = 9;
constexpr std::size_t kUByteRoom = 7;
constexpr std::size_t kShortRoom = 10;
constexpr std::size_t kUShortRoom = 9;
constexpr std::size_t kIntRoom = 15;
constexpr std::size_t kUIntRoom = 14;
constexpr std::size_t kFloatRoom = 20;
// " = 0x" and two digits per address byte: a 64-bit address is wider than the 16
// characters a 32-bit one needs.
constexpr std::size_t kPointerRoom = 3 + 2 + 2 * sizeof(void*) + 1 > 16 ? 3 + 2 + 2 * sizeof(void*) + 1 : 16;
constexpr std::size_t kStringRoom = 4;
constexpr std::size_t kNullStringRoom = 8;

[[gnu::format(printf, 3, 4)]] char* Format(const char* pcName, std::size_t uiRoom, const char* pcFormat,
                                            ...) {
    if (!pcName) pcName = "";
    const std::size_t uiSize = std::strlen(pcName) + uiRoom;
    char* pcLine = new char[uiSize];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(pcLine, uiSize, pcFormat, args);
    va_end(args);
    return pcLine;
}

}  // namespace

char* NiDescribeHeader(const char* pcClassName) {
    return Format(pcClassName, kHeaderRoom, "--- %s ---", pcClassName ? pcClassName : "");
}

char* NiDescribeBool(const char* pcName, bool bValue) {
    return Format(pcName, kBoolRoom, bValue ? "%s = true" : "%s = false", pcName ? pcName : "");
}

char* NiDescribeUByte(const char* pcName, std::uint8_t ucValue) {
    return Format(pcName, kUByteRoom, "%s = %u", pcName ? pcName : "", static_cast<unsigned int>(ucValue));
}

char* NiDescribeShort(const char* pcName, std::int16_t sValue) {
    return Format(pcName, kShortRoom, "%s = %hd", pcName ? pcName : "", sValue);
}

char* NiDescribeUShort(const char* pcName, std::uint16_t usValue) {
    return Format(pcName, kUShortRoom, "%s = %hu", pcName ? pcName : "", usValue);
}

char* NiDescribeInt(const char* pcName, std::int32_t iValue) {
    return Format(pcName, kIntRoom, "%s = %d", pcName ? pcName : "", iValue);
}

char* NiDescribeUInt(const char* pcName, std::uint32_t uiValue) {
    return Format(pcName, kUIntRoom, "%s = %u", pcName ? pcName : "", uiValue);
}

char* NiDescribeFloat(const char* pcName, float fValue) {
    return Format(pcName, kFloatRoom, "%s = %g", pcName ? pcName : "", static_cast<double>(fValue));
}

char* NiDescribePointer(const char* pcName, const void* pvValue) {
    return Format(pcName, kPointerRoom, "%s = %p", pcName ? pcName : "", pvValue);
}

char* NiDescribeString(const char* pcName, const char* pcValue) {
    if (!pcValue) return Format(pcName, kNullStringRoom, "%s = NULL", pcName ? pcName : "");
    return Format(pcName, std::strlen(pcValue) + kStringRoom, "%s = %s", pcName ? pcName : "", pcValue);
}

char* NiDescribeLine(const char* pcText) {
    return Format(pcText, 1, "%s", pcText ? pcText : "");
}

void NiFreeDescription(NiDescription& kLines) {
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) delete[] kLines.GetAt(i);
    kLines.RemoveAll();
}
