/*
 * Drives the maker's application through window creation, StartUp and one frame on the real
 * renderer, then reads pixels back to check what was drawn. SetUp swaps in the real graphics
 * system before BrStartUp runs, and TearDown undoes it in reverse, so that the next test finds the
 * renderer library and the window class unused. The test fills m_pkApp and m_hMain, which Colour
 * and TearDown rely on.
 */
#include "shell/maker/BrApplication.h"

#include "MakerFixture.h"
#include "core/documents/BrDocumentReader.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/PlatformSdl.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/WindowClassRegistry.h"
#include "shell/app/NiApplicationWindow.h"
#include "shell/maker/BrStartUp.h"

#include <gtest/gtest.h>

#include <string>

namespace maker_test {
namespace {

// The game's own application (1024 x 768, full screen with a stencil buffer, no dialog) on
// the real graphics system: headless OpenGL behind windows of SDL's offscreen driver.
class MakerApplicationOffscreen : public MakerFixture {
protected:
    void SetUp() override {
        MakerFixture::SetUp();
        // SDL picks its video driver when the video subsystem starts, so the variable has to be
        // set before AcquireSdl.
        m_kEnvironment.Set("SDL_VIDEODRIVER", "offscreen");
        ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));
        ASSERT_TRUE(NiApplicationWindow::RegisterApplicationClass());
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        gfx::SetSystemFactory({});
        NiDX9RendererLibrary::Startup();
        m_kGame.m_bPlain = true;
    }

    void TearDown() override {
        if (m_pkApp) {
            m_pkApp->ShutDown();
            delete m_pkApp;
        }
        // The window goes before its class is unregistered below, since a class with a live window
        // cannot be given up.
        if (platform::IsAppWindow(m_hMain)) platform::DestroyAppWindow(m_hMain);
        platform::WindowMessage kMessage;
        while (platform::PeekWindowMessage(&kMessage, true)) {
        }
        NiDX9RendererLibrary::Shutdown();
        EXPECT_TRUE(platform::UnregisterWindowClass(NiApplicationWindow::CLASS_NAME));
        platform::ReleaseSdl(platform::kSdlVideo);
        BrDocumentReader::SetBrxMode(false);
        MakerFixture::TearDown();
    }

    // "red green blue" of the back buffer's pixel, which keeps blue, green, red, unused.
    std::string Colour(std::uint32_t uiX, std::uint32_t uiY) const {
        // Reads the whole target for one pixel. Rows follow one another without padding: at width
        // 1024, pixel (1023, 767) has index 767 * 1024 + 1023 = 786431, the last of 786432. A
        // failed read returns a word that matches no colour, so the comparison fails instead of a
        // null pointer being used.
        NiPointer<NiPixelData> spPixels = m_pkApp->GetRenderer()->ReadTargetPixels(nullptr);
        if (!spPixels) return "unreadable";
        const std::uint8_t* pucPixel =
            spPixels->GetPixels(0) + (uiY * spPixels->GetWidth(0) + uiX) * spPixels->GetPixelStride();
        return std::to_string(pucPixel[2]) + " " + std::to_string(pucPixel[1]) + " " + std::to_string(pucPixel[0]);
    }

    BrApplication* m_pkApp = nullptr;
    platform::WindowHandle m_hMain;
};

TEST_F(MakerApplicationOffscreen, TheGameCreatesItsRendererAndDrawsBlackThenItsBackground) {
    m_pkApp = BrStartUp();
    ASSERT_NE(m_pkApp, nullptr);
    m_hMain = m_pkApp->GetAppWindow()->CreateWindows(platform::kShowNormal, {});
    ASSERT_FALSE(m_hMain.IsNull());
    ASSERT_TRUE(m_pkApp->StartUp()) << NiDX9Renderer::GetLastErrorText();

    const auto* pkRenderer = static_cast<const NiDX9Renderer*>(m_pkApp->GetRenderer());
    const NiDX9Renderer::StartupParameters& kParams = pkRenderer->GetStartupParameters();
    EXPECT_EQ(kParams.m_uiWidth, 1024u);
    EXPECT_EQ(kParams.m_uiHeight, 768u);
    EXPECT_EQ(kParams.m_uiFlags, 0x0Cu) << "full screen with a stencil buffer";
    EXPECT_EQ(kParams.m_hDeviceWindow, m_hMain);
    EXPECT_EQ(m_pkApp->GetScreenWidth(), 1024u);
    EXPECT_EQ(m_pkApp->GetScreenHeight(), 768u);
    EXPECT_EQ(Colour(0, 0), "0 0 0") << "the blank frame";
    EXPECT_EQ(Colour(1023, 767), "0 0 0");

    m_pkApp->RunFrame();
    // (0.4, 0.8, 0.78) in bytes, each channel cut toward zero.
    EXPECT_EQ(Colour(0, 0), "102 204 198");
    EXPECT_EQ(Colour(512, 384), "102 204 198");
    // The blank frame drawn in StartUp and the one from RunFrame make two.
    EXPECT_EQ(pkRenderer->GetFrameID(), 2u);
}

}  // namespace
}  // namespace maker_test
