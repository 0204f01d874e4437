/*
 * Draws small scenes through a NiAlphaAccumulator and compares the order in which a recording
 * renderer saw the geometry. Leaves are attached to one scene node, world data and properties are
 * refreshed, and a pass then starts, accumulates and finishes. Opaque leaves reach the renderer
 * while accumulating, and sorted blended ones when the pass finishes. Further tests cover drawing
 * a whole scene from a camera and loading an accumulator from a stream.
 */
#include "engine/core/accumulators/NiAlphaAccumulator.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiDrawScene.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test_support::RecordingRenderer;

class NiAlphaAccumulatorTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        m_pkRenderer = new RecordingRenderer();
        m_spRenderer = m_pkRenderer;
        ASSERT_TRUE(m_pkRenderer->StartFrame());
        ASSERT_TRUE(m_pkRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        // Opening the frame and the target group is recorded too, so the list is emptied to leave
        // a test only its own calls.
        m_pkRenderer->m_kCalls.clear();
        m_spCamera = new NiCamera();
        m_spScene = new NiNode();
    }
    void TearDown() override {
        // The scene goes while the renderer still lives, and the target group is closed before the
        // frame that contains it.
        m_spScene = nullptr;
        m_pkRenderer->StopUsingRenderTargetGroup();
        m_pkRenderer->FinishFrame();
        // This may release the renderer, so m_pkRenderer must not be used after it.
        m_spRenderer = nullptr;
        EngineStreamTest::TearDown();
    }

    // A leaf `fDepth` ahead of the camera with a bound of `fRadius`, blended or not.
    NiTriShape* Leaf(float fDepth, float fRadius, bool bBlended, bool bNoSort = false) {
        auto* pkLeaf = new NiTriShape(1, new NiVec3[1], nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
        // The radius is set by hand because a single vertex cannot span one.
        pkLeaf->GetModelData()->SetBound(NiSphereBound(NiVec3::ZERO, fRadius));
        // A new camera looks along +X, so the x translation is the depth.
        pkLeaf->SetTranslate(NiVec3(fDepth, 0, 0));
        auto* pkAlpha = new NiAlphaProperty();
        pkAlpha->SetAlphaBlending(bBlended);
        pkAlpha->SetNoSorter(bNoSort);
        pkLeaf->AttachProperty(pkAlpha);
        m_spScene->AddChild(pkLeaf);
        return pkLeaf;
    }
    void Refresh() {
        // Call this after the leaves are attached: world positions, bounds and property states are
        // worked out from the finished tree.
        m_spScene->RefreshWorld(0.0f, false);
        m_spScene->RefreshProperties();
    }
    void Pass(NiAlphaAccumulator& kSorter) {
        NiVisibleSet kSet;
        for (std::uint32_t i = 0; i < m_spScene->GetArrayCount(); ++i) {
            // The downcast holds because a scene used with Pass has only Leaf shapes as children.
            // Their order in the node becomes the order of accumulation.
            kSet.Add(static_cast<NiGeometry*>(m_spScene->GetAt(i)));
        }
        kSorter.StartAccumulating(m_spCamera);
        kSorter.AccumulateVisible(kSet);
        kSorter.FinishAccumulating();
    }
    std::vector<const void*> Drawn() const { return m_pkRenderer->m_kDrawn; }

    // The same object that m_spRenderer owns, kept with its full type to reach the recorded lists.
    RecordingRenderer* m_pkRenderer = nullptr;
    NiPointer<NiRenderer> m_spRenderer;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiNode> m_spScene;
};

TEST_F(NiAlphaAccumulatorTest, BlendedGeometryIsDrawnFarthestFirstAfterTheOpaque) {
    NiTriShape* pkNear = Leaf(2, 0, true);
    NiTriShape* pkOpaque = Leaf(3, 0, false);
    NiTriShape* pkFar = Leaf(5, 0, true);
    Refresh();
    NiAlphaAccumulator kSorter;
    Pass(kSorter);
    // The opaque leaf at depth 3 is drawn as it is met. The blended ones wait and come out by
    // falling depth, 5 and then 2.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{pkOpaque, pkFar, pkNear}));
    // Finishing empties the queue and lets go of the camera, so the sorter can start another pass.
    EXPECT_EQ(kSorter.GetItemCount(), 0u);
    EXPECT_EQ(kSorter.GetCamera(), nullptr);
}

TEST_F(NiAlphaAccumulatorTest, SortingByTheNearestPointCanReverseTheOrder) {
    NiTriShape* pkBig = Leaf(5, 4, true);
    NiTriShape* pkSmall = Leaf(2, 0, true);
    Refresh();
    NiAlphaAccumulator kSorter;
    kSorter.SetSortByClosestPoint(true);
    Pass(kSorter);
    // By centres the big leaf at 5 would go first. Its nearest point lies at 5 - 4 = 1, against 2
    // - 0 = 2 for the small one, which is now the farther of the two.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{pkSmall, pkBig}));
}

