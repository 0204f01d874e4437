// Device loss, reset and Recreate on the recording device, which refuses a reset while any
// default-pool resource lives.

#include "engine/render/NiDX9Renderer.h"

#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/core/texture/NiRenderedTexture.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9IndexBufferManager.h"
#include "engine/render/NiDX9LightManager.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "platform/gfx/GfxCodeTables.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfx;

namespace {

// The debug hook gets a text and no user pointer, so what it records has to live at file scope.
// Both lists outlast a test and are emptied in SetUp.
std::vector<std::string> s_kDebugLines;
std::vector<std::string> s_kCalls;

void KeepDebugLine(const char* pcText) { s_kDebugLines.emplace_back(pcText); }

// What a notification function answers before the reset (and at a loss) and after it.
struct Answers {
    // Written into the call log, so that "before 2" names both the pass and the function.
    int m_iNumber;
    bool m_bBefore = true;
    bool m_bAfter = true;
};
// The answers are read through the pointer at each call, so a test can change them after
// registering. The Answers object must therefore live as long as the renderer may call the
// function.
bool RecordReset(bool bBeforeReset, void* pvData) {
    const auto* pkAnswers = static_cast<const Answers*>(pvData);
    s_kCalls.push_back(std::string(bBeforeReset ? "before " : "after ") + std::to_string(pkAnswers->m_iNumber));
    return bBeforeReset ? pkAnswers->m_bBefore : pkAnswers->m_bAfter;
}
// A loss shares m_bBefore with the pass before the reset: Answers{2, false} fails in both.
bool RecordLoss(void* pvData) {
    const auto* pkAnswers = static_cast<const Answers*>(pvData);
    s_kCalls.push_back("lost " + std::to_string(pkAnswers->m_iNumber));
    return pkAnswers->m_bBefore;
}

class NiDX9RendererResetTest : public test_support::ShaderRendererTest {
protected:
    void SetUp() override {
        ShaderRendererTest::SetUp();
        s_kDebugLines.clear();
        s_kCalls.clear();
        // The hook is set after the base set-up and removed before the base tear-down, so lines
        // written during those two are not recorded.
        NiDX9DebugChannel::SetHook(&KeepDebugLine);
    }
    void TearDown() override {
        NiDX9DebugChannel::SetHook(nullptr);
        ShaderRendererTest::TearDown();
    }
    bool Make() {
        if (!MakeRenderer()) return false;
        // Lines written while the renderer was being made are dropped, so the tests can compare
        // the whole list with what the reset wrote.
        s_kDebugLines.clear();
        return true;
    }
    // One frame that clears the default group and draws the shape; the calls it made.
    std::vector<std::string> Frame(NiTriShape* pkShape = nullptr) {
        // Emptying the log first makes the returned calls those of this frame alone. The
        // expectations below hold for a lost frame too: the renderer answers true throughout and
        // simply makes no drawing calls.
        TakeLog();
        EXPECT_TRUE(m_spRenderer->StartFrame());
        EXPECT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        if (pkShape) pkShape->RenderImmediate(m_spRenderer);
        EXPECT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
        EXPECT_TRUE(m_spRenderer->FinishFrame());
        EXPECT_TRUE(m_spRenderer->PresentFrame());
        return TakeLog();
    }
    // The fourteen creation parameters in their order.
    static std::vector<std::uint64_t> Fields(const NiDX9Renderer::StartupParameters& k) {
        // As one vector the parameters can be compared in a single expectation, which would also
        // show an unwanted change in a field the test does not name.
        return {k.m_uiWidth,          k.m_uiHeight,
                k.m_uiFlags,          k.m_hDeviceWindow.m_uiValue,
                k.m_hFocusWindow.m_uiValue, k.m_uiAdapter,
                k.m_uiDeviceKind,     k.m_uiFramebufferFormat,
                k.m_uiDepthStencilFormat, k.m_uiPresentationInterval,
                k.m_uiSwapEffect,     k.m_uiFramebufferMode,
                k.m_uiBackBufferCount, k.m_uiRefreshRate};
    }
    static std::vector<std::string> Lines(const std::vector<std::string>& kLog, const char* pcPrefix) {
        std::vector<std::string> kLines;
        for (const std::string& kLine : kLog) {
            // A search from position 0 that must match at 0 is a "starts with" test. The prefixes
            // end in the opening bracket, so "Reset(" does not match a longer call name that
            // begins with Reset.
            if (kLine.rfind(pcPrefix, 0) == 0) kLines.push_back(kLine);
        }
        return kLines;
    }
    static std::uint32_t Count(const std::vector<std::string>& kLog, const char* pcPrefix) {
        std::uint32_t uiCount = 0;
        for (const std::string& kLine : kLog) uiCount += kLine.rfind(pcPrefix, 0) == 0 ? 1u : 0u;
        return uiCount;
    }
};

}  // namespace

