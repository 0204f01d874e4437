/*
 * Tests an interpolator that turns one scene object so that a chosen axis of it points at another
 * object, or away from it, with optional sub-interpolators for position, roll and scale. The
 * geometric tests place nodes, refresh the world transforms, evaluate at one time through a small
 * helper, and read the rotation column by column, column n being the direction the object's axis n
 * takes. The target's place counts in world space, so a refresh has to come between placing it and
 * evaluating. The remaining tests cover failures, finding the target by name, cloning, key ranges,
 * use under a transform controller, the description text and the binary file form.
 */
#include "engine/animation/interpolators/NiLookAtInterpolator.h"

#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/animation/interpolators/PathTestKeys.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// A quarter turn, used as a roll because it carries one axis exactly onto another and so is easy
// to check by columns.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Compares component by component, so a failure names the coordinate that is off. A tolerance of 0
// asks for exact equality.
void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

// A root holding the animated object and the object it looks at.
struct Scene {
    // The smart pointer keeps the root alive, and the root holds the two nodes as children. The
    // raw pointers below are therefore good only as long as the Scene itself.
    NiPointer<NiNode> spRoot = new NiNode();
    NiNode* pkObject = new NiNode();
    NiNode* pkTarget = new NiNode();

    explicit Scene(const NiVec3& kTargetAt, const NiVec3& kObjectAt = NiVec3::ZERO) {
        pkObject->SetName("Object");
        pkTarget->SetName("Target");
        pkObject->SetTranslate(kObjectAt);
        pkTarget->SetTranslate(kTargetAt);
        spRoot->AddChild(pkObject);
        spRoot->AddChild(pkTarget);
        // Runs last, once both nodes are placed and attached, so that their world transforms
        // reflect the translations given above.
        spRoot->RefreshWorld(0.0f, false);
    }
};

// Turns the quaternion into a matrix, so that tests can compare axes directly and need not care
// about the quaternion's sign.
NiMat33 Rotation(const NiQuatTransform& kValue) {
    return NiQuatTransform::RotationMatrix(kValue.GetRotate());
}

// The success check does not stop the test: after a failed evaluation the caller still gets kValue
// and goes on to its own checks.
NiQuatTransform Compute(NiLookAtInterpolator& kLookAt, NiObject* pkControlled, float fTime = 0.5f) {
    NiQuatTransform kValue;
    EXPECT_TRUE(kLookAt.ComputeTransform(fTime, pkControlled, kValue));
    return kValue;
}

TEST(NiLookAtInterpolatorTest, TheChosenAxisPointsAtTheTargetOrAwayFromItWithoutFlip) {
    Scene kScene(NiVec3(4, 3, 1), NiVec3(1, -1, 1));
    // From (1, -1, 1) to (4, 3, 1) is (3, 4, 0), of length 5, which gives the unit direction (0.6,
    // 0.8, 0).
    const NiVec3 kToTarget(0.6f, 0.8f, 0.0f);
    for (std::uint16_t usAxis = 0; usAxis < 3; ++usAxis) {
        for (bool bFlip : {false, true}) {
            SCOPED_TRACE(testing::Message() << "axis " << usAxis << " flip " << bFlip);
            // The loop number serves both as the axis and as the index of the column checked
            // below, so the axis values have to run 0, 1, 2 for x, y, z.
            NiPointer<NiLookAtInterpolator> spLookAt =
                new NiLookAtInterpolator(kScene.pkTarget, static_cast<NiLookAtInterpolator::Axis>(usAxis), bFlip);
            const NiMat33 kRotation = Rotation(Compute(*spLookAt, kScene.pkObject));
            // With flip the axis points towards the target; without it the axis points the
            // opposite way.
            ExpectNear(kRotation.GetColumn(usAxis), bFlip ? kToTarget : -kToTarget);
            // A proper rotation: the columns make a right-handed unit frame.
            ExpectNear(kRotation.GetColumn(0).Cross(kRotation.GetColumn(1)), kRotation.GetColumn(2));
        }
    }
}

