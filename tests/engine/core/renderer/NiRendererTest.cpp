/*
 * Drives the renderer's frame, locking, target-group, batching and camera calls through a
 * recording renderer and checks what gets past the front end. The recorder lists the concrete
 * operations it receives, and its result flags make a chosen operation fail. Drawing work needs a
 * started frame and then a target group in use; the reverse order closes them, and calls out of
 * order are refused with the state kept. The renderer is global while it lives, so a test has to
 * release its own before the next one expects none. The later tests cover the groups and buffers a
 * renderer draws into, and who releases the data it attached to them.
 */
#include "engine/core/renderer/NiRenderer.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "platform/PlatformMessage.h"

#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using test_support::RecordingBufferData;
using test_support::RecordingRenderer;

// The frame calls as plain values, so that a whole call sequence can be written as table data.
enum class Op { Start, Finish, Present, StartOff, FinishOff };

// The return after the switch is reached just for a value outside the enumerators; the listed
// cases return the renderer's own answer unchanged.
bool RunOp(NiRenderer& kRenderer, Op eOp) {
    switch (eOp) {
        case Op::Start: return kRenderer.StartFrame();
        case Op::Finish: return kRenderer.FinishFrame();
        case Op::Present: return kRenderer.PresentFrame();
        case Op::StartOff: return kRenderer.StartOffScreenFrame();
        case Op::FinishOff: return kRenderer.FinishOffScreenFrame();
    }
    return false;
}

// One call, the answer it should give and the state right after it. The frame state is 0 when
// idle, 1 while open and 2 when finished but not yet presented; the off-screen state is 0 or 1.
// The frame count runs on through the sequence and is not a change per step.
struct Step {
    Op eOp;
    bool bAccepted;
    std::int32_t iFrameState;
    std::int32_t iOffScreenState;
    std::uint32_t uiFrames;
};

// The steps share one renderer, so a step starts from whatever the step before it left behind.
struct Sequence {
    const char* pcName;
    std::vector<Step> kSteps;
};

// The accepted path is 0 to 1 on start, 1 to 2 on finish and 2 to 0 on present, and the count
// rises at present alone. A refused step repeats the three numbers of the row before it, or zeros
// when it comes first.
TEST(NiRendererTest, FrameOperationsFollowTheStateTable) {
    const std::vector<Sequence> kSequences = {
        {"a whole frame counts once",
         {{Op::Start, true, 1, 0, 0}, {Op::Finish, true, 2, 0, 0}, {Op::Present, true, 0, 0, 1}}},
        {"a second start changes nothing",
         {{Op::Start, true, 1, 0, 0}, {Op::Start, false, 1, 0, 0}}},
        {"presenting an open frame neither presents nor counts",
         {{Op::Start, true, 1, 0, 0}, {Op::Present, false, 1, 0, 0}}},
        {"finishing or presenting while idle is refused",
         {{Op::Finish, false, 0, 0, 0}, {Op::Present, false, 0, 0, 0}}},
        {"an off-screen frame cannot start inside a frame",
         {{Op::Start, true, 1, 0, 0}, {Op::StartOff, false, 1, 0, 0}}},
        {"a frame cannot start inside an off-screen frame",
         {{Op::StartOff, true, 0, 1, 0}, {Op::Start, false, 0, 1, 0}, {Op::FinishOff, true, 0, 0, 0},
          {Op::Start, true, 1, 0, 0}}},
        {"an off-screen frame cannot start while a frame waits for presentation",
         {{Op::Start, true, 1, 0, 0}, {Op::Finish, true, 2, 0, 0}, {Op::StartOff, false, 2, 0, 0},
          {Op::FinishOff, false, 2, 0, 0}}},
    };
    for (const Sequence& kSequence : kSequences) {
        // The checks sit in one shared loop, so a failure would not tell which sequence it belongs
        // to without this name in its message.
        SCOPED_TRACE(kSequence.pcName);
        // A new renderer for each sequence puts the states and the frame count back to 0, which
        // the first rows rely on.
        NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
        for (const Step& kStep : kSequence.kSteps) {
            // The call has to run before the three reads below, because they check the state it
            // leaves and not the one it found.
            EXPECT_EQ(RunOp(*spRenderer, kStep.eOp), kStep.bAccepted);
            EXPECT_EQ(spRenderer->GetFrameState(), kStep.iFrameState);
            EXPECT_EQ(spRenderer->GetOffScreenFrameState(), kStep.iOffScreenState);
            EXPECT_EQ(spRenderer->GetFrameID(), kStep.uiFrames);
        }
    }
}

