/*
 * Creates a Direct3D 9 device and looks after what is built on it: default targets, state cache,
 * shaders, buffer managers and the device data of textures. Create makes the shared Direct3D
 * system, then Initialize settles the device kind, adapter, device, caps, default targets, texture
 * tables and managers, in that order, because later steps read what earlier ones stored. A failed
 * step leaves an error text in module state and the half-built renderer is deleted. Rendered and
 * dynamic texture data is filed in maps so it can be dropped and rebuilt around a device reset.
 * Destruction releases textures before managers and the device last.
 */
#include "engine/render/NiDX9Renderer.h"

#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/effects/NiLight.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/core/texture/NiRenderedCubeMap.h"
#include "engine/core/texture/NiSourceCubeMap.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9BoneMatrices.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9DynamicTextureData.h"
#include "engine/render/NiDX9GeometryPacker.h"
#include "engine/render/NiDX9PixelFormats.h"
#include "engine/render/NiDX9RenderedCubeMapData.h"
#include "engine/render/NiDX9SourceCubeMapData.h"
#include "engine/render/NiDX9TextureManager.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"
#include "engine/render/shaders/NiD3DShaderSystem.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

NI_IMPLEMENT_TYPE(NiDX9Renderer, NiRenderer);

namespace {

constexpr std::size_t kLastErrorSize = 256;

// Texture-transform flags for texture-coordinate generation: two coordinates, or three
// projected where the device projects textures.
constexpr std::uint32_t kTextureTransformCount2 = 2;
constexpr std::uint32_t kTextureTransformCount3Projected = 0x103;

// Shared by all renderers in the process and not tied to the life of one. The error text has to
// live here because a failed Create deletes its renderer before the caller can ask what went
// wrong.
struct ModuleState {
    gfx::GfxSystem* m_pkSystem = nullptr;
    char m_acLastError[kLastErrorSize] = {};
    std::uint32_t m_uiSkippedMipLevels = 0;
    std::uint32_t m_uiProjectedTextureFlags = kTextureTransformCount2;
};

ModuleState& Module() {
    // Made on the first call, so it is ready even for code that runs during static initialization.
    static ModuleState s_kState;
    return s_kState;
}

// Text longer than 255 characters is cut, since snprintf keeps the last byte for the terminator.
void SetLastError(const char* pcText) { std::snprintf(Module().m_acLastError, kLastErrorSize, "%s", pcText); }

// The engine's debug channel: it discards its text in this system.
void DebugOutput(const char*) {}

// Every refusal of the requested or a fallen-back device kind reads the same.
bool FailInvalidDeviceKind() {
    SetLastError("Creation failed: Invalid 3D device type");
    DebugOutput("NiDX9Renderer::Initialize> Invalid device ID specified - FAILING\n");
    return false;
}

// In Direct3D 9 these four bits are the pure, software, hardware and mixed vertex processing
// flags. DeviceKindToD3D clears them together so that flags of two kinds cannot mix.
constexpr std::uint32_t kVertexProcessingBits = 0xF0;

constexpr std::uint32_t kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2;
constexpr std::array<NiDX9Renderer::FilterModes, 6> kFilterTable = {{
    {kFilterPoint, kFilterPoint, kFilterNone},
    {kFilterLinear, kFilterLinear, kFilterNone},
    {kFilterLinear, kFilterLinear, kFilterLinear},
    {kFilterPoint, kFilterPoint, kFilterPoint},
    {kFilterPoint, kFilterPoint, kFilterLinear},
    {kFilterLinear, kFilterLinear, kFilterPoint},
}};
constexpr std::uint32_t kAddressWrap = 1, kAddressClamp = 3;
// The index reads as two bits: the higher one makes the first mode wrap, the lower one the second.
// Index 2 is therefore wrap, then clamp.
constexpr std::array<NiDX9Renderer::ClampModes, 4> kClampTable = {{
    {kAddressClamp, kAddressClamp},
    {kAddressClamp, kAddressWrap},
    {kAddressWrap, kAddressClamp},
    {kAddressWrap, kAddressWrap},
}};

// Framebuffer modes: 0 the default, 1 a lockable back buffer, 2..16 that many samples, or the
// high bit with a non-maskable multisample quality in the low 31 bits.
constexpr std::uint32_t kFramebufferLockable = 1;
// Mode 1 is taken by the lockable back buffer, so sample counts start at 2.
constexpr std::uint32_t kFramebufferFewestSamples = 2;
constexpr std::uint32_t kFramebufferNonMaskable = 0x80000000u;
// Example: mode 0x80000002 asks for non-maskable multisampling with quality 2.
constexpr std::uint32_t kFramebufferQualityMask = 0x7FFFFFFFu;
constexpr std::uint32_t kMinBackBuffers = 1;
constexpr std::uint32_t kMaxBackBuffers = 3;

// The high half of a version word marks the shader type and the low half holds the version, so
// this and the next constant stand for version 0.0.
constexpr std::uint32_t kLowestPixelShaderVersion = 0xFFFF0000;
constexpr std::uint32_t kLowestVertexShaderVersion = 0xFFFE0000;
constexpr std::uint32_t kTextureCapsMipCubeMap = 0x10000;
constexpr std::uint32_t kCaps2DynamicTextures = 0x20000000;
constexpr std::uint32_t kMiscCapsIndependentWriteMasks = 0x40000;
constexpr std::uint32_t kMiscCapsMrtPostPixelShaderBlending = 0x80000;
constexpr std::uint32_t kPresentFlagLockableBackBuffer = 1;
// The renderer draws with two textures in one pass and refuses a device that cannot.
constexpr std::uint32_t kMinMultitextureStages = 2;
// Software (not mixed) vertex processing blends four matrices whatever the caps say, and
// four are what hardware skinning needs.
constexpr std::uint32_t kSoftwareBlendMatrices = 4;
constexpr std::uint32_t kHardwareSkinningBlendMatrices = 4;
// Pixel shader 2.0 and later sample from sixteen samplers, independent of the blend stages.
constexpr std::uint32_t kPixelShader2Samplers = 16;

// Numbers above 4 are accepted and become the default interval.
std::uint32_t PresentationIntervalToD3D(std::uint32_t uiInterval) {
    switch (uiInterval) {
        case 0: return gfx::kPresentIntervalImmediate;
        case 1: return gfx::kPresentIntervalOne;
        case 2: return gfx::kPresentIntervalTwo;
        case 3: return gfx::kPresentIntervalThree;
        case 4: return gfx::kPresentIntervalFour;
        default: return gfx::kPresentIntervalDefault;
    }
}

std::uint32_t PackChannel(float fValue) {
    // Truncates: 0.5 becomes 127.5 and then 127. Expects values from 0 to 1, because the mask
    // keeps the low eight bits and does not clamp.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(fValue * 255.0f)) & 0xFF;
}

// Channels truncate, not round, into the clear colour's ARGB word.
std::uint32_t PackClearColor(float fAlpha, float fRed, float fGreen, float fBlue) {
    // Example: alpha 1 and red 0.5 with no green or blue give 0xFF7F0000.
    return PackChannel(fAlpha) << 24 | PackChannel(fRed) << 16 | PackChannel(fGreen) << 8 | PackChannel(fBlue);
}

// Multisampling needs the discard swap effect, and every mode past the lockable one asks for
// multisampling; an effect the device does not know discards too.
std::uint32_t SwapEffectFor(std::uint32_t uiFramebufferMode, std::uint32_t uiRequested) {
    // Modes with the high bit set are large numbers and pass this test too. A request for flip
    // with four samples thus ends as discard.
    if (uiFramebufferMode > kFramebufferLockable) return gfx::kSwapDiscard;
    if (uiRequested == gfx::kSwapFlip || uiRequested == gfx::kSwapCopy) return uiRequested;
    return gfx::kSwapDiscard;
}

// How freely textures may have sides that are not powers of two.
std::uint32_t NonPowerOfTwoCapabilityBits(std::uint32_t uiTextureCaps) {
    // The device sets the power-of-two flag to state a restriction, so a clear flag means full
    // freedom. It is tested first because the conditional flag has a meaning only under that
    // restriction.
    if ((uiTextureCaps & gfx::kTextureCapsPow2) == 0) return NiRenderer::CAPS_NONPOW2_TEXT;
    if (uiTextureCaps & gfx::kTextureCapsNonPow2Conditional) return NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT;
    return 0;
}

NiDX9Renderer::StageLimits StageLimitsOf(const gfx::GfxCaps& kCaps) {
    NiDX9Renderer::StageLimits kLimits;
    kLimits.m_uiMaxTextureBlendStages = kCaps.m_uiMaxTextureBlendStages;
    kLimits.m_uiMaxSimultaneousTextures = kCaps.m_uiMaxSimultaneousTextures;
    // Before pixel shader 2.0 a texture is sampled by its blend stage, so the stage count is also
    // the sampler count.
    kLimits.m_uiMaxSamplers = kCaps.m_uiPixelShaderVersion >= gfx::PixelShaderVersion(2, 0)
                                  ? kPixelShader2Samplers
                                  : kCaps.m_uiMaxTextureBlendStages;
    return kLimits;
}

// A two-by-one texture, black then white, in the given format; its texels stay as made for
// formats of other than 16 or 32 bits.
NiPointer<NiSourceTexture> MakeTwoByOneTexture(const NiTexelFormat& kFormat) {
    NiPointer<NiPixelData> spImage = new NiPixelData(2, 1, kFormat, 1, 1);
    if (std::uint8_t* pucPixels = spImage->GetPixels()) {
        // Clear bits and set bits mean black and white wherever the channels sit, so the size of a
        // texel is enough to know and the channel order is not looked at.
        if (kFormat.m_ucBitsPerPixel == 16) {
            const std::uint16_t ausTexels[2] = {0x0000, 0xFFFF};
            std::memcpy(pucPixels, ausTexels, sizeof(ausTexels));
        } else if (kFormat.m_ucBitsPerPixel == 32) {
            const std::uint32_t auiTexels[2] = {0x00000000, 0xFFFFFFFF};
            std::memcpy(pucPixels, auiTexels, sizeof(auiTexels));
        }
    }
    NiTexturePrefs kPrefs;
    kPrefs.m_iPixelLayout = NiTexturePrefs::PIX_DEFAULT;
    return NiSourceTexture::CreateFromPixelData(spImage, kPrefs);
}

}  // namespace

