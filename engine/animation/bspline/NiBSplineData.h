#pragma once
// The control points of B-spline interpolators, as floats and as compact 16-bit values.
// One object may hold the channels of many interpolators: a channel with handle h and
// dimension d keeps control point i at values h + i d .. h + i d + d - 1 of one array, so
// the handle is the index of the channel's first value.
//
// Interpolators share the data: cloning one hands the clone this same object.
//
// File form: u32 float count and the f32 values; from 20.0.0.1 on, u32 compact count and
// the i16 values (older files have no compact values). The writer writes both.

#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/system/NiSystem.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

class NiBSplineData : public NiObject {
public:
    NI_DECLARE_TYPE

    // The most floats one control point has (a rotation).
    static constexpr std::uint32_t MAX_DIMENSION = 4;

    NiBSplineData() = default;

    static NiObject* CreateObject();

    // Copies the values, replacing those held; they may be a run of the held ones.
    void SetControlPoints(const float* pfValues, std::uint32_t uiCount);
    void SetCompactControlPoints(const std::int16_t* psValues, std::uint32_t uiCount);
    const float* GetControlPoints() const { return m_pfControlPoints.get(); }
    std::uint32_t GetControlPointCount() const { return m_uiControlPointCount; }
    const std::int16_t* GetCompactControlPoints() const { return m_psCompactControlPoints.get(); }
    std::uint32_t GetCompactControlPointCount() const { return m_uiCompactControlPointCount; }

    // True when a channel of uiNumControlPoints points of uiDimension values starting at
    // uiHandle lies inside an array of uiArrayCount values.
    static bool ChannelFits(std::uint32_t uiHandle, std::uint32_t uiNumControlPoints, std::uint32_t uiDimension,
                            std::uint32_t uiArrayCount) {
        const std::uint64_t ulEnd = std::uint64_t{uiHandle} + std::uint64_t{uiNumControlPoints} * uiDimension;
        return ulEnd <= uiArrayCount;
    }

    // Writes the uiDimension values of the curve at fU of the channel starting at uiHandle,
    // weighting four control points by the basis. False, with pfValues untouched, when the
    // basis has no curve or the channel does not fit the array.
    bool EvaluateControlPoints(float fU, float* pfValues, std::uint32_t uiDimension, NiBSplineBasisData& kBasis,
                               std::uint32_t uiHandle) const;
    // The same over the compact values, each decoded to offset + half range * s / 32767.
    bool EvaluateCompactControlPoints(float fU, float* pfValues, std::uint32_t uiDimension,
                                      NiBSplineBasisData& kBasis, std::uint32_t uiHandle, float fOffset,
                                      float fHalfRange) const;

    // The D values of the channel starting at uiHandle over the segment whose first control
    // point is uiFirst, weighted by the basis, in the first lanes: what the
    // evaluations above give once the basis is known. The caller has checked that the
    // channel fits its array and uiFirst + 3 is below the channel's count.
    template <std::uint32_t D>
    NiFloatLanes WeightSegment(std::uint32_t uiHandle, std::uint32_t uiFirst, const NiBSplineWeights& kBasis) const {
        const float* pfPoints = m_pfControlPoints.get() + uiHandle + uiFirst * D;
        NiFloatLanes akRuns[D];
        for (std::uint32_t r = 0; r < D; ++r) std::memcpy(&akRuns[r], pfPoints + 4 * r, sizeof(akRuns[r]));
        return WeightRuns<D>(akRuns, kBasis);
    }
    template <std::uint32_t D>
    NiFloatLanes WeightCompactSegment(std::uint32_t uiHandle, std::uint32_t uiFirst, const NiBSplineWeights& kBasis,
                                      float fOffset, float fHalfRange) const {
        return WeightCompactSegment<D, false>(uiHandle, uiFirst, kBasis, NiFillLanes(fOffset),
                                              NiFillLanes(fHalfRange));
    }
    // The same with the offset and the half range in every lane; with SCALED the half range
    // is kHalfRange = half range x 2^-31, exact (see ScaledHalfRange).
    template <std::uint32_t D, bool SCALED>
    NiFloatLanes WeightCompactSegment(std::uint32_t uiHandle, std::uint32_t uiFirst, const NiBSplineWeights& kBasis,
                                      const NiFloatLanes& kOffset, const NiFloatLanes& kHalfRange) const {
        const std::int16_t* psPoints = m_psCompactControlPoints.get() + uiHandle + uiFirst * D;
        NiFloatLanes akRuns[D];
        if constexpr (SCALED) {
            // Eight values per load where the segment has them.
            for (std::uint32_t r = 0; r + 1 < D; r += 2) {
                DecodeScaledCompactPairs(psPoints + 4 * r, kOffset, kHalfRange, akRuns[r], akRuns[r + 1]);
            }
            if constexpr (D % 2 == 1) {
                akRuns[D - 1] = DecodeScaledCompactLanes(psPoints + 4 * (D - 1), kOffset, kHalfRange);
            }
        } else {
            for (std::uint32_t r = 0; r < D; ++r) akRuns[r] = DecodeCompactLanes(psPoints + 4 * r, kOffset, kHalfRange);
        }
        return WeightRuns<D>(akRuns, kBasis);
    }

