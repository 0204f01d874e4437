#pragma once
// What the one-channel B-spline interpolators (float, NiVec3, NiRgba) share: a value that
// is the constant while the channel has no control points and the cache of the last
// computed value otherwise, and the channel's handle.
//
// Traits name the kind: Value, DIMENSION (floats per control point), CLASS_NAME,
// HANDLE_NAME, FromFloats() (a value from DIMENSION floats), Load() and Save() (the
// value's stream form) and DescribeValue() (the value's viewer lines, if any).
//
// File form after the base: the value, then the u32 handle.

#include "engine/animation/bspline/NiBSplineInterpolator.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>

template <class Traits>
class NiBSplineTValueInterpolator : public NiBSplineInterpolator {
public:
    using Value = typename Traits::Value;
    static constexpr std::uint32_t DIMENSION = Traits::DIMENSION;

    const Value& GetValue() const { return m_kValue; }
    // The constant of a channel without control points.
    void SetValue(const Value& kValue) { m_kValue = kValue; }

    std::uint16_t CountChannels() const override { return 1; }
    std::uint32_t GetChannelDimension(std::uint16_t usChannel) const override {
        return usChannel == 0 ? DIMENSION : 0;
    }
    bool IsChannelPosed(std::uint16_t usChannel) const override {
        return usChannel == 0 && CountControlPoints(0) == 0;
    }
    std::uint32_t GetControlPointHandle(std::uint16_t usChannel) const override {
        return usChannel == 0 ? m_uiHandle : INVALID_HANDLE;
    }
    void SetControlPointHandle(std::uint32_t uiHandle, std::uint16_t usChannel) override {
        if (usChannel == 0) m_uiHandle = uiHandle;
    }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiBSplineInterpolator::ReadFromStream(kStream);
        Traits::Load(kStream, m_kValue);
        kStream.ReadValue(m_uiHandle);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiBSplineInterpolator::WriteToStream(kStream);
        Traits::Save(kStream, m_kValue);
        kStream.WriteValue(m_uiHandle);
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        if (!NiBSplineInterpolator::EqualsObject(pkOther)) return false;
        const auto* pkInterpolator = static_cast<const NiBSplineTValueInterpolator*>(pkOther);
        return m_kValue == pkInterpolator->m_kValue && m_uiHandle == pkInterpolator->m_uiHandle;
    }
    void DescribeFields(NiDescription& kLines) const override {
        NiBSplineInterpolator::DescribeFields(kLines);
        kLines.Add(NiDescribeHeader(Traits::CLASS_NAME));
        Traits::DescribeValue(kLines, m_kValue);
        kLines.Add(NiDescribeUInt(Traits::HANDLE_NAME, m_uiHandle));
    }

protected:
    NiBSplineTValueInterpolator() = default;
    NiBSplineTValueInterpolator(NiBSplineData* pkData, std::uint32_t uiHandle, NiBSplineBasisData* pkBasis)
        : NiBSplineInterpolator(pkData, pkBasis), m_uiHandle(uiHandle) {}

    // The value at the time: the cache when the time is the last one, else the curve's
    // value when the channel can be evaluated, else the constant. Never fails.
    bool ComputeValue(float fTime, Value& rkValue) {
        if (fTime != m_fLastTime) {
            float afValues[DIMENSION];
            if (m_uiHandle != INVALID_HANDLE && EvaluateValue(NormalizedTime(fTime), afValues)) {
                m_kValue = Traits::FromFloats(afValues);
            }
            m_fLastTime = fTime;
        }
        rkValue = m_kValue;
        return true;
    }
    // The channel's value at fU; false leaves the value as it is.
    virtual bool EvaluateValue(float fU, float* pfValues) const {
        return EvaluatePoints(m_uiHandle, DIMENSION, fU, pfValues);
    }

    void FillClone(NiBSplineTValueInterpolator* pkClone, NiCloneContext& kContext) {
        NiBSplineInterpolator::FillClone(pkClone, kContext);
        pkClone->m_kValue = m_kValue;
        pkClone->m_uiHandle = m_uiHandle;
    }

    Value m_kValue{};
    std::uint32_t m_uiHandle = INVALID_HANDLE;
};

// The compact variant of a one-channel kind: its control points are 16-bit values
// decoded with an offset and a half range. File form after the parent's: f32 offset,
// f32 half range.
template <class Parent>
class NiBSplineTCompValueInterpolator : public Parent {
public:
    float GetOffset() const { return m_fOffset; }
    float GetHalfRange() const { return m_fHalfRange; }
    void SetOffsetAndHalfRange(float fOffset, float fHalfRange) {
        m_fOffset = fOffset;
        m_fHalfRange = fHalfRange;
    }

    bool UsesCompactControlPoints() const override { return true; }

    void ReadFromStream(NiObjectStream& kStream) override {
        Parent::ReadFromStream(kStream);
        kStream.ReadValue(m_fOffset);
        kStream.ReadValue(m_fHalfRange);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        Parent::WriteToStream(kStream);
        kStream.WriteValue(m_fOffset);
        kStream.WriteValue(m_fHalfRange);
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        if (!Parent::EqualsObject(pkOther)) return false;
        const auto* pkInterpolator = static_cast<const NiBSplineTCompValueInterpolator*>(pkOther);
        return m_fOffset == pkInterpolator->m_fOffset && m_fHalfRange == pkInterpolator->m_fHalfRange;
    }
    void DescribeFields(NiDescription& kLines) const override {
        Parent::DescribeFields(kLines);
        kLines.Add(NiDescribeHeader(this->GetTypeObject()->GetName()));
    }

protected:
    using Parent::Parent;

    bool EvaluateValue(float fU, float* pfValues) const override {
        return this->EvaluateCompactPoints(this->m_uiHandle, Parent::DIMENSION, fU, pfValues, m_fOffset, m_fHalfRange);
    }

    void FillClone(NiBSplineTCompValueInterpolator* pkClone, NiCloneContext& kContext) {
        Parent::FillClone(pkClone, kContext);
        pkClone->m_fOffset = m_fOffset;
        pkClone->m_fHalfRange = m_fHalfRange;
    }

    float m_fOffset = FLT_MAX;
    float m_fHalfRange = FLT_MAX;
};