// --- Module --------------------------------------------------------------------------------

std::int32_t NiDX9Renderer::CreateDirect3D() {
    ModuleState& kModule = Module();
    // A second call keeps the system that exists and reports success, so several renderers can be
    // created in turn. The result is 0 for success and -1 for failure.
    if (kModule.m_pkSystem) return 0;
    kModule.m_pkSystem = gfx::CreateSystem();
    DebugOutput(kModule.m_pkSystem ? "Create D3D9 instance...SUCCESSFUL\n" : "Create D3D9 instance...FAILED\n");
    return kModule.m_pkSystem ? 0 : -1;
}

// The renderer's destructor does not call this: the system and the adapter catalog stay for the
// next renderer until they are released here. With the pointer back to null, CreateDirect3D can
// make a new system.
void NiDX9Renderer::ReleaseDirect3D() {
    ModuleState& kModule = Module();
    if (kModule.m_pkSystem) kModule.m_pkSystem->Release();
    kModule.m_pkSystem = nullptr;
    NiDX9AdapterCatalog::Shutdown();
}

gfx::GfxSystem* NiDX9Renderer::GetDirect3D() { return Module().m_pkSystem; }

const char* NiDX9Renderer::GetLastErrorText() { return Module().m_acLastError; }

NiDX9Renderer::StageLimits NiDX9Renderer::ms_kStageLimits;
std::uint32_t NiDX9Renderer::ms_uiStageLimitsSerial = 0;
void NiDX9Renderer::SetStageLimits(const StageLimits& kLimits) {
    ms_kStageLimits = kLimits;
    // Goes up with each call, even when the new limits equal the old ones.
    ++ms_uiStageLimitsSerial;
}
const std::array<NiDX9Renderer::FilterModes, 6>& NiDX9Renderer::GetFilterTable() { return kFilterTable; }
const std::array<NiDX9Renderer::ClampModes, 4>& NiDX9Renderer::GetClampTable() { return kClampTable; }
std::uint32_t NiDX9Renderer::GetProjectedTextureFlags() { return Module().m_uiProjectedTextureFlags; }
void NiDX9Renderer::SetProjectedTextureFlags(std::uint32_t uiFlags) { Module().m_uiProjectedTextureFlags = uiFlags; }

// Turns a device kind into a device type and creation flags. An unknown kind returns false and
// leaves both outputs as they were.
bool NiDX9Renderer::DeviceKindToD3D(std::uint32_t uiKind, std::uint32_t& ruiDeviceType, std::uint32_t& ruiBehaviour) {
    struct Mapping {
        std::uint32_t m_uiType;
        std::uint32_t m_uiFlags;
    };
    // The row number is the device kind. The order matters beyond lookup: CreateDeviceFallingBack
    // adds one to the kind after a failure, so the hardware rows run from pure hardware vertex
    // processing down to software.
    static constexpr std::array<Mapping, DEVDESC_NUM> kMappings = {{
        {gfx::kDeviceTypeHal, gfx::kCreateHardwareVertexProcessing | gfx::kCreatePureDevice},
        {gfx::kDeviceTypeHal, gfx::kCreateHardwareVertexProcessing},
        {gfx::kDeviceTypeHal, gfx::kCreateMixedVertexProcessing},
        {gfx::kDeviceTypeHal, gfx::kCreateSoftwareVertexProcessing},
        {gfx::kDeviceTypeRef, gfx::kCreateSoftwareVertexProcessing},
        {gfx::kDeviceTypeRef, gfx::kCreateHardwareVertexProcessing},
        {gfx::kDeviceTypeRef, gfx::kCreateMixedVertexProcessing},
    }};
    if (uiKind >= DEVDESC_NUM) return false;
    ruiDeviceType = kMappings[uiKind].m_uiType;
    // Replaces the vertex processing bits and keeps the others, so FPU-preserve and multithreading
    // flags survive each fallback to another kind.
    ruiBehaviour = (ruiBehaviour & ~kVertexProcessingBits) | kMappings[uiKind].m_uiFlags;
    return true;
}

std::uint32_t NiDX9Renderer::MultisampleToD3D(std::uint32_t uiFramebufferMode) {
    if (uiFramebufferMode & kFramebufferNonMaskable) return gfx::kMultisampleNonMaskable;
    // A mode of 4 passes through as four samples, because the device numbers its types by sample
    // count. Modes 0 and 1 and counts above the maximum mean no multisampling.
    if (uiFramebufferMode >= kFramebufferFewestSamples && uiFramebufferMode <= gfx::kMultisampleMax) {
        return uiFramebufferMode;
    }
    return gfx::kMultisampleNone;
}

// --- Creation -----------------------------------------------------------------------------

NiDX9Renderer* NiDX9Renderer::Create(std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiFlags,
                                     gfx::GfxWindowHandle hDeviceWindow, gfx::GfxWindowHandle hFocusWindow,
                                     std::uint32_t uiAdapter, std::uint32_t uiDeviceKind,
                                     std::uint32_t uiFramebufferFormat, std::uint32_t uiDepthStencilFormat,
                                     std::uint32_t uiPresentationInterval, std::uint32_t uiSwapEffect,
                                     std::uint32_t uiFramebufferMode, std::uint32_t uiBackBufferCount,
                                     std::uint32_t uiRefreshRate) {
    // The braces fill the structure by position, so the arguments must stay in the order in which
    // StartupParameters declares its fields.
    return Create(StartupParameters{uiWidth, uiHeight, uiFlags, hDeviceWindow, hFocusWindow, uiAdapter, uiDeviceKind,
                                    uiFramebufferFormat, uiDepthStencilFormat, uiPresentationInterval, uiSwapEffect,
                                    uiFramebufferMode, uiBackBufferCount, uiRefreshRate});
}

NiDX9Renderer* NiDX9Renderer::Create(const StartupParameters& kParams) {
    // A failure must never show the text of an earlier attempt.
    SetLastError("");
    if (CreateDirect3D() != 0) {
        SetLastError("Creation failed: Could not initialize DirectX9");
        return nullptr;
    }
    // Nothing references the renderer until the caller takes it.
    NiDX9Renderer* pkRenderer = new NiDX9Renderer();
    // Initialize may stop at an early step, so the destructor has to cope with a renderer that has
    // no device, no managers or no target group.
    if (!pkRenderer->Initialize(kParams)) {
        delete pkRenderer;
        return nullptr;
    }
    return pkRenderer;
}

