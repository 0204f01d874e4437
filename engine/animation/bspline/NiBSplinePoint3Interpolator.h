#pragma once
// A point animated along a B-spline of three-value control points, or a constant point.

#include "engine/animation/bspline/NiBSplineTValueInterpolator.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/stream/NiStreamMath.h"

struct NiBSplinePoint3Traits {
    using Value = NiVec3;
    static constexpr std::uint32_t DIMENSION = 3;
    static constexpr const char* CLASS_NAME = "NiBSplinePoint3Interpolator";
    static constexpr const char* HANDLE_NAME = "m_kPoint3CPHandle";
    static NiVec3 FromFloats(const float* pfValues) { return NiVec3(pfValues[0], pfValues[1], pfValues[2]); }
    static void Load(NiObjectStream& kStream, NiVec3& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiVec3& kValue) { NiStreamSave(kStream, kValue); }
    // The viewer shows only the handle.
    static void DescribeValue(NiDescription&, const NiVec3&) {}
};

class NiBSplinePoint3Interpolator : public NiBSplineTValueInterpolator<NiBSplinePoint3Traits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handle, no basis.
    NiBSplinePoint3Interpolator() = default;
    NiBSplinePoint3Interpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTValueInterpolator(pkData, uiHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputePoint3(float fTime, NiObject* pkTarget, NiVec3& rkValue) override;
    bool IsPoint3Supported() const override;
};
