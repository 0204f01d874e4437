/*
 * Keeps one device surface per engine 2D buffer and binds it as a colour or depth target, skipping
 * the device call when it is already bound. Each factory obtains a surface, passes it through
 * AdoptSurface for its size and texel format, and ties the data to a buffer, whose hold keeps it
 * alive once the factory returns. Binds and unbinds share one cache and change it only after the
 * device accepts the call. Additional depth/stencil data also joins a locked list that the two
 * static walks use around a device reset; the back buffer and automatic depth surface are outside
 * it and need their own RecreateSurface call.
 */
#include "engine/render/NiDX92DBufferData.h"

#include "engine/core/system/NiSystem.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "engine/render/NiDX9Renderer.h"
#include "platform/gfx/GfxSystem.h"

#include <array>
#include <cstdio>

// The root passes a null parent. Each line below names a class and its direct base, so it has to
// follow the inheritance in the header when that changes.
constinit const NiTypeObject NiDX92DBufferData::ms_kTypeObject("NiDX92DBufferData", nullptr);
NI_IMPLEMENT_TYPE(NiDX9TextureBufferData, NiDX92DBufferData);
NI_IMPLEMENT_TYPE(NiDX9DepthStencilBufferData, NiDX92DBufferData);
NI_IMPLEMENT_TYPE(NiDX9ImplicitDepthStencilBufferData, NiDX9DepthStencilBufferData);
NI_IMPLEMENT_TYPE(NiDX9AdditionalDepthStencilBufferData, NiDX9DepthStencilBufferData);
NI_IMPLEMENT_TYPE(NiDX9OnscreenBufferData, NiDX92DBufferData);
NI_IMPLEMENT_TYPE(NiDX9ImplicitBufferData, NiDX9OnscreenBufferData);
NI_IMPLEMENT_TYPE(NiDX9SwapChainBufferData, NiDX9OnscreenBufferData);
NI_IMPLEMENT_TYPE(NiDX9SwapChainDepthStencilBufferData, NiDX9DepthStencilBufferData);

namespace {

// Sizes the cache's colour array, so an index has to be below it whatever limit the renderer
// reports.
constexpr std::uint32_t kMaxColorTargets = 4;

// Surfaces are compared by address only; the cache holds no references.
struct BindingCache {
    std::array<gfx::GfxSurface*, kMaxColorTargets> m_apkColor = {};
    gfx::GfxSurface* m_pkDepth = nullptr;
    // Stays 1 until NiDX9ImplicitBufferData::Create has read the renderer, so before that only
    // index 0 can be bound.
    std::uint32_t m_uiMaxTargets = 1;
    bool m_bMixedBitDepths = false;
    // Set only once there was a renderer to ask; a back buffer made earlier leaves the reading to
    // the next one.
    bool m_bRendererRead = false;
};

BindingCache& Cache() {
    static BindingCache s_kCache;
    return s_kCache;
}

// An intrusive list, newest entry first: the links sit in the data objects, so joining and leaving
// allocate nothing. The lock covers the head and the links alike.
struct Registry {
    NiEngineLock m_kLock;
    NiDX9AdditionalDepthStencilBufferData* m_pkHead = nullptr;
};

Registry& TheRegistry() {
    static Registry s_kRegistry;
    return s_kRegistry;
}

// The renderer's debug channel: it discards its text in this system.
void DebugOutput(const char*, const char* = nullptr) {}

bool HasChannel(const NiTexelFormat* pkFormat, NiTexelFormat::Component eComponent) {
    return pkFormat && pkFormat->GetChannelBits(eComponent) != 0;
}

}  // namespace

// --- Base -----------------------------------------------------------------------------------

NiDX92DBufferData::~NiDX92DBufferData() { NiDX92DBufferData::FreeSurface(); }

// Asks the buffer and not m_uiSurfaceWidth, which holds the size read at the last successful
// AdoptSurface.
std::uint32_t NiDX92DBufferData::GetSurfaceWidth() const { return m_pkBuffer ? m_pkBuffer->GetWidth() : 0u; }
std::uint32_t NiDX92DBufferData::GetSurfaceHeight() const { return m_pkBuffer ? m_pkBuffer->GetHeight() : 0u; }

// Goes through the virtual FreeSurface, so a texture level also drops its texture and the back
// buffer its device.
bool NiDX92DBufferData::ReleaseSurfaceObjects() {
    FreeSurface();
    return true;
}

// The base has no source for a new surface. Kinds that can get one from the device override this;
// texture levels keep this answer.
bool NiDX92DBufferData::RecreateSurface(gfx::GfxDevice*) { return false; }