TEST(NiLookAtInterpolatorTest, FacingAlongXGivesTheWrittenFrame) {
    Scene kScene(NiVec3(3, 0, 0));
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, false);
    const NiMat33 kRotation = Rotation(Compute(*spLookAt, kScene.pkObject));
    // Away from the target along x, z up, y = up x away.
    ExpectNear(kRotation.GetColumn(0), NiVec3(-1, 0, 0));
    ExpectNear(kRotation.GetColumn(1), NiVec3(0, 0, 1));
    // Completes the right-handed frame: column 0 cross column 1 is (-1, 0, 0) x (0, 0, 1) = (0, 1,
    // 0).
    ExpectNear(kRotation.GetColumn(2), NiVec3(0, 1, 0));
}

// With the target straight along z, a z up reference would be parallel to the direction and fix no
// sideways axis, so y has to take over.
TEST(NiLookAtInterpolatorTest, TargetStraightAboveOrBelowTakesYAsUp) {
    for (float fZ : {5.0f, -5.0f}) {
        SCOPED_TRACE(fZ);
        Scene kScene(NiVec3(0, 0, fZ));
        NiPointer<NiLookAtInterpolator> spLookAt =
            new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, true);
        const NiMat33 kRotation = Rotation(Compute(*spLookAt, kScene.pkObject));
        ExpectNear(kRotation.GetColumn(0), NiVec3(0, 0, fZ > 0 ? 1.0f : -1.0f));
        ExpectNear(kRotation.GetColumn(1), NiVec3(0, 1, 0));
    }
}

// Only a direction within a thousandth of straight up or down (in z) takes y as the up
// reference; a little further off, z still serves, tilted square to the direction.
TEST(NiLookAtInterpolatorTest, YServesAsUpOnlyWithinAThousandthOfStraightUpOrDown) {
    struct Case {
        float fZ;
        bool bYUp;
    };
    // The limit lies at 0.999: 0.9995 is 0.0005 short of 1 and takes y, while 0.995 is 0.005 short
    // and keeps z. The negative rows show that the sign of z does not matter.
    const Case kCases[] = {{0.9995f, true}, {0.995f, false}, {-0.9995f, true}, {-0.995f, false}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.fZ);
        // Chosen so that the direction has length 1 with exactly the wanted z. For 0.995 it is the
        // square root of 0.009975, about 0.0999.
        const float fAcross = std::sqrt(1.0f - kCase.fZ * kCase.fZ);
        const NiVec3 kDirection(fAcross, 0.0f, kCase.fZ);
        // The factor of 5 keeps the target far beyond the smallest usable distance, so only the
        // angle decides the outcome. It also shows that the limit applies to the normalised
        // direction.
        Scene kScene(kDirection * 5.0f);
        NiPointer<NiLookAtInterpolator> spLookAt =
            new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, true);
        const NiMat33 kRotation = Rotation(Compute(*spLookAt, kScene.pkObject));
        ExpectNear(kRotation.GetColumn(0), kDirection, 1e-4f);
        // When z serves, column 1 is z less its part along the direction: (0, 0, 1) - fZ *
        // (fAcross, 0, fZ) = fAcross * (-fZ, 0, fAcross), which normalises to the vector expected
        // here. When y serves, it is already square to the direction, which has no y part.
        ExpectNear(kRotation.GetColumn(1), kCase.bYUp ? NiVec3(0, 1, 0) : NiVec3(-kCase.fZ, 0.0f, fAcross), 1e-4f);
    }
}