TEST(NiRendererTest, AConcreteOperationThatFailsLeavesTheStateAsItWas) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    // One flag fails both kinds of start, because the on-screen and off-screen starts go through
    // the same concrete operation.
    spRenderer->m_bStartFrameResult = false;
    EXPECT_FALSE(spRenderer->StartFrame());
    EXPECT_FALSE(spRenderer->StartOffScreenFrame());
    EXPECT_EQ(spRenderer->GetFrameState(), 0);
    EXPECT_EQ(spRenderer->GetOffScreenFrameState(), 0);

    spRenderer->m_bStartFrameResult = true;
    spRenderer->m_bPresentFrameResult = false;
    ASSERT_TRUE(spRenderer->StartFrame());
    ASSERT_TRUE(spRenderer->FinishFrame());
    EXPECT_FALSE(spRenderer->PresentFrame());
    // The frame still waits for presentation: a failed present neither drops it back to idle nor
    // counts it.
    EXPECT_EQ(spRenderer->GetFrameState(), 2);
    EXPECT_EQ(spRenderer->GetFrameID(), 0u);
    // The first two entries are the failed on-screen and off-screen starts and the third is the
    // good one. The concrete operation is therefore asked first, and the state moves on its
    // success.
    EXPECT_EQ(spRenderer->m_kCalls,
              (std::vector<std::string>{"StartFrameImpl", "StartFrameImpl", "StartFrameImpl", "FinishFrameImpl",
                                        "PresentFrameImpl"}));
}

TEST(NiRendererTest, TheApplicationFrameBeginsTheMainGroupClearedAndDrawsInsideIt) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    ASSERT_TRUE(spRenderer->StartFrame());
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    EXPECT_EQ(spRenderer->GetActiveTargetGroup(), spRenderer->GetMainGroup());
    // The clear flags given to the begin call arrive at the concrete renderer as 7, the value of
    // CLEAR_ALL here.
    EXPECT_EQ(spRenderer->m_uiLastClearFlags, 7u);
    // The null camera is passed on all the same: with a group in use the concrete call still shows
    // up in the list below.
    spRenderer->ApplyScreenCamera(nullptr);
    ASSERT_TRUE(spRenderer->StopUsingRenderTargetGroup());
    ASSERT_TRUE(spRenderer->FinishFrame());
    ASSERT_TRUE(spRenderer->PresentFrame());
    // The group is bound before the clear, so the clear works on the targets just made active. The
    // screen camera falls between the begin and the stop, where drawing is allowed.
    EXPECT_EQ(spRenderer->m_kCalls,
              (std::vector<std::string>{"StartFrameImpl", "BeginUsingRenderTargetGroupImpl", "ClearTargets",
                                        "ApplyScreenCameraImpl", "StopUsingRenderTargetGroupImpl",
                                        "FinishFrameImpl", "PresentFrameImpl"}));
    EXPECT_EQ(spRenderer->GetFrameID(), 1u);
}

