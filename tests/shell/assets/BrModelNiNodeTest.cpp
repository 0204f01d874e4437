/*
 * Checks how a BrModelNiNode gets its child from a BrModelResource: at once when the resource is
 * loaded, or through g_pkModelLoadedSource when the model arrives later. The fixture writes a
 * small Door.nif before each test, and the tests fetch it through m_pkManager and wrap it in
 * nodes. The later tests cover culling by visible distance and the independence of a clone.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/scene/NiNode.h"
#include "shell/assets/BrModelLoadedSource.h"
#include "shell/assets/BrModelNiNode.h"
#include "shell/assets/BrModelResource.h"

namespace {

using asset_test::AssetFixture;

// Counts the objects a cull hands to Process.
class CountingCuller : public NiCuller {
public:
    // Does not call the base class, so a visit leaves nothing but the count: 1 for a shown node, 0
    // for a hidden one.
    void Process(NiAVObject* pkObject) override {
        ++m_uiProcessed;
        (void)pkObject;
    }
    // The visible set is thrown away. The count is not reset between runs, so each case needs a
    // fresh culler.
    void Run(NiCamera* pkCamera, NiAVObject* pkScene) {
        NiVisibleSet kSet;
        Cull(pkCamera, pkScene, &kSet);
    }
    std::uint32_t m_uiProcessed = 0;
};

class ModelNiNodeTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        NiPointer<NiNode> spRoot = new NiNode();
        spRoot->SetName("DoorRoot");
        NiPointer<NiNode> spHandle = new NiNode();
        spHandle->SetName("Handle");
        spRoot->AddChild(spHandle);
        WriteModel("Gamedata/Models/Door.nif", spRoot);
    }
};

TEST_F(ModelNiNodeTest, ANodeOfALoadedModelHoldsACopyAndFindsItsObjects) {
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", false, false);
    NiPointer<BrModelNiNode> spNode = new BrModelNiNode(pkDoor);
    // The name is that of the resource, not "DoorRoot", the name of the loaded root.
    EXPECT_STREQ(spNode->GetName(), "Door");
    ASSERT_EQ(spNode->GetChildCount(), 1u);
    EXPECT_NE(spNode->GetAt(0), pkDoor->GetNode());
    // The stored name is "Handle", so this lookup also shows that case is ignored.
    NiAVObject* pkHandle = spNode->FindByName("handle");
    ASSERT_NE(pkHandle, nullptr);
    EXPECT_EQ(pkHandle->GetParent(), spNode->GetAt(0));
    EXPECT_EQ(spNode->FindByName("Nothing"), nullptr);
}

TEST_F(ModelNiNodeTest, ANodeMadeWhileItsModelWaitsAttachesWhenTheModelArrives) {
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", true, false);
    // No file is written for this one: it only has to be a different resource from pkDoor.
    BrModelResource* pkOther = m_pkManager->GetModelResource("Other", true, false);
    NiPointer<BrModelNiNode> spNode = new BrModelNiNode(pkDoor);
    NiPointer<BrModelNiNode> spSecond = new BrModelNiNode(pkDoor);
    EXPECT_EQ(spNode->GetChildCount(), 0u);
    EXPECT_EQ(spNode->FindByName("Handle"), nullptr);
    EXPECT_EQ(g_pkModelLoadedSource->GetListenerCount(), 2u);

    // Both nodes listen to the same source, so they must compare the resource and ignore this one.
    g_pkModelLoadedSource->Raise(pkOther);
    EXPECT_EQ(spNode->GetChildCount(), 0u);

    // Asking again with false loads the very resource the nodes wait for, and the raise then
    // reaches both. Each must leave the source once it has its child.
    m_pkManager->GetModelResource("Door", false, false);
    g_pkModelLoadedSource->Raise(pkDoor);
    EXPECT_EQ(spNode->GetChildCount(), 1u);
    EXPECT_NE(spNode->FindByName("Handle"), nullptr);
    EXPECT_EQ(spSecond->GetChildCount(), 1u);
    EXPECT_EQ(g_pkModelLoadedSource->GetListenerCount(), 0u);
}

TEST_F(ModelNiNodeTest, AWaitingNodeThatDiesLeavesTheModelLoadedSource) {
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", true, false);
    {
        // spNode holds the only reference, so the closing brace destroys the node. If it stayed
        // listed, a later raise would call into freed memory.
        NiPointer<BrModelNiNode> spNode = new BrModelNiNode(pkDoor);
        EXPECT_EQ(g_pkModelLoadedSource->GetListenerCount(), 1u);
    }
    EXPECT_EQ(g_pkModelLoadedSource->GetListenerCount(), 0u);
}

TEST_F(ModelNiNodeTest, VisibleDistanceHidesANodeWhoseBoundLiesWhollyBeyondIt) {
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", false, false);
    NiPointer<NiCamera> spCamera = new NiCamera();
    spCamera->RefreshWorld(0.0f, false);
    // The bound's centre is 40 from the camera, so its nearest point is at 40 minus the radius.
    // With a limit of 30, radius 5 gives 35 and is hidden, 10 gives exactly 30 and is still
    // hidden, 15 gives 25 and is shown. A negative distance means no limit.
    const struct {
        float m_fDistance;
        float m_fRadius;
        bool m_bShown;
    } akCases[] = {{30.0f, 5.0f, false}, {30.0f, 10.0f, false}, {30.0f, 15.0f, true}, {-1.0f, 5.0f, true}};
    for (const auto& kCase : akCases) {
        NiPointer<BrModelNiNode> spNode = new BrModelNiNode(pkDoor);
        spNode->SetVisibleDistance(kCase.m_fDistance);
        NiSphereBound kBound;
        kBound.m_kCenter = NiVec3(40.0f, 0.0f, 0.0f);
        kBound.m_fRadius = kCase.m_fRadius;
        spNode->SetWorldBound(kBound);
        CountingCuller kCuller;
        kCuller.Run(spCamera, spNode);
        EXPECT_EQ(kCuller.m_uiProcessed, kCase.m_bShown ? 1u : 0u) << kCase.m_fDistance << " " << kCase.m_fRadius;
    }
}

TEST_F(ModelNiNodeTest, ACloneLooksUpItsOwnCopyAndKeepsTheVisibleDistance) {
    BrModelResource* pkDoor = m_pkManager->GetModelResource("Door", false, false);
    NiPointer<BrModelNiNode> spNode = new BrModelNiNode(pkDoor);
    spNode->SetVisibleDistance(25.0f);
    NiPointer<BrModelNiNode> spClone = NiDynamicCast<BrModelNiNode>(spNode->Duplicate());
    ASSERT_NE(spClone, nullptr);
    EXPECT_EQ(spClone->GetResource(), pkDoor);
    EXPECT_EQ(spClone->GetVisibleDistance(), 25.0f);
    ASSERT_EQ(spClone->GetChildCount(), 1u);
    NiAVObject* pkHandle = spClone->FindByName("Handle");
    ASSERT_NE(pkHandle, nullptr);
    // A clone that kept the original's lookup data would return a handle under spNode instead.
    EXPECT_EQ(pkHandle->GetParent(), spClone->GetAt(0));
    EXPECT_NE(pkHandle, spNode->FindByName("Handle"));
}

}  // namespace