TEST_F(NiAlphaAccumulatorTest, TheNoSortHintAndTheSortBypassDrawAtOnce) {
    NiTriShape* pkHinted = Leaf(2, 0, true, true);
    NiTriShape* pkFar = Leaf(6, 0, true);
    NiTriShape* pkBypass = Leaf(1, 0, true);
    Refresh();
    pkBypass->SetSortBypass(true);
    NiAlphaAccumulator kSorter;
    Pass(kSorter);
    // The hinted and the bypassing leaf are drawn in the order they were added, and only the one
    // at depth 6 waits for the end.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{pkHinted, pkBypass, pkFar}));

    // Draws pile up over passes, so the first pass must be cleared away.
    m_pkRenderer->m_kDrawn.clear();
    kSorter.SetObserveNoSortHint(false);
    Pass(kSorter);
    // With the hint ignored, the leaf at depth 2 is sorted behind the one at 6. The bypass is a
    // separate switch and still draws at once.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{pkBypass, pkFar, pkHinted}));

    NiPointer<NiAlphaAccumulator> spClone = static_cast<NiAlphaAccumulator*>(kSorter.Duplicate());
    EXPECT_FALSE(spClone->GetObserveNoSortHint());
}

TEST_F(NiAlphaAccumulatorTest, APassWithoutBlendedGeometryLeavesNothingForTheEnd) {
    Leaf(2, 0, false);
    Refresh();
    NiAlphaAccumulator kSorter;
    NiVisibleSet kSet;
    kSet.Add(static_cast<NiGeometry*>(m_spScene->GetAt(0)));
    kSorter.StartAccumulating(m_spCamera);
    kSorter.AccumulateVisible(kSet);
    // Clearing between the two steps drops the opaque draw, so whatever is recorded afterwards
    // comes from FinishAccumulating.
    m_pkRenderer->m_kDrawn.clear();
    kSorter.FinishAccumulating();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(kSorter.GetItemCount(), 0u);
}

TEST_F(NiAlphaAccumulatorTest, WithoutARendererQueuedItemsWaitForALaterPass) {
    NiTriShape* pkBlended = Leaf(2, 0, true);
    Refresh();
    NiAlphaAccumulator kSorter;
    NiVisibleSet kSet;
    kSet.Add(pkBlended);
    kSorter.StartAccumulating(m_spCamera);
    kSorter.AccumulateVisible(kSet);
    // Only the global pointer is cleared. The fixture still owns the renderer, which TearDown
    // needs.
    NiRenderer::ClearRendererPointer();
    kSorter.FinishAccumulating();
    EXPECT_EQ(kSorter.GetItemCount(), 1u);
}

TEST_F(NiAlphaAccumulatorTest, CullAndDrawAppliesTheCameraAndDrawsThroughTheSorter) {
    NiCuller kCuller;
    NiVisibleSet kSet;
    NiPointer<NiNode> spEmpty = new NiNode();
    NiCullAndDrawScene(m_spCamera, spEmpty, kCuller, &kSet);
    EXPECT_EQ(kSet.GetCount(), 0u);
    EXPECT_TRUE(Drawn().empty());

    // The far plane moves out to 100, so that the leaves at 3, 5 and 8 lie inside the view.
    m_spCamera->SetViewVolume(NiViewVolume(-0.5f, 0.5f, 0.5f, -0.5f, 1, 100, false));
    m_spCamera->RefreshWorld(0.0f, false);
    NiTriShape* pkNear = Leaf(3, 0.5f, true);
    NiTriShape* pkFar = Leaf(8, 0.5f, true);
    NiTriShape* pkOpaque = Leaf(5, 0.5f, false);
    Leaf(-5, 0.5f, false);  // behind the camera
    Refresh();
    m_pkRenderer->m_kCalls.clear();

    NiCullAndDrawScene(m_spCamera, m_spScene, kCuller, &kSet);
    EXPECT_EQ(kSet.GetCount(), 3u);
    ASSERT_FALSE(m_pkRenderer->m_kCalls.empty());
    EXPECT_EQ(m_pkRenderer->m_kCalls.front(), "ApplyCameraImpl");
    // With no accumulator set, drawing follows the order of attachment: depths 3, 8 and 5.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{pkNear, pkFar, pkOpaque}));

    m_pkRenderer->m_kDrawn.clear();
    m_pkRenderer->SetDrawAccumulator(new NiAlphaAccumulator());
    NiCullAndDrawScene(m_spCamera, m_spScene, kCuller, &kSet);
    // The same scene through the sorter gives the opaque leaf first, then depth 8, then depth 3.
    EXPECT_EQ(Drawn(), (std::vector<const void*>{pkOpaque, pkFar, pkNear}));
    m_pkRenderer->SetDrawAccumulator(nullptr);
}

TEST_F(NiAlphaAccumulatorTest, TheOldClusterAccumulatorLoadsAsAnAlphaAccumulator) {
    // The file holds one object under the older class name, with no data of its own, and the
    // loader must build the newer class from it.
    geometry_test::NifFile kFile(0x14000004, {"NiClusterAccumulator"});
    kFile.End();
    NiObjectStream kStream;
    ASSERT_TRUE(kStream.LoadFromBuffer(kFile.Bytes().Data(), kFile.Bytes().Size())) << kStream.GetErrorText();
    EXPECT_NE(NiDynamicCast<NiAlphaAccumulator>(kStream.GetTopLevelObjectAt(0)), nullptr);
}

}  // namespace
