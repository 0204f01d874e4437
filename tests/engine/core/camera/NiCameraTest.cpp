/*
 * Checks how a camera maps between world points, screen positions and rays, and how it is stored
 * and cloned. Screen positions run from 0 to 1, with +X as the default view direction, +Z right
 * and +Y up. The expected numbers follow from the view volume, the viewport and the world
 * transform, so a camera below a moved parent needs RefreshWorld before it projects. The stream
 * tests build file bytes by hand and compare the saved result byte for byte.
 */
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCameraProjection.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace test_support::nif;
using geometry_test::NifFile;
using test_support::NifBytes;

// Compares each axis by itself, so a failure names the one that differs. The tolerance leaves room
// for the rounding of normalised vectors.
void ExpectNear(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-5f) {
    EXPECT_NEAR(kActual.x, kExpected.x, fTolerance);
    EXPECT_NEAR(kActual.y, kExpected.y, fTolerance);
    EXPECT_NEAR(kActual.z, kExpected.z, fTolerance);
}

TEST(NiCameraTest, ANewCameraProjectsThePointAheadToTheViewportCentre) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    // The start values lie outside the 0 to 1 range of the viewport, so an output that was not
    // written cannot pass for a result.
    float fX = -1.0f;
    float fY = -1.0f;
    EXPECT_TRUE(spCamera->WorldToScreen(NiVec3(1, 0, 0), fX, fY, 0.0f));
    EXPECT_EQ(fX, 0.5f);
    EXPECT_EQ(fY, 0.5f);
    EXPECT_FALSE(spCamera->WorldToScreen(NiVec3(-1, 0, 0), fX, fY, 0.0f));

    // +Z is right and +Y up: a point a quarter of the view to the right and up.
    EXPECT_TRUE(spCamera->WorldToScreen(NiVec3(2, 0.5f, 0.5f), fX, fY, 0.0f));
    // At distance 2 the view reaches 0.5 * 2 = 1 to each side. An offset of 0.5 is half of that,
    // giving 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(fX, 0.75f);
    EXPECT_FLOAT_EQ(fY, 0.75f);
    // At distance 1 the view ends at 0.5, so 0.6 to the right is off screen.
    EXPECT_FALSE(spCamera->WorldToScreen(NiVec3(1, 0, 0.6f), fX, fY, 0.0f));

    // Depth runs from 0 at the near plane to 1 at the far plane.
    const float* pfMatrix = spCamera->GetWorldToCameraMatrix();
    // The matrix is stored by rows: elements 8 to 11 give z and 12 to 15 give w. For a point on
    // the x axis only the first and last column count, and z / w is the depth.
    auto Depth = [pfMatrix](float fD) { return (pfMatrix[8] * fD + pfMatrix[11]) / (pfMatrix[12] * fD + pfMatrix[15]); };
    EXPECT_FLOAT_EQ(Depth(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Depth(2.0f), 1.0f);
}

TEST(NiCameraTest, APointWithoutAFinitePlaceIsNotOnScreen) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    const float fInf = std::numeric_limits<float>::infinity();
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Infinitely far ahead: the projection divides infinities and has no place to give.
    const NiVec3 akPoints[] = {{fInf, 0, 0}, {fInf, 0.5f, 0}, {fInf, 0, -0.5f}, {fNaN, 0, 0}, {1, fNaN, 0}};
    for (const NiVec3& kPoint : akPoints) {
        // Set again for each point, because a refused point must leave both outputs as they were.
        float fX = 0.25f;
        float fY = 0.25f;
        EXPECT_FALSE(spCamera->WorldToScreen(kPoint, fX, fY, 0.0f)) << kPoint.x << " " << kPoint.y << " " << kPoint.z;
        EXPECT_EQ(fX, 0.25f);
        EXPECT_EQ(fY, 0.25f);
    }
}

TEST(NiCameraTest, OrthographicAndMovedCamerasProjectByTheirFrames) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiCamera> spCamera = new NiCamera();
    spRoot->AddChild(spCamera);
    spRoot->SetTranslate(NiVec3(0, 0, 10));
    spCamera->SetViewVolume(NiViewVolume(-2, 2, 1, -1, 1, 10, true));
    spCamera->SetViewPort(NiViewRect(0.5f, 1.0f, 1.0f, 0.5f));
    // Carries the root's translation into the camera's world transform, which the projection
    // relies on.
    spRoot->RefreshWorld(0.0f, false);
    float fX = 0;
    float fY = 0;
    // Seen from the camera at (0, 0, 10) the point is 1 to the right in -2..2 and 0.5 up in -1..1,
    // which is 0.75 of the way on both axes. The viewport covers 0.5 to 1, so the result is 0.5 +
    // 0.75 * 0.5 = 0.875.
    ASSERT_TRUE(spCamera->WorldToScreen(NiVec3(5, 0.5f, 11), fX, fY, 0.0f));
    EXPECT_FLOAT_EQ(fX, 0.875f);
    EXPECT_FLOAT_EQ(fY, 0.875f);
}