namespace {

// Buffer data stays on its geometry without a group once the geometry-group manager has gone;
// data a group still holds is the group's to free.
bool ReleaseLeftBufferData(void* pvData) {
    if (!NiDX9GeometryBufferData::IsLeftBehind(pvData)) return false;
    delete static_cast<NiDX9GeometryBufferData*>(pvData);
    return true;
}

}  // namespace

NiDX9Renderer::NiDX9Renderer() {
    NiDX9Formats::FillFormatBitsTable(NiDX9Formats::GetFormatBitsTable());
    // Geometry and skins may outlive every renderer; what a renderer leaves on them goes with them.
    SetLeftDataRelease({&ReleaseLeftBufferData, &NiDX9BoneMatrices::Drop});
}

bool NiDX9Renderer::Initialize(const StartupParameters& kParams) {
    // Kept in full because TryCreateDevice builds the presentation parameters from it again for
    // each device kind it tries.
    m_kStartup = kParams;
    const NiDX9AdapterCatalog* pkCatalog = NiDX9AdapterCatalog::Get();
    m_uiAdapter = kParams.m_uiAdapter;
    m_hDeviceWindow = kParams.m_hDeviceWindow;
    m_hFocusWindow = kParams.m_hFocusWindow;

    // Comes before FindAdapter, which looks up the device by the type that this call stores.
    if (!DeviceKindToD3D(kParams.m_uiDeviceKind, m_uiDeviceType, m_uiBehaviorFlags)) return FailInvalidDeviceKind();
    if (kParams.m_uiFlags & USE_FPU_PRESERVE) m_uiBehaviorFlags |= gfx::kCreateFpuPreserve;
    if (kParams.m_uiFlags & USE_MULTITHREADED) m_uiBehaviorFlags |= gfx::kCreateMultithreaded;
    if (!FindAdapter(pkCatalog)) return false;
    if (!CreateDeviceFallingBack(kParams.m_uiDeviceKind)) return false;

    if (!ReadDeviceCaps()) return false;
    // Also true for a mixed device, since mixed processing lacks the hardware bit. Code that means
    // pure software must check the mixed flag as well.
    m_bSWVertexProcessing = (m_uiBehaviorFlags & gfx::kCreateHardwareVertexProcessing) == 0;
    m_bMixedVertexProcessing = (m_uiBehaviorFlags & gfx::kCreateMixedVertexProcessing) != 0;
    BuildBehaviorFlagsText();

    // The texture tables are checked against the back buffer's format, so the default
    // group comes first.
    CreateDefaultTargetGroup();
    if (!InitializeTextureDefaults()) {
        SetLastError("Creation failed: Could not initialize texture defaults");
        DebugOutput("NiDX9Renderer::Initialize> Could not initialize texture defaults - FAILING\n");
        return false;
    }
    // Needs the caps and stage limits from ReadDeviceCaps and the texture tables filled just
    // above. The camera call that follows comes after it, once the state cache and managers exist.
    CreateStateCacheAndManagers();
    // A camera at the origin looking down x until the application sets its own.
    ApplyCameraImpl(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f),
                    NiVec3(0.0f, 0.0f, 1.0f), NiViewVolume(-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f, false),
                    NiViewRect(0.0f, 1.0f, 1.0f, 0.0f));
    return true;
}

bool NiDX9Renderer::FindAdapter(const NiDX9AdapterCatalog* pkCatalog) {
    // The catalog may be null, which then reads as an invalid adapter.
    m_pkAdapterDesc = pkCatalog ? pkCatalog->GetAdapter(m_uiAdapter) : nullptr;
    if (!m_pkAdapterDesc) {
        SetLastError("Creation failed: Invalid Adapter");
        DebugOutput("NiDX9Renderer::Initialize> Invalid Adapter specified - FAILING\n");
        return false;
    }
    const NiDX9DeviceDesc* pkDesc = m_pkAdapterDesc->GetDevice(m_uiDeviceType);
    // Refuses an unusable device type here, before a device is tried, so the caller gets the text
    // for an invalid kind.
    if (!pkDesc || !pkDesc->IsUsable()) return FailInvalidDeviceKind();
    return true;
}

// Tries the requested kind and then the ones after it. A start at pure hardware goes on to
// hardware, mixed and software processing, and stops on reaching DEVDESC_REF. A start past
// DEVDESC_REF moves on until DeviceKindToD3D refuses the number, so the loop ends in that case
// too.
bool NiDX9Renderer::CreateDeviceFallingBack(std::uint32_t uiKind) {
    while (!TryCreateDevice()) {
        // Reached when the reference device itself was requested; it has no lower kind to fall
        // back to.
        if (uiKind == DEVDESC_REF) {
            SetLastError("Creation failed: Could not create reference device");
            DebugOutput("NiDX9Renderer::Initialize> Could not create requested reference device - FAILING\n");
            return false;
        }
        ++uiKind;
        // The hardware kinds end at the reference device: that is never a fallback.
        if (uiKind == DEVDESC_REF) {
            DebugOutput("NiDX9Renderer::Initialize> Could not create hardware device of any type - FAILING\n");
            // A refused device writes no text of its own; an earlier step's text stays.
            if (Module().m_acLastError[0] == '\0') SetLastError("Creation failed: Could not create hardware device");
            return false;
        }
        DebugOutput("NiDX9Renderer::Initialize> Could not create device of desired type - trying next-lower "
                    "device type\n");
        if (!DeviceKindToD3D(uiKind, m_uiDeviceType, m_uiBehaviorFlags)) return FailInvalidDeviceKind();
    }
    return true;
}

bool NiDX9Renderer::TryCreateDevice() {
    DebugOutput("NiDX9Renderer::Initialize> Attempting to create rendering device\n");
    // Looked up anew for each attempt, because a fallback may have changed the device type.
    m_pkDeviceDesc = m_pkAdapterDesc->GetDevice(m_uiDeviceType);
    if (!m_pkDeviceDesc || !m_pkDeviceDesc->IsUsable()) {
        SetLastError("Creation failed: Requested device not valid");
        DebugOutput("NiDX9Renderer::Initialize> No device of specified type \n");
        return false;
    }
    // The parameters are built afresh each time, so a back-buffer count lowered by an earlier
    // attempt does not carry over to this one.
    if (!BuildPresentationParameters(*m_pkDeviceDesc, m_kStartup, m_kPresentParams)) return false;
    gfx::GfxSystem* pkSystem = GetDirect3D();
    // CreateDevice can write to the parameters, so the count sent is remembered for comparison. If
    // 3 was sent and 2 comes back with a failure, the call is repeated with 2; an unchanged count
    // means another try would fail alike.
    const std::uint32_t uiBackBuffers = m_kPresentParams.m_uiBackBufferCount;
    gfx::GfxResult eResult = pkSystem->CreateDevice(m_uiAdapter, m_uiDeviceType, m_hFocusWindow, m_uiBehaviorFlags,
                                                    m_kPresentParams, m_spDevice.Receive());
    // A device that refuses the back-buffer count lowers it in the parameters: one more try.
    if (gfx::Failed(eResult) && m_kPresentParams.m_uiBackBufferCount != uiBackBuffers) {
        DebugOutput("NiDX9Renderer::Initialize> Specified number of backbuffers was invalid - trying "
                    "fewer backbuffers\n");
        eResult = pkSystem->CreateDevice(m_uiAdapter, m_uiDeviceType, m_hFocusWindow, m_uiBehaviorFlags,
                                         m_kPresentParams, m_spDevice.Receive());
    }
    if (gfx::Succeeded(eResult) && m_spDevice) return true;
    // Leaves no device behind, so the next attempt or the destructor starts from an empty pointer.
    m_spDevice.Reset();
    return false;
}

void NiDX9Renderer::CreateDefaultTargetGroup() {
    // The cache is shared and not part of a renderer, so bindings remembered from an earlier
    // device must not be taken for bindings on this one.
    NiDX92DBufferData::ResetBindingCache();
    Ni2DBuffer* pkBackBuffer = nullptr;
    NiDepthStencilBuffer* pkDepthBuffer = nullptr;
    NiDX9ImplicitBufferData::Create(m_spDevice.Get(), m_kPresentParams, pkBackBuffer);
    // Taken into a smart pointer at once, so the buffer is released even when no target group can
    // be made to hold it.
    NiPointer<Ni2DBuffer> spBackBuffer = pkBackBuffer;
    NiDX9ImplicitDepthStencilBufferData::Create(m_spDevice.Get(), pkDepthBuffer);
    NiPointer<NiDepthStencilBuffer> spDepthBuffer = pkDepthBuffer;
    m_spDefaultGroup = NiRenderTargetGroup::Create(1, this);
    if (m_spDefaultGroup) {
        m_spDefaultGroup->SetTarget(spBackBuffer, 0);
        m_spDefaultGroup->SetDepthTarget(spDepthBuffer);
        // Filed under the device window, so this window's group is found like that of other
        // windows.
        m_kWindowGroups[m_hDeviceWindow.m_uiValue] = m_spDefaultGroup;
    }
    m_spCurrentGroup = m_spDefaultGroup;
    m_spCurrentOnscreenGroup = m_spDefaultGroup;
}

