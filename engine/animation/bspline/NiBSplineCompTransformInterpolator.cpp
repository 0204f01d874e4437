#include "engine/animation/bspline/NiBSplineCompTransformInterpolator.h"

#include "engine/core/math/NiWideLanes.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformCpu.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

NI_IMPLEMENT_TYPE(NiBSplineCompTransformInterpolator, NiBSplineTransformInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineCompTransformInterpolator);

float NiBSplineCompTransformInterpolator::GetOffset(std::uint16_t usChannel) const {
    return usChannel <= SCALE ? m_afOffsets[usChannel] : 0.0f;
}

float NiBSplineCompTransformInterpolator::GetHalfRange(std::uint16_t usChannel) const {
    return usChannel <= SCALE ? m_afHalfRanges[usChannel] : 0.0f;
}

void NiBSplineCompTransformInterpolator::SetOffsetAndHalfRange(std::uint16_t usChannel, float fOffset,
                                                               float fHalfRange) {
    if (usChannel > SCALE) return;
    m_afOffsets[usChannel] = fOffset;
    m_afHalfRanges[usChannel] = fHalfRange;
    SetDecodeLanes();
}

bool NiBSplineCompTransformInterpolator::CanRunEightLanes() {
    return NI_EIGHT_LANES && platform::CanRunAvx2();
}

bool NiBSplineCompTransformInterpolator::CanRunSixteenLanes() {
    return NI_EIGHT_LANES && platform::CanRunAvx512();
}

std::uint8_t NiBSplineCompTransformInterpolator::WidestLanes() {
    return CanRunSixteenLanes() ? 16 : CanRunEightLanes() ? 8 : 4;
}

void NiBSplineCompTransformInterpolator::SetDecodeLanes() {
    m_bScaledHalfRanges = std::none_of(std::begin(m_afHalfRanges), std::end(m_afHalfRanges), [](float fHalfRange) {
        return std::isnan(NiBSplineData::ScaledHalfRange(fHalfRange));
    });
    m_ucLanes = m_bScaledHalfRanges ? WidestLanes() : 4;
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        const float fHalfRange = m_afHalfRanges[usChannel];
        m_akDecodeOffsets[usChannel] = NiFillLanes(m_afOffsets[usChannel]);
        m_akDecodeHalfRanges[usChannel] =
            NiFillLanes(m_bScaledHalfRanges ? NiBSplineData::ScaledHalfRange(fHalfRange) : fHalfRange);
    }
    // Two control points of x, y, z, scale.
    for (std::size_t k = 0; k < std::size(m_afPointOffsets); ++k) {
        const std::uint16_t usChannel = k % 4 == 3 ? SCALE : POSITION;
        m_afPointOffsets[k] = m_afOffsets[usChannel];
        m_afPointHalfRanges[k] = m_afHalfRanges[usChannel] * WIDE_HALF_RANGE_SCALE;
    }
    m_fRotateHalfRange = m_afHalfRanges[ROTATION] * WIDE_HALF_RANGE_SCALE;
}

bool NiBSplineCompTransformInterpolator::ComputeTransform(float fTime, NiObject*, NiQuatTransform& rkValue) {
#if NI_EIGHT_LANES
    if (m_ucLanes == 16) return EvaluateBySixteen(fTime, rkValue);
    if (m_ucLanes == 8) return EvaluateByEight(fTime, rkValue);
#endif
    return ComputeTransformByFour(fTime, rkValue);
}

bool NiBSplineCompTransformInterpolator::ComputeTransformByEight(float fTime, NiQuatTransform& rkValue) {
#if NI_EIGHT_LANES
    if (m_bScaledHalfRanges && CanRunEightLanes()) return EvaluateByEight(fTime, rkValue);
#endif
    return ComputeTransformByFour(fTime, rkValue);
}

bool NiBSplineCompTransformInterpolator::ComputeTransformBySixteen(float fTime, NiQuatTransform& rkValue) {
#if NI_EIGHT_LANES
    if (m_bScaledHalfRanges && CanRunSixteenLanes()) return EvaluateBySixteen(fTime, rkValue);
#endif
    return ComputeTransformByFour(fTime, rkValue);
}

