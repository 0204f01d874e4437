/*
 * Runs vector operations over whole arrays: normalising in place, adding a weighted array to
 * another, and rotating then translating points. Each loop handles four elements a turn and
 * finishes the remainder singly, so any count works: for 10, the blocks start at 0 and 4, and the
 * tail does 8 and 9.
 */
#include "engine/core/math/NiBatchMath.h"

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"

#include <cstddef>

namespace {

// The stride is in bytes, so vectors can sit inside larger vertex records: index 3 with stride 32
// is 96 bytes on. The cast widens the product where size_t is 64 bits.
NiVec3& VectorAt(NiVec3* pkFirst, std::uint32_t uiIndex, std::uint32_t uiStride) {
    return *reinterpret_cast<NiVec3*>(reinterpret_cast<unsigned char*>(pkFirst) +
                                      static_cast<std::size_t>(uiIndex) * uiStride);
}

// Entries copied out once, so the loop body is plain arithmetic on locals.
struct PointTransform {
    float m00, m01, m02, m10, m11, m12, m20, m21, m22, tx, ty, tz;

    PointTransform(const NiMat33& kRotate, const NiVec3& kTranslate)
        : m00(kRotate.GetEntry(0, 0)), m01(kRotate.GetEntry(0, 1)), m02(kRotate.GetEntry(0, 2)),
          m10(kRotate.GetEntry(1, 0)), m11(kRotate.GetEntry(1, 1)), m12(kRotate.GetEntry(1, 2)),
          m20(kRotate.GetEntry(2, 0)), m21(kRotate.GetEntry(2, 1)), m22(kRotate.GetEntry(2, 2)),
          tx(kTranslate.x), ty(kTranslate.y), tz(kTranslate.z) {}

    // Each matrix row is multiplied with the point, then the translation is added. The result is a
    // new vector, complete before the caller stores it, so transforming an array onto itself
    // works.
    NiVec3 operator()(const NiVec3& p) const {
        return NiVec3((m00 * p.x + m01 * p.y + m02 * p.z) + tx, (m10 * p.x + m11 * p.y + m12 * p.z) + ty,
                      (m20 * p.x + m21 * p.y + m22 * p.z) + tz);
    }
};

}  // namespace

void NiBatchUnitizeFast(NiVec3* pkFirst, std::uint32_t uiCount, std::uint32_t uiStride) {
    std::uint32_t i = 0;
    for (; i + 4 <= uiCount; i += 4) {
        VectorAt(pkFirst, i, uiStride).UnitizeFast();
        VectorAt(pkFirst, i + 1, uiStride).UnitizeFast();
        VectorAt(pkFirst, i + 2, uiStride).UnitizeFast();
        VectorAt(pkFirst, i + 3, uiStride).UnitizeFast();
    }
    for (; i < uiCount; ++i) VectorAt(pkFirst, i, uiStride).UnitizeFast();
}

// Adds to what pkOut already holds, so the caller must set it to a starting value before the first
// weighted pass.
void NiAccumulateScaled(NiVec3* pkOut, float fWeight, const NiVec3* pkIn, std::uint32_t uiCount) {
    std::uint32_t i = 0;
    for (; i + 4 <= uiCount; i += 4) {
        pkOut[i] += pkIn[i] * fWeight;
        pkOut[i + 1] += pkIn[i + 1] * fWeight;
        pkOut[i + 2] += pkIn[i + 2] * fWeight;
        pkOut[i + 3] += pkIn[i + 3] * fWeight;
    }
    for (; i < uiCount; ++i) pkOut[i] += pkIn[i] * fWeight;
}

void NiBatchTransformPoints(const NiMat33& kRotate, const NiVec3& kTranslate, std::uint32_t uiCount,
                            const NiVec3* pkIn, NiVec3* pkOut) {
    const PointTransform kTransform(kRotate, kTranslate);
    std::uint32_t i = 0;
    for (; i + 4 <= uiCount; i += 4) {
        pkOut[i] = kTransform(pkIn[i]);
        pkOut[i + 1] = kTransform(pkIn[i + 1]);
        pkOut[i + 2] = kTransform(pkIn[i + 2]);
        pkOut[i + 3] = kTransform(pkIn[i + 3]);
    }
    for (; i < uiCount; ++i) pkOut[i] = kTransform(pkIn[i]);
}