void NiDX9Renderer::CreateStateCacheAndManagers() {
    m_spRenderState = NiD3DStateCache::Create(m_spDevice.Get(), m_kCaps, m_uiBehaviorFlags, true);
    // The cull swap and fog limit can be set before the state cache exists. Their setters keep the
    // values in members, and this line and the next pass them on.
    m_spRenderState->SetLeftRightSwap(m_bCullSwap);
    m_spRenderState->SetFogLimit(m_fFogLimit);
    m_spRenderState->InitDeviceDefaults(GetStageLimits().m_uiMaxTextureBlendStages);
    // Precedes the default shader, which is created and bound to this renderer right after it.
    NiD3DShaderSystem::Start(this);
    m_spDefaultShader = new NiD3DDefaultShader();
    m_spDefaultShader->BindRenderer(this);
    m_spVBManager = new NiDX9VertexBufferManager(m_spDevice.Get());
    m_spIBManager = new NiDX9IndexBufferManager(m_spDevice.Get());
    m_spTextureManager = new NiDX9TextureManager(this);
    m_spGeometryGroupManager = new NiDX9GeometryGroupManager(m_spDevice.Get(), this);
    // Follows the capability bit that ReadDeviceCaps sets when at least four matrices can be
    // blended, so the caps must be read before the managers are made.
    m_spGeometryGroupManager->SetSkinPartitionPacking((m_uiCapabilityBits & CAPS_HARDWARESKINNING) != 0);
    // This group and the dynamic one belong to the manager but are remembered here, because the
    // destructor hands both back to DestroyGroup before it lets the manager go.
    m_pkDefaultGeometryGroup = m_spGeometryGroupManager->CreateGroup(NiDX9GeometryGroupManager::UNSHARED);
    m_pkDynamicGeometryGroup = m_spGeometryGroupManager->CreateGroup(NiDX9GeometryGroupManager::DYNAMIC);
    m_spLightManager = new NiDX9LightManager(m_spRenderState, m_spDevice.Get());
}

// Turns the startup wishes into parameters this device accepts: missing formats are chosen,
// multisampling is stepped down and the back-buffer count is clamped. A window is then finished,
// while fullscreen must also match a listed display mode. False means an error text has been set.
bool NiDX9Renderer::BuildPresentationParameters(const NiDX9DeviceDesc& kDevice, const StartupParameters& kStart,
                                                gfx::GfxPresentParams& rkParams) {
    const bool bWindowed = (kStart.m_uiFlags & USE_FULLSCREEN) == 0;
    // Guides the choice of both the colour and the depth format, and has no effect on a format the
    // caller named.
    const std::uint32_t uiColorBits = (kStart.m_uiFlags & USE_16BITBUFFERS) ? 16 : 32;

    // A format of 0 asks the device to choose one.
    std::uint32_t uiFramebuffer = kStart.m_uiFramebufferFormat;
    if (uiFramebuffer == 0) {
        uiFramebuffer = kDevice.ChooseFramebufferFormat(bWindowed, uiColorBits);
        if (uiFramebuffer == 0) {
            SetLastError("Creation failed: Could not find desired framebuffer format");
            DebugOutput("NiDX9Renderer::Initialize> No matching framebuffer format available\n");
            return false;
        }
    }
    const std::uint32_t uiBackBufferFormat = NiDX9Formats::FramebufferFormatToD3D(uiFramebuffer);

    std::uint32_t uiDepthFormat = kStart.m_uiDepthStencilFormat;
    // Chosen after the back-buffer format because the depth format has to work together with it.
    if (uiDepthFormat == 0) {
        uiDepthFormat = kDevice.ChooseDepthStencilFormat(uiBackBufferFormat, uiBackBufferFormat, uiColorBits,
                                                         kStart.m_uiFlags & USE_STENCIL);
        if (uiDepthFormat == 0) {
            SetLastError("Creation failed: Could not find desired depth/stencil format");
            DebugOutput("NiDX9Renderer::Initialize> No matching depth/stencil format available\n");
            return false;
        }
    }

    const std::uint32_t uiMode = kStart.m_uiFramebufferMode;
    // Clears what an earlier attempt left, so fields not set below are zero.
    rkParams = {};
    rkParams.m_uiBackBufferWidth = kStart.m_uiWidth;
    rkParams.m_uiBackBufferHeight = kStart.m_uiHeight;
    rkParams.m_uiBackBufferFormat = uiBackBufferFormat;
    rkParams.m_uiBackBufferCount = kStart.m_uiBackBufferCount;
    rkParams.m_uiMultiSampleType = MultisampleToD3D(uiMode);
    rkParams.m_uiMultiSampleQuality =
        rkParams.m_uiMultiSampleType == gfx::kMultisampleNonMaskable ? (uiMode & kFramebufferQualityMask) : 0u;
    rkParams.m_uiSwapEffect = SwapEffectFor(uiMode, kStart.m_uiSwapEffect);
    rkParams.m_hDeviceWindow = m_hDeviceWindow;
    rkParams.m_bWindowed = bWindowed;
    rkParams.m_bEnableAutoDepthStencil = (kStart.m_uiFlags & USE_MANUALDEPTHSTENCIL) == 0;
    rkParams.m_uiAutoDepthStencilFormat = uiDepthFormat;
    rkParams.m_uiFlags = uiMode == kFramebufferLockable ? kPresentFlagLockableBackBuffer : 0u;
    rkParams.m_uiFullScreenRefreshRate = kStart.m_uiRefreshRate;
    rkParams.m_uiPresentationInterval = PresentationIntervalToD3D(kStart.m_uiPresentationInterval);

    if (rkParams.m_uiMultiSampleType != gfx::kMultisampleNone) {
        StepDownToSupportedMultisample(uiBackBufferFormat, bWindowed, rkParams);
    }
    // A count of 0 becomes 1 and a count of 5 becomes 3, the most that Direct3D 9 allows for an
    // ordinary device.
    rkParams.m_uiBackBufferCount = std::clamp(rkParams.m_uiBackBufferCount, kMinBackBuffers, kMaxBackBuffers);

    if (bWindowed) {
        // A window takes the desktop's refresh rate and presents at once.
        rkParams.m_uiFullScreenRefreshRate = 0;
        rkParams.m_uiPresentationInterval = gfx::kPresentIntervalImmediate;
        return true;
    }
    if (!MatchFullscreenMode(uiBackBufferFormat, rkParams)) return false;
    // The default interval has the value 0 in Direct3D 9 and so matches no caps bit; without the
    // second test it would be replaced as unsupported. Other intervals the device does not list
    // become one per refresh.
    if ((kDevice.GetCaps().m_uiPresentationIntervals & rkParams.m_uiPresentationInterval) == 0 &&
        rkParams.m_uiPresentationInterval != gfx::kPresentIntervalDefault) {
        rkParams.m_uiPresentationInterval = gfx::kPresentIntervalOne;
    }
    return true;
}

// Lowers the multisample type until the device accepts it. A request for 8 samples tries 8, 7, 6
// and so on to 2, then the non-maskable type, whose number in Direct3D 9 is 1, and at last gives
// up multisampling. The loop ends because each pass returns or lowers the type by one.
void NiDX9Renderer::StepDownToSupportedMultisample(std::uint32_t uiBackBufferFormat, bool bWindowed,
                                                   gfx::GfxPresentParams& rkParams) const {
    gfx::GfxSystem* pkSystem = GetDirect3D();
    for (;;) {
        std::uint32_t uiLevels = 0;
        if (gfx::Succeeded(pkSystem->CheckDeviceMultiSampleType(m_uiAdapter, m_uiDeviceType, uiBackBufferFormat,
                                                                bWindowed, rkParams.m_uiMultiSampleType, &uiLevels))) {
            // Qualities count from 0, so four reported levels make 3 the highest quality.
            rkParams.m_uiMultiSampleQuality = uiLevels > 0 ? uiLevels - 1 : 0;
            return;
        }
        if (rkParams.m_uiMultiSampleType <= gfx::kMultisampleNonMaskable) {
            rkParams.m_uiMultiSampleType = gfx::kMultisampleNone;
            DebugOutput("NiDX9Renderer::Initialize> Could not support requested antialiasing mode - disabling\n");
            return;
        }
        --rkParams.m_uiMultiSampleType;
    }
}

