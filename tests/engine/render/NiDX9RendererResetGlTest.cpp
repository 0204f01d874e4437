// A whole device loss on headless OpenGL: the picture of a frame drawn from a rendered
// texture (with an extra depth buffer) and a dynamic texture is the same before and after
// the reset, with dynamic geometry alive throughout.

#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/core/texture/NiRenderedTexture.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/NiDX9TextureRendererData.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "platform/gfx/gl/GlDevice.h"
#include "tests/support/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace gfx;

namespace {

// The member order and size must match kScreenFvf: four position floats, then one pair of texture
// coordinates, 24 bytes without padding. DrawQuad passes this size as the stream stride.
struct ScreenVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    float m_fU, m_fV;
};
// Positions are already in screen space, so the quads are given in pixels and no matrix takes part
// in the picture.
constexpr std::uint32_t kScreenFvf = kFvfXyzRhw | kFvfTex1;
constexpr std::uint32_t kSide = 32;
// Each texture is 16 by 32 texels and is drawn on 16 by 32 pixels, so one texel lands on one
// pixel.
constexpr std::uint32_t kHalf = kSide / 2;

class NiDX9RendererResetGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::UseHeadlessVideo();
    }
    void SetUp() override {
        // The factory is replaced before the library restarts, so that a factory set by an earlier
        // test has no part in this one. The test later needs the device to be a GlDevice.
        SetSystemFactory({});
        NiDX9RendererLibrary::Shutdown();
        NiDX9RendererLibrary::Startup();
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = kSide;
        kParams.m_uiHeight = kSide;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    }
    void TearDown() override {
        // The renderer is released while the library is still up; the shutdown must come after it.
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
    }

    // The quad [iLeft, iLeft + kHalf) x [0, kSide) textured with the whole texture.
    void DrawQuad(GfxBaseTexture* pkTexture, float fLeft) {
        GfxDevice* pkDevice = m_spRenderer->GetD3DDevice();
        const float fRight = fLeft + static_cast<float>(kHalf);
        const float fBottom = static_cast<float>(kSide);
        // Direct3D 9 puts pixel centres on whole coordinates, hence the shift by half a pixel.
        // With fLeft = 16 the quad spans x from 15.5 to 31.5, which covers pixels 16 to 31, and
        // pixel 16 samples u = 0.5 / 16, the middle of texel 0.
        const std::array<ScreenVertex, 4> akVertices = {{{fLeft - 0.5f, -0.5f, 0, 1, 0, 0},
                                                         {fRight - 0.5f, -0.5f, 0, 1, 1, 0},
                                                         {fLeft - 0.5f, fBottom - 0.5f, 0, 1, 0, 1},
                                                         {fRight - 0.5f, fBottom - 0.5f, 0, 1, 1, 1}}};
        GfxPtr<GfxVertexBuffer> spBuffer;
        ASSERT_EQ(pkDevice->CreateVertexBuffer(sizeof(akVertices), kUsageWriteOnly, kScreenFvf, kPoolManaged,
                                               spBuffer.Receive()),
                  kResultOk);
        void* pvData = nullptr;
        ASSERT_EQ(spBuffer->Lock(0, 0, &pvData, 0), kResultOk);
        std::memcpy(pvData, akVertices.data(), sizeof(akVertices));
        spBuffer->Unlock();
        pkDevice->SetTexture(0, pkTexture);
        pkDevice->SetFvf(kScreenFvf);
        pkDevice->SetStreamSource(0, spBuffer.Get(), 0, sizeof(ScreenVertex));
        // A strip of two triangles uses the four vertices in the order top left, top right, bottom
        // left, bottom right.
        EXPECT_EQ(pkDevice->DrawPrimitive(kPrimitiveTriangleStrip, 0, 2), kResultOk);
        // Unbinding ends the device's use of the buffer, which dies with this call, and of the
        // texture, whose storage must be free to go at a reset.
        pkDevice->SetStreamSource(0, nullptr, 0, 0);
        pkDevice->SetTexture(0, nullptr);
    }

    // One frame: the rendered texture is cleared through its group, the dynamic texture is
    // written, both are drawn side by side over a blue back buffer, which is read back.
    std::vector<std::uint32_t> Frame(NiRenderTargetGroup* pkTextureGroup, NiRenderedTexture* pkRendered,
                                     NiDynamicTexture* pkDynamic) {
        // A drawn frame returns 1024 pixels and a lost one returns none, so the caller can tell
        // them apart by size alone.
        std::vector<std::uint32_t> kPixels(kSide * kSide);
        EXPECT_TRUE(m_spRenderer->StartFrame());
        // StartFrame answers true even when the device is lost, so the loss has to be asked for
        // separately. The frame is still finished and presented, which keeps the calls paired for
        // the next one.
        if (m_spRenderer->IsDeviceLost()) {
            m_spRenderer->FinishFrame();
            m_spRenderer->PresentFrame();
            return {};
        }
        // The colour is set before the group begins, because CLEAR_ALL clears with it at that
        // moment. Nothing is drawn into the group, so the clear alone makes the texture red.
        m_spRenderer->SetClearColorRGBA(NiRgba(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(m_spRenderer->BeginUsingRenderTargetGroup(pkTextureGroup, NiRenderer::CLEAR_ALL));
        EXPECT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());

        std::uint32_t uiPitch = 0;
        auto* pucTexels = static_cast<std::uint8_t*>(pkDynamic->MapTexels(uiPitch));
        EXPECT_NE(pucTexels, nullptr);
        // EXPECT_NE does not stop the function, so the loop itself guards against a failed map.
        // Rows are stepped by the pitch in bytes, which may be larger than the width times four.
        for (std::uint32_t uiRow = 0; pucTexels && uiRow < pkDynamic->GetHeight(); ++uiRow) {
            auto* puiRow = reinterpret_cast<std::uint32_t*>(pucTexels + uiRow * uiPitch);
            for (std::uint32_t uiColumn = 0; uiColumn < pkDynamic->GetWidth(); ++uiColumn) {
                // A checkerboard: texel (0, 0) has the even sum 0 and is white, its right
                // neighbour has the sum 1 and is green. It is written anew in each drawn frame, so
                // the test does not ask the texture to keep its texels over a reset.
                puiRow[uiColumn] = (uiRow + uiColumn) % 2 ? 0xFF00FF00u : 0xFFFFFFFFu;
            }
        }
        EXPECT_TRUE(pkDynamic->UnmapTexels());

        m_spRenderer->SetClearColorRGBA(NiRgba(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        GfxDevice* pkDevice = m_spRenderer->GetD3DDevice();
        // These states go straight to the device and are sent in each drawn frame, since a reset
        // loses them. Depth test, culling and lighting are off so that nothing but the textures
        // decides the colours.
        pkDevice->SetRenderState(kRsColorWriteEnable, 0xF);
        pkDevice->SetRenderState(kRsCullMode, kCullNone);
        pkDevice->SetRenderState(kRsZEnable, 0);
        pkDevice->SetRenderState(kRsLighting, 0);
        // Point filtering keeps neighbouring texels from blending, so the checkerboard arrives
        // with exact colours.
        for (const std::uint32_t uiState : {kSampMagFilter, kSampMinFilter, kSampMipFilter}) {
            pkDevice->SetSamplerState(0, uiState, kFilterPoint);
        }
        // The two quads together cover the whole back buffer; blue left in the picture would mean
        // that one of them drew nothing.
        DrawQuad(TextureOf(pkRendered), 0.0f);
        DrawQuad(TextureOf(pkDynamic), static_cast<float>(kHalf));
        EXPECT_TRUE(m_spRenderer->StopUsingRenderTargetGroup());
        EXPECT_TRUE(m_spRenderer->FinishFrame());

        // The back buffer is read before PresentFrame, because its contents need not survive a
        // present.
        GfxPtr<GfxSurface> spBack;
        EXPECT_EQ(pkDevice->GetBackBuffer(0, spBack.Receive()), kResultOk);
        const GfxRect kRect{0, 0, static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide)};
        GfxLockedRect kLocked;
        EXPECT_EQ(spBack->LockRect(kLocked, &kRect, kLockReadOnly), kResultOk);
        // Copying row by row drops any padding of the locked surface, so pixel (x, y) ends up at y
        // * 32 + x.
        for (std::uint32_t uiRow = 0; uiRow < kSide && kLocked.m_pvBits; ++uiRow) {
            std::memcpy(kPixels.data() + uiRow * kSide,
                        static_cast<const std::uint8_t*>(kLocked.m_pvBits) + uiRow * kLocked.m_iPitch, kSide * 4);
        }
        spBack->UnlockRect();
        EXPECT_TRUE(m_spRenderer->PresentFrame());
        return kPixels;
    }
    // The device texture is looked up at each draw, because the reset may put another one behind
    // the same NiTexture. Without renderer data the quad is drawn with no texture.
    static GfxBaseTexture* TextureOf(NiTexture* pkTexture) {
        auto* pkData = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
        return pkData ? pkData->GetD3DTexture() : nullptr;
    }

    NiPointer<NiDX9Renderer> m_spRenderer;
};

}  // namespace

