/*
 * Adapts the generic value blend to colours: the traits tell the template how to ask a source for
 * a colour, how to mark a missing one and how to stream it, while the class adds the run-time type
 * and cloning.
 */
#pragma once
// Blends the colours of its entries, alpha included: the weighted mean of the entries that
// give a value.

#include "engine/animation/blend/NiTBlendValueInterpolator.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/stream/NiStreamMath.h"

#include <cfloat>

struct NiBlendColorTraits {
    using Value = NiRgba;
    using Output = NiRgba;
    static constexpr const char* CLASS_NAME = "NiBlendColorInterpolator";
    static constexpr const char* VALUE_NAME = "m_kColorValue";
    static constexpr auto COMPUTE = &NiInterpolator::ComputeColor;
    static constexpr auto SUPPORTED = &NiInterpolator::IsColorSupported;
    // Lies far outside the range of real colours in all four channels, so a missing value is not
    // mistaken for black or for full transparency.
    static NiRgba Invalid() { return NiRgba(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX); }
    // The stored and the returned type are the same, so neither direction needs a conversion.
    static NiRgba FromOutput(const NiRgba& kValue) { return kValue; }
    static NiRgba ToOutput(const NiRgba& kValue) { return kValue; }
    static void Load(NiObjectStream& kStream, NiRgba& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiRgba& kValue) { NiStreamSave(kStream, kValue); }
};

class NiBlendColorInterpolator : public NiTBlendValueInterpolator<NiBlendColorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendColorInterpolator() = default;
    NiBlendColorInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiTBlendValueInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_BLEND_VALUE_KIND(ComputeColor, IsColorSupported, NiRgba)
};