bool NiDX9Renderer::MatchFullscreenMode(std::uint32_t uiBackBufferFormat, gfx::GfxPresentParams& rkParams) const {
    // Goes into the search as the wished rate and comes back as the matched one. The parameters
    // keep the wish until the comparison below is done.
    std::uint32_t uiRefresh = rkParams.m_uiFullScreenRefreshRate;
    if (!m_pkAdapterDesc->FindClosestMode(uiBackBufferFormat, rkParams.m_uiBackBufferWidth,
                                          rkParams.m_uiBackBufferHeight, uiRefresh)) {
        SetLastError("Creation failed: Could not match desired fullscreen mode");
        DebugOutput("NiDX9Renderer::Initialize> Could not find matching fullscreen display mode\n");
        return false;
    }
    if (uiRefresh != rkParams.m_uiFullScreenRefreshRate) {
        DebugOutput("NiDX9Renderer::Initialize> Could not match requested fullscreen refresh rate - using "
                    "closest\n");
    }
    rkParams.m_uiFullScreenRefreshRate = uiRefresh;
    return true;
}

// Reads the caps of the created device and derives the renderer's limits from them. It must follow
// BuildPresentationParameters, whose final multisample type decides how many targets a group may
// hold.
bool NiDX9Renderer::ReadDeviceCaps() {
    if (gfx::Failed(m_spDevice->GetDeviceCaps(m_kCaps))) {
        SetLastError("Creation failed: Could not query device caps");
        DebugOutput("NiDX9Renderer::Initialize> Could not query device caps - FAILING\n");
        return false;
    }
    // Both numbers are needed: the stages to combine two textures and the simultaneous textures to
    // have both bound in one pass.
    if (m_kCaps.m_uiMaxTextureBlendStages < kMinMultitextureStages ||
        m_kCaps.m_uiMaxSimultaneousTextures < kMinMultitextureStages) {
        SetLastError("Creation failed: Device does not support single-pass multi-texture");
        DebugOutput("NiDX9Renderer::Initialize> Device does not support single-pass multi-texture - FAILING\n");
        return false;
    }
    // A plain assignment that starts the capability bits, so it must stay ahead of the hardware
    // skinning bit added below.
    m_uiCapabilityBits = NonPowerOfTwoCapabilityBits(m_kCaps.m_uiTextureCaps);
    const bool bSoftware = (m_uiBehaviorFlags & gfx::kCreateHardwareVertexProcessing) == 0;
    const bool bMixed = (m_uiBehaviorFlags & gfx::kCreateMixedVertexProcessing) != 0;
    // Mixed devices count by the caps like hardware ones. A device that reports 2 matrices thus
    // gets no hardware skinning, while pure software processing does with its fixed 4.
    m_uiMaxBlendMatrices = bSoftware && !bMixed ? kSoftwareBlendMatrices : m_kCaps.m_uiMaxVertexBlendMatrices;
    if (m_uiMaxBlendMatrices >= kHardwareSkinningBlendMatrices) m_uiCapabilityBits |= CAPS_HARDWARESKINNING;

    m_bMipmapCubeMaps = (m_kCaps.m_uiTextureCaps & kTextureCapsMipCubeMap) != 0;
    m_bDynamicTexturesCapable = (m_kCaps.m_uiCaps2 & kCaps2DynamicTextures) != 0;
    m_uiMaxStreams = m_kCaps.m_uiMaxStreams;
    m_uiPixelShaderVersion = m_kCaps.m_uiPixelShaderVersion;
    m_uiVertexShaderVersion = m_kCaps.m_uiVertexShaderVersion;
    // Multisampled targets cannot be bound together.
    m_uiMaxTargetsPerGroup =
        m_kPresentParams.m_uiMultiSampleType != gfx::kMultisampleNone ? 1u : m_kCaps.m_uiNumSimultaneousRts;
    m_bIndependentBitDepths = (m_kCaps.m_uiPrimitiveMiscCaps & kMiscCapsIndependentWriteMasks) != 0;
    m_bMRTPostPixelShaderBlending = (m_kCaps.m_uiPrimitiveMiscCaps & kMiscCapsMrtPostPixelShaderBlending) != 0;
    m_uiMaxPixelShaderVersion = m_kCaps.m_uiPixelShaderVersion;
    m_uiMinPixelShaderVersion = kLowestPixelShaderVersion;
    m_uiCurrentPixelShaderVersion = m_kCaps.m_uiPixelShaderVersion;
    m_uiMaxVertexShaderVersion = m_kCaps.m_uiVertexShaderVersion;
    m_uiMinVertexShaderVersion = kLowestVertexShaderVersion;
    m_uiCurrentVertexShaderVersion = m_kCaps.m_uiVertexShaderVersion;
    m_auiFurtherShaderVersions.fill(kLowestVertexShaderVersion);
    m_uiFurtherShaderVersionCount = 2;

    // The limits are static and shared, so they describe the device read last. The state cache
    // setup and UnbindDeviceObjects both take their stage count from here.
    SetStageLimits(StageLimitsOf(m_kCaps));

    Module().m_uiProjectedTextureFlags = (m_kCaps.m_uiTextureCaps & gfx::kTextureCapsProjected)
                                             ? kTextureTransformCount3Projected
                                             : kTextureTransformCount2;
    return true;
}

// Collects the creation flags as short words for DescribeDevice; it runs after the fallback loop,
// so the text shows the kind that was really created.
void NiDX9Renderer::BuildBehaviorFlagsText() {
    std::string kText;
    if (m_uiBehaviorFlags & gfx::kCreatePureDevice) kText += "PURE";
    if (m_uiBehaviorFlags & gfx::kCreateMultithreaded) kText += " MT";
    if (m_uiBehaviorFlags & gfx::kCreateHardwareVertexProcessing) kText += " HWVP";
    if (m_uiBehaviorFlags & gfx::kCreateMixedVertexProcessing) kText += " MIXVP";
    if (m_uiBehaviorFlags & gfx::kCreateSoftwareVertexProcessing) kText += " SWVP";
    std::snprintf(m_acBehaviorText, sizeof(m_acBehaviorText), "%s", kText.c_str());
}

const char* NiDX9Renderer::DescribeDevice() const {
    // Emptied first, so an adapter that cannot be read gives an empty string and not the text of
    // an earlier call. The result points into the renderer and changes with the next call.
    m_acDescription[0] = '\0';
    gfx::GfxSystem* pkSystem = GetDirect3D();
    gfx::GfxAdapterInfo kInfo;
    if (!pkSystem || gfx::Failed(pkSystem->GetAdapterIdentifier(m_uiAdapter, 0, kInfo))) return m_acDescription;
    const char* pcType = m_uiDeviceType == gfx::kDeviceTypeHal        ? "HAL"
                         : m_uiDeviceType == gfx::kDeviceTypeRef      ? "REF"
                         : m_uiDeviceType == gfx::kDeviceTypeSoftware ? "SW"
                                                                      : "???";
    // The adapter's text may fill the whole record: the description is cut to fit.
    const std::size_t uiLength = strnlen(kInfo.m_acDescription, sizeof(kInfo.m_acDescription));
    // For an adapter named Card with a pure hardware device the text reads "Card (HAL-PURE HWVP)".
    const std::string kText =
        std::string(kInfo.m_acDescription, uiLength) + " (" + pcType + "-" + m_acBehaviorText + ")";
    std::snprintf(m_acDescription, sizeof(m_acDescription), "%s", kText.c_str());
    return m_acDescription;
}

// --- Texture formats ------------------------------------------------------------------------

std::uint32_t NiDX9Renderer::GetMainDisplayFormat() const {
    // Reads the format from the default group's first target, so it gives 0 until
    // CreateDefaultTargetGroup has run.
    const NiTexelFormat* pkFormat = m_spDefaultGroup ? m_spDefaultGroup->GetTargetPixelFormat(0) : nullptr;
    return pkFormat ? NiDX9PixelFormats::PixelFormatToD3DFormat(*pkFormat) : 0u;
}

