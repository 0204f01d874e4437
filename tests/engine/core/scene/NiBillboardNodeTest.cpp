#include "engine/core/math/NiMath.h"
#include "engine/core/scene/NiBillboardNode.h"
#include "engine/core/scene/NiCameraView.h"

#include "tests/engine/core/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using scene_test::TestLeaf;

// A camera at `kPosition` looking along `kDirection` with `kUp` as its up vector.
NiCameraView Camera(const NiVec3& kPosition, const NiVec3& kDirection, const NiVec3& kUp) {
    NiCameraView kCamera;
    kCamera.m_kWorld.m_kTranslate = kPosition;
    kCamera.m_kWorld.m_kRotate.SetColumns(kDirection, kUp, kDirection.Cross(kUp));
    return kCamera;
}

void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected) {
    EXPECT_NEAR(kActual.x, kExpected.x, 1e-5f);
    EXPECT_NEAR(kActual.y, kExpected.y, 1e-5f);
    EXPECT_NEAR(kActual.z, kExpected.z, 1e-5f);
}

// The world axes of a billboard in `usMode` at `kPosition` under an identity parent,
// after culling with the camera.
NiMat33 Facing(std::uint16_t usMode, const NiCameraView& kCamera, const NiVec3& kPosition = NiVec3::ZERO) {
    NiPointer<NiBillboardNode> spBillboard = new NiBillboardNode();
    spBillboard->SetMode(usMode);
    spBillboard->SetTranslate(kPosition);
    spBillboard->FaceCamera(kCamera);
    return spBillboard->GetWorldRotate();
}

TEST(NiBillboardNodeTest, ANewBillboardTurnsAboutItsUpAxis) {
    NiPointer<NiBillboardNode> spBillboard = new NiBillboardNode();
    EXPECT_EQ(spBillboard->GetMode(), NiBillboardNode::ROTATE_ABOUT_UP);
    EXPECT_STREQ(NiBillboardNode::GetModeName(spBillboard->GetMode()), "ROTATE_ABOUT_UP");
    EXPECT_STREQ(NiBillboardNode::GetModeName(6), "UNKNOWN");
}

TEST(NiBillboardNodeTest, RotateAboutUpPointsZAtTheCameraAndKeepsYUp) {
    // Camera at (0, 5, 10): already in front, the rotation stays as it is.
    NiMat33 kAxes = Facing(NiBillboardNode::ROTATE_ABOUT_UP,
                           Camera(NiVec3(0, 5, 10), NiVec3(0, -0.447214f, -0.894427f), NiVec3(0, 0.894427f, -0.447214f)));
    ExpectNear(kAxes.GetColumn(2), NiVec3(0, 0, 1));
    ExpectNear(kAxes.GetColumn(1), NiVec3(0, 1, 0));

    // Camera off to +X and above: only the turn about Y follows it.
    kAxes = Facing(NiBillboardNode::ROTATE_ABOUT_UP, Camera(NiVec3(10, 5, 0), NiVec3(-1, 0, 0), NiVec3(0, 1, 0)));
    ExpectNear(kAxes.GetColumn(2), NiVec3(1, 0, 0));
    ExpectNear(kAxes.GetColumn(1), NiVec3(0, 1, 0));
}

TEST(NiBillboardNodeTest, FaceCameraStaysUprightWhereTheRigidModeRollsWithTheCamera) {
    // Looking down -Z from (0, 0, 10), rolled so that the camera's up is +X.
    const NiCameraView kRolled = Camera(NiVec3(0, 0, 10), NiVec3(0, 0, -1), NiVec3(1, 0, 0));
    const NiMat33 kUpright = Facing(NiBillboardNode::ALWAYS_FACE_CAMERA, kRolled);
    ExpectNear(kUpright.GetColumn(0), NiVec3(1, 0, 0));
    ExpectNear(kUpright.GetColumn(1), NiVec3(0, 1, 0));
    ExpectNear(kUpright.GetColumn(2), NiVec3(0, 0, 1));

    const NiMat33 kRigid = Facing(NiBillboardNode::RIGID_FACE_CAMERA, kRolled);
    ExpectNear(kRigid.GetColumn(0), kRolled.GetWorldRightVector());
    ExpectNear(kRigid.GetColumn(1), NiVec3(1, 0, 0));
    ExpectNear(kRigid.GetColumn(2), NiVec3(0, 0, 1));

    // The center modes keep the same difference once they face the camera's place.
    ExpectNear(Facing(NiBillboardNode::ALWAYS_FACE_CENTER, kRolled).GetColumn(1), NiVec3(0, 1, 0));
    ExpectNear(Facing(NiBillboardNode::RIGID_FACE_CENTER, kRolled).GetColumn(1), NiVec3(1, 0, 0));
}

