/*
 * Pins down how a node with two children and a splitting plane orders those children for a camera,
 * and how the plane behaves under transforms, copying and loading. A plane with normal n and
 * constant c holds the points p where n dot p = c. The cases that ask for a camera side or the
 * world plane set the model plane first and then call RefreshWorld, because the world plane is
 * derived from the model plane and the node's transform. The stream cases write a file by hand,
 * with the plane's four floats after the child links.
 */
#include "engine/core/scene/NiBSPNode.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/scene/NiCameraView.h"

#include "tests/engine/core/scene/SceneStreamFixture.h"
#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

namespace {

using scene_test::SceneFile;
using scene_test::TestLeaf;
using test_support::NifBytes;
using namespace scene_test::versions;

// The rotation's columns are direction, up and right, with up fixed at +Y. The direction must be a
// unit vector at right angles to Y; one along Y would make the cross product zero and leave no
// valid rotation.
NiCameraView CameraAt(const NiVec3& kPosition, const NiVec3& kDirection = NiVec3(1, 0, 0)) {
    NiCameraView kCamera;
    kCamera.m_kWorld.m_kTranslate = kPosition;
    kCamera.m_kWorld.m_kRotate.SetColumns(kDirection, NiVec3(0, 1, 0), kDirection.Cross(NiVec3(0, 1, 0)));
    return kCamera;
}

TEST(NiBSPNodeTest, TheChildOnTheCamerasSideGoesSecond) {
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    spBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 0.0f));
    spBSP->RefreshWorld(0.0f, false);
    const std::uint32_t uiBelow = spBSP->GetCameraSide(CameraAt(NiVec3(0, 0, -2)));
    const std::uint32_t uiAbove = spBSP->GetCameraSide(CameraAt(NiVec3(0, 0, 2)));
    EXPECT_EQ(uiBelow, 2u);
    EXPECT_EQ(uiAbove, 1u);
    // The side number selects the child to visit first: from z = -2 the side is 2 and child 1
    // leads, from z = 2 the side is 1 and child 0 leads.
    EXPECT_EQ(NiBSPNode::GetFirstChildForSide(uiBelow), 1u);
    EXPECT_EQ(NiBSPNode::GetFirstChildForSide(uiAbove), 0u);
}

TEST(NiBSPNodeTest, ACameraOnThePlaneIsPlacedByItsViewDirection) {
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    spBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 0.0f));
    spBSP->RefreshWorld(0.0f, false);
    // At (3, 0, 0) the distance to the plane z = 0 is 0, so the position cannot decide. The dot
    // product of view direction and normal does: -1 gives side 2, 1 gives side 1, and 0, a view
    // along the plane, gives side 0.
    EXPECT_EQ(spBSP->GetCameraSide(CameraAt(NiVec3(3, 0, 0), NiVec3(0, 0, -1))), 2u);
    EXPECT_EQ(spBSP->GetCameraSide(CameraAt(NiVec3(3, 0, 0), NiVec3(0, 0, 1))), 1u);
    EXPECT_EQ(spBSP->GetCameraSide(CameraAt(NiVec3(3, 0, 0), NiVec3(1, 0, 0))), 0u);
}

TEST(NiBSPNodeTest, ACameraOnAPlaneAwayFromTheOriginIsPlacedByItsViewDirectionAlone) {
    struct Case {
        float fConstant;
        NiVec3 kDirection;
        std::uint32_t uiSide;
    };
    // A direction has no position, so the plane constant must stay out of its test. With constant
    // 5 and direction +Z the dot product is 1, side 1; subtracting the constant would give -4 and
    // wrongly side 2. The sideways view would likewise turn from 0 into -5.
    for (const Case& kCase : {Case{5.0f, NiVec3(0, 0, 1), 1u}, Case{5.0f, NiVec3(0, 0, -1), 2u},
                              Case{5.0f, NiVec3(1, 0, 0), 0u}, Case{-5.0f, NiVec3(0, 0, -1), 2u},
                              Case{-5.0f, NiVec3(0, 0, 1), 1u}}) {
        NiPointer<NiBSPNode> spBSP = new NiBSPNode();
        spBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), kCase.fConstant));
        spBSP->RefreshWorld(0.0f, false);
        EXPECT_EQ(spBSP->GetCameraSide(CameraAt(NiVec3(3, 0, kCase.fConstant), kCase.kDirection)), kCase.uiSide)
            << kCase.fConstant << " looking along " << kCase.kDirection.x << "," << kCase.kDirection.y << ","
            << kCase.kDirection.z;
    }
}

TEST(NiBSPNodeTest, TheWorldPlaneFollowsTheNodesTransform) {
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    spBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 1.0f));
    NiMat33 kTurn;
    kTurn.MakeXRotation(NiHalfPi);
    spBSP->SetRotate(kTurn);
    spBSP->SetTranslate(NiVec3(0, 5, 0));
    spBSP->SetScale(2.0f);
    spBSP->RefreshWorld(0.0f, false);
    const NiPlaneEq& kWorld = spBSP->GetWorldPlane();
    const NiVec3 kNormal = kTurn.MulVec(NiVec3(0, 0, 1));
    EXPECT_TRUE(kWorld.m_kNormal.Equals(kNormal));
    // A model point p lands at scale * R * p + translation, so the world constant is scale * 1
    // plus the normal's dot product with the translation. The quarter turn about X puts the normal
    // along the Y axis, which makes the shift of 5 along Y count.
    EXPECT_FLOAT_EQ(kWorld.m_fConstant, kNormal.Dot(NiVec3(0, 5, 0)) + 2.0f);
}