TEST(NiRendererTest, UsingAGroupHoldsTheRenderLockFromBeginToStop) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    const NiEngineLock& kLock = spRenderer->GetRenderLock();

    // Outside a frame: refused, the lock untouched.
    EXPECT_FALSE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    // Together with the counter below, this shows that the refusal comes before the lock is taken.
    // A lock taken and given back would also leave a nesting of 0, but the counter would read 1.
    EXPECT_EQ(kLock.NestingCount(), 0u);
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 0u);

    ASSERT_TRUE(spRenderer->StartOffScreenFrame());
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ZBUFFER));
    EXPECT_TRUE(spRenderer->IsRenderTargetGroupActive());
    EXPECT_EQ(kLock.NestingCount(), 1u);
    // An owner of 0 stands for a free lock, so a held one must report something else; after the
    // stop it has to be 0 again.
    EXPECT_NE(kLock.Owner(), 0u);
    // This counter follows the outermost level of the render lock, not the number of lock calls.
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 1u);

    // Device work nested inside does not bracket again.
    spRenderer->LockRenderer();
    spRenderer->UnlockRenderer();
    // The group still holds the first level, so the nested pair neither starts nor ends the
    // outermost one, and both counters stay where they were.
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 1u);
    EXPECT_EQ(spRenderer->m_uiOuterLocksReleased, 0u);

    // Begun twice without a stop: refused.
    EXPECT_FALSE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    // A refused begin must not leave a level behind. With a nesting of 2, the single stop further
    // down would leave the render lock held.
    EXPECT_EQ(kLock.NestingCount(), 1u);

    // A stop the concrete renderer refuses changes nothing.
    spRenderer->m_bStopGroupResult = false;
    EXPECT_FALSE(spRenderer->StopUsingRenderTargetGroup());
    EXPECT_TRUE(spRenderer->IsRenderTargetGroupActive());
    // The lock stays with the group that is still active, so the later stop that succeeds has
    // exactly one level to give back.
    EXPECT_EQ(kLock.NestingCount(), 1u);

    spRenderer->m_bStopGroupResult = true;
    EXPECT_TRUE(spRenderer->StopUsingRenderTargetGroup());
    EXPECT_FALSE(spRenderer->IsRenderTargetGroupActive());
    EXPECT_EQ(kLock.NestingCount(), 0u);
    EXPECT_EQ(kLock.Owner(), 0u);
    EXPECT_EQ(spRenderer->m_uiOuterLocksReleased, 1u);
    // With no group in use a stop has nothing to end, and a release here would have no lock to
    // match it.
    EXPECT_FALSE(spRenderer->StopUsingRenderTargetGroup());
}

TEST(NiRendererTest, LockingTheRendererTakesTheRenderLockThenTheDataLockAndGivesThemBackTogether) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    const NiEngineLock& kRender = spRenderer->GetRenderLock();
    const NiEngineLock& kData = spRenderer->GetDataLock();

    spRenderer->LockRenderer();
    EXPECT_EQ(kRender.NestingCount(), 1u);
    EXPECT_EQ(kData.NestingCount(), 1u);
    EXPECT_NE(kData.Owner(), 0u);
    // The counter goes up on the step from 0 to 1. The second lock below raises both nestings to 2
    // but leaves it at 1.
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 1u);
    spRenderer->LockRenderer();
    EXPECT_EQ(kRender.NestingCount(), 2u);
    EXPECT_EQ(kData.NestingCount(), 2u);
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 1u);
    spRenderer->UnlockRenderer();
    // One level is still held after the first unlock, so the outermost release has not happened
    // yet; it comes with the second unlock.
    EXPECT_EQ(spRenderer->m_uiOuterLocksReleased, 0u);
    spRenderer->UnlockRenderer();
    EXPECT_EQ(kRender.NestingCount(), 0u);
    EXPECT_EQ(kData.NestingCount(), 0u);
    EXPECT_EQ(kRender.Owner(), 0u);
    EXPECT_EQ(kData.Owner(), 0u);
    EXPECT_EQ(spRenderer->m_uiOuterLocksReleased, 1u);

    // A group in use holds the render lock alone.
    ASSERT_TRUE(spRenderer->StartOffScreenFrame());
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    EXPECT_EQ(kRender.NestingCount(), 1u);
    // This is what sets a group in use apart from LockRenderer, which raises both counts: the data
    // lock stays free for the whole time the group is bound.
    EXPECT_EQ(kData.NestingCount(), 0u);
    ASSERT_TRUE(spRenderer->StopUsingRenderTargetGroup());
    EXPECT_EQ(kRender.NestingCount(), 0u);
}

// The message sink is a plain function and cannot capture a local, so the collected text lives
// here. A test has to clear it before it installs the sink.
std::vector<std::string> g_kMessages;

// The text arrives as a view, so it is copied into a string that stays valid after the call
// returns. The second argument is the context given with the sink, which is null in this use.
void CollectMessage(std::string_view kText, void*) {
    g_kMessages.emplace_back(kText);
}

