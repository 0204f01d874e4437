/*
 * Plugs rotations into the shared blend template. ComputeRotation runs the template's
 * ComputeBlendedValue: one entry gives its rotation as it is, several go through BlendValues, and
 * the outcome stays in m_kValue, which streaming and comparison also use.
 */
#pragma once
// Blends the rotations of its entries: a running unit mean, each rotation first turned
// into the hemisphere of the mean so far.

#include "engine/animation/blend/NiTBlendValueInterpolator.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/stream/NiStreamMath.h"

struct NiBlendQuaternionTraits {
    using Value = NiQuat;
    using Output = NiQuat;
    static constexpr const char* CLASS_NAME = "NiBlendQuaternionInterpolator";
    static constexpr const char* VALUE_NAME = "m_kQuaternionValue";
    static constexpr auto COMPUTE = &NiInterpolator::ComputeRotation;
    static constexpr auto SUPPORTED = &NiInterpolator::IsRotationSupported;
    // IsValueValid tests against this value, so BlendValues has to write the same one when no
    // entry gave a rotation.
    static NiQuat Invalid() { return NiQuat::UNSET; }
    static NiQuat FromOutput(const NiQuat& kValue) { return kValue; }
    static NiQuat ToOutput(const NiQuat& kValue) { return kValue; }
    static void Load(NiObjectStream& kStream, NiQuat& rkValue) { NiStreamLoad(kStream, rkValue); }
    static void Save(NiObjectStream& kStream, const NiQuat& kValue) { NiStreamSave(kStream, kValue); }
};

class NiBlendQuaternionInterpolator : public NiTBlendValueInterpolator<NiBlendQuaternionTraits> {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendQuaternionInterpolator() = default;
    NiBlendQuaternionInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiTBlendValueInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // The macro ends with a public label, so members added after it are public.
    NI_BLEND_VALUE_KIND(ComputeRotation, IsRotationSupported, NiQuat)
};