// Two frames meet a lost device and a third finds it ready for a reset. The test follows the
// device calls, the notifications and the resources through all three, then draws a normal frame.
TEST_F(NiDX9RendererResetTest, ALostDeviceDrawsNothingUntilItIsResetOnceWithEveryResourceRemade) {
    ASSERT_TRUE(Make());
    // Default-pool resources of every kind: a missed release makes the device refuse the reset.
    NiPointer<NiRenderedTexture> spRendered = NiRenderedTexture::Create(32, 32, m_spRenderer);
    ASSERT_NE(spRendered, nullptr);
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    NiPointer<NiDynamicTexture> spDynamic = NiDynamicTexture::Create(16, 16, kPrefs);
    ASSERT_NE(spDynamic, nullptr);
    NiPointer<Ni2DBuffer> spDepth =
        NiDepthStencilBuffer::Create(32, 32, m_spRenderer->GetScreenDepthStencilBuffer()->GetRendererData());
    NiTexelFormat kDepthFormat;
    NiDX9PixelFormats::D3DFormatToPixelFormat(kFormatD24S8, kDepthFormat);
    ASSERT_TRUE(m_spRenderer->BuildDepthStencilData(spDepth, &kDepthFormat));
    // The vertex and index arrays are handed to the geometry data and are not freed here.
    auto* pkVertex = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    NiPointer<NiTriShapeData> spData =
        new NiTriShapeData(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
    ASSERT_TRUE(m_spRenderer->GetGeometryGroupManager()->AddGeometry(m_spRenderer->GetDynamicGeometryGroup(), spData));
    auto* pkBuffers = static_cast<NiDX9GeometryBufferData*>(spData->GetRendererData());
    ASSERT_TRUE(m_spRenderer->PackGeometryBuffers(pkBuffers, spData, nullptr, nullptr, true));
    // Makes sure that the resources really lie in the default pool. Without them the device would
    // accept a reset that released nothing, and the test would prove little.
    ASSERT_GT(Device()->GetLiveDefaultPoolResources(), 3u);

    Answers kFirst{1};
    Answers kSecond{2};
    // One function is registered for the loss and two for the reset, so the log shows both which
    // list was called and in what order.
    m_spRenderer->AddLostDeviceNotificationFunc(&RecordLoss, &kFirst);
    m_spRenderer->AddResetNotificationFunc(&RecordReset, &kFirst);
    m_spRenderer->AddResetNotificationFunc(&RecordReset, &kSecond);
    // Kept for its address alone; the object may be gone after the reset and must not be read
    // through this pointer.
    const NiTexture::RendererData* pkOldData = spRendered->GetRendererData();

    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, false, false, 0));
    // Each StartFrame takes one answer from the queue: frames one and two stay lost, frame three
    // may reset.
    Device()->QueueCooperativeLevels({kResultDeviceLost, kResultDeviceLost, kResultDeviceNotReset});
    for (std::uint32_t uiFrame = 0; uiFrame < 2; ++uiFrame) {
        const std::vector<std::string> kLost = Frame(spShape);
        // The cooperative level check is the sole device call of a lost frame, although the shape
        // was submitted as usual.
        EXPECT_EQ(kLost, std::vector<std::string>{"TestCooperativeLevel()"}) << uiFrame;
        EXPECT_TRUE(m_spRenderer->IsDeviceLost());
    }
    // Two lost frames gave one call: the functions are told when the loss is first noticed, not on
    // each frame that finds it.
    EXPECT_EQ(s_kCalls, std::vector<std::string>{"lost 1"});

    const std::vector<std::string> kReset = Frame(spShape);
    // The frame that resets also draws at once; it is not spent on the reset. One call of each
    // kind rules out a repeated reset or a doubled clear.
    EXPECT_EQ(Count(kReset, "Reset("), 1u);
    EXPECT_EQ(Count(kReset, "Clear("), 1u);
    EXPECT_EQ(Count(kReset, "DrawIndexedPrimitive("), 1u);
    EXPECT_EQ(Count(kReset, "Present("), 1u);
    EXPECT_FALSE(m_spRenderer->IsDeviceLost());
    EXPECT_EQ(m_spRenderer->GetResetCount(), 1u);
    // All functions run before the reset, then all run after it, both times in the order of
    // registration.
    EXPECT_EQ(s_kCalls, (std::vector<std::string>{"lost 1", "before 1", "before 2", "after 1", "after 2"}));
    EXPECT_TRUE(s_kDebugLines.empty());

    // Every resource is back: the rendered texture under a new data object, filed as before.
    EXPECT_NE(spRendered->GetRendererData(), nullptr);
    EXPECT_NE(spRendered->GetRendererData(), pkOldData);
    EXPECT_TRUE(m_spRenderer->IsFiledRenderedTexture(spRendered));
    EXPECT_TRUE(m_spRenderer->IsFiledDynamicTexture(spDynamic));
    std::uint32_t uiPitch = 0;
    // Mapping needs a live device texture, so this shows that the storage was remade and not
    // merely that the texture stayed filed.
    EXPECT_NE(spDynamic->MapTexels(uiPitch), nullptr);
    EXPECT_TRUE(spDynamic->UnmapTexels());
    EXPECT_NE(static_cast<NiDX92DBufferData*>(spDepth->GetRendererData())->GetSurface(), nullptr);
    // The buffer object from before the loss is packed again and must then have its stream
    // buffers.
    EXPECT_TRUE(m_spRenderer->PackGeometryBuffers(pkBuffers, spData, nullptr, nullptr, true));
    EXPECT_TRUE(pkBuffers->HasAllStreamBuffers());

    // The next frame draws as before the loss.
    const std::vector<std::string> kNext = Frame(spShape);
    EXPECT_EQ(Count(kNext, "Clear("), 1u);
    EXPECT_EQ(Count(kNext, "DrawIndexedPrimitive("), 1u);
    // Still the five calls from the loss and the reset: an ordinary frame notifies nobody.
    EXPECT_EQ(s_kCalls.size(), 5u);
}