// Nearer than the square root of 0.001 the target gives no direction and the rotation is
// the identity; just beyond that the axis already points at it.
TEST(NiLookAtInterpolatorTest, ATargetFacesFromJustBeyondTheSmallestDistance) {
    struct Case {
        float fDistance;
        bool bFaces;
    };
    // The limit is about 0.0316. Squared, 0.03 gives 0.0009, under 0.001, while 0.034 gives
    // 0.001156, just over it.
    const Case kCases[] = {{0.03f, false}, {0.034f, true}, {0.05f, true}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.fDistance);
        Scene kScene(NiVec3(0.0f, kCase.fDistance, 0.0f));
        NiPointer<NiLookAtInterpolator> spLookAt =
            new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, true);
        const NiMat33 kRotation = Rotation(Compute(*spLookAt, kScene.pkObject));
        if (kCase.bFaces) {
            ExpectNear(kRotation.GetColumn(0), NiVec3(0, 1, 0));
        } else {
            EXPECT_EQ(kRotation, NiMat33::IDENTITY);
        }
    }
}

TEST(NiLookAtInterpolatorTest, TargetAtTheObjectsOwnPositionGivesTheIdentityWithoutRoll) {
    // The two are 0.01 apart, not in exactly the same place. The square, 0.0001, is below the
    // 0.001 limit, so there is still no direction to face.
    Scene kScene(NiVec3(2, 2, 2), NiVec3(2, 2, 2.01f));
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::Y_AXIS, false);
    // A quarter roll would show plainly in the result, so getting the identity proves that the
    // roll is skipped when there is no direction.
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL, new NiFloatInterpolator(kHalfPi));
    const NiQuatTransform kValue = Compute(*spLookAt, kScene.pkObject);
    EXPECT_EQ(Rotation(kValue), NiMat33::IDENTITY);
}

// Parts that nothing animates are left unset in the output, not filled with the object's current
// values; the validity checks tell the two apart.
TEST(NiLookAtInterpolatorTest, WithoutSubInterpolatorsOnlyTheRotationIsProduced) {
    Scene kScene(NiVec3(0, 5, 0));
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, false);
    const NiQuatTransform kValue = Compute(*spLookAt, kScene.pkObject);
    EXPECT_TRUE(kValue.IsRotateValid());
    EXPECT_FALSE(kValue.IsTranslateValid());
    EXPECT_FALSE(kValue.IsScaleValid());
    // The result depends on where the target is as well as on the time, so an unchanged time is no
    // reason to skip an update.
    EXPECT_TRUE(spLookAt->NeedsEveryUpdate());
}

TEST(NiLookAtInterpolatorTest, SubInterpolatorsGiveThePositionTheRollAndTheScale) {
    // The object's own translation (10, 0, 0) gives way to the animated position.
    Scene kScene(NiVec3(0, 5, 0), NiVec3(10, 0, 0));
    // Same target, axis and flip as the one below but without sub-interpolators, so it supplies
    // the unrolled frame to compare with.
    NiPointer<NiLookAtInterpolator> spPlain = new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, true);
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, true);
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::TRANSLATION, new NiPoint3Interpolator(NiVec3::ZERO));
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL, new NiFloatInterpolator(kHalfPi));
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE, new NiFloatInterpolator(2.0f));
    const NiQuatTransform kValue = Compute(*spLookAt, kScene.pkObject);
    ExpectNear(kValue.GetTranslate(), NiVec3::ZERO, 0.0f);
    EXPECT_EQ(kValue.GetScale(), 2.0f);
    // A quarter roll about the object's z: x becomes the unrolled y, y the unrolled -x.
    const NiMat33 kRolled = Rotation(kValue);
    // Puts the object where the animated position had it, so both evaluations look from the same
    // point. No world refresh follows, so the check on column 0 below holds only if the
    // interpolator uses the object's own translation and not its stored world position; from the
    // old place at (10, 0, 0) the direction would not be (0, 1, 0).
    kScene.pkObject->SetTranslate(NiVec3::ZERO);
    const NiMat33 kUnrolled = Rotation(Compute(*spPlain, kScene.pkObject));
    ExpectNear(kUnrolled.GetColumn(0), NiVec3(0, 1, 0));
    // The roll turns about the object's z although x is the looking axis, so a rolled x no longer
    // points at the target. Here x goes from (0, 1, 0) to (0, 0, 1).
    ExpectNear(kRolled.GetColumn(0), kUnrolled.GetColumn(1));
    ExpectNear(kRolled.GetColumn(1), -kUnrolled.GetColumn(0));
    ExpectNear(kRolled.GetColumn(2), kUnrolled.GetColumn(2));
}

