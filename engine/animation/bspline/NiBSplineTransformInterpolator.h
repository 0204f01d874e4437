#pragma once
// A transform animated along three B-spline channels: 0 translation (3 values per
// control point), 1 rotation (4: w, x, y, z, made unit length after weighting), 2 scale
// (1). A channel without control points keeps its part of the constant transform, which
// may be unset; the result fails only when no part is set.
//
// File form after the base: the transform as an NiQuatTransform (with the validity flags
// of old files), then the u32 translation, rotation and scale handles.

#include "engine/animation/bspline/NiBSplineInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"

#include <cmath>
#include <cstdint>

class NiBSplineTransformInterpolator : public NiBSplineInterpolator {
public:
    NI_DECLARE_TYPE

    enum Channel : std::uint16_t { POSITION = 0, ROTATION = 1, SCALE = 2 };

    // Made by the stream: no data, no handles, no basis, an unset transform.
    NiBSplineTransformInterpolator() = default;
    NiBSplineTransformInterpolator(NiBSplineData* pkData, std::uint32_t uiTransHandle, std::uint32_t uiRotHandle,
                                   std::uint32_t uiScaleHandle, NiBSplineBasisData* pkBasis);

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // The constant transform, and after a computation the last computed one.
    const NiQuatTransform& GetValue() const { return m_kTransform; }
    void SetValue(const NiQuatTransform& kTransform) { m_kTransform = kTransform; }

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool IsTransformSupported() const override;

    std::uint16_t CountChannels() const override;
    std::uint32_t GetChannelDimension(std::uint16_t usChannel) const override;
    bool IsChannelPosed(std::uint16_t usChannel) const override;
    std::uint32_t GetControlPointHandle(std::uint16_t usChannel) const override;
    void SetControlPointHandle(std::uint32_t uiHandle, std::uint16_t usChannel) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // The steps every transform kind takes; kEvaluate(channel, handle, dimension, u,
    // lanes) evaluates one channel into the first lanes and answers false to leave its
    // part as it is.
    template <class Evaluate>
    bool ComputeTransformWith(float fTime, NiQuatTransform& rkValue, const Evaluate& kEvaluate);

    void FillClone(NiBSplineTransformInterpolator* pkClone, NiCloneContext& kContext);

    NiQuatTransform m_kTransform;
    std::uint32_t m_auiHandles[3] = {INVALID_HANDLE, INVALID_HANDLE, INVALID_HANDLE};
};

template <class Evaluate>
bool NiBSplineTransformInterpolator::ComputeTransformWith(float fTime, NiQuatTransform& rkValue,
                                                          const Evaluate& kEvaluate) {
    if (fTime == m_fLastTime) {
        rkValue = m_kTransform;
        return !m_kTransform.IsInvalid();
    }
    const float fU = NormalizedTime(fTime);
    // Built in a local and stored whole: copying the member to the caller right after
    // writing its parts one by one would wait for those stores.
    NiQuatTransform kTransform = m_kTransform;
    NiFloatLanes kValues;
    // The rotation first: its length, root and division are the longest chain, and the
    // other channels' work fits beside it. The parts do not depend on each other.
    if (m_auiHandles[ROTATION] != INVALID_HANDLE && kEvaluate(ROTATION, m_auiHandles[ROTATION], 4, fU, kValues)) {
        // Weighted unit quaternions are shorter than unit; a zero-length result has no
        // direction and keeps the last rotation. Lane by lane as NiQuat::Dot and
        // NiQuat::Times round.
        const NiFloatLanes kSquares = kValues * kValues;
        const float fLengthSquared = ((kSquares[0] + kSquares[1]) + kSquares[2]) + kSquares[3];
        if (fLengthSquared > 0.0f && fLengthSquared <= FLT_MAX) {
            const NiFloatLanes kUnit = kValues * (1.0f / std::sqrt(fLengthSquared));
            kTransform.SetRotate(NiQuat(kUnit[0], kUnit[1], kUnit[2], kUnit[3]));
        }
    }
    if (m_auiHandles[POSITION] != INVALID_HANDLE && kEvaluate(POSITION, m_auiHandles[POSITION], 3, fU, kValues)) {
        kTransform.SetTranslate(NiVec3(kValues[0], kValues[1], kValues[2]));
    }
    if (m_auiHandles[SCALE] != INVALID_HANDLE && kEvaluate(SCALE, m_auiHandles[SCALE], 1, fU, kValues)) {
        kTransform.SetScale(kValues[0]);
    }
    m_kTransform = kTransform;
    rkValue = kTransform;
    if (kTransform.IsInvalid()) return false;
    m_fLastTime = fTime;
    return true;
}
