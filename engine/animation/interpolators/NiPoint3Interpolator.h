/*
 * Binds the shared keyed-value template to points. The traits give the template its value type,
 * its unset marker and its ways to evaluate, load and save a point, and the class adds
 * construction and the point-producing entry points. An interpolator starts from a fixed pose or
 * from key data; one made by the stream starts with the unset pose.
 */
#pragma once
// A point animated by position keys, or a fixed point.

#include "engine/animation/data/NiPosData.h"
#include "engine/animation/interpolators/NiTValueInterpolator.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/stream/NiStreamMath.h"

#include <cfloat>

struct NiPoint3InterpolatorTraits {
    using Value = NiVec3;
    using Output = NiVec3;
    using Data = NiPosData;
    static constexpr KeyContent CONTENT = ContentPosition;
    static constexpr const char* CLASS_NAME = "NiPoint3Interpolator";
    static constexpr const char* POSE_NAME = "m_kPoint3Value";
    static constexpr const char* DATA_NAME = "m_spPoint3Data";
    // All three components carry the marker, and IsUnset compares the whole vector, so a pose with
    // just x at -FLT_MAX still counts as set.
    static NiVec3 Unset() { return NiVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX); }
    static bool IsUnset(const NiVec3& kValue) { return kValue == Unset(); }
    static NiVec3 ToOutput(const NiVec3& kValue) { return kValue; }
    static NiVec3 Evaluate(float fTime, const NiAnimKey* pkKeys, KeyKind eKind, std::uint32_t uiCount,
                           std::uint32_t& ruiLastIdx, std::uint8_t ucStride) {
        return PositionValueAt(fTime, pkKeys, eKind, uiCount, ruiLastIdx, ucStride);
    }
    // The kind must be the one the keys were made with, since it decides which key struct the
    // reference is cast to.
    static NiVec3 KeyValue(const NiAnimKey& kKey, KeyKind eKind) { return NiPositionKeyValue(kKey, eKind); }
    static void Load(NiObjectStream& kStream, NiVec3& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiVec3& kValue) { NiStreamSave(kStream, kValue); }
};

class NiPoint3Interpolator : public NiTValueInterpolator<NiPoint3InterpolatorTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no pose and no data.
    NiPoint3Interpolator() : NiTValueInterpolator(NiPoint3InterpolatorTraits::Unset()) {}
    explicit NiPoint3Interpolator(const NiVec3& kPose) : NiTValueInterpolator(kPose) {}
    explicit NiPoint3Interpolator(NiPosData* pkData) : NiTValueInterpolator(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    NI_VALUE_INTERPOLATOR_KIND(ComputePoint3, IsPoint3Supported, NiVec3)
};