bool NiBSplineCompTransformInterpolator::ComputeTransformByFour(float fTime, NiQuatTransform& rkValue) {
    // The dimension is a constant at each call, so each channel is decoded and weighted inline.
    // Two copies of the steps: nearly every half range can be scaled, so that decode is
    // chosen once per evaluation rather than per value.
    const auto Evaluate = [this](auto kScaled) {
        return [this](std::uint16_t usChannel, auto kDimension, std::uint32_t uiFirst,
                      const NiBSplineWeights& kBasis) {
            return m_spData->WeightCompactSegment<decltype(kDimension)::value, decltype(kScaled)::value>(
                m_auiHandles[usChannel], uiFirst, kBasis, m_akDecodeOffsets[usChannel],
                m_akDecodeHalfRanges[usChannel]);
        };
    };
    if (m_bScaledHalfRanges) return ComputeTransformWith(fTime, rkValue, true, Evaluate(std::true_type{}));
    return ComputeTransformWith(fTime, rkValue, true, Evaluate(std::false_type{}));
}

#if NI_EIGHT_LANES
inline bool NiBSplineCompTransformInterpolator::FinishWide(float fTime, const NiFloatLanes& kRotate,
                                                           const NiFloatLanes& kTranslateScale,
                                                           NiQuatTransform& rkValue) {
    const NiFloatLanes kLengthSquared = RotationLengthSquared(kRotate);
    // A rotation without length keeps the last one, and the transform may then be unset:
    // left to the four-lane path, which computes the same basis again.
    if (!HasLength(kLengthSquared)) [[unlikely]] return ComputeTransformByFour(fTime, rkValue);
    StoreParts(kTranslateScale, kRotate * (NiBSplineLanes::ONE / NiSqrtLanes(kLengthSquared)), kTranslateScale[3],
               rkValue);
    // A rotation made unit length (each value within about 1 of 0) is never unset, so the
    // transform is valid.
    m_fLastTime = fTime;
    return true;
}

NI_BEGIN_AVX2_CODE

namespace {

using EightLanes = float __attribute__((vector_size(32)));

// The most segments whose count and last index are exact as floats.
constexpr std::uint32_t MAX_EXACT_SEGMENTS = 1u << 24;

// Eight compact values, each sign-extended into its lane.
__m256i LoadEight(const std::int16_t* psValues) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(psValues)));
}

// The scaled four-lane decode with each value converted as s instead of s x 2^16 and the
// half range scaled by 2^-15 instead of 2^-31: every intermediate is the same float times
// 2^-16 (none comes near the smallest normal), and the product with the half range is the
// same real number, so each value rounds to the same float.
EightLanes Decode(__m256i kValues, EightLanes kOffset, EightLanes kHalfRange) {
    constexpr float REST = 1.0f / 32767.0f;
    const EightLanes x = _mm256_cvtepi32_ps(kValues);
    return kOffset + kHalfRange * (x + x * EightLanes{REST, REST, REST, REST, REST, REST, REST, REST});
}

// Nearly every e lies in a middle segment, 2 to n - 6, which bounds itself: there the
// segment ComputeCurveBasis finds (while n - 3 and the last segment's index are exact
// floats) is e's whole part, found straight from e.
// The processor's truncation: INT32_MIN for NaN and for e beyond the integers, outside the
// middle.
[[gnu::always_inline]] inline std::int32_t WholePart(float fE) {
    return _mm_cvttss_si32(_mm_set_ss(fE));
}

// Whether iSegment is a middle one: the wide forms' common case, laid out as the fall-through.
[[gnu::always_inline]] inline bool IsMiddleSegment(std::int32_t iSegment, const NiBSplineBasisData& kBasisData) {
    const std::int32_t iSegments = static_cast<std::int32_t>(kBasisData.GetNumControlPoints() - 3);
    return __builtin_expect(iSegment >= 2 && iSegment <= iSegments - 3, 1);
}

