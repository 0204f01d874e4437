/*
 * Fits the shared one-value interpolator template to plain floats. The traits give it the
 * dimension, the names and the steps that convert, load, save and describe a value, while the
 * class adds its type, creation, cloning and the float query.
 */
#pragma once
// A float animated along a B-spline of one-value control points, or a constant float.

#include "engine/animation/bspline/NiBSplineTValueInterpolator.h"

struct NiBSplineFloatTraits {
    using Value = float;
    // A control point is a single value, so point i of a channel lies at handle + i: handle 5 with
    // 8 points takes values 5 to 12.
    static constexpr std::uint32_t DIMENSION = 1;
    static constexpr const char* CLASS_NAME = "NiBSplineFloatInterpolator";
    static constexpr const char* HANDLE_NAME = "m_kFloatCPHandle";
    static float FromFloats(const float* pfValues) { return pfValues[0]; }
    static void Load(NiObjectStream& kStream, float& rfValue) { kStream.ReadValue(rfValue); }
    static void Save(NiObjectStream& kStream, float fValue) { kStream.WriteValue(fValue); }
    static void DescribeValue(NiDescription& kLines, float fValue) {
        kLines.Add(NiDescribeFloat("m_fFloatValue", fValue));
    }
};

class NiBSplineFloatInterpolator : public NiBSplineTValueInterpolator<NiBSplineFloatTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no data, no handle, no basis.
    NiBSplineFloatInterpolator() = default;
    NiBSplineFloatInterpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineTValueInterpolator(pkData, uiHandle, pkBasis) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputeFloat(float fTime, NiObject* pkTarget, float& rfValue) override;
    bool IsFloatSupported() const override;
};
