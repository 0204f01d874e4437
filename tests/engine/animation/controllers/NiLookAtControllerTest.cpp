/*
 * Checks how a look-at controller turns its object, how it survives copying and comparing, and how
 * it is read from and written to streams. The behaviour tests build a small scene whose root holds
 * the turning object as child 0 and the watched node as child 1, call AdvanceTo and read the
 * object's rotation columns. After a node moves, RefreshWorld has to run before the next
 * AdvanceTo, so that the new position reaches the world transforms. The stream tests write old
 * file blocks by hand, or send a scene through a round trip, and inspect the loaded controller.
 */
#include "engine/animation/controllers/NiLookAtController.h"

#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/core/scene/NiNode.h"

#include "tests/engine/animation/controllers/OldControllerBytes.h"
#include "tests/support/NifFile.h"

#include <gtest/gtest.h>

namespace {

using namespace old_controller_test;
using test_support::NifFile;
namespace nif = test_support::nif;

void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-5f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-5f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-5f);
}

// A root holding an object whose look-at controller (flip, looking along x) aims at a
// second object.
struct Looking {
    // The root is the one smart pointer to a node here. The two raw pointers stay valid because
    // AddChild makes the root their owner, so they must not be used once spRoot is gone.
    NiPointer<NiNode> spRoot = new NiNode();
    NiNode* pkObject = new NiNode();
    NiNode* pkLookAt = new NiNode();
    NiPointer<NiLookAtController> spController = new NiLookAtController();

    // The order of the AddChild calls matters: the copy and round-trip tests find the object with
    // GetAt(0) and the watched node with GetAt(1). RefreshWorld runs before any AdvanceTo so that
    // the watched node's translation is already in its world transform.
    explicit Looking(const NiVec3& kLookAtAt) {
        pkLookAt->SetTranslate(kLookAtAt);
        spRoot->AddChild(pkObject);
        spRoot->AddChild(pkLookAt);
        spRoot->RefreshWorld(0.0f, false);
        spController->SetLookAtFlags(NiLookAtInterpolator::FLIP_MASK);
        spController->SetLookAt(pkLookAt);
        spController->AttachTo(pkObject);
    }
};

// Column 0 of the rotation is the facing direction and column 1 the up direction. With the node at
// (0, 5, 0) up is z, but with the node at (0, 0, 5) or (0, 0, -5) the facing is parallel to z,
// which cannot serve as up, so y takes its place.
TEST(NiLookAtControllerTest, TurnsTheObjectToFaceTheNodeAndTakesYAsUpStraightBelow) {
    struct Case {
        NiVec3 kLookAtAt;
        NiVec3 kFacing;
        NiVec3 kUp;
    };
    const Case kCases[] = {
        {{0, 0, -5}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, 5}, {0, 0, 1}, {0, 1, 0}},
        {{0, 5, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.kLookAtAt.z);
        Looking kLooking(kCase.kLookAtAt);
        kLooking.spController->AdvanceTo(0.5f);
        ExpectNear(kLooking.pkObject->GetRotate().GetColumn(0), kCase.kFacing);
        ExpectNear(kLooking.pkObject->GetRotate().GetColumn(1), kCase.kUp);
    }
}

// The node is 0.01 away, not exactly at the object, so the check covers a small distance and not
// just zero. The object is first turned by 0.5 about x, because an untouched rotation would
// already be the identity and prove nothing.
TEST(NiLookAtControllerTest, ANodeAtTheObjectsOwnPositionGivesTheIdentity) {
    Looking kLooking(NiVec3(0, 0, 0.01f));
    NiMat33 kTurned;
    kTurned.MakeXRotation(0.5f);
    kLooking.pkObject->SetRotate(kTurned);
    kLooking.spController->AdvanceTo(0.5f);
    EXPECT_EQ(kLooking.pkObject->GetRotate(), NiMat33::IDENTITY);
}

// Both of the first two calls pass 0.5, so the second turn towards x shows that an unchanged time
// does not suppress the update.
TEST(NiLookAtControllerTest, IgnoresTheTimeAndFollowsTheNodeWhileActive) {
    Looking kLooking(NiVec3(0, 5, 0));
    EXPECT_FALSE(kLooking.spController->GetComputeScaledTime());
    kLooking.spController->AdvanceTo(0.5f);
    kLooking.pkLookAt->SetTranslate(NiVec3(5, 0, 0));
    kLooking.spRoot->RefreshWorld(0.0f, false);
    kLooking.spController->AdvanceTo(0.5f);
    ExpectNear(kLooking.pkObject->GetRotate().GetColumn(0), NiVec3(1, 0, 0));

    // The node moves back to the y axis while the controller is inactive. The object still faces
    // x, so nothing was written.
    kLooking.spController->SetActive(false);
    kLooking.pkLookAt->SetTranslate(NiVec3(0, 5, 0));
    kLooking.spRoot->RefreshWorld(0.0f, false);
    kLooking.spController->AdvanceTo(0.75f);
    ExpectNear(kLooking.pkObject->GetRotate().GetColumn(0), NiVec3(1, 0, 0));

    // Active again but with no node to look at, the controller leaves the last rotation alone
    // instead of resetting it.
    kLooking.spController->SetActive(true);
    kLooking.spController->SetLookAt(nullptr);
    kLooking.spController->AdvanceTo(1.0f);
    ExpectNear(kLooking.pkObject->GetRotate().GetColumn(0), NiVec3(1, 0, 0));
}

