/*
 * Drives the renderer's frame, target, camera, copy, skinning and light steps and checks what
 * reaches the device. The fixture puts a renderer on a recording device whose log holds one text
 * line per call, so a test acts, filters the log by call name and compares strings, numbers and
 * order. Debug messages go through a hook into a shared list, which is emptied along with the log
 * once a renderer has been made. Steps follow the frame's order: start, begin a target group, stop
 * it, finish, present. The matrix tests need no device, and one test draws on the real graphics
 * system and reads pixels back.
 */
#include "engine/render/NiDX9Renderer.h"

#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9BoneMatrices.h"
#include "engine/render/NiDX9CameraMatrices.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9LightManager.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "tests/support/engine/RecordingSystemRendererTest.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>

#include <string>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

// The debug hook is a plain function with no context argument, so the lines it catches have to
// live outside the fixture. SetUp and Make both empty the list, which lets a test compare it
// whole.
std::vector<std::string> g_kDebugLines;
void KeepDebugLine(const char* pcText) { g_kDebugLines.emplace_back(pcText); }

// A renderer on a recording device of the given size and depth format.
class NiDX9RendererFrameTest : public test_support::RecordingSystemRendererTest {
protected:
    void SetUp() override {
        RecordingSystemRendererTest::SetUp();
        GfxCaps caps = RecordingSystem::CapableCaps(kDeviceTypeHal);
        caps.m_uiNumSimultaneousRts = 4;
        // The capabilities are written before any renderer exists. A test that needs others
        // changes the same entry before it calls Make, as the one on target agreement does.
        m_pkSystem->m_kCaps[kDeviceTypeHal] = caps;
        g_kDebugLines.clear();
        NiDX9DebugChannel::SetHook(&KeepDebugLine);
    }
    void TearDown() override {
        // The hook is static and outlives the fixture, so it is taken out here; otherwise later
        // tests in the same process would go on adding to the list.
        NiDX9DebugChannel::SetHook(nullptr);
        RecordingSystemRendererTest::TearDown();
    }

    // Each test calls this itself rather than SetUp, because size, depth format and capabilities
    // have to be settled before creation. The log is emptied at the end, so call counts in the
    // tests start from zero after creation.
    void Make(std::uint32_t uiWidth = 640, std::uint32_t uiHeight = 480, std::uint32_t uiDepthFormat = kFormatD24S8) {
        NiDX9Renderer::StartupParameters params;
        params.m_uiWidth = uiWidth;
        params.m_uiHeight = uiHeight;
        params.m_uiDepthStencilFormat = uiDepthFormat;
        m_spRenderer = NiDX9Renderer::Create(params);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        Device()->Log().clear();
        // What creation said is not the frame steps' business.
        g_kDebugLines.clear();
    }
    // Returns copies in the order the calls were made, so back() is the latest one and the result
    // outlives a later clearing of the log. Callers pass the opening parenthesis too, which keeps
    // a name from matching a longer name that begins with it.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : Device()->Log()) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // starts-with test that does not scan the rest of the line.
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // A render-target texture's level 0 as a buffer.
    NiPointer<Ni2DBuffer> MakeTargetBuffer(std::uint32_t uiWidth, std::uint32_t uiHeight,
                                           std::uint32_t uiFormat = kFormatA8R8G8B8) {
        GfxPtr<GfxTexture> texture;
        // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions returning
        // void, and this one returns the buffer.
        EXPECT_EQ(Device()->CreateTexture(uiWidth, uiHeight, 1, kUsageRenderTarget, uiFormat, kPoolDefault,
                                          texture.Receive()),
                  kResultOk);
        // Starts as null, so if no buffer is made the caller gets a null pointer and not an
        // undefined one.
        Ni2DBuffer* pkBuffer = nullptr;
        NiDX9TextureBufferData::Create(texture.Get(), pkBuffer);
        return pkBuffer;
    }
};

// Compares element by element with a small tolerance, since the values come from float divisions,
// and names the row and column that differ. The matrices are for row vectors: translation sits in
// row 3, not in column 3.
void ExpectMatrix(const GfxMatrix4& kActual, const float (&afExpected)[4][4], const char* pcWhat) {
    for (int iRow = 0; iRow < 4; ++iRow) {
        for (int iCol = 0; iCol < 4; ++iCol) {
            EXPECT_NEAR(kActual.m_aafM[iRow][iCol], afExpected[iRow][iCol], 1e-6f)
                << pcWhat << " (" << iRow << ", " << iCol << ")";
        }
    }
}

}  // namespace

// Beginning the group twice must not present its buffer twice. The vertex buffer manager's counter
// moves when the frame is finished, while the frame ID is checked after presenting.
TEST_F(NiDX9RendererFrameTest, AFrameBeginsEndsAndPresentsEachBufferOnce) {
    Make();
    const std::uint32_t uiFrameBefore = m_spRenderer->GetVBManager()->GetFrameCounter();
    ASSERT_TRUE(m_spRenderer->StartFrame());
    EXPECT_TRUE(Device()->InScene());
    // Two uses of the default group put its back buffer on the present list once.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    }
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 1u);
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    EXPECT_FALSE(Device()->InScene());
    EXPECT_EQ(m_spRenderer->GetVBManager()->GetFrameCounter(), uiFrameBefore + 1);

    EXPECT_TRUE(m_spRenderer->PresentFrame());
    // The first present emptied the list, so the second has nothing to show: it returns false, and
    // the device's present count and the frame ID both stay at 1.
    EXPECT_FALSE(m_spRenderer->PresentFrame());
    EXPECT_EQ(Device()->GetPresentCount(), 1u);
    EXPECT_EQ(m_spRenderer->GetFrameID(), 1u);
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 0u);
}

// A failure set with FailCall hits one call only, which is why the second StartFrame succeeds. A
// failed start leaves the renderer idle, so it can be tried again; a failed end leaves it inside
// the frame with the vertex buffer counter unmoved, so nothing takes the frame for finished.
TEST_F(NiDX9RendererFrameTest, AFailedSceneStartOrEndKeepsTheFrameState) {
    Make();
    Device()->FailCall("BeginScene", kResultInvalidCall);
    EXPECT_FALSE(m_spRenderer->StartFrame());
    EXPECT_EQ(m_spRenderer->GetFrameState(), NiRenderer::FRAMESTATE_IDLE);
    ASSERT_TRUE(m_spRenderer->StartFrame());
    Device()->FailCall("EndScene", kResultInvalidCall);
    const std::uint32_t uiFrame = m_spRenderer->GetVBManager()->GetFrameCounter();
    EXPECT_FALSE(m_spRenderer->FinishFrame());
    EXPECT_EQ(m_spRenderer->GetVBManager()->GetFrameCounter(), uiFrame);
    EXPECT_EQ(m_spRenderer->GetFrameState(), NiRenderer::FRAMESTATE_INSIDE_FRAME);
}

