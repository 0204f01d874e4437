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

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <type_traits>

class NiBSplineTransformInterpolator : public NiBSplineInterpolator {
public:
    NI_DECLARE_TYPE

    enum Channel : std::uint16_t { POSITION = 0, ROTATION = 1, SCALE = 2 };
    // A channel's floats per control point as a type, so the evaluation of each channel is
    // made for its dimension.
    template <std::uint32_t D>
    using Dimension = std::integral_constant<std::uint32_t, D>;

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
    // The steps every transform kind takes, over its float or compact control points;
    // kEvaluate(channel, Dimension<D>, first control point, NiBSplineWeights) weights one
    // channel that fits its array and returns its values in the first lanes. The channels are
    // checked and the basis computed once for all three.
    template <class Evaluate>
    [[gnu::always_inline]] bool ComputeTransformWith(float fTime, NiQuatTransform& rkValue, bool bCompact,
                                                     const Evaluate& kEvaluate);

    void FillClone(NiBSplineTransformInterpolator* pkClone, NiCloneContext& kContext);

    // True when the three channels were found to fit these counts with a basis of at least
    // 4 points: the evaluation of all three parts then needs no check of its own.
    bool ChannelsKnownToFit(const NiBSplineBasisData& kBasis, const NiBSplineData& kData, bool bCompact) const {
        return FitCounts(kBasis, kData, bCompact) == m_ulFitCounts;
    }
    // Stores the parts in the transform and rkValue, each part from its first float on.
    [[gnu::always_inline]] void StoreParts(const NiFloatLanes& kTranslate, const NiFloatLanes& kRotate, float fScale,
                                           NiQuatTransform& rkValue);
    // StoreParts, then whether the transform is valid; the time of a valid one is kept as
    // the last time.
    [[gnu::always_inline]] bool StoreTransform(float fTime, const NiFloatLanes& kTranslate, const NiFloatLanes& kRotate,
                                               float fScale, NiQuatTransform& rkValue);
    // The rotation's values made unit length, or the last rotation when they have no length.
    [[gnu::always_inline]] NiFloatLanes NormalizeRotation(const NiFloatLanes& kValues) const;
    // The steps of NormalizeRotation: the squared length in every lane, and whether it is
    // one the rotation can be divided by.
    [[gnu::always_inline]] static NiFloatLanes RotationLengthSquared(const NiFloatLanes& kValues);
    static bool HasLength(const NiFloatLanes& kLengthSquared) {
        // Above 0 and at most FLT_MAX: as bits, 1 to those of FLT_MAX (NaN and negative
        // values lie outside).
        return std::bit_cast<std::uint32_t>(kLengthSquared[0]) - 1u < std::bit_cast<std::uint32_t>(FLT_MAX);
    }

    NiQuatTransform m_kTransform;
    std::uint32_t m_auiHandles[3] = {INVALID_HANDLE, INVALID_HANDLE, INVALID_HANDLE};

private:
    // After the handles change: the counts they were found to fit no longer hold.
    void ForgetFitCounts();

    // ComputeTransformWith for a transform whose counts have not been found to fit: each
    // channel is checked, those that fit are evaluated, the others keep their constant.
    // Out of line, so the evaluation of all three parts keeps its registers.
    template <class Evaluate>
    [[gnu::noinline]] bool ComputeChannelsWith(float fTime, float fU, NiQuatTransform& rkValue, bool bCompact,
                                               const Evaluate& kEvaluate);
    NiFloatLanes LoadRotation() const;
    // The basis's control-point count (high half) and the array's value count (low half).
    static std::uint64_t FitCounts(const NiBSplineBasisData& kBasis, const NiBSplineData& kData, bool bCompact) {
        return std::uint64_t{kBasis.GetNumControlPoints()} << 32 |
               (bCompact ? kData.GetCompactControlPointCount() : kData.GetControlPointCount());
    }