// Functions are made to fail at the loss, before the reset and after it. In each case the rest of
// that pass is skipped, and a later attempt starts again from the first function.
TEST_F(NiDX9RendererResetTest, AFailedNotificationStopsThePassAndTheNextFrameTriesEveryFunctionAgain) {
    ASSERT_TRUE(Make());
    Answers kFirst{1};
    Answers kSecond{2, false};
    m_spRenderer->AddResetNotificationFunc(&RecordReset, &kFirst);
    // An entry without a function sits between the two others; the passes must step over it and
    // still reach function 2.
    m_spRenderer->AddResetNotificationFunc(nullptr, nullptr);
    m_spRenderer->AddResetNotificationFunc(&RecordReset, &kSecond);
    // The loss list has the opposite order, so the failing function 2 comes first and function 1
    // must stay out of the log.
    m_spRenderer->AddLostDeviceNotificationFunc(&RecordLoss, &kSecond);
    m_spRenderer->AddLostDeviceNotificationFunc(&RecordLoss, &kFirst);

    // A lost-device function that fails stops the others; the loss is still recorded.
    Device()->QueueCooperativeLevels({kResultDeviceLost, kResultDeviceNotReset, kResultDeviceNotReset});
    Frame();
    EXPECT_TRUE(m_spRenderer->IsDeviceLost());
    EXPECT_EQ(s_kCalls, std::vector<std::string>{"lost 2"});
    EXPECT_EQ(s_kDebugLines,
              std::vector<std::string>{"NiDX9Renderer::LostDeviceRestore> Lost device notification function failed\n"});

    // Refused before the reset: the device is not reset and nothing is drawn.
    s_kCalls.clear();
    s_kDebugLines.clear();
    const std::vector<std::string> kRefused = Frame();
    // The refusal comes before the device is touched, so there is no reset call, and the renderer
    // stays lost and skips the drawing.
    EXPECT_EQ(Count(kRefused, "Reset("), 0u);
    EXPECT_EQ(Count(kRefused, "Clear("), 0u);
    EXPECT_TRUE(m_spRenderer->IsDeviceLost());
    EXPECT_EQ(s_kCalls, (std::vector<std::string>{"before 1", "before 2"}));
    EXPECT_EQ(s_kDebugLines, std::vector<std::string>{"NiDX9Renderer::Recreate> Reset notification function failed "
                                                      "before device reset - FAILING\n"});

    // The next frame start calls every function again.
    s_kCalls.clear();
    s_kDebugLines.clear();
    // The change reaches the renderer through the pointer registered earlier; nothing is
    // registered again.
    kSecond.m_bBefore = true;
    const std::vector<std::string> kDone = Frame();
    EXPECT_EQ(Count(kDone, "Reset("), 1u);
    EXPECT_FALSE(m_spRenderer->IsDeviceLost());
    // Function 1 is called before the reset once more, although it had already agreed in the
    // refused attempt. A function must therefore cope with being told "before" twice with no
    // "after" between.
    EXPECT_EQ(s_kCalls, (std::vector<std::string>{"before 1", "before 2", "after 1", "after 2"}));

    // Failing after the reset, and emptied tables.
    s_kCalls.clear();
    // From here the reset is asked for directly, with no loss first. Function 1 refuses, so
    // function 2 is not asked.
    kFirst.m_bBefore = false;
    EXPECT_FALSE(m_spRenderer->ResetDevice());
    EXPECT_EQ(s_kCalls, (std::vector<std::string>{"before 1"}));
    kFirst.m_bBefore = true;
    // Both functions agree before the reset, then function 1 fails after it. The device has been
    // reset by then, but ResetDevice still answers false and "after 2" is missing.
    kFirst.m_bAfter = false;
    s_kCalls.clear();
    s_kDebugLines.clear();
    EXPECT_FALSE(m_spRenderer->ResetDevice());
    EXPECT_EQ(s_kCalls, (std::vector<std::string>{"before 1", "before 2", "after 1"}));
    EXPECT_EQ(s_kDebugLines, std::vector<std::string>{"NiDX9Renderer::Recreate> Reset notification function failed "
                                                      "after device reset - FAILING\n"});
    m_spRenderer->RemoveAllResetNotificationFuncs();
    m_spRenderer->RemoveAllLostDeviceNotificationFuncs();
    EXPECT_EQ(m_spRenderer->GetResetNotificationFuncCount(), 0u);
    EXPECT_EQ(m_spRenderer->GetLostDeviceNotificationFuncCount(), 0u);
    s_kCalls.clear();
    // With empty lists the reset succeeds, which also shows that the failed attempts above left
    // the renderer able to reset.
    EXPECT_TRUE(m_spRenderer->ResetDevice());
    EXPECT_TRUE(s_kCalls.empty());
}