// Every step reports success although the device is lost, so a caller's frame loop needs no
// special case, and the frame ID still advances. Comparing the whole log, not a filtered part, is
// what shows that no clear, camera, scene or present call got through.
TEST_F(NiDX9RendererFrameTest, WhileTheDeviceIsLostTheFrameGoesOnWithoutTouchingIt) {
    Make();
    m_spRenderer->SetDeviceLost(true);
    // Scripts the device's answer to the question StartFrame asks: still lost, so the renderer
    // stays in its lost state for the whole frame.
    Device()->QueueCooperativeLevels({kResultDeviceLost});
    EXPECT_TRUE(m_spRenderer->StartFrame());
    EXPECT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    m_spRenderer->ApplyScreenCamera(nullptr);
    EXPECT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    EXPECT_TRUE(m_spRenderer->FinishFrame());
    EXPECT_TRUE(m_spRenderer->PresentFrame());
    EXPECT_EQ(m_spRenderer->GetFrameID(), 1u);
    // Only the frame start's question whether the device is usable again.
    EXPECT_EQ(Device()->Log(), std::vector<std::string>{"TestCooperativeLevel()"});
}

// The engine's clear flags and the device's are numbered differently: engine 2 is stencil and
// becomes device 0x4, engine 4 is depth and becomes device 0x2, and 1 is colour in both. A stencil
// request is dropped when the depth format has no stencil bits.
TEST_F(NiDX9RendererFrameTest, ClearsOnlyTheChannelsTheDepthFormatHas) {
    struct Row {
        std::uint32_t m_uiDepthFormat, m_uiEngineFlags;
        const char* m_pcFlags;
    };
    // Engine flags 6 on D16 ask for depth and stencil; D16 has no stencil, so only depth is left,
    // 0x2. Flags 7 on D24X8 lose the stencil in the same way and give 0x1 + 0x2 = 0x3. The last
    // two rows ask for one channel each and show that the others are not added.
    const Row rows[] = {
        {kFormatD24S8, 7, "0x7"}, {kFormatD24X8, 7, "0x3"}, {kFormatD16, 6, "0x2"},
        {kFormatD24S8, 2, "0x4"}, {kFormatD24S8, 1, "0x1"},
    };
    for (const Row& row : rows) {
        Make(800, 600, row.m_uiDepthFormat);
        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(row.m_uiEngineFlags));
        const std::vector<std::string> clears = Calls("Clear(");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0], std::string("Clear(1, [0 0 800 600], ") + row.m_pcFlags + ", 0xFF808080, 1, 0)")
            << row.m_uiDepthFormat;
        EXPECT_EQ(Calls("SetViewport(").back(), "SetViewport(0, 0, 800, 600, 0, 1)");
        m_spRenderer->StopUsingRenderTargetGroup();
        // Lets go of this renderer before the next round creates one with another depth format.
        m_spRenderer = nullptr;
    }
}

// View rectangles are given as left, right, top, bottom in fractions of the target with y upwards,
// while the device wants pixels with y downwards. Beginning the group with flags 0 clears nothing,
// so the two clears counted below are the explicit ones.
TEST_F(NiDX9RendererFrameTest, AClearRectangleBecomesPixelsWithYDownwards) {
    Make(800, 600);
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
    EXPECT_TRUE(Calls("Clear(").empty());

    NiDX9Renderer* pkRenderer = m_spRenderer;
    const NiViewRect kLeftHalf(0.0f, 0.5f, 1.0f, 0.0f);
    pkRenderer->ClearTargets(&kLeftHalf, NiRenderer::CLEAR_BACKBUFFER);
    // On 800 x 600 the left edge is 0.25 * 800 = 200 and the right 0.5 * 800 = 400. The top is (1
    // - 0.5) * 600 = 300 and the bottom (1 - 0.25) * 600 = 450.
    const NiViewRect kCorner(0.25f, 0.5f, 0.5f, 0.25f);
    pkRenderer->ClearTargets(&kCorner, NiRenderer::CLEAR_BACKBUFFER);
    const std::vector<std::string> clears = Calls("Clear(");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0], "Clear(1, [0 0 400 600], 0x1, 0xFF808080, 1, 0)");
    EXPECT_EQ(clears[1], "Clear(1, [200 300 400 450], 0x1, 0xFF808080, 1, 0)");
}

// A group that binds only in part must not stay half bound. The begin returns false, the group
// before becomes current again and the reason is reported once. The later parts bind the same
// group normally and then an off-screen one, to show which groups count as the screen group and
// add to the present list.
TEST_F(NiDX9RendererFrameTest, AGroupWhoseSecondBufferFailsToBindRebindsThePreviousGroup) {
    Make();
    NiRenderTargetGroup* pkMain = m_spRenderer->GetMainTargetGroup();
    NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(2, m_spRenderer);
    ASSERT_NE(spGroup, nullptr);
    NiPointer<Ni2DBuffer> spSecond = MakeTargetBuffer(640, 480);
    ASSERT_TRUE(spGroup->SetTarget(pkMain->GetTarget(0), 0));
    ASSERT_TRUE(spGroup->SetTarget(spSecond, 1));
    ASSERT_TRUE(m_spRenderer->StartFrame());
    Device()->Log().clear();

    // Target 0 is bound already; target 1 is refused.
    Device()->FailCall("SetRenderTarget", kResultInvalidCall);
    EXPECT_FALSE(m_spRenderer->BeginUsingRenderTargetGroup(spGroup, NiRenderer::CLEAR_BACKBUFFER));
    EXPECT_FALSE(m_spRenderer->IsRenderTargetGroupActive());
    // A failed begin has no stop to go with it, so it must give the render lock back itself;
    // otherwise the nesting count would stay up for good.
    EXPECT_EQ(m_spRenderer->GetRenderLock().NestingCount(), 0u);
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), pkMain);
    ASSERT_EQ(g_kDebugLines.size(), 1u);
    EXPECT_EQ(g_kDebugLines[0],
              "NiDX9Renderer::BeginUsingRenderTargetGroup> Failed - Setting an output target failed. Resetting to "
              "previous target.");
    const std::vector<std::string> binds = Calls("SetRenderTarget(");
    // One call in all: target 0 is the same surface in both groups, so neither the attempt nor the
    // return to the main group has to bind it again.
    ASSERT_EQ(binds.size(), 1u);
    // Only the start of the line is compared, since the texture's number depends on how many were
    // made before it.
    EXPECT_EQ(binds[0].rfind("SetRenderTarget(1, Texture#", 0), 0u) << binds[0];
    // The previous group, bound again, is cleared with the same flags.
    EXPECT_EQ(Calls("Clear(").size(), 1u);

    // Bound normally, the group becomes current and, its buffer 0 being on-screen, the screen group.
    ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spGroup, 0));
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), spGroup);
    // The screen buffers are those of the group last taken as screen group. This one has no depth
    // buffer, so none is reported and the device is told to use none.
    EXPECT_EQ(m_spRenderer->GetScreenDepthStencilBuffer(), nullptr);
    EXPECT_EQ(Calls("SetDepthStencilSurface(").back(), "SetDepthStencilSurface(null)");
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 1u);

    // A group of texture targets only is no screen group.
    NiPointer<NiRenderTargetGroup> spOffscreen = NiRenderTargetGroup::Create(1, m_spRenderer);
    ASSERT_TRUE(spOffscreen->SetTarget(spSecond, 0));
    ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spOffscreen, 0));
    // The off-screen group leaves the screen group alone, so the colour buffer is still the back
    // buffer, and nothing is added to the present list.
    EXPECT_EQ(m_spRenderer->GetScreenColorBuffer(), pkMain->GetTarget(0));
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 1u);
}

