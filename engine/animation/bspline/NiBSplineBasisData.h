#pragma once
// The cubic basis of one B-spline interpolator: the control-point count n shared by all its
// channels and the basis of the last normalised time. The curve is the clamped uniform
// cubic B-spline over the knots 0, 0, 0, 0, 1, 2, ..., n-4, n-3, n-3, n-3, n-3 with the
// parameter e = u (n - 3); u in [0, 1] runs over the whole curve.
//
// The cache serves callers that evaluate channels one at a time through NiBSplineData: a
// normalised time with the bits of the last one returns the stored values, so only the
// first channel computes them. Each interpolator owns its basis, so clones copy it rather
// than share it.
//
// File form: u32 n. The cache is not stored.

#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/object/NiObject.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// Constants of B-spline evaluation in every lane. Defined out of line: the compiler then
// reads each from memory within the instruction that uses it, where a constant it can see
// is loaded as one float and broadcast again at each use.
struct NiBSplineLanes {
    static const NiFloatLanes ONE;
    static const NiFloatLanes SIXTH;
    // The sign bit, and 1, in lane 0 only.
    static const NiLaneMask FIRST_SIGN;
    static const NiFloatLanes FIRST_ONE;
    // The factors of the uniform basis polynomials, by power of 1 - t (lane 0) or t.
    static const NiFloatLanes UNIFORM_CUBES;
    static const NiFloatLanes UNIFORM_SQUARES;
    static const NiFloatLanes UNIFORM_LINEAR;
    static const NiFloatLanes UNIFORM_CONSTANT;
    // The compact values' decoding: s / 32768 and 1 / 32767.
    static const NiFloatLanes DECODE_STEP;
    static const NiFloatLanes DECODE_REST;
};

// One degree of the Cox-de Boor recursion next to the curve's ends, lane r for basis
// function r of those raised so far: the knot its right factor takes t from, the knot its
// left factor takes from t, and the reciprocal of the span it divides by (0 in the lanes
// beyond the degree).
struct NiBSplineEndStep {
    NiFloatLanes m_kRightKnots;
    NiFloatLanes m_kLeftKnots;
    NiFloatLanes m_kInverseSpans;
};

// The three steps for one arrangement of repeated end knots.
struct NiBSplineEndSteps {
    NiBSplineEndStep m_akSteps[3];

    // By the segments before the segment (0, 1, 2 or more) and those from it to the end
    // (1, 2, 3 or more).
    static const NiBSplineEndSteps BY_KNOTS[3][3];
    // Per degree j = 1 .. 3: the lanes below j kept, the others made -0.
    static const NiLaneMask KEEP[3];
    static const NiLaneMask NEGATIVE_ZERO[3];
};

// The four values of a basis in lanes 0 .. 3, and each of them in every lane: the channels
// of one evaluation share them.
struct NiBSplineWeights {
    explicit NiBSplineWeights(NiFloatLanes kLanes)
        : m_kValues(kLanes),
          m_akSplat{NiSplatLane<0>(kLanes), NiSplatLane<1>(kLanes), NiSplatLane<2>(kLanes), NiSplatLane<3>(kLanes)} {}

    NiFloatLanes m_kValues;
    NiFloatLanes m_akSplat[4];
};

class NiBSplineBasisData : public NiObject {
public:
    NI_DECLARE_TYPE

    // The fewest control points a cubic curve has.
    static constexpr std::uint32_t MIN_CONTROL_POINTS = 4;

    NiBSplineBasisData() = default;
    explicit NiBSplineBasisData(std::uint32_t uiNumControlPoints) { SetNumControlPoints(uiNumControlPoints); }

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::uint32_t GetNumControlPoints() const { return m_uiNumControlPoints; }
    // Forgets the cache (back to the last time -1): its values belong to the old count.
    void SetNumControlPoints(std::uint32_t uiNumControlPoints);