TEST(NiBillboardNodeTest, ANodeAlreadyTurnedAboutItsUpAxisEndsFacingTheSameWay) {
    NiMat33 kTurn;
    kTurn.MakeYRotation(0.3f);
    const auto TurnedFacing = [&kTurn](std::uint16_t usMode, const NiCameraView& kCamera) {
        NiPointer<NiBillboardNode> spBillboard = new NiBillboardNode();
        spBillboard->SetMode(usMode);
        spBillboard->SetRotate(kTurn);
        spBillboard->FaceCamera(kCamera);
        return spBillboard->GetWorldRotate();
    };
    // Turning about its own Y axis toward a camera off to +X points Z at it, whatever the start.
    const NiMat33 kAboutUp =
        TurnedFacing(NiBillboardNode::ROTATE_ABOUT_UP, Camera(NiVec3(10, 5, 0), NiVec3(-1, 0, 0), NiVec3(0, 1, 0)));
    ExpectNear(kAboutUp.GetColumn(2), NiVec3(1, 0, 0));
    ExpectNear(kAboutUp.GetColumn(1), NiVec3(0, 1, 0));
    // The rigid mode takes the camera's own axes.
    const NiCameraView kRolled = Camera(NiVec3(0, 0, 10), NiVec3(0, 0, -1), NiVec3(1, 0, 0));
    const NiMat33 kRigid = TurnedFacing(NiBillboardNode::RIGID_FACE_CAMERA, kRolled);
    ExpectNear(kRigid.GetColumn(0), kRolled.GetWorldRightVector());
    ExpectNear(kRigid.GetColumn(1), NiVec3(1, 0, 0));
    ExpectNear(kRigid.GetColumn(2), NiVec3(0, 0, 1));
}

TEST(NiBillboardNodeTest, FaceCameraLookingStraightDownFallsBackToTheCamerasFrame) {
    // No up component is left to level the node: it takes the camera's axes reversed.
    const NiCameraView kDown = Camera(NiVec3(0, 10, 0), NiVec3(0, -1, 0), NiVec3(0, 0, -1));
    const NiMat33 kAxes = Facing(NiBillboardNode::ALWAYS_FACE_CAMERA, kDown);
    ExpectNear(kAxes.GetColumn(0), -kDown.GetWorldRightVector());
    ExpectNear(kAxes.GetColumn(1), NiVec3(0, 0, 1));
    ExpectNear(kAxes.GetColumn(2), NiVec3(0, 1, 0));
}

TEST(NiBillboardNodeTest, FaceCenterModesTurnTowardTheCameraPositionNotItsDirection) {
    // The camera at +X looks along -Z, past the node; the center modes still face it.
    const NiCameraView kPast = Camera(NiVec3(10, 0, 0), NiVec3(0, 0, -1), NiVec3(0, 1, 0));
    for (std::uint16_t usMode : {NiBillboardNode::ALWAYS_FACE_CENTER, NiBillboardNode::RIGID_FACE_CENTER}) {
        SCOPED_TRACE(usMode);
        const NiMat33 kAxes = Facing(usMode, kPast);
        ExpectNear(kAxes.GetColumn(2), NiVec3(1, 0, 0));
        ExpectNear(kAxes.GetColumn(1), NiVec3(0, 1, 0));
        // The camera's right turns with its view, so the frame stays right-handed, not mirrored.
        ExpectNear(kAxes.GetColumn(0), NiVec3(0, 0, -1));
    }
    // The camera modes face along the view direction instead.
    ExpectNear(Facing(NiBillboardNode::RIGID_FACE_CAMERA, kPast).GetColumn(2), NiVec3(0, 0, 1));
}

TEST(NiBillboardNodeTest, ACameraOnTheCenterOrAnUnknownModeLeavesThePlainRotation) {
    NiMat33 kTurn;
    kTurn.MakeYRotation(0.3f);
    const NiCameraView kCamera = Camera(NiVec3(0, 0, 10), NiVec3(0, 0, -1), NiVec3(0, 1, 0));
    NiPointer<NiBillboardNode> spBillboard = new NiBillboardNode();
    spBillboard->SetRotate(kTurn);
    for (std::uint16_t usMode : {5, 6, 7}) {
        spBillboard->SetMode(usMode);
        spBillboard->FaceCamera(kCamera);
        EXPECT_TRUE(spBillboard->GetWorldRotate().Equals(kTurn)) << usMode;
    }
    spBillboard->SetMode(NiBillboardNode::RIGID_FACE_CENTER);
    spBillboard->SetTranslate(NiVec3(0, 0, 9.99f));
    spBillboard->FaceCamera(kCamera);
    EXPECT_TRUE(spBillboard->GetWorldRotate().Equals(kTurn));
}