// The parent is turned, moved and scaled, so a result given in world space, or a direction
// measured from the object's local translation alone, would fail.
TEST(NiLookAtInterpolatorTest, UnderAParentTheRotationIsRelativeToTheParent) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkParent = new NiNode();
    auto* pkObject = new NiNode();
    auto* pkTarget = new NiNode();
    NiMat33 kTurn;
    kTurn.MakeZRotation(0.7f);
    pkParent->SetRotate(kTurn);
    pkParent->SetTranslate(NiVec3(10, 0, 0));
    // The scale doubles the object's offset, which puts it 2 units from the parent's origin in the
    // world instead of 1 and so changes the direction to the target.
    pkParent->SetScale(2.0f);
    pkObject->SetTranslate(NiVec3(1, 0, 0));
    pkTarget->SetTranslate(NiVec3(-5, 7, 3));
    spRoot->AddChild(pkParent);
    pkParent->AddChild(pkObject);
    spRoot->AddChild(pkTarget);
    spRoot->RefreshWorld(0.0f, false);

    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(pkTarget, NiLookAtInterpolator::Z_AXIS, true);
    // The output is relative to the parent, so the parent's turn is multiplied in front to get the
    // world rotation. The parent's scale is left out because it does not change where the axes
    // point.
    const NiMat33 kWorld = kTurn * Rotation(Compute(*spLookAt, pkObject));
    NiVec3 kToTarget = pkTarget->GetWorldTranslate() - pkObject->GetWorldTranslate();
    Vector3Normalise(kToTarget);
    ExpectNear(kWorld.GetColumn(2), kToTarget);
}

TEST(NiLookAtInterpolatorTest, FailuresUnsetTheTransform) {
    Scene kScene(NiVec3(0, 5, 0));
    // No target: every part of the output unset.
    NiPointer<NiLookAtInterpolator> spNoTarget = new NiLookAtInterpolator(nullptr, NiLookAtInterpolator::X_AXIS, false);
    // Starts with all three parts set, so finding it invalid afterwards shows that the failed call
    // cleared it.
    NiQuatTransform kValue(NiVec3(1, 1, 1), NiQuat::IDENTITY, 1.0f);
    EXPECT_FALSE(spNoTarget->ComputeTransform(0.5f, kScene.pkObject, kValue));
    EXPECT_TRUE(kValue.IsInvalid());

    // A sub-interpolator with nothing to give.
    struct Case {
        NiLookAtInterpolator::SubInterpolator eWhich;
        NiInterpolator* pkFailing;
    };
    // Built without a value or keys, these have nothing to return at any time. The table holds raw
    // pointers, and the loop takes ownership of one per round.
    const Case kCases[] = {{NiLookAtInterpolator::TRANSLATION, new NiPoint3Interpolator()},
                           {NiLookAtInterpolator::ROLL, new NiFloatInterpolator()},
                           {NiLookAtInterpolator::SCALE, new NiFloatInterpolator()}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.eWhich);
        // Takes hold of the sub-interpolator before it is handed over, and releases it at the end
        // of the round.
        NiPointer<NiInterpolator> spFailing = kCase.pkFailing;
        NiPointer<NiLookAtInterpolator> spLookAt =
            new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, false);
        spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE, new NiFloatInterpolator(3.0f));
        // A successful evaluation first, at another time, leaves a valid transform inside the
        // interpolator. Without it, the last check of the loop could pass on a transform that was
        // never set.
        Compute(*spLookAt, kScene.pkObject, 0.25f);
        spLookAt->SetSubInterpolator(kCase.eWhich, spFailing);
        NiQuatTransform kOut;
        EXPECT_FALSE(spLookAt->ComputeTransform(0.5f, kScene.pkObject, kOut));
        // Looks at the transform the interpolator keeps, not at kOut: a failure must not leave the
        // value from time 0.25 behind.
        EXPECT_TRUE(spLookAt->GetTransform().IsInvalid());
    }
}