TEST(NiCameraTest, TheNearPlaneIsClampedByTheMinimumAndTheFarNearRatio) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    spCamera->SetViewVolume(NiViewVolume(-1, 1, 1, -1, 0.01f, 1000, false));
    // The requested 0.01 is raised to the minimum of 0.1.
    EXPECT_FLOAT_EQ(spCamera->GetViewFrustum().m_fNear, 0.1f);
    spCamera->SetViewVolume(NiViewVolume(-1, 1, 1, -1, 0.01f, 5000, false));
    // The far plane may lie at most 10000 times as far as the near one, so 5000 / 10000 = 0.5 now
    // outweighs the minimum.
    EXPECT_FLOAT_EQ(spCamera->GetViewFrustum().m_fNear, 0.5f);
    spCamera->SetViewVolume(NiViewVolume(-1, 1, 1, -1, 3, 5000, false));
    // A near plane above both limits is kept.
    EXPECT_FLOAT_EQ(spCamera->GetViewFrustum().m_fNear, 3.0f);
    EXPECT_EQ(spCamera->GetViewFrustum().m_fFar, 5000.0f);
}

TEST(NiCameraTest, AimAtTurnsTheCameraUnlessUpLiesAlongTheView) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiMat33 kTurn;
    // The turned parent matters: the target is given in world space while the rotation AimAt sets
    // is local, so the parent's turn has to be taken out.
    kTurn.MakeZRotation(0.7f);
    spRoot->SetRotate(kTurn);
    NiPointer<NiCamera> spCamera = new NiCamera();
    spRoot->AddChild(spCamera);
    spCamera->SetTranslate(NiVec3(0, 0, 5));
    spRoot->RefreshWorld(0.0f, false);

    const NiMat33 kBefore = spCamera->GetRotate();
    const NiVec3 kAbove = spCamera->GetWorldLocation() + NiVec3(0, 0, 3);
    // An up vector along the view leaves no way to find a right axis. AimAt refuses and keeps the
    // old rotation.
    EXPECT_FALSE(spCamera->AimAt(kAbove, NiVec3(0, 0, 1)));
    EXPECT_TRUE(spCamera->GetRotate().Equals(kBefore));
    // A target at the camera's own place gives no direction to look in.
    EXPECT_FALSE(spCamera->AimAt(spCamera->GetWorldLocation(), NiVec3(0, 1, 0)));

    const NiVec3 kTarget(10, -4, 0);
    ASSERT_TRUE(spCamera->AimAt(kTarget, NiVec3(0, 0, 1)));
    NiVec3 kToTarget = kTarget - spCamera->GetWorldLocation();
    Vector3Normalise(kToTarget);
    // No RefreshWorld runs after AimAt, so AimAt itself must bring the world axes up to date.
    ExpectNear(spCamera->GetWorldDirection(), kToTarget);
    // The camera looks downwards, so its up vector is tilted and cannot equal +Z. Only its side is
    // checked.
    EXPECT_GT(spCamera->GetWorldUpVector().z, 0.0f);
    float fX = 0;
    float fY = 0;
    // The target lies more than 11 units away while the default far plane is at 2: WorldToScreen
    // does not reject a point for being beyond it.
    ASSERT_TRUE(spCamera->WorldToScreen(kTarget, fX, fY, 0.0f));
    EXPECT_NEAR(fX, 0.5f, 1e-5f);
    EXPECT_NEAR(fY, 0.5f, 1e-5f);
}