TEST(NiBillboardNodeTest, TheSubtreeFollowsTheTurnWithTheLastUpdateTime) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkBillboard = new NiBillboardNode();
    auto* pkLeaf = new TestLeaf();
    spRoot->AddChild(pkBillboard);
    pkBillboard->AddChild(pkLeaf);
    pkBillboard->SetTranslate(NiVec3(0, 0, 2));
    pkLeaf->SetTranslate(NiVec3(0, 0, 1));
    spRoot->RefreshWorld(7.0f, false);
    pkLeaf->m_kUpdateTimes.clear();

    pkBillboard->SetMode(NiBillboardNode::ROTATE_ABOUT_UP);
    pkBillboard->FaceCamera(Camera(NiVec3(10, 0, 2), NiVec3(-1, 0, 0), NiVec3(0, 1, 0)));
    EXPECT_EQ(pkLeaf->m_kUpdateTimes, std::vector<float>{7.0f});
    ExpectNear(pkLeaf->GetWorldTranslate(), NiVec3(1, 0, 2));
}

TEST(NiBillboardNodeTest, ItsBoundHoldsTheSubtreeInEveryTurn) {
    NiPointer<NiNode> spRoot = new NiNode();
    auto* pkBillboard = new NiBillboardNode();
    spRoot->AddChild(pkBillboard);
    pkBillboard->SetTranslate(NiVec3(5, 0, 0));
    auto* pkLeaf = new TestLeaf(NiSphereBound(NiVec3::ZERO, 1.0f));
    pkLeaf->SetTranslate(NiVec3(0, 3, 0));
    pkBillboard->AddChild(pkLeaf);
    spRoot->RefreshWorld(0.0f, false);
    EXPECT_TRUE(pkBillboard->GetWorldBound().Equals(NiSphereBound(NiVec3(5, 0, 0), 4.0f)));

    // The same bound comes back when the bounds are rebuilt from below.
    pkBillboard->ComputeWorldBound();
    EXPECT_TRUE(pkBillboard->GetWorldBound().Equals(NiSphereBound(NiVec3(5, 0, 0), 4.0f)));
    EXPECT_TRUE(spRoot->GetWorldBound().Equals(NiSphereBound(NiVec3(5, 0, 0), 4.0f)));

    NiPointer<NiBillboardNode> spEmpty = new NiBillboardNode();
    spEmpty->SetTranslate(NiVec3(1, 1, 1));
    spEmpty->RefreshWorld(0.0f, false);
    EXPECT_EQ(spEmpty->GetWorldBound().m_fRadius, 0.0f);
}

TEST(NiBillboardNodeTest, ChildrenWithoutABoundLeaveItWithoutOne) {
    // Each child has no bound of its own: an empty node, a leaf of radius 0.
    const std::vector<NiPointer<NiAVObject>> kChildren = {new NiNode(),
                                                          new TestLeaf(NiSphereBound(NiVec3::ZERO, 0.0f))};
    for (const NiPointer<NiAVObject>& spChild : kChildren) {
        NiPointer<NiNode> spRoot = new NiNode();
        auto* pkBillboard = new NiBillboardNode();
        spRoot->AddChild(pkBillboard);
        pkBillboard->SetTranslate(NiVec3(5, 0, 0));
        pkBillboard->AddChild(spChild);
        for (int iPass = 0; iPass < 2; ++iPass) {
            spRoot->RefreshWorld(0.0f, false);
            EXPECT_EQ(pkBillboard->GetWorldBound().m_fRadius, 0.0f) << "pass " << iPass;
            EXPECT_EQ(spRoot->GetWorldBound().m_fRadius, 0.0f) << "pass " << iPass;
        }
        pkBillboard->ComputeWorldBound();
        EXPECT_EQ(pkBillboard->GetWorldBound().m_fRadius, 0.0f);
    }
}

TEST(NiBillboardNodeTest, CopiesKeepTheModeAndEqualityComparesIt) {
    NiPointer<NiBillboardNode> spBillboard = new NiBillboardNode();
    spBillboard->SetMode(NiBillboardNode::RIGID_FACE_CENTER);
    NiPointer<NiObject> spCopy = spBillboard->Duplicate();
    EXPECT_EQ(NiDynamicCast<NiBillboardNode>(spCopy)->GetMode(), NiBillboardNode::RIGID_FACE_CENTER);
    EXPECT_TRUE(spCopy->EqualsObject(spBillboard));
    spBillboard->SetMode(NiBillboardNode::ALWAYS_FACE_CAMERA);
    EXPECT_FALSE(spCopy->EqualsObject(spBillboard));
}

}  // namespace
