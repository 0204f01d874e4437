/*
 * Adapts the shared value interpolator template to floats. The traits supply the value type, the
 * stream functions and the key evaluation, while the class adds type registration, cloning and the
 * float-specific query. An interpolator starts from a pose, from key data, or from neither, in
 * which case the pose holds the unset marker.
 */
#pragma once
// A float animated by float keys, or a fixed float.

#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/interpolators/NiTValueInterpolator.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include <cfloat>

struct NiFloatInterpolatorTraits {
    using Value = float;
    using Output = float;
    using Data = NiFloatData;
    static constexpr KeyContent CONTENT = ContentFloat;
    static constexpr const char* CLASS_NAME = "NiFloatInterpolator";
    static constexpr const char* POSE_NAME = "m_fFloatValue";
    static constexpr const char* DATA_NAME = "m_spFloatData";
    static float Unset() { return -FLT_MAX; }
    // An exact comparison works because the marker is stored as this very constant; a real pose
    // must not use it.
    static bool IsUnset(float fValue) { return fValue == -FLT_MAX; }
    static float ToOutput(float fValue) { return fValue; }
    // ruiLastIdx is passed by reference so that the segment found can carry over to the next
    // evaluation.
    static float Evaluate(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                          std::uint32_t& ruiLastIdx, std::uint8_t ucStride) {
        return FloatValueAt(fTime, pkKeys, eKind, uiCount, ruiLastIdx, ucStride);
    }
    // The kind goes along with the key because the key reference alone does not tell which kind it
    // is.
    static float KeyValue(const NiAnimKey& kKey, KeyKind eKind) { return NiFloatKeyValue(kKey, eKind); }
    static void Load(NiObjectStream& kStream, float& rfValue) { kStream.ReadValue(rfValue); }
    static void Save(NiObjectStream& kStream, float fValue) { kStream.WriteValue(fValue); }
};

class NiFloatInterpolator : public NiTValueInterpolator<NiFloatInterpolatorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no pose and no data.
    NiFloatInterpolator() : NiTValueInterpolator(NiFloatInterpolatorTraits::Unset()) {}
    explicit NiFloatInterpolator(const float& kPose) : NiTValueInterpolator(kPose) {}
    explicit NiFloatInterpolator(NiFloatData* pkData) : NiTValueInterpolator(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_VALUE_INTERPOLATOR_KIND(ComputeFloat, IsFloatSupported, float)
};
