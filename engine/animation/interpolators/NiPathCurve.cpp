/*
 * Evaluates a keyed curve in two stages: a percentage becomes a segment with a parameter u in it,
 * and position and orientation are then read from that same segment. The calls run PercentAt,
 * SegmentAt, then PositionAt and OrientationAt; HasKeys has to hold before PercentAt, which
 * dereferences the percentage data. Constant speed looks places up in a cached table of arc
 * lengths, built from Speed and SegmentLength. Replacing the path keys drops the table, while
 * CopyInto carries it along.
 */
#include "engine/animation/interpolators/NiPathCurve.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <utility>

namespace {

// Five-point Gauss-Legendre rule on [0, 1].
constexpr float kGaussNodes[5] = {0.04691008f, 0.23076534f, 0.5f, 0.76923466f, 0.95308992f};
constexpr float kGaussWeights[5] = {0.11846344f, 0.23931433f, 0.28444445f, 0.23931433f, 0.11846344f};
constexpr std::size_t kGaussPoints = std::size(kGaussNodes);
static_assert(std::size(kGaussWeights) == kGaussPoints);

// The bound ends the search when Newton's method keeps stepping round the answer without meeting
// the tolerance.
constexpr std::uint32_t kMaxNewtonSteps = 32;
// A distance along the curve, in the units of the path keys, not a step in u.
constexpr float kLengthTolerance = 0.0001f;

const NiVec3 kUp(0.0f, 1.0f, 0.0f);

// The curvature is blended with the normal because the bank angle depends on it and would
// otherwise jump at a key.
struct BlendedNormal {
    NiVec3 m_kNormal;
    float m_fCurvature;
};

// K of the first frame and 1 - K of the second, the normal made unit length again.
BlendedNormal Blend(float fK, const NiPositionFrame& kFirst, const NiPositionFrame& kSecond) {
    NiVec3 kNormal = kFirst.m_kNormal * fK + kSecond.m_kNormal * (1.0f - fK);
    // Two unit normals at right angles, blended half and half, have a length of only about 0.71.
    Vector3Normalise(kNormal);
    return {kNormal, fK * kFirst.m_fCurvature + (1.0f - fK) * kSecond.m_fCurvature};
}

}  // namespace

NiPathCurve::NiPathCurve(NiPosData* pkPathData, NiFloatData* pkPctData)
    : m_spPathData(pkPathData), m_spPctData(pkPctData) {}

// The maximum curvature is not touched here, so a curve that banks needs ComputeMaxCurvature after
// its keys change.
void NiPathCurve::SetPathData(NiPosData* pkData) {
    m_spPathData = pkData;
    m_kPartialLengths.clear();
    // GetPathLength goes by this negative mark and the table size, not by the flag; setting the
    // flag alone would keep the old length in use.
    m_fTotalLength = -1.0f;
    m_uiLastPathIdx = 0;
    m_usFlags |= LENGTH_OUT_OF_DATE;
}

void NiPathCurve::SetPctData(NiFloatData* pkData) {
    m_spPctData = pkData;
    m_uiLastPctIdx = 0;
}

bool NiPathCurve::HasKeys() const {
    return m_spPathData && m_spPathData->GetArray().HasKeys() && m_spPctData && m_spPctData->GetArray().HasKeys();
}

std::uint32_t NiPathCurve::CountPathKeys() const {
    return m_spPathData && m_spPathData->GetArray().HasKeys() ? m_spPathData->GetArray().GetCount() : 0;
}

// Needs path data and an index below CountPathKeys. Keys are stepped by the array's stride because
// the size of a key depends on its kind.
const NiAnimKey& NiPathCurve::PathKey(std::uint32_t uiIndex) const {
    const NiKeyArrayHolder& kKeys = m_spPathData->GetArray();
    return *NiAnimKey::GetKeyAt(kKeys.GetKeys(), uiIndex, kKeys.GetStride());
}

float NiPathCurve::GetPathLength() {
    const std::uint32_t uiCount = CountPathKeys();
    // A table of another size belongs to keys that were replaced since.
    if (m_fTotalLength >= 0.0f && m_kPartialLengths.size() == uiCount) return m_fTotalLength;
    m_kPartialLengths.assign(uiCount, 0.0f);
    // Entry i holds the length up to key i: segments of 2, 3 and 5 give 0, 2, 5, 10. Writing the
    // test as i + 1 < count keeps an unsigned count of 0 from wrapping.
    for (std::uint32_t i = 0; i + 1 < uiCount; ++i) {
        m_kPartialLengths[i + 1] = m_kPartialLengths[i] + SegmentLength(i, i + 1, 1.0f);
    }
    m_fTotalLength = uiCount > 0 ? m_kPartialLengths.back() : 0.0f;
    return m_fTotalLength;
}

