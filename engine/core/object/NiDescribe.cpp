/*
 * Builds the single text lines of an object description. Each function hands NiFormatText the
 * member name, the room its value needs beyond that name, and a format, so a format and its room
 * constant must change together. The lines collect in an NiDescription, which NiFreeDescription
 * empties again.
 */
#include "engine/core/object/NiDescribe.h"

#include "engine/core/math/NiMath.h"

#include <algorithm>
#include <cstring>

namespace {

// The room each kind needs beyond its member name, terminator included: enough for the
// widest value of the kind (" = -2147483648" and so on).
constexpr std::size_t kHeaderRoom = 9;
// " = false" is 8 characters, plus the terminator.
constexpr std::size_t kBoolRoom = 9;
constexpr std::size_t kUByteRoom = 7;
// " = -32768" is 9 characters, plus the terminator.
constexpr std::size_t kShortRoom = 10;
constexpr std::size_t kUShortRoom = 9;
constexpr std::size_t kIntRoom = 15;
constexpr std::size_t kUIntRoom = 14;
// %g keeps six significant digits, so a long value such as " = -1.17549e-38" takes 15 characters
// and fits.
constexpr std::size_t kFloatRoom = 20;
// " = 0x", two digits per address byte and the terminator: a 64-bit address is wider than
// the 16 characters a 32-bit one needs.
constexpr std::size_t kPointerRoom = std::max<std::size_t>(3 + 2 + 2 * sizeof(void*) + 1, 16);
// " = " and the terminator; the length of the text is added at the call.
constexpr std::size_t kStringRoom = 4;
constexpr std::size_t kNullStringRoom = 8;

}  // namespace

char* NiDescribeHeader(const char* pcClassName) {
    return NiFormatText(pcClassName, kHeaderRoom, "--- %s ---", NiTextOrEmpty(pcClassName));
}

char* NiDescribeBool(const char* pcName, bool bValue) {
    return NiFormatText(pcName, kBoolRoom, bValue ? "%s = true" : "%s = false", NiTextOrEmpty(pcName));
}

char* NiDescribeUByte(const char* pcName, std::uint8_t ucValue) {
    return NiFormatText(pcName, kUByteRoom, "%s = %u", NiTextOrEmpty(pcName), static_cast<unsigned int>(ucValue));
}

char* NiDescribeShort(const char* pcName, std::int16_t sValue) {
    return NiFormatText(pcName, kShortRoom, "%s = %hd", NiTextOrEmpty(pcName), sValue);
}

char* NiDescribeUShort(const char* pcName, std::uint16_t usValue) {
    return NiFormatText(pcName, kUShortRoom, "%s = %hu", NiTextOrEmpty(pcName), usValue);
}

char* NiDescribeInt(const char* pcName, std::int32_t iValue) {
    return NiFormatText(pcName, kIntRoom, "%s = %d", NiTextOrEmpty(pcName), iValue);
}

char* NiDescribeUInt(const char* pcName, std::uint32_t uiValue) {
    return NiFormatText(pcName, kUIntRoom, "%s = %u", NiTextOrEmpty(pcName), uiValue);
}

char* NiDescribeFloat(const char* pcName, float fValue) {
    return NiFormatText(pcName, kFloatRoom, "%s = %g", NiTextOrEmpty(pcName), static_cast<double>(fValue));
}

char* NiDescribePointer(const char* pcName, const void* pvValue) {
    return NiFormatText(pcName, kPointerRoom, "%s = %p", NiTextOrEmpty(pcName), pvValue);
}

char* NiDescribeString(const char* pcName, const char* pcValue) {
    // Null is handled first because std::strlen needs a real text.
    if (!pcValue) return NiFormatText(pcName, kNullStringRoom, "%s = NULL", NiTextOrEmpty(pcName));
    return NiFormatText(pcName, std::strlen(pcValue) + kStringRoom, "%s = %s", NiTextOrEmpty(pcName), pcValue);
}

char* NiDescribeLine(const char* pcText) {
    // The text is passed as an argument and not as the format, so a percent sign in it prints as
    // it stands. The room of 1 is the terminator.
    return NiFormatText(pcText, 1, "%s", NiTextOrEmpty(pcText));
}

void NiFreeDescription(NiDescription& kLines) {
    // The array holds plain pointers, so the texts are freed before the entries that lead to them
    // are dropped.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) delete[] kLines.GetAt(i);
    kLines.RemoveAll();
}
