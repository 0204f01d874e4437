#pragma once
// The cubic basis of one B-spline interpolator: the control-point count n shared by all its
// channels and the basis of the last normalised time. The curve is the clamped uniform
// cubic B-spline over the knots 0, 0, 0, 0, 1, 2, ..., n-4, n-3, n-3, n-3, n-3 with the
// parameter e = u (n - 3); u in [0, 1] runs over the whole curve.
//
// The cache makes the second and third channel of one evaluation free: a normalised time
// with the bits of the last one returns the stored values. Each interpolator owns its
// basis, so clones copy it rather than share it.
//
// File form: u32 n. The cache is not stored.

#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/object/NiObject.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

class NiBSplineBasisData : public NiObject {
public:
    NI_DECLARE_TYPE

    // The fewest control points a cubic curve has.
    static constexpr std::uint32_t MIN_CONTROL_POINTS = 4;

    NiBSplineBasisData() = default;
    explicit NiBSplineBasisData(std::uint32_t uiNumControlPoints) : m_uiNumControlPoints(uiNumControlPoints) {}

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
        if (m_bCached && std::bit_cast<std::uint32_t>(fU) == std::bit_cast<std::uint32_t>(m_fLastTime)) {
            ruiFirst = m_uiLastFirst;
            ruiLast = m_uiLastLast;
            return true;
        }
        return ComputeNewBasis(fU, ruiFirst, ruiLast);
    }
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
    // Inline: animation asks for a new time in nearly every evaluation.
    bool ComputeNewBasis(float fU, std::uint32_t& ruiFirst, std::uint32_t& ruiLast);
    // The values of a segment whose six surrounding knots are all distinct, and of one next
    // to the curve's ends.
    void UniformBasis(float fT);
    void EndBasis(float fT, std::uint32_t uiSegment, std::uint32_t uiSegments);
    // Stores the four values at once, so reading them back, one or all four, never waits
    // for stores to merge.
    void SetValues(float fValue0, float fValue1, float fValue2, float fValue3) {
        const NiFloatLanes kValues = {fValue0, fValue1, fValue2, fValue3};
        std::memcpy(m_afValues, &kValues, sizeof(kValues));
    }

    std::uint32_t m_uiNumControlPoints = 0;
    float m_afValues[4] = {};
    float m_fLastTime = -1.0f;
    std::uint32_t m_uiLastFirst = 0;
    std::uint32_t m_uiLastLast = 3;
    // The last time is a real cache entry only after the first computation: before it the
    // values are not those of -1.
    bool m_bCached = false;
};

inline bool NiBSplineBasisData::ComputeNewBasis(float fU, std::uint32_t& ruiFirst, std::uint32_t& ruiLast) {
    if (m_uiNumControlPoints < MIN_CONTROL_POINTS) return false;
    m_fLastTime = fU;
    m_bCached = true;

    // The curve has n - 3 segments; segment k is weighted by control points k .. k + 3.
    const std::uint32_t uiSegments = m_uiNumControlPoints - 3;
    const float fE = fU * static_cast<float>(uiSegments);
    std::uint32_t uiSegment = uiSegments - 1;
    if (fU < 1.0f) {
        // Before the start the first segment extends; the float may round up to the end.
        uiSegment = fE > 0.0f ? std::min(static_cast<std::uint32_t>(fE), uiSegments - 1) : 0;
    }
    // The parameter within the segment.
    const float fT = fE - static_cast<float>(uiSegment);
    if (uiSegment >= 2 && uiSegment + 3 <= uiSegments) {
        UniformBasis(fT);
    } else {
        EndBasis(fT, uiSegment, uiSegments);
    }
    m_uiLastFirst = uiSegment;
    m_uiLastLast = uiSegment + 3;
    ruiFirst = m_uiLastFirst;
    ruiLast = m_uiLastLast;
    return true;
}

inline void NiBSplineBasisData::UniformBasis(float fT) {
    // Away from the repeated end knots every span is 1 and the recursion reduces to the
    // uniform cubic B-spline's four polynomials.
    constexpr float kSixth = 1.0f / 6.0f;
    const float fT2 = fT * fT;
    const float fT3 = fT2 * fT;
    const float fS = 1.0f - fT;
    SetValues(fS * fS * fS * kSixth, (3.0f * fT3 - 6.0f * fT2 + 4.0f) * kSixth,
              (-3.0f * fT3 + 3.0f * fT2 + 3.0f * fT + 1.0f) * kSixth, fT3 * kSixth);
}