    // Fills the four basis values for fU and gives the first and last of the four control
    // points they weight (last = first + 3). u >= 1 uses the last segment, u < 0 extends
    // the first one, so the indices stay within 0 .. n-1. False, with nothing changed,
    // while n is below 4.
    bool ComputeBasis(float fU, std::uint32_t& ruiFirst, std::uint32_t& ruiLast) {
        NiFloatLanes kValues;
        if (!ComputeBasis(fU, ruiFirst, kValues)) return false;
        ruiLast = ruiFirst + 3;
        return true;
    }
    // The same, also giving the four values in lanes, so evaluation weights with them
    // without reading them back.
    bool ComputeBasis(float fU, std::uint32_t& ruiFirst, NiFloatLanes& rkValues) {
        if (m_bCached && std::bit_cast<std::uint32_t>(fU) == std::bit_cast<std::uint32_t>(m_fLastTime)) {
            ruiFirst = m_uiLastFirst;
            std::memcpy(&rkValues, m_afValues, sizeof(rkValues));
            return true;
        }
        if (m_uiNumControlPoints < MIN_CONTROL_POINTS) return false;
        ComputeCurveBasis(fU, ruiFirst, rkValues);
        return true;
    }
    // The same without asking the cache, for a caller that knows n is at least 4; the values
    // and the cache end as they would.
    void ComputeCurveBasis(float fU, std::uint32_t& ruiFirst, NiFloatLanes& rkValues);
    // The rest of ComputeCurveBasis once the segment of fU and the parameter within it are
    // found, for a caller that finds them its own way.
    void ComputeSegmentBasis(float fU, std::uint32_t uiSegment, float fT, std::uint32_t& ruiFirst,
                             NiFloatLanes& rkValues);
    // Caches values of fU that the caller computed as ComputeSegmentBasis does for the
    // segment, and gives them as it does.
    void KeepBasis(float fU, std::uint32_t uiSegment, const NiFloatLanes& kValues, std::uint32_t& ruiFirst,
                   NiFloatLanes& rkValues);
    // The segment count n - 3 as a float (0 below 4 points).
    float GetSegmentCount() const { return m_fSegments; }
    // The values of the last ComputeBasis, for control points first .. last.
    const float* GetValues() const { return m_afValues; }
    float GetLastTime() const { return m_fLastTime; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBSplineBasisData* pkClone, NiCloneContext& kContext);

private:
    // The values of a segment whose six surrounding knots are all distinct, and of one next
    // to the curve's ends (of the given segment index and count).
    static NiFloatLanes UniformBasis(float fT);
    static NiFloatLanes EndBasis(float fT, std::uint32_t uiSegment, std::uint32_t uiSegments);

    std::uint32_t m_uiNumControlPoints = 0;
    // The segment count n - 3 as a float (0 below 4 points).
    float m_fSegments = 0.0f;
    float m_afValues[4] = {};
    float m_fLastTime = -1.0f;
    std::uint32_t m_uiLastFirst = 0;
    // The last time is a real cache entry only after the first computation: before it the
    // values are not those of -1.
    bool m_bCached = false;
};

inline void NiBSplineBasisData::ComputeCurveBasis(float fU, std::uint32_t& ruiFirst, NiFloatLanes& rkValues) {
    // The curve has n - 3 segments; segment k is weighted by control points k .. k + 3.
    const std::uint32_t uiSegments = m_uiNumControlPoints - 3;
    const float fE = fU * m_fSegments;
    std::uint32_t uiSegment = uiSegments - 1;
    if (fU < 1.0f) {
        // Before the start the first segment extends; the float may round up to the end.
        uiSegment = fE > 0.0f ? std::min(static_cast<std::uint32_t>(fE), uiSegments - 1) : 0;
    }
    // The parameter within the segment.
    ComputeSegmentBasis(fU, uiSegment, fE - static_cast<float>(uiSegment), ruiFirst, rkValues);
}

inline void NiBSplineBasisData::ComputeSegmentBasis(float fU, std::uint32_t uiSegment, float fT,
                                                    std::uint32_t& ruiFirst, NiFloatLanes& rkValues) {
    const std::uint32_t uiSegments = m_uiNumControlPoints - 3;
    KeepBasis(fU, uiSegment,
              uiSegment >= 2 && uiSegment + 3 <= uiSegments ? UniformBasis(fT) : EndBasis(fT, uiSegment, uiSegments),
              ruiFirst, rkValues);
}

