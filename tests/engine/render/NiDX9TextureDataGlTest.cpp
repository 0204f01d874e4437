// Source textures made by the renderer on headless OpenGL, drawn back one texel per pixel.

#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "engine/render/NiDX9SourceTextureData.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "platform/image/ImageDxtBlocks.h"
#include "tests/support/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace gfx;

namespace {

// One corner of the quad in screen coordinates. Seven four-byte fields give a stride of 28 bytes,
// and their order is the one the flags of kScreenFvf promise: position with reciprocal w, colour,
// one texture coordinate pair. Change the two together, since the vertices are copied to the
// buffer as raw bytes.
struct ScreenVertex {
    float m_fX, m_fY, m_fZ, m_fRhw;
    std::uint32_t m_uiColor;
    float m_fU, m_fV;
};
constexpr std::uint32_t kScreenFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
// Side of the back buffer. DrawAndRead draws and locks the square [0, iSide), so no test may pass
// a larger side; the largest used here is 16.
constexpr std::int32_t kSide = 32;

class NiDX9TextureDataGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::UseHeadlessVideo();
    }
    void SetUp() override {
        SetSystemFactory({});
        NiDX9RendererLibrary::Shutdown();
        NiDX9RendererLibrary::Startup();
        // The converter is a process-wide global, so the one found here is kept for TearDown to
        // put back.
        m_spPreviousConverter = NiBasicImageConverter::GetGlobal();
        NiBasicImageConverter::SetGlobal(new NiPixelConverter());
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = kSide;
        kParams.m_uiHeight = kSide;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        // With levels skipped the largest ones would never reach the device, and the chain test
        // would not find its 5 levels.
        m_spRenderer->SetSkippedMipLevels(0);
        GfxDevice* pkDevice = m_spRenderer->GetD3DDevice();
        ASSERT_EQ(pkDevice->SetRenderState(kRsColorWriteEnable, 0xF), kResultOk);
        // The renderer's defaults cull clockwise triangles, as the strips below are on screen.
        ASSERT_EQ(pkDevice->SetRenderState(kRsCullMode, kCullNone), kResultOk);
        // Point filters make each pixel show one texel of one level. Linear ones would blend
        // neighbours and levels, and the exact comparisons would fail.
        for (const std::uint32_t uiState : {kSampMagFilter, kSampMinFilter, kSampMipFilter}) {
            ASSERT_EQ(pkDevice->SetSamplerState(0, uiState, kFilterPoint), kResultOk);
        }
        // The scene stays open for the whole test body, so DrawAndRead can draw several times;
        // TearDown ends it.
        ASSERT_EQ(pkDevice->BeginScene(), kResultOk);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so there may be no
        // renderer.
        if (m_spRenderer) {
            m_spRenderer->GetD3DDevice()->SetTexture(0, nullptr);
            m_spRenderer->GetD3DDevice()->EndScene();
        }
        // The renderer is released while the library is still up; Shutdown comes last.
        m_spRenderer = nullptr;
        NiBasicImageConverter::SetGlobal(m_spPreviousConverter);
        m_spPreviousConverter = nullptr;
        NiDX9RendererLibrary::Shutdown();
    }

    // The texture drawn over the pixels [0, side) x [0, side), then read back as 0xAARRGGBB.
    std::vector<std::uint32_t> DrawAndRead(GfxBaseTexture* pkTexture, std::int32_t iSide) {
        GfxDevice* pkDevice = m_spRenderer->GetD3DDevice();
        // EXPECT is used throughout because ASSERT needs a function that returns void.
        EXPECT_EQ(pkDevice->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0), kResultOk);
        EXPECT_EQ(pkDevice->SetTexture(0, pkTexture), kResultOk);
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad starts half a pixel
        // early. With a side of 8 it spans -0.5 to 7.5, and pixel 0 samples at u = 0.5 / 8, the
        // middle of texel 0. Without the shift samples would fall on texel borders.
        const float fEdge = static_cast<float>(iSide) - 0.5f;
        const std::array<ScreenVertex, 4> akVertices = {{{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                                         {fEdge, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                                         {-0.5f, fEdge, 0, 1, 0xFFFFFFFF, 0, 1},
                                                         {fEdge, fEdge, 0, 1, 0xFFFFFFFF, 1, 1}}};
        GfxPtr<GfxVertexBuffer> spBuffer;
        EXPECT_EQ(pkDevice->CreateVertexBuffer(sizeof(akVertices), kUsageWriteOnly, kScreenFvf, kPoolManaged,
                                               spBuffer.Receive()),
                  kResultOk);
        void* pvData = nullptr;
        EXPECT_EQ(spBuffer->Lock(0, 0, &pvData, 0), kResultOk);
        std::memcpy(pvData, akVertices.data(), sizeof(akVertices));
        spBuffer->Unlock();
        pkDevice->SetFvf(kScreenFvf);
        pkDevice->SetStreamSource(0, spBuffer.Get(), 0, sizeof(ScreenVertex));
        EXPECT_EQ(pkDevice->DrawPrimitive(kPrimitiveTriangleStrip, 0, 2), kResultOk);
        // The stream is unbound before spBuffer lets go of the buffer at the end of this function.
        pkDevice->SetStreamSource(0, nullptr, 0, 0);

        std::vector<std::uint32_t> kPixels(static_cast<std::size_t>(iSide * iSide));
        GfxPtr<GfxSurface> spBack;
        EXPECT_EQ(pkDevice->GetBackBuffer(0, spBack.Receive()), kResultOk);
        const GfxRect kRect{0, 0, iSide, iSide};
        GfxLockedRect kLocked;
        EXPECT_EQ(spBack->LockRect(kLocked, &kRect, kLockReadOnly), kResultOk);
        // Rows are copied one at a time because the pitch belongs to the whole back buffer, which
        // can be wider than the rectangle. If the lock gave no pointer, nothing is copied and the
        // pixels stay zero.
        for (std::int32_t iRow = 0; iRow < iSide && kLocked.m_pvBits; ++iRow) {
            std::memcpy(kPixels.data() + iRow * iSide,
                        static_cast<const std::uint8_t*>(kLocked.m_pvBits) + iRow * kLocked.m_iPitch,
                        static_cast<std::size_t>(iSide) * 4);
        }
        spBack->UnlockRect();
        return kPixels;
    }

    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiBasicImageConverter> m_spPreviousConverter;
};