TEST(NiCameraTest, PickRaysGoThroughTheViewVolume) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    NiVec3 kOrigin;
    NiVec3 kDirection;
    // No renderer exists yet, so there is no target size to measure the pixel against.
    EXPECT_FALSE(spCamera->ScreenPointToRay(320, 240, kOrigin, kDirection));

    test_support::RecordingRenderer kRenderer(640, 480);
    ASSERT_TRUE(kRenderer.StartFrame());
    ASSERT_TRUE(kRenderer.BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    // Pixel (320, 240) is the middle of the 640 by 480 target, so the ray follows the view
    // direction.
    ASSERT_TRUE(spCamera->ScreenPointToRay(320, 240, kOrigin, kDirection));
    ExpectNear(kOrigin, NiVec3::ZERO);
    ExpectNear(kDirection, NiVec3(1, 0, 0));
    // The right edge of the target lies at right = 0.5 at distance 1.
    ASSERT_TRUE(spCamera->ScreenPointToRay(640, 240, kOrigin, kDirection));
    // The vector (1, 0, 0.5) has length sqrt(1.25), and the ray direction is expected at unit
    // length.
    ExpectNear(kDirection, NiVec3(1, 0, 0.5f) * (1.0f / std::sqrt(1.25f)));
    spCamera->SetViewPort(NiViewRect(0, 0.5f, 1, 0));
    // The viewport now covers the left half, pixels 0 to 320, and a pixel outside it yields no
    // ray.
    EXPECT_FALSE(spCamera->ScreenPointToRay(600, 240, kOrigin, kDirection));
    kRenderer.StopUsingRenderTargetGroup();
    kRenderer.FinishFrame();

    spCamera->SetViewVolume(NiViewVolume(-4, 4, 3, -3, 1, 100, true));
    spCamera->WindowPixelToRay(2, -1, kOrigin, kDirection);
    // In an orthographic view the window position shifts the origin and not the direction: 2 right
    // is +2 in z, and -1 up is -1 in y.
    ExpectNear(kOrigin, NiVec3(0, -1, 2));
    ExpectNear(kDirection, NiVec3(1, 0, 0));
}

TEST(NiCameraTest, ProjectionFunctionsPlacePointsOnScreenAndPlanes) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    spCamera->SetTranslate(NiVec3(0, 3, 4));
    spCamera->SetViewVolume(NiViewVolume(-0.5f, 0.5f, 0.5f, -0.5f, 1, 100, false));
    spCamera->RefreshWorld(0.0f, false);

    // Marker values, to show that a point with w = 0 leaves the outputs alone.
    float fX = 7;
    float fY = 8;
    ProjectToScreen(NiVec3(0, 9, 9), fX, fY, *spCamera);  // on the camera's plane: w = 0
    EXPECT_EQ(fX, 7);
    EXPECT_EQ(fY, 8);
    ProjectToScreen(NiVec3(1, 5, 4), fX, fY, *spCamera);  // beyond the view: still mapped
    EXPECT_FLOAT_EQ(fX, 0.5f);
    // The point is 2 above the view axis at distance 1, where the view reaches 0.5: 0.5 + 0.5 * (2
    // / 0.5) = 2.5, well outside 0 to 1.
    EXPECT_FLOAT_EQ(fY, 2.5f);

    NiVec3 kDirection;
    float fDistance = 0;
    CameraViewDirection(*spCamera, kDirection, fDistance);
    ExpectNear(kDirection, NiVec3(1, 0, 0));
    // The terms are the squares of (1, 3, 4), which is the camera's location (0, 3, 4) moved one
    // unit along its view.
    EXPECT_FLOAT_EQ(fDistance, std::sqrt(1.0f + 9.0f + 16.0f));

    NiVec3 kFoot;
    // The normal +Z with constant 2 describes the plane z = 2, so only the z of the point changes.
    ProjectPointOnPlane(NiVec3(0, 0, 1), 2, NiVec3(3, 4, 7), kFoot);
    ExpectNear(kFoot, NiVec3(3, 4, 2));
}

using NiCameraStreamTest = test_support::EngineStreamTest;

// NiObjectNET and NiAVObject parts of a current file: no name, nothing attached.
NifBytes& SceneObjectPart(NifBytes& kBytes) {
    kBytes.U32(0).U32(0).U32(NONE).U16(0x10);
    // A zero translation, the nine values of an identity rotation, and a scale of 1.
    kBytes.F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1);
    return kBytes.U32(0).U32(NONE);
}

