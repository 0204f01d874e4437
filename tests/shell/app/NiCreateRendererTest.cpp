/*
 * Calls CreateRenderer with different flags and reads back the startup parameters the renderer was
 * made with. A table covers the choice of adapter, device kind, window and flag bits, and two
 * further tests cover a missing adapter catalog and the way through the dialog. The catalog is
 * shared state: where a test changes an adapter's name or takes the system away, it shuts the
 * renderer library down and starts it again so that the catalog is built from the changed state.
 */
#include "shell/app/NiCreateRenderer.h"

#include "RendererCreationFixture.h"
#include "engine/render/NiDX9AdapterCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app_test::RendererCreationFixture;
using CreateRendererTest = RendererCreationFixture;

// Holds the arguments of CreateRenderer that vary between cases. A case names just the members it
// changes, and these designated initializers have to follow the order of declaration.
struct Request {
    bool m_bDialog = false;
    std::uint32_t m_uiBitDepth = 0;
    bool m_bStencil = false;
    bool m_bMultiThread = false;
    bool m_bRefRast = false;
    bool m_bSWVertex = false;
    bool m_bNVPerfHUD = false;
    bool m_bFullscreen = false;
};

TEST_F(CreateRendererTest, TheFlagsChooseAdapterKindWindowsAndCreationFlags) {
    struct Case {
        const char* m_pcName;
        Request m_kRequest;
        bool m_bPerfHudAdapter;  // adapter 2 is named for NVPerfHUD
        std::uint32_t m_uiAdapter, m_uiKind, m_uiFlags;
        bool m_bWindowed;
    };
    // The flag bits add up: full screen 0x04, stencil 0x08, 16-bit depth 0x10 and threads 0x20
    // make 0x3C. A bit depth other than zero means full screen even without the flag, and it keeps
    // the dialog away even when that is asked for. Without the nvperf flag, refrast and swvertex
    // leave adapter and kind at 0; with it and a matching adapter, the kinds are 4 for refrast, 6
    // for swvertex and 5 for neither.
    const Case akCases[] = {
        {"nvperf without such an adapter", {.m_bNVPerfHUD = true, .m_bFullscreen = true}, false, 0, 0, 0x04, false},
        {"nvperf with refrast", {.m_bRefRast = true, .m_bNVPerfHUD = true, .m_bFullscreen = true}, true, 2, 4, 0x04,
         false},
        {"nvperf with swvertex", {.m_bSWVertex = true, .m_bNVPerfHUD = true, .m_bFullscreen = true}, true, 2, 6, 0x04,
         false},
        {"nvperf alone", {.m_bNVPerfHUD = true, .m_bFullscreen = true}, true, 2, 5, 0x04, false},
        {"refrast and swvertex without nvperf", {.m_bRefRast = true, .m_bSWVertex = true, .m_bFullscreen = true}, true,
         0, 0, 0x04, false},
        {"16-bit full screen with stencil and threads",
         {.m_uiBitDepth = 16, .m_bStencil = true, .m_bMultiThread = true}, false, 0, 0, 0x3C, false},
        {"32-bit full screen, the dialog flag set", {.m_bDialog = true, .m_uiBitDepth = 32}, false, 0, 0, 0x04, false},
        {"full-screen flag with stencil", {.m_bStencil = true, .m_bFullscreen = true}, false, 0, 0, 0x0C, false},
        {"windowed with threads", {.m_bMultiThread = true}, false, 0, 0, 0x20, true},
    };
    // Tells which name adapter 2 bears at the moment, so the library is restarted only when a case
    // needs the other one.
    bool bPerfHudAdapter = false;
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        if (kCase.m_bPerfHudAdapter != bPerfHudAdapter) {
            // The catalog reads the adapters' names once: it is built anew.
            bPerfHudAdapter = kCase.m_bPerfHudAdapter;
            NiDX9RendererLibrary::Shutdown();
            NameAdapter(2, bPerfHudAdapter ? "NVIDIA NVPerfHUD" : "Recording Adapter 2");
            NiDX9RendererLibrary::Startup();
        }
        const Request& kRequest = kCase.m_kRequest;
        // Both flags get variables of their own so that the checks at the end can tell whether the
        // call changed them.
        bool bNVPerfHUD = kRequest.m_bNVPerfHUD;
        bool bFullscreen = kRequest.m_bFullscreen;
        NiPointer<NiRenderer> spRenderer =
            CreateRenderer(m_hMain, m_hRender, kRequest.m_bDialog, kRequest.m_uiBitDepth, 640, 480, kRequest.m_bStencil,
                           kRequest.m_bMultiThread, kRequest.m_bRefRast, kRequest.m_bSWVertex, bNVPerfHUD, bFullscreen);
        ASSERT_NE(spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        const NiDX9Renderer::StartupParameters& kParams = Startup(spRenderer);
        EXPECT_EQ(kParams.m_uiAdapter, kCase.m_uiAdapter);
        EXPECT_EQ(kParams.m_uiDeviceKind, kCase.m_uiKind);
        EXPECT_EQ(kParams.m_uiFlags, kCase.m_uiFlags);
        // One window serves both as device and as focus window here. The dialog's windowed path
        // differs: it keeps the focus on the main window.
        const platform::WindowHandle hWindow = kCase.m_bWindowed ? m_hRender : m_hMain;
        EXPECT_EQ(kParams.m_hDeviceWindow, hWindow);
        EXPECT_EQ(kParams.m_hFocusWindow, hWindow);
        // The 640 by 480 passed in is not used when windowed. In Direct3D 9 a zero size then means
        // the client size of the window.
        EXPECT_EQ(kParams.m_uiWidth, kCase.m_bWindowed ? 0u : 640u);
        EXPECT_EQ(kParams.m_uiHeight, kCase.m_bWindowed ? 0u : 480u);
        // The fixed arguments: formats chosen by the renderer, interval one, discard, four
        // samples, one back buffer, default refresh.
        EXPECT_EQ(kParams.m_uiFramebufferFormat, 0u);
        EXPECT_EQ(kParams.m_uiDepthStencilFormat, 0u);
        EXPECT_EQ(kParams.m_uiPresentationInterval, 1u);
        EXPECT_EQ(kParams.m_uiSwapEffect, 1u);
        EXPECT_EQ(kParams.m_uiFramebufferMode, 4u);
        EXPECT_EQ(kParams.m_uiBackBufferCount, 1u);
        EXPECT_EQ(kParams.m_uiRefreshRate, 0u);
        EXPECT_EQ(bNVPerfHUD, kRequest.m_bNVPerfHUD) << "the flag stays as it was";
        EXPECT_EQ(bFullscreen, kRequest.m_bFullscreen);
        EXPECT_EQ(GetRendererAdapterCatalog(), NiDX9AdapterCatalog::Get());
        EXPECT_EQ(m_spScript->GetRunsDone(), 0u) << "no dialog";
    }
}

