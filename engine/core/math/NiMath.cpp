/*
 * Computes a fast arctangent, keeps a heap table of square-root mantissas, and moves float runs
 * and formatted text for the math types. The table sits behind one global pointer: NiSqrtTable
 * builds it on first use, and after NiFreeSqrtTable the next call builds a new one. A table
 * pointer fetched before a free must therefore not be used after it.
 */
#include "engine/core/math/NiMath.h"

#include "engine/core/system/NiByteStream.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

float NiATan2Approx(float fY, float fX) {
    if (fX == 0.0f && fY == 0.0f) return 0.0f;

    // The coefficients are doubles, so the polynomial runs in double.
    const auto Polynomial = [](float fT) {
        const double dU = static_cast<double>(fT) * fT;
        return fT * (0.9998660087585449 +
                     dU * (-0.3302994966506958 +
                           dU * (0.18014100193977356 +
                                 dU * (-0.08513300120830536 + dU * 0.02083509974181652))));
    };

    double dAngle;
    // Dividing the smaller magnitude by the larger keeps the polynomial's argument within -1..1.
    // For fY = 2, fX = -1: fT = -0.5, so -pi/2 + 0.4636 = -1.107, and the left-half turn adds pi,
    // giving 2.034.
    if (std::fabs(fY) > std::fabs(fX)) {
        const float fT = fX / fY;
        if (fT == 0.0f) return fY > 0.0f ? NiHalfPi : -NiHalfPi;
        const float fOffset = fT > 0.0f ? NiHalfPi : -NiHalfPi;
        dAngle = fOffset - Polynomial(fT);
    } else {
        const float fT = fY / fX;
        // With fY zero neither quadrant test below would fire, so the half-circle for negative fX
        // is chosen here.
        if (fT == 0.0f) return fX > 0.0f ? 0.0f : NiPi;
        dAngle = Polynomial(fT);
    }
    // So far the angle of the right half-plane; the left half turns by half a circle.
    if (fY < 0.0f && fX < 0.0f) {
        dAngle -= NiPi;
    } else if (fY > 0.0f && fX < 0.0f) {
        dAngle += NiPi;
    }
    return static_cast<float>(dAngle);
}

namespace {

std::uint32_t* g_puiSqrtTable = nullptr;

// The most floats NiReadFloats takes at once: it reads them through a buffer of its own, so
// that a short read leaves the output untouched.
constexpr std::uint32_t kMaxFloatsRead = 16;

// Roots of inputs in [1, 4) lie in [1, 2), so the exponent is constant and can be dropped.
std::uint32_t MantissaOfRoot(std::uint32_t uiBits) {
    return std::bit_cast<std::uint32_t>(std::sqrt(std::bit_cast<float>(uiBits))) & 0x7FFFFFu;
}

}  // namespace

const std::uint32_t* NiSqrtTable() {
    if (g_puiSqrtTable == nullptr) NiBuildSqrtTable();
    return g_puiSqrtTable;
}

void NiBuildSqrtTable() {
    if (g_puiSqrtTable != nullptr) return;
    g_puiSqrtTable = new std::uint32_t[256];
    for (std::uint32_t i = 0; i < 128; ++i) {
        // The index fills the top seven mantissa bits: i = 64 gives 1.5 here and 3.0 in the second
        // half.
        g_puiSqrtTable[i] = MantissaOfRoot((i | 0x3F80u) << 16);
        g_puiSqrtTable[128 + i] = MantissaOfRoot((i | 0x4000u) << 16);
    }
}

void NiFreeSqrtTable() {
    delete[] g_puiSqrtTable;
    g_puiSqrtTable = nullptr;
}

bool NiIsSqrtTableBuilt() {
    return g_puiSqrtTable != nullptr;
}

bool NiReadFloats(NiByteStream& kStream, float* pfValues, std::uint32_t uiCount) {
    static const unsigned int s_auiSize[] = {sizeof(float)};
    float afRead[kMaxFloatsRead];
    // Refused before the stream is touched, so its position stays put.
    if (uiCount > kMaxFloatsRead) return false;
    const unsigned int uiBytes = uiCount * sizeof(float);
    if (kStream.Read(afRead, uiBytes, s_auiSize, 1) != uiBytes) return false;
    std::memcpy(pfValues, afRead, uiBytes);
    return true;
}

bool NiWriteFloats(NiByteStream& kStream, const float* pfValues, std::uint32_t uiCount) {
    static const unsigned int s_auiSize[] = {sizeof(float)};
    const unsigned int uiBytes = uiCount * sizeof(float);
    return kStream.Write(pfValues, uiBytes, s_auiSize, 1) == uiBytes;
}

char* NiFormatText(const char* pcLabel, std::size_t uiRoom, const char* pcFormat, ...) {
    const std::size_t uiSize = (pcLabel ? std::strlen(pcLabel) : 0) + uiRoom;
    char* pcText = new char[uiSize];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    std::vsnprintf(pcText, uiSize, pcFormat, kArgs);
    va_end(kArgs);
    return pcText;
}