// Allows a difference of one per channel for rounding and ignores alpha. The channels become int
// before the subtraction, as an unsigned difference would wrap below zero.
void ExpectRgbNear(std::uint32_t uiGot, int iRed, int iGreen, int iBlue) {
    EXPECT_LE(std::abs(static_cast<int>((uiGot >> 16) & 0xFF) - iRed), 1) << std::hex << uiGot;
    EXPECT_LE(std::abs(static_cast<int>((uiGot >> 8) & 0xFF) - iGreen), 1) << std::hex << uiGot;
    EXPECT_LE(std::abs(static_cast<int>(uiGot & 0xFF) - iBlue), 1) << std::hex << uiGot;
}

}  // namespace

TEST_F(NiDX9TextureDataGl, ADxt1SourceTextureDrawsAsTheSoftwareDecode) {
    // Four four-colour blocks (opaque), each with other end points and indices.
    NiPointer<NiPixelData> spPixels = new NiPixelData(8, 8, NiTexelFormat::Dxt1, 1);
    ASSERT_EQ(spPixels->GetSizeInBytes(0), 32u);
    // Two little-endian 5-6-5 end points, 0xFA08 and 0x0841, then four bytes of 2-bit indices. The
    // first end point is the larger, which selects DXT1's opaque four-colour mode.
    const std::uint8_t aucBlock[8] = {0x08, 0xFA, 0x41, 0x08, 0x1B, 0x6C, 0xB1, 0xC6};
    for (std::uint32_t uiBlock = 0; uiBlock < 4; ++uiBlock) {
        std::uint8_t* pucOut = spPixels->GetPixels() + uiBlock * 8;
        std::memcpy(pucOut, aucBlock, 8);
        // Only the low byte of the first end point moves, at most to 0x6B in block 3, so it stays
        // above the second and every block keeps four colours.
        pucOut[0] = static_cast<std::uint8_t>(pucOut[0] + uiBlock * 0x21);
        pucOut[4] = static_cast<std::uint8_t>(pucOut[4] ^ (uiBlock * 0x5A));
        pucOut[7] = static_cast<std::uint8_t>(pucOut[7] + uiBlock * 0x13);
    }
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::COMPRESSED;
    kPrefs.m_iMipMapped = NiTexturePrefs::NO;
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
    ASSERT_NE(spTexture, nullptr);
    auto* pkData = static_cast<NiDX9TextureRendererData*>(spTexture->GetRendererData())->AsSourceTextureData();
    ASSERT_NE(pkData, nullptr);
    // Had the pixels been decompressed on the way, the drawing would no longer test the device's
    // own DXT1 decoding.
    ASSERT_EQ(pkData->GetPixelFormat()->m_iRendererFormat, static_cast<std::int32_t>(kFormatDxt1));

    const std::vector<std::uint32_t> kDrawn = DrawAndRead(pkData->GetD3DTexture(), 8);
    for (std::uint32_t uiBlock = 0; uiBlock < 4; ++uiBlock) {
        std::uint8_t aucTexels[16 * 4];
        platform::ImageDxtBlocks::DecodeBlock(platform::DxtKind::kDxt1, platform::DxtEndpoints::kReplicated,
                                              spPixels->GetPixels() + uiBlock * 8, aucTexels);
        for (std::uint32_t i = 0; i < 16; ++i) {
            // Blocks lie two to a row. Texel 6 of block 3 is at x = 4 + 2 and y = 4 + 1, so it is
            // pixel 5 * 8 + 6 = 46.
            const std::uint32_t uiX = (uiBlock % 2) * 4 + i % 4;
            const std::uint32_t uiY = (uiBlock / 2) * 4 + i / 4;
            SCOPED_TRACE(testing::Message() << "block " << uiBlock << " texel " << i);
            const std::uint8_t* pucTexel = aucTexels + i * 4;
            ExpectRgbNear(kDrawn[uiY * 8 + uiX], pucTexel[0], pucTexel[1], pucTexel[2]);
        }
    }
}

