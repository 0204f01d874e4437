#pragma once
// Blends the transforms of its entries part by part (NiTransformBlendSum). It keeps no
// value of its own: the blended transform goes straight to the caller.
//
// File form: the blend's fields; files up to 10.1.0.109 follow them with a transform that
// is read and dropped.

#include "engine/animation/blend/NiBlendInterpolator.h"

#include <cstdint>

class NiBlendTransformInterpolator : public NiBlendInterpolator {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendTransformInterpolator() = default;
    NiBlendTransformInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool IsTransformSupported() const override;
    bool AcceptsBlendSource(const NiInterpolator* pkInterpolator) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;
};
