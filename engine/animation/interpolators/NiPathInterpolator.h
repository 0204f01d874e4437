#pragma once
// Moves an object along a curve of position keys and, with follow, turns it to face along
// the curve (NiPathCurve holds the curve, its options and its arithmetic). Percentage keys
// map the time to the place on the curve. Channels: 0 the path keys (position), 1 the
// percentage keys (float).
//
// The position and rotation of the last evaluation are kept: a second evaluation at the
// same time computes nothing. Without follow only the translate is produced.
//
// File form: u16 flags, then the curve's options and its two data links.

#include "engine/animation/interpolators/NiKeyBasedInterpolator.h"
#include "engine/animation/interpolators/NiPathCurve.h"
#include "engine/core/math/NiQuat.h"

#include <cfloat>
#include <cstdint>

class NiPathInterpolator : public NiKeyBasedInterpolator {
public:
    NI_DECLARE_TYPE

    enum Channel : std::uint16_t { PATH = 0, PERCENTAGE = 1 };

    // Made by the stream: no data.
    NiPathInterpolator() = default;
    NiPathInterpolator(NiPosData* pkPathData, NiFloatData* pkPctData);

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Flags and options are set directly by the owner.
    NiPathCurve& GetPath() { return m_kPath; }
    const NiPathCurve& GetPath() const { return m_kPath; }
    float GetPathLength() { return m_kPath.GetPathLength(); }
    void UpdatePathLength() { m_kPath.UpdatePathLength(); }

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool IsTransformSupported() const override;

    std::uint16_t CountKeyChannels() const override;
    std::uint32_t GetKeyCount(std::uint16_t usChannel) const override;
    KeyKind GetKeyType(std::uint16_t usChannel) const override;
    KeyContent GetKeyContent(std::uint16_t usChannel) const override;
    NiAnimKey* GetKeyArray(std::uint16_t usChannel) const override;
    std::uint8_t GetKeyStride(std::uint16_t usChannel) const override;
    bool IsChannelPosed(std::uint16_t usChannel) const override;

    // The percentage keys' range; 0 and 0 without them.
    void GetKeyTimeRange(float& rfStart, float& rfEnd) const override;
    // Keys are made at both ends of the percentage keys only.
    void EnsureTimeRange(float fStart, float fEnd) override;
    // The percentage keys cut to the range; the path keys are shared.
    NiInterpolator* MakeRangeCopy(float fStart, float fEnd) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPathInterpolator* pkClone, NiCloneContext& kContext);

private:
    const NiKeyArrayHolder* Keys(std::uint16_t usChannel) const;

    NiPathCurve m_kPath;
    NiVec3 m_kCachedPosition{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    NiQuat m_kCachedRotation = NiQuat::UNSET;
};
