#pragma once
// A curve through position keys that an object travels along, with percentage keys that
// map the animation time to a place on it: the state the path interpolator and the older
// path controller share, and the arithmetic both run.
//
// The place p on the curve is the path keys' own parameter (normally 0 to 1). With
// constant speed p is a fraction of the arc length instead, found through a table of the
// length up to each key and Newton steps within the segment. With follow the object also
// turns: its x axis along the tangent, up from a fixed axis or from the curve's normal,
// optionally flipped, swapped onto another axis and banked into bends.
//
// File form of the options (after the owner's flags): i32 bank direction, f32 maximum bank
// angle, f32 smoothing, u16 follow axis, then the links to the path NiPosData and the
// percentage NiFloatData, resolved after the objects are read.

#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/data/NiPosData.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <vector>

class NiObjectStream;

class NiPathCurve {
public:
    // Flag bits.
    static constexpr std::uint16_t LENGTH_OUT_OF_DATE = 0x01;
    // No wrap-around from the last key to the first when smoothing the normal.
    static constexpr std::uint16_t OPEN_CURVE = 0x02;
    // Orientation from the curve's own normal instead of the fixed up axis (0, 1, 0).
    static constexpr std::uint16_t CURVE_NORMAL = 0x04;
    static constexpr std::uint16_t BANK = 0x08;
    static constexpr std::uint16_t CONSTANT_SPEED = 0x10;
    // Produce a rotation as well as the position.
    static constexpr std::uint16_t FOLLOW = 0x20;
    static constexpr std::uint16_t FLIP = 0x40;
    static constexpr std::uint16_t ALL_FLAGS = 0x7F;
    static constexpr std::uint16_t DEFAULT_FLAGS = LENGTH_OUT_OF_DATE | OPEN_CURVE;

    // A place on the curve: the segment from key i0 to key i1 and the parameter in it.
    struct Segment {
        std::uint32_t m_uiIndex0 = 0;
        std::uint32_t m_uiIndex1 = 0;
        float m_fU = 0.0f;
    };

    NiPathCurve() = default;
    NiPathCurve(NiPosData* pkPathData, NiFloatData* pkPctData);

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; }
    bool HasFlag(std::uint16_t usFlag) const { return (m_usFlags & usFlag) != 0; }
    void SetFlag(std::uint16_t usFlag, bool bSet) {
        m_usFlags = static_cast<std::uint16_t>(bSet ? (m_usFlags | usFlag) : (m_usFlags & ~usFlag));
    }
    std::int32_t GetBankDir() const { return m_iBankDir; }
    void SetBankDir(std::int32_t iBankDir) { m_iBankDir = iBankDir; }
    float GetMaxBankAngle() const { return m_fMaxBankAngle; }
    void SetMaxBankAngle(float fAngle) { m_fMaxBankAngle = fAngle; }
    float GetSmoothing() const { return m_fSmoothing; }
    void SetSmoothing(float fSmoothing) { m_fSmoothing = fSmoothing; }
    std::uint16_t GetFollowAxis() const { return m_usFollowAxis; }
    void SetFollowAxis(std::uint16_t usAxis) { m_usFollowAxis = usAxis; }
    float GetMaxCurvature() const { return m_fMaxCurvature; }
    void SetMaxCurvature(float fCurvature) { m_fMaxCurvature = fCurvature; }

    NiPosData* GetPathData() const { return m_spPathData; }
    NiFloatData* GetPctData() const { return m_spPctData; }
    // New path keys make the length out of date.
    void SetPathData(NiPosData* pkData);
    void SetPctData(NiFloatData* pkData);
    // Both key arrays hold keys.
    bool HasKeys() const;
    std::uint32_t CountPathKeys() const;

    // The whole curve's length, computed with the arc-length table on first use.
    float GetPathLength();
    // With the out-of-date flag: the length is computed and the flag cleared.
    void UpdatePathLength();
    // The largest curvature sampled along the path keys (0 without keys).
    void ComputeMaxCurvature();

    // The percentage keys at the time, searched from where the last search ended.
    float PercentAt(float fTime);
    void ResetPercentIndex() { m_uiLastPctIdx = 0; }
    // The place for p: by arc length with constant speed, else by the keys' parameter.
    // One path key gives its own place.
    Segment SegmentAt(float fPercent);
    Segment PathSegmentAt(float fPercent);
    Segment ArcLengthSegmentAt(float fPercent);
    NiVec3 PositionAt(const Segment& kSegment) const;
    // Columns are the object's x, y and z axes; the identity for fewer than two keys.
    NiMat33 OrientationAt(const Segment& kSegment) const;

    // |first derivative| of the segment at u.
    float Speed(std::uint32_t uiIndex0, std::uint32_t uiIndex1, float fU) const;
    // The arc length from the start of the segment to u (five-point Gauss-Legendre).
    float SegmentLength(std::uint32_t uiIndex0, std::uint32_t uiIndex1, float fU) const;

    // Stream: the options after the flags, the two links queued and later taken back.
    void ReadOptions(NiObjectStream& kStream);
    void WriteOptions(NiObjectStream& kStream) const;
    // The data objects from the queued links (false and the load damaged when either is of
    // another class), then the length and curvature as a loaded curve needs them.
    bool ResolveData(NiObjectStream& kStream);
    void RegisterData(NiObjectStream& kStream) const;

    // Flags, options, the length table, the length and the maximum curvature, over the
    // data objects given (the same keys or copies of them); the search starts afresh.
    void CopyInto(NiPathCurve& kCopy, NiPosData* pkPathData, NiFloatData* pkPctData) const;
    // Flags, options, length table and length, and the data objects by their comparison.
    bool Equals(const NiPathCurve& kOther) const;

private:
    const NiAnimKey& PathKey(std::uint32_t uiIndex) const;

    std::uint16_t m_usFlags = DEFAULT_FLAGS;
    std::uint32_t m_uiLastPathIdx = 0;
    std::uint32_t m_uiLastPctIdx = 0;
    NiPointer<NiPosData> m_spPathData;
    NiPointer<NiFloatData> m_spPctData;
    // The arc length up to each path key; empty until the length is computed.
    std::vector<float> m_kPartialLengths;
    float m_fTotalLength = -1.0f;
    std::int32_t m_iBankDir = 1;
    float m_fMaxBankAngle = 0.0f;
    float m_fSmoothing = 0.0f;
    std::uint16_t m_usFollowAxis = 0;
    float m_fMaxCurvature = 0.0f;
};