TEST_F(NiDX9TextureDataGl, EachLevelOfAMipChainIsSampledAtItsSize) {
    // A level count of 0 asks for the full chain: sides 16, 8, 4, 2 and 1.
    NiPointer<NiPixelData> spPixels = new NiPixelData(16, 16, NiTexelFormat::R8G8B8A8, 0);
    ASSERT_EQ(spPixels->GetNumMipmapLevels(), 5u);
    // Neighbouring levels differ by at least 30 in each colour channel, so a wrong level cannot
    // pass the tolerance of one. Level 2, for instance, is 120, 150, 60.
    const auto Colour = [](std::uint32_t uiLevel) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(20 + uiLevel * 50),
                                           static_cast<std::uint8_t>(230 - uiLevel * 40),
                                           static_cast<std::uint8_t>(uiLevel * 30), 255};
    };
    for (std::uint32_t uiLevel = 0; uiLevel < 5; ++uiLevel) {
        const auto kColour = Colour(uiLevel);
        std::uint8_t* pucLevel = spPixels->GetPixels(uiLevel);
        for (std::uint32_t i = 0; i < spPixels->GetSizeInBytes(uiLevel); i += 4) std::memcpy(pucLevel + i, &kColour, 4);
    }
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    kPrefs.m_iMipMapped = NiTexturePrefs::YES;
    NiPointer<NiSourceTexture> spTexture = NiSourceTexture::CreateFromPixelData(spPixels, kPrefs);
    ASSERT_NE(spTexture, nullptr);
    auto* pkData = static_cast<NiDX9TextureRendererData*>(spTexture->GetRendererData())->AsSourceTextureData();
    ASSERT_NE(pkData, nullptr);
    ASSERT_EQ(pkData->GetLevels(), 5u);
    for (std::uint32_t uiLevel = 0; uiLevel < 3; ++uiLevel) {
        SCOPED_TRACE(testing::Message() << "level " << uiLevel);
        // The whole texture is squeezed into a smaller square to select a level: 16 texels over 8
        // pixels is two texels per pixel, which is level 1.
        const std::int32_t iSide = 16 >> uiLevel;
        const std::vector<std::uint32_t> kDrawn = DrawAndRead(pkData->GetD3DTexture(), iSide);
        const auto kColour = Colour(uiLevel);
        ExpectRgbNear(kDrawn[0], kColour[0], kColour[1], kColour[2]);
        ExpectRgbNear(kDrawn.back(), kColour[0], kColour[1], kColour[2]);
    }
}
