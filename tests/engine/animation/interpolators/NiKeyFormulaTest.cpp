/*
 * Checks the arithmetic behind animation keys against values worked out by hand: Bezier and TCB
 * segments, derived tangents and rotation controls, Euler angles, and the derivatives, curvature
 * and frame of position paths. A typical test creates a KeyArray, sets times, values and controls,
 * calls FillDerived and then reads the derived fields or evaluates a segment. FillDerived has to
 * come after the setting, since it works from a key's neighbours as well as the key itself.
 * Several tests also lean on new keys starting with zero time, value and tangents, and set only
 * what differs.
 */
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"

#include "tests/engine/animation/interpolators/KeyTestSupport.h"
#include "tests/engine/animation/interpolators/KeyValues.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using key_test::KeyArray;
using key_test::Values;
using test_support::NifBytes;

TEST(KeyFormulas, ABezierSegmentWithFlatTangentsEasesFromZeroToOne) {
    // Key 0 is left as created, and with zero tangents at both ends the curve is the plain ease
    // between 0 and 1. Only the position keys go through FillDerived; the float segment is
    // evaluated without it.
    KeyArray kFloats(ContentFloat, KeyBezier, 2);
    key_test::SetKey(*kFloats.Key(1), ContentFloat, KeyBezier, 1.0f, {1.0f});
    KeyArray kPositions(ContentPosition, KeyBezier, 2);
    key_test::SetKey(*kPositions.Key(1), ContentPosition, KeyBezier, 1.0f, {1.0f, 1.0f, 1.0f});
    kPositions.FillDerived();
    // 3u^2 - 2u^3.
    for (auto [fU, fExpected] : {std::pair{0.5f, 0.5f}, {0.25f, 0.15625f}, {0.75f, 0.84375f}}) {
        // At 0.25 this is 3/16 - 2/64 = 0.15625. The u values and results are exact binary
        // fractions, so the float content is held to equality while the position content gets a
        // small tolerance.
        EXPECT_EQ(key_test::Interpolated(ContentFloat, KeyBezier, fU, kFloats.Key(0), kFloats.Key(1))[0], fExpected);
        key_test::ExpectValuesNear(
            key_test::Interpolated(ContentPosition, KeyBezier, fU, kPositions.Key(0), kPositions.Key(1)),
            {fExpected, fExpected, fExpected}, 1e-6f);
    }
}

class FloatBezierTangents : public key_test::KeyStreamTest {};

// A kept tangent is a whole number of 1/128 steps from -32768 to 32767. 300 would need 38400 steps
// and stops at 32767, or 255.9921875; -300 stops at -32768, or -256. 0.3 is 38.4 steps and becomes
// 38, and -0.3 becomes -38, where rounding down would have given -39.
TEST_F(FloatBezierTangents, AreKeptInStepsOf1_128TruncatedTowardZeroAndSaturated) {
    const NifBytes kFile = key_test::KeyArrayFile(test_support::nif::V20_0_0_4, [](NifBytes& b) {
        b.U8(ContentFloat).U32(2).U32(KeyBezier);
        // Each key is stored as time, value, incoming tangent and outgoing tangent.
        b.F32(0.0f).F32(0.0f).F32(300.0f).F32(-300.0f);
        b.F32(1.0f).F32(1.0f).F32(0.3f).F32(-0.3f);
    });
    key_test::KeyArrayObject* pkLoaded = LoadKeys(kFile);
    ASSERT_NE(pkLoaded, nullptr);
    const auto* pkKeys = static_cast<const NiFloatBezierKey*>(pkLoaded->m_pkKeys);
    EXPECT_EQ(pkKeys[0].m_kInTangent.GetFloat(), 32767.0f / 128.0f);
    EXPECT_EQ(pkKeys[0].m_kInTangent.GetFloat(), 255.9921875f);
    EXPECT_EQ(pkKeys[0].m_kOutTangent.GetFloat(), -256.0f);
    EXPECT_EQ(pkKeys[1].m_kInTangent.GetFloat(), 38.0f / 128.0f);
    EXPECT_EQ(pkKeys[1].m_kOutTangent.GetFloat(), -38.0f / 128.0f);

    // Saving writes the kept steps back, not the numbers first read, so the expected file differs
    // from the loaded one in its four tangents.
    const NifBytes kWritten = key_test::KeyArrayFile(test_support::nif::V20_0_0_4, [](NifBytes& b) {
        b.U8(ContentFloat).U32(2).U32(KeyBezier);
        b.F32(0.0f).F32(0.0f).F32(255.9921875f).F32(-256.0f);
        b.F32(1.0f).F32(1.0f).F32(0.296875f).F32(-0.296875f);
    });
    EXPECT_EQ(test_support::SaveToBytes(pkLoaded), kWritten.Bytes());
}

