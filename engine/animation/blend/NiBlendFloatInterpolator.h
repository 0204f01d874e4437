/*
 * Adapts the generic value blend to floats: the traits supply the source query, the marker for a
 * missing value and the stream form, while the class adds the run-time type and cloning.
 */
#pragma once
// Blends the floats of its entries: the weighted mean of the entries that give a value.

#include "engine/animation/blend/NiTBlendValueInterpolator.h"

#include <cfloat>

struct NiBlendFloatTraits {
    using Value = float;
    using Output = float;
    static constexpr const char* CLASS_NAME = "NiBlendFloatInterpolator";
    static constexpr const char* VALUE_NAME = "m_fFloatValue";
    static constexpr auto COMPUTE = &NiInterpolator::ComputeFloat;
    static constexpr auto SUPPORTED = &NiInterpolator::IsFloatSupported;
    // The lowest finite float serves as the marker because 0 is an ordinary value; being finite it
    // also equals itself in a comparison, which a NaN would not.
    static float Invalid() { return -FLT_MAX; }
    // Stored and returned values are both floats, so they pass through unchanged.
    static float FromOutput(float fValue) { return fValue; }
    static float ToOutput(float fValue) { return fValue; }
    static void Load(NiObjectStream& kStream, float& rfValue) { kStream.ReadValue(rfValue); }
    static void Save(NiObjectStream& kStream, float fValue) { kStream.WriteValue(fValue); }
};

class NiBlendFloatInterpolator : public NiTBlendValueInterpolator<NiBlendFloatTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendFloatInterpolator() = default;
    NiBlendFloatInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiTBlendValueInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_BLEND_VALUE_KIND(ComputeFloat, IsFloatSupported, float)
};
