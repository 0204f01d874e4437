/*
 * Shared ground for modifiers that change particle velocities around a field object. A step gets
 * the particle arrays from GetParticles, then goes through them in blocks: LoadBlock and
 * LoadVelocities turn records into separate columns, Powers and AttenuatedPushes do the distance
 * arithmetic on those columns, and AddToVelocities writes the kept results back. The field object
 * is a link to another object, so streaming and cloning each set it in two phases: a provisional
 * value first, the final one in ResolveLinks or FinishClone. The max distance is held together
 * with its square, and the two must change together.
 */
#include "engine/particles/fields/NiPSysFieldModifier.h"

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

NI_IMPLEMENT_TYPE(NiPSysFieldModifier, NiPSysModifier);

// Loops compare against either the distance or its square, whichever they have at hand, so a max
// distance set without this would make them disagree about reach.
void NiPSysFieldModifier::SetMaxDistance(float fValue) {
    m_fMaxDistance = fValue;
    m_fMaxDistanceSqr = fValue * fValue;
}

// Fills in pointers into pkData's own arrays; nothing is copied, so writes through them change the
// particles. On false the struct may be only partly filled and must not be used.
bool NiPSysFieldModifier::GetParticles(NiPSysData* pkData, Particles& rkParticles) {
    if (!pkData || pkData->GetActiveVertexCount() == 0) return false;
    rkParticles.pkInfos = pkData->GetParticleInfo();
    rkParticles.pkPositions = pkData->GetVertices();
    rkParticles.uiCount = pkData->GetActiveVertexCount();
    return rkParticles.pkInfos && rkParticles.pkPositions;
}