// Asks the device about each format for four tables, two for flat textures and two for cube
// textures. A default format in the TEX_DEFAULT table is required; an empty table elsewhere shows
// later, when a format is chosen from it.
bool NiDX9Renderer::InitializeTextureDefaults() {
    gfx::GfxSystem* pkSystem = GetDirect3D();
    const std::uint32_t uiDisplayFormat = GetMainDisplayFormat();
    // Each table keeps the formats the device can use for its kind of texture.
    static constexpr std::array<std::uint32_t, kTextureTableCount> kResourceTypes = {
        gfx::kResourceTexture, gfx::kResourceTexture, gfx::kResourceCubeTexture, gfx::kResourceCubeTexture};
    for (std::uint32_t uiTable = 0; uiTable < kTextureTableCount; ++uiTable) {
        // The test also fails when there is no Direct3D system, which leaves the tables empty and
        // makes the function return false.
        m_akTextureFormats[uiTable].Fill([&](std::uint32_t uiCode) {
            return pkSystem && gfx::Succeeded(pkSystem->CheckDeviceFormat(m_uiAdapter, m_uiDeviceType, uiDisplayFormat,
                                                                          0, kResourceTypes[uiTable], uiCode));
        });
    }
    const NiTexelFormat* pkDefault = m_akTextureFormats[TEX_DEFAULT].GetDefault();
    if (!pkDefault) return false;
    // Set on the texture class and not on this renderer, so it applies to textures in general.
    NiTexture::SetFallbackFormat(*pkDefault);
    m_uiDefaultTextureFormat = m_akTextureFormats[TEX_DEFAULT].GetDefaultIndex();
    m_spTwoByOneTexture = MakeTwoByOneTexture(*pkDefault);
    return true;
}

const NiTexelFormat* NiDX9Renderer::ChooseFormatForPrefs(const NiTexturePrefs& kPrefs, std::uint32_t uiTable) const {
    // A table number out of range gives null, as does a table with no fitting format, so callers
    // need a single check.
    return uiTable < kTextureTableCount ? m_akTextureFormats[uiTable].ChooseFormatForPrefs(kPrefs) : nullptr;
}

const NiTexelFormat* NiDX9Renderer::ChooseTexturePixelFormat(const NiTexturePrefs& kPrefs) {
    return ChooseFormatForPrefs(kPrefs, TEX_DEFAULT);
}

const NiTexelFormat* NiDX9Renderer::ChooseDepthStencilFormat(const NiTexelFormat* pkColorFormat,
                                                             std::uint32_t uiDepthBits, std::uint32_t uiStencilBits) {
    if (!pkColorFormat || !m_pkDeviceDesc) return nullptr;
    const std::uint32_t uiFormat = m_pkDeviceDesc->ChooseDepthStencilFormat(
        GetMainDisplayFormat(), NiDX9PixelFormats::PixelFormatToD3DFormat(*pkColorFormat), uiDepthBits, uiStencilBits);
    if (uiFormat == 0) return nullptr;
    // The answer lives until the next choice: callers copy it.
    static thread_local NiTexelFormat s_kChosen;
    NiDX9PixelFormats::D3DFormatToPixelFormat(uiFormat, s_kChosen);
    return &s_kChosen;
}

// --- Clear values, mip levels ---------------------------------------------------------------

void NiDX9Renderer::SetClearColorRGBA(const NiRgba& kColor) {
    m_uiClearColor = PackClearColor(kColor.a, kColor.r, kColor.g, kColor.b);
}

void NiDX9Renderer::SetClearColorRGB(const NiRgb& kColor) {
    // The colour has no alpha, so it is stored as opaque, 0xFF in the top byte.
    m_uiClearColor = PackClearColor(1.0f, kColor.r, kColor.g, kColor.b);
}

void NiDX9Renderer::GetClearColor(NiRgba& rkColor) const {
    // Reading back gives the stored byte and not the original value: 0.5 was packed as 127 and
    // returns as about 0.498.
    constexpr float fScale = 1.0f / 255.0f;
    rkColor.a = static_cast<float>((m_uiClearColor >> 24) & 0xFF) * fScale;
    rkColor.r = static_cast<float>((m_uiClearColor >> 16) & 0xFF) * fScale;
    rkColor.g = static_cast<float>((m_uiClearColor >> 8) & 0xFF) * fScale;
    rkColor.b = static_cast<float>(m_uiClearColor & 0xFF) * fScale;
}

bool NiDX9Renderer::SetSkippedMipLevels(std::uint32_t uiCount) {
    // Kept in module state, so it is shared by renderers and outlives this one. Data that textures
    // already have is not touched here.
    Module().m_uiSkippedMipLevels = uiCount;
    return true;
}

std::uint32_t NiDX9Renderer::GetSkippedMipLevels() const { return Module().m_uiSkippedMipLevels; }

// --- Destruction ----------------------------------------------------------------------------

NiDX9Renderer::~NiDX9Renderer() {
    // The order of this destructor follows who uses whom: shaders and textures go first, then
    // targets, buffer managers and the state cache, and the device last. Moving a release below
    // something it depends on would leave it calling into an object that is gone.
    m_kBatchNodes.clear();
    m_spBatchShader = nullptr;
    FreePrecacheRequests();
    ReleaseAllShaders();
    // Its passes hold textures, whose data goes below.
    if (m_spDefaultShader) m_spDefaultShader->ClearPasses();
    NiD3DShaderSystem::Stop(this);
    // A renderer whose creation failed early has no device and nothing to unbind.
    if (m_spDevice) UnbindDeviceObjects();
    // Every texture's device data goes while the device and the state cache are there.
    m_kDroppedRenderedTextures.clear();
    m_kDroppedRenderedCubeMaps.clear();
    m_kDroppedDynamicTextures.clear();
    // The destructors of this data call back into the renderer's Forget functions, so it must run
    // while the renderer and its maps are alive.
    NiDX9TextureRendererData::ReleaseAll();
    m_spTextureManager = nullptr;
    for (NiDX9TextureFormatTable& kTable : m_akTextureFormats) kTable.Clear();
    // Surfaces hold the device, so they are let go before the final release below.
    NiDX92DBufferData::ReleaseAllSurfaceObjects();
    m_kBuffersToPresent.clear();
    m_kWindowGroups.clear();
    m_spCurrentGroup = nullptr;
    m_spCurrentOnscreenGroup = nullptr;
    m_spDefaultGroup = nullptr;
    m_spTwoByOneTexture = nullptr;
    NiDX92DBufferData::ResetBindingCache();
    m_spVBManager = nullptr;
    m_spIBManager = nullptr;
    if (m_spGeometryGroupManager) {
        // Both groups are destroyed through their manager, so this has to come before the manager
        // is released.
        m_spGeometryGroupManager->DestroyGroup(m_pkDefaultGeometryGroup);
        m_spGeometryGroupManager->DestroyGroup(m_pkDynamicGeometryGroup);
    }
    m_pkDefaultGeometryGroup = nullptr;
    m_pkDynamicGeometryGroup = nullptr;
    m_spGeometryGroupManager = nullptr;
    // The light manager was built on the state cache and the device, so it goes before them.
    m_spLightManager = nullptr;
    m_spRenderState = nullptr;
    m_spDefaultShader = nullptr;
    m_spDevice.Reset();
}

// Takes textures, streams, indices and targets off the device so that no binding keeps a resource
// alive. It needs the stage limits and stream count that ReadDeviceCaps stored.
void NiDX9Renderer::UnbindDeviceObjects() {
    for (std::uint32_t uiStage = 0; uiStage < GetStageLimits().m_uiMaxTextureBlendStages; ++uiStage) {
        m_spDevice->SetTexture(uiStage, nullptr);
    }
    for (std::uint32_t uiStream = 0; uiStream < m_uiMaxStreams; ++uiStream) {
        m_spDevice->SetStreamSource(uiStream, nullptr, 0, 0);
    }
    m_spDevice->SetIndices(nullptr);
    // Bound surfaces hold the device; unbinding the renderer's own lets it go.
    // Target 0 cannot be unbound: the back buffer takes it back from a texture level.
    if (m_spDefaultGroup) {
        auto* pkBackBuffer = dynamic_cast<NiDX92DBufferData*>(m_spDefaultGroup->GetTargetData(0));
        if (pkBackBuffer) pkBackBuffer->BindAsColorTarget(m_spDevice.Get(), 0);
    }
    // Starts at 1 because target 0 was given back to the back buffer above.
    for (std::uint32_t uiTarget = 1; uiTarget < NiRenderTargetGroup::MAX_TARGETS; ++uiTarget) {
        NiDX92DBufferData::UnbindColorTarget(m_spDevice.Get(), uiTarget);
    }
    NiDX92DBufferData::UnbindDepthTarget(m_spDevice.Get());
}