// Recreate answers 0 for failure, 1 when the old parameters were put back and 2 when the new ones
// took effect. The cases run on one renderer, so each starts from the state the previous one left.
TEST_F(NiDX9RendererResetTest, RecreateAnswersResetRestoredOrFailedAndKeepsTheOtherParameters) {
    ASSERT_TRUE(Make());
    // A copy, so it keeps the original values while the renderer's own parameters change.
    const NiDX9Renderer::StartupParameters kBefore = m_spRenderer->GetStartupParameters();
    // Just width, height and flags differ between the cases. The log is emptied first, so what is
    // taken afterwards belongs to this one call.
    const auto Recreate = [this](std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiFlags) {
        TakeLog();
        return m_spRenderer->Recreate(uiWidth, uiHeight, uiFlags, {}, 0, 0, 0, 0, 0, 1, 0);
    };

    // No full-screen mode of that size: nothing is reset.
    EXPECT_EQ(Recreate(1234, 567, NiDX9Renderer::USE_FULLSCREEN), 0u);
    EXPECT_EQ(Count(TakeLog(), "Reset("), 0u);

    // The device refuses the new size: the old one is put back.
    Device()->FailCall("Reset", kResultInvalidCall);
    EXPECT_EQ(Recreate(800, 600, 0), 1u);
    EXPECT_EQ(TakeLog("Reset("), (std::vector<std::string>{"Reset(800, 600, 22, 0)", "Reset(64, 64, 22, 0)"}));
    // The stored parameters must match what the device now has; a later reset would otherwise ask
    // for the refused size again.
    EXPECT_EQ(m_spRenderer->GetStartupParameters().m_uiWidth, 64u);
    EXPECT_EQ(m_spRenderer->GetStartupParameters().m_uiHeight, 64u);
    EXPECT_EQ(s_kDebugLines, std::vector<std::string>{"NiDX9Renderer::Recreate> Could not reset device to desired "
                                                      "parameters - trying to recover original values\n"});

    // Neither: failure.
    s_kDebugLines.clear();
    // Two failures: the new size and the return to the old one are both refused. The line about
    // the recovery is the last one written, so back() picks it out.
    Device()->FailCall("Reset", kResultInvalidCall, 2);
    EXPECT_EQ(Recreate(800, 600, 0), 0u);
    EXPECT_EQ(s_kDebugLines.back(), "NiDX9Renderer::Recreate> Could not recover original presentation parameters\n");
    // Nothing is drawn until the next frame start resets with the old parameters.
    EXPECT_TRUE(m_spRenderer->IsDeviceLost());
    const std::vector<std::string> kRetried = Frame();
    // The retry uses 64 by 64, so the refused size did not stay behind in the parameters.
    EXPECT_EQ(Lines(kRetried, "Reset("), std::vector<std::string>{"Reset(64, 64, 22, 0)"});
    EXPECT_EQ(Count(kRetried, "Clear("), 1u);
    EXPECT_FALSE(m_spRenderer->IsDeviceLost());

    // Reset to the new size: width, height and flags change, nothing else.
    EXPECT_EQ(Recreate(800, 600, NiDX9Renderer::USE_FULLSCREEN), 2u);
    // A reference this time, read before anything else changes the parameters.
    const NiDX9Renderer::StartupParameters& kAfter = m_spRenderer->GetStartupParameters();
    EXPECT_EQ(kAfter.m_uiWidth, 800u);
    EXPECT_EQ(kAfter.m_uiHeight, 600u);
    EXPECT_EQ(kAfter.m_uiFlags, static_cast<std::uint32_t>(NiDX9Renderer::USE_FULLSCREEN));
    // The expectation is built from the old copy with three fields replaced, so a change in one of
    // the other eleven fails the comparison.
    NiDX9Renderer::StartupParameters kExpected = kBefore;
    kExpected.m_uiWidth = 800;
    kExpected.m_uiHeight = 600;
    kExpected.m_uiFlags = NiDX9Renderer::USE_FULLSCREEN;
    EXPECT_EQ(Fields(kAfter), Fields(kExpected));
    // The new size must have reached the device and the screen buffer as well as the stored
    // parameters, and the main group must be the active one.
    EXPECT_EQ(Device()->GetPresentParams().m_uiBackBufferWidth, 800u);
    EXPECT_FALSE(Device()->GetPresentParams().m_bWindowed);
    EXPECT_EQ(m_spRenderer->GetScreenColorBuffer()->GetWidth(), 800u);
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), m_spRenderer->GetMainTargetGroup());

    // Texture defaults the device no longer offers fail the reset.
    s_kDebugLines.clear();
    // Answers each format question with "not available". It comes last because it stays in place,
    // and further resets in this test would fail on it too.
    m_pkSystem->m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
        return kResultNotAvailable;
    };
    EXPECT_FALSE(m_spRenderer->ResetDevice());
    EXPECT_EQ(s_kDebugLines,
              std::vector<std::string>{"NiDX9Renderer::Recreate> Could not initialize texture defaults - FAILING\n"});
}