// One row for the three-key tangent test: the keys' times and values, the controls given to all
// three keys, and the tangents expected at key 1.
struct TcbCase {
    const char* pcName;
    float afTimes[3];
    float afValues[3];
    float fTension, fContinuity, fBias;
    float fIn, fOut;  // of the middle key
};

TEST(KeyFormulas, TcbTangentsFollowTensionContinuityBiasAndTheIntervals) {
    // The value steps are d0 = 1 and d1 = 3, and the plain tangent is their mean, 2. Continuity
    // 0.5 gives (0.5 * 1 + 1.5 * 3) / 2 = 2.5 coming in and (1.5 * 1 + 0.5 * 3) / 2 = 1.5 going
    // out. Bias 0.5 weighs d0 by 1.5 and d1 by 0.5 on both sides, which gives 1.5 twice.
    const TcbCase kCases[] = {
        {"Catmull-Rom", {0, 1, 2}, {0, 1, 4}, 0, 0, 0, 2.0f, 2.0f},
        {"Catmull-Rom, half intervals", {0, 0.5f, 1}, {0, 1, 4}, 0, 0, 0, 2.0f, 2.0f},
        {"tension 1 is flat", {0, 1, 2}, {0, 1, 4}, 1, 0, 0, 0.0f, 0.0f},
        {"continuity 0.5", {0, 1, 2}, {0, 1, 4}, 0, 0.5f, 0, 2.5f, 1.5f},
        {"bias 0.5", {0, 1, 2}, {0, 1, 4}, 0, 0, 0.5f, 1.5f, 1.5f},
        {"intervals 1 and 3", {0, 1, 4}, {0, 1, 4}, 0, 0, 0, 1.0f, 3.0f},
    };
    for (const TcbCase& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        KeyArray kFloats(ContentFloat, KeyTcb, 3);
        KeyArray kPositions(ContentPosition, KeyTcb, 3);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const float v = kCase.afValues[i];
            key_test::SetKey(*kFloats.Key(i), ContentFloat, KeyTcb, kCase.afTimes[i], {v});
            // The components are v, -v and 2v, so the expected tangents are -1 and 2 times the
            // float ones in y and z, and a mix-up of components would show.
            key_test::SetKey(*kPositions.Key(i), ContentPosition, KeyTcb, kCase.afTimes[i], {v, -v, 2.0f * v});
            auto& kFloat = kFloats.At<NiFloatTcbKey>(i);
            auto& kPosition = kPositions.At<NiPositionTcbKey>(i);
            kFloat.m_fTension = kPosition.m_fTension = kCase.fTension;
            kFloat.m_fContinuity = kPosition.m_fContinuity = kCase.fContinuity;
            kFloat.m_fBias = kPosition.m_fBias = kCase.fBias;
        }
        kFloats.FillDerived();
        kPositions.FillDerived();
        // Unequal intervals scale each side by twice its share of the total time: for 1 and 3 the
        // plain 2 becomes 2 * 2 * 1/4 = 1 coming in and 2 * 2 * 3/4 = 3 going out. Two intervals
        // of 0.5 leave a factor of 1.
        EXPECT_FLOAT_EQ(kFloats.At<NiFloatTcbKey>(1).m_fInTangent, kCase.fIn);
        EXPECT_FLOAT_EQ(kFloats.At<NiFloatTcbKey>(1).m_fOutTangent, kCase.fOut);
        const NiPositionTcbKey& kMiddle = kPositions.At<NiPositionTcbKey>(1);
        EXPECT_FLOAT_EQ(kMiddle.m_kInTangent.y, -kCase.fIn);
        EXPECT_FLOAT_EQ(kMiddle.m_kOutTangent.z, 2.0f * kCase.fOut);
    }
}

// An end key has one neighbour, so both of its tangents are the plain difference across that
// segment: 4 - 1 = 3 at the start and 2 - 4 = -2 at the end. The time gaps are 2 and 3, so a
// scaling by them would show.
TEST(KeyFormulas, TcbEndKeysMirrorTheirNeighbourOverAUnitInterval) {
    KeyArray kKeys(ContentFloat, KeyTcb, 3);
    key_test::SetKey(*kKeys.Key(0), ContentFloat, KeyTcb, 0.0f, {1.0f});
    key_test::SetKey(*kKeys.Key(1), ContentFloat, KeyTcb, 2.0f, {4.0f});
    key_test::SetKey(*kKeys.Key(2), ContentFloat, KeyTcb, 5.0f, {2.0f});
    kKeys.FillDerived();
    EXPECT_FLOAT_EQ(kKeys.At<NiFloatTcbKey>(0).m_fInTangent, 3.0f);
    EXPECT_FLOAT_EQ(kKeys.At<NiFloatTcbKey>(0).m_fOutTangent, 3.0f);
    EXPECT_FLOAT_EQ(kKeys.At<NiFloatTcbKey>(2).m_fInTangent, -2.0f);
    EXPECT_FLOAT_EQ(kKeys.At<NiFloatTcbKey>(2).m_fOutTangent, -2.0f);
}