TEST_F(NiDX9RendererFrameTest, AGroupLetGoWhileLastBoundServesUntilAnotherGroupIsBound) {
    Make();
    NiPointer<Ni2DBuffer> spTexture = MakeTargetBuffer(128, 64);
    {
        // The block ends the test's own hold on the group. After it only the renderer's hold can
        // keep the group usable, and that is what the rest of the test relies on.
        NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(1, m_spRenderer);
        ASSERT_TRUE(spGroup->SetTarget(spTexture, 0));
        ASSERT_TRUE(m_spRenderer->StartOffScreenFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spGroup, 0));
        ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
        ASSERT_TRUE(m_spRenderer->FinishOffScreenFrame());
    }
    // Picking reads the group bound last.
    float fU = 0.0f;
    float fV = 0.0f;
    ASSERT_TRUE(m_spRenderer->PixelToNormalized(32, 16, fU, fV));
    // The target is 128 x 64, so u = 32 / 128 = 0.25 and, with v counted upwards, v = 1 - 16 / 64
    // = 0.75. The 640 x 480 main target would give 0.05 and about 0.967, so the numbers tell which
    // group was used.
    EXPECT_FLOAT_EQ(fU, 0.25f);
    EXPECT_FLOAT_EQ(fV, 0.75f);

    // A group that fails to bind falls back on it.
    NiPointer<NiRenderTargetGroup> spFailing = NiRenderTargetGroup::Create(1, m_spRenderer);
    ASSERT_TRUE(spFailing->SetTarget(MakeTargetBuffer(32, 32), 0));
    ASSERT_TRUE(m_spRenderer->StartFrame());
    Device()->FailCall("SetRenderTarget", kResultInvalidCall);
    EXPECT_FALSE(m_spRenderer->BeginUsingRenderTargetGroup(spFailing, NiRenderer::CLEAR_BACKBUFFER));
    ASSERT_NE(m_spRenderer->GetActiveTargetGroup(), nullptr);
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup()->GetTarget(0), spTexture);

    // Binding another group lets it go, with its buffer.
    const std::uint32_t uiHeld = spTexture->GetReferenceCount();
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    // Exactly one reference goes, the one the dropped group held on its target. The test's own
    // pointer keeps the buffer alive, so its count can still be read.
    EXPECT_EQ(spTexture->GetReferenceCount(), uiHeld - 1);
}

// The volume is given as left, right, top, bottom, near, far and whether it is orthographic. Both
// volumes are off-centre in x, so that the swap shows in the offset as well as in the scale.
TEST(NiDX9CameraMatrices, PerspectiveAndOrthographicProjectionsWithAndWithoutTheSwap) {
    const NiViewVolume kPerspective(-1.0f, 3.0f, 2.0f, -2.0f, 1.0f, 5.0f, false);
    // Width is 3 + 1 = 4, so the x scale is 2 / 4 = 0.5 and the offset -(3 - 1) / 4 = -0.5. Depth
    // scale is 5 / (5 - 1) = 1.25 with -1.25 in the last row: near 1 gives (1.25 - 1.25) / 1 = 0
    // and far 5 gives (6.25 - 1.25) / 5 = 1.
    const float afPerspective[4][4] = {
        {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {-0.5f, 0, 1.25f, 1}, {0, 0, -1.25f, 0}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kPerspective, false), afPerspective, "perspective");
    // The swap mirrors left and right: every entry of column 0 changes sign and the other columns
    // stay the same.
    const float afPerspectiveSwapped[4][4] = {
        {-0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0.5f, 0, 1.25f, 1}, {0, 0, -1.25f, 0}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kPerspective, true), afPerspectiveSwapped, "swapped");

    const NiViewVolume kOrtho(-2.0f, 6.0f, 1.0f, -3.0f, 2.0f, 10.0f, true);
    // Width 8 gives 2 / 8 = 0.25 and offset -(6 - 2) / 8 = -0.5; height 4 gives 0.5 and -(1 - 3) /
    // 4 = 0.5. Depth 2 to 10 gives 1 / 8 = 0.125 and -2 / 8 = -0.25. The offsets are in row 3
    // here, as there is no division by depth.
    const float afOrtho[4][4] = {
        {0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.125f, 0}, {-0.5f, 0.5f, -0.25f, 1}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kOrtho, false), afOrtho, "orthographic");
    const float afOrthoSwapped[4][4] = {
        {-0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.125f, 0}, {0.5f, 0.5f, -0.25f, 1}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kOrtho, true), afOrthoSwapped, "orthographic swapped");
}

// The two matrices are built side by side from the same vectors, so each is checked against its
// own numbers. The arguments are position, direction, up and right, in that order.
TEST(NiDX9CameraMatrices, ViewAndInverseViewUndoEachOther) {
    GfxMatrix4 kView, kInverse;
    // Looking down -z from (1, 2, 3): right +x, up +y.
    NiDX9CameraMatrices::MakeView(NiVec3(1, 2, 3), NiVec3(0, 0, -1), NiVec3(0, 1, 0), NiVec3(1, 0, 0), kView,
                                  kInverse);
    // The last row holds the position's negated dot products with right, up and direction: -1, -2
    // and -(3 * -1) = 3. The camera's own position (1, 2, 3) therefore lands on the origin, with z
    // = -3 + 3 = 0.
    const float afView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-1, -2, 3, 1}};
    ExpectMatrix(kView, afView, "view");
    const float afInverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {1, 2, 3, 1}};
    ExpectMatrix(kInverse, afInverse, "inverse view");
}

// The screen camera maps points from 0 to 1, with y downwards, over the whole target. It sits at
// (0.5, 0.5, -1), so a point at z = 0 lies at view depth 1, which the projection turns into depth
// 0.
TEST(NiDX9CameraMatrices, TheScreenCameraAlignsHalfPixels) {
    GfxMatrix4 kView, kInverse;
    NiDX9CameraMatrices::MakeScreenView(kView, kInverse);
    const float afView[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {-0.5f, 0.5f, 1, 1}};
    ExpectMatrix(kView, afView, "screen view");
    const float afInverse[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, -1, 1}};
    ExpectMatrix(kInverse, afInverse, "screen inverse view");
    const GfxMatrix4 kProjection = NiDX9CameraMatrices::MakeScreenProjection(800, 600);
    // In clip space a pixel is 2 / 800 wide and 2 / 600 high, so -1 / 800 and 1 / 600 move the
    // picture half a pixel left and up. This matches Direct3D 9, which puts pixel centres on whole
    // coordinates. The depth scale is 1 / 9999, for a range from 1 to 10000.
    const float afProjection[4][4] = {
        {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0.00010001f, 0}, {-1.0f / 800, 1.0f / 600, -0.00010001f, 1}};
    ExpectMatrix(kProjection, afProjection, "screen projection");
}

