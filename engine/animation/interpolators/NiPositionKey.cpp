/*
 * Implements the five kinds of position key: reading and writing, evaluation, derivatives,
 * curvature and insertion. NiDefinePositionKeys gathers the functions of one kind into an
 * operation table together with the key stride, and callers reach them through that table. The
 * cubic kinds evaluate from coefficients stored in the earlier key of a segment, so the fill step
 * has to run after values or tangents change and before the curve is evaluated. Insertion takes
 * the new value from the old keys and then refills the derived fields. PositionFrameAt turns the
 * derivatives into a tangent, normal and binormal for paths.
 */
#include "engine/animation/interpolators/NiPositionKey.h"

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiCurve.h"
#include "engine/animation/interpolators/NiKeyArrayTemplates.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"

#include <algorithm>
#include <cmath>

using namespace ni_keys;

namespace {

// File layouts: time, x, y, z; Bezier adds the in- and out-tangents; TCB adds tension,
// continuity and bias.
using PositionFormat = PlainFormat<NiPositionKey, &NiPositionKey::m_kValue>;

// A and B follow from the values and tangents, so they are not compared.
struct BezierTangents {
    // The tangents are free data in a Bezier key, read from the file, so they take part in the
    // comparison.
    static bool Equal(const NiPositionBezierKey& kA, const NiPositionBezierKey& kB) {
        return kA.m_kInTangent == kB.m_kInTangent && kA.m_kOutTangent == kB.m_kOutTangent;
    }
};

struct PositionBezierFormat {
    using Plain = PlainFormat<NiPositionBezierKey, &NiPositionBezierKey::m_kValue, BezierTangents>;
    using Key = NiPositionBezierKey;
    // The extra 24 bytes are the two tangents: 2 vectors of 3 floats of 4 bytes.
    static constexpr std::uint32_t FILE_BYTES = Plain::FILE_BYTES + 24;
    static bool Read(NiObjectStream& kStream, Key& kKey) {
        // The order is the file order, and the first read that fails stops the rest. A and B are
        // not in the file; FillBezier has to compute them before the key is evaluated.
        return Plain::Read(kStream, kKey) && LoadValue(kStream, kKey.m_kInTangent) &&
               LoadValue(kStream, kKey.m_kOutTangent);
    }
    static void Write(NiObjectStream& kStream, const Key& kKey) {
        Plain::Write(kStream, kKey);
        SaveValue(kStream, kKey.m_kInTangent);
        SaveValue(kStream, kKey.m_kOutTangent);
    }
    static bool Equal(const Key& kA, const Key& kB) { return Plain::Equal(kA, kB); }
};

// The comparison reads fields that FillTcb computes, so it means something only once both arrays
// have been filled.
struct TcbDerived {
    static bool Equal(const NiPositionTcbKey& kA, const NiPositionTcbKey& kB) {
        return kA.m_kInTangent == kB.m_kInTangent && kA.m_kOutTangent == kB.m_kOutTangent && kA.m_kA == kB.m_kA &&
               kA.m_kB == kB.m_kB;
    }
};
using PositionTcbFormat = TcbFormat<NiPositionTcbKey, &NiPositionTcbKey::m_kValue, TcbDerived>;

// --- Hermite segments -------------------------------------------------------------------

// The coefficients of the segment from key 0 (out-tangent m0) to key 1 (in-tangent n1).
template <class Key>
void FillSegmentCoefficients(Key* pkKeys, std::uint32_t uiCount) {
    // Writing the test as i + 1 < uiCount keeps an empty array from wrapping around. The last key
    // starts no segment, so its A and B are left as they were.
    for (std::uint32_t i = 0; i + 1 < uiCount; ++i) {
        Key& kKey0 = pkKeys[i];
        const Key& kKey1 = pkKeys[i + 1];
        const NiVec3 kStep = kKey1.m_kValue - kKey0.m_kValue;
        // With these, value + out-tangent * u + A * u^2 + B * u^3 meets key 1 at u = 1. For x
        // going from 0 to 10 with flat tangents, A is 30 and B is -20, and u = 0.5 gives 7.5 - 2.5
        // = 5.
        kKey0.m_kA = kStep * 3.0f - (kKey0.m_kOutTangent * 2.0f + kKey1.m_kInTangent);
        kKey0.m_kB = kKey0.m_kOutTangent + kKey1.m_kInTangent - kStep * 2.0f;
    }
}

// Evaluates the cubic in nested form from key 0 alone. Key 1 has its effect through A and B, so a
// change to key 1 does not show until the coefficients are refilled.
template <class Key>
NiVec3 HermiteValue(float fU, const Key& kKey0) {
    return kKey0.m_kValue + (kKey0.m_kOutTangent + (kKey0.m_kA + kKey0.m_kB * fU) * fU) * fU;
}

template <class Key>
void InterpolateCubic(float fU, const NiAnimKey* pkKey0, const NiAnimKey*, void* pvResult) {
    *static_cast<NiVec3*>(pvResult) = HermiteValue(fU, *static_cast<const Key*>(pkKey0));
}

// The derivative is taken by u, the fraction of the segment, not by time. For the segment from 0
// to 10 with flat tangents it gives (60 - 30) * 0.5 = 15 at u = 0.5.
template <class Key>
void CubicFirstDerivative(float fU, const NiAnimKey& kKey0, const NiAnimKey&, NiVec3& rkResult) {
    const Key& kKey = static_cast<const Key&>(kKey0);
    rkResult = kKey.m_kOutTangent + (kKey.m_kA * 2.0f + kKey.m_kB * (3.0f * fU)) * fU;
}

// Changes linearly along the segment, from 2A at u = 0 to 2A + 6B at u = 1.
template <class Key>
void CubicSecondDerivative(float fU, const NiAnimKey& kKey0, const NiAnimKey&, NiVec3& rkResult) {
    const Key& kKey = static_cast<const Key&>(kKey0);
    rkResult = kKey.m_kA * 2.0f + kKey.m_kB * (6.0f * fU);
}

// |d1 x d2| / |d1|^2; 0 where the curve does not move, so no NaN reaches a path.
float Curvature(const NiVec3& kFirst, const NiVec3& kSecond) {
    const float fSpeedSquared = kFirst.SqrLength();
    // Besides zero, this turns away subnormal, infinite and NaN squared speeds, which would make
    // the division meaningless.
    if (!std::isnormal(fSpeedSquared)) return 0.0f;
    return kFirst.Cross(kSecond).Length() / fSpeedSquared;
}

// The largest curvature is sampled at 21 evenly spaced points of each segment, ends included.
constexpr int kCurvatureSteps = 20;
// Has to stay 1 / kCurvatureSteps, so that the last sample, 20 * 0.05, falls on the end of the
// segment.
constexpr float kCurvatureStep = 0.05f;

template <class Key>
float CubicMaxCurvature(const NiAnimKey* pkKeys, std::uint32_t uiCount) {
    float fMax = 0.0f;
    // With fewer than two keys there is no segment and the result is 0. An inner key is sampled
    // twice, as the end of one segment and the start of the next, because the derivatives may
    // differ on its two sides.
    for (std::uint32_t i = 0; i + 1 < uiCount; ++i) {
        const Key& kKey0 = KeyAt<Key>(pkKeys, i);
        const Key& kKey1 = KeyAt<Key>(pkKeys, i + 1);
        for (int j = 0; j <= kCurvatureSteps; ++j) {
            const float fU = static_cast<float>(j) * kCurvatureStep;
            NiVec3 kFirst;
            NiVec3 kSecond;
            CubicFirstDerivative<Key>(fU, kKey0, kKey1, kFirst);
            CubicSecondDerivative<Key>(fU, kKey0, kKey1, kSecond);
            // A bend that peaks between two samples is seen only at its neighbouring samples, so
            // the result is an estimate and can lie below the true maximum.
            fMax = std::max(fMax, Curvature(kFirst, kSecond));
        }
    }
    return fMax;
}

// --- Straight kinds ---------------------------------------------------------------------

const NiVec3& ValueOf(const NiAnimKey* pkKey) { return static_cast<const NiPositionKey*>(pkKey)->m_kValue; }

// Gives the origin whatever the keys hold; the value stored in a key of this kind is still
// readable through NiPositionKeyValue.
void InterpolateNone(float, const NiAnimKey*, const NiAnimKey*, void* pvResult) {
    *static_cast<NiVec3*>(pvResult) = NiVec3::ZERO;
}

void InterpolateLinear(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    const NiVec3& a = ValueOf(pkKey0);
    const NiVec3& b = ValueOf(pkKey1);
    *static_cast<NiVec3*>(pvResult) = NiVec3(NiLerp(fU, a.x, b.x), NiLerp(fU, a.y, b.y), NiLerp(fU, a.z, b.z));
}

// Holds the earlier key's value through the whole segment and changes to the later one exactly at
// u = 1.
void InterpolateStep(float fU, const NiAnimKey* pkKey0, const NiAnimKey* pkKey1, void* pvResult) {
    *static_cast<NiVec3*>(pvResult) = ValueOf(fU < 1.0f ? pkKey0 : pkKey1);
}

void ZeroDerivative(float, const NiAnimKey&, const NiAnimKey&, NiVec3& rkResult) { rkResult = NiVec3::ZERO; }

// The same at any u, since the segment is covered at constant speed; two keys with equal values
// give zero, which PositionFrameAt treats as not moving.
void LinearFirstDerivative(float, const NiAnimKey& kKey0, const NiAnimKey& kKey1, NiVec3& rkResult) {
    rkResult = ValueOf(&kKey1) - ValueOf(&kKey0);
}

// The reverse of the linear kind's.
void StepFirstDerivative(float, const NiAnimKey& kKey0, const NiAnimKey& kKey1, NiVec3& rkResult) {
    rkResult = ValueOf(&kKey0) - ValueOf(&kKey1);
}

float NoCurvature(const NiAnimKey*, std::uint32_t) { return 0.0f; }

// --- Derived fields ---------------------------------------------------------------------

void FillBezier(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    FillSegmentCoefficients(static_cast<NiPositionBezierKey*>(pkKeys), uiCount);
}

// The order matters: the coefficients are built from the tangents, which for this kind must first
// be worked out from the values and the tension, continuity and bias.
void FillTcb(NiAnimKey* pkKeys, std::uint32_t uiCount, std::uint8_t) {
    auto* pkTcb = static_cast<NiPositionTcbKey*>(pkKeys);
    FillTcbTangents<NiPositionTcbKey, NiVec3, &NiPositionTcbKey::m_kValue, &NiPositionTcbKey::m_kInTangent,
                    &NiPositionTcbKey::m_kOutTangent>(pkTcb, uiCount);
    FillSegmentCoefficients(pkTcb, uiCount);
}

// --- Insertion --------------------------------------------------------------------------

constexpr float NiVec3::*kComponents[] = {&NiVec3::x, &NiVec3::y, &NiVec3::z};

// Splits the span between the new key's neighbours at its time, one component at a time,
// so the curve keeps its shape.
void SplitBezierSpan(float fTime, NiPositionBezierKey& kEarlier, NiPositionBezierKey& kKey,
                     NiPositionBezierKey& kLater) {
    // The outer tangents go in by address because the split has to change them too. Tangents are
    // measured over a whole segment, so when a span from time 0 to 10 is cut at 4, keeping the
    // shape takes 0.4 of the earlier key's out-tangent and 0.6 of the later key's in-tangent.
    for (float NiVec3::*pfComponent : kComponents) {
        NiSplitHermite(kEarlier.m_kValue.*pfComponent, kEarlier.m_fTime, &(kEarlier.m_kOutTangent.*pfComponent),
                       kLater.m_kValue.*pfComponent, kLater.m_fTime, &(kLater.m_kInTangent.*pfComponent), fTime,
                       kKey.m_kInTangent.*pfComponent, kKey.m_kOutTangent.*pfComponent);
    }
}

template <KeyKind eKind>
bool InsertPlain(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    // The new value is the old curve's value at that time, read from the old array, so a linear
    // span cut in two still runs along the same line. The stride passed must match the layout of
    // the old keys.
    return InsertKeyWith<NiPositionKey>(fTime, rpkKeys, ruiCount,
                                        [fTime](NiPositionKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld,
                                                std::uint32_t uiOldCount) {
                                            pkNew[uiIndex].m_kValue = PositionValueAt(fTime, pkOld, eKind, uiOldCount,
                                                                                      sizeof(NiPositionKey));
                                        });
}

bool InsertBezier(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    const bool bInserted = InsertKeyWith<NiPositionBezierKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiPositionBezierKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            NiPositionBezierKey& kKey = pkNew[uiIndex];
            kKey.m_kValue = PositionValueAt(fTime, pkOld, KeyBezier, uiOldCount, sizeof(NiPositionBezierKey));
            // Flat tangents are the starting point; the split below replaces them when the new key
            // falls strictly between two others.
            kKey.m_kInTangent = NiVec3::ZERO;
            kKey.m_kOutTangent = NiVec3::ZERO;
            // The first key of an empty array has no neighbours to adjust.
            if (uiOldCount == 0) return;
            // Beyond the ends the curve held the end key's value. The old end key's tangent
            // toward the new key shaped nothing before; made flat as well, the span between
            // them holds that value too.
            if (uiIndex == 0) {
                // The new key went in front, so index 1 is the old first key.
                pkNew[1].m_kInTangent = NiVec3::ZERO;
                return;
            }
            if (uiIndex == uiOldCount) {
                // The new key went at the end, so the one before it is the old last key. With keys
                // at 0 and 10 and a new one at 12, uiIndex is 2 and key 1 is flattened on its
                // outgoing side.
                pkNew[uiIndex - 1].m_kOutTangent = NiVec3::ZERO;
                return;
            }
            // Both neighbours exist here, as the first and last positions have already returned.
            NiPositionBezierKey& kEarlier = pkNew[uiIndex - 1];
            NiPositionBezierKey& kLater = pkNew[uiIndex + 1];
            // Outside the keys, or on a key's time, the new key stays flat.
            if (kEarlier.m_fTime < fTime && fTime < kLater.m_fTime) SplitBezierSpan(fTime, kEarlier, kKey, kLater);
        });
    // Neighbouring tangents may have changed as well, so the coefficients are rebuilt for the
    // whole array, using the pointer and count as the insertion left them.
    if (bInserted) FillBezier(rpkKeys, ruiCount, sizeof(NiPositionBezierKey));
    return bInserted;
}