TEST(KeyFormulas, RotationKeysOnOppositeHemispheresTurnTheShortWay) {
    // Both the cosine and the sine of 45 degrees, the half-angle of a quarter turn.
    const float s = std::sqrt(0.5f);
    for (KeyKind eKind : {KeyLinear, KeyBezier, KeyTcb}) {
        SCOPED_TRACE(eKind);
        KeyArray kKeys(ContentRotation, eKind, 2);
        key_test::SetKey(*kKeys.Key(0), ContentRotation, eKind, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f});
        // A quarter turn about x, written as its negative.
        key_test::SetKey(*kKeys.Key(1), ContentRotation, eKind, 1.0f, {-s, -s, 0.0f, 0.0f});
        // A quaternion and its negative are the same rotation, but blending toward the negative
        // would go the long way round. FillDerived has to flip key 1 because its dot product with
        // key 0, -s, is below zero.
        kKeys.FillDerived();
        // An array of one key returns that key's value, so this reads the flipped key itself and
        // can ask for equality; zeros that became -0 still compare equal.
        key_test::ExpectValuesNear(key_test::ValueAt(ContentRotation, eKind, 1.0f, kKeys.Key(1), 1, kKeys.Stride()),
                                   {s, s, 0.0f, 0.0f}, 0.0f);
        // Halfway is an eighth turn, not a turn the long way round.
        const float fHalf = 3.14159265f / 8.0f;
        // Half of the half-angle pi/4 is pi/8, giving about w = 0.924 and x = 0.383; the tolerance
        // leaves room for an approximate slerp.
        key_test::ExpectValuesNear(key_test::ValueAt(ContentRotation, eKind, 0.5f, kKeys.m_pkKeys, 2, kKeys.Stride()),
                                   {std::cos(fHalf), std::sin(fHalf), 0.0f, 0.0f}, 5e-3f);
    }
}

TEST(KeyFormulas, RotationWIsClampedIntoMinusOneToOne) {
    KeyArray kKeys(ContentRotation, KeyLinear, 2);
    key_test::SetKey(*kKeys.Key(0), ContentRotation, KeyLinear, 0.0f, {1.0000002f, 0.0f, 0.0f, 0.0f});
    key_test::SetKey(*kKeys.Key(1), ContentRotation, KeyLinear, 1.0f, {-1.0000002f, 0.0f, 0.0f, 0.0f});
    // Key 1 opposes key 0, so it is negated as well as cut to 1. The limit matters because acos of
    // a w above 1 is NaN.
    kKeys.FillDerived();
    EXPECT_EQ(kKeys.At<NiRotationKey>(0).m_kValue.w, 1.0f);
    EXPECT_EQ(kKeys.At<NiRotationKey>(1).m_kValue.w, 1.0f);

    // A first key has no earlier key to turn toward, so it keeps its sign and is clamped
    // to -1.
    KeyArray kNegative(ContentRotation, KeyLinear, 2);
    key_test::SetKey(*kNegative.Key(0), ContentRotation, KeyLinear, 0.0f, {-1.0000002f, 0.0f, 0.0f, 0.0f});
    key_test::SetKey(*kNegative.Key(1), ContentRotation, KeyLinear, 1.0f, {-1.0000002f, 0.0f, 0.0f, 0.0f});
    kNegative.FillDerived();
    EXPECT_EQ(kNegative.At<NiRotationKey>(0).m_kValue.w, -1.0f);
    // The second key already agrees in sign with the first, so it is not flipped either.
    EXPECT_EQ(kNegative.At<NiRotationKey>(1).m_kValue.w, -1.0f);
}