    // The FitCounts with which the three channels were last found to fit with a basis of
    // at least 4 points; all ones when none is known (no channel of 2^32 - 1 points fits
    // 2^32 - 1 values). The counts can change under the interpolator, so each evaluation
    // compares them, and only new ones are checked.
    std::uint64_t m_ulFitCounts = ~std::uint64_t{0};
};

// The transform is eight floats: translate x, y, z, rotate w, x, y, z, scale. Each part is
// kept in lanes from its first float on, loaded and stored whole: stored in this order, each
// store overwrites the lane beyond the part before it.
static_assert(sizeof(NiQuatTransform) == 8 * sizeof(float) && std::is_trivially_copyable_v<NiQuatTransform>);

inline NiFloatLanes NiBSplineTransformInterpolator::LoadRotation() const {
    NiFloatLanes kRotate;
    std::memcpy(&kRotate, reinterpret_cast<const char*>(&m_kTransform) + 3 * sizeof(float), sizeof(kRotate));
    return kRotate;
}

inline void NiBSplineTransformInterpolator::StoreParts(const NiFloatLanes& kTranslate, const NiFloatLanes& kRotate,
                                                       float fScale, NiQuatTransform& rkValue) {
    for (void* pvTransform : {static_cast<void*>(&m_kTransform), static_cast<void*>(&rkValue)}) {
        auto* pcTo = static_cast<char*>(pvTransform);
        std::memcpy(pcTo, &kTranslate, sizeof(kTranslate));
        std::memcpy(pcTo + 3 * sizeof(float), &kRotate, sizeof(kRotate));
        std::memcpy(pcTo + 7 * sizeof(float), &fScale, sizeof(fScale));
    }
}

inline bool NiBSplineTransformInterpolator::StoreTransform(float fTime, const NiFloatLanes& kTranslate,
                                                           const NiFloatLanes& kRotate, float fScale,
                                                           NiQuatTransform& rkValue) {
    StoreParts(kTranslate, kRotate, fScale, rkValue);
    // Invalid when translate x, rotate x and scale are all unset; UNSET is neither zero nor
    // NaN, so comparing bits is comparing values.
    const auto IsUnset = [](float fValue) {
        return std::bit_cast<std::uint32_t>(fValue) == std::bit_cast<std::uint32_t>(NiQuatTransform::UNSET);
    };
    if (IsUnset(kTranslate[0]) && IsUnset(kRotate[1]) && IsUnset(fScale)) return false;
    m_fLastTime = fTime;
    return true;
}

inline NiFloatLanes NiBSplineTransformInterpolator::RotationLengthSquared(const NiFloatLanes& kValues) {
    // Lane by lane as NiQuat::Dot rounds: the squares summed in order, into every lane.
    const NiFloatLanes kSquares = kValues * kValues;
    NiFloatLanes kLengthSquared = NiSplatLane<0>(kSquares);
    kLengthSquared += NiSplatLane<1>(kSquares);
    kLengthSquared += NiSplatLane<2>(kSquares);
    kLengthSquared += NiSplatLane<3>(kSquares);
    return kLengthSquared;
}

inline NiFloatLanes NiBSplineTransformInterpolator::NormalizeRotation(const NiFloatLanes& kValues) const {
    // Weighted unit quaternions are shorter than unit, and a zero-length result has no
    // direction. Divided as NiQuat::Times rounds.
    const NiFloatLanes kLengthSquared = RotationLengthSquared(kValues);
    if (HasLength(kLengthSquared)) return kValues * (NiBSplineLanes::ONE / NiSqrtLanes(kLengthSquared));
    return LoadRotation();
}

