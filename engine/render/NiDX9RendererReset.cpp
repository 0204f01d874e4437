// NiDX9Renderer's device loss: the check at each frame start, the reset with its
// notifications, and Recreate with new presentation parameters.

#include "engine/render/NiDX9Renderer.h"

#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"
#include "platform/gfx/GfxCodes.h"

namespace {

NiDX9ImplicitBufferData* ImplicitDataOf(NiRenderTargetGroup* pkGroup) {
    return pkGroup ? dynamic_cast<NiDX9ImplicitBufferData*>(pkGroup->GetTargetData(0)) : nullptr;
}

// Colour buffer 0, then the depth buffer, of every window's group.
template <class WindowGroups, class Function>
void ForEachWindowBuffer(WindowGroups& rkGroups, Function&& fnEach) {
    for (auto& [uiWindow, spGroup] : rkGroups) {
        if (auto* pkData = dynamic_cast<NiDX92DBufferData*>(spGroup->GetTargetData(0))) fnEach(*pkData);
        if (auto* pkData = dynamic_cast<NiDX92DBufferData*>(spGroup->GetDepthTargetData())) fnEach(*pkData);
    }
}

// Calls the table's functions in order until one answers false. Indexed: a function may add
// another, which then runs in this pass too.
template <class Table, class Call>
bool CallInOrder(const Table& kTable, Call&& fnCall) {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        const auto kEntry = kTable[i];
        if (kEntry.m_pfnFunction && !fnCall(kEntry)) return false;
    }
    return true;
}

}  // namespace

// --- Notification tables ------------------------------------------------------------------

std::uint32_t NiDX9Renderer::AddResetNotificationFunc(ResetNotifyFunction pfnFunction, void* pvData) {
    m_kResetNotifications.push_back({pfnFunction, pvData});
    return static_cast<std::uint32_t>(m_kResetNotifications.size() - 1);
}

std::uint32_t NiDX9Renderer::AddLostDeviceNotificationFunc(LostDeviceNotifyFunction pfnFunction, void* pvData) {
    m_kLostDeviceNotifications.push_back({pfnFunction, pvData});
    return static_cast<std::uint32_t>(m_kLostDeviceNotifications.size() - 1);
}

void NiDX9Renderer::RemoveAllResetNotificationFuncs() { std::vector<ResetNotification>().swap(m_kResetNotifications); }

void NiDX9Renderer::RemoveAllLostDeviceNotificationFuncs() {
    std::vector<LostDeviceNotification>().swap(m_kLostDeviceNotifications);
}

bool NiDX9Renderer::NotifyReset(bool bBeforeReset) {
    return CallInOrder(m_kResetNotifications, [bBeforeReset](const ResetNotification& kEntry) {
        return kEntry.m_pfnFunction(bBeforeReset, kEntry.m_pvData);
    });
}

// --- Loss and reset -----------------------------------------------------------------------

bool NiDX9Renderer::LostDeviceRestore() {
    if (!m_spDevice) return true;
    const gfx::GfxResult eLevel = m_spDevice->TestCooperativeLevel();
    // A reset that failed earlier left the default pool released: it is tried again even
    // when the device itself asks for none.
    if (eLevel == gfx::kResultDeviceNotReset || (eLevel != gfx::kResultDeviceLost && m_bDeviceLost)) {
        const bool bReset = ResetDevice();
        m_bDeviceLost = !bReset;
        return bReset;
    }
    if (eLevel != gfx::kResultDeviceLost) return true;
    if (m_bDeviceLost) return false;
    m_bDeviceLost = true;
    const bool bNotified = CallInOrder(m_kLostDeviceNotifications, [](const LostDeviceNotification& kEntry) {
        return kEntry.m_pfnFunction(kEntry.m_pvData);
    });
    if (!bNotified) {
        NiDX9DebugChannel::Output("NiDX9Renderer::LostDeviceRestore> Lost device notification function failed\n");
    }
    return false;
}

void NiDX9Renderer::ReleaseDefaultPool(gfx::GfxDevice* pkDevice) {
    // The device holds the buffers of the last draw while they stay bound; a volatile
    // geometry's are of the default pool and would outlive their release below. Every draw
    // binds its own buffers again.
    for (std::uint32_t uiStream = 0; uiStream < m_uiMaxStreams; ++uiStream) {
        pkDevice->SetStreamSource(uiStream, nullptr, 0, 0);
    }
    pkDevice->SetIndices(nullptr);
    // A frame that ended on a texture group leaves its texture (and its depth buffer) bound
    // and so alive: the back buffer takes target 0 back, and no depth buffer stays bound
    // (the reset puts the device's own back).
    if (auto* pkBack = dynamic_cast<NiDX92DBufferData*>(m_spDefaultGroup ? m_spDefaultGroup->GetTargetData(0) : nullptr)) {
        pkBack->BindAsColorTarget(pkDevice, 0);
    }
    NiDX92DBufferData::UnbindDepthTarget(pkDevice);
    if (m_spLightManager) m_spLightManager->ReleaseAll();
    if (m_spIBManager) m_spIBManager->ReleaseBuffers();
    if (m_spVBManager) m_spVBManager->ReleaseCachedBuffers();
    for (std::uint32_t uiTarget = 1; uiTarget < NiRenderTargetGroup::MAX_TARGETS; ++uiTarget) {
        NiDX92DBufferData::UnbindColorTarget(pkDevice, uiTarget);
    }
    ForEachWindowBuffer(m_kWindowGroups, [](NiDX92DBufferData& rkData) { rkData.ReleaseSurfaceObjects(); });
    DropDefaultPoolTextureData();
    NiDX92DBufferData::ReleaseAllSurfaceObjects();
    for (NiD3DShaderInterface* pkShader : m_kShaders) pkShader->BeforeDeviceReset();
    if (m_pkDynamicGeometryGroup) m_pkDynamicGeometryGroup->ReleaseAllBuffers();
}