void NiDX92DBufferData::FreeSurface() {
    // The cache keeps a bound surface: the device holds it until another is bound.
    m_spSurface.Reset();
    m_pkPixelFormat.reset();
}

// Ownership passes in even when the call fails: a surface whose description cannot be read is
// released here, so callers must not release it again. A null surface also gives false. Size and
// texel format change only on success.
bool NiDX92DBufferData::AdoptSurface(gfx::GfxSurface* pkSurface) {
    m_spSurface = gfx::GfxPtr<gfx::GfxSurface>::Adopt(pkSurface);
    gfx::GfxSurfaceDesc kDesc;
    if (!m_spSurface || gfx::Failed(m_spSurface->GetDesc(kDesc))) {
        m_spSurface.Reset();
        return false;
    }
    m_uiSurfaceWidth = kDesc.m_uiWidth;
    m_uiSurfaceHeight = kDesc.m_uiHeight;
    m_pkPixelFormat = NiDX9PixelFormats::NewPixelFormatFromD3DFormat(kDesc.m_uiFormat);
    return true;
}

bool NiDX92DBufferData::AdoptResizedSurface(gfx::GfxSurface* pkSurface) {
    if (!AdoptSurface(pkSurface)) return false;
    // GetSurfaceWidth and GetSurfaceHeight read the buffer, so after a reset from 800x600 to
    // 1024x768 they would still answer 800 and 600 without this.
    if (m_pkBuffer) m_pkBuffer->SetSize(m_uiSurfaceWidth, m_uiSurfaceHeight);
    return true;
}

// Needs a successful AdoptSurface first, since a new buffer is made with the size stored there.
// The pointer back to the buffer is a plain one because the buffer already holds this data;
// counted pointers both ways would keep both alive.
void NiDX92DBufferData::AttachTo(Ni2DBuffer* pkBuffer, bool bDepthStencil) {
    if (!pkBuffer) {
        pkBuffer = bDepthStencil ? NiDepthStencilBuffer::Create(m_uiSurfaceWidth, m_uiSurfaceHeight, this)
                                 : Ni2DBuffer::Create(m_uiSurfaceWidth, m_uiSurfaceHeight, this);
    } else {
        pkBuffer->SetRendererData(this);
    }
    m_pkBuffer = pkBuffer;
}

bool NiDX92DBufferData::BindAsColorTarget(gfx::GfxDevice* pkDevice, std::uint32_t uiIndex) {
    BindingCache& kCache = Cache();
    // With a renderer limit of 2, index 1 passes and index 2 is refused. With a limit of 8, index
    // 4 is still refused because the array has four entries.
    if (!m_spSurface || !pkDevice || uiIndex >= kCache.m_uiMaxTargets || uiIndex >= kMaxColorTargets) return false;
    if (kCache.m_apkColor[uiIndex] != m_spSurface.Get()) {
        if (gfx::Failed(pkDevice->SetRenderTarget(uiIndex, m_spSurface.Get()))) return false;
        // Recorded only after the device accepted it, so a failed bind leaves the old entry and
        // the next try calls the device again.
        kCache.m_apkColor[uiIndex] = m_spSurface.Get();
    }
    return true;
}

bool NiDX92DBufferData::BindAsDepthTarget(gfx::GfxDevice*) { return false; }

bool NiDX92DBufferData::UnbindColorTarget(gfx::GfxDevice* pkDevice, std::uint32_t uiIndex) {
    BindingCache& kCache = Cache();
    // Nothing to undo counts as success, even without a device: index 0, an index of 4 or more, or
    // an entry that is already null.
    if (uiIndex == 0 || uiIndex >= kMaxColorTargets || !kCache.m_apkColor[uiIndex]) return true;
    if (!pkDevice || gfx::Failed(pkDevice->SetRenderTarget(uiIndex, nullptr))) return false;
    kCache.m_apkColor[uiIndex] = nullptr;
    return true;
}

bool NiDX92DBufferData::UnbindDepthTarget(gfx::GfxDevice* pkDevice) {
    BindingCache& kCache = Cache();
    if (!kCache.m_pkDepth) return true;
    if (!pkDevice || gfx::Failed(pkDevice->SetDepthStencilSurface(nullptr))) return false;
    kCache.m_pkDepth = nullptr;
    return true;
}

// Also puts the target limit back to 1 and clears m_bRendererRead, so the next
// NiDX9ImplicitBufferData::Create reads the renderer again.
void NiDX92DBufferData::ResetBindingCache() { Cache() = BindingCache(); }