// Draws once with each kind of data, so that different buffers are bound when the loss comes. A
// default-pool buffer still held by the device would make it refuse the reset.
TEST_F(NiDX9RendererResetTest, AResetSucceedsWhateverBufferTheLastDrawLeftBound) {
    // Volatile data is drawn from default-pool buffers, which the device holds while bound.
    for (const std::uint16_t usConsistency : {NiGeometryData::MUTABLE, NiGeometryData::VOLATILE}) {
        SCOPED_TRACE(testing::Message() << "consistency " << usConsistency);
        // Each pass makes a new renderer, which is why the reset count below is 1 both times and
        // not 2 on the second pass.
        ASSERT_TRUE(Make());
        NiPointer<NiTriShapeData> spData = render_test::MakeShape(3, false, false, 0);
        // The consistency is set before the shape is first drawn, so the first frame already uses
        // it.
        spData->SetConsistency(usConsistency);
        NiPointer<NiTriShape> spShape = new NiTriShape(spData);
        EXPECT_EQ(Count(Frame(spShape), "DrawIndexedPrimitive("), 1u);

        // The first frame records the loss without drawing, leaving the old bindings in place; the
        // second one has to reset in spite of them.
        Device()->QueueCooperativeLevels({kResultDeviceLost, kResultDeviceNotReset});
        Frame(spShape);
        EXPECT_TRUE(m_spRenderer->IsDeviceLost());
        const std::vector<std::string> kReset = Frame(spShape);
        EXPECT_FALSE(m_spRenderer->IsDeviceLost());
        EXPECT_EQ(m_spRenderer->GetResetCount(), 1u);
        // The shape is drawn again in the very frame that reset, so its buffers must be usable by
        // then.
        EXPECT_EQ(Count(kReset, "DrawIndexedPrimitive("), 1u);
    }
}

