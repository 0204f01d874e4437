#include "engine/render/NiDX9Renderer.h"

#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9CameraMatrices.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

std::vector<std::string> g_kDebugLines;
void KeepDebugLine(const char* pcText) { g_kDebugLines.emplace_back(pcText); }

// A renderer on a recording device of the given size and depth format.
class NiDX9RendererFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        m_pkSystem = RecordingSystem::Create();
        GfxCaps caps = RecordingSystem::CapableCaps(kDeviceTypeHal);
        caps.m_uiNumSimultaneousRts = 4;
        m_pkSystem->m_kCaps[kDeviceTypeHal] = caps;
        SetSystemFactory([this]() -> GfxSystem* {
            m_pkSystem->AddRef();
            return m_pkSystem;
        });
        NiDX9RendererLibrary::Startup();
        g_kDebugLines.clear();
        NiDX9DebugChannel::SetHook(&KeepDebugLine);
    }
    void TearDown() override {
        NiDX9DebugChannel::SetHook(nullptr);
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
    }

    void Make(std::uint32_t uiWidth = 640, std::uint32_t uiHeight = 480, std::uint32_t uiDepthFormat = kFormatD24S8) {
        NiDX9Renderer::StartupParameters params;
        params.m_uiWidth = uiWidth;
        params.m_uiHeight = uiHeight;
        params.m_uiDepthStencilFormat = uiDepthFormat;
        m_spRenderer = NiDX9Renderer::Create(params);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        Device()->Log().clear();
    }
    RecordingDevice* Device() const { return static_cast<RecordingDevice*>(m_spRenderer->GetD3DDevice()); }
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : Device()->Log()) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // A render-target texture's level 0 as a buffer.
    NiPointer<Ni2DBuffer> MakeTargetBuffer(std::uint32_t uiWidth, std::uint32_t uiHeight,
                                           std::uint32_t uiFormat = kFormatA8R8G8B8) {
        GfxPtr<GfxTexture> texture;
        EXPECT_EQ(Device()->CreateTexture(uiWidth, uiHeight, 1, kUsageRenderTarget, uiFormat, kPoolDefault,
                                          texture.Receive()),
                  kResultOk);
        Ni2DBuffer* pkBuffer = nullptr;
        NiDX9TextureBufferData::Create(texture.Get(), pkBuffer);
        return pkBuffer;
    }

    RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
};

void ExpectMatrix(const GfxMatrix4& kActual, const float (&afExpected)[4][4], const char* pcWhat) {
    for (int iRow = 0; iRow < 4; ++iRow) {
        for (int iCol = 0; iCol < 4; ++iCol) {
            EXPECT_NEAR(kActual.m_aafM[iRow][iCol], afExpected[iRow][iCol], 1e-6f)
                << pcWhat << " (" << iRow << ", " << iCol << ")";
        }
    }
}

}  // namespace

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
    EXPECT_FALSE(m_spRenderer->PresentFrame());
    EXPECT_EQ(Device()->GetPresentCount(), 1u);
    EXPECT_EQ(m_spRenderer->GetFrameID(), 1u);
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 0u);
}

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

TEST_F(NiDX9RendererFrameTest, WhileTheDeviceIsLostTheFrameGoesOnWithoutTouchingIt) {
    Make();
    m_spRenderer->SetDeviceLost(true);
    EXPECT_TRUE(m_spRenderer->StartFrame());
    EXPECT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    m_spRenderer->ApplyScreenCamera(nullptr);
    EXPECT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    EXPECT_TRUE(m_spRenderer->FinishFrame());
    EXPECT_TRUE(m_spRenderer->PresentFrame());
    EXPECT_EQ(m_spRenderer->GetFrameID(), 1u);
    EXPECT_TRUE(Device()->Log().empty()) << Device()->Log().front();
}

TEST_F(NiDX9RendererFrameTest, ClearsOnlyTheChannelsTheDepthFormatHas) {
    struct Row {
        std::uint32_t m_uiDepthFormat, m_uiEngineFlags;
        const char* m_pcFlags;
    };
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
        m_spRenderer = nullptr;
    }
}

TEST_F(NiDX9RendererFrameTest, AClearRectangleBecomesPixelsWithYDownwards) {
    Make(800, 600);
    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
    EXPECT_TRUE(Calls("Clear(").empty());

    NiDX9Renderer* pkRenderer = m_spRenderer;
    const NiViewRect kLeftHalf(0.0f, 0.5f, 1.0f, 0.0f);
    pkRenderer->ClearTargets(&kLeftHalf, NiRenderer::CLEAR_BACKBUFFER);
    const NiViewRect kCorner(0.25f, 0.5f, 0.5f, 0.25f);
    pkRenderer->ClearTargets(&kCorner, NiRenderer::CLEAR_BACKBUFFER);
    const std::vector<std::string> clears = Calls("Clear(");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0], "Clear(1, [0 0 400 600], 0x1, 0xFF808080, 1, 0)");
    EXPECT_EQ(clears[1], "Clear(1, [200 300 400 450], 0x1, 0xFF808080, 1, 0)");
}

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
    EXPECT_EQ(m_spRenderer->GetRenderLock().NestingCount(), 0u);
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), pkMain);
    ASSERT_EQ(g_kDebugLines.size(), 1u);
    EXPECT_EQ(g_kDebugLines[0],
              "NiDX9Renderer::BeginUsingRenderTargetGroup> Failed - Setting an output target failed. Resetting to "
              "previous target.");
    const std::vector<std::string> binds = Calls("SetRenderTarget(");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].rfind("SetRenderTarget(1, Texture#", 0), 0u) << binds[0];
    // The previous group, bound again, is cleared with the same flags.
    EXPECT_EQ(Calls("Clear(").size(), 1u);

    // Bound normally, the group becomes current and, its buffer 0 being on-screen, the screen group.
    ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spGroup, 0));
    EXPECT_EQ(m_spRenderer->GetActiveTargetGroup(), spGroup);
    EXPECT_EQ(m_spRenderer->GetScreenDepthStencilBuffer(), nullptr);
    EXPECT_EQ(Calls("SetDepthStencilSurface(").back(), "SetDepthStencilSurface(null)");
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 1u);

    // A group of texture targets only is no screen group.
    NiPointer<NiRenderTargetGroup> spOffscreen = NiRenderTargetGroup::Create(1, m_spRenderer);
    ASSERT_TRUE(spOffscreen->SetTarget(spSecond, 0));
    ASSERT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(spOffscreen, 0));
    EXPECT_EQ(m_spRenderer->GetScreenColorBuffer(), pkMain->GetTarget(0));
    ASSERT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
    EXPECT_EQ(m_spRenderer->GetPresentListCount(), 1u);
}