bool NiDX9Renderer::RemakeDefaultPool(gfx::GfxDevice* pkDevice, const NiDX9ImplicitBufferData& kMain) {
    ForEachWindowBuffer(m_kWindowGroups, [pkDevice](NiDX92DBufferData& rkData) { rkData.RecreateSurface(pkDevice); });
    m_kPresentParams = kMain.GetPresentParams();
    m_spCurrentGroup = m_spCurrentOnscreenGroup;
    if (!InitializeTextureDefaults()) {
        NiDX9DebugChannel::Output("NiDX9Renderer::Recreate> Could not initialize texture defaults - FAILING\n");
        return false;
    }
    RebuildDefaultPoolTextureData();
    NiDX92DBufferData::RecreateAllSurfaces(pkDevice);
    for (NiD3DShaderInterface* pkShader : m_kShaders) pkShader->AfterDeviceReset();
    if (m_spRenderState) m_spRenderState->InitDeviceDefaults(GetStageLimits().m_uiMaxTextureBlendStages);
    if (m_spLightManager) m_spLightManager->Reset();
    return true;
}

bool NiDX9Renderer::ResetDevice() {
    gfx::GfxDevice* pkDevice = m_spDevice.Get();
    NiDX9ImplicitBufferData* pkMain = ImplicitDataOf(m_spDefaultGroup);
    if (!pkDevice || !pkMain) return false;

    // The device refuses a reset while anything of the default pool lives.
    ReleaseDefaultPool(pkDevice);
    if (!NotifyReset(true)) {
        NiDX9DebugChannel::Output(
            "NiDX9Renderer::Recreate> Reset notification function failed before device reset - FAILING\n");
        return false;
    }
    gfx::GfxPresentParams kParams = pkMain->GetPresentParams();
    if (gfx::Failed(pkDevice->Reset(kParams))) return false;
    ++m_uiResetCount;

    if (!RemakeDefaultPool(pkDevice, *pkMain)) return false;
    if (!NotifyReset(false)) {
        NiDX9DebugChannel::Output(
            "NiDX9Renderer::Recreate> Reset notification function failed after device reset - FAILING\n");
        return false;
    }
    return true;
}

std::uint32_t NiDX9Renderer::Recreate(std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiFlags,
                                      gfx::GfxWindowHandle hWindow, std::uint32_t uiFramebufferFormat,
                                      std::uint32_t uiDepthStencilFormat, std::uint32_t uiPresentationInterval,
                                      std::uint32_t uiSwapEffect, std::uint32_t uiFramebufferMode,
                                      std::uint32_t uiBackBufferCount, std::uint32_t uiRefreshRate) {
    NiDX9ImplicitBufferData* pkMain = ImplicitDataOf(m_spDefaultGroup);
    if (!pkMain || !m_pkDeviceDesc) return RECREATE_FAILED;

    // The presentation parameters are built as Create builds them; the creation-only
    // parameters (windows, adapter, device kind) stay.
    const gfx::GfxPresentParams kSaved = pkMain->GetPresentParams();
    StartupParameters kWanted = m_kStartup;
    kWanted.m_uiWidth = uiWidth;
    kWanted.m_uiHeight = uiHeight;
    kWanted.m_uiFlags = uiFlags;
    kWanted.m_uiFramebufferFormat = uiFramebufferFormat;
    kWanted.m_uiDepthStencilFormat = uiDepthStencilFormat;
    kWanted.m_uiPresentationInterval = uiPresentationInterval;
    kWanted.m_uiSwapEffect = uiSwapEffect;
    kWanted.m_uiFramebufferMode = uiFramebufferMode;
    kWanted.m_uiBackBufferCount = uiBackBufferCount;
    kWanted.m_uiRefreshRate = uiRefreshRate;
    gfx::GfxPresentParams kParams;
    if (!BuildPresentationParameters(*m_pkDeviceDesc, kWanted, kParams)) return RECREATE_FAILED;
    if (!hWindow.IsNull()) kParams.m_hDeviceWindow = hWindow;

    pkMain->SetPresentParams(kParams);
    if (ResetDevice()) {
        m_kStartup.m_uiWidth = uiWidth;
        m_kStartup.m_uiHeight = uiHeight;
        m_kStartup.m_uiFlags = uiFlags;
        m_bDeviceLost = false;
        return RECREATE_DONE;
    }

    NiDX9DebugChannel::Output(
        "NiDX9Renderer::Recreate> Could not reset device to desired parameters - trying to recover original values\n");
    pkMain->SetPresentParams(kSaved);
    if (ResetDevice()) {
        m_bDeviceLost = false;
        return RECREATE_RESTORED;
    }
    NiDX9DebugChannel::Output("NiDX9Renderer::Recreate> Could not recover original presentation parameters\n");
    // Nothing is drawn until a frame start manages the reset.
    m_bDeviceLost = true;
    return RECREATE_FAILED;
}
