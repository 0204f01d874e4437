/*
 * Builds small scenes and checks which shapes the culler puts into a visible set, and in what
 * order. The fixture owns one camera, one root node and one set; a test hangs nodes below the
 * root, and Cull() refreshes the scene, empties the set, runs a culler and copies the result into
 * a vector. Results are compared by pointer, so the scene must keep its shapes alive while a test
 * looks at them.
 */
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/scene/NiBSPNode.h"
#include "engine/core/scene/NiBillboardNode.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "engine/core/scene/NiSortAdjustNode.h"
#include "engine/core/scene/NiSwitchNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A one-vertex shape whose model bound is a sphere of the given radius about its origin.
NiTriShape* Ball(const NiVec3& kCenter, float fRadius = 0.5f) {
    auto* pkShape = new NiTriShape(1, new NiVec3[1], nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    // The bound is set directly so that a caller can pick the radius, including 0, which the first
    // test uses for a shape without any extent.
    pkShape->GetModelData()->SetBound(NiSphereBound(NiVec3::ZERO, fRadius));
    pkShape->SetTranslate(kCenter);
    return pkShape;
}

// The camera stands at the origin looking along +X, with +Y up and +Z right, and sees
// from distance 1 to 100.
class NiSceneCullingTest : public ::testing::Test {
protected:
    NiSceneCullingTest() {
        m_spCamera = new NiCamera();
        // At distance 1 the view reaches 0.5 to each side, so its half-width is half the distance:
        // 2.5 at x = 5, which leaves a ball at (5, 1, 0) well inside.
        m_spCamera->SetViewVolume(NiViewVolume(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 100.0f, false));
        // The camera is not attached to m_spScene, so the refresh in Cull() does not reach it. It
        // needs its own here and after each move, or culling would use a stale position.
        m_spCamera->RefreshWorld(0.0f, false);
        m_spScene = new NiNode();
    }
    void MoveCamera(const NiVec3& kPosition) {
        m_spCamera->SetTranslate(kPosition);
        m_spCamera->RefreshWorld(0.0f, false);
    }
    std::vector<NiGeometry*> Cull() {
        // World transforms and bounds must be current before the culler tests them.
        m_spScene->RefreshWorld(m_fTime, false);
        // The set lives as long as the fixture; without this, shapes from an earlier Cull() in the
        // same test would stay in the result.
        m_kSet.RemoveAll();
        NiCuller kCuller(&m_kSet);
        kCuller.Cull(m_spCamera, m_spScene, nullptr);
        return std::vector<NiGeometry*>(m_kSet.GetItems(), m_kSet.GetItems() + m_kSet.GetCount());
    }

    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiNode> m_spScene;
    NiVisibleSet m_kSet;
    float m_fTime = 0.0f;
};

TEST_F(NiSceneCullingTest, SubtreesWithoutBoundsAndAppCulledObjectsAreNotDrawn) {
    auto* pkEmpty = new NiNode();
    // The ball sits in plain view, so only its zero radius can keep it out. It is the node's sole
    // child and leaves the node without a bound too.
    pkEmpty->AddChild(Ball(NiVec3(5, 0, 0), 0.0f));
    m_spScene->AddChild(pkEmpty);
    NiTriShape* pkHidden = Ball(NiVec3(5, 0, 0));
    pkHidden->SetAppCulled(true);
    m_spScene->AddChild(pkHidden);
    NiTriShape* pkShown = Ball(NiVec3(6, 0, 0));
    m_spScene->AddChild(pkShown);
    EXPECT_EQ(Cull(), std::vector<NiGeometry*>{pkShown});
}

TEST_F(NiSceneCullingTest, ASwitchDrawsOnlyItsActiveChildCaughtUpToTheLastUpdate) {
    auto* pkSwitch = new NiSwitchNode();
    NiTriShape* pkFirst = Ball(NiVec3(5, 0, 0));
    NiTriShape* pkSecond = Ball(NiVec3(5, 1, 0));
    pkSwitch->AddChild(pkFirst);
    pkSwitch->AddChild(pkSecond);
    pkSwitch->SetIndex(0);
    m_spScene->AddChild(pkSwitch);
    EXPECT_EQ(Cull(), std::vector<NiGeometry*>{pkFirst});

    // The second child missed the update that moved the switch; it is drawn moved.
    pkSwitch->SetTranslate(NiVec3(2, 0, 0));
    // This refresh runs while index 0 is still active, so pkSecond keeps its old world position of
    // (5, 1, 0). The culler is then run by hand, because Cull() would refresh once more with index
    // 1 set and hide the catching up that is tested: (5, 1, 0) + (2, 0, 0) = (7, 1, 0).
    m_spScene->RefreshWorld(1.0f, false);
    pkSwitch->SetIndex(1);
    NiCuller kCuller(&m_kSet);
    m_kSet.RemoveAll();
    kCuller.Cull(m_spCamera, m_spScene, nullptr);
    ASSERT_EQ(m_kSet.GetCount(), 1u);
    EXPECT_EQ(m_kSet.GetAt(0), pkSecond);
    EXPECT_TRUE(pkSecond->GetWorldTranslate().Equals(NiVec3(7, 1, 0)));

    // An index of -1 selects no child, so the whole switch draws nothing.
    pkSwitch->SetIndex(-1);
    EXPECT_TRUE(Cull().empty());
}

TEST_F(NiSceneCullingTest, ALODNodeDrawsTheChildItsRangesPickForTheCamera) {
    auto* pkLOD = new NiLODNode();
    auto* pkRanges = new NiRangeLODData();
    pkRanges->SetRangeCount(2);
    pkRanges->SetRange(0, 0.0f, 10.0f);
    pkRanges->SetRange(1, 10.0f, 100.0f);
    pkLOD->SetLODData(pkRanges);
    NiTriShape* pkNear = Ball(NiVec3::ZERO);
    NiTriShape* pkFar = Ball(NiVec3::ZERO);
    pkLOD->AddChild(pkNear);
    pkLOD->AddChild(pkFar);
    // Both balls sit at the node's origin, so distance alone decides. From the origin it is 20,
    // inside the second range of 10 to 100; from x = 15 it is 5, inside the first.
    pkLOD->SetTranslate(NiVec3(20, 0, 0));
    m_spScene->AddChild(pkLOD);
    EXPECT_EQ(Cull(), std::vector<NiGeometry*>{pkFar});
    MoveCamera(NiVec3(15, 0, 0));
    EXPECT_EQ(Cull(), std::vector<NiGeometry*>{pkNear});
}

TEST_F(NiSceneCullingTest, ABSPNodeHandsOverTheChildOnTheCamerasSideLast) {
    auto* pkBSP = new NiBSPNode();
    // The plane z = 0 faces +Z, which puts pkFront, at z = 0.5, on its positive side. Moving the
    // node along X leaves the plane where it is.
    pkBSP->SetModelPlane(NiPlaneEq(NiVec3(0, 0, 1), 0.0f));
    NiTriShape* pkFront = Ball(NiVec3(0, 0, 0.5f));
    NiTriShape* pkBack = Ball(NiVec3(0, 0, -0.5f));
    pkBSP->AddChild(pkFront);
    pkBSP->AddChild(pkBack);
    pkBSP->SetTranslate(NiVec3(10, 0, 0));
    m_spScene->AddChild(pkBSP);
    MoveCamera(NiVec3(0, 0, -2));
    EXPECT_EQ(Cull(), (std::vector<NiGeometry*>{pkBack, pkFront}));
    MoveCamera(NiVec3(0, 0, 2));
    EXPECT_EQ(Cull(), (std::vector<NiGeometry*>{pkFront, pkBack}));
}

TEST_F(NiSceneCullingTest, ASortAdjustNodeMarksOnlyWhatItsSubtreeAddsToTheSet) {
    auto* pkSort = new NiSortAdjustNode();
    pkSort->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    NiTriShape* pkInside = Ball(NiVec3(5, 0, 0));
    pkSort->AddChild(pkInside);
    NiTriShape* pkOutside = Ball(NiVec3(6, 0, 0));
    m_spScene->AddChild(pkOutside);
    m_spScene->AddChild(pkSort);
    EXPECT_EQ(Cull().size(), 2u);
    EXPECT_TRUE(pkInside->GetSortBypass());
    EXPECT_FALSE(pkOutside->GetSortBypass());

    // The bypass mark stays on a shape between culls, so the inheriting mode has to clear what the
    // earlier cull set, not just leave the shape alone.
    pkSort->SetSortingMode(NiSortAdjustNode::SORTING_INHERIT);
    Cull();
    EXPECT_FALSE(pkInside->GetSortBypass());
}

TEST_F(NiSceneCullingTest, ABillboardTurnsTowardTheCullingCamera) {
    auto* pkBillboard = new NiBillboardNode();
    pkBillboard->SetMode(NiBillboardNode::RIGID_FACE_CAMERA);
    pkBillboard->AddChild(Ball(NiVec3::ZERO));
    pkBillboard->SetTranslate(NiVec3(5, 0, 0));
    m_spScene->AddChild(pkBillboard);
    // The rotation read below comes from this culling walk: RefreshWorld() is given no camera, so
    // it could not turn the node toward one.
    EXPECT_EQ(Cull().size(), 1u);
    const NiMat33& kRotate = pkBillboard->GetWorldRotate();
    // Its Z axis points back at the camera, its X along the camera's right.
    EXPECT_TRUE(kRotate.GetColumn(2).Equals(NiVec3(-1, 0, 0)));
    // With these two columns fixed, a right-handed rotation has Z x X = (0, 1, 0) as its Y column,
    // the camera's up, so that one needs no check.
    EXPECT_TRUE(kRotate.GetColumn(0).Equals(NiVec3(0, 0, 1)));
}

}  // namespace