TEST(NiDX9CameraMatrices, ViewportsTruncateToWholePixels) {
    // The odd width makes fractions: x is 0.25 * 641 = 160.25 and the width 0.5 * 641 = 320.5, cut
    // to 160 and 320 and not rounded. In y, the top edge is (1 - 0.75) * 480 = 120 and the height
    // (0.75 - 0.125) * 480 = 300.
    const GfxViewport kPort = NiDX9CameraMatrices::MakeViewport(NiViewRect(0.25f, 0.75f, 0.75f, 0.125f), 641, 480);
    EXPECT_EQ(kPort.m_uiX, 160u);
    EXPECT_EQ(kPort.m_uiY, 120u);
    EXPECT_EQ(kPort.m_uiWidth, 320u);
    EXPECT_EQ(kPort.m_uiHeight, 300u);
    EXPECT_EQ(kPort.m_fMinZ, 0.0f);
    EXPECT_EQ(kPort.m_fMaxZ, 1.0f);
}

// Pixel counts past the 32-bit range stop at its end: they neither wrap round to a small
// width nor fall to 0, and the edges of the range keep every pixel they have.
TEST(NiDX9CameraMatrices, ViewportsPastThe32BitRangeStopAtItsEnd) {
    constexpr std::uint32_t kAll = 0xFFFFFFFFu;
    // The first three cases overflow one size each, once with infinity. In the fourth, left and
    // top overflow while right lies left of left and top below bottom, so both sizes are negative
    // and become 0. In the last, 6710886 * 640 = 4294967040 is the largest float below 2 to the
    // 32nd, so it must come through unchanged, and the width is still 1 * 640.
    const struct {
        NiViewRect m_kRect;
        std::uint32_t m_uiX, m_uiY, m_uiWidth, m_uiHeight;
    } akCases[] = {
        {NiViewRect(0.0f, 1e10f, 1.0f, 0.0f), 0, 0, kAll, 480},
        {NiViewRect(0.0f, INFINITY, 1.0f, 0.0f), 0, 0, kAll, 480},
        {NiViewRect(0.0f, 1.0f, 1.0f, -1e10f), 0, 0, 640, kAll},
        {NiViewRect(1e10f, 1.0f, -1e10f, 0.0f), kAll, kAll, 0, 0},
        {NiViewRect(6710886.0f, 6710887.0f, 1.0f, 0.0f), 4294967040u, 0, 640, 480},
    };
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(testing::Message() << kCase.m_kRect.m_fLeft << " " << kCase.m_kRect.m_fRight << " "
                                        << kCase.m_kRect.m_fTop << " " << kCase.m_kRect.m_fBottom);
        const GfxViewport kPort = NiDX9CameraMatrices::MakeViewport(kCase.m_kRect, 640, 480);
        EXPECT_EQ(kPort.m_uiX, kCase.m_uiX);
        EXPECT_EQ(kPort.m_uiY, kCase.m_uiY);
        EXPECT_EQ(kPort.m_uiWidth, kCase.m_uiWidth);
        EXPECT_EQ(kPort.m_uiHeight, kCase.m_uiHeight);
    }
}

TEST_F(NiDX9RendererFrameTest, CamerasReachTheDeviceAndTheStateCache) {
    Make();
    // The initial camera: origin, looking down x, near 0.1 and far 1.
    EXPECT_FLOAT_EQ(m_spRenderer->GetNearDepth(), 0.1f);
    // The range is far minus near, 1 - 0.1, and not the far distance itself.
    EXPECT_FLOAT_EQ(m_spRenderer->GetDepthRange(), 0.9f);
    EXPECT_EQ(m_spRenderer->GetViewport().m_uiWidth, 640u);

    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
    Device()->Log().clear();
    m_spRenderer->ApplyScreenCamera(nullptr);
    GfxMatrix4 kProjection;
    // Reads the matrix back from the device, so this shows that the projection was really set
    // there and not only kept by the renderer.
    Device()->GetTransform(kTransformProjection, kProjection);
    EXPECT_FLOAT_EQ(kProjection.m_aafM[3][0], -1.0f / 640);
    EXPECT_FLOAT_EQ(kProjection.m_aafM[3][1], 1.0f / 480);
    EXPECT_EQ(Calls("SetViewport(").back(), "SetViewport(0, 0, 640, 480, 0, 1)");
    // The screen camera's up vector points down the y axis, because screen points count y
    // downwards. The range of 9999 is the one behind the screen projection's depth scale of 1 /
    // 9999.
    EXPECT_EQ(m_spRenderer->GetCameraUp().y, -1.0f);
    EXPECT_EQ(m_spRenderer->GetDepthRange(), 9999.0f);
}

// The rectangle's right and bottom edges belong to it, unlike the device's, which lie one past the
// end. Columns 600 to 700 are cut to 600 to 639, which is 40 wide, and rows 0 to 9 are 10 high;
// the lock therefore asks for [600 0 640 10].
TEST_F(NiDX9RendererFrameTest, ReadTargetPixelsCutsTheRectangleAtTheTargetsEdge) {
    Make(640, 480);
    const NiPixelRect kPastTheRight{600, 0, 700, 9};
    NiPointer<NiPixelData> spPixels = m_spRenderer->ReadTargetPixels(&kPastTheRight);
    ASSERT_NE(spPixels, nullptr);
    EXPECT_EQ(spPixels->GetWidth(0), 40u);
    EXPECT_EQ(spPixels->GetHeight(0), 10u);
    EXPECT_EQ(Calls("LockRect("), std::vector<std::string>{"LockRect(BackBuffer, [600 0 640 10], 0x10)"});
    // The lock has to be given back exactly once, or the back buffer would stay locked.
    EXPECT_EQ(Calls("UnlockRect(").size(), 1u);

    const NiPixelRect kWholeRows{0, 470, 639, 479};
    spPixels = m_spRenderer->ReadTargetPixels(&kWholeRows);
    ASSERT_NE(spPixels, nullptr);
    EXPECT_EQ(spPixels->GetWidth(0), 640u);
    EXPECT_EQ(spPixels->GetHeight(0), 10u);

    spPixels = m_spRenderer->ReadTargetPixels(nullptr);
    ASSERT_NE(spPixels, nullptr);
    EXPECT_EQ(spPixels->GetWidth(0), 640u);
    EXPECT_EQ(spPixels->GetHeight(0), 480u);

    // Nothing is left to read in any of these: the first starts at column 640 and the second at
    // row 480, each one past the edge; the third has its right edge left of its left edge, and the
    // fourth its bottom above its top. The result is null, not an empty image.
    const NiPixelRect kNone[] = {{640, 0, 700, 9}, {0, 480, 10, 500}, {20, 0, 10, 9}, {0, 20, 10, 9}};
    for (const NiPixelRect& kRect : kNone) {
        EXPECT_EQ(m_spRenderer->ReadTargetPixels(&kRect), nullptr) << kRect.m_uiLeft << " " << kRect.m_uiTop;
    }
    m_spRenderer->SetDeviceLost(true);
    EXPECT_EQ(m_spRenderer->ReadTargetPixels(nullptr), nullptr);
}