TEST(NiBSPNodeTest, ItHasExactlyTwoSlotsAndRefusesAThirdChild) {
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    EXPECT_EQ(spBSP->GetChildCapacity(), 2u);
    EXPECT_TRUE(spBSP->AddChild(new TestLeaf()));
    EXPECT_TRUE(spBSP->AddChild(new TestLeaf()));
    // The third leaf starts under another parent, so that a refused insertion can be seen to leave
    // it there. Detaching it before checking for a free slot would lose it from both nodes.
    NiPointer<NiNode> spOldParent = new NiNode();
    NiPointer<TestLeaf> spThird = new TestLeaf();
    spOldParent->AddChild(spThird);
    EXPECT_FALSE(spBSP->AddChild(spThird));
    EXPECT_EQ(spThird->GetParent(), spOldParent);
    // Index 2 is one past the last slot; the call must neither grow the array nor take the leaf
    // from its parent.
    EXPECT_EQ(spBSP->ReplaceChildAt(2, spThird), nullptr);
    EXPECT_EQ(spThird->GetParent(), spOldParent);
    EXPECT_EQ(spBSP->GetChildCapacity(), 2u);
    // A freed slot takes a child again.
    spBSP->RemoveChildAt(0);
    // Passing true asks for the first free slot, which is the one just emptied at index 0.
    EXPECT_TRUE(spBSP->AddChild(spThird, true));
    EXPECT_EQ(spBSP->GetAt(0), spThird);
}

TEST(NiBSPNodeTest, PushingATransformMovesThePlaneWithTheChildren) {
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    spBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 1.0f));
    // A shift of 3 along Z moves the plane z = 1 to z = 4.
    spBSP->PushTransform(NiMat33::IDENTITY, NiVec3(0, 0, 3), false);
    EXPECT_TRUE(spBSP->GetModelPlane().m_kNormal.Equals(NiVec3(0, 0, 1)));
    EXPECT_EQ(spBSP->GetModelPlane().m_fConstant, 4.0f);
}

TEST(NiBSPNodeTest, PushingASmallScaleKeepsThePlane) {
    // A scale of 0.005 has a determinant of 1.25e-7, small enough for inverting to give up;
    // the plane z = 1 must still become z = 0.005, not lose its normal.
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    spBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 1.0f));
    spBSP->PushTransform(NiMat33::IDENTITY.Scale(0.005f), NiVec3(0, 0, 0), false);
    const NiPlaneEq& kPlane = spBSP->GetModelPlane();
    EXPECT_NEAR(kPlane.m_kNormal.x, 0.0f, 1e-3f);
    EXPECT_NEAR(kPlane.m_kNormal.y, 0.0f, 1e-3f);
    // The normal is not brought back to unit length: it grows to 1 / 0.005 = 200 while the
    // constant stays 1, and 200 * z = 1 still describes z = 0.005.
    EXPECT_NEAR(kPlane.m_kNormal.z, 200.0f, 1e-2f);
    EXPECT_EQ(kPlane.m_fConstant, 1.0f);
}

TEST(NiBSPNodeTest, CopiesAndEqualityKeepTheModelPlane) {
    NiPointer<NiBSPNode> spBSP = new NiBSPNode();
    spBSP->SetModelPlane(NiPlaneEq(NiVec3(1, 0, 0), -2.0f));
    NiPointer<NiBSPNode> spCopy = NiDynamicCast<NiBSPNode>(spBSP->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_EQ(spCopy->GetModelPlane().m_fConstant, -2.0f);
    EXPECT_EQ(spCopy->GetChildCapacity(), 2u);
    EXPECT_TRUE(spCopy->EqualsObject(spBSP));
    // Each change leaves one half of the plane as in the original: first the normal matches and
    // the constant differs, then the constant is back at -2 and the normal differs.
    spCopy->SetModelPlane(NiPlaneEq(NiVec3(1, 0, 0), 2.0f));
    EXPECT_FALSE(spCopy->EqualsObject(spBSP));
    spCopy->SetModelPlane(NiPlaneEq(NiVec3(0, 1, 0), -2.0f));
    EXPECT_FALSE(spCopy->EqualsObject(spBSP));
}

using NiBSPNodeStreamTest = scene_test::SceneStreamFixture;

TEST_F(NiBSPNodeStreamTest, AFileGivingMoreThanTwoChildrenFailsTheLoad) {
    SceneFile kFile(V20_0_0_4, {"NiBSPNode"});
    kFile.Begin(0);
    kFile.SceneObject(0);
    // All three links are empty, so it is the child count itself that must be refused, not an
    // object that fails to fit.
    kFile.Children({NONE, NONE, NONE});
    kFile.Bytes().F32(0).F32(0).F32(1).F32(0);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

TEST_F(NiBSPNodeStreamTest, AFileWithOneChildKeepsBothSlots) {
    SceneFile kFile(V20_0_0_4, {"NiBSPNode", "TestLeaf"});
    kFile.Begin(0);
    kFile.SceneObject(0);
    kFile.Children({1});
    kFile.Bytes().F32(0).F32(0).F32(1).F32(0.5f);
    kFile.Begin(1);
    kFile.SceneObject(0);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiBSPNode* pkBSP = Top<NiBSPNode>();
    EXPECT_EQ(pkBSP->GetModelPlane().m_fConstant, 0.5f);
    EXPECT_EQ(pkBSP->GetChildCapacity(), 2u);
    // The file lists one child, yet the second slot must exist after loading, or this insertion
    // would have nowhere to go.
    EXPECT_TRUE(pkBSP->AddChild(new TestLeaf()));
}

}  // namespace