// The basis ComputeCurveBasis finds for e outside the middle segments, without the integer
// round trip: e made at most the last segment (a NaN gives it, as u >= 1 does), then at
// least +0 (-0 and negative e give 0, so e - segment rounds as e - 0 does), then its whole
// part. Each compare is the single-lane min or max, operands in this order. Bounding before
// rounding gives the same segment (the bounds are whole); converting to an integer
// truncates by itself.
[[gnu::always_inline]] inline NiFloatLanes BoundedSegmentBasis(NiBSplineBasisData& kBasisData, float fU, float fE,
                                                                std::uint32_t& ruiFirst) {
    const __m128 kLast = _mm_set_ss(kBasisData.GetSegmentCount() - 1.0f);
    // e in every lane: set in lane 0 alone, it is made before the caller's branch, on the
    // common path.
    const float fInRange = _mm_cvtss_f32(_mm_max_ss(_mm_min_ss(_mm_set1_ps(fE), kLast), _mm_setzero_ps()));
    NiFloatLanes kBasis;
    kBasisData.ComputeSegmentBasis(fU, static_cast<std::uint32_t>(static_cast<std::int32_t>(fInRange)),
                                   fE - std::trunc(fInRange), ruiFirst, kBasis);
    return kBasis;
}

// The basis of a middle segment in both halves, each lane by the steps of its lane in
// NiBSplineBasisData::UniformBasis, so each pair of values the weighting multiplies by is one
// in-half permute away.
EightLanes UniformBasisTwice(float fT) {
    constexpr float SIXTH = 1.0f / 6.0f;
    const EightLanes kPowers1 = _mm256_xor_ps(_mm256_set1_ps(fT), EightLanes{-0.0f, 0, 0, 0, -0.0f, 0, 0, 0}) +
                                EightLanes{1, 0, 0, 0, 1, 0, 0, 0};
    const EightLanes kPowers2 = kPowers1 * kPowers1;
    const EightLanes kPowers3 = kPowers2 * kPowers1;
    EightLanes kSum = kPowers3 * EightLanes{1, 3, -3, 1, 1, 3, -3, 1};
    kSum += kPowers2 * EightLanes{0, -6, 3, 0, 0, -6, 3, 0};
    kSum += kPowers1 * EightLanes{0, 0, 3, 0, 0, 0, 3, 0};
    kSum += EightLanes{0, 4, 1, 0, 0, 4, 1, 0};
    return kSum * EightLanes{SIXTH, SIXTH, SIXTH, SIXTH, SIXTH, SIXTH, SIXTH, SIXTH};
}

// Lane j of ((b0 p0 + b1 p1) + b2 p2) + b3 p3 for two channels at once, as the four-lane
// weighting sums each: the first channel's control points p0 | p1 in the halves of kFirst01
// and p2 | p3 in those of kFirst23, the second's likewise, and the basis values in kBasis01
// and kBasis23. The products are regrouped by control point, first channel | second, so
// three adds sum both channels: the result holds the first channel | the second.
EightLanes WeightPairs(EightLanes kFirst01, EightLanes kFirst23, EightLanes kSecond01, EightLanes kSecond23,
                       EightLanes kBasis01, EightLanes kBasis23) {
    const EightLanes kFirstTerms01 = kBasis01 * kFirst01;
    const EightLanes kFirstTerms23 = kBasis23 * kFirst23;
    const EightLanes kSecondTerms01 = kBasis01 * kSecond01;
    const EightLanes kSecondTerms23 = kBasis23 * kSecond23;
    EightLanes kSum = _mm256_permute2f128_ps(kFirstTerms01, kSecondTerms01, 0x20) +
                      _mm256_permute2f128_ps(kFirstTerms01, kSecondTerms01, 0x31);
    kSum += _mm256_permute2f128_ps(kFirstTerms23, kSecondTerms23, 0x20);
    kSum += _mm256_permute2f128_ps(kFirstTerms23, kSecondTerms23, 0x31);
    return kSum;
}

}  // namespace

