/*
 * Plugs a quaternion value into the shared value interpolator. A rotation request goes to the
 * template's ComputeValue, which evaluates keys through the traits, keeps the result as the pose
 * and remembers the time. With no keys, the pose itself is the answer.
 */
#pragma once
// A rotation animated by rotation keys, or a fixed rotation.

#include "engine/animation/data/NiRotData.h"
#include "engine/animation/interpolators/NiTValueInterpolator.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiRotationKey.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/stream/NiStreamMath.h"

struct NiQuaternionInterpolatorTraits {
    using Value = NiQuat;
    using Output = NiQuat;
    using Data = NiRotData;
    static constexpr KeyContent CONTENT = ContentRotation;
    static constexpr const char* CLASS_NAME = "NiQuaternionInterpolator";
    static constexpr const char* POSE_NAME = "m_kQuaternionValue";
    static constexpr const char* DATA_NAME = "m_spQuaternionData";
    // The unset pose is a marker value compared for equality; while the pose equals it,
    // ComputeValue returns false.
    static NiQuat Unset() { return NiQuat::UNSET; }
    static bool IsUnset(const NiQuat& kValue) { return kValue == NiQuat::UNSET; }
    static NiQuat ToOutput(const NiQuat& kValue) { return kValue; }
    // The last index goes by reference, so one search can leave its position for the next.
    static NiQuat Evaluate(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                           std::uint32_t& ruiLastIdx, std::uint8_t ucStride) {
        return RotationValueAt(fTime, pkKeys, eKind, uiCount, ruiLastIdx, ucStride);
    }
    static NiQuat KeyValue(const NiAnimKey& kKey, KeyKind eKind) { return NiRotationKeyValue(kKey, eKind); }
    static void Load(NiObjectStream& kStream, NiQuat& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiQuat& kValue) { NiStreamSave(kStream, kValue); }
};

class NiQuaternionInterpolator : public NiTValueInterpolator<NiQuaternionInterpolatorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no pose and no data.
    NiQuaternionInterpolator() : NiTValueInterpolator(NiQuaternionInterpolatorTraits::Unset()) {}
    // With no key data, this pose is returned for every time.
    explicit NiQuaternionInterpolator(const NiQuat& kPose) : NiTValueInterpolator(kPose) {}
    // The pose starts unset, so computing fails until the data has keys to evaluate.
    explicit NiQuaternionInterpolator(NiRotData* pkData) : NiTValueInterpolator(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_VALUE_INTERPOLATOR_KIND(ComputeRotation, IsRotationSupported, NiQuat)
};