inline void NiBSplineBasisData::KeepBasis(float fU, std::uint32_t uiSegment, const NiFloatLanes& kValues,
                                          std::uint32_t& ruiFirst, NiFloatLanes& rkValues) {
    // Stored at once, so reading them back, one or all four, never waits for stores to merge.
    std::memcpy(m_afValues, &kValues, sizeof(kValues));
    m_fLastTime = fU;
    m_bCached = true;
    m_uiLastFirst = uiSegment;
    ruiFirst = uiSegment;
    rkValues = kValues;
}

inline NiFloatLanes NiBSplineBasisData::UniformBasis(float fT) {
    // Away from the repeated end knots every span is 1 and the recursion reduces to the
    // uniform cubic B-spline's four polynomials, (1 - t)^3, (3 t^3 - 6 t^2) + 4,
    // ((-3 t^3 + 3 t^2) + 3 t) + 1 and t^3, each then divided by 6. They are summed in all
    // four lanes at once, each lane in its polynomial's order: within a middle segment t is
    // in [0, 1), so the terms a lane does not have (a zero factor times a power of 1 - t or
    // t) are +0, and adding +0 to a sum that is not -0 leaves it as it is.
    // {1 - t, t, t, t} as {-t, t, t, t} + {1, 0, 0, 0}: 1 + -t is 1 - t, and t + 0 is t
    // (t is not -0 here).
    const NiFloatLanes kPowers1 =
        std::bit_cast<NiFloatLanes>(std::bit_cast<NiLaneMask>(NiFillLanes(fT)) ^ NiBSplineLanes::FIRST_SIGN) +
        NiBSplineLanes::FIRST_ONE;
    const NiFloatLanes kPowers2 = kPowers1 * kPowers1;
    const NiFloatLanes kPowers3 = kPowers2 * kPowers1;
    NiFloatLanes kSum = kPowers3 * NiBSplineLanes::UNIFORM_CUBES;
    kSum += kPowers2 * NiBSplineLanes::UNIFORM_SQUARES;
    kSum += kPowers1 * NiBSplineLanes::UNIFORM_LINEAR;
    kSum += NiBSplineLanes::UNIFORM_CONSTANT;
    return kSum * NiBSplineLanes::SIXTH;
}

inline NiFloatLanes NiBSplineBasisData::EndBasis(float fT, std::uint32_t uiSegment, std::uint32_t uiSegments) {
    // Cox-de Boor over the knots around the segment, measured from its start (they are whole
    // numbers, so every span is 1, 2 or 3), raising the degree from 0 to 3; the functions of
    // one degree are worked in lanes, each rounding as the scalar recursion:
    //   temp = N[r] / span, N[r] = saved + (knot - t) temp, saved = (t - knot') temp,
    // with saved, the left product of the function below, moved up one lane, and
    // N[j] = saved. Lanes from j on add -0 instead of a right product, which leaves any
    // value as it is.
    const NiBSplineEndSteps& kSteps =
        NiBSplineEndSteps::BY_KNOTS[std::min(uiSegment, 2u)][std::min(uiSegments - uiSegment, 3u) - 1];
    const NiFloatLanes kT = NiFillLanes(fT);
    NiFloatLanes kN = NiBSplineLanes::FIRST_ONE;
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j) {
        const NiBSplineEndStep& kStep = kSteps.m_akSteps[j];
        const NiFloatLanes kTemp = kN * kStep.m_kInverseSpans;
        const NiFloatLanes kRight = (kStep.m_kRightKnots - kT) * kTemp;
        const NiFloatLanes kLeft = (kT - kStep.m_kLeftKnots) * kTemp;
        const NiLaneMask kRightKept =
            (std::bit_cast<NiLaneMask>(kRight) & NiBSplineEndSteps::KEEP[j]) | NiBSplineEndSteps::NEGATIVE_ZERO[j];
        kN = __builtin_shufflevector(NiFloatLanes{}, kLeft, 0, 4, 5, 6) + std::bit_cast<NiFloatLanes>(kRightKept);
    }
    return kN;
}