TEST(NiLookAtInterpolatorTest, TargetsResolveByNameAndDetachToTheirName) {
    Scene kScene(NiVec3(0, 5, 0));
    NiPointer<NiDefaultAVObjectPalette> spPalette = new NiDefaultAVObjectPalette(kScene.spRoot);

    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator();
    // Resolving fails in three ways before it succeeds: with no name set, with a name the palette
    // does not know, and with no palette.
    EXPECT_FALSE(spLookAt->ResolveTargets(spPalette));
    spLookAt->SetLookAtName("Nobody");
    EXPECT_FALSE(spLookAt->ResolveTargets(spPalette));
    EXPECT_EQ(spLookAt->GetLookAt(), nullptr);
    spLookAt->SetLookAtName("Target");
    EXPECT_FALSE(spLookAt->ResolveTargets(nullptr));
    EXPECT_TRUE(spLookAt->ResolveTargets(spPalette));
    EXPECT_EQ(spLookAt->GetLookAt(), kScene.pkTarget);

    // A copy shares the target but not the name, until it is detached.
    NiPointer<NiLookAtInterpolator> spCopy = NiDynamicCast<NiLookAtInterpolator>(spLookAt->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->GetLookAt(), kScene.pkTarget);
    EXPECT_EQ(spCopy->GetLookAtName(), nullptr);
    // Detaching swaps the pointer for the target's name, which is how the copy gets the name it
    // lacked. The link can then be resolved again through a palette.
    EXPECT_TRUE(spCopy->DetachTargets());
    EXPECT_EQ(spCopy->GetLookAt(), nullptr);
    EXPECT_STREQ(spCopy->GetLookAtName(), "Target");
    EXPECT_TRUE(spCopy->ResolveTargets(spPalette));
    EXPECT_EQ(spCopy->GetLookAt(), kScene.pkTarget);

    // Detached without a target, the name goes as well.
    NiPointer<NiLookAtInterpolator> spNameOnly = new NiLookAtInterpolator();
    spNameOnly->SetLookAtName("Target");
    // The name is taken from the target, so with no target there is nothing to keep: the call
    // reports false and even a name set by hand is lost.
    EXPECT_FALSE(spNameOnly->DetachTargets());
    EXPECT_EQ(spNameOnly->GetLookAtName(), nullptr);
}

TEST(NiLookAtInterpolatorTest, ACopyLooksAtTheCopyOfItsTargetWhenBothAreCopiedTogether) {
    Scene kScene(NiVec3(0, 5, 0));
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, false);
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL, new NiFloatInterpolator(1.0f));

    // One context shared by both clone calls is what ties the copied interpolator to the copied
    // target. FinishClone is called on the original, after both copies exist.
    NiCloneContext kTogether;
    NiPointer<NiObject> spTargetCopy = kScene.pkTarget->MakeClone(kTogether);
    NiPointer<NiLookAtInterpolator> spCopy = static_cast<NiLookAtInterpolator*>(spLookAt->MakeClone(kTogether));
    spLookAt->FinishClone(kTogether);
    EXPECT_EQ(spCopy->GetLookAt(), spTargetCopy);
    ASSERT_NE(spCopy->GetSubInterpolator(NiLookAtInterpolator::ROLL), nullptr);
    // Sub-interpolators are copied, not shared, so changing the copy's roll leaves the original's
    // alone.
    EXPECT_NE(spCopy->GetSubInterpolator(NiLookAtInterpolator::ROLL), spLookAt->GetSubInterpolator(NiLookAtInterpolator::ROLL));

    // A fresh context knows of no copy of the target, so the new interpolator goes on looking at
    // the original one.
    NiCloneContext kAlone;
    NiPointer<NiLookAtInterpolator> spAlone = static_cast<NiLookAtInterpolator*>(spLookAt->MakeClone(kAlone));
    spLookAt->FinishClone(kAlone);
    EXPECT_EQ(spAlone->GetLookAt(), kScene.pkTarget);
}