template <class Evaluate>
inline bool NiBSplineTransformInterpolator::ComputeTransformWith(float fTime, NiQuatTransform& rkValue, bool bCompact,
                                                                 const Evaluate& kEvaluate) {
    if (fTime == m_fLastTime) {
        rkValue = m_kTransform;
        return !m_kTransform.IsInvalid();
    }
    const float fU = NormalizedTime(fTime);
    NiBSplineBasisData* pkBasis = m_spBasisData.Get();
    const NiBSplineData* pkData = m_spData.Get();
    // Nearly every transform animates all three parts with counts that were found to fit:
    // then nothing of the constant transform is read. The basis is computed without asking
    // its cache: a time new to the interpolator is nearly always new to it, and the values
    // and the cache end the same either way.
    if (pkBasis && pkData && ChannelsKnownToFit(*pkBasis, *pkData, bCompact)) [[likely]] {
        std::uint32_t uiFirst = 0;
        NiFloatLanes kBasis;
        pkBasis->ComputeCurveBasis(fU, uiFirst, kBasis);
        const NiBSplineWeights kWeights(kBasis);
        // The rotation first: its length, root and division are the longest chain, and the
        // other channels' work fits beside it. The parts do not depend on each other.
        const NiFloatLanes kRotate = NormalizeRotation(kEvaluate(ROTATION, Dimension<4>{}, uiFirst, kWeights));
        const NiFloatLanes kTranslate = kEvaluate(POSITION, Dimension<3>{}, uiFirst, kWeights);
        const float fScale = kEvaluate(SCALE, Dimension<1>{}, uiFirst, kWeights)[0];
        return StoreTransform(fTime, kTranslate, kRotate, fScale, rkValue);
    }
    return ComputeChannelsWith(fTime, fU, rkValue, bCompact, kEvaluate);
}

template <class Evaluate>
bool NiBSplineTransformInterpolator::ComputeChannelsWith(float fTime, float fU, NiQuatTransform& rkValue,
                                                         bool bCompact, const Evaluate& kEvaluate) {
    const auto* pcTransform = reinterpret_cast<const char*>(&m_kTransform);
    NiFloatLanes kTranslate;
    NiFloatLanes kRotate = LoadRotation();
    float fScale = 0.0f;
    std::memcpy(&kTranslate, pcTransform, sizeof(kTranslate));
    std::memcpy(&fScale, pcTransform + 7 * sizeof(float), sizeof(fScale));
    NiBSplineBasisData* pkBasis = m_spBasisData.Get();
    const NiBSplineData* pkData = m_spData.Get();
    if (pkData && pkBasis) {
        const std::uint32_t uiNumPoints = pkBasis->GetNumControlPoints();
        const std::uint32_t uiArrayCount = static_cast<std::uint32_t>(FitCounts(*pkBasis, *pkData, bCompact));
        const auto Fits = [&](Channel eChannel, std::uint32_t uiDimension) {
            return m_auiHandles[eChannel] != INVALID_HANDLE &&
                   NiBSplineData::ChannelFits(m_auiHandles[eChannel], uiNumPoints, uiDimension, uiArrayCount);
        };
        const bool bRotate = Fits(ROTATION, 4);
        const bool bTranslate = Fits(POSITION, 3);
        const bool bScale = Fits(SCALE, 1);
        if (bRotate && bTranslate && bScale && uiNumPoints >= NiBSplineBasisData::MIN_CONTROL_POINTS) {
            m_ulFitCounts = FitCounts(*pkBasis, *pkData, bCompact);
        }
        // The basis is computed only when a channel is evaluated, as evaluating channel by
        // channel would.
        std::uint32_t uiFirst = 0;
        NiFloatLanes kBasis;
        if ((bRotate || bTranslate || bScale) && pkBasis->ComputeBasis(fU, uiFirst, kBasis)) {
            const NiBSplineWeights kWeights(kBasis);
            if (bRotate) {
                kRotate = NormalizeRotation(kEvaluate(ROTATION, Dimension<4>{}, uiFirst, kWeights));
            }
            if (bTranslate) {
                kTranslate = kEvaluate(POSITION, Dimension<3>{}, uiFirst, kWeights);
            }
            if (bScale) {
                fScale = kEvaluate(SCALE, Dimension<1>{}, uiFirst, kWeights)[0];
            }
        }
    }
    return StoreTransform(fTime, kTranslate, kRotate, fScale, rkValue);
}