TEST(NiRendererTest, ANullGroupIsRefusedWithItsMessageAndTheLockUntouched) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    ASSERT_TRUE(spRenderer->StartFrame());
    g_kMessages.clear();
    platform::SetDebugOutputSink(&CollectMessage, nullptr);
    // The answer is kept so that the sink can be taken off before anything is checked. A failing
    // ASSERT returns from the test at once and would otherwise leave the collector installed for
    // later tests.
    const bool bBegun = spRenderer->BeginUsingRenderTargetGroup(nullptr, NiRenderer::CLEAR_ALL);
    platform::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_FALSE(bBegun);
    // This has to be an ASSERT: the next check reads element 0, which does not exist if no message
    // came.
    ASSERT_EQ(g_kMessages.size(), 1u);
    EXPECT_EQ(g_kMessages[0],
              "NiRenderer::BeginUsingRenderTargetGroup> Failed - NULL pointer for render target. Call "
              "BeginUsingDefaultRenderTargetGroup if you intended to use the backbuffer instead.");
    EXPECT_EQ(spRenderer->GetRenderLock().NestingCount(), 0u);
    // A count of 0 tells this refusal from a failed bind, where the lock is taken first and then
    // returned.
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 0u);
    EXPECT_FALSE(spRenderer->IsRenderTargetGroupActive());
}

TEST(NiRendererTest, AGroupTheConcreteRendererCannotBindGivesTheLockBack) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    ASSERT_TRUE(spRenderer->StartFrame());
    // The frame is open and the group is valid, so the begin call gets as far as the concrete
    // renderer and fails only there.
    spRenderer->m_bBeginGroupResult = false;
    EXPECT_FALSE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    EXPECT_FALSE(spRenderer->IsRenderTargetGroupActive());
    EXPECT_EQ(spRenderer->GetRenderLock().NestingCount(), 0u);
    EXPECT_EQ(spRenderer->GetRenderLock().Owner(), 0u);
    // One lock taken and one released: the bind is tried under the render lock, and the failure
    // path has to undo it. Without that release the nesting would stay at 1 with no group left to
    // stop.
    EXPECT_EQ(spRenderer->m_uiOuterLocksTaken, 1u);
    EXPECT_EQ(spRenderer->m_uiOuterLocksReleased, 1u);
}

TEST(NiRendererTest, QueuedGeometryIsDrawnWithItsStatesOnlyInsideAFrameWithAGroupInUse) {
    // The inner block makes the smart pointers let go of the scene and the renderer before
    // Shutdown runs.
    NiCoreLibrary::Startup();
    {
        NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
        NiPointer<NiNode> spRoot = new NiNode();
        NiPointer<NiTriShape> spShape = new NiTriShape();
        NiPointer<NiTriStrips> spStrips = new NiTriStrips();
        NiPointer<NiPointLight> spLight = new NiPointLight();
        spRoot->AddChild(spShape);
        spRoot->AddChild(spStrips);
        spRoot->AttachProperty(new NiAlphaProperty());
        spRoot->LinkEffect(spLight);
        // Refreshing comes after the children, the property and the light are attached, so that
        // the shapes receive their property and effect states from the finished tree. The two
        // ASSERTs check that this happened, as comparing null with null below would prove nothing.
        spRoot->RefreshProperties();
        spRoot->RefreshEffects();
        ASSERT_NE(spShape->GetActiveProperties(), nullptr);
        ASSERT_NE(spShape->GetEffectState(), nullptr);

        // No frame is open yet. The call still makes the shape's states the current ones, but
        // nothing is drawn.
        spRenderer->QueueShapeForBatch(spShape);
        EXPECT_EQ(spRenderer->GetCurrentProperties(), spShape->GetActiveProperties());
        EXPECT_EQ(spRenderer->GetCurrentEffects(), spShape->GetEffectState());
        ASSERT_TRUE(spRenderer->StartFrame());
        spRenderer->QueueStripsForBatch(spStrips);
        spRenderer->ApplyScreenCamera(nullptr);
        // So far one request came outside a frame and one inside a frame without a group; neither
        // may reach the drawing call.
        EXPECT_TRUE(spRenderer->m_kDrawn.empty());

        ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        spRenderer->QueueShapeForBatch(spShape);
        spRenderer->QueueStripsForBatch(spStrips);
        spRenderer->QueueShapeForBatch(nullptr);
        ASSERT_TRUE(spRenderer->StopUsingRenderTargetGroup());
        spRenderer->QueueShapeForBatch(spShape);
        // Of six queue calls just two draw, in the order they were queued. The others came before
        // the frame, before the group, with a null shape and after the stop.
        EXPECT_EQ(spRenderer->m_kDrawn, (std::vector<const void*>{spShape.Get(), spStrips.Get()}));
        // The screen camera was refused while no group was in use.
        EXPECT_EQ(std::count(spRenderer->m_kCalls.begin(), spRenderer->m_kCalls.end(), "ApplyScreenCameraImpl"), 0);

        NiActiveProperties* pkProperties = spShape->GetActiveProperties();
        // The states can also be set directly. The null effect state replaces the one left by the
        // shape instead of being skipped.
        spRenderer->StartBatch(pkProperties, nullptr);
        EXPECT_EQ(spRenderer->GetCurrentProperties(), pkProperties);
        EXPECT_EQ(spRenderer->GetCurrentEffects(), nullptr);
    }
    NiCoreLibrary::Shutdown();
}