// Since the edges are inclusive, a size needs right - left + 1. With the largest 32-bit value the
// plus one would wrap to 0 and make the rectangle look empty, so the edge must be cut to the
// target before one is added.
TEST_F(NiDX9RendererFrameTest, ReadTargetPixelsCutsARectangleReachingTheLargestCoordinateToo) {
    Make(640, 480);
    constexpr std::uint32_t kLargest = 0xFFFFFFFFu;
    struct Case {
        NiPixelRect m_kRect;
        std::uint32_t m_uiWidth, m_uiHeight;
    };
    const Case kCases[] = {
        {{0, 0, kLargest, 9}, 640, 10},
        {{0, 0, 9, kLargest}, 10, 480},
        {{0, 0, kLargest, kLargest}, 640, 480},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(std::to_string(kCase.m_kRect.m_uiRight) + " " + std::to_string(kCase.m_kRect.m_uiBottom));
        NiPointer<NiPixelData> spPixels = m_spRenderer->ReadTargetPixels(&kCase.m_kRect);
        ASSERT_NE(spPixels, nullptr);
        EXPECT_EQ(spPixels->GetWidth(0), kCase.m_uiWidth);
        EXPECT_EQ(spPixels->GetHeight(0), kCase.m_uiHeight);
    }
}

// Each failed copy returns false and leaves one message naming the method and the cause. The
// messages are compared as one list, so their number and order count as well. The second half
// checks which rectangles and filters reach the device when copies succeed.
TEST_F(NiDX9RendererFrameTest, CopiesCheckTheirBuffersAndNameEachFailure) {
    Make();
    NiPointer<Ni2DBuffer> spSource = MakeTargetBuffer(64, 64);
    NiPointer<Ni2DBuffer> spDest = MakeTargetBuffer(128, 128);
    NiPointer<Ni2DBuffer> spOtherFormat = MakeTargetBuffer(64, 64, kFormatR5G6B5);
    Ni2DBuffer* const pkNoData = nullptr;

    EXPECT_FALSE(m_spRenderer->FastCopy(spSource, spOtherFormat, nullptr, 0, 0));
    EXPECT_FALSE(m_spRenderer->FastCopy(spSource, pkNoData, nullptr, 0, 0));
    EXPECT_FALSE(m_spRenderer->Copy(pkNoData, spDest, nullptr, nullptr, Ni2DBuffer::COPY_FILTER_NONE));
    Device()->FailCall("StretchRect", kResultInvalidCall);
    EXPECT_FALSE(m_spRenderer->Copy(spSource, spDest, nullptr, nullptr, Ni2DBuffer::COPY_FILTER_NONE));
    const std::vector<std::string> kExpected = {
        "NiDX9Renderer::FastCopy> Failed - Pixel formats do not match",
        "NiDX9Renderer::FastCopy> Failed - No RendererData found",
        "NiDX9Renderer::Copy> Failed - No RendererData found",
        "NiDX9Renderer::Copy> Failed StretchRect - D3DERR_INVALIDCALL",
    };
    EXPECT_EQ(g_kDebugLines, kExpected);

    // The destination keeps the source rectangle's size wherever either starts.
    Device()->Log().clear();
    // Here the right and bottom edges lie outside the rectangle, unlike in ReadTargetPixels. The
    // size is 24 - 8 = 16 by 36 - 4 = 32, so a destination starting at (100, 50) ends at (116,
    // 82).
    const NiPixelRect kSource{8, 4, 24, 36};
    EXPECT_TRUE(m_spRenderer->FastCopy(spSource, spDest, &kSource, 100, 50));
    EXPECT_TRUE(m_spRenderer->FastCopy(spSource, spDest, nullptr, 0, 0));
    // Without rectangles Copy fills in the full size of both buffers, 64 x 64 and 128 x 128, and
    // so stretches, whereas FastCopy passes null on to the device.
    EXPECT_TRUE(m_spRenderer->Copy(spSource, spDest, nullptr, nullptr, Ni2DBuffer::COPY_FILTER_LINEAR));
    const NiPixelRect kDest{0, 0, 32, 32};
    EXPECT_TRUE(m_spRenderer->Copy(spSource, spDest, &kSource, &kDest, Ni2DBuffer::COPY_FILTER_POINT));
    // Source first, destination second; the texture labels depend on what the renderer made.
    const std::vector<std::string> kCopies = {
        "StretchRect(T, [8 4 24 36], T, [100 50 116 82], 0)",
        "StretchRect(T, null, T, null, 0)",
        "StretchRect(T, [0 0 64 64], T, [0 0 128 128], 2)",
        "StretchRect(T, [8 4 24 36], T, [0 0 32 32], 1)",
    };
    std::vector<std::string> kCalls = Calls("StretchRect(");
    // Replaces each texture's numbered label by T, so that the comparison does not depend on how
    // many textures were created before.
    for (std::string& kCall : kCalls) kCall = std::regex_replace(kCall, std::regex("Texture#[0-9]+\\.Level0"), "T");
    EXPECT_EQ(kCalls, kCopies);
}

TEST_F(NiDX9RendererFrameTest, TargetGroupsAndDepthBuffersAreCheckedForAgreement) {
    constexpr std::uint32_t kIndependentWriteMasks = 0x40000;
    // Has to come before Make, so that the renderer is created on a device without this
    // capability. It then reports that mixed bit depths are not allowed, the setting under which
    // the 16-bit row below must be refused.
    m_pkSystem->m_kCaps[kDeviceTypeHal].m_uiPrimitiveMiscCaps &= ~kIndependentWriteMasks;
    Make();
    ASSERT_FALSE(m_spRenderer->AllowsMixedTargetBitDepths());
    NiRenderTargetGroup* pkMain = m_spRenderer->GetMainTargetGroup();
    EXPECT_TRUE(m_spRenderer->CheckTargetGroupUsable(pkMain));
    EXPECT_TRUE(m_spRenderer->CheckDepthBufferMatches(pkMain->GetTarget(0), pkMain->GetDepthTarget()));

    NiPointer<Ni2DBuffer> spSame = MakeTargetBuffer(640, 480, kFormatX8R8G8B8);
    NiPointer<Ni2DBuffer> spSmaller = MakeTargetBuffer(320, 240, kFormatX8R8G8B8);
    NiPointer<Ni2DBuffer> spShallow = MakeTargetBuffer(640, 480, kFormatR5G6B5);
    struct Row {
        Ni2DBuffer* m_pkSecond;
        bool m_bUsable;
    };
    // All three are paired with the 640 x 480 main buffer. The first agrees in size and depth, the
    // second differs in size only in a 32-bit format, and the third has the right size but 16 bits
    // per pixel.
    const Row rows[] = {{spSame, true}, {spSmaller, false}, {spShallow, false}};
    for (const Row& row : rows) {
        NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(2, m_spRenderer);
        ASSERT_NE(spGroup, nullptr);
        spGroup->SetTarget(pkMain->GetTarget(0), 0);
        spGroup->SetTarget(row.m_pkSecond, 1);
        EXPECT_EQ(m_spRenderer->CheckTargetGroupUsable(spGroup), row.m_bUsable) << row.m_pkSecond->GetWidth();
    }
    // The main depth buffer is too small for a larger colour buffer.
    NiPointer<Ni2DBuffer> spLarger = MakeTargetBuffer(1024, 1024, kFormatX8R8G8B8);
    EXPECT_FALSE(m_spRenderer->CheckDepthBufferMatches(spLarger, pkMain->GetDepthTarget()));
}

