#pragma once
// Operations over runs of vectors, four at a time and then the rest one by one.

#include <cstdint>

class NiMat33;
class NiVec3;

// NiVec3::UnitizeFast on uiCount vectors spaced uiStride bytes apart.
void NiBatchUnitizeFast(NiVec3* pkFirst, std::uint32_t uiCount, std::uint32_t uiStride);

// pkOut[i] += fWeight * pkIn[i] for uiCount packed vectors (the weighted sums of morphing).
void NiAccumulateScaled(NiVec3* pkOut, float fWeight, const NiVec3* pkIn, std::uint32_t uiCount);

// pkOut[i] = R pkIn[i] + t, in order (no scale).
void NiBatchTransformPoints(const NiMat33& kRotate, const NiVec3& kTranslate, std::uint32_t uiCount,
                            const NiVec3* pkIn, NiVec3* pkOut);