TEST(NiRendererTest, ACameraIsAppliedOnlyWhileDrawing) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    NiPointer<NiCamera> spCamera = new NiCamera();
    // Three different components and a turn about one axis make a swapped coordinate or a swapped
    // matrix column show up in the comparisons.
    spCamera->SetTranslate(NiVec3(1.0f, 2.0f, 3.0f));
    NiMat33 kTurn;
    kTurn.MakeZRotation(0.25f);
    spCamera->SetRotate(kTurn);
    // The local translation and rotation have to be carried into the world transform before the
    // camera is used, because the values expected below are compared with what the renderer
    // received.
    spCamera->RefreshWorld(0.0f, false);

    spRenderer->SetCamera(spCamera);
    ASSERT_TRUE(spRenderer->StartFrame());
    spRenderer->SetCamera(spCamera);
    // The first SetCamera came without a frame and the second with a frame but no group, so the
    // start is the sole entry.
    EXPECT_TRUE(spRenderer->m_kCalls == std::vector<std::string>{"StartFrameImpl"});

    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    spRenderer->SetCamera(nullptr);
    spRenderer->SetCamera(spCamera);
    EXPECT_EQ(spRenderer->m_kCalls.back(), "ApplyCameraImpl");
    // The concrete call receives the world position first and then columns 0, 1 and 2 of the
    // rotation.
    EXPECT_EQ(spRenderer->m_akCamera[0], NiVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(spRenderer->m_akCamera[1], kTurn.GetColumn(0));
    EXPECT_EQ(spRenderer->m_akCamera[2], kTurn.GetColumn(1));
    EXPECT_EQ(spRenderer->m_akCamera[3], kTurn.GetColumn(2));
}

// The horizontal result is x / width and the vertical one is 1 - y / height. For pixel (160, 360)
// on a 640 by 480 target that gives 160 / 640 = 0.25 and 1 - 360 / 480 = 0.25.
TEST(NiRendererTest, PixelsMapToTheActiveTargetWithYUpwards) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer(640, 480);
    float fU = -1.0f;
    float fV = -1.0f;
    // Without an active group there is no target size to divide by, so the call answers false.
    EXPECT_FALSE(spRenderer->PixelToNormalized(0, 0, fU, fV));

    ASSERT_TRUE(spRenderer->StartFrame());
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    struct Case {
        std::uint32_t uiX, uiY;
        float fU, fV;
    };
    // The corner (640, 480) is accepted and maps to (1, 0), so the far edges count as inside. The
    // expected values are exact in binary floating point, which is why they can be compared
    // without a tolerance.
    for (const Case& kCase : {Case{0, 0, 0.0f, 1.0f}, Case{320, 240, 0.5f, 0.5f}, Case{640, 480, 1.0f, 0.0f},
                              Case{160, 360, 0.25f, 0.25f}}) {
        ASSERT_TRUE(spRenderer->PixelToNormalized(kCase.uiX, kCase.uiY, fU, fV));
        EXPECT_EQ(fU, kCase.fU);
        EXPECT_EQ(fV, kCase.fV);
    }

    // A target without area answers false.
    spRenderer->GetMainGroup()->GetTarget(0)->SetSize(0, 480);
    // The group is still in use and the height is still 480, so the zero width alone causes the
    // refusal; it would be the divisor for x.
    EXPECT_FALSE(spRenderer->PixelToNormalized(0, 0, fU, fV));
}

