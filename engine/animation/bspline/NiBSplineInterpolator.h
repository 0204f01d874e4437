#pragma once
// The base of the B-spline interpolators: a time range mapped onto the curve parameter
// u = (t - start) / (end - start), the shared control points and the interpolator's own
// basis. Each kind has one or more channels, each a run of control points in the data
// found by its handle; a handle of INVALID_HANDLE (or a channel that cannot be
// evaluated: no data, no basis) leaves the channel at its constant value.
//
// Evaluation never reads outside the data: a channel whose control points would reach
// past its array is refused when a file is loaded (the load fails naming the class) and
// left constant when built in code.
//
// File form: f32 start time, f32 end time, link to the NiBSplineData, link to the
// NiBSplineBasisData (-1 for none), then the kind's own contents.

#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/animation/bspline/NiBSplineData.h"
#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiPointer.h"

#include <cfloat>
#include <cstdint>

class NiBSplineInterpolator : public NiInterpolator {
public:
    NI_DECLARE_TYPE

    // A channel without control points.
    static constexpr std::uint32_t INVALID_HANDLE = 0xFFFF;
    // Every channel is a cubic curve.
    static constexpr std::uint32_t DEGREE = 3;

    virtual std::uint16_t CountChannels() const = 0;
    // The basis's control-point count for an existing channel with a handle, data and a
    // basis; else 0.
    virtual std::uint32_t CountControlPoints(std::uint16_t usChannel) const;
    // Floats per control point; 0 for a channel that does not exist.
    virtual std::uint32_t GetChannelDimension(std::uint16_t usChannel) const = 0;
    virtual std::uint32_t GetChannelDegree(std::uint16_t usChannel) const;
    // True when the channel has no control points and a valid constant value.
    virtual bool IsChannelPosed(std::uint16_t usChannel) const = 0;
    virtual bool UsesCompactControlPoints() const;
    // dimension x control points x 4, or x 2 for compact control points.
    virtual std::uint32_t GetChannelBytes(std::uint16_t usChannel) const;
    // INVALID_HANDLE for a channel that does not exist.
    virtual std::uint32_t GetControlPointHandle(std::uint16_t usChannel) const = 0;
    // Ignored for a channel that does not exist.
    virtual void SetControlPointHandle(std::uint32_t uiHandle, std::uint16_t usChannel) = 0;

    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }
    void SetTimeRange(float fStart, float fEnd);
    NiBSplineData* GetData() const { return m_spData.Get(); }
    void SetData(NiBSplineData* pkData) { m_spData = pkData; }
    NiBSplineBasisData* GetBasisData() const { return m_spBasisData.Get(); }
    void SetBasisData(NiBSplineBasisData* pkBasis) { m_spBasisData = pkBasis; }

    // 0 and 0 until a range is set.
    void GetKeyTimeRange(float& rfStart, float& rfEnd) const override;
    // A curve cannot be cut to a sub-range: no copy.
    NiInterpolator* MakeRangeCopy(float fStart, float fEnd) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    // Refuses channels whose control points lie outside the data.
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiBSplineInterpolator() = default;
    NiBSplineInterpolator(NiBSplineData* pkData, NiBSplineBasisData* pkBasis)
        : m_spData(pkData), m_spBasisData(pkBasis) {}

    // The curve parameter of a time; 0 when start and end are equal.
    float NormalizedTime(float fTime) const {
        const float fDuration = m_fEndTime - m_fStartTime;
        // Nearly every range has a length: its division is laid out in line.
        if (fDuration != 0.0f) [[likely]] return (fTime - m_fStartTime) / fDuration;
        return 0.0f;
    }
    // The channel's value at fU from the float or the compact control points. False, with
    // pfValues untouched, for a channel without handle, data or basis, or one that does
    // not fit its array.
    bool EvaluatePoints(std::uint32_t uiHandle, std::uint32_t uiDimension, float fU, float* pfValues) const {
        if (uiHandle == INVALID_HANDLE || !m_spData || !m_spBasisData) return false;
        return m_spData->EvaluateControlPoints(fU, pfValues, uiDimension, *m_spBasisData, uiHandle);
    }
    bool EvaluateCompactPoints(std::uint32_t uiHandle, std::uint32_t uiDimension, float fU, float* pfValues,
                               float fOffset, float fHalfRange) const {
        if (uiHandle == INVALID_HANDLE || !m_spData || !m_spBasisData) return false;
        return m_spData->EvaluateCompactControlPoints(fU, pfValues, uiDimension, *m_spBasisData, uiHandle, fOffset,
                                                      fHalfRange);
    }

    void FillClone(NiBSplineInterpolator* pkClone, NiCloneContext& kContext);

    float m_fStartTime = FLT_MAX;
    float m_fEndTime = -FLT_MAX;
    // Declared before the basis, so the basis is released first.
    NiPointer<NiBSplineData> m_spData;
    NiPointer<NiBSplineBasisData> m_spBasisData;

private:
    // The reason a channel cannot be evaluated from a file, or null when every channel can.
    const char* FindChannelFault() const;
};
