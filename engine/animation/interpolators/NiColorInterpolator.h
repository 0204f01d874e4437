#pragma once
// A colour animated by colour keys, or a fixed colour.

#include "engine/animation/data/NiColorData.h"
#include "engine/animation/interpolators/NiTValueInterpolator.h"
#include "engine/animation/interpolators/NiColorKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/stream/NiStreamMath.h"

#include <cfloat>
#include <cstdint>

class NiBlendInterpolator;

struct NiColorInterpolatorTraits {
    using Value = NiRgba;
    using Output = NiRgba;
    using Data = NiColorData;
    static constexpr KeyContent CONTENT = ContentColor;
    static constexpr const char* CLASS_NAME = "NiColorInterpolator";
    static constexpr const char* POSE_NAME = "m_kColorValue";
    static constexpr const char* DATA_NAME = "m_spColorData";
    static NiRgba Unset() { return NiRgba(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX); }
    static bool IsUnset(const NiRgba& kValue) { return kValue == Unset(); }
    static NiRgba ToOutput(const NiRgba& kValue) { return kValue; }
    static NiRgba Evaluate(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                           std::uint32_t& ruiLastIdx, std::uint8_t ucStride) {
        return ColorValueAt(fTime, pkKeys, eKind, uiCount, ruiLastIdx, ucStride);
    }
    static NiRgba KeyValue(const NiAnimKey& kKey, KeyKind) { return static_cast<const NiColorKey&>(kKey).m_kValue; }
    static void Load(NiObjectStream& kStream, NiRgba& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiRgba& kValue) { NiStreamSave(kStream, kValue); }
};

class NiColorInterpolator : public NiTValueInterpolator<NiColorInterpolatorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no pose and no data.
    NiColorInterpolator() : NiTValueInterpolator(NiColorInterpolatorTraits::Unset()) {}
    explicit NiColorInterpolator(const NiRgba& kPose) : NiTValueInterpolator(kPose) {}
    explicit NiColorInterpolator(NiColorData* pkData) : NiTValueInterpolator(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_VALUE_INTERPOLATOR_KIND(ComputeColor, IsColorSupported, NiRgba)

    // The colour extra-data controller's hooks: the sources it takes, and the blend made
    // when sequences drive it (a colour blend; the index and the accumulate flag do not
    // matter for colours).
    static bool AcceptsInterpolator(const NiInterpolator* pkInterpolator);
    static NiBlendInterpolator* MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool bAccumulate,
                                                      float fWeightThreshold, std::uint8_t ucArraySize);
};