// Stores positions relative to the field, their squared lengths and the time since each particle's
// last update. uiFirst must be below the particle count, because the unsigned subtraction would
// wrap otherwise. The last block is usually shorter, so callers loop to rkBlock.uiCount and not to
// SIZE.
void NiPSysFieldModifier::LoadBlock(const Particles& kParticles, std::uint32_t uiFirst, const NiVec3& kCentre,
                                    float fTime, Block& rkBlock) {
    const std::uint32_t uiCount = std::min(Block::SIZE, kParticles.uiCount - uiFirst);
    rkBlock.uiFirst = uiFirst;
    rkBlock.uiCount = uiCount;
    const NiVec3* pkPositions = kParticles.pkPositions + uiFirst;
    const NiParticleInfo* pkInfos = kParticles.pkInfos + uiFirst;
    const float fCentreX = kCentre.x;
    const float fCentreY = kCentre.y;
    const float fCentreZ = kCentre.z;
    std::uint32_t j = 0;
#if defined(__SSE2__)
    // Four positions are twelve floats in a row: three loads, turned into columns.
    const __m128 kCentreX = _mm_set1_ps(fCentreX);
    const __m128 kCentreY = _mm_set1_ps(fCentreY);
    const __m128 kCentreZ = _mm_set1_ps(fCentreZ);
    const __m128 kTime = _mm_set1_ps(fTime);
    // Takes whole groups of four only: with 10 particles it handles 0 to 7 and leaves 8 and 9 to
    // the loop after it. Each group reads exactly twelve floats, so it never runs past the last
    // position, but it needs NiVec3 to be three floats without padding.
    for (; j + 4 <= uiCount; j += 4) {
        const float* pfRow = &pkPositions[j].x;
        const __m128 kA = _mm_loadu_ps(pfRow);      // x0 y0 z0 x1
        const __m128 kB = _mm_loadu_ps(pfRow + 4);  // y1 z1 x2 y2
        const __m128 kC = _mm_loadu_ps(pfRow + 8);  // z2 x3 y3 z3
        // The inner shuffles give x0 x0 x1 x1 and x2 x2 x3 x3, and the outer one takes elements 0
        // and 2 of each for x0 x1 x2 x3. The y and z columns are built the same way from other
        // elements.
        const __m128 kX = _mm_shuffle_ps(_mm_shuffle_ps(kA, kA, _MM_SHUFFLE(3, 3, 0, 0)),
                                         _mm_shuffle_ps(kB, kC, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 kY = _mm_shuffle_ps(_mm_shuffle_ps(kA, kB, _MM_SHUFFLE(0, 0, 1, 1)),
                                         _mm_shuffle_ps(kB, kC, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 kZ = _mm_shuffle_ps(_mm_shuffle_ps(kA, kB, _MM_SHUFFLE(1, 1, 2, 2)),
                                         _mm_shuffle_ps(kC, kC, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 kRelX = _mm_sub_ps(kX, kCentreX);
        const __m128 kRelY = _mm_sub_ps(kY, kCentreY);
        const __m128 kRelZ = _mm_sub_ps(kZ, kCentreZ);
        _mm_storeu_ps(rkBlock.afX + j, kRelX);
        _mm_storeu_ps(rkBlock.afY + j, kRelY);
        _mm_storeu_ps(rkBlock.afZ + j, kRelZ);
        // Adds in the same order as the scalar loop below, x and y first, then z; keep the two in
        // step so that a particle's result doesn't hang on its place in the block.
        _mm_storeu_ps(rkBlock.afDistanceSqr + j,
                      _mm_add_ps(_mm_add_ps(_mm_mul_ps(kRelX, kRelX), _mm_mul_ps(kRelY, kRelY)),
                                 _mm_mul_ps(kRelZ, kRelZ)));
        // The times lie inside the particle records, not side by side, so they are gathered one at
        // a time.
        const __m128 kLast = _mm_setr_ps(pkInfos[j].m_fLastUpdate, pkInfos[j + 1].m_fLastUpdate,
                                         pkInfos[j + 2].m_fLastUpdate, pkInfos[j + 3].m_fLastUpdate);
        _mm_storeu_ps(rkBlock.afDelta + j, _mm_sub_ps(kTime, kLast));
    }
#endif
    // Carries on from where the vector loop stopped, or does the whole block when SSE2 is not
    // available.
    for (; j < uiCount; ++j) {
        const float fX = pkPositions[j].x - fCentreX;
        const float fY = pkPositions[j].y - fCentreY;
        const float fZ = pkPositions[j].z - fCentreZ;
        rkBlock.afX[j] = fX;
        rkBlock.afY[j] = fY;
        rkBlock.afZ[j] = fZ;
        rkBlock.afDistanceSqr[j] = fX * fX + fY * fY + fZ * fZ;
        rkBlock.afDelta[j] = fTime - pkInfos[j].m_fLastUpdate;
    }
}

// Copies the velocities as they are now; later changes to the records don't show in the columns,
// so load them again after a write.
void NiPSysFieldModifier::LoadVelocities(const Particles& kParticles, const Block& kBlock, float* pfX, float* pfY,
                                         float* pfZ) {
    const NiParticleInfo* pkInfos = kParticles.pkInfos + kBlock.uiFirst;
    std::uint32_t j = 0;
#if defined(__SSE2__)
    // Each record starts with its velocity: four loads of four floats, turned into columns.
    for (; j + 4 <= kBlock.uiCount; j += 4) {
        // Each load takes x, y, z and the four bytes after them, so the record must have at least
        // that much behind its velocity. The extra float ends up in kRow3 and is dropped.
        __m128 kRow0 = _mm_loadu_ps(&pkInfos[j].m_kVelocity.x);
        __m128 kRow1 = _mm_loadu_ps(&pkInfos[j + 1].m_kVelocity.x);
        __m128 kRow2 = _mm_loadu_ps(&pkInfos[j + 2].m_kVelocity.x);
        __m128 kRow3 = _mm_loadu_ps(&pkInfos[j + 3].m_kVelocity.x);
        _MM_TRANSPOSE4_PS(kRow0, kRow1, kRow2, kRow3);
        _mm_storeu_ps(pfX + j, kRow0);
        _mm_storeu_ps(pfY + j, kRow1);
        _mm_storeu_ps(pfZ + j, kRow2);
    }
#endif
    for (; j < kBlock.uiCount; ++j) {
        pfX[j] = pkInfos[j].m_kVelocity.x;
        pfY[j] = pkInfos[j].m_kVelocity.y;
        pfZ[j] = pkInfos[j].m_kVelocity.z;
    }
}

// Exponents are matched exactly, so 2 takes the multiplying loop while 2.001 goes to std::pow. The
// input and output arrays must be separate: the 1.5 case reads the bases again after writing the
// roots, as in 4 x 2 = 8 for a base of 4.
void NiPSysFieldModifier::Powers(const float* pfBases, float fExponent, float* pfPowers, std::uint32_t uiCount) {
    // The cases of Power, each a loop of its own.
    if (fExponent == 1.0f) {
        std::copy(pfBases, pfBases + uiCount, pfPowers);
    } else if (fExponent == 2.0f) {
        for (std::uint32_t i = 0; i < uiCount; ++i) pfPowers[i] = pfBases[i] * pfBases[i];
    } else if (fExponent == 0.5f) {
        SquareRoots(pfBases, pfPowers, uiCount);
    } else if (fExponent == 1.5f) {
        SquareRoots(pfBases, pfPowers, uiCount);
        for (std::uint32_t i = 0; i < uiCount; ++i) pfPowers[i] = pfBases[i] * pfPowers[i];
    } else if (fExponent == 3.0f) {
        for (std::uint32_t i = 0; i < uiCount; ++i) pfPowers[i] = pfBases[i] * pfBases[i] * pfBases[i];
    } else if (fExponent == 4.0f) {
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            pfPowers[i] = (pfBases[i] * pfBases[i]) * (pfBases[i] * pfBases[i]);
        }
    } else {
        for (std::uint32_t i = 0; i < uiCount; ++i) pfPowers[i] = std::pow(pfBases[i], fExponent);
    }
}

// Works from squared distances, which is why it takes half the attenuation: (d x d) to the power a
// / 2 is d to the power a. At distance 3 with a half attenuation of 1 and a scale of 1 the divisor
// is 9, so magnitude 18 over 0.1 gives 1.8 / 9 = 0.2. At distance 0.5 the divisor 0.25 is raised
// to 1 and the push stays 1.8. pfBases is scratch space and is left untouched when the attenuation
// is zero.
void NiPSysFieldModifier::AttenuatedPushes(const Block& kBlock, float fMagnitude, float fHalfAttenuation,
                                           float fScale, float* pfBases, float* pfPushes) {
    const std::uint32_t uiCount = kBlock.uiCount;
    if (fHalfAttenuation == 0.0f) {
        for (std::uint32_t j = 0; j < uiCount; ++j) pfPushes[j] = fMagnitude * kBlock.afDelta[j];
        return;
    }
    // The distance raised to the attenuation, never dividing by less than 1; none at the
    // field's position.
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        pfBases[j] = kBlock.afDistanceSqr[j] == 0.0f ? 1.0f : kBlock.afDistanceSqr[j];
    }
    Powers(pfBases, fHalfAttenuation, pfPushes, uiCount);
    // Divided by 1 (no change) at the field's position; each step a loop of its own, so
    // that the compiler keeps the division out of a branch.
    for (std::uint32_t j = 0; j < uiCount; ++j) pfPushes[j] = std::max(1.0f, fScale * pfPushes[j]);
    // Needed besides the base of 1 above, because fScale has been multiplied in since: a scale of
    // 5 would leave a divisor of 5 at the field's position.
    for (std::uint32_t j = 0; j < uiCount; ++j) {
        pfPushes[j] = kBlock.afDistanceSqr[j] != 0.0f ? pfPushes[j] : 1.0f;
    }
    for (std::uint32_t j = 0; j < uiCount; ++j) pfPushes[j] = fMagnitude * kBlock.afDelta[j] / pfPushes[j];
}

// Entries of the push arrays count from the block's start, hence the offset by uiFirst. A push
// whose piKeep entry is zero is never read, so callers may leave a meaningless value there.
void NiPSysFieldModifier::AddToVelocities(const Particles& kParticles, const Block& kBlock, const float* pfX,
                                          const float* pfY, const float* pfZ, const std::int32_t* piKeep) {
    NiParticleInfo* pkInfos = kParticles.pkInfos + kBlock.uiFirst;
    for (std::uint32_t j = 0; j < kBlock.uiCount; ++j) {
        if (!piKeep[j]) continue;
        NiVec3& rkVelocity = pkInfos[j].m_kVelocity;
        rkVelocity.x += pfX[j];
        rkVelocity.y += pfY[j];
        rkVelocity.z += pfZ[j];
    }
}

// Fills the array with values from -1 to 1: a draw of 0 gives -1 and one of 32767 gives 1. A count
// of 600 is served in parts of 256, 256 and 88, and a count of 0 draws nothing.
void NiPSysFieldModifier::DrawSignedBatch(float* pfValues, std::uint32_t uiCount) {
    // Draws are taken a stack buffer at a time.
    constexpr std::uint32_t kDrawsPerPart = 256;
    std::int32_t aiDraws[kDrawsPerPart];
    for (std::uint32_t uiDone = 0; uiDone < uiCount;) {
        const std::uint32_t uiPart = std::min(kDrawsPerPart, uiCount - uiDone);
        RandomNumbers(aiDraws, uiPart);
        // R x (2 / 32767) - 1 in double rounds to the same float as (2 R / 32767) - 1 for
        // every R from 0 to 32767, and needs no division.
        float* __restrict pfPart = pfValues + uiDone;
        for (std::uint32_t i = 0; i < uiPart; ++i) {
            pfPart[i] = static_cast<float>(static_cast<double>(aiDraws[i]) * (2.0 / 32767.0) - 1.0);
        }
        uiDone += uiPart;
    }
}

// Only the link's id is read here. The pointer is cleared so that no earlier field object stays in
// use before ResolveLinks sets the new one.
void NiPSysFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
    m_pkFieldObj = nullptr;
    kStream.ReadValue(m_fMagnitude);
    kStream.ReadValue(m_fAttenuation);
    kStream.ReadBool(m_bUseMaxDistance);
    // Read into a local first so that SetMaxDistance can derive the square, which is not in the
    // stream.
    float fMaxDistance = 0.0f;
    kStream.ReadValue(fMaxDistance);
    SetMaxDistance(fMaxDistance);
}

// Second phase of loading. It keeps the base-first order in which ReadFromStream read the link
// ids.
void NiPSysFieldModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    m_pkFieldObj = ResolveObjectLink(kStream, "field modifier");
}

// The field object goes out as a link, in the place where ReadFromStream expects the id; the two
// orders must stay the same.
void NiPSysFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteLink(m_pkFieldObj);
    kStream.WriteValue(m_fMagnitude);
    kStream.WriteValue(m_fAttenuation);
    kStream.WriteBool(m_bUseMaxDistance);
    kStream.WriteValue(m_fMaxDistance);
}

// The squared max distance follows from the max distance, so it is not compared. Numbers must
// match exactly, without a tolerance.
bool NiPSysFieldModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkField = static_cast<const NiPSysFieldModifier*>(pkOther);
    return EqualObjects(m_pkFieldObj, pkField->m_pkFieldObj) && m_fMagnitude == pkField->m_fMagnitude &&
           m_fAttenuation == pkField->m_fAttenuation && m_bUseMaxDistance == pkField->m_bUseMaxDistance &&
           m_fMaxDistance == pkField->m_fMaxDistance;
}

