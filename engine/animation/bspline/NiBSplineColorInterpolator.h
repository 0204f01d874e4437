#pragma once
// A colour animated along a B-spline of four-value (r, g, b, a) control points, or a
// constant colour, (0, 0, 0, 0) until set.

#include "engine/animation/bspline/NiBSplineTValueInterpolator.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/stream/NiStreamMath.h"

struct NiBSplineColorTraits {
    using Value = NiRgba;
    static constexpr std::uint32_t DIMENSION = 4;
    static constexpr const char* CLASS_NAME = "NiBSplineColorInterpolator";
    static constexpr const char* HANDLE_NAME = "m_kColorACPHandle";
    static NiRgba FromFloats(const float* pfValues) {
        return NiRgba(pfValues[0], pfValues[1], pfValues[2], pfValues[3]);
    }
    static void Load(NiObjectStream& kStream, NiRgba& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiRgba& kValue) { NiStreamSave(kStream, kValue); }
    // The viewer shows only the handle.
    static void DescribeValue(NiDescription&, const NiRgba&) {}
};

class NiBSplineColorInterpolator : public NiBSplineTValueInterpolator<NiBSplineColorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handle, no basis.
    NiBSplineColorInterpolator() = default;
    NiBSplineColorInterpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTValueInterpolator(pkData, uiHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputeColor(float fTime, NiObject* pkTarget, NiRgba& rkValue) override;
    bool IsColorSupported() const override;
};