bool InsertTcb(float fTime, NiAnimKey*& rpkKeys, std::uint32_t& ruiCount) {
    const bool bInserted = InsertKeyWith<NiPositionTcbKey>(
        fTime, rpkKeys, ruiCount,
        [fTime](NiPositionTcbKey* pkNew, std::uint32_t uiIndex, const NiAnimKey* pkOld, std::uint32_t uiOldCount) {
            NiPositionTcbKey& kKey = pkNew[uiIndex];
            kKey.m_kValue = PositionValueAt(fTime, pkOld, KeyTcb, uiOldCount, sizeof(NiPositionTcbKey));
            // Zero for all three is the neutral setting. The tangents are not split as for Bezier
            // keys: FillTcb derives them again from the new neighbours, so the curve near the new
            // key can change shape.
            kKey.m_fTension = 0.0f;
            kKey.m_fContinuity = 0.0f;
            kKey.m_fBias = 0.0f;
        });
    if (bInserted) FillTcb(rpkKeys, ruiCount, sizeof(NiPositionTcbKey));
    return bInserted;
}

// The Hermite kinds: evaluation, derivatives and curvature from the coefficients.
template <class Format>
KeyOperations CubicOperations() {
    using Key = typename Format::Key;
    // Starts from the common array operations and replaces the evaluating ones. Filling and
    // insertion differ between Bezier and TCB keys, so NiDefinePositionKeys sets those afterwards.
    KeyOperations kOps = ArrayOperations<Format>();
    kOps.m_pfnSecondDerivative = &CubicSecondDerivative<Key>;
    kOps.m_pfnFirstDerivative = &CubicFirstDerivative<Key>;
    kOps.m_pfnInterpolate = &InterpolateCubic<Key>;
    kOps.m_pfnMaxCurvature = &CubicMaxCurvature<Key>;
    return kOps;
}