void NiPathCurve::UpdatePathLength() {
    if (!HasFlag(LENGTH_OUT_OF_DATE)) return;
    GetPathLength();
    m_usFlags &= static_cast<std::uint16_t>(~LENGTH_OUT_OF_DATE);
}

void NiPathCurve::ComputeMaxCurvature() {
    const std::uint32_t uiCount = CountPathKeys();
    if (uiCount == 0) return;
    const NiKeyArrayHolder& kKeys = m_spPathData->GetArray();
    const auto pfnMaxCurvature = NiGetKeyOperations(ContentPosition, kKeys.GetKind()).m_pfnMaxCurvature;
    m_fMaxCurvature = pfnMaxCurvature ? pfnMaxCurvature(kKeys.GetKeys(), uiCount) : 0.0f;
}

float NiPathCurve::PercentAt(float fTime) {
    const NiKeyArrayHolder& kKeys = m_spPctData->GetArray();
    return FloatValueAt(fTime, kKeys.GetKeys(), kKeys.GetKind(), kKeys.GetCount(), m_uiLastPctIdx,
                        kKeys.GetStride());
}

NiPathCurve::Segment NiPathCurve::SegmentAt(float fPercent) {
    // This segment, 0 to 0 at u 0, still suits the later calls: PositionAt returns a single key's
    // own value and OrientationAt the identity.
    if (CountPathKeys() < 2) return Segment{};
    if (!HasFlag(CONSTANT_SPEED)) return PathSegmentAt(fPercent);
    const Segment kSegment = ArcLengthSegmentAt(fPercent);
    // The arc-length search does not use this index, but a later search by key parameter starts
    // from it.
    m_uiLastPathIdx = kSegment.m_uiIndex0;
    return kSegment;
}

NiPathCurve::Segment NiPathCurve::PathSegmentAt(float fPercent) {
    const std::uint32_t uiCount = CountPathKeys();
    if (uiCount < 2) return Segment{};
    const Segment kLast{uiCount - 2, uiCount - 1, 1.0f};
    // Places outside the keys are held at the ends here; only the arc-length form wraps them
    // round.
    if (fPercent <= PathKey(0).m_fTime) return Segment{0, 1, 0.0f};
    if (fPercent >= PathKey(uiCount - 1).m_fTime) return kLast;

    // The search resumes at the last segment found, as successive places tend to be close. The
    // second pass, from key 0, finds a place that lies before it.
    std::uint32_t i = m_uiLastPathIdx + 1 < uiCount ? m_uiLastPathIdx : 0;
    for (int iPass = 0; iPass < 2; ++iPass, i = 0) {
        for (; i + 1 < uiCount; ++i) {
            const float fT0 = PathKey(i).m_fTime;
            const float fT1 = PathKey(i + 1).m_fTime;
            // A segment owns its start key but not its end key. With key times 0, 0.25 and 1, the
            // place 0.4 passes over segment 0 and gets u = 0.15 / 0.75 = 0.2 in segment 1.
            if (fPercent != fT0 && !(fT0 < fPercent && fPercent < fT1)) continue;
            m_uiLastPathIdx = i;
            // Two keys at one time make a segment with no span to divide by.
            const float fSpan = fT1 - fT0;
            return Segment{i, i + 1, fSpan > 0.0f ? (fPercent - fT0) / fSpan : 0.0f};
        }
    }
    // Only keys out of time order leave a place inside the range unmatched.
    return kLast;
}