TEST(NiLookAtInterpolatorTest, KeyRangesComeFromTheSubInterpolatorsThatMove) {
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator();
    // Starting from -1 shows that the call really writes zeros when there are no
    // sub-interpolators.
    float fStart = -1.0f;
    float fEnd = -1.0f;
    spLookAt->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    EXPECT_EQ(fEnd, 0.0f);

    spLookAt->SetSubInterpolator(NiLookAtInterpolator::TRANSLATION,
                                 new NiPoint3Interpolator(path_test::LinearPath({{1.0f, {0, 0, 0}}, {2.0f, {1, 0, 0}}})));
    // A single key makes a range of one time, which counts for nothing.
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL,
                                 new NiFloatInterpolator(path_test::LinearFloats({{0.0f, 1.0f}, {0.0f, 1.0f}})));
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE,
                                 new NiFloatInterpolator(path_test::LinearFloats({{1.5f, 1.0f}, {3.0f, 2.0f}})));
    spLookAt->GetKeyTimeRange(fStart, fEnd);
    // The range is the union of 1 to 2 from the translation and 1.5 to 3 from the scale. The
    // roll's keys, both at time 0, do not pull the start down to 0.
    EXPECT_EQ(fStart, 1.0f);
    EXPECT_EQ(fEnd, 3.0f);

    // Each sub-interpolator gets keys at both ends.
    spLookAt->EnsureTimeRange(0.5f, 3.0f);
    auto* pkTranslation = static_cast<NiPoint3Interpolator*>(spLookAt->GetSubInterpolator(NiLookAtInterpolator::TRANSLATION));
    // The translation had keys at 1 and 2; new ones at 0.5 and 3 make four.
    EXPECT_EQ(pkTranslation->GetKeyCount(0), 4u);

    // A range copy cuts every sub-interpolator to the range, moved to start at 0.
    NiPointer<NiLookAtInterpolator> spCopy = NiDynamicCast<NiLookAtInterpolator>(spLookAt->MakeRangeCopy(1.0f, 2.0f));
    ASSERT_NE(spCopy, nullptr);
    spCopy->GetKeyTimeRange(fStart, fEnd);
    EXPECT_EQ(fStart, 0.0f);
    // Cutting at 1 and 2 and moving the start to 0 gives a range of 0 to 1.
    EXPECT_EQ(fEnd, 1.0f);
    EXPECT_NE(spCopy->GetSubInterpolator(NiLookAtInterpolator::SCALE), spLookAt->GetSubInterpolator(NiLookAtInterpolator::SCALE));

    // Constant keys collapse in every sub-interpolator.
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE,
                                 new NiFloatInterpolator(path_test::LinearFloats({{0.0f, 2.0f}, {1.0f, 2.0f}})));
    spLookAt->CollapseConstantKeys();
    auto* pkScale = static_cast<NiFloatInterpolator*>(spLookAt->GetSubInterpolator(NiLookAtInterpolator::SCALE));
    // Two keys with the same value 2 carry no motion, so the key data is dropped and the value
    // lives on as the pose value.
    EXPECT_EQ(pkScale->GetKeyData(), nullptr);
    EXPECT_EQ(pkScale->GetPoseValue(), 2.0f);
}

