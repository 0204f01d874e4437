/*
 * Culls small scenes against a camera's view volume and checks which geometry is accepted and
 * which planes each object was tested against. The culler walks the tree from the root with a mask
 * of active planes, and a bound wholly inside a plane clears that plane's bit for everything below
 * it. Two derived cullers make this visible, one by recording each Process call with its mask and
 * one by taking the accepted geometry itself. World bounds have to be refreshed before a scene is
 * culled.
 */
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/scene/NiNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the objects it was asked to test.
class CountingCuller : public NiCuller {
public:
    using NiCuller::NiCuller;
    // Records before the base class runs, so the mask is the one handed down by the parent, and
    // parents are listed ahead of their children.
    void Process(NiAVObject* pkObject) override {
        m_kProcessed.push_back(pkObject);
        m_kPlanesSeen.push_back(m_uiActivePlanes);
        NiCuller::Process(pkObject);
    }
    std::vector<NiAVObject*> m_kProcessed;
    // Runs parallel to m_kProcessed: the same index means the same call.
    std::vector<std::uint32_t> m_kPlanesSeen;
};

// Collects accepted geometry itself instead of filling a set.
class ReceivingCuller : public NiCuller {
public:
    // The flag sends accepted geometry to ReceiveVisible rather than to a visible set.
    ReceivingCuller() { SetCustomReceiver(true); }
    void ReceiveVisible(NiGeometry* pkGeometry) override { m_kReceived.push_back(pkGeometry); }
    std::vector<NiGeometry*> m_kReceived;
};