bool NiBSplineCompTransformInterpolator::EvaluateByEight(float fTime, NiQuatTransform& rkValue) {
    NiBSplineBasisData* pkBasis = m_spBasisData.Get();
    const NiBSplineData* pkData = m_spData.Get();
    if (fTime == m_fLastTime || !pkBasis || !pkData || !ChannelsKnownToFit(*pkBasis, *pkData, true) ||
        pkBasis->GetNumControlPoints() > MAX_EXACT_SEGMENTS + 3) {
        return ComputeTransformByFour(fTime, rkValue);
    }
    const float fU = NormalizedTime(fTime);
    const float fE = fU * pkBasis->GetSegmentCount();
    std::uint32_t uiFirst = 0;
    NiFloatLanes kBasis;
    // The basis in both halves.
    EightLanes kBasisTwice;
    const std::int32_t iWhole = WholePart(fE);
    if (IsMiddleSegment(iWhole, *pkBasis)) {
        kBasisTwice = UniformBasisTwice(fE - std::trunc(fE));
        pkBasis->KeepBasis(fU, static_cast<std::uint32_t>(iWhole), _mm256_castps256_ps128(kBasisTwice), uiFirst,
                           kBasis);
    } else {
        kBasis = BoundedSegmentBasis(*pkBasis, fU, fE, uiFirst);
        kBasisTwice = _mm256_set_m128(kBasis, kBasis);
    }
    const EightLanes kBasis01 = _mm256_permutevar_ps(kBasisTwice, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    const EightLanes kBasis23 = _mm256_permutevar_ps(kBasisTwice, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));

    const std::int16_t* psPoints = pkData->GetCompactControlPoints();
    const std::int16_t* psRotate = psPoints + m_auiHandles[ROTATION] + 4 * uiFirst;
    const EightLanes kRotateOffset = _mm256_broadcast_ss(&m_afOffsets[ROTATION]);
    const EightLanes kRotateHalfRange = _mm256_broadcast_ss(&m_fRotateHalfRange);
    const EightLanes kRotate01 = Decode(LoadEight(psRotate), kRotateOffset, kRotateHalfRange);
    const EightLanes kRotate23 = Decode(LoadEight(psRotate + 8), kRotateOffset, kRotateHalfRange);

    // Translation and scale together, each control point as x, y, z, scale: one permute
    // places three translation values from the eight loaded and, from the four scales, the
    // two of those points (the permutes take the scales from the low half only). The last
    // eight are read from two values before the third point, so nothing is read past the
    // channel.
    const std::int16_t* psTranslate = psPoints + m_auiHandles[POSITION] + 3 * uiFirst;
    const __m256i kScales = _mm256_castsi128_si256(_mm_cvtepi16_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(psPoints + m_auiHandles[SCALE] + uiFirst))));
    const __m256i kOrder01 = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 1);
    const __m256i kOrder23 = _mm256_setr_epi32(2, 3, 4, 2, 5, 6, 7, 3);
    const __m256i kPoints01 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(LoadEight(psTranslate), kOrder01),
                                                 _mm256_permutevar8x32_epi32(kScales, kOrder01), 0x88);
    const __m256i kPoints23 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(LoadEight(psTranslate + 4), kOrder23),
                                                 _mm256_permutevar8x32_epi32(kScales, kOrder23), 0x88);
    const EightLanes kPointOffsets = _mm256_loadu_ps(m_afPointOffsets);
    const EightLanes kPointHalfRanges = _mm256_loadu_ps(m_afPointHalfRanges);

    const EightLanes kWeighted = WeightPairs(kRotate01, kRotate23, Decode(kPoints01, kPointOffsets, kPointHalfRanges),
                                             Decode(kPoints23, kPointOffsets, kPointHalfRanges), kBasis01, kBasis23);
    return FinishWide(fTime, _mm256_castps256_ps128(kWeighted), _mm256_extractf128_ps(kWeighted, 1), rkValue);
}

NI_END_WIDE_CODE

NI_BEGIN_AVX512_CODE