TEST(NiLookAtControllerTest, ACopyOfTheSceneLooksAtTheCopyOfTheNode) {
    Looking kLooking(NiVec3(0, 5, 0));
    // Duplicating the root copies the object, its controller and the watched node together, so the
    // link can be redirected to the copied node. The pointer comparison below is what proves this,
    // since an equal node elsewhere would also satisfy EqualsObject.
    NiPointer<NiNode> spCopy = NiDynamicCast<NiNode>(kLooking.spRoot->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    auto* pkController = NiDynamicCast<NiLookAtController>(spCopy->GetAt(0)->GetControllers());
    ASSERT_NE(pkController, nullptr);
    EXPECT_EQ(pkController->GetLookAt(), spCopy->GetAt(1));
    EXPECT_EQ(pkController->GetLookAtFlags(), NiLookAtInterpolator::FLIP_MASK);
    EXPECT_TRUE(kLooking.spRoot->EqualsObject(spCopy));

    // Copied alone, it keeps looking at the source's node.
    NiPointer<NiLookAtController> spAlone = NiDynamicCast<NiLookAtController>(kLooking.spController->Duplicate());
    ASSERT_NE(spAlone, nullptr);
    EXPECT_EQ(spAlone->GetLookAt(), kLooking.pkLookAt);
}

// The parent leads to the child, the child to its controller and the controller back to the
// parent. EqualsObject has to finish on this cycle and still report equality.
TEST(NiLookAtControllerTest, AnObjectLookingAtItsOwnParentComparesEqualToItsCopy) {
    NiPointer<NiNode> spParent = new NiNode();
    auto* pkChild = new NiNode();
    spParent->AddChild(pkChild);
    NiPointer<NiLookAtController> spController = new NiLookAtController();
    spController->SetLookAt(spParent);
    spController->AttachTo(pkChild);
    NiPointer<NiNode> spCopy = NiDynamicCast<NiNode>(spParent->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spParent->EqualsObject(spCopy));
}

// Makes pkChild look at pkAt, through a look-at controller or a look-at interpolator.
using LookFrom = void (*)(NiNode* pkChild, NiAVObject* pkAt);

// Both entries set up the same relation by different routes, so the comparison test below runs
// once for the link held by a controller and once for the link held by an interpolator. Entry 0
// must stay the controller, because the trace text is chosen by comparing with it.
const LookFrom kLookFroms[] = {
    [](NiNode* pkChild, NiAVObject* pkAt) {
        NiPointer<NiLookAtController> spController = new NiLookAtController();
        spController->SetLookAt(pkAt);
        spController->AttachTo(pkChild);
    },
    [](NiNode* pkChild, NiAVObject* pkAt) {
        NiPointer<NiTransformController> spController = new NiTransformController();
        spController->SetInterpolator(new NiLookAtInterpolator(pkAt, NiLookAtInterpolator::X_AXIS, false));
        spController->AttachTo(pkChild);
    },
};

TEST(NiLookAtControllerTest, AnObjectLookingAtItsParentDiffersFromOneLookingAtAnotherNode) {
    // The first child looks at its own parent. The second looks at an outside node, whose
    // child looks at a third node that differs: only comparing the first parent with the
    // outside node, and its child's controller or interpolator with the outside child's,
    // tells them apart.
    const auto Parent = [](NiNode* pkChild) {
        NiPointer<NiNode> spParent = new NiNode();
        spParent->AddChild(pkChild);
        return spParent;
    };
    for (LookFrom pfnLookFrom : kLookFroms) {
        SCOPED_TRACE(pfnLookFrom == kLookFroms[0] ? "controller" : "interpolator");
        auto* pkOwnChild = new NiNode();
        NiPointer<NiNode> spOwn = Parent(pkOwnChild);
        pfnLookFrom(pkOwnChild, spOwn);

        // The scale of 3 is the sole planted difference in value. Comparing spOwn with spOther
        // leads to spOwn against spOutside, and from their children to spOwn against spThird,
        // where the scales 1 and 3 differ. Stopping at an earlier pair would wrongly report
        // equality.
        NiPointer<NiNode> spThird = new NiNode();
        spThird->SetScale(3.0f);
        auto* pkOutsideChild = new NiNode();
        NiPointer<NiNode> spOutside = Parent(pkOutsideChild);
        pfnLookFrom(pkOutsideChild, spThird);
        auto* pkOtherChild = new NiNode();
        NiPointer<NiNode> spOther = Parent(pkOtherChild);
        pfnLookFrom(pkOtherChild, spOutside);

        // Asked in both directions, since the walk through the links starts from a different side
        // each time.
        EXPECT_FALSE(spOwn->EqualsObject(spOther));
        EXPECT_FALSE(spOther->EqualsObject(spOwn));
    }
}

class NiLookAtControllerStreamTest : public test_support::EngineStreamTest {};

// The pairs differ in one or two bits each: 0x0005 and 0x0004 differ in the lowest bit alone,
// 0x0002 and 0x0004 in two. Giving both controllers the same flags at the end shows that the flags
// were the whole difference.
TEST(NiLookAtControllerTest, ControllersWithDifferentLookAtFlagsAreNotEqual) {
    struct Case {
        std::uint16_t usMine;
        std::uint16_t usTheirs;
    };
    const Case kCases[] = {
        {0x0000, NiLookAtInterpolator::FLIP_MASK},
        {0x0000, 0x0002},
        {0x0002, 0x0004},
        {0x0005, 0x0004},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.usTheirs);
        NiPointer<NiLookAtController> spMine = new NiLookAtController();
        NiPointer<NiLookAtController> spTheirs = new NiLookAtController();
        spMine->SetLookAtFlags(kCase.usMine);
        spTheirs->SetLookAtFlags(kCase.usTheirs);
        EXPECT_FALSE(spMine->EqualsObject(spTheirs));
        EXPECT_FALSE(spTheirs->EqualsObject(spMine));
        spTheirs->SetLookAtFlags(kCase.usMine);
        EXPECT_TRUE(spMine->EqualsObject(spTheirs));
    }
}