// Three frames run with the same objects: one before the loss, one that meets the loss and draws
// nothing, and one whose start resets the device and must give the first picture again.
TEST_F(NiDX9RendererResetGl, ThePictureAfterALossAndResetEqualsTheOneBefore) {
    NiPointer<NiRenderedTexture> spRendered = NiRenderedTexture::Create(kHalf, kSide, m_spRenderer);
    ASSERT_NE(spRendered, nullptr);
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    NiPointer<NiDynamicTexture> spDynamic = NiDynamicTexture::Create(kHalf, kSide, kPrefs);
    ASSERT_NE(spDynamic, nullptr);
    // The depth buffer has the size of the rendered texture it is grouped with, and is one more
    // device resource that the reset has to release and remake.
    NiPointer<NiDepthStencilBuffer> spDepth = NiDepthStencilBuffer::Create(
        kHalf, kSide, m_spRenderer->GetScreenDepthStencilBuffer()->GetRendererData());
    NiTexelFormat kDepthFormat;
    NiDX9PixelFormats::D3DFormatToPixelFormat(kFormatD24S8, kDepthFormat);
    ASSERT_TRUE(m_spRenderer->BuildDepthStencilData(spDepth, &kDepthFormat));
    NiPointer<NiRenderTargetGroup> spGroup = NiRenderTargetGroup::Create(1, m_spRenderer);
    ASSERT_NE(spGroup, nullptr);
    spGroup->SetTarget(spRendered->GetBuffer(), 0);
    spGroup->SetDepthTarget(spDepth);

    auto* pkVertex = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    NiPointer<NiTriShapeData> spGeometry =
        new NiTriShapeData(3, pkVertex, nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
    // AddGeometry must come before the cast below, which reads the renderer data of the geometry.
    ASSERT_TRUE(
        m_spRenderer->GetGeometryGroupManager()->AddGeometry(m_spRenderer->GetDynamicGeometryGroup(), spGeometry));
    auto* pkBuffers = static_cast<NiDX9GeometryBufferData*>(spGeometry->GetRendererData());
    ASSERT_TRUE(m_spRenderer->PackGeometryBuffers(pkBuffers, spGeometry, nullptr, nullptr, true));

    const std::vector<std::uint32_t> kBefore = Frame(spGroup, spRendered, spDynamic);
    ASSERT_EQ(kBefore.size(), kSide * kSide);
    // Pixel 0 lies in the red quad; pixels 16 and 17 show texels (0, 0) and (0, 1) of the
    // checkerboard, white and green. The mask drops alpha. Without these checks two equally wrong
    // pictures would pass the comparison at the end.
    EXPECT_EQ(kBefore[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(kBefore[kHalf] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(kBefore[kHalf + 1] & 0xFFFFFF, 0x00FF00u);

    auto* pkDevice = dynamic_cast<GlDevice*>(m_spRenderer->GetD3DDevice());
    ASSERT_NE(pkDevice, nullptr);
    pkDevice->SimulateLoss();
    // The first frame after the loss just records it; the reset waits for the next frame start.
    EXPECT_TRUE(Frame(spGroup, spRendered, spDynamic).empty());
    EXPECT_TRUE(m_spRenderer->IsDeviceLost());

    const std::vector<std::uint32_t> kAfter = Frame(spGroup, spRendered, spDynamic);
    EXPECT_FALSE(m_spRenderer->IsDeviceLost());
    EXPECT_EQ(m_spRenderer->GetResetCount(), 1u);
    // Here the whole pixels are compared, alpha included.
    EXPECT_EQ(kAfter, kBefore);
    // The remade data may lie where the old data lay, so its address tells nothing: that it
    // is there again, and draws the same picture, is what the reset must give.
    EXPECT_NE(spRendered->GetRendererData(), nullptr);
    EXPECT_TRUE(m_spRenderer->IsFiledRenderedTexture(spRendered));
    // The same buffer object is packed again through the pointer taken before the loss, so the
    // reset must keep that object alive.
    EXPECT_TRUE(m_spRenderer->PackGeometryBuffers(pkBuffers, spGeometry, nullptr, nullptr, true));
}
