/*
 * Checks that a roll controller turns its target about Z by the angle its float keys give for the
 * advanced time. Rolled joins a new node, a controller and the keys. A test then calls AdvanceTo
 * and compares the node's rotation with an expected matrix. The stream test saves and reloads a
 * controller and compares the two.
 */
#include "engine/animation/controllers/NiRollController.h"

#include "engine/core/scene/NiNode.h"

#include "tests/engine/animation/interpolators/PathTestKeys.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

void ExpectRows(const NiMat33& kActual, const NiMat33& kExpected) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(kActual.GetEntry(r, c), kExpected.GetEntry(r, c), 1e-6f) << r << c;
    }
}

// An active clamped controller over [0, 1] rolling a new node by the keys' angle.
struct Rolled {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<NiRollController> spController = new NiRollController();

    explicit Rolled(NiFloatData* pkAngles) {
        spController->SetFloatData(pkAngles);
        spController->SetKeyRange(0.0f, 1.0f);
        spController->AttachTo(spNode);
    }
};

TEST(NiRollControllerTest, AConstantQuarterTurnRollsTheIdentityAboutZ) {
    Rolled kRolled(path_test::ConstantPercentage(kHalfPi));
    kRolled.spController->AdvanceTo(0.5f);
    ExpectRows(kRolled.spNode->GetRotate(), NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1));
}

TEST(NiRollControllerTest, RollsOnTopOfTheRotationTheObjectHoldsOncePerTime) {
    // The keys run from 0 to pi over one second, so time 0.5 gives pi / 2, a quarter turn.
    Rolled kRolled(path_test::LinearFloats({{0.0f, 0.0f}, {1.0f, 2.0f * kHalfPi}}));
    NiMat33 kTurned;
    kTurned.MakeXRotation(0.3f);
    kRolled.spNode->SetRotate(kTurned);
    kRolled.spController->AdvanceTo(0.5f);
    // The roll stands on the right of the held rotation. Swapping the factors gives another
    // matrix, because X and Z turns do not commute.
    const NiMat33 kExpected = kTurned * NiMat33(0, -1, 0, 1, 0, 0, 0, 0, 1);
    ExpectRows(kRolled.spNode->GetRotate(), kExpected);
    // The same time again rolls no further.
    kRolled.spController->AdvanceTo(0.5f);
    ExpectRows(kRolled.spNode->GetRotate(), kExpected);
}

TEST(NiRollControllerTest, WithoutKeysOrTargetNothingTurns) {
    Rolled kNoData(nullptr);
    kNoData.spController->AdvanceTo(0.5f);
    EXPECT_EQ(kNoData.spNode->GetRotate(), NiMat33::IDENTITY);
    // Data without keys must act like no data at all: the update leaves the identity untouched.
    Rolled kEmpty(new NiFloatData());
    kEmpty.spController->AdvanceTo(0.5f);
    EXPECT_EQ(kEmpty.spNode->GetRotate(), NiMat33::IDENTITY);

    NiPointer<NiRollController> spLoose = new NiRollController();
    spLoose->SetFloatData(path_test::ConstantPercentage(1.0f));
    spLoose->AdvanceTo(0.5f);
    EXPECT_FALSE(spLoose->HasValidTarget());
    EXPECT_TRUE(kEmpty.spController->HasValidTarget());
    EXPECT_TRUE(kEmpty.spController->DrivesTransform());
}

class NiRollControllerStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiRollControllerStreamTest, WritesWhatItReads) {
    Rolled kRolled(path_test::LinearFloats({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // Without a target, the saved controller has no link to the node.
    kRolled.spController->SetTarget(nullptr);
    NiPointer<NiRollController> spLoaded = test_support::RoundTrip(kRolled.spController);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(kRolled.spController->EqualsObject(spLoaded));
    ASSERT_NE(spLoaded->GetFloatData(), nullptr);
    EXPECT_EQ(spLoaded->GetFloatData()->GetNumKeys(), 2u);
}

}  // namespace