NiPathCurve::Segment NiPathCurve::ArcLengthSegmentAt(float fPercent) {
    const std::uint32_t uiCount = CountPathKeys();
    if (uiCount < 2) return Segment{};
    // NaN would slip through the comparisons below and infinity would turn into NaN in fmod, so
    // both go to the start of the curve.
    if (!std::isfinite(fPercent)) fPercent = 0.0f;
    if (fPercent == 0.0f) return Segment{0, 1, 0.0f};
    // -0.25 becomes 0.75. -1 becomes exactly 1 and so the end of the curve, which is why this
    // comes before the test for 1.
    if (fPercent < 0.0f) fPercent = std::fmod(fPercent, 1.0f) + 1.0f;
    if (fPercent == 1.0f) return Segment{uiCount - 2, uiCount - 1, 1.0f};
    // 1.25 becomes 0.25, and 2 becomes 0, the start; only exactly 1 stands for the end.
    if (fPercent > 1.0f) fPercent = std::fmod(fPercent, 1.0f);

    // This call also fills the table, so it must come before the loop that reads it.
    const float fTarget = fPercent * GetPathLength();
    // Rounding may put the target past the last entry: the last segment takes it.
    std::uint32_t h = uiCount - 2;
    for (std::uint32_t j = 0; j + 1 < uiCount; ++j) {
        // With the table 0, 2, 5, 10 and a percentage of 0.4 the target is 4; the first entry to
        // reach it is 5, so the place lies in segment 1, 2 units into its 3.
        if (m_kPartialLengths[j + 1] >= fTarget) {
            h = j;
            break;
        }
    }
    const float fWithin = fTarget - m_kPartialLengths[h];
    const float fSegmentLength = m_kPartialLengths[h + 1] - m_kPartialLengths[h];
    // The first guess treats the speed as even within the segment: 2 of 3 units give u = 0.67. The
    // Newton steps then correct it.
    float fU = fSegmentLength > 0.0f ? fWithin / fSegmentLength : 0.0f;
    for (std::uint32_t uiStep = 0; uiStep < kMaxNewtonSteps; ++uiStep) {
        const float fDifference = SegmentLength(h, h + 1, fU) - fWithin;
        if (std::fabs(fDifference) <= kLengthTolerance) break;
        const float fSpeed = Speed(h, h + 1, fU);
        // Where the curve stands still there is no slope to divide by, and the current guess is
        // kept.
        if (fSpeed == 0.0f) break;
        // The derivative of the arc length by u is the speed, which makes this the Newton step.
        fU -= fDifference / fSpeed;
    }
    return Segment{h, h + 1, fU};
}

NiVec3 NiPathCurve::PositionAt(const Segment& kSegment) const {
    const std::uint32_t uiCount = CountPathKeys();
    if (uiCount == 0) return NiVec3::ZERO;
    const KeyKind eKind = m_spPathData->GetArray().GetKind();
    if (uiCount == 1) return NiPositionKeyValue(PathKey(0), eKind);
    NiVec3 kPosition;
    const auto pfnInterpolate = NiGetKeyOperations(ContentPosition, eKind).m_pfnInterpolate;
    if (pfnInterpolate) {
        pfnInterpolate(kSegment.m_fU, &PathKey(kSegment.m_uiIndex0), &PathKey(kSegment.m_uiIndex1), &kPosition);
    }
    return kPosition;
}

float NiPathCurve::Speed(std::uint32_t uiIndex0, std::uint32_t uiIndex1, float fU) const {
    const auto pfnDerivative =
        NiGetKeyOperations(ContentPosition, m_spPathData->GetArray().GetKind()).m_pfnFirstDerivative;
    // A key kind without a derivative counts as standing still, so its segments have length 0.
    if (!pfnDerivative) return 0.0f;
    NiVec3 kDerivative;
    pfnDerivative(fU, PathKey(uiIndex0), PathKey(uiIndex1), kDerivative);
    return kDerivative.Length();
}

float NiPathCurve::SegmentLength(std::uint32_t uiIndex0, std::uint32_t uiIndex1, float fU) const {
    float fSum = 0.0f;
    for (std::size_t k = 0; k < kGaussPoints; ++k) {
        // The nodes are scaled from [0, 1] to [0, u], and the factor u on return belongs to that
        // change of variable. The weights add up to 1: an even speed of 6 gives 3 at u = 0.5.
        fSum += kGaussWeights[k] * Speed(uiIndex0, uiIndex1, fU * kGaussNodes[k]);
    }
    return fU * fSum;
}