// Follows one skin through two frames and then through its partitions. The matrices are worked out
// on the first request of a frame and kept for its other draws; whether normals need normalising
// is asked for again at every request, because the flag does not survive a draw.
TEST_F(NiDX9RendererFrameTest, BoneMatricesAreComputedOncePerFrameAndAskForNormalisationWhenScaled) {
    Make();
    NiPointer<NiSkinData> spData = new NiSkinData;
    spData->SetBoneCount(2);
    NiPointer<NiNode> spRoot = new NiNode;
    NiPointer<NiNode> aspBones[] = {new NiNode, new NiNode};
    NiAVObject* apkBones[] = {aspBones[0], aspBones[1]};
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance(spData, spRoot, apkBones);
    NiD3DStateCache* pkCache = m_spRenderer->GetRenderState();

    // A scale of 1.005 is near enough to 1 that no normalising is asked for, while the 1.02 used
    // further down is not.
    aspBones[1]->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(4, 0, 0), 1.005f));
    m_spRenderer->CalculateBoneMatrices(spSkin, NiXform(), false, 4, true);
    const NiDX9BoneMatrices* pkMatrices = NiDX9BoneMatrices::Get(*spSkin);
    ASSERT_NE(pkMatrices, nullptr);
    // Element 12 is row 3, column 0 of the 4 x 4 matrix, the x part of the translation. The same
    // pointer is read again in the next frame, so the matrices are renewed in place.
    EXPECT_FLOAT_EQ(pkMatrices->GetMatrix(1)[12], 4.0f);
    EXPECT_FALSE(pkCache->GetSkinningScaleFlag());

    // Moved within the frame: the matrices of this frame stay.
    aspBones[1]->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(8, 0, 0), 1.02f));
    m_spRenderer->CalculateBoneMatrices(spSkin, NiXform(), false, 4, true);
    EXPECT_FLOAT_EQ(pkMatrices->GetMatrix(1)[12], 4.0f);
    EXPECT_FALSE(pkCache->GetSkinningScaleFlag());

    // An empty frame is enough to move on to the next one, which makes the kept matrices out of
    // date.
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->FinishFrame());
    m_spRenderer->CalculateBoneMatrices(spSkin, NiXform(), false, 4, true);
    EXPECT_FLOAT_EQ(pkMatrices->GetMatrix(1)[12], 8.0f);
    EXPECT_TRUE(pkCache->GetSkinningScaleFlag());
    // A second draw of the frame (the flag is cleared after each) still asks for it.
    pkCache->SetSkinningScaleFlag(false);
    m_spRenderer->CalculateBoneMatrices(spSkin, NiXform(), false, 4, true);
    EXPECT_TRUE(pkCache->GetSkinningScaleFlag());

    // A partition of up to four bones gets its palette as indexed world matrices.
    NiSkinPartition::Partition kPartition;
    std::uint16_t ausBones[] = {1, 0};
    kPartition.m_pusBones = ausBones;
    kPartition.m_usBones = 2;
    Device()->Log().clear();
    // The partition's list maps palette slots to the skin's bones. Slot 0 is bone 1, so transform
    // 256, the first world matrix, gets the scaled bone at x = 8, and 257 gets the unmoved bone 0.
    m_spRenderer->SetSkinnedModelTransforms(spSkin, &kPartition, NiXform());
    const std::vector<std::string> kWorlds = Calls("SetTransform(");
    ASSERT_EQ(kWorlds.size(), 2u);
    EXPECT_EQ(kWorlds[0], "SetTransform(256, [1.02 0 0 0 0 1.02 0 0 0 0 1.02 0 8 0 0 1])");
    EXPECT_EQ(kWorlds[1].rfind("SetTransform(257, [1 0 0 0", 0), 0u) << kWorlds[1];
    // Four bones, the most the device blends by index, still get theirs.
    std::uint16_t ausFour[] = {0, 1, 0, 1};
    kPartition.m_pusBones = ausFour;
    kPartition.m_usBones = 4;
    Device()->Log().clear();
    m_spRenderer->SetSkinnedModelTransforms(spSkin, &kPartition, NiXform());
    const std::vector<std::string> kFour = Calls("SetTransform(");
    EXPECT_EQ(kFour.size(), 4u);
    // The size check above does not stop the test, so this keeps the two lookups from reading past
    // the end. Slots 1 and 3 both name bone 1 and must carry the same matrix.
    if (kFour.size() == 4u) {
        EXPECT_EQ(kFour[1], "SetTransform(257, [1.02 0 0 0 0 1.02 0 0 0 0 1.02 0 8 0 0 1])");
        EXPECT_EQ(kFour[3], "SetTransform(259, [1.02 0 0 0 0 1.02 0 0 0 0 1.02 0 8 0 0 1])");
    }
    kPartition.m_usBones = 5;
    std::uint16_t ausFive[] = {0, 1, 0, 1, 0};
    kPartition.m_pusBones = ausFive;
    Device()->Log().clear();
    // Five bones are more than can be blended by index, so no world matrix is set at all, not even
    // the first four.
    m_spRenderer->SetSkinnedModelTransforms(spSkin, &kPartition, NiXform());
    EXPECT_TRUE(Calls("SetTransform(").empty());
    // The bone lists are local arrays and not memory of the partition's own, so it is emptied
    // before it goes out of scope.
    kPartition.m_pusBones = nullptr;
    kPartition.m_usBones = 0;

    // After this the skin has no matrices any more, so pkMatrices must not be read below this
    // line.
    m_spRenderer->DropSkinInstanceData(spSkin);
    EXPECT_EQ(NiDX9BoneMatrices::Get(*spSkin), nullptr);
}