void NiDX92DBufferData::ReleaseAllSurfaceObjects() {
    Registry& kRegistry = TheRegistry();
    NiEngineLockGuard kGuard(kRegistry.m_kLock);
    for (NiDX9AdditionalDepthStencilBufferData* pkData = kRegistry.m_pkHead; pkData; pkData = pkData->m_pkNext) {
        // Releasing the surface leaves the data object registered, so the links stay intact during
        // the walk and RecreateAllSurfaces can find the entry later.
        pkData->ReleaseSurfaceObjects();
    }
}

void NiDX92DBufferData::RecreateAllSurfaces(gfx::GfxDevice* pkDevice) {
    Registry& kRegistry = TheRegistry();
    NiEngineLockGuard kGuard(kRegistry.m_kLock);
    for (NiDX9AdditionalDepthStencilBufferData* pkData = kRegistry.m_pkHead; pkData; pkData = pkData->m_pkNext) {
        // The result is dropped so that one surface that cannot be remade does not stop the
        // others; its data then refuses to bind.
        pkData->RecreateSurface(pkDevice);
    }
}

bool NiDX92DBufferData::HasDepth() const {
    return m_spSurface && HasChannel(m_pkPixelFormat.get(), NiTexelFormat::COMP_DEPTH);
}

bool NiDX92DBufferData::HasStencil() const {
    return m_spSurface && HasChannel(m_pkPixelFormat.get(), NiTexelFormat::COMP_STENCIL);
}

// --- Texture levels -------------------------------------------------------------------------

NiDX9TextureBufferData* NiDX9TextureBufferData::Create(gfx::GfxTexture* pkTexture, Ni2DBuffer*& rpkBuffer) {
    if (!pkTexture) return nullptr;
    gfx::GfxSurface* pkSurface = nullptr;
    const gfx::GfxResult eResult = pkTexture->GetSurfaceLevel(0, &pkSurface);
    return FromLevel(eResult, pkSurface, pkTexture, rpkBuffer);
}

NiDX9TextureBufferData* NiDX9TextureBufferData::CreateCubeFace(gfx::GfxCubeTexture* pkTexture, std::uint32_t uiFace,
                                                               Ni2DBuffer*& rpkBuffer) {
    if (!pkTexture) return nullptr;
    gfx::GfxSurface* pkSurface = nullptr;
    const gfx::GfxResult eResult = pkTexture->GetCubeMapSurface(uiFace, 0, &pkSurface);
    return FromLevel(eResult, pkSurface, pkTexture, rpkBuffer);
}

NiDX9TextureBufferData* NiDX9TextureBufferData::FromLevel(gfx::GfxResult eResult, gfx::GfxSurface* pkSurface,
                                                          gfx::GfxResource* pkTexture, Ni2DBuffer*& rpkBuffer) {
    // Held by a smart pointer from the start, so the early return below deletes the data. On
    // success the hold the buffer gains in AttachTo keeps the returned plain pointer valid.
    NiPointer<NiDX9TextureBufferData> spData = new NiDX9TextureBufferData();
    if (gfx::Failed(eResult) || !spData->AdoptSurface(pkSurface)) {
        DebugOutput("NiDX9TextureBufferData::Create> FAILED- GetSurfaceLevel - %s",
                    NiDX9Formats::GetD3DErrorName(eResult));
        return nullptr;
    }
    // Shared and not adopted: the texture pointer belongs to the caller, whereas the surface
    // reference was handed out for this data to release.
    spData->m_spTexture = gfx::GfxPtr<gfx::GfxResource>::Share(pkTexture);
    spData->AttachTo(rpkBuffer, false);
    rpkBuffer = spData->m_pkBuffer;
    return spData;
}

// Destruction does not come through here, because the base destructor calls its own version;
// m_spTexture is then released as a member.
void NiDX9TextureBufferData::FreeSurface() {
    NiDX92DBufferData::FreeSurface();
    m_spTexture.Reset();
}

// --- Depth/stencil --------------------------------------------------------------------------

bool NiDX9DepthStencilBufferData::BindAsDepthTarget(gfx::GfxDevice* pkDevice) {
    BindingCache& kCache = Cache();
    if (!m_spSurface || !pkDevice) return false;
    if (kCache.m_pkDepth != m_spSurface.Get()) {
        if (gfx::Failed(pkDevice->SetDepthStencilSurface(m_spSurface.Get()))) return false;
        kCache.m_pkDepth = m_spSurface.Get();
    }
    return true;
}