TEST(NiRendererTest, TheRendererIsTheGlobalOneWhileItLives) {
    // This holds only if the tests that ran before have let go of their renderers.
    EXPECT_EQ(NiRenderer::GetRenderer(), nullptr);
    // Without a renderer the drop forwarders do nothing.
    NiRenderer::DropMaterialDataOf(nullptr);
    NiRenderer::DropEffectDataOf(nullptr);
    {
        NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
        EXPECT_EQ(NiRenderer::GetRenderer(), spRenderer);
        // A made-up address serves as a mark to recognise in the record. It points at no object,
        // so nothing on this path may read through it.
        auto* pkData = reinterpret_cast<NiGeometryData*>(0x30);
        NiRenderer::DropGeometryDataOf(pkData);
        NiRenderer::DropSkinInstanceDataOf(nullptr);
        // The null skin instance is in the list too: with a renderer alive the forwarders pass
        // their argument on without filtering it.
        EXPECT_EQ(spRenderer->m_kCalls, (std::vector<std::string>{"DropGeometryData", "DropSkinInstanceData"}));
        EXPECT_EQ(spRenderer->m_kDropped[0], pkData);

        spRenderer->ChooseDepthStencilFormatDefault(RecordingRenderer::SurfaceFormat());
        // The recorder writes the two numbers it was given into the call's text, so this checks
        // the arguments of the default choice as well as the call.
        EXPECT_EQ(spRenderer->m_kCalls.back(), "ChooseDepthStencilFormat 32 8");
        EXPECT_FALSE(spRenderer->PreloadGeometry(nullptr));
        EXPECT_TRUE(spRenderer->ReservedHook(nullptr));
    }
    // Releasing the last reference at the end of the block must clear the global pointer, or later
    // callers would reach a destroyed renderer.
    EXPECT_EQ(NiRenderer::GetRenderer(), nullptr);
}

// What objects dying after the renderer handed to the left-data release.
std::vector<void*> s_kReleased;

