/*
 * Normalises, interpolates and converts quaternions, and streams them as four floats. Squad is
 * three Slerp calls, and each Slerp ends in NormalizeFast, so the constants of both shape every
 * interpolated rotation. SquadControlPoint prepares Squad's inner points through Log and Exp. Log
 * and ToAngleAxis read w as a cosine and do not normalise first, so they expect unit quaternions.
 */
#include "engine/core/math/NiQuat.h"

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiVec3.h"

#include <cmath>

namespace {

// NormalizeFast's polynomial: l(s) = h + g (s - s0), the tangent of kFastScale / sqrt(s)
// at s0, with refinements below the two thresholds.
constexpr double kFastScale = 1.000311017036438;
constexpr double kFastCenterExact = 0.9590659737586975;
constexpr float kFastCenter = static_cast<float>(kFastCenterExact);
constexpr float kFastOneRefinement = 0.9152119755744934f;
constexpr float kFastTwoRefinements = 0.6521196961402893f;
const float g_fFastH = static_cast<float>(kFastScale / std::sqrt(kFastCenterExact));
const float g_fFastG = static_cast<float>(-0.5 * kFastScale / (kFastCenterExact * std::sqrt(kFastCenterExact)));

// Slerp's weight u (1 + k (2u^2 - 3u + 1)), k = kSlerpScale (1 - kSlerpSpread cos)^2: a
// cubic correction of the straight blend that grows as the ends spread apart.
constexpr double kSlerpSpread = 0.8227968811988831;
constexpr double kSlerpScale = 0.5854921936988831;

constexpr float kTinyComponent = 1e-8f;
constexpr float kSmallSine = 0.001f;
// Below this length of (x, y, z) a rotation has no usable axis.
constexpr float kShortestAxis = 0.001f;

// acos with the argument clamped to [-1, 1].
float ClampedAcos(float fCos) {
    // Rounding can push the w of a unit quaternion just past 1, where acos would return NaN.
    if (fCos <= -1.0f) return NiPi;
    if (fCos >= 1.0f) return 0.0f;
    return std::acos(fCos);
}

float FlushedTiny(float f) {
    // Zero and NaN fail the first comparison and come back unchanged.
    const float fMagnitude = std::fabs(f);
    return fMagnitude > 0.0f && fMagnitude <= kTinyComponent ? 0.0f : f;
}

}  // namespace

void NiQuat::Normalize() {
    // The quaternion must not be zero, or 0 / 0 makes its components NaN.
    const float fLength = std::sqrt(w * w + x * x + y * y + z * z);
    w /= fLength;
    x /= fLength;
    y /= fLength;
    z /= fLength;
}

void NiQuat::NormalizeFast() {
    const float s = w * w + x * x + y * y + z * z;
    // No root or division is taken, so a zero quaternion stays zero. At s = 1 the factor is about
    // 0.9996, so even a unit quaternion changes slightly. The line falls below zero for s above
    // about 2.88, so inputs must stay well short of that.
    float l = g_fFastH + g_fFastG * (s - kFastCenter);
    if (s <= kFastOneRefinement) {
        // s * l * l is the squared length after scaling by l, so the same tangent yields a
        // correction factor. For s = 0.5, l goes from 1.266 to 1.399 to 1.414, close to 1 /
        // sqrt(0.5).
        l = l * (g_fFastH + g_fFastG * (s * l * l - kFastCenter));
        if (s <= kFastTwoRefinements) {
            l = l * (g_fFastH + g_fFastG * (s * l * l - kFastCenter));
        }
    }
    w *= l;
    x *= l;
    y *= l;
    z *= l;
}

NiQuat NiQuat::Log() const {
    const float fAngle = ClampedAcos(w);
    const float fSin = std::sin(fAngle);
    const float fFactor = std::fabs(fSin) < kSmallSine ? 1.0f : fAngle / fSin;
    return NiQuat(0.0f, x * fFactor, y * fFactor, z * fFactor);
}

NiQuat NiQuat::Exp() const {
    const float fAngle = std::sqrt(x * x + y * y + z * z);
    const float fSin = std::sin(fAngle);
    // A zero vector has angle 0; the factor 1 avoids 0 / 0 and the result is the identity.
    const float fFactor = std::fabs(fSin) < kSmallSine ? 1.0f : fSin / fAngle;
    return NiQuat(std::cos(fAngle), x * fFactor, y * fFactor, z * fFactor);
}

void NiQuat::ToAngleAxis(float& fAngle, NiVec3& kAxis) const {
    const float fLength = std::sqrt(x * x + y * y + z * z);
    if (fLength < kShortestAxis) {
        fAngle = 0.0f;
        kAxis = NiVec3::ZERO;
        return;
    }
    // The angle runs from 0 to 2 pi, since a negative w gives more than half a turn: w = -0.5
    // yields about 4.19.
    fAngle = 2.0f * ClampedAcos(w);
    kAxis = NiVec3(x / fLength, y / fLength, z / fLength);
}

