/*
 * Fits point values into the shared blend template. The traits name the source's point compute and
 * support calls, and the macro makes ComputePoint3 run the template's ComputeBlendedValue, which
 * calls back into BlendValues here when there are two or more entries and keeps the outcome in
 * m_kValue.
 */
#pragma once
// Blends the points of its entries: the weighted mean of the entries that give a value.

#include "engine/animation/blend/NiTBlendValueInterpolator.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/stream/NiStreamMath.h"

#include <cfloat>

struct NiBlendPoint3Traits {
    using Value = NiVec3;
    using Output = NiVec3;
    static constexpr const char* CLASS_NAME = "NiBlendPoint3Interpolator";
    static constexpr const char* VALUE_NAME = "m_kPoint3Value";
    static constexpr auto COMPUTE = &NiInterpolator::ComputePoint3;
    static constexpr auto SUPPORTED = &NiInterpolator::IsPoint3Supported;
    // IsValueValid compares the stored value with this one, and a compute that has entries but no
    // result hands it to the caller along with false.
    static NiVec3 Invalid() { return NiVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX); }
    static NiVec3 FromOutput(const NiVec3& kValue) { return kValue; }
    static NiVec3 ToOutput(const NiVec3& kValue) { return kValue; }
    static void Load(NiObjectStream& kStream, NiVec3& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiVec3& kValue) { NiStreamSave(kStream, kValue); }
};

class NiBlendPoint3Interpolator : public NiTBlendValueInterpolator<NiBlendPoint3Traits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendPoint3Interpolator() = default;
    NiBlendPoint3Interpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiTBlendValueInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_BLEND_VALUE_KIND(ComputePoint3, IsPoint3Supported, NiVec3)
};