// The bound targets are default-pool resources. They have to be unbound and released before the
// reset, with and without a depth buffer of the group's own.
TEST_F(NiDX9RendererResetTest, AResetSucceedsAfterAFrameThatEndedOnATextureGroup) {
    // The texture group's targets stay bound on the device after the frame.
    for (const bool bOwnDepth : {false, true}) {
        SCOPED_TRACE(testing::Message() << "own depth " << bOwnDepth);
        ASSERT_TRUE(Make());
        NiPointer<NiRenderedTexture> spRendered = NiRenderedTexture::Create(32, 32, m_spRenderer);
        ASSERT_NE(spRendered, nullptr);
        NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(1, m_spRenderer);
        ASSERT_NE(spGroup, nullptr);
        spGroup->SetTarget(spRendered->GetBuffer(), 0);
        // Stays null in the first pass, where the group is given no depth target.
        NiPointer<NiDepthStencilBuffer> spDepth;
        if (bOwnDepth) {
            spDepth = NiDepthStencilBuffer::Create(32, 32, m_spRenderer->GetScreenDepthStencilBuffer()->GetRendererData());
            NiTexelFormat kDepthFormat;
            NiDX9PixelFormats::D3DFormatToPixelFormat(kFormatD24S8, kDepthFormat);
            ASSERT_TRUE(m_spRenderer->BuildDepthStencilData(spDepth, &kDepthFormat));
            spGroup->SetDepthTarget(spDepth);
        }
        // The frame is written out because Frame() ends on the default group, which would replace
        // the texture's targets and hide the case under test.
        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spGroup, NiRenderer::CLEAR_ALL));
        ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
        ASSERT_TRUE(m_spRenderer->FinishFrame());
        ASSERT_TRUE(m_spRenderer->PresentFrame());

        Device()->QueueCooperativeLevels({kResultDeviceLost, kResultDeviceNotReset});
        Frame();
        EXPECT_TRUE(m_spRenderer->IsDeviceLost());
        const std::vector<std::string> kReset = Frame();
        EXPECT_FALSE(m_spRenderer->IsDeviceLost());
        EXPECT_EQ(m_spRenderer->GetResetCount(), 1u);
        // The clear shows that the default group is usable in the same frame, after the texture
        // group's targets were let go.
        EXPECT_EQ(Count(kReset, "Clear("), 1u);
        EXPECT_TRUE(m_spRenderer->IsFiledRenderedTexture(spRendered));
    }
}