// Both advances go to time 0.5, so a controller that skipped work for an unchanged time would
// leave the object facing the old place.
TEST(NiLookAtInterpolatorTest, ATransformControllerFollowsAMovingTargetWhileTheTimeStandsStill) {
    Scene kScene(NiVec3(0, 5, 0));
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetInterpolator(new NiLookAtInterpolator(kScene.pkTarget, NiLookAtInterpolator::X_AXIS, true));
    spController->SetKeyRange(0.0f, 1.0f);
    spController->AttachTo(kScene.pkObject);
    spController->AdvanceTo(0.5f);
    ExpectNear(kScene.pkObject->GetRotate().GetColumn(0), NiVec3(0, 1, 0));

    kScene.pkTarget->SetTranslate(NiVec3(5, 0, 0));
    // Brings the target's world position up to date with its new translation before the second
    // advance.
    kScene.spRoot->RefreshWorld(0.0f, false);
    spController->AdvanceTo(0.5f);
    ExpectNear(kScene.pkObject->GetRotate().GetColumn(0), NiVec3(1, 0, 0));
}

// The links run in a circle: parent, child, controller, interpolator and back to the parent.
// Copying and comparing must both come to an end, and the copied interpolator must look at the
// copied parent.
TEST(NiLookAtInterpolatorTest, AnObjectLookingAtItsOwnParentComparesEqualToItsCopy) {
    NiPointer<NiNode> spParent = new NiNode();
    auto* pkChild = new NiNode();
    pkChild->SetTranslate(NiVec3(1, 0, 0));
    spParent->AddChild(pkChild);
    NiPointer<NiTransformController> spController = new NiTransformController();
    spController->SetInterpolator(new NiLookAtInterpolator(spParent, NiLookAtInterpolator::X_AXIS, false));
    spController->AttachTo(pkChild);

    NiPointer<NiNode> spCopy = NiDynamicCast<NiNode>(spParent->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    auto* pkChildCopy = NiDynamicCast<NiNode>(spCopy->GetAt(0));
    ASSERT_NE(pkChildCopy, nullptr);
    auto* pkControllerCopy = NiDynamicCast<NiTransformController>(pkChildCopy->GetControllers());
    ASSERT_NE(pkControllerCopy, nullptr);
    auto* pkLookAtCopy = NiDynamicCast<NiLookAtInterpolator>(pkControllerCopy->GetInterpolator());
    ASSERT_NE(pkLookAtCopy, nullptr);
    EXPECT_EQ(pkLookAtCopy->GetLookAt(), spCopy);
    // Original and copy look at different objects, each at its own parent, and must still count as
    // equal.
    EXPECT_TRUE(spParent->EqualsObject(spCopy));
}

TEST(NiLookAtInterpolatorTest, DescribesTheTargetTheTransformAndTheSubInterpolators) {
    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator();
    spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE, new NiFloatInterpolator(2.0f));
    NiDescription kLines;
    spLookAt->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // Copies the lines into strings before the description is freed, because they are searched
    // afterwards.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.ElementAt(i));
    NiFreeDescription(kLines);
    // Matches the start of a line only: rfind with position 0 tests no later place. This lets the
    // target line be found whatever value follows the equals sign.
    const auto Has = [&](const std::string& kText) {
        for (const std::string& kLine : kTexts) {
            if (kLine.rfind(kText, 0) == 0) return true;
        }
        return false;
    };
    EXPECT_TRUE(Has("--- NiLookAtInterpolator ---"));
    EXPECT_TRUE(Has("m_pkLookAt = "));
    EXPECT_TRUE(Has("--- NiQuatTransform ---"));
    EXPECT_TRUE(Has("--- NiFloatInterpolator ---"));
}

