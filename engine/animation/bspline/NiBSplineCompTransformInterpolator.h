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

    // Where the processor has AVX2 and every half range scales exactly, the three parts of
    // a transform whose channels are known to fit are evaluated eight lanes at a time, with
    // the same bits as ComputeTransformByFour, which is taken everywhere else.
    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool ComputeTransformByFour(float fTime, NiQuatTransform& rkValue);
    bool UsesCompactControlPoints() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBSplineCompTransformInterpolator* pkClone, NiCloneContext& kContext);

private:
    // Whether this build and processor can run ComputeTransformByEight; may be asked while
    // statics are made.
    static bool CanRunEightLanes();
    // Refreshes the decode lanes from the offsets and half ranges.
    void SetDecodeLanes();
    bool ComputeTransformByEight(float fTime, NiQuatTransform& rkValue);

    float m_afOffsets[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_afHalfRanges[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    // The eight-lane decoding converts each value as it is (s rather than s x 2^16), so its
    // half ranges are scaled by 2^-15, exact wherever the 2^-31 of the four-lane one is.
    // Translation and scale share lanes: x, y, z, scale of one control point, then the next.
    float m_afPointOffsets[8] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    float m_afPointHalfRanges[8] = {FLT_MAX * 0x1p-15f, FLT_MAX * 0x1p-15f, FLT_MAX * 0x1p-15f, FLT_MAX * 0x1p-15f,
                                    FLT_MAX * 0x1p-15f, FLT_MAX * 0x1p-15f, FLT_MAX * 0x1p-15f, FLT_MAX * 0x1p-15f};
    float m_fRotateHalfRange = FLT_MAX * 0x1p-15f;
    // Every half range scales exactly (see below). Kept beside the values each evaluation
    // reads, so the eight-lane one touches no further cache line.
    bool m_bScaledHalfRanges = true;
    // Every half range scales exactly and ComputeTransformByEight can run: the one test
    // that chooses the path.
    bool m_bByEightLanes = CanRunEightLanes();
    // Each channel's offset and half range in every lane, ready for decoding; the half range
    // is scaled by 2^-31 (NiBSplineData::ScaledHalfRange) while that is exact for all three.
    NiFloatLanes m_akDecodeOffsets[3] = {NiFillLanes(FLT_MAX), NiFillLanes(FLT_MAX), NiFillLanes(FLT_MAX)};
    NiFloatLanes m_akDecodeHalfRanges[3] = {NiFillLanes(FLT_MAX * 0x1p-31f), NiFillLanes(FLT_MAX * 0x1p-31f),
                                            NiFillLanes(FLT_MAX * 0x1p-31f)};
};