TEST_F(NiDX9RendererResetTest, AResetSendsTheDeviceDefaultsAndTheLightingStartAgainWithTheCacheInStep) {
    // The device forgets every state at a reset: the state cache sends its device defaults
    // again, the light manager then switches lighting off, and the cache ends up believing
    // exactly what the device holds.
    struct Row {
        std::uint32_t m_uiState, m_uiValue;
    };
    // The values the device must hold after the reset. They are compared with the device itself,
    // not with the cache.
    const Row rows[] = {
        {kRsCullMode, kCullClockwise},   {kRsFillMode, kFillSolid},
        {kRsShadeMode, kShadeGouraud},   {kRsAlphaBlendEnable, 0},
        {kRsSrcBlend, kBlendSrcAlpha},   {kRsDestBlend, kBlendInvSrcAlpha},
        {kRsAlphaTestEnable, 0},         {kRsAlphaFunc, kCmpAlways},
        {kRsAlphaRef, 0},                {kRsZFunc, kCmpAlways},
        {kRsZWriteEnable, 0},            {kRsDitherEnable, 0},
        {kRsSpecularEnable, 0},          {kRsFogEnable, 0},
        {kRsFogVertexMode, kFogLinear},  {kRsRangeFogEnable, 0},
        {kRsNormalizeNormals, 1},        {kRsZEnable, 1},
        {kRsLocalViewer, 1},             {kRsLighting, 0},
        {kRsAmbient, 0},                 {kRsEmissiveMaterialSource, kMcsMaterial},
        {kRsAmbientMaterialSource, kMcsMaterial}, {kRsDiffuseMaterialSource, kMcsMaterial},
    };
    ASSERT_TRUE(Make());
    // Every one of them changed before the loss.
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();
    // Moves each state off its expected value, so that none can match by having been left alone. A
    // 1 becomes 0, as for kRsNormalizeNormals; a 0 becomes 2, because an unsigned 0 minus 1 would
    // wrap.
    for (const Row& row : rows) pkCache->SetRenderState(row.m_uiState, row.m_uiValue == 0 ? 2u : row.m_uiValue - 1);

    // The device reports at once that it can be reset, so a single frame goes through loss and
    // reset together.
    Device()->QueueCooperativeLevels({kResultDeviceNotReset});
    const std::vector<std::string> kReset = Frame();
    ASSERT_EQ(Count(kReset, "Reset("), 1u);
    ASSERT_FALSE(m_spRenderer->IsDeviceLost());
    for (const Row& row : rows) {
        std::uint32_t uiValue = 0;
        ASSERT_TRUE(Succeeded(Device()->GetRenderState(row.m_uiState, uiValue)));
        EXPECT_EQ(uiValue, row.m_uiValue) << "render state " << row.m_uiState;
    }
    // This loop also takes in the states missing from the table. A cache that believed a value the
    // device does not hold could later drop a change as already made.
    for (const std::uint32_t uiState : AllRenderStates()) {
        std::uint32_t uiValue = 0;
        ASSERT_TRUE(Succeeded(Device()->GetRenderState(uiState, uiValue)));
        EXPECT_EQ(pkCache->GetRenderState(uiState), uiValue) << "render state " << uiState;
    }
}

// The buffers asked for are in the managed pool, so the device would not refuse the reset because
// of them. That the manager drops them has to be checked directly.
TEST_F(NiDX9RendererResetTest, AResetDropsTheTemporaryIndexBuffersAndTheNextAskMakesThemAgain) {
    ASSERT_TRUE(Make());
    NiDX9IndexBufferManager* pkManager = m_spRenderer->GetIBManager();
    const bool abFlags[3] = {true, true, true};
    std::uint32_t uiIndices = 0;
    // The same sizes and flags are asked for before and after the reset, so a buffer that had been
    // kept could simply be handed out again.
    ASSERT_NE(pkManager->ResizeTempPointConnectivity(4, false, kUsageWriteOnly, kPoolManaged), nullptr);
    ASSERT_NE(pkManager->ResizeTempLineConnectivity(3, abFlags, uiIndices, kUsageWriteOnly, kPoolManaged), nullptr);

    ASSERT_TRUE(m_spRenderer->ResetDevice());
    EXPECT_EQ(pkManager->GetTempPointBuffer(), nullptr);
    EXPECT_EQ(pkManager->GetTempLineBuffer(), nullptr);
    // Removes the calls of the first two requests and of the reset, leaving the log to the two
    // requests below.
    TakeLog();
    EXPECT_NE(pkManager->ResizeTempPointConnectivity(4, false, kUsageWriteOnly, kPoolManaged), nullptr);
    EXPECT_NE(pkManager->ResizeTempLineConnectivity(3, abFlags, uiIndices, kUsageWriteOnly, kPoolManaged), nullptr);
    // One buffer for the points and one for the lines: neither was reused.
    EXPECT_EQ(Count(TakeLog(), "CreateIndexBuffer("), 2u);
}