TEST(KeyFormulas, ARotationArrayOfOneKeyKeepsItsControls) {
    KeyArray kTcb(ContentRotation, KeyTcb, 1);
    NiRotationTcbKey& kKey = kTcb.At<NiRotationTcbKey>(0);
    kKey.m_kValue = NiQuat(0.0f, 1.0f, 0.0f, 0.0f);
    kKey.m_kOutControl = NiQuat(0.5f, 0.5f, 0.5f, 0.5f);
    kKey.m_kInControl = NiQuat(0.0f, 0.0f, 1.0f, 0.0f);
    // With no neighbour there is nothing to derive from, so FillDerived has to leave the hand-set
    // controls alone. They differ from the key value and from each other, so a copy of the value
    // or a swap would show.
    kTcb.FillDerived();
    EXPECT_EQ(kKey.m_kOutControl, NiQuat(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(kKey.m_kInControl, NiQuat(0.0f, 0.0f, 1.0f, 0.0f));

    KeyArray kBezier(ContentRotation, KeyBezier, 1);
    kBezier.At<NiRotationBezierKey>(0).m_kIntermediate = NiQuat(0.0f, 0.0f, 0.0f, 1.0f);
    kBezier.FillDerived();
    EXPECT_EQ(kBezier.At<NiRotationBezierKey>(0).m_kIntermediate, NiQuat(0.0f, 0.0f, 0.0f, 1.0f));
}

// With no tension, continuity or bias and equal intervals both TCB controls of a key are
// the squad control point the Bezier kind derives.
TEST(KeyFormulas, PlainTcbRotationControlsAtEqualIntervalsAreTheSquadControlPoints) {
    // Unit quaternions about differing axes, so their products depend on the order, unlike in the
    // z-axis tests below. Neighbours have positive dot products (0.6, 0.48 and 0.7), so none of
    // them needs flipping.
    const Values kRotations[] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.6f, 0.8f, 0.0f, 0.0f}, {0.0f, 0.6f, 0.8f, 0.0f},
                                 {0.5f, 0.5f, 0.5f, 0.5f}};
    KeyArray kTcb(ContentRotation, KeyTcb, 4);
    KeyArray kBezier(ContentRotation, KeyBezier, 4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        key_test::SetKey(*kTcb.Key(i), ContentRotation, KeyTcb, static_cast<float>(i), kRotations[i]);
        key_test::SetKey(*kBezier.Key(i), ContentRotation, KeyBezier, static_cast<float>(i), kRotations[i]);
    }
    kTcb.FillDerived();
    kBezier.FillDerived();
    // Only the inner keys have two neighbours; the two kinds treat end keys differently, as the
    // z-axis tests below show.
    for (std::uint32_t i = 1; i < 3; ++i) {
        const NiQuat& kExpected = kBezier.At<NiRotationBezierKey>(i).m_kIntermediate;
        for (const NiQuat& kControl : {kTcb.At<NiRotationTcbKey>(i).m_kOutControl, kTcb.At<NiRotationTcbKey>(i).m_kInControl}) {
            EXPECT_NEAR(kControl.w, kExpected.w, 1e-5f);
            EXPECT_NEAR(kControl.x, kExpected.x, 1e-5f);
            EXPECT_NEAR(kControl.y, kExpected.y, 1e-5f);
            EXPECT_NEAR(kControl.z, kExpected.z, 1e-5f);
        }
    }
}

// Rotations about z alone multiply as their half-angles add, so the controls and the squad
// of such keys follow from the half-angles: the turn from the previous key is
// L0 = a_i - a_p, the turn to the next L1 = a_n - a_i, and a control is the key turned by
// half the weighted sum of the formula.
NiQuat AboutZ(float fHalfAngle) {
    // The turn itself is twice fHalfAngle, since a unit quaternion holds the cosine and sine of
    // half the angle.
    return NiQuat(std::cos(fHalfAngle), 0.0f, 0.0f, std::sin(fHalfAngle));
}

// Compares component by component, so a result of the opposite sign fails although it is the same
// rotation.
void ExpectQuatNear(const NiQuat& kActual, const NiQuat& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.w, kExpected.w, fTolerance);
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// The shared quaternion slerp is exact only to a few parts in 10^4.
constexpr float kSlerpTolerance = 1e-3f;

// Keys at 0, 1 and 3 turned by the half-angles 0.1, 0.4 and 0.8 about z.
constexpr float kZTimes[] = {0.0f, 1.0f, 3.0f};
// The steps are 0.3 and 0.4 over intervals of 1 and 2, small enough that neighbours have positive
// dot products and no key is flipped.
constexpr float kZHalfAngles[] = {0.1f, 0.4f, 0.8f};

TEST(KeyFormulas, TcbRotationControlsFollowTensionContinuityBiasAndTheIntervals) {
    // Each key has controls of its own, so taking them from a neighbour would show.
    const float afTension[] = {0.2f, 0.5f, -0.2f};
    const float afContinuity[] = {-0.3f, 0.2f, 0.4f};
    const float afBias[] = {0.5f, -0.4f, 0.1f};
    KeyArray kKeys(ContentRotation, KeyTcb, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        NiRotationTcbKey& kKey = kKeys.At<NiRotationTcbKey>(i);
        kKey.m_fTime = kZTimes[i];
        kKey.m_kValue = AboutZ(kZHalfAngles[i]);
        kKey.m_fTension = afTension[i];
        kKey.m_fContinuity = afContinuity[i];
        kKey.m_fBias = afBias[i];
    }
    kKeys.FillDerived();
    // The end keys stand in for their missing neighbours (k0 = 0 at the first, k1 = 0 at the
    // last); the middle one weighs its intervals 1 and 2 as k0 = 1/3 and k1 = 2/3.
    const float afOutgoing[] = {-0.05f, 0.25533333f, 1.1696f};
    // For the middle key L0 = 0.3 and L1 = 0.4. Going out, the weighted sum is (0.18 * 0.3 + 0.28
    // * 0.4) * 2/3 = 0.110667, and the control is 0.4 + (0.110667 - 0.4) / 2 = 0.255333. Coming
    // in, it is (0.12 * 0.3 + 0.42 * 0.4) * 4/3 = 0.272, and the control is 0.4 + (0.3 - 0.272) /
    // 2 = 0.414.
    const float afIncoming[] = {0.058f, 0.414f, 1.0f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // At the first key k0 = 0 drops the weighted sum and leaves 0.1 - 0.3 / 2 = -0.05 going
        // out; at the last key k1 = 0 leaves 0.8 + 0.4 / 2 = 1 coming in.
        ExpectQuatNear(kKeys.At<NiRotationTcbKey>(i).m_kOutControl, AboutZ(afOutgoing[i]));
        ExpectQuatNear(kKeys.At<NiRotationTcbKey>(i).m_kInControl, AboutZ(afIncoming[i]));
    }
    // Squad(u, q0, a0, b1, q1) = Slerp(2u(1 - u), Slerp(u, q0, q1), Slerp(u, a0, b1)): at
    // u = 1/4 the outer blend is 3/8, and each slerp about one axis blends the half-angles.
    const float afSquad[] = {0.134125f, 0.4780625f};
    // Segment 0 blends the keys 0.1 and 0.4 into 0.175, and the controls -0.05 (out of key 0) and
    // 0.414 (into key 1) into 0.066; 3/8 of the way from 0.175 to 0.066 is 0.134125.
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const key_test::Values kValue =
            key_test::Interpolated(ContentRotation, KeyTcb, 0.25f, kKeys.Key(i), kKeys.Key(i + 1));
        ExpectQuatNear(NiQuat(kValue[0], kValue[1], kValue[2], kValue[3]), AboutZ(afSquad[i]), kSlerpTolerance);
    }
}