TEST_F(NiCameraStreamTest, LinksBesideTheCameraAreReadAndDroppedAndWrittenEmpty) {
    NifFile kFile(0x14000004, {"NiCamera", "NiNode"}, {}, true);
    NifBytes& kBytes = kFile.Bytes();
    SceneObjectPart(kBytes).U16(7);
    // The view volume as left, right, top, bottom, near and far, then the orthographic flag. The
    // next line holds the viewport and the LOD adjustment.
    kBytes.F32(-0.25f).F32(0.25f).F32(0.2f).F32(-0.2f).F32(0.05f).F32(500).U8(1);
    kBytes.F32(0).F32(1).F32(1).F32(0).F32(2.0f);
    // One single link, then two counted lists. The links that are set point to block 1, the node.
    kBytes.U32(1).U32(2).U32(1).U32(NONE).U32(1).U32(1);
    SceneObjectPart(kBytes).U32(0).U32(0);  // the node: no children, no effects
    kBytes.U32(1).U32(0);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    auto* pkCamera = Top<NiCamera>();
    ASSERT_NE(pkCamera, nullptr);
    // The stored near plane is taken as it is, below the minimum.
    EXPECT_EQ(pkCamera->GetViewFrustum().m_fNear, 0.05f);
    EXPECT_TRUE(pkCamera->GetViewFrustum().IsOrthographic());
    EXPECT_EQ(pkCamera->GetLODAdjust(), 2.0f);

    const std::string kSaved = test_support::SaveToBytes(pkCamera);
    NifFile kExpected(0x14000004, {"NiCamera"}, {}, true);
    // The 16-bit field that was loaded as 7 is written back as 0.
    SceneObjectPart(kExpected.Bytes()).U16(0);
    kExpected.Bytes().F32(-0.25f).F32(0.25f).F32(0.2f).F32(-0.2f).F32(0.05f).F32(500).U8(1);
    // The link and both lists come out empty, so the node is not saved and its class is missing
    // from the type list.
    kExpected.Bytes().F32(0).F32(1).F32(1).F32(0).F32(2.0f).U32(NONE).U32(0).U32(0);
    kExpected.End();
    EXPECT_EQ(kSaved, kExpected.Bytes().Bytes());
}

TEST_F(NiCameraStreamTest, ClonesCopyTheViewAndCompareEqual) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    // Values unlike the defaults, so that a field left out of the copy would show.
    spCamera->SetViewVolume(NiViewVolume(-1, 1, 0.75f, -0.75f, 2, 300, false));
    spCamera->SetViewPort(NiViewRect(0.1f, 0.9f, 0.8f, 0.2f));
    spCamera->SetLODAdjust(1.5f);
    spCamera->SetTranslate(NiVec3(1, 2, 3));
    spCamera->RefreshWorld(0.0f, false);
    NiPointer<NiCamera> spClone = static_cast<NiCamera*>(spCamera->Duplicate());
    EXPECT_TRUE(spClone->EqualsObject(spCamera));
    EXPECT_EQ(spClone->GetWorldLocation(), NiVec3(1, 2, 3));
    float fX = 0, fY = 0, fCloneX = 0, fCloneY = 0;
    ASSERT_TRUE(spCamera->WorldToScreen(NiVec3(10, 2.5f, 3.5f), fX, fY, 0.0f));
    ASSERT_TRUE(spClone->WorldToScreen(NiVec3(10, 2.5f, 3.5f), fCloneX, fCloneY, 0.0f));
    // Exact equality is meant: the clone should project with the same numbers, not recompute
    // something close.
    EXPECT_EQ(fX, fCloneX);
    EXPECT_EQ(fY, fCloneY);
    // One changed field is enough to end equality, so the LOD adjustment takes part in the
    // comparison.
    spClone->SetLODAdjust(1.0f);
    EXPECT_FALSE(spClone->EqualsObject(spCamera));
}

// A clone is usable before its first update: its view, not only its projection, follows
// the original's turn.
TEST_F(NiCameraStreamTest, AClonedTurnedCameraLooksAndPicksWhereTheOriginalDoes) {
    NiPointer<NiCamera> spCamera = new NiCamera();
    spCamera->SetTranslate(NiVec3(1, 2, 3));
    spCamera->RefreshWorld(0.0f, false);
    // Aiming along -Z turns the camera a quarter away from its default +X, so a clone left with
    // the default view would fail below.
    ASSERT_TRUE(spCamera->AimAt(NiVec3(1, 2, -7), NiVec3(0, 1, 0)));
    NiPointer<NiCamera> spClone = static_cast<NiCamera*>(spCamera->Duplicate());
    ExpectNear(spClone->GetCameraView().GetWorldDirection(), NiVec3(0, 0, -1));
    ExpectNear(spClone->GetCameraView().GetWorldUpVector(), NiVec3(0, 1, 0));
    NiVec3 kOrigin;
    NiVec3 kDirection;
    NiVec3 kCloneOrigin;
    NiVec3 kCloneDirection;
    // An off-centre position brings in the right and up axes as well as the view direction.
    spCamera->WindowPixelToRay(0.25f, -0.5f, kOrigin, kDirection);
    spClone->WindowPixelToRay(0.25f, -0.5f, kCloneOrigin, kCloneDirection);
    ExpectNear(kCloneOrigin, kOrigin);
    ExpectNear(kCloneDirection, kDirection);
}

}  // namespace