// Curvature at or below this is a straight line; tangent components at or below it are
// taken as zero when choosing a normal for one.
constexpr float kNegligible = 1e-6f;

// A unit tangent's perpendicular: in the xy plane unless the tangent is along z.
NiVec3 PerpendicularTo(const NiVec3& t) {
    // Swapping two components and negating one makes the dot product with t zero. The result need
    // not have unit length: (0.6, 0, 0.8) gives (0, -0.6, 0), which PositionFrameAt then
    // normalizes.
    if (std::fabs(t.x) > kNegligible || std::fabs(t.y) > kNegligible) return NiVec3(t.y, -t.x, 0.0f);
    return NiVec3(0.0f, -t.z, t.y);
}

}  // namespace

// Builds the frame in a fixed order: tangent and curvature from the derivatives, then the normal,
// whose choice depends on the curvature, then the binormal from the two unit vectors. The kind
// must match the layout of both keys.
NiPositionFrame PositionFrameAt(float fU, const NiAnimKey& kKey0, const NiAnimKey& kKey1, KeyKind eKind) {
    NiPositionFrame kFrame;
    const KeyOperations& kOps = NiGetKeyOperations(ContentPosition, eKind);
    NiVec3 kFirst;
    NiVec3 kSecond;
    if (kOps.m_pfnFirstDerivative) kOps.m_pfnFirstDerivative(fU, kKey0, kKey1, kFirst);
    if (kOps.m_pfnSecondDerivative) kOps.m_pfnSecondDerivative(fU, kKey0, kKey1, kSecond);

    const float fSpeedSquared = kFirst.SqrLength();
    if (std::isnormal(fSpeedSquared)) {
        kFrame.m_kTangent = kFirst.DivideBy(std::sqrt(fSpeedSquared));
        kFrame.m_fCurvature = Curvature(kFirst, kSecond);
    } else {
        // The curvature keeps its initial 0 here, which leads to the straight-line branch below. A
        // curve at rest therefore gets the tangent (1, 0, 0), the normal (0, -1, 0) and the
        // binormal (0, 0, -1).
        kFrame.m_kTangent = NiVec3(1.0f, 0.0f, 0.0f);
    }

    // With a first derivative of (2, 0, 0) and a second of (3, 4, 0), the normal comes out as (12,
    // 16, 0) - (12, 0, 0) = (0, 16, 0), at right angles to the tangent. Multiplying by the squared
    // speed avoids a division, and the length is put right below.
    if (std::fabs(kFrame.m_fCurvature) > kNegligible) {
        // The second derivative without its part along the first points into the bend.
        kFrame.m_kNormal = kSecond * fSpeedSquared - kFirst * kFirst.Dot(kSecond);
    } else {
        kFrame.m_fCurvature = 0.0f;
        kFrame.m_kNormal = PerpendicularTo(kFrame.m_kTangent);
    }
    const float fNormalLength = kFrame.m_kNormal.Length();
    // A zero vector stays zero instead of being divided by its length.
    if (fNormalLength > 0.0f) kFrame.m_kNormal = kFrame.m_kNormal.DivideBy(fNormalLength);
    // Comes after the normal has been scaled, so that two perpendicular unit vectors give a unit
    // binormal.
    kFrame.m_kBinormal = kFrame.m_kTangent.Cross(kFrame.m_kNormal);
    return kFrame;
}