void NiQuat::FromMat33(const NiMat33& kRotation) {
    const auto m = [&kRotation](int r, int c) { return kRotation.GetEntry(r, c); };
    const float fTrace = m(0, 0) + m(1, 1) + m(2, 2);
    if (fTrace > 0.0f) {
        // For a pure rotation the trace is 4w^2 - 1, so r is 2w and f is 1 / (4w), which turns
        // differences such as m(2,1) - m(1,2) = 4wx into x.
        const float r = std::sqrt(fTrace + 1.0f);
        w = r * 0.5f;
        const float f = 0.5f / r;
        x = (m(2, 1) - m(1, 2)) * f;
        y = (m(0, 2) - m(2, 0)) * f;
        z = (m(1, 0) - m(0, 1)) * f;
        return;
    }
    // Build from the largest diagonal entry, where the root is best conditioned.
    static constexpr int s_aiNext[3] = {1, 2, 0};
    int i = m(1, 1) > m(0, 0) ? 1 : 0;
    if (m(2, 2) > m(i, i)) i = 2;
    const int j = s_aiNext[i];
    const int k = s_aiNext[j];
    // r is twice component i. A half turn about z has diagonal (-1, -1, 1): i = 2, r = 2, z = 1
    // and w = 0. Taking j and k in cyclic order after i keeps the sign of w right.
    const float r = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    float afVector[3];
    afVector[i] = r * 0.5f;
    const float f = 0.5f / r;
    w = (m(k, j) - m(j, k)) * f;
    afVector[j] = (m(i, j) + m(j, i)) * f;
    afVector[k] = (m(i, k) + m(k, i)) * f;
    x = afVector[0];
    y = afVector[1];
    z = afVector[2];
}

NiQuat NiQuat::Slerp(float t, const NiQuat& p, const NiQuat& q) {
    const float fCos = Dot(p, q);
    const double dSpread = 1.0 - kSlerpSpread * fCos;
    const float k = static_cast<float>(kSlerpScale * (dSpread * dSpread));
    const auto Weight = [k](float u) { return u * (1.0f + k * (2.0f * u * u - 3.0f * u + 1.0f)); };
    // The second half mirrors the first, and both give 0.5 at t = 0.5 because the quadratic is
    // zero there. With fCos = 0, t = 0.25 gives a weight of about 0.305.
    const float fWeight = t <= 0.5f ? Weight(t) : 1.0f - Weight(1.0f - t);

    NiQuat kResult = p.Add(q.Subtract(p).Times(fWeight));
    // The blend lies on the chord between the ends, so it comes out short: perpendicular unit ends
    // at t = 0.5 give a squared length of 0.5, which takes both refinements.
    kResult.NormalizeFast();
    return kResult;
}

NiQuat NiQuat::Squad(float t, const NiQuat& p, const NiQuat& a, const NiQuat& b, const NiQuat& q) {
    // The outer weight is 0 at t = 0 and t = 1, so the curve meets p and q there, and peaks at 0.5
    // midway, where a and b pull most.
    return Slerp(2.0f * t * (1.0f - t), Slerp(t, p, q), Slerp(t, a, b));
}

NiQuat NiQuat::SquadControlPoint(const NiQuat& kPrevious, const NiQuat& kCurrent,
                                 const NiQuat& kNext) {
    // The conjugate is the inverse only for a unit quaternion. When the neighbours lie at equal
    // and opposite turns from the current key, the two logs cancel and the control point is the
    // key itself.
    const NiQuat kInverse = kCurrent.Conjugate();
    const NiQuat kLogSum = kInverse.Multiply(kNext).Log().Add(kInverse.Multiply(kPrevious).Log());
    return kCurrent.Multiply(kLogSum.Times(-0.25f).Exp());
}

void NiQuat::Sanitize() {
    w = FlushedTiny(w);
    x = FlushedTiny(x);
    y = FlushedTiny(y);
    z = FlushedTiny(z);
}

char* NiQuat::Describe(const char* pcLabel) const {
    return NiFormatText(pcLabel, 9 + 4 * NI_FIXED_FLOAT_ROOM, "%s = (%5.3f,%5.3f,%5.3f,%5.3f)",
                        NiTextOrEmpty(pcLabel), w, x, y, z);
}

char* NiQuat::DescribeLong(const char* pcLabel) const {
    // 16 counts the fixed characters after the label, ": (", four "w="-style names, three commas
    // and ")", plus the terminator.
    return NiFormatText(pcLabel, 16 + 4 * NI_G_FLOAT_ROOM, "%s: (w=%g,x=%g,y=%g,z=%g)",
                        NiTextOrEmpty(pcLabel), w, x, y, z);
}

bool NiQuat::ReadFromStream(NiByteStream& kStream) {
    float af[4];
    if (!NiReadFloats(kStream, af, 4)) return false;
    *this = NiQuat(af[0], af[1], af[2], af[3]);
    return true;
}

bool NiQuat::WriteToStream(NiByteStream& kStream) {
    Sanitize();
    const float af[4] = {w, x, y, z};
    return NiWriteFloats(kStream, af, 4);
}