// GCC 12's AVX-512 intrinsics that leave lanes unset warn of them: the sixteen-lane form uses
// the compiler's vector operations, and the zeroing forms of the intrinsics it needs.
namespace {

using SixteenLanes = float __attribute__((vector_size(64)));
using SixteenInts = std::int32_t __attribute__((vector_size(64)));

// Four values, each in four lanes: the lanes of control point k hold the kth.
constexpr SixteenLanes ByPoint(float f0, float f1, float f2, float f3) {
    return SixteenLanes{f0, f0, f0, f0, f1, f1, f1, f1, f2, f2, f2, f2, f3, f3, f3, f3};
}

// Sixteen compact values, each sign-extended into its lane.
SixteenInts Widen(__m256i kValues) {
    return reinterpret_cast<SixteenInts>(_mm512_maskz_cvtepi16_epi32(0xFFFF, kValues));
}

// Decode for sixteen values.
SixteenLanes DecodeSixteen(SixteenInts kValues, SixteenLanes kOffset, SixteenLanes kHalfRange) {
    constexpr float REST = 1.0f / 32767.0f;
    const SixteenLanes x = __builtin_convertvector(kValues, SixteenLanes);
    return kOffset + kHalfRange * (x + x * ByPoint(REST, REST, REST, REST));
}

// The basis of a middle segment with each value in the four lanes of its control point, each
// lane by the steps of its value's lane in NiBSplineBasisData::UniformBasis: the weights of
// sixteen decoded values without a permute.
SixteenLanes UniformBasisByPoint(float fT) {
    constexpr float SIXTH = 1.0f / 6.0f;
    const SixteenLanes kT = ByPoint(fT, fT, fT, fT);
    const SixteenInts kFirstSign = {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
    const SixteenLanes kPowers1 =
        reinterpret_cast<SixteenLanes>(reinterpret_cast<SixteenInts>(kT) ^ kFirstSign) + ByPoint(1, 0, 0, 0);
    const SixteenLanes kPowers2 = kPowers1 * kPowers1;
    const SixteenLanes kPowers3 = kPowers2 * kPowers1;
    SixteenLanes kSum = kPowers3 * ByPoint(1, 3, -3, 1);
    kSum += kPowers2 * ByPoint(0, -6, 3, 0);
    kSum += kPowers1 * ByPoint(0, 0, 3, 0);
    kSum += ByPoint(0, 4, 1, 0);
    return kSum * ByPoint(SIXTH, SIXTH, SIXTH, SIXTH);
}

}  // namespace

bool NiBSplineCompTransformInterpolator::EvaluateBySixteen(float fTime, NiQuatTransform& rkValue) {
    NiBSplineBasisData* pkBasis = m_spBasisData.Get();
    const NiBSplineData* pkData = m_spData.Get();
    if (fTime == m_fLastTime || !pkBasis || !pkData || !ChannelsKnownToFit(*pkBasis, *pkData, true) ||
        pkBasis->GetNumControlPoints() > MAX_EXACT_SEGMENTS + 3) {
        return ComputeTransformByFour(fTime, rkValue);
    }
    const float fU = NormalizedTime(fTime);
    const float fE = fU * pkBasis->GetSegmentCount();
    std::uint32_t uiFirst = 0;
    NiFloatLanes kBasis;
    // Each basis value in the four lanes of its control point.
    SixteenLanes kWeights;
    const std::int32_t iWhole = WholePart(fE);
    if (IsMiddleSegment(iWhole, *pkBasis)) {
        kWeights = UniformBasisByPoint(fE - std::trunc(fE));
        pkBasis->KeepBasis(fU, static_cast<std::uint32_t>(iWhole),
                           __builtin_shufflevector(kWeights, kWeights, 0, 4, 8, 12), uiFirst, kBasis);
    } else {
        kBasis = BoundedSegmentBasis(*pkBasis, fU, fE, uiFirst);
        const SixteenLanes kBasisWide = _mm512_zextps128_ps512(kBasis);
        kWeights = __builtin_shufflevector(kBasisWide, kBasisWide, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    }

    // The rotation's four control points, one per four lanes.
    const std::int16_t* psPoints = pkData->GetCompactControlPoints();
    const SixteenLanes kRotate = DecodeSixteen(
        Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(psPoints + m_auiHandles[ROTATION] + 4 * uiFirst))),
        ByPoint(m_afOffsets[ROTATION], m_afOffsets[ROTATION], m_afOffsets[ROTATION], m_afOffsets[ROTATION]),
        ByPoint(m_fRotateHalfRange, m_fRotateHalfRange, m_fRotateHalfRange, m_fRotateHalfRange));
    // Translation and scale together, each control point as x, y, z, scale: the twelve
    // translation values (the masked load reads nothing past them, so nothing past the
    // channel) and the four scales after them, placed by one permute. The decode lanes of
    // one point are broadcast: sixteen-lane copies would lengthen every object by a cache
    // line, which costs more than the two loads.
    const __m256i kTranslateScaleValues = _mm256_mask_broadcastq_epi64(
        _mm256_maskz_loadu_epi16(0x0FFF, psPoints + m_auiHandles[POSITION] + 3 * uiFirst), 0x8,
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(psPoints + m_auiHandles[SCALE] + uiFirst)));
    const SixteenInts kTranslateScaleInts = Widen(kTranslateScaleValues);
    const SixteenLanes kTranslateScale =
        DecodeSixteen(__builtin_shufflevector(kTranslateScaleInts, kTranslateScaleInts, 0, 1, 2, 12, 3, 4, 5, 13, 6,
                                              7, 8, 14, 9, 10, 11, 15),
                      _mm512_maskz_broadcast_f32x4(0xFFFF, _mm_loadu_ps(m_afPointOffsets)),
                      _mm512_maskz_broadcast_f32x4(0xFFFF, _mm_loadu_ps(m_afPointHalfRanges)));

    // Lane j of ((b0 p0 + b1 p1) + b2 p2) + b3 p3 for both channels, as the four-lane
    // weighting sums each: the products regrouped by control point, rotation | translation
    // and scale, points 0 and 2 in one register and 1 and 3 in the other, so three adds sum
    // both channels.
    const SixteenLanes kRotateTerms = kWeights * kRotate;
    const SixteenLanes kPointTerms = kWeights * kTranslateScale;
    const SixteenLanes kTerms02 = __builtin_shufflevector(kRotateTerms, kPointTerms, 0, 1, 2, 3, 16, 17, 18, 19, 8,
                                                          9, 10, 11, 24, 25, 26, 27);
    const SixteenLanes kTerms13 = __builtin_shufflevector(kRotateTerms, kPointTerms, 4, 5, 6, 7, 20, 21, 22, 23, 12,
                                                          13, 14, 15, 28, 29, 30, 31);
    EightLanes kWeighted = __builtin_shufflevector(kTerms02, kTerms02, 0, 1, 2, 3, 4, 5, 6, 7) +
                           __builtin_shufflevector(kTerms13, kTerms13, 0, 1, 2, 3, 4, 5, 6, 7);
    kWeighted += __builtin_shufflevector(kTerms02, kTerms02, 8, 9, 10, 11, 12, 13, 14, 15);
    kWeighted += __builtin_shufflevector(kTerms13, kTerms13, 8, 9, 10, 11, 12, 13, 14, 15);
    return FinishWide(fTime, __builtin_shufflevector(kWeighted, kWeighted, 0, 1, 2, 3),
                      __builtin_shufflevector(kWeighted, kWeighted, 4, 5, 6, 7), rkValue);
}

