#pragma once
// Text lines with which objects describe their members to viewers: "name = value", and
// one header line per class level. Each function returns a new text the caller frees
// with delete[] (NiFreeDescription frees a whole description).

#include "engine/core/object/NiObject.h"

#include <cstdint>

char* NiDescribeHeader(const char* pcClassName);
char* NiDescribeBool(const char* pcName, bool bValue);
char* NiDescribeUByte(const char* pcName, std::uint8_t ucValue);
char* NiDescribeShort(const char* pcName, std::int16_t sValue);
char* NiDescribeUShort(const char* pcName, std::uint16_t usValue);
char* NiDescribeInt(const char* pcName, std::int32_t iValue);
char* NiDescribeUInt(const char* pcName, std::uint32_t uiValue);
char* NiDescribeFloat(const char* pcName, float fValue);
char* NiDescribePointer(const char* pcName, const void* pvValue);
// "NULL" for a null text.
char* NiDescribeString(const char* pcName, const char* pcValue);
// A line of the object's own making, copied as it is.
char* NiDescribeLine(const char* pcText);

// Frees every line and empties the array.
void NiFreeDescription(NiDescription& kLines);