// --- Shader list ----------------------------------------------------------------------------

void NiDX9Renderer::AddToShaderList(NiD3DShaderInterface* pkShader) {
    // A shader already listed is left where it is, so it cannot appear twice and be released
    // twice.
    if (!pkShader || std::find(m_kShaders.begin(), m_kShaders.end(), pkShader) != m_kShaders.end()) return;
    // New shaders go to the front, which makes ReleaseAllShaders release the latest one first.
    m_kShaders.insert(m_kShaders.begin(), pkShader);
    pkShader->SetListingRenderer(this);
}

void NiDX9Renderer::RemoveFromShaderList(NiD3DShaderInterface* pkShader) {
    if (!pkShader) return;
    // Done before the search, so a shader that was not listed loses its renderer as well.
    pkShader->BindRenderer(nullptr);
    const auto kFound = std::find(m_kShaders.begin(), m_kShaders.end(), pkShader);
    if (kFound == m_kShaders.end()) return;
    m_kShaders.erase(kFound);
    pkShader->SetListingRenderer(nullptr);
}

void NiDX9Renderer::ReleaseAllShaders() {
    while (!m_kShaders.empty()) {
        NiD3DShaderInterface* pkShader = m_kShaders.front();
        // The device objects go while the shader is still bound to this renderer; the binding and
        // the listing are cleared afterwards.
        pkShader->ReleaseDeviceObjects();
        pkShader->BindRenderer(nullptr);
        m_kShaders.erase(m_kShaders.begin());
        pkShader->SetListingRenderer(nullptr);
    }
}

void NiDX9Renderer::ReleaseVertexShader(NiD3DVertexProgram* pkProgram) {
    if (!pkProgram) return;
    // Clears the current vertex shader whichever it is, so neither the cache nor the device goes
    // on using the program that is released next.
    if (m_spRenderState) m_spRenderState->SetVertexShader(nullptr);
    if (gfx::GfxVertexProgram* pkShader = pkProgram->GetShaderHandle()) pkShader->Release();
    // With the handle cleared, a second call finds nothing to release.
    pkProgram->SetShaderHandle(nullptr);
}

void NiDX9Renderer::ReleasePixelShader(NiD3DPixelProgram* pkProgram) {
    if (!pkProgram) return;
    // As for vertex shaders, the current shader is unset before the program's handle is released.
    if (m_spRenderState) m_spRenderState->SetPixelShader(nullptr);
    if (gfx::GfxPixelProgram* pkShader = pkProgram->GetShaderHandle()) pkShader->Release();
    pkProgram->SetShaderHandle(nullptr);
}

// --- Preloading, packing and dropped data ---------------------------------------------------

bool NiDX9Renderer::PreloadTexture(NiTexture* pkTexture) {
    // False until Initialize has made the texture manager.
    return m_spTextureManager && m_spTextureManager->PrecacheTexture(pkTexture);
}
bool NiDX9Renderer::PackGeometryBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                        NiSkinInstance* pkSkin, NiD3DShaderVertexLayout* pkLayout, bool bForce) {
    // A packer is built for this one call from the two buffer managers and keeps nothing between
    // calls.
    return NiDX9GeometryPacker(m_spVBManager, m_spIBManager)
        .PackGeometryBuffers(pkBufferData, pkData, pkSkin, pkLayout, bForce);
}

bool NiDX9Renderer::PackSkinPartitionBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                             NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                             NiD3DShaderVertexLayout* pkLayout, bool bForce) {
    return NiDX9GeometryPacker(m_spVBManager, m_spIBManager)
        .PackSkinPartitionBuffers(pkBufferData, pkData, pkSkin, pkPartition, pkLayout, bForce);
}

void NiDX9Renderer::DropGeometryData(NiGeometryData* pkData) {
    if (!pkData) return;
    // Queued precache requests refer to this data, so they go before the data's buffers do.
    RemovePrecacheRequests(pkData, nullptr);
    if (m_spGeometryGroupManager) m_spGeometryGroupManager->RemoveGeometry(pkData);
}
void NiDX9Renderer::DropMaterialData(NiMaterialProperty* pkMaterial) {
    if (m_spRenderState) m_spRenderState->DropMaterialData(pkMaterial);
}
void NiDX9Renderer::DropEffectData(NiDynamicEffect* pkEffect) {
    // Called from the effect's destructor, where its effect type can no longer be asked.
    if (m_spLightManager && NiIsKindOf(NiLight::ms_kTypeObject, pkEffect)) {
        m_spLightManager->RemoveLight(static_cast<NiLight*>(pkEffect));
    }
}
void NiDX9Renderer::DropSkinPartitionData(NiSkinPartition* pkPartition) {
    if (!pkPartition) return;
    // The null first argument leaves requests for geometry data alone and picks out those for this
    // partition.
    RemovePrecacheRequests(nullptr, pkPartition);
    if (m_spGeometryGroupManager) m_spGeometryGroupManager->RemoveSkinPartitions(pkPartition);
}

// --- Settings the state cache keeps once it exists ------------------------------------------

bool NiDX9Renderer::GetCullSwap() const { return m_spRenderState ? m_spRenderState->GetLeftRightSwap() : m_bCullSwap; }

bool NiDX9Renderer::SetCullSwap(bool bSwap) {
    // Stored in the member as well as in the cache: before the cache exists the member is the only
    // place, and CreateStateCacheAndManagers reads it from there.
    m_bCullSwap = bSwap;
    if (m_spRenderState) m_spRenderState->SetLeftRightSwap(bSwap);
    return true;
}

float NiDX9Renderer::GetFogLimit() const { return m_spRenderState ? m_spRenderState->GetFogLimit() : m_fFogLimit; }

void NiDX9Renderer::SetFogLimit(float fLimit) {
    m_fFogLimit = fLimit;
    if (m_spRenderState) m_spRenderState->SetFogLimit(fLimit);
}

// --- Texture data ---------------------------------------------------------------------------

namespace {

// The texture's data made under the texture lock unless it has some; whether it has now.
template <class DataT, class TextureT>
bool BuildSourceData(NiDX9Renderer* pkRenderer, TextureT* pkTexture) {
    if (!pkTexture) return false;
    pkRenderer->LockTextures();
    // Tested under the lock, so two threads that ask for the same texture do not both build its
    // data. Create attaches what it makes, which is why its result is ignored and the texture is
    // asked at the end.
    if (!pkTexture->GetRendererData()) DataT::Create(pkTexture, pkRenderer);
    pkRenderer->UnlockTextures();
    return pkTexture->GetRendererData() != nullptr;
}

// The texture's data made unless it has some, and filed in its recreation map.
template <class DataT, class TextureT>
bool BuildFiledData(NiDX9Renderer* pkRenderer, TextureT* pkTexture,
                    std::unordered_map<const NiTexture*, NiDX9TextureRendererData*>& rkFiled) {
    if (!pkTexture) return false;
    // Data the texture already has counts as success and is not filed again.
    if (pkTexture->GetRendererData()) return true;
    DataT* pkData = DataT::Create(pkTexture, pkRenderer);
    if (!pkData) return false;
    // Create has attached the data already; filing it here lets DropDefaultPoolTextureData find
    // the texture.
    rkFiled[pkTexture] = pkData;
    return true;
}

}  // namespace

bool NiDX9Renderer::BuildSourceTextureData(NiSourceTexture* pkTexture) {
    return BuildSourceData<NiDX9SourceTextureData>(this, pkTexture);
}

bool NiDX9Renderer::BuildSourceCubeMapData(NiSourceCubeMap* pkCubeMap) {
    return BuildSourceData<NiDX9SourceCubeMapData>(this, pkCubeMap);
}

bool NiDX9Renderer::BuildRenderedTextureData(NiRenderedTexture* pkTexture) {
    return BuildFiledData<NiDX9RenderedTextureData>(this, pkTexture, m_kRenderedTextures);
}

bool NiDX9Renderer::BuildRenderedCubeMapData(NiRenderedCubeMap* pkCubeMap) {
    return BuildFiledData<NiDX9RenderedCubeMapData>(this, pkCubeMap, m_kRenderedCubeMaps);
}