// Builds three axes with the tangent on x, then applies flip, follow axis and bank in that order.
// Each step keeps the axes right-handed, so the result stays a rotation.
NiMat33 NiPathCurve::OrientationAt(const Segment& kSegment) const {
    const std::uint32_t uiCount = CountPathKeys();
    if (uiCount < 2) return NiMat33::IDENTITY;
    const KeyKind eKind = m_spPathData->GetArray().GetKind();
    const NiAnimKey& kKey0 = PathKey(kSegment.m_uiIndex0);
    const NiAnimKey& kKey1 = PathKey(kSegment.m_uiIndex1);
    const float fU = kSegment.m_fU;
    const NiPositionFrame kFrame = PositionFrameAt(fU, kKey0, kKey1, eKind);
    const NiVec3& kTangent = kFrame.m_kTangent;
    float fCurvature = kFrame.m_fCurvature;

    NiVec3 akColumns[3];
    if (!HasFlag(CURVE_NORMAL)) {
        // A tangent of (1, 0, 0) gives the side (0, 0, -1) and the third axis (0, 1, 0): z ends up
        // on the upper side.
        const NiVec3 kSide = kUp.UnitCross(kTangent);
        akColumns[0] = kTangent;
        akColumns[1] = kSide;
        akColumns[2] = kTangent.Cross(kSide);
    } else {
        NiVec3 kNormal = kFrame.m_kNormal;
        const float s = m_fSmoothing;
        // Zero smoothing skips both blends, which divide by 2s. With s = 0.1 the last and first
        // tenths of a segment are blended.
        if (s != 0.0f && fU >= 1.0f - s) {
            // Near the end: blend toward the start of the next segment.
            std::uint32_t j = kSegment.m_uiIndex1;
            // On a closed curve the last key stands for the first, so the next segment starts at
            // key 0. On an open one the last segment keeps its own normal.
            if (!HasFlag(OPEN_CURVE) && j == uiCount - 1) j = 0;
            if (j < uiCount - 1) {
                // The weight of this segment falls from 1 at u = 1 - s to 0.5 at the key: s = 0.1
                // and u = 0.95 give 0.75.
                const float fK = (1.0f - fU + s) / (2.0f * s);
                const BlendedNormal kBlend = Blend(fK, PositionFrameAt(1.0f - s, kKey0, kKey1, eKind),
                                                   PositionFrameAt(s, PathKey(j), PathKey(j + 1), eKind));
                kNormal = kBlend.m_kNormal;
                fCurvature = kBlend.m_fCurvature;
            }
        } else if (s != 0.0f && fU <= s) {
            // Near the start: blend toward the end of the previous segment.
            std::uint32_t j = kSegment.m_uiIndex0;
            if (!HasFlag(OPEN_CURVE) && j == 0) j = uiCount - 1;
            if (j >= 1) {
                // The mirror of the blend above: this segment's weight, 1 - K, is 0.5 at the key
                // and 1 at u = s, so both sides meet in the same normal.
                const float fK = (s - fU) / (2.0f * s);
                const BlendedNormal kBlend = Blend(1.0f - fK, PositionFrameAt(s, kKey0, kKey1, eKind),
                                                   PositionFrameAt(1.0f - s, PathKey(j - 1), PathKey(j), eKind));
                kNormal = kBlend.m_kNormal;
                fCurvature = kBlend.m_fCurvature;
            }
        }
        akColumns[0] = kTangent;
        akColumns[1] = -kNormal;
        akColumns[2] = -kTangent.Cross(kNormal);
    }

    if (HasFlag(FLIP)) {
        // Negating two axes is a half turn about the third; negating one would mirror the object.
        akColumns[0] = -akColumns[0];
        akColumns[1] = -akColumns[1];
    }
    // The tangent, on x so far, moves to the follow axis, and that axis, negated, to x.
    if (m_usFollowAxis == 1) {
        const NiVec3 kOldFirst = akColumns[0];
        // The minus sign makes the swap a quarter turn instead of a reflection.
        akColumns[0] = -akColumns[1];
        akColumns[1] = kOldFirst;
    } else if (m_usFollowAxis == 2) {
        const NiVec3 kOldFirst = akColumns[0];
        akColumns[0] = -akColumns[2];
        akColumns[2] = kOldFirst;
    }
    NiMat33 kOrientation;
    kOrientation.SetColumns(akColumns[0], akColumns[1], akColumns[2]);

    if (HasFlag(BANK)) {
        float fAngle = static_cast<float>(m_iBankDir) * m_fMaxBankAngle;
        // Gentle bends bank less; the sharpest bend of the path banks by the full angle.
        if (fCurvature < m_fMaxCurvature) {
            // The factor reaches 1 at the maximum curvature, as atan(1) is pi/4; half of it gives
            // about 0.59. A maximum of 0 does not get here with a curvature of 0 or more, so
            // nothing is divided by it.
            fAngle *= (4.0f / std::numbers::pi_v<float>) * std::atan(fCurvature / m_fMaxCurvature);
        }
        NiMat33 kBank;
        kBank.MakeRotation(fAngle, kTangent.x, kTangent.y, kTangent.z);
        // The bank axis is the tangent in the curve's own space, so the turn goes on the left. It
        // is the tangent before any flip or axis swap.
        kOrientation = kBank * kOrientation;
    }
    return kOrientation;
}