    // Four compact values decoded at once, one per lane, each rounding as NiShortsToFloats
    // rounds it: x + x / 32767 with x = s / 32768 (exact), in float arithmetic.
    static NiFloatLanes DecodeCompactLanes(const std::int16_t* psValues, float fOffset, float fHalfRange) {
        return DecodeCompactLanes(psValues, NiFillLanes(fOffset), NiFillLanes(fHalfRange));
    }
    static NiFloatLanes DecodeCompactLanes(const std::int16_t* psValues, const NiFloatLanes& kOffset,
                                           const NiFloatLanes& kHalfRange) {
        Shorts kShorts;
        std::memcpy(&kShorts, psValues, sizeof(kShorts));
        // Each value into the high half of its lane; the arithmetic shift extends its sign.
        const Ints kInts = std::bit_cast<Ints>(__builtin_shufflevector(kShorts, kShorts, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16;
        const NiFloatLanes x = __builtin_convertvector(kInts, NiFloatLanes) * NiBSplineLanes::DECODE_STEP;
        return kOffset + kHalfRange * (x + x * NiBSplineLanes::DECODE_REST);
    }

    // fHalfRange x 2^-31 when that product is exact, else NaN. With it a decode can convert
    // each value as s x 2^16 (the lane's integer with s in its high half), skipping the
    // shift and the multiply by 2^-15: every intermediate is the general decode's times a
    // power of two, and the last product is the same real number, so each value rounds to
    // the same float. Tiny half ranges, whose product would lose bits, give NaN.
    static float ScaledHalfRange(float fHalfRange) {
        constexpr float SCALE = 0x1p-31f;
        const float fScaled = fHalfRange * SCALE;
        return fScaled * 0x1p31f == fHalfRange ? fScaled : __builtin_nanf("");
    }
    // The decode of DecodeCompactLanes with kScaledHalfRange from ScaledHalfRange (not NaN).
    static NiFloatLanes DecodeScaledCompactLanes(const std::int16_t* psValues, const NiFloatLanes& kOffset,
                                                 const NiFloatLanes& kScaledHalfRange) {
        Shorts kShorts;
        std::memcpy(&kShorts, psValues, sizeof(kShorts));
        const Ints kInts = std::bit_cast<Ints>(__builtin_shufflevector(Shorts{}, kShorts, 0, 4, 1, 5, 2, 6, 3, 7));
        const NiFloatLanes x = __builtin_convertvector(kInts, NiFloatLanes);
        return kOffset + kScaledHalfRange * (x + x * NiBSplineLanes::DECODE_REST);
    }
    // Eight values: the first four into rkFirst, the next four into rkSecond.
    static void DecodeScaledCompactPairs(const std::int16_t* psValues, const NiFloatLanes& kOffset,
                                         const NiFloatLanes& kScaledHalfRange, NiFloatLanes& rkFirst,
                                         NiFloatLanes& rkSecond) {
        using Shorts8 = std::int16_t __attribute__((vector_size(16)));
        Shorts8 kShorts;
        std::memcpy(&kShorts, psValues, sizeof(kShorts));
        const Ints kLow = std::bit_cast<Ints>(__builtin_shufflevector(Shorts8{}, kShorts, 0, 8, 1, 9, 2, 10, 3, 11));
        const Ints kHigh = std::bit_cast<Ints>(__builtin_shufflevector(Shorts8{}, kShorts, 4, 12, 5, 13, 6, 14, 7, 15));
        const NiFloatLanes x = __builtin_convertvector(kLow, NiFloatLanes);
        const NiFloatLanes y = __builtin_convertvector(kHigh, NiFloatLanes);
        rkFirst = kOffset + kScaledHalfRange * (x + x * NiBSplineLanes::DECODE_REST);
        rkSecond = kOffset + kScaledHalfRange * (y + y * NiBSplineLanes::DECODE_REST);
    }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The counts only, not the values.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // EvaluateCompactControlPoints for one dimension D of 1 to 4, leaving the D values in the
    // first lanes of rkValues (the other lanes hold no value).
    template <std::uint32_t D>
    [[gnu::always_inline]] bool EvaluateCompactControlPoints(float fU, NiFloatLanes& rkValues,
                                                             NiBSplineBasisData& kBasis, std::uint32_t uiHandle,
                                                             float fOffset, float fHalfRange) const;

    using Shorts = std::int16_t __attribute__((vector_size(8)));
    using Ints = std::int32_t __attribute__((vector_size(16)));

    // The four control points of a segment, given as D runs of four consecutive values,
    // weighted: lane j of the result is b0 p0[j] + b1 p1[j] + b2 p2[j] + b3 p3[j], summed
    // in that order, as WeightControlPoints sums it.
    template <std::uint32_t D>
    static NiFloatLanes WeightRuns(const NiFloatLanes (&akRuns)[D], const NiBSplineWeights& kBasis) {
        if constexpr (D == 1) {
            // The four control points are the four lanes of the run.
            const NiFloatLanes kTerms = kBasis.m_kValues * akRuns[0];
            return NiFloatLanes{((kTerms[0] + NiSplatLane<1>(kTerms)[0]) + NiSplatLane<2>(kTerms)[0]) +
                                NiSplatLane<3>(kTerms)[0]};
        } else {
            // Each control point moves to lanes 0 .. D-1 of its own.
            NiFloatLanes akPoints[4];
            if constexpr (D == 2) {
                akPoints[0] = akRuns[0];
                akPoints[1] = __builtin_shufflevector(akRuns[0], akRuns[0], 2, 3, 2, 3);
                akPoints[2] = akRuns[1];
                akPoints[3] = __builtin_shufflevector(akRuns[1], akRuns[1], 2, 3, 2, 3);
            } else if constexpr (D == 3) {
                akPoints[0] = akRuns[0];
                akPoints[1] = __builtin_shufflevector(akRuns[0], akRuns[1], 3, 4, 5, 5);
                akPoints[2] = __builtin_shufflevector(akRuns[1], akRuns[2], 2, 3, 4, 4);
                akPoints[3] = __builtin_shufflevector(akRuns[2], akRuns[2], 1, 2, 3, 3);
            } else {
                for (int k = 0; k < 4; ++k) akPoints[k] = akRuns[k];
            }
            NiFloatLanes kSum = kBasis.m_akSplat[0] * akPoints[0];
            kSum += kBasis.m_akSplat[1] * akPoints[1];
            kSum += kBasis.m_akSplat[2] * akPoints[2];
            kSum += kBasis.m_akSplat[3] * akPoints[3];
            return kSum;
        }
    }

    // out[j] = b0 v[j] + b1 v[D + j] + b2 v[2D + j] + b3 v[3D + j], summed in that order.
    template <std::uint32_t D>
    static void WeightControlPoints(const float* pfBasis, const float* pfPoints, float* pfValues) {
        // Read first: the output may be any array, even the basis's own.
        const float afBasis[4] = {pfBasis[0], pfBasis[1], pfBasis[2], pfBasis[3]};
        for (std::uint32_t j = 0; j < D; ++j) {
            float fSum = afBasis[0] * pfPoints[j];
            fSum += afBasis[1] * pfPoints[D + j];
            fSum += afBasis[2] * pfPoints[2 * D + j];
            fSum += afBasis[3] * pfPoints[3 * D + j];
            pfValues[j] = fSum;
        }
    }

    std::unique_ptr<float[]> m_pfControlPoints;
    std::uint32_t m_uiControlPointCount = 0;
    std::unique_ptr<std::int16_t[]> m_psCompactControlPoints;
    std::uint32_t m_uiCompactControlPointCount = 0;
};