TEST(NiRendererTest, ObjectsDyingWithoutARendererFreeTheDataItLeftOnThem) {
    ASSERT_EQ(NiRenderer::GetRenderer(), nullptr);
    // The release functions are shared by the whole process, so the previous set is kept here and
    // put back as the last step.
    const NiRenderer::LeftDataRelease kPrevious = NiRenderer::GetLeftDataRelease();
    NiRenderer::LeftDataRelease kRecording;
    // The lambdas capture nothing, which lets them be stored as plain function pointers; that is
    // why they write to a list at file level.
    kRecording.m_pfnBufferData = [](void* pvData) {
        s_kReleased.push_back(pvData);
        return true;
    };
    kRecording.m_pfnSkinInstance = [](NiSkinInstance& kSkin) { s_kReleased.push_back(&kSkin); };
    NiRenderer::SetLeftDataRelease(kRecording);
    // These integers just supply three distinct addresses to stand for renderer data; their values
    // play no part.
    int aiLeft[3] = {};

    // Geometry, each partition holding data, and a screen texture hand their data over.
    s_kReleased.clear();
    auto* pkData = new NiTriShapeData(0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    pkData->SetRendererData(&aiLeft[0]);
    NiPointer<NiGeometryData> spData = pkData;
    // Clearing the last reference destroys the object, and its destructor is what hands the data
    // over.
    spData = nullptr;
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    spPartition->SetPartitionCount(3);
    // Partition 1 is left without data on purpose: the expected list has entries for partitions 0
    // and 2 and nothing in between.
    spPartition->GetPartitions()[0].m_pvRendererData = &aiLeft[1];
    spPartition->GetPartitions()[2].m_pvRendererData = &aiLeft[2];
    spPartition = nullptr;
    NiPointer<NiScreenTexture> spScreen = new NiScreenTexture();
    spScreen->SetRendererData(&aiLeft[0]);
    spScreen = nullptr;
    // The order is the order of destruction. The first address appears twice because the geometry
    // data and the screen texture both carried it.
    EXPECT_EQ(s_kReleased, (std::vector<void*>{&aiLeft[0], &aiLeft[1], &aiLeft[2], &aiLeft[0]}));

    // A skin's data goes through the skin release; one without a slot reaches it too.
    s_kReleased.clear();
    auto* pkSkin = new NiSkinInstance();
    NiPointer<NiSkinInstance> spSkin = pkSkin;
    spSkin = nullptr;
    // The skin is already destroyed here, so its pointer is compared as an address and must not be
    // followed.
    EXPECT_EQ(s_kReleased, std::vector<void*>{pkSkin});

    // With a renderer the renderer is asked instead.
    s_kReleased.clear();
    {
        NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
        spData = new NiTriShapeData(0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
        spData->SetRendererData(&aiLeft[0]);
        // The geometry dies while the renderer is alive, so the drop goes to the renderer and the
        // recording release stays unused.
        spData = nullptr;
        EXPECT_EQ(spRenderer->m_kCalls, std::vector<std::string>{"DropGeometryData"});
    }
    EXPECT_TRUE(s_kReleased.empty());
    // Later tests would otherwise go on filling this list when their objects die without a
    // renderer.
    NiRenderer::SetLeftDataRelease(kPrevious);
}

// --- Render-target groups and buffers --------------------------------------------------------

class CountedGroupData : public NiRenderTargetGroup::GroupData {
public:
    // The counter is held by reference, so it has to outlive the group that owns this data.
    explicit CountedGroupData(int& riDeleted) : m_riDeleted(riDeleted) {}
    // The count rises on destruction, which lets a test see exactly when a group throws its data
    // away.
    ~CountedGroupData() override { ++m_riDeleted; }

private:
    int& m_riDeleted;
};

TEST(NiRenderTargetGroupTest, CreationRefusesMoreBuffersThanTheRendererOrTheGroupHolds) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    // The renderer would allow 8 here, so the refusal of 5 comes from the group's own limit. With
    // the renderer's limit at 2 below, 3 is refused although the group could hold it.
    spRenderer->m_uiMaxTargetsPerGroup = 8;
    EXPECT_EQ(NiRenderTargetGroup::Create(5, spRenderer), nullptr);
    EXPECT_EQ(NiRenderTargetGroup::Create(1, nullptr), nullptr);
    spRenderer->m_uiMaxTargetsPerGroup = 2;
    EXPECT_EQ(NiRenderTargetGroup::Create(3, spRenderer), nullptr);
    NiPointer<NiRenderTargetGroup> spTwo = NiRenderTargetGroup::Create(2, spRenderer);
    ASSERT_NE(spTwo, nullptr);
    EXPECT_EQ(spTwo->GetTargetCount(), 2u);

    // A count of 0 is valid and yields a group, unlike a count that is too large.
    NiPointer<NiRenderTargetGroup> spEmpty = NiRenderTargetGroup::Create(0, spRenderer);
    ASSERT_NE(spEmpty, nullptr);
    NiPointer<Ni2DBuffer> spBuffer =
        Ni2DBuffer::Create(4, 4, new RecordingBufferData(RecordingRenderer::SurfaceFormat()));
    // The index is checked against the group's own count and not against the size of its array, so
    // a group made for 0 targets refuses each index up to the maximum.
    for (std::uint32_t i = 0; i < NiRenderTargetGroup::MAX_TARGETS; ++i) EXPECT_FALSE(spEmpty->SetTarget(spBuffer, i));
    EXPECT_EQ(spEmpty->GetTarget(0), nullptr);
    // An absent target reads as null and its size as 0, so callers can ask without checking for a
    // buffer first.
    EXPECT_EQ(spEmpty->GetTargetWidth(0), 0u);
}

TEST(NiRenderTargetGroupTest, ChangingABufferThrowsTheRendererGroupDataAwayEvenWhenRefused) {
    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(2, spRenderer);
    NiPointer<Ni2DBuffer> spBuffer =
        Ni2DBuffer::Create(64, 32, new RecordingBufferData(RecordingRenderer::SurfaceFormat()));
    int iDeleted = 0;

    spGroup->SetGroupData(new CountedGroupData(iDeleted));
    // A group of two has slots 0 and 1, so index 2 is refused. The data is thrown away regardless,
    // which shows that this happens before the index is checked.
    EXPECT_FALSE(spGroup->SetTarget(spBuffer, 2));
    EXPECT_EQ(iDeleted, 1);
    // The pointer is cleared along with the deletion; a stale one would be deleted again at the
    // next change.
    EXPECT_EQ(spGroup->GetGroupData(), nullptr);

    spGroup->SetGroupData(new CountedGroupData(iDeleted));
    EXPECT_TRUE(spGroup->SetTarget(spBuffer, 1));
    EXPECT_EQ(iDeleted, 2);
    EXPECT_EQ(spGroup->GetTargetWidth(1), 64u);
    EXPECT_EQ(spGroup->GetTargetHeight(1), 32u);
    EXPECT_EQ(spGroup->GetTargetPixelFormat(1), RecordingRenderer::SurfaceFormat());
    // Setting slot 1 leaves slot 0 empty, and an empty slot has no pixel format.
    EXPECT_EQ(spGroup->GetTargetPixelFormat(0), nullptr);

    spGroup->SetGroupData(new CountedGroupData(iDeleted));
    // Setting no depth buffer where there was none still counts as a change: it succeeds and drops
    // the data.
    EXPECT_TRUE(spGroup->SetDepthTarget(nullptr));
    EXPECT_EQ(iDeleted, 3);
    EXPECT_EQ(spGroup->GetDepthTargetWidth(), 0u);
    EXPECT_EQ(spGroup->GetDepthTargetPixelFormat(), nullptr);

    spGroup->SetGroupData(new CountedGroupData(iDeleted));
    // The group owns its data to the end, so its own destruction makes the fourth deletion.
    spGroup = nullptr;
    EXPECT_EQ(iDeleted, 4);
}

TEST(Ni2DBufferTest, ABufferNeedsRendererDataThatNamesAPixelFormat) {
    EXPECT_EQ(Ni2DBuffer::Create(4, 4, nullptr), nullptr);
    // The data object exists but names no format, which separates this refusal from the one for
    // null data above.
    NiPointer<Ni2DBuffer::RendererData> spFormatless = new RecordingBufferData(nullptr);
    EXPECT_EQ(Ni2DBuffer::Create(4, 4, spFormatless), nullptr);
    // Depth buffers are made without that check.
    NiPointer<NiDepthStencilBuffer> spDepth = NiDepthStencilBuffer::Create(4, 4, spFormatless);
    ASSERT_NE(spDepth, nullptr);
    EXPECT_TRUE(spDepth->DerivesFrom(Ni2DBuffer::ms_kTypeObject));
}

TEST(Ni2DBufferTest, CopiesNeedDataOnBothBuffersAndARenderer) {
    NiPointer<Ni2DBuffer> spSource =
        Ni2DBuffer::Create(8, 8, new RecordingBufferData(RecordingRenderer::SurfaceFormat()));
    NiPointer<Ni2DBuffer> spDest = Ni2DBuffer::Create(8, 8, new RecordingBufferData(RecordingRenderer::SurfaceFormat()));
    NiPointer<NiDepthStencilBuffer> spBare = NiDepthStencilBuffer::Create(8, 8, nullptr);

    // Both buffers have data, so the missing renderer is the one reason for the refusal.
    EXPECT_FALSE(spSource->FastCopyTo(spDest, nullptr, 0, 0));
    // Without a renderer the call answers true but builds nothing, so a caller must look at the
    // data itself and not rely on the answer.
    EXPECT_TRUE(spBare->BuildRendererData(RecordingRenderer::SurfaceFormat()));
    EXPECT_EQ(spBare->GetRendererData(), nullptr);

    NiPointer<RecordingRenderer> spRenderer = new RecordingRenderer();
    EXPECT_TRUE(spSource->FastCopyTo(spDest, nullptr, 0, 0));
    EXPECT_TRUE(spSource->CopyTo(spDest, nullptr, nullptr, Ni2DBuffer::COPY_FILTER_POINT));
    EXPECT_FALSE(spSource->CopyTo(spBare, nullptr, nullptr, Ni2DBuffer::COPY_FILTER_POINT));
    EXPECT_FALSE(spBare->FastCopyTo(spDest, nullptr, 0, 0));
    EXPECT_FALSE(spSource->FastCopyTo(nullptr, nullptr, 0, 0));
    // Five copies were asked for since the renderer was made and two arrive. Those with a missing
    // buffer or missing data on either side stop before the renderer.
    EXPECT_EQ(spRenderer->m_kCalls, (std::vector<std::string>{"FastCopy", "Copy"}));

    EXPECT_FALSE(spBare->BuildRendererData(nullptr));
    EXPECT_TRUE(spBare->BuildRendererData(RecordingRenderer::SurfaceFormat()));
    EXPECT_NE(spBare->GetRendererData(), nullptr);
    // Built once: the renderer is not asked again.
    spRenderer->m_kCalls.clear();
    // The null format that was refused a moment ago now succeeds, because existing data ends the
    // call before the format matters.
    EXPECT_TRUE(spBare->BuildRendererData(nullptr));
    EXPECT_TRUE(spRenderer->m_kCalls.empty());
}

}  // namespace
