#pragma once
// The B-spline transform interpolator over compact control points: each channel decodes
// its 16-bit values with its own offset and half range (offset + half range * s / 32767).
//
// File form after the parent's: six f32, the translation, rotation and scale offsets each
// followed by its half range.

#include "engine/animation/bspline/NiBSplineTransformInterpolator.h"

class NiBSplineCompTransformInterpolator : public NiBSplineTransformInterpolator {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handles, no basis; offsets and half ranges the
    // largest float.
    NiBSplineCompTransformInterpolator() = default;
    NiBSplineCompTransformInterpolator(NiBSplineData* pkData, std::uint32_t uiTransHandle, std::uint32_t uiRotHandle,
                                       std::uint32_t uiScaleHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTransformInterpolator(pkData, uiTransHandle, uiRotHandle, uiScaleHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    float GetOffset(std::uint16_t usChannel) const;
    float GetHalfRange(std::uint16_t usChannel) const;
    // Ignored for a channel that does not exist.
    void SetOffsetAndHalfRange(std::uint16_t usChannel, float fOffset, float fHalfRange);

    // Where every half range scales exactly, the three parts of a transform whose channels
    // are known to fit are evaluated sixteen lanes at a time where the processor has AVX-512,
    // else eight where it has AVX2, with the same bits as ComputeTransformByFour, which is
    // taken everywhere else.
    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool ComputeTransformByFour(float fTime, NiQuatTransform& rkValue);
    // One wide form alone, whatever ComputeTransform would choose; where the processor or the
    // half ranges do not allow it, ComputeTransformByFour.
    bool ComputeTransformByEight(float fTime, NiQuatTransform& rkValue);
    bool ComputeTransformBySixteen(float fTime, NiQuatTransform& rkValue);
    bool UsesCompactControlPoints() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBSplineCompTransformInterpolator* pkClone, NiCloneContext& kContext);

private:
    // Whether this build and processor can run EvaluateByEight (EvaluateBySixteen); may be
    // asked while statics are made.
    static bool CanRunEightLanes();
    static bool CanRunSixteenLanes();
    // The widest form this build and processor can run: 16, 8 or 4 lanes.
    static std::uint8_t WidestLanes();
    // Refreshes all that is made from the offsets and half ranges: the decode lanes of every
    // form, whether the half ranges scale exactly, and so the lanes ComputeTransform takes.
    void SetDecodeLanes();
    // The wide forms, for half ranges that scale exactly on a processor that runs them.
    bool EvaluateByEight(float fTime, NiQuatTransform& rkValue);
    bool EvaluateBySixteen(float fTime, NiQuatTransform& rkValue);
    // The end both wide forms share: the rotation made unit length and the parts stored.
    [[gnu::always_inline]] bool FinishWide(float fTime, const NiFloatLanes& kRotate,
                                           const NiFloatLanes& kTranslateScale, NiQuatTransform& rkValue);

    // The wide decodings convert each value as it is (s rather than s x 2^16), so their
    // half ranges are scaled by 2^-15, exact wherever the 2^-31 of the four-lane one is.
    static constexpr float WIDE_HALF_RANGE_SCALE = 0x1p-15f;
    static constexpr float WIDE_MAX_HALF_RANGE = FLT_MAX * WIDE_HALF_RANGE_SCALE;

    float m_afOffsets[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_afHalfRanges[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    // The wide decodings' offsets and half ranges. Translation and scale share lanes: x, y,
    // z, scale of one control point, then the next.
    float m_afPointOffsets[8] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    float m_afPointHalfRanges[8] = {WIDE_MAX_HALF_RANGE, WIDE_MAX_HALF_RANGE, WIDE_MAX_HALF_RANGE, WIDE_MAX_HALF_RANGE,
                                    WIDE_MAX_HALF_RANGE, WIDE_MAX_HALF_RANGE, WIDE_MAX_HALF_RANGE, WIDE_MAX_HALF_RANGE};
    float m_fRotateHalfRange = WIDE_MAX_HALF_RANGE;
    // Every half range scales exactly (see m_akDecodeHalfRanges). Kept beside the values each
    // evaluation reads, so the wide ones touch no further cache line.
    bool m_bScaledHalfRanges = true;
    // The lanes ComputeTransform evaluates by: WidestLanes() where every half range scales
    // exactly, else 4. The one test that chooses the path.
    std::uint8_t m_ucLanes = WidestLanes();
    // Each channel's offset and half range in every lane, ready for decoding; the half range
    // is scaled by 2^-31 (NiBSplineData::ScaledHalfRange) while that is exact for all three.
    NiFloatLanes m_akDecodeOffsets[3] = {NiFillLanes(FLT_MAX), NiFillLanes(FLT_MAX), NiFillLanes(FLT_MAX)};
    NiFloatLanes m_akDecodeHalfRanges[3] = {NiFillLanes(FLT_MAX * 0x1p-31f), NiFillLanes(FLT_MAX * 0x1p-31f),
                                            NiFillLanes(FLT_MAX * 0x1p-31f)};
};