TEST(KeyFormulas, BezierRotationIntermediatesAreTheSquadControlPointsWithEndKeysAsTheirOwnNeighbours) {
    KeyArray kKeys(ContentRotation, KeyBezier, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        key_test::SetKey(*kKeys.Key(i), ContentRotation, KeyBezier, kZTimes[i],
                         {std::cos(kZHalfAngles[i]), 0.0f, 0.0f, std::sin(kZHalfAngles[i])});
    }
    kKeys.FillDerived();
    // s_i = q_i exp(-(log(q_i* q_n) + log(q_i* q_p)) / 4), the first key using (q0, q0, q1)
    // and the last (q1, q2, q2).
    const float afIntermediate[] = {0.025f, 0.375f, 0.9f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // About a single axis the formula is the half-angle minus (L1 - L0) / 4, so the middle key
        // gives 0.4 - (0.4 - 0.3) / 4 = 0.375. An end key's missing turn is zero, giving 0.1 - 0.3
        // / 4 = 0.025 and 0.8 + 0.4 / 4 = 0.9. The unequal intervals have no part in it.
        ExpectQuatNear(kKeys.At<NiRotationBezierKey>(i).m_kIntermediate, AboutZ(afIntermediate[i]));
    }
    // Squad(u, q0, s0, s1, q1) at u = 1/4.
    const float afSquad[] = {0.1515625f, 0.50234375f};
    // Segment 0 gets 0.175 from the keys and 0.1125 from the intermediates 0.025 and 0.375, and
    // blending these by 3/8 gives 0.1515625.
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const key_test::Values kValue =
            key_test::Interpolated(ContentRotation, KeyBezier, 0.25f, kKeys.Key(i), kKeys.Key(i + 1));
        ExpectQuatNear(NiQuat(kValue[0], kValue[1], kValue[2], kValue[3]), AboutZ(afSquad[i]), kSlerpTolerance);
    }
}

// fAngle is the full turn in radians and is halved here, unlike the argument of AboutZ. An iAxis
// of 0, 1 or 2 picks x, y or z.
NiQuat AxisRotation(int iAxis, float fAngle) {
    const float c = std::cos(fAngle / 2.0f);
    const float s = std::sin(fAngle / 2.0f);
    return NiQuat(c, iAxis == 0 ? s : 0.0f, iAxis == 1 ? s : 0.0f, iAxis == 2 ? s : 0.0f);
}

TEST(EulerRotation, AnglesTurnAboutXThenYThenZ) {
    // The first three rows turn about one axis each and settle the axis and the sign; only the
    // last row, with all three angles, depends on the order.
    const float afAngles[][3] = {{1.5707964f, 0, 0}, {0, 1.5707964f, 0}, {0, 0, -0.5f}, {0.3f, -1.2f, 2.5f}};
    for (const auto& af : afAngles) {
        const NiQuat q = NiEulerAnglesToQuat(af[0], af[1], af[2]);
        // In a quaternion product the right factor turns first, so the x rotation stands
        // rightmost.
        const NiQuat kExpected = AxisRotation(2, af[2]).Multiply(AxisRotation(1, af[1])).Multiply(AxisRotation(0, af[0]));
        EXPECT_NEAR(q.w, kExpected.w, 1e-6f);
        EXPECT_NEAR(q.x, kExpected.x, 1e-6f);
        EXPECT_NEAR(q.y, kExpected.y, 1e-6f);
        EXPECT_NEAR(q.z, kExpected.z, 1e-6f);
    }
}