// A one-vertex shape whose model bound is the given sphere.
NiTriShape* Ball(const NiVec3& kCenter, float fRadius) {
    auto* pkShape = new NiTriShape(1, new NiVec3[1], nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    // The sphere sits at the model origin, and the translation below moves it to its centre in the
    // parent's space.
    pkShape->GetModelData()->SetBound(NiSphereBound(NiVec3::ZERO, fRadius));
    pkShape->SetTranslate(kCenter);
    return pkShape;
}

class NiCullerTest : public ::testing::Test {
protected:
    NiCullerTest() {
        // The default view: near 1, far 2, sides at +-0.5 at distance 1, looking along +X.
        m_spCamera = new NiCamera();
        // The far plane moves from 2 to 10, so that balls at x = 5 lie well inside.
        m_spCamera->SetViewVolume(NiViewVolume(-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 10.0f, false));
        m_spCamera->RefreshWorld(0.0f, false);
        m_spScene = new NiNode();
    }
    // Has to follow every change to the tree, because culling uses world bounds.
    void Refresh() { m_spScene->RefreshWorld(0.0f, false); }

    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiNode> m_spScene;
    NiVisibleSet m_kSet;
};

TEST_F(NiCullerTest, PlanesFaceIntoTheVolume) {
    NiPlaneEq akPlanes[NiCuller::MAX_PLANES];
    NiCuller::ComputePlanes(*m_spCamera, akPlanes);
    const NiVec3 kInside(5, 0, 0);
    // Unit normals, so that distances compare with bound radii.
    for (const NiPlaneEq& kPlane : akPlanes) {
        // The point lies inside the volume, so a positive distance to a plane means that its
        // normal points inwards.
        EXPECT_GT(kPlane.Distance(kInside), 0.0f);
        EXPECT_NEAR(kPlane.m_kNormal.Length(), 1.0f, 1e-6f);
    }
    EXPECT_FLOAT_EQ(akPlanes[NiCuller::NEAR_PLANE].Distance(NiVec3(1, 0, 0)), 0.0f);
    // The far plane is square to the view, so y = 3 makes no difference.
    EXPECT_FLOAT_EQ(akPlanes[NiCuller::FAR_PLANE].Distance(NiVec3(10, 3, 0)), 0.0f);
    // The sides open by 0.5 per unit of distance, so at x = 4 they stand at 0.5 * 4 = 2.
    EXPECT_NEAR(akPlanes[NiCuller::RIGHT_PLANE].Distance(NiVec3(4, 0, 2)), 0.0f, 1e-6f);
    EXPECT_NEAR(akPlanes[NiCuller::TOP_PLANE].Distance(NiVec3(4, 2, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(akPlanes[NiCuller::LEFT_PLANE].Distance(NiVec3(4, 0, -2)), 0.0f, 1e-6f);
    EXPECT_NEAR(akPlanes[NiCuller::BOTTOM_PLANE].Distance(NiVec3(4, -2, 0)), 0.0f, 1e-6f);
    // Going 0.1 further out changes the sign.
    EXPECT_LT(akPlanes[NiCuller::LEFT_PLANE].Distance(NiVec3(4, 0, -2.1f)), 0.0f);
    EXPECT_LT(akPlanes[NiCuller::BOTTOM_PLANE].Distance(NiVec3(4, -2.1f, 0)), 0.0f);

    // Orthographic sides do not widen with distance. At x = 3 the top is still at y = 1, so a
    // point at 0.5 is 1 - 0.5 = 0.5 inside it.
    NiCuller::ComputePlanes(NiViewVolume(-2, 2, 1, -1, 0, 10, true), m_spCamera->GetWorldTransform(), akPlanes);
    EXPECT_FLOAT_EQ(akPlanes[NiCuller::LEFT_PLANE].Distance(NiVec3(3, 0, -2)), 0.0f);
    EXPECT_FLOAT_EQ(akPlanes[NiCuller::TOP_PLANE].Distance(NiVec3(3, 0.5f, 0)), 0.5f);
    EXPECT_FLOAT_EQ(akPlanes[NiCuller::RIGHT_PLANE].Distance(NiVec3(3, 0, 1.5f)), 0.5f);
    EXPECT_FLOAT_EQ(akPlanes[NiCuller::BOTTOM_PLANE].Distance(NiVec3(3, -0.5f, 0)), 0.5f);
}

TEST_F(NiCullerTest, ASphereTouchingAPlaneFromOutsideIsRejectedAndOneOverlappingItKept) {
    // The near plane is x = 1: a ball of radius 1 at x = 0 touches it from outside.
    NiTriShape* pkTouching = Ball(NiVec3(0, 0, 0), 1.0f);
    // The centre is 0.99 outside the near plane, less than the radius of 1, so a sliver reaches
    // in.
    NiTriShape* pkOverlapping = Ball(NiVec3(0.01f, 0, 0), 1.0f);
    // The centre is 12 - 10 = 2 past the far plane, twice the radius.
    NiTriShape* pkBeyondFar = Ball(NiVec3(12, 0, 0), 1.0f);
    NiTriShape* pkInside = Ball(NiVec3(5, 0, 0), 0.5f);
    for (NiAVObject* pkObject : {static_cast<NiAVObject*>(pkTouching), static_cast<NiAVObject*>(pkOverlapping),
                                 static_cast<NiAVObject*>(pkBeyondFar), static_cast<NiAVObject*>(pkInside)}) {
        m_spScene->AddChild(pkObject);
    }
    Refresh();
    NiCuller kCuller(&m_kSet);
    kCuller.Cull(m_spCamera, m_spScene, nullptr);
    ASSERT_EQ(m_kSet.GetCount(), 2u);
    // The set keeps the order in which the children were attached.
    EXPECT_EQ(m_kSet.GetAt(0), pkOverlapping);
    EXPECT_EQ(m_kSet.GetAt(1), pkInside);
    // After a run the culler has dropped the camera and made all planes active again, so nothing
    // carries over to the next one.
    EXPECT_EQ(kCuller.GetCamera(), nullptr);
    EXPECT_EQ(kCuller.GetActivePlanes(), NiCuller::ALL_PLANES);
}

TEST_F(NiCullerTest, ASubtreeInsideAPlaneIsNotTestedAgainstItAndSiblingsGetTheParentsPlanes) {
    auto* pkInner = new NiNode();
    NiTriShape* pkDeep = Ball(NiVec3(0, 0, 0), 0.1f);
    pkInner->AddChild(pkDeep);
    // Brings the inner ball to (5, 0, 0), the same place as its sibling.
    pkInner->SetTranslate(NiVec3(5, 0, 0));
    m_spScene->AddChild(pkInner);
    NiTriShape* pkSibling = Ball(NiVec3(5, 0, 0), 0.1f);
    m_spScene->AddChild(pkSibling);
    Refresh();

    CountingCuller kCuller(&m_kSet);
    kCuller.Cull(m_spCamera, m_spScene, nullptr);
    ASSERT_EQ(kCuller.m_kProcessed.size(), 4u);
    // The root's bound holds both balls and lies inside every plane, so nothing below it
    // is tested against any plane.
    EXPECT_EQ(kCuller.m_kPlanesSeen[0], NiCuller::ALL_PLANES);
    EXPECT_EQ(kCuller.m_kPlanesSeen[1], 0u);
    // The calls come as root, inner node, deep ball, sibling. Index 3 is therefore the sibling,
    // which gets the mask the root left.
    EXPECT_EQ(kCuller.m_kPlanesSeen[3], 0u);
    EXPECT_EQ(m_kSet.GetCount(), 2u);
}

TEST_F(NiCullerTest, EveryObjectIsTestedAgainstAllThePlanesItsParentLeftActive) {
    // Inside the near plane but beyond the far one: rejected after the near test passed.
    NiTriShape* pkBeyondFar = Ball(NiVec3(12, 0, 0), 1.0f);
    // Wholly before the near plane x = 1, though inside every side plane.
    NiTriShape* pkBeforeNear = Ball(NiVec3(0.5f, 0, 0), 0.3f);
    // A group across the near plane and inside every other one: its children still face
    // the near plane alone.
    auto* pkAcrossNear = new NiNode();
    NiTriShape* pkGroupBefore = Ball(NiVec3(0.8f, 0, 0), 0.1f);
    // The group's balls span x = 0.7 to 1.3, which crosses the near plane at 1 and stays clear of
    // the sides.
    NiTriShape* pkGroupBeyond = Ball(NiVec3(1.2f, 0, 0), 0.1f);
    pkAcrossNear->AddChild(pkGroupBefore);
    pkAcrossNear->AddChild(pkGroupBeyond);
    m_spScene->AddChild(pkBeyondFar);
    m_spScene->AddChild(pkBeforeNear);
    m_spScene->AddChild(pkAcrossNear);
    Refresh();

    CountingCuller kCuller(&m_kSet);
    kCuller.Cull(m_spCamera, m_spScene, nullptr);
    ASSERT_EQ(kCuller.m_kProcessed.size(), 6u);
    // Index 2 is pkBeforeNear. The sibling ahead of it had already passed the near test before
    // being rejected, and that must not shorten the tests here.
    EXPECT_EQ(kCuller.m_kPlanesSeen[2], NiCuller::ALL_PLANES);
    // Index 4 is the group's first child: the group cleared every bit except the near plane's.
    EXPECT_EQ(kCuller.m_kPlanesSeen[4], 1u << NiCuller::NEAR_PLANE);
    ASSERT_EQ(m_kSet.GetCount(), 1u);
    // The first ball ends at 0.8 + 0.1 = 0.9, before the near plane, and the second starts at 1.2
    // - 0.1 = 1.1.
    EXPECT_EQ(m_kSet.GetAt(0), pkGroupBeyond);
}

TEST_F(NiCullerTest, DescendantsUnculledAreAcceptedWithoutPlaneTests) {
    auto* pkGroup = new NiNode();
    NiTriShape* pkOutside = Ball(NiVec3(-50, 0, 0), 1.0f);
    NiTriShape* pkAlsoInside = Ball(NiVec3(5, 0, 0), 1.0f);
    pkGroup->AddChild(pkOutside);
    pkGroup->AddChild(pkAlsoInside);
    m_spScene->AddChild(pkGroup);
    Refresh();
    pkGroup->SetDescendantsUnculled(true);
    CountingCuller kCuller(&m_kSet);
    kCuller.Cull(m_spCamera, m_spScene, nullptr);
    // The ball at x = -50 is far behind the camera and is accepted all the same, because the
    // group's flag switches off plane tests for its children.
    EXPECT_EQ(m_kSet.GetCount(), 2u);
    // An empty mask means that no plane is left to test.
    EXPECT_EQ(kCuller.m_kPlanesSeen[2], 0u);
    EXPECT_EQ(kCuller.m_kPlanesSeen[3], 0u);
}

TEST_F(NiCullerTest, AppCulledObjectsNeverReachProcessAndReceiversTakeTheGeometry) {
    NiTriShape* pkHidden = Ball(NiVec3(5, 0, 0), 1.0f);
    NiTriShape* pkShown = Ball(NiVec3(6, 0, 0), 1.0f);
    m_spScene->AddChild(pkHidden);
    m_spScene->AddChild(pkShown);
    Refresh();
    pkHidden->SetAppCulled(true);

    CountingCuller kCuller(&m_kSet);
    kCuller.Cull(m_spCamera, m_spScene, nullptr);
    // The hidden ball is missing from the list of calls, so it was skipped before Process and not
    // rejected inside it.
    EXPECT_EQ(kCuller.m_kProcessed, (std::vector<NiAVObject*>{m_spScene, pkShown}));

    ReceivingCuller kReceiver;
    kReceiver.Cull(m_spCamera, m_spScene, &m_kSet);  // a set given for the call does not matter
    EXPECT_EQ(kReceiver.m_kReceived, (std::vector<NiGeometry*>{pkShown}));
    // The set passed to Cull is not kept either.
    EXPECT_EQ(kReceiver.GetVisibleSet(), nullptr);

    NiCuller kNothing(&m_kSet);
    // The first culler put pkShown into this set, which would spoil the count below.
    m_kSet.RemoveAll();
    // A missing camera or scene ends the call with nothing added.
    kNothing.Cull(nullptr, m_spScene, nullptr);
    kNothing.Cull(m_spCamera, nullptr, nullptr);
    EXPECT_EQ(m_kSet.GetCount(), 0u);
}

}  // namespace