// In each case the whole table is assigned first and single entries are set after it; the other
// way round they would be overwritten. For an unknown kind both outputs stay untouched.
bool NiDefinePositionKeys(KeyKind eKind, KeyOperations& rkOperations, std::uint8_t& rucStride) {
    switch (eKind) {
        case KeyNone:
            rkOperations = NoneOperations<PositionFormat>();
            rkOperations.m_pfnFirstDerivative = &ZeroDerivative;
            rkOperations.m_pfnInterpolate = &InterpolateNone;
            break;
        case KeyLinear:
            rkOperations = ArrayOperations<PositionFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertPlain<KeyLinear>;
            rkOperations.m_pfnFirstDerivative = &LinearFirstDerivative;
            rkOperations.m_pfnInterpolate = &InterpolateLinear;
            break;
        case KeyStep:
            rkOperations = ArrayOperations<PositionFormat>();
            rkOperations.m_pfnInsertKeyAt = &InsertPlain<KeyStep>;
            rkOperations.m_pfnFirstDerivative = &StepFirstDerivative;
            rkOperations.m_pfnInterpolate = &InterpolateStep;
            break;
        case KeyBezier:
            // The cubic kinds return from their own case, because the shared ending below would
            // replace their second derivative and curvature with the zero versions and set the
            // wrong stride.
            rkOperations = CubicOperations<PositionBezierFormat>();
            rkOperations.m_pfnFillDerived = &FillBezier;
            rkOperations.m_pfnInsertKeyAt = &InsertBezier;
            rucStride = sizeof(NiPositionBezierKey);
            return true;
        case KeyTcb:
            rkOperations = CubicOperations<PositionTcbFormat>();
            rkOperations.m_pfnFillDerived = &FillTcb;
            rkOperations.m_pfnInsertKeyAt = &InsertTcb;
            rucStride = sizeof(NiPositionTcbKey);
            return true;
        default:
            return false;
    }
    // The straight kinds do not bend.
    rkOperations.m_pfnSecondDerivative = &ZeroDerivative;
    rkOperations.m_pfnMaxCurvature = &NoCurvature;
    // None, linear and step keys share this layout, so one stride serves the three of them.
    rucStride = sizeof(NiPositionKey);
    return true;
}
