#include "engine/particles/modifiers/NiPSysPositionModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

NI_IMPLEMENT_TYPE(NiPSysPositionModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysPositionModifier);

namespace {

// One particle: along its velocity by the time since its last update, then stamped.
inline void MoveOne(float fTime, NiVec3& rkPosition, NiParticleInfo& rkInfo) {
    const float fDelta = fTime - rkInfo.m_fLastUpdate;
    rkPosition.x += rkInfo.m_kVelocity.x * fDelta;
    rkPosition.y += rkInfo.m_kVelocity.y * fDelta;
    rkPosition.z += rkInfo.m_kVelocity.z * fDelta;
    rkInfo.m_fLastUpdate = fTime;
}

#if defined(__SSE2__)
static_assert(sizeof(NiVec3) == 3 * sizeof(float) && offsetof(NiParticleInfo, m_kVelocity) == 0 &&
              offsetof(NiParticleInfo, m_fAge) == sizeof(NiVec3));

// Four particles with the same products and sums as MoveOne, lane by lane. Their 48
// bytes of positions are read and written as three blocks, which the store port (the
// limit of this loop) takes in three writes instead of twelve; each velocity is read
// with the age that follows it.
inline void MoveFour(__m128 kTime, float fTime, NiVec3* pkPositions, NiParticleInfo* pkInfos) {
    const __m128 kV0 = _mm_loadu_ps(&pkInfos[0].m_kVelocity.x);
    const __m128 kV1 = _mm_loadu_ps(&pkInfos[1].m_kVelocity.x);
    const __m128 kV2 = _mm_loadu_ps(&pkInfos[2].m_kVelocity.x);
    const __m128 kV3 = _mm_loadu_ps(&pkInfos[3].m_kVelocity.x);
    const __m128 kDelta = _mm_sub_ps(kTime, _mm_set_ps(pkInfos[3].m_fLastUpdate, pkInfos[2].m_fLastUpdate,
                                                       pkInfos[1].m_fLastUpdate, pkInfos[0].m_fLastUpdate));
    // Velocities in the positions' layout: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
    const __m128 kZ0X1 = _mm_shuffle_ps(kV0, kV1, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 kBlock0 = _mm_shuffle_ps(kV0, kZ0X1, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 kBlock1 = _mm_shuffle_ps(kV1, kV2, _MM_SHUFFLE(1, 0, 2, 1));
    const __m128 kZ2X3 = _mm_shuffle_ps(kV2, kV3, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 kBlock2 = _mm_shuffle_ps(kZ2X3, kV3, _MM_SHUFFLE(2, 1, 2, 0));
    // The times likewise: d0 d0 d0 d1 | d1 d1 d2 d2 | d2 d3 d3 d3.
    const __m128 kDelta0 = _mm_shuffle_ps(kDelta, kDelta, _MM_SHUFFLE(1, 0, 0, 0));
    const __m128 kDelta1 = _mm_shuffle_ps(kDelta, kDelta, _MM_SHUFFLE(2, 2, 1, 1));
    const __m128 kDelta2 = _mm_shuffle_ps(kDelta, kDelta, _MM_SHUFFLE(3, 3, 3, 2));
    float* pfPositions = &pkPositions[0].x;
    _mm_storeu_ps(pfPositions, _mm_add_ps(_mm_loadu_ps(pfPositions), _mm_mul_ps(kBlock0, kDelta0)));
    _mm_storeu_ps(pfPositions + 4, _mm_add_ps(_mm_loadu_ps(pfPositions + 4), _mm_mul_ps(kBlock1, kDelta1)));
    _mm_storeu_ps(pfPositions + 8, _mm_add_ps(_mm_loadu_ps(pfPositions + 8), _mm_mul_ps(kBlock2, kDelta2)));
    for (std::uint32_t i = 0; i < 4; ++i) pkInfos[i].m_fLastUpdate = fTime;
}
#endif

}  // namespace

void NiPSysPositionModifier::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData) return;
    pkData->ResolveAddedParticles();
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    NiVec3* pkPositions = pkData->GetVertices();
    if (!pkInfos || !pkPositions) return;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 kTime = _mm_set1_ps(fTime);
    for (; i + 4 <= uiActive; i += 4) MoveFour(kTime, fTime, pkPositions + i, pkInfos + i);
#endif
    for (; i < uiActive; ++i) MoveOne(fTime, pkPositions[i], pkInfos[i]);
}

void NiPSysPositionModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