// The base class adds its lines first, so a description runs from the most general class to the
// most derived.
void NiPSysFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Field Object", ObjectName(m_pkFieldObj)));
    kLines.Add(NiDescribeFloat("Magnitude", m_fMagnitude));
    kLines.Add(NiDescribeFloat("Attenuation", m_fAttenuation));
    kLines.Add(NiDescribeBool("Use Max Distance", m_bUseMaxDistance));
    kLines.Add(NiDescribeFloat("Max Distance", m_fMaxDistance));
}

// The clone points at the original's field object for now; FinishClone replaces it. The square is
// copied along with the max distance, which keeps the pair consistent without the setter.
void NiPSysFieldModifier::FillClone(NiPSysFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_pkFieldObj = m_pkFieldObj;
    pkClone->m_fMagnitude = m_fMagnitude;
    pkClone->m_fAttenuation = m_fAttenuation;
    pkClone->m_bUseMaxDistance = m_bUseMaxDistance;
    pkClone->m_fMaxDistance = m_fMaxDistance;
    pkClone->m_fMaxDistanceSqr = m_fMaxDistanceSqr;
}

// Runs on the original and looks its clone up in the context. Waiting until this phase lets the
// field object be cloned after the modifier. Without a separate clone there is nothing to
// redirect, and the original keeps its own link.
void NiPSysFieldModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysFieldModifier*>(kContext.FindClone(this));
    if (pkClone && pkClone != this) pkClone->m_pkFieldObj = ClonedObject(kContext, m_pkFieldObj);
}