bool NiDX9Renderer::BuildDynamicTextureData(NiDynamicTexture* pkTexture) {
    if (!pkTexture) return false;
    auto* pkOld = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
    // Renderer data of another kind does not count, so a texture carrying such data still gets
    // dynamic data made for it.
    if (pkOld && pkOld->AsDynamicTextureData()) return true;
    NiDX9DynamicTextureData* pkData = NiDX9DynamicTextureData::Create(pkTexture);
    if (!pkData) return false;
    m_kDynamicTextures[pkTexture] = pkData;
    return true;
}

namespace {

void Forget(std::unordered_map<const NiTexture*, NiDX9TextureRendererData*>& rkMap, NiTexture* pkTexture,
            const NiDX9TextureRendererData* pkData) {
    if (!pkTexture) return;
    // Called from the data's own destructor, so the texture is detached and not passed to
    // SetRendererData, the call used here to get data destroyed. The comparison spares data the
    // texture has received in the meantime.
    if (pkTexture->GetRendererData() == pkData) pkTexture->DetachRendererData();
    const auto kFound = rkMap.find(pkTexture);
    // The entry may already name newer data for the same texture, in which case it stays.
    if (kFound != rkMap.end() && kFound->second == pkData) rkMap.erase(kFound);
}

}  // namespace

void NiDX9Renderer::ForgetRenderedTextureData(NiTexture* pkTexture, const NiDX9TextureRendererData* pkData) {
    Forget(m_kRenderedTextures, pkTexture, pkData);
}

void NiDX9Renderer::ForgetRenderedCubeMapData(NiTexture* pkTexture, const NiDX9TextureRendererData* pkData) {
    Forget(m_kRenderedCubeMaps, pkTexture, pkData);
}

void NiDX9Renderer::ForgetDynamicTextureData(NiTexture* pkTexture, const NiDX9TextureRendererData* pkData) {
    Forget(m_kDynamicTextures, pkTexture, pkData);
}

bool NiDX9Renderer::DropTextureData(NiTexture* pkTexture) {
    // Rendered data lets go of the buffers it made as it goes.
    if (pkTexture) pkTexture->SetRendererData(nullptr);
    return true;
}

bool NiDX9Renderer::DropAllTextureData() {
    NiDX9TextureRendererData::ReleaseAll();
    return true;
}

void NiDX9Renderer::DropDefaultPoolTextureData() {
    const auto DropAll = [this](TextureDataMap& rkMap, std::vector<NiPointer<NiTexture>>& rkDropped) {
        // The textures are copied out first because dropping one runs its data's destructor, which
        // calls Forget and erases from the map being walked.
        std::vector<NiTexture*> kTextures;
        for (const auto& [pkTexture, pkData] : rkMap) kTextures.push_back(const_cast<NiTexture*>(pkTexture));
        for (NiTexture* pkTexture : kTextures) {
            // Taken before the drop, this reference keeps the texture alive until
            // RebuildDefaultPoolTextureData has used it.
            rkDropped.emplace_back(pkTexture);
            DropTextureData(pkTexture);
        }
    };
    DropAll(m_kRenderedTextures, m_kDroppedRenderedTextures);
    DropAll(m_kRenderedCubeMaps, m_kDroppedRenderedCubeMaps);
    DropAll(m_kDynamicTextures, m_kDroppedDynamicTextures);
}

// Makes the data again for the textures DropDefaultPoolTextureData put aside, and belongs after it
// once the device is usable again. The casts rely on each list holding textures from its own map.
// A texture whose data cannot be rebuilt is left without data, and the others are still tried.
void NiDX9Renderer::RebuildDefaultPoolTextureData() {
    for (NiPointer<NiTexture>& spTexture : m_kDroppedRenderedTextures) {
        BuildRenderedTextureData(static_cast<NiRenderedTexture*>(spTexture.Get()));
    }
    for (NiPointer<NiTexture>& spTexture : m_kDroppedRenderedCubeMaps) {
        BuildRenderedCubeMapData(static_cast<NiRenderedCubeMap*>(spTexture.Get()));
    }
    for (NiPointer<NiTexture>& spTexture : m_kDroppedDynamicTextures) {
        BuildDynamicTextureData(static_cast<NiDynamicTexture*>(spTexture.Get()));
    }
    // Lets go of the references, so textures that nothing else uses can be destroyed.
    m_kDroppedRenderedTextures.clear();
    m_kDroppedRenderedCubeMaps.clear();
    m_kDroppedDynamicTextures.clear();
}

bool NiDX9Renderer::BuildDepthStencilData(Ni2DBuffer* pkBuffer, const NiTexelFormat* pkFormat) {
    // Checks the buffer's type at run time because the parameter is a plain 2D buffer, while the
    // data made below is for depth buffers.
    if (!pkBuffer || !pkFormat || !m_spDevice || !NiIsKindOf(NiDepthStencilBuffer::ms_kTypeObject, pkBuffer)) {
        return false;
    }
    return NiDX9AdditionalDepthStencilBufferData::Create(m_spDevice.Get(), pkBuffer, pkFormat) != nullptr;
}

namespace {

NiDX9DynamicTextureData* AsDynamicData(NiTexture::RendererData* pkData) {
    // Passes null through and gives null for data of another kind, so the lock and unlock
    // functions need one check.
    return pkData ? static_cast<NiDX9TextureRendererData*>(pkData)->AsDynamicTextureData() : nullptr;
}

}  // namespace

void* NiDX9Renderer::LockDynamicTexture(NiTexture::RendererData* pkRendererData, std::uint32_t& ruiPitch) {
    // Cleared first, so a failure returns null together with a pitch of 0.
    ruiPitch = 0;
    NiDX9DynamicTextureData* pkData = AsDynamicData(pkRendererData);
    if (!pkData || pkData->IsLocked()) return nullptr;
    // A device with dynamic textures locks the texture itself; other devices lock a system-memory
    // copy, which UnLockDynamicTexture uploads. Locking with discard gives up the old contents, so
    // the caller must write the whole level.
    gfx::GfxTexture* pkTexture = m_bDynamicTexturesCapable
                                     ? static_cast<gfx::GfxTexture*>(pkData->GetD3DTexture())
                                     : pkData->GetSystemMemoryTexture();
    gfx::GfxLockedRect kLocked;
    const gfx::GfxResult eResult =
        pkTexture ? pkTexture->LockRect(0, kLocked, nullptr, m_bDynamicTexturesCapable ? gfx::kLockDiscard : 0u)
                  : gfx::kResultInvalidCall;
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9Renderer::LockDynamicTexture Failed> LockRect - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return nullptr;
    }
    ruiPitch = static_cast<std::uint32_t>(kLocked.m_iPitch);
    // Set after the lock has succeeded, so a failed attempt does not block the next one.
    pkData->SetLocked(true);
    return kLocked.m_pvBits;
}

bool NiDX9Renderer::UnLockDynamicTexture(NiTexture::RendererData* pkRendererData) {
    NiDX9DynamicTextureData* pkData = AsDynamicData(pkRendererData);
    if (!pkData || !pkData->IsLocked()) return false;
    auto* pkTexture = static_cast<gfx::GfxTexture*>(pkData->GetD3DTexture());
    // Must choose the same texture as LockDynamicTexture did, which holds because both go by the
    // same capability flag.
    gfx::GfxTexture* pkLocked = m_bDynamicTexturesCapable ? pkTexture : pkData->GetSystemMemoryTexture();
    gfx::GfxResult eResult = pkLocked ? pkLocked->UnlockRect(0) : gfx::kResultInvalidCall;
    // When the unlock itself fails, the data stays marked as locked and the caller may call again.
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9Renderer::UnLockDynamicTexture Failed> UnlockRect - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        return false;
    }
    // Unlocked from here on, even when the upload below fails: the next lock must not be refused.
    pkData->SetLocked(false);
    if (!m_bDynamicTexturesCapable) {
        // Copies the system-memory texture into the one used for drawing; on devices with dynamic
        // textures the caller has already written to that one.
        eResult = m_spDevice->UpdateTexture(pkLocked, pkTexture);
        if (gfx::Failed(eResult)) {
            NiDX9DebugText::Write("NiDX9Renderer::UnLockDynamicTexture Failed> UpdateTexture - %s",
                                  NiDX9Formats::GetD3DErrorName(eResult));
            return false;
        }
    }
    return true;
}