// The camera vectors are turned into model space by the transposed rotation and multiplied by the
// scale. The second argument decides whether the matrix is sent to the device; the normalising
// state follows the scale either way.
TEST_F(NiDX9RendererFrameTest, TheModelTransformReachesTheDeviceAndTurnsTheCameraVectors) {
    Make();
    // The initial camera: right (0, 0, 1), up (0, 1, 0).
    const NiMat33 kQuarterTurn(0, -1, 0, 1, 0, 0, 0, 0, 1);
    Device()->Log().clear();
    m_spRenderer->SetModelTransform(NiXform(kQuarterTurn, NiVec3(1, 2, 3), 1.0f), true);
    // The device's matrix is the transpose of the engine's rotation, as the device multiplies row
    // vectors, with the translation in the last row. Up (0, 1, 0) picks out row 1 of the quarter
    // turn, (1, 0, 0), and right (0, 0, 1) picks out row 2.
    EXPECT_EQ(Calls("SetTransform("), std::vector<std::string>{"SetTransform(256, [0 1 0 0 -1 0 0 0 0 0 1 0 1 2 3 1])"});
    EXPECT_EQ(m_spRenderer->GetModelCameraUp(), NiVec3(1, 0, 0));
    EXPECT_EQ(m_spRenderer->GetModelCameraRight(), NiVec3(0, 0, 1));
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetRenderState(kRsNormalizeNormals), 0u);

    Device()->Log().clear();
    m_spRenderer->SetModelTransform(NiXform(NiMat33::IDENTITY, NiVec3(), 1.5f), false);
    EXPECT_TRUE(Calls("SetTransform(").empty());
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetRenderState(kRsNormalizeNormals), 1u);

    // Read only after further transforms and cameras: the last transform counts, with the
    // camera of its time; a camera applied after it gives its own vectors.
    m_spRenderer->SetModelTransform(NiXform(NiMat33::IDENTITY, NiVec3(), 3.0f), false);
    m_spRenderer->SetModelTransform(NiXform(kQuarterTurn, NiVec3(), 2.0f), false);
    // The length is 2, not 3 or 6: the later transform replaces the earlier one and does not add
    // to it.
    EXPECT_EQ(m_spRenderer->GetModelCameraRight(), NiVec3(0, 0, 2));
    EXPECT_EQ(m_spRenderer->GetModelCameraUp(), NiVec3(2, 0, 0));
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    m_spRenderer->SetModelTransform(NiXform(kQuarterTurn, NiVec3(), 2.0f), false);
    m_spRenderer->ApplyScreenCamera(nullptr);
    // The screen camera was applied after the transform, so its own right and up come back
    // unturned and unscaled.
    EXPECT_EQ(m_spRenderer->GetModelCameraRight(), NiVec3(1, 0, 0));
    EXPECT_EQ(m_spRenderer->GetModelCameraUp(), NiVec3(0, -1, 0));
    m_spRenderer->SetModelTransform(NiXform(kQuarterTurn, NiVec3(), 2.0f), false);
    // With the transform set after the camera, right (1, 0, 0) gives row 0 of the turn times 2,
    // (0, -2, 0), and up (0, -1, 0) gives row 1 times -2, (-2, 0, 0).
    EXPECT_EQ(m_spRenderer->GetModelCameraRight(), NiVec3(0, -2, 0));
    EXPECT_EQ(m_spRenderer->GetModelCameraUp(), NiVec3(-2, 0, 0));
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    ASSERT_TRUE(m_spRenderer->FinishFrame());
}

namespace {

struct GlPixel {
    std::uint8_t m_ucBlue, m_ucGreen, m_ucRed;
};
// X8R8G8B8 keeps blue, green, red, unused in that byte order.
GlPixel PixelAt(const NiPixelData& kPixels, std::uint32_t uiX, std::uint32_t uiY) {
    // Rows follow each other without padding: in an image 16 wide, pixel (2, 1) is 1 * 16 + 2 = 18
    // pixels from the start. The coordinates are not checked and must lie inside level 0.
    const std::uint8_t* pucPixel = kPixels.GetPixels(0) + (uiY * kPixels.GetWidth(0) + uiX) * kPixels.GetPixelStride();
    return {pucPixel[0], pucPixel[1], pucPixel[2]};
}

}  // namespace

