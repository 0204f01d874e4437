#pragma once
// Viewer lines of the animated value types: "name = %g" (float), "name = (%g,%g,%g)"
// (NiVec3), "name: (w=%g,x=%g,y=%g,z=%g)" (NiQuat), "name = (%5.3f,%5.3f,%5.3f,%5.3f)"
// (NiRgba). Each returns a new text freed with delete[], like the NiDescribe lines.

#include <cstdint>

class NiQuat;
class NiRgba;
class NiVec3;

char* NiDescribeValue(const char* pcName, float fValue);
char* NiDescribeValue(const char* pcName, const NiVec3& kValue);
char* NiDescribeValue(const char* pcName, const NiQuat& kValue);
char* NiDescribeValue(const char* pcName, const NiRgba& kValue);
// "name = %u".
char* NiDescribeValue(const char* pcName, std::uint8_t ucValue);