NiDX9ImplicitDepthStencilBufferData* NiDX9ImplicitDepthStencilBufferData::Create(gfx::GfxDevice* pkDevice,
                                                                                 NiDepthStencilBuffer*& rpkBuffer) {
    if (!pkDevice) return nullptr;
    gfx::GfxSurface* pkSurface = nullptr;
    if (gfx::Failed(pkDevice->GetDepthStencilSurface(&pkSurface))) return nullptr;
    NiPointer<NiDX9ImplicitDepthStencilBufferData> spData = new NiDX9ImplicitDepthStencilBufferData();
    if (!spData->AdoptSurface(pkSurface)) return nullptr;
    spData->AttachTo(rpkBuffer, true);
    rpkBuffer = static_cast<NiDepthStencilBuffer*>(spData->m_pkBuffer);
    // The device already has this surface bound. Without the entry, UnbindDepthTarget would see
    // null and return true without calling the device.
    Cache().m_pkDepth = spData->m_spSurface.Get();
    return spData;
}

// Does not enter the new surface in the cache, so if the cache was cleared the next bind goes to
// the device.
bool NiDX9ImplicitDepthStencilBufferData::RecreateSurface(gfx::GfxDevice* pkDevice) {
    FreeSurface();
    gfx::GfxSurface* pkSurface = nullptr;
    if (!pkDevice || gfx::Failed(pkDevice->GetDepthStencilSurface(&pkSurface))) return false;
    return AdoptResizedSurface(pkSurface);
}

NiDX9AdditionalDepthStencilBufferData::NiDX9AdditionalDepthStencilBufferData() {
    Registry& kRegistry = TheRegistry();
    NiEngineLockGuard kGuard(kRegistry.m_kLock);
    // Registration comes before any surface exists. A walk that meets such an entry does no harm
    // to it: m_uiD3DFormat is still 0, so Recreate answers false.
    m_pkNext = kRegistry.m_pkHead;
    if (m_pkNext) m_pkNext->m_pkPrevious = this;
    kRegistry.m_pkHead = this;
}

// With entries C, B, A from the head, deleting B joins C to A, and deleting C moves the head to B.
// The base destructor releases the surface afterwards, when no walk can reach this object any
// more.
NiDX9AdditionalDepthStencilBufferData::~NiDX9AdditionalDepthStencilBufferData() {
    Registry& kRegistry = TheRegistry();
    NiEngineLockGuard kGuard(kRegistry.m_kLock);
    if (m_pkPrevious) m_pkPrevious->m_pkNext = m_pkNext;
    if (m_pkNext) m_pkNext->m_pkPrevious = m_pkPrevious;
    if (kRegistry.m_pkHead == this) kRegistry.m_pkHead = m_pkNext;
}

bool NiDX9AdditionalDepthStencilBufferData::MakeSurface(gfx::GfxDevice* pkDevice, std::uint32_t uiFormat,
                                                        const char* pcFailure) {
    NiDX9Renderer* pkRenderer = static_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    gfx::GfxSystem* pkSystem = NiDX9Renderer::GetDirect3D();
    if (!pkRenderer || !pkSystem || !pkDevice || !m_pkBuffer) return false;
    // Asks whether the format works as depth/stencil alongside the main display format before
    // trying to create anything.
    gfx::GfxResult eResult =
        pkSystem->CheckDeviceFormat(pkRenderer->GetAdapter(), pkRenderer->GetDeviceType(),
                                    pkRenderer->GetMainDisplayFormat(), gfx::kUsageDepthStencil,
                                    gfx::kResourceSurface, uiFormat);
    if (gfx::Failed(eResult)) {
        DebugOutput(pcFailure, NiDX9Formats::GetD3DErrorName(eResult));
        return false;
    }
    gfx::GfxSurface* pkSurface = nullptr;
    // The size comes from the buffer, so a buffer resized before a reset gets a surface of its new
    // size.
    eResult = pkDevice->CreateDepthStencilSurface(m_pkBuffer->GetWidth(), m_pkBuffer->GetHeight(), uiFormat,
                                                  gfx::kMultisampleNone, 0, true, &pkSurface);
    if (gfx::Failed(eResult) || !AdoptSurface(pkSurface)) {
        DebugOutput(pcFailure, NiDX9Formats::GetD3DErrorName(eResult));
        return false;
    }
    // Stored only after success, and FreeSurface leaves it alone, so a failed Recreate can be
    // tried again later with the same format.
    m_uiD3DFormat = uiFormat;
    return true;
}