TEST_F(NiDX9RendererResetTest, AResetMakesTheOnScreenGroupCurrentAgain) {
    // A frame that ended on a texture group leaves that group current until the reset.
    ASSERT_TRUE(Make());
    NiPointer<NiRenderedTexture> spRendered = NiRenderedTexture::Create(32, 32, m_spRenderer);
    ASSERT_NE(spRendered, nullptr);
    NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(1, m_spRenderer);
    ASSERT_NE(spGroup, nullptr);
    spGroup->SetTarget(spRendered->GetBuffer(), 0);
    // Written out, as Frame() would end on the default group and make the last check true before
    // any reset.
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spGroup, NiRenderer::CLEAR_ALL));
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    ASSERT_TRUE(m_spRenderer->PresentFrame());
    // Confirms the starting point: finishing and presenting the frame did not bring the main group
    // back by themselves.
    ASSERT_EQ(m_spRenderer->GetActiveTargetGroup(), spGroup);

    ASSERT_TRUE(m_spRenderer->ResetDevice());
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), m_spRenderer->GetMainTargetGroup());
}

// The light is sent once, forgotten at the reset and sent again when the same effect state is set.
// A manager that still believed the light was on the device would skip the second SetLight.
TEST_F(NiDX9RendererResetTest, AResetMakesTheLightManagerSendItsLightsAgain) {
    // The device forgets its lights at a reset: the manager forgets them too and sends each
    // again on its next use.
    ASSERT_TRUE(Make());
    NiDX9LightManager* pkLights = m_spRenderer->GetLightManager();
    NiPointer<NiEffectState> spEffects = new NiEffectState;
    NiPointer<NiPointLight> spLight = new NiPointLight;
    spEffects->AddEffect(spLight);
    pkLights->SetState(spEffects, nullptr, nullptr);
    ASSERT_EQ(Count(TakeLog(), "SetLight("), 1u);
    // The light must have an index first, or finding none after the reset would mean nothing.
    ASSERT_NE(pkLights->GetLightIndex(spLight), NiDX9LightManager::kNoIndex);

    ASSERT_TRUE(m_spRenderer->ResetDevice());
    EXPECT_EQ(pkLights->GetLightIndex(spLight), NiDX9LightManager::kNoIndex);
    // ResetDevice was called outside a frame, so the test starts the manager's frame itself before
    // setting lights again.
    pkLights->BeginFrame();
    TakeLog();
    pkLights->SetState(spEffects, nullptr, nullptr);
    EXPECT_EQ(Count(TakeLog(), "SetLight("), 1u);
    // The index is asked for anew, because the one from before the reset is no longer valid. The
    // device is then asked whether the light at that index is really on.
    const std::uint32_t uiIndex = pkLights->GetLightIndex(spLight);
    ASSERT_NE(uiIndex, NiDX9LightManager::kNoIndex);
    EXPECT_TRUE(Device()->IsLightEnabled(uiIndex));
}

TEST_F(NiDX9RendererResetTest, ARecreateThatResetsEndsALossAndTheNextFrameDrawsWithoutAnotherReset) {
    ASSERT_TRUE(Make());
    // One answer is queued, for the frame that records the loss. Recreate is then called in place
    // of waiting for the next frame start.
    Device()->QueueCooperativeLevels({kResultDeviceLost});
    Frame();
    ASSERT_TRUE(m_spRenderer->IsDeviceLost());

    // Width and height are the ones already in use, yet the answer is 2: the device is reset even
    // when the size does not change.
    EXPECT_EQ(m_spRenderer->Recreate(64, 64, 0, {}, 0, 0, 0, 0, 0, 1, 0), 2u);
    EXPECT_FALSE(m_spRenderer->IsDeviceLost());
    const std::vector<std::string> kNext = Frame();
    // Recreate has cleared the lost state, so this frame start has nothing left to reset and goes
    // straight to drawing.
    EXPECT_EQ(Count(kNext, "Reset("), 0u);
    EXPECT_EQ(Count(kNext, "Clear("), 1u);
    // The reset done by Recreate is counted like one done at a frame start, and it is the only
    // one.
    EXPECT_EQ(m_spRenderer->GetResetCount(), 1u);
}