NI_END_WIDE_CODE
#endif

bool NiBSplineCompTransformInterpolator::UsesCompactControlPoints() const {
    return true;
}

void NiBSplineCompTransformInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiBSplineTransformInterpolator::ReadFromStream(kStream);
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        kStream.ReadValue(m_afOffsets[usChannel]);
        kStream.ReadValue(m_afHalfRanges[usChannel]);
    }
    SetDecodeLanes();
}

void NiBSplineCompTransformInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiBSplineTransformInterpolator::WriteToStream(kStream);
    for (std::uint16_t usChannel = POSITION; usChannel <= SCALE; ++usChannel) {
        kStream.WriteValue(m_afOffsets[usChannel]);
        kStream.WriteValue(m_afHalfRanges[usChannel]);
    }
}

bool NiBSplineCompTransformInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiBSplineTransformInterpolator::EqualsObject(pkOther)) return false;
    const auto* pkInterpolator = static_cast<const NiBSplineCompTransformInterpolator*>(pkOther);
    return std::equal(std::begin(m_afOffsets), std::end(m_afOffsets), std::begin(pkInterpolator->m_afOffsets)) &&
           std::equal(std::begin(m_afHalfRanges), std::end(m_afHalfRanges), std::begin(pkInterpolator->m_afHalfRanges));
}

void NiBSplineCompTransformInterpolator::DescribeFields(NiDescription& kLines) const {
    NiBSplineTransformInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiBSplineCompTransformInterpolator::FillClone(NiBSplineCompTransformInterpolator* pkClone,
                                                   NiCloneContext& kContext) {
    NiBSplineTransformInterpolator::FillClone(pkClone, kContext);
    std::copy(std::begin(m_afOffsets), std::end(m_afOffsets), pkClone->m_afOffsets);
    std::copy(std::begin(m_afHalfRanges), std::end(m_afHalfRanges), pkClone->m_afHalfRanges);
    pkClone->SetDecodeLanes();
}