TEST(NiDX9CameraMatrices, PerspectiveAndOrthographicProjectionsWithAndWithoutTheSwap) {
    const NiViewVolume kPerspective(-1.0f, 3.0f, 2.0f, -2.0f, 1.0f, 5.0f, false);
    const float afPerspective[4][4] = {
        {0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {-0.5f, 0, 1.25f, 1}, {0, 0, -1.25f, 0}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kPerspective, false), afPerspective, "perspective");
    const float afPerspectiveSwapped[4][4] = {
        {-0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0.5f, 0, 1.25f, 1}, {0, 0, -1.25f, 0}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kPerspective, true), afPerspectiveSwapped, "swapped");

    const NiViewVolume kOrtho(-2.0f, 6.0f, 1.0f, -3.0f, 2.0f, 10.0f, true);
    const float afOrtho[4][4] = {
        {0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.125f, 0}, {-0.5f, 0.5f, -0.25f, 1}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kOrtho, false), afOrtho, "orthographic");
    const float afOrthoSwapped[4][4] = {
        {-0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.125f, 0}, {0.5f, 0.5f, -0.25f, 1}};
    ExpectMatrix(NiDX9CameraMatrices::MakeProjection(kOrtho, true), afOrthoSwapped, "orthographic swapped");
}

TEST(NiDX9CameraMatrices, ViewAndInverseViewUndoEachOther) {
    GfxMatrix4 kView, kInverse;
    // Looking down -z from (1, 2, 3): right +x, up +y.
    NiDX9CameraMatrices::MakeView(NiVec3(1, 2, 3), NiVec3(0, 0, -1), NiVec3(0, 1, 0), NiVec3(1, 0, 0), kView,
                                  kInverse);
    const float afView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-1, -2, 3, 1}};
    ExpectMatrix(kView, afView, "view");
    const float afInverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {1, 2, 3, 1}};
    ExpectMatrix(kInverse, afInverse, "inverse view");
}

TEST(NiDX9CameraMatrices, TheScreenCameraAlignsHalfPixels) {
    GfxMatrix4 kView, kInverse;
    NiDX9CameraMatrices::MakeScreenView(kView, kInverse);
    const float afView[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {-0.5f, 0.5f, 1, 1}};
    ExpectMatrix(kView, afView, "screen view");
    const float afInverse[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, -1, 1}};
    ExpectMatrix(kInverse, afInverse, "screen inverse view");
    const GfxMatrix4 kProjection = NiDX9CameraMatrices::MakeScreenProjection(800, 600);
    const float afProjection[4][4] = {
        {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0.00010001f, 0}, {-1.0f / 800, 1.0f / 600, -0.00010001f, 1}};
    ExpectMatrix(kProjection, afProjection, "screen projection");
}

TEST(NiDX9CameraMatrices, ViewportsTruncateToWholePixels) {
    const GfxViewport kPort = NiDX9CameraMatrices::MakeViewport(NiViewRect(0.25f, 0.75f, 0.75f, 0.125f), 641, 480);
    EXPECT_EQ(kPort.m_uiX, 160u);
    EXPECT_EQ(kPort.m_uiY, 120u);
    EXPECT_EQ(kPort.m_uiWidth, 320u);
    EXPECT_EQ(kPort.m_uiHeight, 300u);
    EXPECT_EQ(kPort.m_fMinZ, 0.0f);
    EXPECT_EQ(kPort.m_fMaxZ, 1.0f);
}

TEST_F(NiDX9RendererFrameTest, CamerasReachTheDeviceAndTheStateCache) {
    Make();
    // The initial camera: origin, looking down x, near 0.1 and far 1.
    EXPECT_FLOAT_EQ(m_spRenderer->GetNearDepth(), 0.1f);
    EXPECT_FLOAT_EQ(m_spRenderer->GetDepthRange(), 0.9f);
    EXPECT_EQ(m_spRenderer->GetViewport().m_uiWidth, 640u);

    ASSERT_TRUE(m_spRenderer->StartFrame());
    ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(0));
    Device()->Log().clear();
    m_spRenderer->ApplyScreenCamera(nullptr);
    GfxMatrix4 kProjection;
    Device()->GetTransform(kTransformProjection, kProjection);
    EXPECT_FLOAT_EQ(kProjection.m_aafM[3][0], -1.0f / 640);
    EXPECT_FLOAT_EQ(kProjection.m_aafM[3][1], 1.0f / 480);
    EXPECT_EQ(Calls("SetViewport(").back(), "SetViewport(0, 0, 640, 480, 0, 1)");
    EXPECT_EQ(m_spRenderer->GetCameraUp().y, -1.0f);
    EXPECT_EQ(m_spRenderer->GetDepthRange(), 9999.0f);
}