// The order must match WriteOptions, and the path link must be queued before the percentage link
// because ResolveData takes them back in that order.
void NiPathCurve::ReadOptions(NiObjectStream& kStream) {
    kStream.ReadValue(m_iBankDir);
    kStream.ReadValue(m_fMaxBankAngle);
    kStream.ReadValue(m_fSmoothing);
    kStream.ReadValue(m_usFollowAxis);
    kStream.ReadLinkId();
    kStream.ReadLinkId();
}

void NiPathCurve::WriteOptions(NiObjectStream& kStream) const {
    kStream.WriteValue(m_iBankDir);
    kStream.WriteValue(m_fMaxBankAngle);
    kStream.WriteValue(m_fSmoothing);
    kStream.WriteValue(m_usFollowAxis);
    kStream.WriteLink(m_spPathData);
    kStream.WriteLink(m_spPctData);
}

bool NiPathCurve::ResolveData(NiObjectStream& kStream) {
    // Both links are taken before either is checked, so a damaged first one does not leave the
    // second in the queue.
    NiPointer<NiObject> spPath = kStream.NextLinkedReference();
    NiPointer<NiObject> spPct = kStream.NextLinkedReference();
    if (spPath && !NiDynamicCast<NiPosData>(spPath.Get())) {
        kStream.ReportDamage("NIF file links a path to path data that is not position data.");
        return false;
    }
    if (spPct && !NiDynamicCast<NiFloatData>(spPct.Get())) {
        kStream.ReportDamage("NIF file links a path to percentage data that is not float data.");
        return false;
    }
    // Held first, so that setting them again only resets what was worked out from them.
    m_spPathData = NiDynamicCast<NiPosData>(std::move(spPath));
    m_spPctData = NiDynamicCast<NiFloatData>(std::move(spPct));
    SetPathData(m_spPathData);
    SetPctData(m_spPctData);
    // SetPathData has just raised the out-of-date flag, so this does compute. Without constant
    // speed the length waits for the first GetPathLength.
    if (HasFlag(CONSTANT_SPEED)) UpdatePathLength();
    // The maximum curvature is not part of the stream and has to be worked out again from the
    // keys.
    if (CountPathKeys() > 0) ComputeMaxCurvature();
    return true;
}

void NiPathCurve::RegisterData(NiObjectStream& kStream) const {
    if (m_spPathData) m_spPathData->RegisterForSave(kStream);
    if (m_spPctData) m_spPctData->RegisterForSave(kStream);
}

void NiPathCurve::CopyInto(NiPathCurve& kCopy, NiPosData* pkPathData, NiFloatData* pkPctData) const {
    // Assigned directly because SetPathData would mark the length out of date; the table copied
    // below stays right only for the same keys.
    kCopy.m_spPathData = pkPathData;
    kCopy.m_spPctData = pkPctData;
    kCopy.m_uiLastPathIdx = 0;
    kCopy.m_uiLastPctIdx = 0;
    kCopy.m_usFlags = m_usFlags;
    kCopy.m_iBankDir = m_iBankDir;
    kCopy.m_fMaxBankAngle = m_fMaxBankAngle;
    kCopy.m_fSmoothing = m_fSmoothing;
    kCopy.m_usFollowAxis = m_usFollowAxis;
    kCopy.m_fMaxCurvature = m_fMaxCurvature;
    kCopy.m_kPartialLengths = m_kPartialLengths;
    kCopy.m_fTotalLength = m_fTotalLength;
}

bool NiPathCurve::Equals(const NiPathCurve& kOther) const {
    const bool bSameOptions = (m_usFlags & ALL_FLAGS) == (kOther.m_usFlags & ALL_FLAGS) &&
                              m_iBankDir == kOther.m_iBankDir && m_fMaxBankAngle == kOther.m_fMaxBankAngle &&
                              m_fSmoothing == kOther.m_fSmoothing && m_usFollowAxis == kOther.m_usFollowAxis;
    // The table by its bits.
    const bool bSameLengths = m_fTotalLength == kOther.m_fTotalLength &&
                              m_kPartialLengths.size() == kOther.m_kPartialLengths.size() &&
                              (m_kPartialLengths.empty() ||
                               std::memcmp(m_kPartialLengths.data(), kOther.m_kPartialLengths.data(),
                                           m_kPartialLengths.size() * sizeof(float)) == 0);
    // The search positions and the maximum curvature take no part in the comparison.
    return bSameOptions && bSameLengths && NiEqualLinks(m_spPathData, kOther.m_spPathData) &&
           NiEqualLinks(m_spPctData, kOther.m_spPctData);
}
