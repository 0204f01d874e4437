#pragma once
// Blends the flags of its entries: true when the weighted share of true entries, among
// those that give a value, is at least one half.

#include "engine/animation/blend/NiTBlendValueInterpolator.h"

#include <cstdint>

struct NiBlendBoolTraits {
    // 0 false, 1 true, 2 invalid.
    using Value = std::uint8_t;
    using Output = bool;
    static constexpr std::uint8_t INVALID = 2;
    static constexpr const char* CLASS_NAME = "NiBlendBoolInterpolator";
    static constexpr const char* VALUE_NAME = "m_bBoolValue";
    static constexpr auto COMPUTE = &NiInterpolator::ComputeBool;
    static constexpr auto SUPPORTED = &NiInterpolator::IsBoolSupported;
    static std::uint8_t Invalid() { return INVALID; }
    static std::uint8_t FromOutput(bool bValue) { return bValue ? 1 : 0; }
    static bool ToOutput(std::uint8_t ucValue) { return ucValue == 1; }
    static void Load(NiObjectStream& kStream, std::uint8_t& rucValue) { kStream.ReadValue(rucValue); }
    static void Save(NiObjectStream& kStream, std::uint8_t ucValue) { kStream.WriteValue(ucValue); }
};

class NiBlendBoolInterpolator : public NiTBlendValueInterpolator<NiBlendBoolTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendBoolInterpolator() = default;
    NiBlendBoolInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiTBlendValueInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_BLEND_VALUE_KIND(ComputeBool, IsBoolSupported, bool)
};