TEST_F(CreateRendererTest, NoAdapterCatalogGivesNoRenderer) {
    NiDX9RendererLibrary::Shutdown();
    // Set between Shutdown and Startup, so that the library starts up without a system and has no
    // catalog to offer.
    m_bNoSystem = true;
    NiDX9RendererLibrary::Startup();
    bool bNVPerfHUD = false;
    bool bFullscreen = true;
    EXPECT_EQ(CreateRenderer(m_hMain, m_hRender, false, 0, 640, 480, true, false, false, false, bNVPerfHUD, bFullscreen),
              nullptr);
    EXPECT_EQ(GetRendererAdapterCatalog(), nullptr);
}

TEST_F(CreateRendererTest, TheDialogFlagWithoutABitDepthLetsTheDialogDecide) {
    // Cancel makes the call return null. The single run counted below shows that the null came
    // from the dialog and that it was not shown again.
    m_spScript->Add([](platform::DialogModel& kModel) { kModel.Click(platform::kDialogIdCancel); });
    bool bNVPerfHUD = false;
    bool bFullscreen = true;
    EXPECT_EQ(CreateRenderer(m_hMain, m_hRender, true, 0, 640, 480, false, false, false, false, bNVPerfHUD, bFullscreen),
              nullptr);
    EXPECT_EQ(m_spScript->GetRunsDone(), 1u);
}

}  // namespace
