#pragma once
// An interpolator produces one animated value for a time. Controllers and blend
// interpolators call the compute operation of the value kind they drive every update; a
// kind the interpolator does not produce answers false.
//
// The last time is the time of the last successful computation: a second call at the same
// time returns the cached value without searching the keys again.

#include "engine/core/object/NiObject.h"

#include <cfloat>
#include <cstdint>

class NiQuat;
class NiQuatTransform;
class NiRgba;
class NiVec3;

class NiInterpolator : public NiObject {
public:
    NI_DECLARE_TYPE

    // The last time until the first successful computation.
    static constexpr float INVALID_TIME = -FLT_MAX;

    virtual bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue);
    virtual bool ComputeColor(float fTime, NiObject* pkTarget, NiRgba& rkValue);
    virtual bool ComputePoint3(float fTime, NiObject* pkTarget, NiVec3& rkValue);
    virtual bool ComputeRotation(float fTime, NiObject* pkTarget, NiQuat& rkValue);
    virtual bool ComputeFloat(float fTime, NiObject* pkTarget, float& rfValue);
    virtual bool ComputeBool(float fTime, NiObject* pkTarget, bool& rbValue);

    virtual bool IsBoolSupported() const;
    virtual bool IsFloatSupported() const;
    virtual bool IsRotationSupported() const;
    virtual bool IsPoint3Supported() const;
    virtual bool IsColorSupported() const;
    virtual bool IsTransformSupported() const;

    // Turns keys that never change into a pose value.
    virtual void CollapseConstantKeys();
    virtual void GetKeyTimeRange(float& rfStart, float& rfEnd) const;
    // Makes sure keys exist at both ends of the range.
    virtual void EnsureTimeRange(float fStart, float fEnd);
    // A copy animating only [fStart, fEnd], moved to begin at 0. The base copies the whole
    // interpolator and detaches the copy from its targets.
    virtual NiInterpolator* MakeRangeCopy(float fStart, float fEnd);
    // The palette holds the scene objects the targets are looked up in by name.
    virtual bool ResolveTargets(NiObject* pkPalette);
    virtual bool DetachTargets();
    // True when the result can change while the time stands still (it follows a target).
    virtual bool NeedsEveryUpdate() const;
    // The interpolators this one computes from (a blend's entries, a look-at's parts); a
    // place past the count or left empty gives null.
    virtual std::uint32_t GetSourceCount() const;
    virtual NiInterpolator* GetSourceAt(std::uint32_t uiIndex) const;

    float GetLastTime() const { return m_fLastTime; }

    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiInterpolator() = default;
    void FillClone(NiInterpolator* pkClone, NiCloneContext& kContext);
    // True when pkSource is this interpolator or computes from it through its sources.
    // Readers link no such source: computing would never end and the interpolators would
    // hold each other for ever.
    bool IsReachedFrom(const NiInterpolator* pkSource) const;

    float m_fLastTime = INVALID_TIME;
};