// An Euler key whose x axis has linear keys 0 .. 4 with the angle 0.1 times the time.
void FillXAxis(NiEulerRotationKey& kKey) {
    // Pointer, count, kind and key size describe one axis together and have to agree. The y and z
    // axes stay as created, without keys.
    kKey.m_apkKeys[0] = NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(5);
    kKey.m_auiNumKeys[0] = 5;
    kKey.m_aeKeyKind[0] = KeyLinear;
    kKey.m_aucKeySize[0] = NiGetKeySize(ContentFloat, KeyLinear);
    for (std::uint32_t i = 0; i < 5; ++i) {
        // 8 is the stride of a float time and a float value, and has to equal the size just put in
        // m_aucKeySize[0].
        key_test::SetKey(*NiAnimKey::GetKeyAt(kKey.m_apkKeys[0], i, 8), ContentFloat, KeyLinear, static_cast<float>(i),
                         {0.1f * i});
    }
}

TEST(EulerRotation, TheExternalIndexTripleStandsInForTheKeysOwnIndicesWhileSet) {
    KeyArray kKeys(ContentRotation, KeyEuler, 1);
    NiEulerRotationKey& kKey = kKeys.At<NiEulerRotationKey>(0);
    FillXAxis(kKey);
    std::uint32_t uiLast = 0;
    // Time 3.5 lies halfway between keys 3 and 4, so the angle is 0.35, the x component is
    // sin(0.175), and the Euler key remembers index 3. uiLast belongs to the outer array of one
    // key and is separate from the axis indices.
    NiQuat q = RotationValueAt(3.5f, kKeys.m_pkKeys, KeyEuler, 1, uiLast, kKeys.Stride());
    EXPECT_NEAR(q.x, std::sin(0.175f), 1e-6f);
    EXPECT_EQ(kKey.m_auiLastIdx[0], 3u);

    std::uint32_t auiTriple[3] = {0, 0, 0};
    {
        // The triple is in force while kScope lives, hence the inner block. The index found for
        // 1.5 goes to auiTriple, and the key's own index keeps the 3 of the earlier call.
        NiEulerIndexScope kScope(auiTriple);
        EXPECT_EQ(NiGetEulerIndexTriple(), auiTriple);
        q = RotationValueAt(1.5f, kKeys.m_pkKeys, KeyEuler, 1, uiLast, kKeys.Stride());
        EXPECT_NEAR(q.x, std::sin(0.075f), 1e-6f);
        EXPECT_EQ(auiTriple[0], 1u);
        EXPECT_EQ(kKey.m_auiLastIdx[0], 3u);
    }
    EXPECT_EQ(NiGetEulerIndexTriple(), nullptr);
    // Axes without keys turn by nothing.
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

// The segment (u, u^2, 0) from (0, 0, 0) to (1, 1, 0): tangents (1, 0, 0) and (1, 2, 0).
void Parabola(KeyArray& kKeys) {
    key_test::SetKey(*kKeys.Key(0), ContentPosition, KeyBezier, 0.0f, {0.0f, 0.0f, 0.0f});
    key_test::SetKey(*kKeys.Key(1), ContentPosition, KeyBezier, 1.0f, {1.0f, 1.0f, 0.0f});
    // The segment is shaped by the outgoing tangent of key 0 and the incoming tangent of key 1;
    // the two outer tangents play no part in it and stay as created.
    kKeys.At<NiPositionBezierKey>(0).m_kOutTangent = NiVec3(1.0f, 0.0f, 0.0f);
    kKeys.At<NiPositionBezierKey>(1).m_kInTangent = NiVec3(1.0f, 2.0f, 0.0f);
    kKeys.FillDerived();
}

NiVec3 Derivative(KeyArray& kKeys, bool bFirst, float fU) {
    // No expected derivative contains a 9, so a function that leaves its output untouched shows.
    NiVec3 kResult(9.0f, 9.0f, 9.0f);
    const KeyOperations& kOps = kKeys.Ops();
    (bFirst ? kOps.m_pfnFirstDerivative : kOps.m_pfnSecondDerivative)(fU, *kKeys.Key(0), *kKeys.Key(1), kResult);
    return kResult;
}

TEST(PositionSegments, DerivativesFollowTheirKind) {
    KeyArray kLine(ContentPosition, KeyLinear, 2);
    key_test::SetKey(*kLine.Key(0), ContentPosition, KeyLinear, 0.0f, {1.0f, 2.0f, 3.0f});
    key_test::SetKey(*kLine.Key(1), ContentPosition, KeyLinear, 1.0f, {2.0f, 4.0f, 6.0f});
    for (KeyKind eKind : {KeyNone, KeyLinear, KeyStep}) {
        // The keys stay the same linear ones throughout; only the operations change with eKind.
        // The linear derivative is the difference of the values, (2, 4, 6) - (1, 2, 3).
        const KeyOperations& kOps = NiGetKeyOperations(ContentPosition, eKind);
        NiVec3 kFirst(9.0f, 9.0f, 9.0f);
        NiVec3 kSecond(9.0f, 9.0f, 9.0f);
        kOps.m_pfnFirstDerivative(0.5f, *kLine.Key(0), *kLine.Key(1), kFirst);
        kOps.m_pfnSecondDerivative(0.5f, *kLine.Key(0), *kLine.Key(1), kSecond);
        // The step kind's first derivative is the linear kind's reversed.
        const NiVec3 kExpected = eKind == KeyNone     ? NiVec3::ZERO
                                 : eKind == KeyLinear ? NiVec3(1.0f, 2.0f, 3.0f)
                                                      : NiVec3(-1.0f, -2.0f, -3.0f);
        EXPECT_EQ(kFirst, kExpected) << eKind;
        EXPECT_EQ(kSecond, NiVec3::ZERO) << eKind;
    }
    KeyArray kCurve(ContentPosition, KeyBezier, 2);
    Parabola(kCurve);
    // The first derivative of (u, u^2, 0) is (1, 2u, 0), so u = 0.25 gives (1, 0.5, 0); the second
    // is (0, 2, 0) whatever u is.
    EXPECT_EQ(Derivative(kCurve, true, 0.0f), NiVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Derivative(kCurve, true, 1.0f), NiVec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(Derivative(kCurve, true, 0.25f), NiVec3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(Derivative(kCurve, false, 0.75f), NiVec3(0.0f, 2.0f, 0.0f));
}

TEST(PositionSegments, MaxCurvatureIsZeroOnStraightPathsAndThePeakOfABend) {
    KeyArray kCurve(ContentPosition, KeyBezier, 2);
    Parabola(kCurve);
    // |d1 x d2| / |d1|^2 = 2 / (1 + 4u^2), largest at u = 0.
    EXPECT_FLOAT_EQ(kCurve.Ops().m_pfnMaxCurvature(kCurve.m_pkKeys, 2), 2.0f);
    // The same bend run backwards, (u, 2u - u^2, 0): 2 / (1 + (2 - 2u)^2), largest at u = 1,
    // the last of the samples.
    KeyArray kReversed(ContentPosition, KeyBezier, 2);
    key_test::SetKey(*kReversed.Key(1), ContentPosition, KeyBezier, 1.0f, {1.0f, 1.0f, 0.0f});
    kReversed.At<NiPositionBezierKey>(0).m_kOutTangent = NiVec3(1.0f, 2.0f, 0.0f);
    kReversed.At<NiPositionBezierKey>(1).m_kInTangent = NiVec3(1.0f, 0.0f, 0.0f);
    kReversed.FillDerived();
    EXPECT_FLOAT_EQ(kReversed.Ops().m_pfnMaxCurvature(kReversed.m_pkKeys, 2), 2.0f);

    KeyArray kStraight(ContentPosition, KeyTcb, 4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The points are 0, 1, 4 and 9 times (1, 2, -1), unevenly spaced on one line: the speed
        // changes but the direction does not, so d1 x d2 vanishes.
        const float f = static_cast<float>(i * i);
        key_test::SetKey(*kStraight.Key(i), ContentPosition, KeyTcb, static_cast<float>(i), {f, 2.0f * f, -f});
    }
    kStraight.FillDerived();
    EXPECT_EQ(kStraight.Ops().m_pfnMaxCurvature(kStraight.m_pkKeys, 4), 0.0f);

    KeyArray kLinear(ContentPosition, KeyLinear, 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        key_test::SetKey(*kLinear.Key(i), ContentPosition, KeyLinear, static_cast<float>(i), {0.0f, 1.0f * i, 0.0f});
    }
    EXPECT_EQ(kLinear.Ops().m_pfnMaxCurvature(kLinear.m_pkKeys, 3), 0.0f);

    // A segment that does not move adds 0, not NaN.
    KeyArray kStill(ContentPosition, KeyBezier, 2);
    key_test::SetKey(*kStill.Key(0), ContentPosition, KeyBezier, 0.0f, {1.0f, 1.0f, 1.0f});
    key_test::SetKey(*kStill.Key(1), ContentPosition, KeyBezier, 1.0f, {1.0f, 1.0f, 1.0f});
    kStill.FillDerived();
    // Both derivatives are zero here, so the plain quotient would be 0 / 0.
    EXPECT_EQ(kStill.Ops().m_pfnMaxCurvature(kStill.m_pkKeys, 2), 0.0f);
}

void ExpectVecNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-6f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-6f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-6f);
}

TEST(PositionSegments, TheFrameBendsTowardTheInsideAndIsFiniteWhereThePathStops) {
    KeyArray kCurve(ContentPosition, KeyBezier, 2);
    Parabola(kCurve);
    // The tangent is the first derivative (1, 0, 0) at unit length, the normal points the way the
    // path bends, along (0, 2, 0), and the binormal is tangent x normal, (0, 0, 1).
    NiPositionFrame kFrame = PositionFrameAt(0.0f, *kCurve.Key(0), *kCurve.Key(1), KeyBezier);
    ExpectVecNear(kFrame.m_kTangent, NiVec3(1.0f, 0.0f, 0.0f));
    ExpectVecNear(kFrame.m_kNormal, NiVec3(0.0f, 1.0f, 0.0f));
    ExpectVecNear(kFrame.m_kBinormal, NiVec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(kFrame.m_fCurvature, 2.0f);
    // At 0.5 the first derivative is (1, 1, 0), so the curvature is 2 / (1 + 4 * 0.25) = 1 and the
    // normal is the tangent turned a quarter to the left.
    kFrame = PositionFrameAt(0.5f, *kCurve.Key(0), *kCurve.Key(1), KeyBezier);
    const float s = std::sqrt(0.5f);
    ExpectVecNear(kFrame.m_kTangent, NiVec3(s, s, 0.0f));
    ExpectVecNear(kFrame.m_kNormal, NiVec3(-s, s, 0.0f));
    ExpectVecNear(kFrame.m_kBinormal, NiVec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(kFrame.m_fCurvature, 1.0f);

    // A gentle bend, (20u, u^2 / 2, 0) with curvature 1/20 at its start, still bends toward
    // its inside: only a curvature of 1e-6 or less counts as straight.
    KeyArray kGentle(ContentPosition, KeyBezier, 2);
    key_test::SetKey(*kGentle.Key(1), ContentPosition, KeyBezier, 1.0f, {20.0f, 0.5f, 0.0f});
    kGentle.At<NiPositionBezierKey>(0).m_kOutTangent = NiVec3(20.0f, 0.0f, 0.0f);
    kGentle.At<NiPositionBezierKey>(1).m_kInTangent = NiVec3(20.0f, 1.0f, 0.0f);
    kGentle.FillDerived();
    kFrame = PositionFrameAt(0.0f, *kGentle.Key(0), *kGentle.Key(1), KeyBezier);
    // |d1 x d2| / |d1|^2 is |(20, 0, 0) x (0, 1, 0)| / 400 = 20 / 400.
    EXPECT_FLOAT_EQ(kFrame.m_fCurvature, 0.05f);
    ExpectVecNear(kFrame.m_kNormal, NiVec3(0.0f, 1.0f, 0.0f));
    ExpectVecNear(kFrame.m_kBinormal, NiVec3(0.0f, 0.0f, 1.0f));

    // Straight segments take a normal perpendicular to the tangent.
    struct StraightCase {
        // The segment runs from the origin, where key 0 is left, to kTo; the other two are the
        // directions expected halfway along it.
        NiVec3 kTo, kNormal, kBinormal;
    };
    // The normals follow (ty, -tx, 0) at unit length: the tangent (1, 0, 0) gives (0, -1, 0), and
    // one along (0, 0.001, 1) gives (1, 0, 0). A tangent straight along z leaves nothing to scale
    // there and takes (0, -1, 0). Each binormal is tangent x normal, for instance (0, 0, 1) x (0,
    // -1, 0) = (1, 0, 0).
    const StraightCase kStraight[] = {{NiVec3(2.0f, 0.0f, 0.0f), NiVec3(0.0f, -1.0f, 0.0f), NiVec3(0.0f, 0.0f, -1.0f)},
                                      {NiVec3(0.0f, 0.0f, 3.0f), NiVec3(0.0f, -1.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f)},
                                      // A tangent component above 1e-6 keeps the normal in the xy plane.
                                      {NiVec3(0.0f, 0.003f, 3.0f), NiVec3(1.0f, 0.0f, 0.0f),
                                       NiVec3(0.0f, 1.0f, -0.001f)},
                                      // Standing still: the tangent is taken along x.
                                      {NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, -1.0f, 0.0f), NiVec3(0.0f, 0.0f, -1.0f)}};
    for (const StraightCase& kCase : kStraight) {
        KeyArray kLine(ContentPosition, KeyLinear, 2);
        key_test::SetKey(*kLine.Key(1), ContentPosition, KeyLinear, 1.0f, {kCase.kTo.x, kCase.kTo.y, kCase.kTo.z});
        kFrame = PositionFrameAt(0.5f, *kLine.Key(0), *kLine.Key(1), KeyLinear);
        EXPECT_EQ(kFrame.m_fCurvature, 0.0f);
        ExpectVecNear(kFrame.m_kNormal, kCase.kNormal);
        ExpectVecNear(kFrame.m_kBinormal, kCase.kBinormal);
        // This covers the segment that stands still too, whose zero derivative has no direction of
        // its own.
        EXPECT_NEAR(kFrame.m_kTangent.Length(), 1.0f, 1e-6f);
    }
}

}  // namespace