NiDX9AdditionalDepthStencilBufferData* NiDX9AdditionalDepthStencilBufferData::Create(gfx::GfxDevice* pkDevice,
                                                                                     Ni2DBuffer* pkBuffer,
                                                                                     const NiTexelFormat* pkFormat) {
    if (!pkFormat || !pkBuffer) return nullptr;
    const std::uint32_t uiFormat = NiDX9PixelFormats::PixelFormatToD3DFormat(*pkFormat);
    if (uiFormat == 0) return nullptr;
    NiPointer<NiDX9AdditionalDepthStencilBufferData> spData = new NiDX9AdditionalDepthStencilBufferData();
    // Set before MakeSurface, which takes the size from the buffer and fails without one.
    spData->m_pkBuffer = pkBuffer;
    if (!spData->MakeSurface(pkDevice, uiFormat, "NiDX9AdditionalDepthStencilBufferData::Create> FAILED %s")) {
        return nullptr;
    }
    // Comes last, so a failure above leaves the buffer with whatever renderer data it had.
    pkBuffer->SetRendererData(spData);
    return spData;
}

bool NiDX9AdditionalDepthStencilBufferData::Recreate(gfx::GfxDevice* pkDevice) {
    // The old surface goes first, so it is released even when no new one can be made.
    FreeSurface();
    if (m_uiD3DFormat == 0) return false;
    return MakeSurface(pkDevice, m_uiD3DFormat, "NiDX9AdditionalDepthStencilBufferData::Recreate> FAILED %s");
}

// --- Back buffer ----------------------------------------------------------------------------

NiDX9ImplicitBufferData* NiDX9ImplicitBufferData::Create(gfx::GfxDevice* pkDevice,
                                                         const gfx::GfxPresentParams& kParams,
                                                         Ni2DBuffer*& rpkBuffer) {
    if (!pkDevice) return nullptr;
    gfx::GfxSurface* pkSurface = nullptr;
    if (gfx::Failed(pkDevice->GetRenderTarget(0, &pkSurface))) return nullptr;
    NiPointer<NiDX9ImplicitBufferData> spData = new NiDX9ImplicitBufferData();
    if (!spData->AdoptSurface(pkSurface)) return nullptr;
    spData->m_kPresentParams = kParams;
    spData->m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice);
    DebugOutput("NiDX9Renderer::Create> Using %s backbuffer format\n",
                NiDX9Formats::D3DFormatName(NiDX9PixelFormats::PixelFormatToD3DFormat(*spData->m_pkPixelFormat)));
    BindingCache& kCache = Cache();
    // Read once and kept until ResetBindingCache. Without a renderer the flag stays false and the
    // limit stays as it is.
    if (!kCache.m_bRendererRead) {
        if (NiRenderer* pkRenderer = NiRenderer::GetRenderer()) {
            kCache.m_uiMaxTargets = pkRenderer->GetMaxTargetsPerGroup();
            kCache.m_bMixedBitDepths = pkRenderer->AllowsMixedTargetBitDepths();
            kCache.m_bRendererRead = true;
        }
    }
    // The device starts with its back buffer as target 0.
    kCache.m_apkColor[0] = spData->m_spSurface.Get();
    spData->AttachTo(rpkBuffer, false);
    rpkBuffer = spData->m_pkBuffer;
    return spData;
}

// False between a release and the next RecreateSurface, because FreeSurface drops the device.
bool NiDX9ImplicitBufferData::PresentSurface() {
    return m_spDevice && gfx::Succeeded(m_spDevice->Present());
}

bool NiDX9ImplicitBufferData::RecreateSurface(gfx::GfxDevice* pkDevice) {
    FreeSurface();
    BindingCache& kCache = Cache();
    // Entries are bare addresses, and a new surface could get the address of an old one; a stale
    // entry would then make a bind skip the device call it needs.
    kCache.m_apkColor[0] = nullptr;
    kCache.m_pkDepth = nullptr;
    m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(pkDevice);
    gfx::GfxSurface* pkSurface = nullptr;
    if (!pkDevice || gfx::Failed(pkDevice->GetRenderTarget(0, &pkSurface))) return false;
    if (!AdoptResizedSurface(pkSurface)) return false;
    DebugOutput("NiDX9Renderer::Recreate> Using %s backbuffer format\n",
                NiDX9Formats::D3DFormatName(NiDX9PixelFormats::PixelFormatToD3DFormat(*m_pkPixelFormat)));
    return true;
}

// Drops the device as well, so released back buffer data does not keep the old device alive.
void NiDX9ImplicitBufferData::FreeSurface() {
    NiDX92DBufferData::FreeSurface();
    m_spDevice.Reset();
}