// The real graphics system: headless OpenGL through EGL.
TEST(NiDX9RendererFrameGl, ReadsBackClearsAndPutsScreenPointsOnPixelCorners) {
    // The empty factory has to be set before the library is shut down and started again, so that
    // the renderer below is created on the real system and not on a recording one.
    SetSystemFactory({});
    NiDX9RendererLibrary::Shutdown();
    NiDX9RendererLibrary::Startup();
    NiDX9Renderer::StartupParameters params;
    params.m_uiWidth = 16;
    params.m_uiHeight = 16;
    params.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
    NiPointer<NiDX9Renderer> spRenderer = NiDX9Renderer::Create(params);
    ASSERT_NE(spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    // PixelAt reads bytes in the order of a 32-bit format, so the test stops here if the back
    // buffer has another depth.
    ASSERT_EQ(spRenderer->GetScreenColorBuffer()->GetPixelFormat()->m_ucBitsPerPixel, 32u);

    // The clear colour is taken at the time of each clear: red for the whole target when the group
    // begins, then green for the marker only.
    spRenderer->SetClearColorRGBA(NiRgba(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(spRenderer->StartFrame());
    ASSERT_TRUE(spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    // A green marker over the top-left 4 x 4 pixels.
    spRenderer->SetClearColorRGBA(NiRgba(0.0f, 1.0f, 0.0f, 1.0f));
    // The top edge 1 is row 0, and the bottom 0.75 is (1 - 0.75) * 16 = 4, so rows and columns 0
    // to 3 are covered. Finding green at (0, 0) shows that the image is not read back upside down.
    const NiViewRect kTopLeft(0.0f, 0.25f, 1.0f, 0.75f);
    spRenderer->ClearTargets(&kTopLeft, NiRenderer::CLEAR_BACKBUFFER);

    // A blue square whose edges lie 0.3 pixels inside pixels 4 and 11: half a pixel off either
    // way would leave out one of them or take in pixel 3 or 12.
    spRenderer->ApplyScreenCamera(nullptr);
    spRenderer->SetModelTransform(NiXform(), true);
    NiD3DStateCache* pkCache = spRenderer->GetRenderState();
    // Culling is off so that the triangles' winding does not matter, and lighting is off because
    // the vertices carry a colour and no normal.
    pkCache->SetRenderState(kRsCullMode, kCullNone);
    pkCache->SetRenderState(kRsLighting, 0);
    // The layout has to match the vertex format set below: three position floats and then the
    // 32-bit colour, 16 bytes in all, which is also the stride.
    struct Vertex {
        float m_afPosition[3];
        std::uint32_t m_uiColor;
    };
    // Measured in pixels, the square runs from 4.3 to 11.7. The middles of pixels 4 and 11, at 4.5
    // and 11.5, lie inside it, and those of 3 and 12, at 3.5 and 12.5, lie outside.
    const float fLow = 4.3f / 16.0f;
    const float fHigh = 11.7f / 16.0f;
    const Vertex akVertices[] = {{{fLow, fLow, 0}, 0xFF0000FF},  {{fHigh, fLow, 0}, 0xFF0000FF},
                                 {{fHigh, fHigh, 0}, 0xFF0000FF}, {{fLow, fLow, 0}, 0xFF0000FF},
                                 {{fHigh, fHigh, 0}, 0xFF0000FF}, {{fLow, fHigh, 0}, 0xFF0000FF}};
    gfx::GfxDevice* pkDevice = spRenderer->GetD3DDevice();
    GfxPtr<GfxVertexBuffer> spBuffer;
    ASSERT_EQ(pkDevice->CreateVertexBuffer(sizeof(akVertices), kUsageWriteOnly, kFvfXyz | kFvfDiffuse, kPoolManaged,
                                           spBuffer.Receive()),
              kResultOk);
    void* pvData = nullptr;
    ASSERT_EQ(spBuffer->Lock(0, sizeof(akVertices), &pvData, 0), kResultOk);
    std::memcpy(pvData, akVertices, sizeof(akVertices));
    ASSERT_EQ(spBuffer->Unlock(), kResultOk);
    pkCache->SetFVF(kFvfXyz | kFvfDiffuse);
    ASSERT_EQ(pkDevice->SetStreamSource(0, spBuffer.Get(), 0, sizeof(Vertex)), kResultOk);
    ASSERT_EQ(pkDevice->DrawPrimitive(kPrimitiveTriangleList, 0, 2), kResultOk);
    pkDevice->SetStreamSource(0, nullptr, 0, 0);

    // Read while the group is still in use and before the frame is presented, so the back buffer
    // still holds what was drawn.
    NiPointer<NiPixelData> spPixels = spRenderer->ReadTargetPixels(nullptr);
    ASSERT_NE(spPixels, nullptr);
    ASSERT_EQ(spPixels->GetWidth(0), 16u);
    // Puts the bytes, stored blue first, into red, green, blue order. It reads spPixels by
    // reference, so it must not be called once that pointer has been cleared.
    const auto Colour = [&](std::uint32_t uiX, std::uint32_t uiY) {
        const GlPixel kPixel = PixelAt(*spPixels, uiX, uiY);
        return std::to_string(kPixel.m_ucRed) + " " + std::to_string(kPixel.m_ucGreen) + " " +
               std::to_string(kPixel.m_ucBlue);
    };
    EXPECT_EQ(Colour(0, 0), "0 255 0");
    EXPECT_EQ(Colour(3, 3), "0 255 0");
    EXPECT_EQ(Colour(15, 0), "255 0 0");
    EXPECT_EQ(Colour(15, 15), "255 0 0");
    for (std::uint32_t uiEdge : {4u, 11u}) {
        EXPECT_EQ(Colour(uiEdge, 8), "0 0 255") << uiEdge;
        EXPECT_EQ(Colour(8, uiEdge), "0 0 255") << uiEdge;
    }
    EXPECT_EQ(Colour(12, 8), "255 0 0");
    EXPECT_EQ(Colour(8, 12), "255 0 0");
    EXPECT_EQ(Colour(3, 8), "255 0 0");
    EXPECT_EQ(Colour(8, 3), "255 0 0");

    // A rectangle reads the same pixels.
    const NiPixelRect kRow{2, 8, 5, 8};
    NiPointer<NiPixelData> spRow = spRenderer->ReadTargetPixels(&kRow);
    ASSERT_NE(spRow, nullptr);
    EXPECT_EQ(spRow->GetWidth(0), 4u);
    EXPECT_EQ(spRow->GetHeight(0), 1u);
    // The row starts at column 2, so index 1 is column 3, still red, and index 2 is column 4, the
    // first blue one.
    EXPECT_EQ(PixelAt(*spRow, 1, 0).m_ucRed, 255u);
    EXPECT_EQ(PixelAt(*spRow, 2, 0).m_ucBlue, 255u);

    spRenderer->StopUsingRenderTargetGroup();
    spRenderer->FinishFrame();
    spRenderer->PresentFrame();
    spPixels = nullptr;
    spRow = nullptr;
    // The renderer is let go before the library it was created from is shut down.
    spRenderer = nullptr;
    NiDX9RendererLibrary::Shutdown();
}

// A one-target group following a two-target one must empty slot 1 on the device; otherwise its
// draws would also go to the second buffer of the group before.
TEST_F(NiDX9RendererFrameTest, BindingAGroupUnbindsTheExtraTargetsOfTheGroupBefore) {
    Make();
    NiRenderTargetGroup* pkMain = m_spRenderer->GetMainTargetGroup();
    NiPointer<NiRenderTargetGroup> spPair = NiRenderTargetGroup::Create(2, m_spRenderer);
    ASSERT_NE(spPair, nullptr);
    NiPointer<Ni2DBuffer> spSecond = MakeTargetBuffer(640, 480);
    ASSERT_TRUE(spPair->SetTarget(pkMain->GetTarget(0), 0));
    ASSERT_TRUE(spPair->SetTarget(spSecond, 1));
    const auto BoundAt = [this](std::uint32_t uiIndex) {
        GfxSurface* pkSurface = nullptr;
        Device()->GetRenderTarget(uiIndex, &pkSurface);
        // GetRenderTarget hands out a reference of its own, as Direct3D does, so it is given back
        // at once. After that the pointer is only compared with null and never followed.
        if (pkSurface) pkSurface->Release();
        return pkSurface != nullptr;
    };
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spPair, 0));
    // Makes sure the second target really was bound, without which finding the slot empty later
    // would prove nothing.
    ASSERT_TRUE(BoundAt(1));
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());

    // The one-target group draws to its own buffer only.
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
    EXPECT_TRUE(BoundAt(0));
    for (std::uint32_t uiIndex = 1; uiIndex < NiRenderTargetGroup::MAX_TARGETS; ++uiIndex) {
        EXPECT_FALSE(BoundAt(uiIndex)) << uiIndex;
    }
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
}

// Device lights stay on until they are switched off, so a light from one frame would otherwise
// shine on the objects of the next. The light is set up before the frame starts, and its device
// index is kept to ask about it afterwards.
TEST_F(NiDX9RendererFrameTest, AFrameStartSwitchesOffTheLightsOfTheFrameBefore) {
    Make();
    NiDX9LightManager* pkLights = m_spRenderer->GetLightManager();
    NiPointer<NiEffectState> spEffects = new NiEffectState;
    NiPointer<NiPointLight> spLight = new NiPointLight;
    spEffects->AddEffect(spLight);
    pkLights->SetState(spEffects, nullptr, nullptr);
    const std::uint32_t uiIndex = pkLights->GetLightIndex(spLight);
    ASSERT_NE(uiIndex, NiDX9LightManager::kNoIndex);
    ASSERT_TRUE(Device()->IsLightEnabled(uiIndex));

    ASSERT_TRUE(m_spRenderer->StartFrame());
    EXPECT_FALSE(Device()->IsLightEnabled(uiIndex));
    // The same effect state in the new frame switches the light on again.
    pkLights->SetState(spEffects, nullptr, nullptr);
    // The start of the frame must also make the manager forget which effect state it applied last;
    // if it skipped the same state as unchanged, the light would stay off.
    EXPECT_TRUE(Device()->IsLightEnabled(uiIndex));
    ASSERT_TRUE(m_spRenderer->FinishFrame());
}
