// Particles, line sets and screen textures drawn by the renderer on headless OpenGL, read
// back pixel by pixel against where their formulas put them.

#include "engine/core/camera/NiCamera.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiLinesData.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxSystem.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace {

constexpr std::uint32_t kSide = 64;

// A 64 x 64 target seen by an orthographic camera at (-10, 0, 0) looking down +x with up +y
// and right +z over 16 x 16 units: world (y, z) lands on column 4z + 32 and row 32 - 4y,
// whole numbers being pixel centres.
class NiDX9RendererImmediateGl : public ::testing::Test {
protected:
    void SetUp() override {
        // The default properties.
        m_bCoreWasStarted = NiCoreLibrary::IsStarted();
        if (!m_bCoreWasStarted) NiCoreLibrary::Startup();
        // Texels in the renderer's formats.
        m_spPreviousConverter = NiBasicImageConverter::GetGlobal();
        NiBasicImageConverter::SetGlobal(new NiPixelConverter());
        gfx::SetSystemFactory({});
        NiDX9RendererLibrary::Shutdown();
        NiDX9RendererLibrary::Startup();
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = kSide;
        kParams.m_uiHeight = kSide;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        ASSERT_NE(m_spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        m_spRenderer->SetClearColorRGBA(NiRgba(0.0f, 0.0f, 0.0f, 1.0f));

        m_spCamera = new NiCamera();
        m_spCamera->SetViewVolume(NiViewVolume(-8.0f, 8.0f, 8.0f, -8.0f, 1.0f, 100.0f, true));
        m_spCamera->SetTranslate(NiVec3(-10.0f, 0.0f, 0.0f));
        m_spCamera->RefreshWorld(0.0f, false);

        // Vertex colours as they are: emissive, no lights.
        m_spProperties = new NiActiveProperties();
        auto* pkVertexColors = new NiVertexColorProperty();
        pkVertexColors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        pkVertexColors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        m_spProperties->SetProperty(pkVertexColors);

        ASSERT_TRUE(m_spRenderer->StartFrame());
        ASSERT_TRUE(m_spRenderer->BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        m_spRenderer->SetCamera(m_spCamera);
    }
    void TearDown() override {
        if (m_spRenderer) {
            if (m_spRenderer->IsRenderTargetGroupActive()) m_spRenderer->StopUsingRenderTargetGroup();
            if (m_spRenderer->GetFrameState() == NiRenderer::FRAMESTATE_INSIDE_FRAME) m_spRenderer->FinishFrame();
        }
        m_spProperties = nullptr;
        m_spCamera = nullptr;
        m_spPixels = nullptr;
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        NiBasicImageConverter::SetGlobal(m_spPreviousConverter);
        m_spPreviousConverter = nullptr;
        if (!m_bCoreWasStarted) NiCoreLibrary::Shutdown();
    }

    void Draw(NiGeometry* pkGeometry) {
        pkGeometry->PropagateProperties(m_spProperties);
        pkGeometry->RenderImmediate(m_spRenderer);
    }
    // "red green blue" of every asked pixel, read once.
    std::string Colour(std::uint32_t uiX, std::uint32_t uiY) {
        if (!m_spPixels) m_spPixels = m_spRenderer->ReadTargetPixels(nullptr);
        if (!m_spPixels) return "unreadable";
        // X8R8G8B8: blue, green, red, unused.
        const std::uint8_t* pucPixel =
            m_spPixels->GetPixels(0) + (uiY * m_spPixels->GetWidth(0) + uiX) * m_spPixels->GetPixelStride();
        return std::to_string(pucPixel[2]) + " " + std::to_string(pucPixel[1]) + " " + std::to_string(pucPixel[0]);
    }

    NiPointer<NiDX9Renderer> m_spRenderer;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiActiveProperties> m_spProperties;
    NiPointer<NiPixelData> m_spPixels;
    NiPointer<NiBasicImageConverter> m_spPreviousConverter;
    bool m_bCoreWasStarted = false;
};

TEST_F(NiDX9RendererImmediateGl, ParticlesCoverTheirCameraFacingSquares) {
    // A red square of half-size 1 · 2 at the origin; a green one of half-size 1 turned an
    // eighth, a diamond with corners sqrt(2) from its centre at (y 4, z -5).
    auto* pkPositions = new NiVec3[2]{NiVec3(0, 0, 0), NiVec3(0, 4, -5)};
    auto* pkColors = new NiRgba[2]{NiRgba(1, 0, 0, 1), NiRgba(0, 1, 0, 1)};
    NiPointer<NiParticles> spParticles =
        new NiParticles(new NiParticlesData(2, pkPositions, nullptr, pkColors, nullptr, 0, 0, new float[2]{1, 1},
                                            new float[2]{2, 1}, nullptr,
                                            new float[2]{0, std::numbers::pi_v<float> / 4}, nullptr));
    Draw(spParticles);

    // The square: columns and rows 24 to 39.
    EXPECT_EQ(Colour(32, 32), "255 0 0");
    EXPECT_EQ(Colour(24, 24), "255 0 0");
    EXPECT_EQ(Colour(39, 39), "255 0 0");
    EXPECT_EQ(Colour(23, 32), "0 0 0");
    EXPECT_EQ(Colour(40, 32), "0 0 0");
    EXPECT_EQ(Colour(32, 23), "0 0 0");
    EXPECT_EQ(Colour(32, 40), "0 0 0");
    // The diamond around pixel (12, 16), whose centre the particle's lands on: |dx| + |dy|
    // below 5.66.
    EXPECT_EQ(Colour(12, 16), "0 255 0");
    EXPECT_EQ(Colour(14, 18), "0 255 0");
    EXPECT_EQ(Colour(10, 13), "0 255 0");
    EXPECT_EQ(Colour(17, 16), "0 255 0");
    EXPECT_EQ(Colour(18, 16), "0 0 0");
    EXPECT_EQ(Colour(15, 20), "0 0 0") << "beyond the diamond's edge, inside its square";
    EXPECT_EQ(Colour(8, 12), "0 0 0");
}

TEST_F(NiDX9RendererImmediateGl, ALineSetDrawsItsConnectedSegments) {
    // Two segments along rows 52 and 8 (y -5 and 6) from column 8 to 56 (z -6 to 6): the
    // first joined, the other not.
    auto* pkPositions =
        new NiVec3[4]{NiVec3(0, -5, -6), NiVec3(0, -5, 6), NiVec3(0, 6, -6), NiVec3(0, 6, 6)};
    auto* pkColors = new NiRgba[4]{NiRgba(1, 1, 1, 1), NiRgba(1, 1, 1, 1), NiRgba(1, 1, 1, 1), NiRgba(1, 1, 1, 1)};
    NiPointer<NiLines> spLines =
        new NiLines(new NiLinesData(4, pkPositions, pkColors, nullptr, 0, 0, new std::uint8_t[4]{1, 0, 0, 0}));
    Draw(spLines);

    EXPECT_EQ(Colour(32, 52), "255 255 255");
    EXPECT_EQ(Colour(12, 52), "255 255 255");
    EXPECT_EQ(Colour(50, 52), "255 255 255");
    EXPECT_EQ(Colour(32, 50), "0 0 0");
    EXPECT_EQ(Colour(32, 54), "0 0 0");
    EXPECT_EQ(Colour(32, 8), "0 0 0") << "not joined";
}

TEST_F(NiDX9RendererImmediateGl, AScreenTextureShowsItsTexelsOneToOneWhereItsRectanglesWrapTo) {
    // An 8 x 8 texture whose texel (x, y) is (30x, 30y, 200).
    m_spRenderer->SetSkippedMipLevels(0);
    NiPointer<NiPixelData> spPixels = new NiPixelData(8, 8, NiTexelFormat::R8G8B8A8, 1);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            std::uint8_t* pucTexel = spPixels->GetPixels(0) + (y * 8 + x) * 4;
            pucTexel[0] = static_cast<std::uint8_t>(30 * x);
            pucTexel[1] = static_cast<std::uint8_t>(30 * y);
            pucTexel[2] = 200;
            pucTexel[3] = 255;
        }
    }
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::TRUE_COLOR_32;
    kPrefs.m_iMipMapped = NiTexturePrefs::NO;
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetBaseTexture(NiSourceTexture::CreateFromPixelData(spPixels, kPrefs));
    NiPointer<NiScreenTexture> spScreen = new NiScreenTexture(pkTexturing);
    // Texels (2..5, 3..6) at pixels (10..13, 20..23); the same at left -10 lands at 54.
    spScreen->AddScreenRect(20, 10, 4, 4, 3, 2, NiRgba(1, 1, 1, 1));
    spScreen->AddScreenRect(40, static_cast<std::uint16_t>(-10), 4, 4, 3, 2, NiRgba(1, 1, 1, 1));
    spScreen->Draw(m_spRenderer);

    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::string kTexel =
                std::to_string(30 * (x + 2)) + " " + std::to_string(30 * (y + 3)) + " 200";
            EXPECT_EQ(Colour(10 + x, 20 + y), kTexel) << x << ", " << y;
            EXPECT_EQ(Colour(54 + x, 40 + y), kTexel) << x << ", " << y;
        }
    }
    EXPECT_EQ(Colour(9, 20), "0 0 0");
    EXPECT_EQ(Colour(14, 23), "0 0 0");
    EXPECT_EQ(Colour(12, 24), "0 0 0");
    EXPECT_EQ(Colour(53, 40), "0 0 0");
    EXPECT_EQ(Colour(58, 40), "0 0 0");
}

}  // namespace