class NiLookAtInterpolatorStreamTest : public test_support::EngineStreamTest {
protected:
    // A node "Target", then a look-at interpolator (flip, axis y) aimed at it by link and
    // by name, with a translation sub-interpolator; `pcTargetClass` replaces the node.
    static test_support::NifBytes File(const char* pcTargetClass = "NiNode") {
        // Block 0 is the target, block 1 the look-at interpolator and block 2 its translation
        // sub-interpolator; the links written below use these numbers.
        NifFile kFile(nif::V20_0_0_4, {pcTargetClass, "NiLookAtInterpolator", "NiPoint3Interpolator"}, {}, true);
        if (std::string(pcTargetClass) == "NiNode") {
            kFile.Begin(0);
            kFile.Named("Target").U16(0x000E).F32(1).F32(2).F32(3);
            // Writes a 3x3 identity matrix: i % 4 is 0 at 0, 4 and 8, the diagonal entries.
            for (int i = 0; i < 9; ++i) kFile.Bytes().F32(i % 4 == 0 ? 1.0f : 0.0f);
            kFile.Bytes().F32(1).U32(0).U32(nif::NONE).U32(0).U32(0);
        } else {
            kFile.Begin(0).U32(0);
        }
        // 0x0003 holds flip and axis y in one field. The 0 after it links to block 0, and the name
        // follows.
        kFile.Begin(1).U16(0x0003).U32(0).Name("Target");
        // The stored transform: translation (1, 2, 3), an identity quaternion with w first, and
        // scale 1.5.
        kFile.Bytes().F32(1).F32(2).F32(3).F32(1).F32(0).F32(0).F32(0).F32(1.5f);
        // Sub-interpolator links in the order translation, roll, scale; only the first leads to a
        // block.
        kFile.Bytes().U32(2).U32(nif::NONE).U32(nif::NONE);
        // A pose value of (4, 5, 6) and no link to key data.
        kFile.Begin(2).F32(4).F32(5).F32(6).U32(nif::NONE);
        // Names blocks 0 and 1 as top-level objects, which is why the test below can fetch both by
        // index; block 2 is reached through its owner.
        return kFile.End({0, 1});
    }
};

TEST_F(NiLookAtInterpolatorStreamTest, ReadsItsTargetNameTransformAndPartsAndWritesTheSameBytes) {
    const test_support::NifBytes kBytes = File();
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    auto* pkNode = Top<NiNode>(0);
    auto* pkLookAt = Top<NiLookAtInterpolator>(1);
    ASSERT_NE(pkNode, nullptr);
    ASSERT_NE(pkLookAt, nullptr);
    EXPECT_TRUE(pkLookAt->GetFlip());
    EXPECT_EQ(pkLookAt->GetAxis(), NiLookAtInterpolator::Y_AXIS);
    EXPECT_EQ(pkLookAt->GetLookAt(), pkNode);
    EXPECT_STREQ(pkLookAt->GetLookAtName(), "Target");
    EXPECT_EQ(pkLookAt->GetTransform().GetScale(), 1.5f);
    auto* pkTranslation = NiDynamicCast<NiPoint3Interpolator>(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::TRANSLATION));
    ASSERT_NE(pkTranslation, nullptr);
    EXPECT_EQ(pkTranslation->GetPoseValue(), NiVec3(4, 5, 6));
    EXPECT_EQ(pkLookAt->GetSubInterpolator(NiLookAtInterpolator::ROLL), nullptr);
    // Saves the same two objects in the order they were loaded, so a field that is dropped,
    // reordered or changed on the way through shows up as differing bytes.
    EXPECT_EQ(test_support::SaveToBytes({pkNode, pkLookAt}), kBytes.Bytes());
}

// The link to block 0 is itself in range, but the object there is float key data and cannot be
// looked at, so loading must fail with the damaged-stream error.
TEST_F(NiLookAtInterpolatorStreamTest, ATargetThatIsNotASceneObjectIsALoadError) {
    EXPECT_FALSE(Load(File("NiFloatData")));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