// In the oldest version here, the time controller's word carries both sets of flags: the low four
// bits stay its own and the next eight become the look-at flags. 0x003C splits into 0x000C and
// 0x0003; 0x1FFC shifted right by four is 0x01FF, cut to 0x00FF. At V10_0_1_2 the look-at flags
// have a word of their own, and 0x0105 is kept whole.
TEST_F(NiLookAtControllerStreamTest, FlagsComeFromTheTimeControllersWordInOlderFiles) {
    struct Case {
        std::uint32_t uiVersion;
        std::uint16_t usTimeWord;
        int iOwnFlags;  // -1: none in the file
        std::uint16_t usLookAtFlags;
    };
    const Case kCases[] = {
        {nif::V10_0_1_0, 0x003C, -1, 0x0003},
        // Only eight bits are taken from the old word.
        {nif::V10_0_1_0, 0x1FFC, -1, 0x00FF},
        {nif::V10_0_1_2, 0x000C, 0x0105, 0x0105},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion << " " << kCase.usTimeWord);
        NifFile kFile(kCase.uiVersion, {"NiLookAtController", "NiNode"});
        TimeController(kFile.Begin(0), NONE, NONE, {kCase.usTimeWord, 1.0f, 0.0f, 0.0f, 1.0f});
        // The extra word may be written just for versions that expect it; otherwise the node link
        // after it would be read from the wrong bytes.
        if (kCase.iOwnFlags >= 0) kFile.Bytes().U16(static_cast<std::uint16_t>(kCase.iOwnFlags));
        kFile.Bytes().U32(1);
        Node(kFile.Begin(1), "Seen", NONE);
        ASSERT_TRUE(Load(kFile.End({0, 1}))) << m_kStream.GetErrorText();
        auto* pkController = Top<NiLookAtController>(0);
        ASSERT_NE(pkController, nullptr);
        EXPECT_EQ(pkController->GetLookAtFlags(), kCase.usLookAtFlags);
        EXPECT_EQ(pkController->GetFlags(), 0x000C);
        EXPECT_EQ(pkController->GetLookAt(), Top<NiNode>(1));
        EXPECT_FALSE(pkController->GetComputeScaledTime());
    }
}

// Flags 0x0005 differ from the fixture's setting, so a reader that dropped them would fail
// EqualsObject. The link is then checked by pointer, to show that it leads to the node inside the
// loaded scene.
TEST_F(NiLookAtControllerStreamTest, WritesWhatItReads) {
    Looking kLooking(NiVec3(0, 5, 0));
    kLooking.spController->SetLookAtFlags(0x0005);
    NiPointer<NiNode> spLoaded = test_support::RoundTrip(kLooking.spRoot);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_TRUE(kLooking.spRoot->EqualsObject(spLoaded));
    auto* pkController = NiDynamicCast<NiLookAtController>(spLoaded->GetAt(0)->GetControllers());
    ASSERT_NE(pkController, nullptr);
    EXPECT_EQ(pkController->GetLookAt(), spLoaded->GetAt(1));
}

// Block 1 exists, so the link index is in range; the load fails because that block is float data
// and not a scene object.
TEST_F(NiLookAtControllerStreamTest, ANodeLinkToAnotherClassIsALoadError) {
    NifFile kFile(nif::V10_1_0_103, {"NiLookAtController", "NiFloatData"});
    TimeController(kFile.Begin(0), NONE, NONE).U16(0).U32(1);
    FloatKeys(kFile.Begin(1), {});
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

}  // namespace
