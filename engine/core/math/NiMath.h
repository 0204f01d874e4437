#pragma once
// Shared pieces of the math types: the circle constants, the fast arctangent, the
// square-root table behind the fast unitising, and the float stream and text forms.

#include <bit>
#include <cstddef>
#include <cstdint>

class NiByteStream;

// 4 atan(1) as a float, and half of that float.
inline constexpr float NiPi = 3.14159265358979323846f;
inline constexpr float NiHalfPi = NiPi * 0.5f;

// Polynomial arctangent of y/x in the right quadrant; about 1e-5 radians from the exact
// value. Animation and camera angles depend on its exact results.
float NiATan2Approx(float fY, float fX);

// The square root of the largest float (1.8446743e19): the range of a light that reaches
// everything.
inline constexpr float NiSqrtMaxFloat = std::bit_cast<float>(0x5F7FFFFFu);

// The most negative float: animation's mark of a time or value not set yet.
inline constexpr float NiUnsetFloat = -3.4028235e38f;

// 256 mantissas: entry i (i < 128) is the root of 1 + i/128, entry 128 + i the root of
// 2 + i/64, each as the 23 mantissa bits of a float. The core library builds the table at
// start-up and frees it at shut-down; a use outside those builds it again.
const std::uint32_t* NiSqrtTable();
void NiBuildSqrtTable();
void NiFreeSqrtTable();
bool NiIsSqrtTableBuilt();

// Floats as 4-byte elements, byte-swapped when the stream's file order asks for it.
// At most 16 floats at once; a short read returns false and leaves the output untouched.
bool NiReadFloats(NiByteStream& kStream, float* pfValues, std::uint32_t uiCount);
bool NiWriteFloats(NiByteStream& kStream, const float* pfValues, std::uint32_t uiCount);

// A new text of the label's length plus uiRoom characters (terminator included), made
// with the format; longer output is cut. The caller frees it with delete[].
char* NiFormatText(const char* pcLabel, std::size_t uiRoom, const char* pcFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Describing with a null label prints an empty one.
inline const char* NiTextOrEmpty(const char* pcText) { return pcText ? pcText : ""; }

// Room in a text for the widest "%g" of a float ("-1.17549e-38") and the widest "%5.3f"
// (the largest float has 39 digits before the point).
inline constexpr std::size_t NI_G_FLOAT_ROOM = 12;
inline constexpr std::size_t NI_FIXED_FLOAT_ROOM = 44;
