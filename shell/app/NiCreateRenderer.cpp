#include "shell/app/NiCreateRenderer.h"

#include "engine/core/renderer/NiRenderer.h"
#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9Renderer.h"
// Linking the factory links the renderer library, which registers its start-up with the engine.
#include "engine/render/NiDX9RendererLibrary.h"
#include "shell/app/NiDX9DeviceDialog.h"

#include <cstring>

namespace {

NiDX9AdapterCatalog* s_pkAdapterCatalog = nullptr;

constexpr const char* kPerfHudName = "NVPerfHUD";
// Fixed creation arguments: framebuffer and depth formats chosen by the renderer,
// presentation interval one, discard swap, four samples, one back buffer, default refresh.
constexpr std::uint32_t kPresentationInterval = 1;
constexpr std::uint32_t kSwapEffect = 1;
constexpr std::uint32_t kFramebufferMode = 4;
constexpr std::uint32_t kBackBuffers = 1;

struct DeviceChoice {
    std::uint32_t m_uiAdapter = 0;
    std::uint32_t m_uiKind = NiDX9Renderer::DEVDESC_PURE;
};

// The first adapter, in catalog order, instrumented for the performance tool, with the
// reference kind the flags ask for; adapter 0 and the pure kind when there is none.
DeviceChoice ChoosePerfHudDevice(const NiDX9AdapterCatalog& kCatalog, bool bRefRast, bool bSWVertex) {
    for (std::uint32_t i = 0; i < kCatalog.GetAdapterCount(); ++i) {
        const NiDX9AdapterDesc* pkAdapter = kCatalog.GetAdapter(i);
        if (!pkAdapter || !std::strstr(pkAdapter->GetDescription(), kPerfHudName)) continue;
        const std::uint32_t uiKind = bRefRast    ? NiDX9Renderer::DEVDESC_REF
                                     : bSWVertex ? NiDX9Renderer::DEVDESC_REF_MIXEDVERTEX
                                                 : NiDX9Renderer::DEVDESC_REF_HWVERTEX;
        return {i, uiKind};
    }
    return {};
}

}  // namespace

NiDX9AdapterCatalog* GetRendererAdapterCatalog() { return s_pkAdapterCatalog; }

NiPointer<NiRenderer> CreateRenderer(platform::WindowHandle hMainWindow, platform::WindowHandle hRenderWindow,
                                     bool bDialog, std::uint32_t uiBitDepth, std::uint32_t uiWidth,
                                     std::uint32_t uiHeight, bool bStencil, bool bMultiThread, bool bRefRast,
                                     bool bSWVertex, bool& rbNVPerfHUD, bool& rbFullscreen) {
    s_pkAdapterCatalog = NiDX9AdapterCatalog::Get();
    if (!s_pkAdapterCatalog) return nullptr;
    if (bDialog && uiBitDepth == 0) {
        return NiDX9DeviceDialog::CreateRendererFromDialog(hMainWindow, hRenderWindow, bStencil, bMultiThread, bRefRast,
                                                           bSWVertex, rbNVPerfHUD, rbFullscreen);
    }

    std::uint32_t uiFlags = 0;
    if (bStencil) uiFlags |= NiDX9Renderer::USE_STENCIL;
    if (bMultiThread) uiFlags |= NiDX9Renderer::USE_MULTITHREADED;
    const DeviceChoice kDevice =
        rbNVPerfHUD ? ChoosePerfHudDevice(*s_pkAdapterCatalog, bRefRast, bSWVertex) : DeviceChoice{};

    platform::WindowHandle hWindow = hMainWindow;
    if (uiBitDepth == 16 || uiBitDepth == 32) {
        uiFlags |= NiDX9Renderer::USE_FULLSCREEN;
        if (uiBitDepth == 16) uiFlags |= NiDX9Renderer::USE_16BITBUFFERS;
    } else if (rbFullscreen) {
        uiFlags |= NiDX9Renderer::USE_FULLSCREEN;
    } else {
        // The renderer takes the render window's size.
        uiWidth = 0;
        uiHeight = 0;
        hWindow = hRenderWindow;
    }
    return NiDX9Renderer::Create(uiWidth, uiHeight, uiFlags, hWindow, hWindow, kDevice.m_uiAdapter, kDevice.m_uiKind,
                                 0, 0, kPresentationInterval, kSwapEffect, kFramebufferMode, kBackBuffers, 0);
}
