#pragma once
// The engine's one concrete renderer, on the graphics layer (gfx). Create takes fourteen
// parameters, makes the device with the requested kind or the next lower ones (kinds 0..3
// fall back down to 3, kind 4 never falls back, 5 falls back to 6), reads the caps, wraps the
// back buffer and the automatic depth/stencil surface in the default render-target group, and
// fills the four texture-format tables.
//
// Contracts:
// - A failed Create answers null and leaves one "Creation failed: ..." text in
//   GetLastErrorText (emptied at the start of every Create); the graphics system stays made.
// - Initialize makes the state cache, shader system, default shader, buffer, texture,
//   geometry-group and light managers and the initial camera after the texture defaults, in
//   that order. The destructor first unbinds textures and streams while there is a device
//   and releases the device last.
// - Creation, texture data and the shader list are in NiDX9Renderer.cpp; the frame cycle,
//   target groups, clears and cameras in NiDX9RendererFrame.cpp; model and bone transforms in
//   NiDX9RendererTransforms.cpp; device loss, reset and Recreate in NiDX9RendererReset.cpp;
//   the shape, strip and batch draws in NiDX9RendererDraw.cpp, the preloading of geometry in
//   NiDX9RendererPrecache.cpp, particles and lines in NiDX9RendererParticles.cpp and screen
//   textures in NiDX9RendererScreenTexture.cpp.

#include "engine/core/object/NiPointer.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/texture/NiTexture.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/math/NiXform.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX92DBufferData.h"
#include "engine/render/NiDX9GeometryGroupManager.h"
#include "engine/render/NiDX9ImmediateScratch.h"
#include "engine/render/NiDX9IndexBufferManager.h"
#include "engine/render/NiDX9LightManager.h"
#include "engine/render/NiDX9TextureFormatTable.h"
#include "engine/render/NiDX9VertexBufferManager.h"
#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class NiD3DDefaultShader;
class NiD3DPixelProgram;
class NiD3DShaderInterface;
class NiD3DShaderVertexLayout;
class NiD3DVertexProgram;
class NiDX9AdapterCatalog;
class NiDX9AdapterDesc;
class NiDX9DeviceDesc;
class NiDX9GeometryBufferData;
class NiDX9TextureManager;
class NiDX9TextureRendererData;
class NiGeometry;

class NiDX9Renderer : public NiRenderer {
public:
    NI_DECLARE_TYPE

    // Bits of the creation flags.
    enum CreateFlags : std::uint32_t {
        USE_NOFLAGS = 0x00,
        USE_MANUALDEPTHSTENCIL = 0x01,
        USE_FULLSCREEN = 0x04,
        USE_STENCIL = 0x08,
        USE_16BITBUFFERS = 0x10,
        USE_MULTITHREADED = 0x20,
        USE_FPU_PRESERVE = 0x40,
    };
    // Device kinds: HAL with pure/hardware/mixed/software vertex processing, then REF with
    // software/hardware/mixed.
    enum DeviceKind : std::uint32_t {
        DEVDESC_PURE = 0,
        DEVDESC_HAL_HWVERTEX = 1,
        DEVDESC_HAL_MIXEDVERTEX = 2,
        DEVDESC_HAL_SWVERTEX = 3,
        DEVDESC_REF = 4,
        DEVDESC_REF_HWVERTEX = 5,
        DEVDESC_REF_MIXEDVERTEX = 6,
        DEVDESC_NUM = 7,
    };
    static constexpr std::uint32_t kTextureTableCount = 4;
    enum TextureTable : std::uint32_t { TEX_DEFAULT = 0, TEX_RENDERED = 1, TEX_CUBE = 2, TEX_RENDERED_CUBE = 3 };

    // The fourteen creation parameters, in the order Create takes them.
    struct StartupParameters {
        std::uint32_t m_uiWidth = 0;
        std::uint32_t m_uiHeight = 0;
        std::uint32_t m_uiFlags = 0;
        gfx::GfxWindowHandle m_hDeviceWindow;
        gfx::GfxWindowHandle m_hFocusWindow;
        std::uint32_t m_uiAdapter = 0;
        std::uint32_t m_uiDeviceKind = DEVDESC_PURE;
        std::uint32_t m_uiFramebufferFormat = 0;
        std::uint32_t m_uiDepthStencilFormat = 0;
        std::uint32_t m_uiPresentationInterval = 0;
        std::uint32_t m_uiSwapEffect = 0;
        // 0 default, 1 lockable back buffer, 2..16 samples of multisampling, or the high bit
        // with a non-maskable multisample quality in the low 31 bits.
        std::uint32_t m_uiFramebufferMode = 0;
        std::uint32_t m_uiBackBufferCount = 0;
        std::uint32_t m_uiRefreshRate = 0;
    };

    static NiDX9Renderer* Create(std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiFlags,
                                 gfx::GfxWindowHandle hDeviceWindow, gfx::GfxWindowHandle hFocusWindow,
                                 std::uint32_t uiAdapter, std::uint32_t uiDeviceKind, std::uint32_t uiFramebufferFormat,
                                 std::uint32_t uiDepthStencilFormat, std::uint32_t uiPresentationInterval,
                                 std::uint32_t uiSwapEffect, std::uint32_t uiFramebufferMode,
                                 std::uint32_t uiBackBufferCount, std::uint32_t uiRefreshRate);
    static NiDX9Renderer* Create(const StartupParameters& kParams);
    const StartupParameters& GetStartupParameters() const { return m_kStartup; }

    // 0 when the graphics system exists or was made, -1 when none can be made.
    static std::int32_t CreateDirect3D();
    // Releases the graphics system, deletes the adapter catalog and empties its display formats.
    static void ReleaseDirect3D();
    static gfx::GfxSystem* GetDirect3D();
    static const char* GetLastErrorText();

    // Device type and behaviour flags of a kind: the vertex-processing bits (0x10..0x80) are
    // replaced, the others kept. False for a kind past 6.
    static bool DeviceKindToD3D(std::uint32_t uiKind, std::uint32_t& ruiDeviceType, std::uint32_t& ruiBehaviour);
    // High bit: non-maskable (1); 2..16 kept; 0, 1 and above 16: none.
    static std::uint32_t MultisampleToD3D(std::uint32_t uiFramebufferMode);

    ~NiDX9Renderer() override;

    gfx::GfxDevice* GetD3DDevice() const { return m_spDevice.Get(); }
    // Every device state change goes through it; null before initialisation reaches it.
    NiD3DStateCache* GetRenderState() const { return m_spRenderState; }
    NiDX9LightManager* GetLightManager() const { return m_spLightManager; }
    NiDX9VertexBufferManager* GetVBManager() const { return m_spVBManager; }
    NiDX9IndexBufferManager* GetIBManager() const { return m_spIBManager; }
    NiDX9GeometryGroupManager* GetGeometryGroupManager() const { return m_spGeometryGroupManager; }
    // The standing groups: one buffer per stream, and rings for data that changes every draw.
    NiDX9GeometryGroup* GetDefaultGeometryGroup() const { return m_pkDefaultGeometryGroup; }
    NiDX9GeometryGroup* GetDynamicGeometryGroup() const { return m_pkDynamicGeometryGroup; }
    // Brings a geometry's (or a skin partition's) vertex and index buffers up to date before
    // a draw; false when they cannot be packed (the geometry is then not drawn). The layout
    // is the shader's, or null for the fixed layout of the vertex-buffer manager.
    bool PackGeometryBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                             NiD3DShaderVertexLayout* pkLayout, bool bForce);
    bool PackSkinPartitionBuffers(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                                  NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                  NiD3DShaderVertexLayout* pkLayout, bool bForce);
    NiDX9TextureManager* GetTextureManager() const { return m_spTextureManager; }
    // Model and bone transforms for the shaders' pipelines. The world matrix is kept (and
    // sent when asked) and the camera's right and up are turned into the object's space.
    void SetModelTransform(const NiXform& kXform, bool bPush);
    // Keeps the world matrix and, for a partition of up to four bones, sends the bone
    // matrices of CalculateBoneMatrices as indexed world matrices 0, 1, ...
    void SetSkinnedModelTransforms(NiSkinInstance* pkSkin, const NiSkinPartition::Partition* pkPartition,
                                   const NiXform& kWorld);
    // Once per frame per instance (see NiDX9BoneMatrices); a scaled root or bone raises the
    // state cache's skinning-scale flag.
    void CalculateBoneMatrices(NiSkinInstance* pkSkin, const NiXform& kWorld, bool bRows, std::uint32_t uiKind,
                               bool bWorldSpace);
    static gfx::GfxMatrix4 MakeD3DMatrix(const NiXform& kXform);
    const gfx::GfxMatrix4& GetD3DWorld() const { return m_kD3DWorld; }
    static constexpr std::uint32_t kMaxIndexedWorldBones = 4;
    const gfx::GfxCaps& GetDeviceCaps() const { return m_kCaps; }
    // While the device is lost every frame step answers true without touching it, and
    // binds, clears, cameras and draws are skipped; the lost-device handling moves it.
    bool IsDeviceLost() const { return m_bDeviceLost; }
    void SetDeviceLost(bool bLost) { m_bDeviceLost = bLost; }

    // --- Device loss and reset (NiDX9RendererReset.cpp) ----------------------------------
    // A reset function is called with true before the device is reset and with false after;
    // a lost-device function once per loss. Either answers false to stop its pass.
    using ResetNotifyFunction = bool (*)(bool bBeforeReset, void* pvData);
    using LostDeviceNotifyFunction = bool (*)(void* pvData);
    enum RecreateResult : std::uint32_t { RECREATE_FAILED = 0, RECREATE_RESTORED = 1, RECREATE_DONE = 2 };
    // Frame start: false while the device is lost or its reset failed. A lost device raises
    // the lost flag and runs the lost-device functions once; a device that may be reset is,
    // and so is one whose last reset failed.
    bool LostDeviceRestore();
    // Releases everything in the default pool, resets the device with the presentation
    // parameters of the back buffer and makes it all again, with both notification passes.
    bool ResetDevice();
    // New presentation parameters (the creation parameters' meanings; a null window keeps the
    // device window): RECREATE_DONE with them, RECREATE_RESTORED when the device refused
    // them and took the old ones back, RECREATE_FAILED otherwise (the device then counts as
    // lost until a frame start resets it). Only width, height and flags of the startup
    // parameters follow a success.
    std::uint32_t Recreate(std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiFlags,
                           gfx::GfxWindowHandle hWindow, std::uint32_t uiFramebufferFormat,
                           std::uint32_t uiDepthStencilFormat, std::uint32_t uiPresentationInterval,
                           std::uint32_t uiSwapEffect, std::uint32_t uiFramebufferMode,
                           std::uint32_t uiBackBufferCount, std::uint32_t uiRefreshRate);
    // Tables kept in the order functions are added; a null function counts as success.
    std::uint32_t AddResetNotificationFunc(ResetNotifyFunction pfnFunction, void* pvData);
    std::uint32_t AddLostDeviceNotificationFunc(LostDeviceNotifyFunction pfnFunction, void* pvData);
    void RemoveAllResetNotificationFuncs();
    void RemoveAllLostDeviceNotificationFuncs();
    std::uint32_t GetResetNotificationFuncCount() const {
        return static_cast<std::uint32_t>(m_kResetNotifications.size());
    }
    std::uint32_t GetLostDeviceNotificationFuncCount() const {
        return static_cast<std::uint32_t>(m_kLostDeviceNotifications.size());
    }
    // Successful resets so far.
    std::uint32_t GetResetCount() const { return m_uiResetCount; }
    // What the last camera sent: view, projection and inverse view (row vectors).
    const gfx::GfxMatrix4& GetD3DView() const { return m_kD3DView; }
    const gfx::GfxMatrix4& GetD3DProjection() const { return m_kD3DProjection; }
    const gfx::GfxMatrix4& GetInverseView() const { return m_kInvView; }
    const gfx::GfxViewport& GetViewport() const { return m_kD3DPort; }
    float GetNearDepth() const { return m_fNearDepth; }
    float GetDepthRange() const { return m_fDepthRange; }
    const NiVec3& GetCameraRight() const { return m_kCamRight; }
    const NiVec3& GetCameraUp() const { return m_kCamUp; }
    // The camera's right and up in the space of the object last given to SetModelTransform.
    // Only particles read them: they are worked out on the first read after each transform.
    const NiVec3& GetModelCameraRight() const {
        if (m_bModelCamPending) RefreshModelCamera();
        return m_kModelCamRight;
    }
    const NiVec3& GetModelCameraUp() const {
        if (m_bModelCamPending) RefreshModelCamera();
        return m_kModelCamUp;
    }
    // Clears a rectangle (0..1, y upwards; null for all) of the current group's targets;
    // depth and stencil only where its depth/stencil format has them.
    void ClearTargets(const NiViewRect* pkRect, std::uint32_t uiClearFlags) override;
    // Buffers waiting for the present at the end of the frame, each once.
    std::uint32_t GetPresentListCount() const { return static_cast<std::uint32_t>(m_kBuffersToPresent.size()); }
    std::uint32_t GetAdapter() const { return m_uiAdapter; }
    std::uint32_t GetDeviceType() const { return m_uiDeviceType; }
    std::uint32_t GetBehaviorFlags() const { return m_uiBehaviorFlags; }
    bool IsSoftwareVertexProcessing() const { return m_bSWVertexProcessing; }
    bool IsMixedVertexProcessing() const { return m_bMixedVertexProcessing; }
    const gfx::GfxPresentParams& GetPresentParams() const { return m_kPresentParams; }
    // "PURE", " MT", " HWVP", " MIXVP", " SWVP" in that order, as the flags have them.
    const char* GetBehaviorFlagsText() const { return m_acBehaviorText; }
    std::uint32_t GetMaxVertexBlendMatrices() const { return m_uiMaxBlendMatrices; }
    std::uint32_t GetMaxStreams() const { return m_uiMaxStreams; }
    std::uint32_t GetPixelShaderVersion() const { return m_uiPixelShaderVersion; }
    std::uint32_t GetVertexShaderVersion() const { return m_uiVertexShaderVersion; }
    bool GetMipmapCubeMaps() const { return m_bMipmapCubeMaps; }
    bool GetDynamicTexturesCapable() const { return m_bDynamicTexturesCapable; }
    bool GetMRTPostPixelShaderBlending() const { return m_bMRTPostPixelShaderBlending; }
    // Format of colour buffer 0 of the default group (the back buffer); 0 before it exists.
    std::uint32_t GetMainDisplayFormat() const;
    const NiDX9TextureFormatTable& GetTextureFormatTable(std::uint32_t uiTable) const {
        return m_akTextureFormats[uiTable < kTextureTableCount ? uiTable : 0];
    }
    std::uint32_t GetDefaultTextureFormatIndex() const { return m_uiDefaultTextureFormat; }
    NiTexture* GetTwoByOneTexture() const { return m_spTwoByOneTexture; }
    const NiTexelFormat* ChooseFormatForPrefs(const NiTexturePrefs& kPrefs, std::uint32_t uiTable) const;
    // Refills the texture tables and defaults for the current device; false when table 0
    // has no default.
    bool InitializeTextureDefaults();

    // --- Texture data kept across device resets ------------------------------------------
    // Called by the data's destructor: the texture lets go of `pkData` (when it still holds
    // it) and leaves its recreation map.
    void ForgetRenderedTextureData(NiTexture* pkTexture, const NiDX9TextureRendererData* pkData);
    void ForgetRenderedCubeMapData(NiTexture* pkTexture, const NiDX9TextureRendererData* pkData);
    void ForgetDynamicTextureData(NiTexture* pkTexture, const NiDX9TextureRendererData* pkData);
    // Whether a texture is filed in the rendered-texture, rendered-cube-map or
    // dynamic-texture recreation map.
    bool IsFiledRenderedTexture(const NiTexture* pkTexture) const { return m_kRenderedTextures.contains(pkTexture); }
    bool IsFiledRenderedCubeMap(const NiTexture* pkTexture) const { return m_kRenderedCubeMaps.contains(pkTexture); }
    bool IsFiledDynamicTexture(const NiTexture* pkTexture) const { return m_kDynamicTextures.contains(pkTexture); }
    // Around a device reset: the data of every filed texture is dropped (the textures are
    // held meanwhile, so none can go away unnoticed), then made again and filed anew.
    void DropDefaultPoolTextureData();
    void RebuildDefaultPoolTextureData();

    // Draws every geometry without a shader of its own; made and bound by Initialize.
    NiD3DDefaultShader* GetDefaultShader() const { return m_spDefaultShader; }

    // --- Shaders bound to the renderer, newest first -------------------------------------
    void AddToShaderList(NiD3DShaderInterface* pkShader);
    // Unbinds the shader and takes it out of the list.
    void RemoveFromShaderList(NiD3DShaderInterface* pkShader);
    // Each listed shader releases its device objects, is unbound and leaves the list.
    void ReleaseAllShaders();
    std::uint32_t GetShaderListCount() const { return static_cast<std::uint32_t>(m_kShaders.size()); }
    NiD3DShaderInterface* GetShaderListEntry(std::uint32_t uiIndex) const {
        return uiIndex < m_kShaders.size() ? m_kShaders[uiIndex] : nullptr;
    }
    // The state cache lets go of the program's device shader, which is then released.
    void ReleaseVertexShader(NiD3DVertexProgram* pkProgram);
    void ReleasePixelShader(NiD3DPixelProgram* pkProgram);

    // Process-wide limits read with the caps, for the shader passes and texture stages.
    struct StageLimits {
        std::uint32_t m_uiMaxTextureBlendStages = 0;
        std::uint32_t m_uiMaxSimultaneousTextures = 0;
        std::uint32_t m_uiMaxSamplers = 0;
    };
    struct FilterModes {
        std::uint32_t m_uiMag, m_uiMin, m_uiMip;
    };
    struct ClampModes {
        std::uint32_t m_uiU, m_uiV;
    };
    // Inline: every pass and stage of every draw reads them.
    static const StageLimits& GetStageLimits() { return ms_kStageLimits; }
    // Set from the caps when a renderer is made; passes and stages used without a renderer
    // (tools, benchmarks) set their own.
    static void SetStageLimits(const StageLimits& kLimits);
    // Moves with every SetStageLimits: what was derived from the limits before is stale.
    static std::uint32_t GetStageLimitsSerial() { return ms_uiStageLimitsSerial; }
    static const std::array<FilterModes, 6>& GetFilterTable();
    static const std::array<ClampModes, 4>& GetClampTable();
    // 0x103 (three coordinates, projected) or 2.
    static std::uint32_t GetProjectedTextureFlags();
    // Set with the caps; tools and tests without a device set their own.
    static void SetProjectedTextureFlags(std::uint32_t uiFlags);

    // --- Particles, lines and screen textures ---------------------------------------------
    // Quads one indexed draw covers: their four vertices each keep 16-bit indices in range.
    static constexpr std::uint32_t kMaxQuadsPerDraw = 16384;
    // The screen texture's buffer data up to date: everything when its stream buffer is
    // missing, else what its dirty mask names; the mask is then 0, or what failed to pack.
    void PrepareScreenTexture(NiScreenTexture* pkScreenTexture);
    // Vertices (and with bit 8 the indices) of the rectangles, placed on colour buffer 0 of
    // the current group; nothing when it has no width or height. False when a buffer could
    // not be packed: nothing is drawn until it is.
    bool PackScreenTexture(NiScreenTexture* pkScreenTexture, std::uint16_t usDirty);
    // The states screen textures are drawn with; null before the first is drawn.
    NiActiveProperties* GetScreenProperties() const { return m_spScreenProperties; }

    // --- NiRenderer ------------------------------------------------------------------
    // "%s (%s-%s)": adapter description, device type name and behaviour text; empty when
    // the adapter cannot be read.
    const char* DescribeDevice() const override;
    std::uint32_t GetCapabilityBits() const override { return m_uiCapabilityBits; }
    void SetClearDepth(float fDepth) override { m_fClearDepth = fDepth; }
    float GetClearDepth() const override { return m_fClearDepth; }
    void SetClearColorRGBA(const NiRgba& kColor) override;
    void SetClearColorRGB(const NiRgb& kColor) override;
    void GetClearColor(NiRgba& rkColor) const override;
    std::uint32_t GetClearColorPacked() const { return m_uiClearColor; }
    void SetClearStencil(std::uint32_t uiStencil) override { m_uiClearStencil = uiStencil; }
    std::uint32_t GetClearStencil() const override { return m_uiClearStencil; }
    bool CheckTargetGroupUsable(NiRenderTargetGroup* pkGroup) override;
    bool CheckDepthBufferMatches(Ni2DBuffer* pkColor, NiDepthStencilBuffer* pkDepth) override;
    NiRenderTargetGroup* GetMainTargetGroup() override { return m_spDefaultGroup; }
    NiRenderTargetGroup* GetActiveTargetGroup() const override { return m_spCurrentGroup; }
    NiDepthStencilBuffer* GetScreenDepthStencilBuffer() override;
    Ni2DBuffer* GetScreenColorBuffer() override;
    const NiTexelFormat* ChooseTexturePixelFormat(const NiTexturePrefs& kPrefs) override;
    const NiTexelFormat* ChooseDepthStencilFormat(const NiTexelFormat* pkColorFormat, std::uint32_t uiDepthBits,
                                                  std::uint32_t uiStencilBits) override;
    std::uint32_t GetMaxTargetsPerGroup() const override { return m_uiMaxTargetsPerGroup; }
    bool AllowsMixedTargetBitDepths() const override { return m_bIndependentBitDepths; }
    bool PreloadTexture(NiTexture* pkTexture) override;
    bool SetSkippedMipLevels(std::uint32_t uiCount) override;
    std::uint32_t GetSkippedMipLevels() const override;
    void DropGeometryData(NiGeometryData* pkData) override;
    void DropMaterialData(NiMaterialProperty* pkMaterial) override;
    void DropEffectData(NiDynamicEffect* pkEffect) override;
    void DropScreenTextureData(NiScreenTexture* pkScreenTexture) override;
    void DropSkinPartitionData(NiSkinPartition* pkPartition) override;
    void DropSkinInstanceData(NiSkinInstance* pkSkin) override;
    bool DropTextureData(NiTexture* pkTexture) override;
    bool DropAllTextureData() override;
    NiPixelData* ReadTargetPixels(const NiPixelRect* pkRect) override;
    bool FastCopy(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect, std::uint32_t uiX,
                  std::uint32_t uiY) override;
    bool Copy(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect,
              const NiPixelRect* pkDestRect, Ni2DBuffer::CopyFilter eFilter) override;
    // Forwarded to the state cache once it exists.
    bool GetCullSwap() const override;
    bool SetCullSwap(bool bSwap) override;
    float GetFogLimit() const override;
    void SetFogLimit(float fLimit) override;
    bool BuildSourceTextureData(NiSourceTexture* pkTexture) override;
    bool BuildRenderedTextureData(NiRenderedTexture* pkTexture) override;
    bool BuildSourceCubeMapData(NiSourceCubeMap* pkCubeMap) override;
    bool BuildRenderedCubeMapData(NiRenderedCubeMap* pkCubeMap) override;
    bool BuildDynamicTextureData(NiDynamicTexture* pkTexture) override;
    void BuildPaletteData(NiPalette*) override {}
    bool BuildDepthStencilData(Ni2DBuffer* pkBuffer, const NiTexelFormat* pkFormat) override;
    void* LockDynamicTexture(NiTexture::RendererData* pkData, std::uint32_t& ruiPitch) override;
    bool UnLockDynamicTexture(NiTexture::RendererData* pkData) override;
    void DrawTriShape(NiTriShape* pkShape) override;
    void DrawTriStrips(NiTriStrips* pkStrips) override;
    void DrawParticles(NiParticles* pkParticles) override;
    void DrawLines(NiLines* pkLines) override;
    void DrawScreenTexture(NiScreenTexture* pkScreenTexture) override;

    // --- Draw paths (NiDX9RendererDraw.cpp, NiDX9RendererPrecache.cpp) --------------------
    // One draw through the shader pipeline: the geometry's Direct3D shader, else the
    // default shader (always for no geometry), pass by pass around the draw calls of the
    // buffer data. Every draw call adds 1 and its primitives to g_kRenderCounters.
    void DrawPrimitive(NiGeometry* pkGeometry, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                       const NiXform& kWorld, const NiSphereBound& kBound, NiDX9GeometryBufferData* pkBufferData);
    // One draw per skin partition in every pass; partitions the default shader cannot blend
    // are skipped with a debug line.
    void DrawSkinnedPrimitive(NiGeometry* pkGeometry, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                              const NiXform& kWorld, const NiSphereBound& kBound);
    // Whether a skinned geometry is drawn by its partitions (hardware skinning).
    bool UseSkinPartitions(NiGeometry* pkGeometry, NiD3DShaderInterface* pkShader) const;
    // The world bound of the object being drawn, for the shaders.
    const NiSphereBound& GetCurrentWorldBound() const { return m_kCurrentBound; }
    // The process-wide "disableSoftware" switch: skinned shapes without partitions are not
    // drawn while it is set. Off until the configuration sets it.
    static void SetDisableSoftware(bool bDisable);
    static bool GetDisableSoftware();
    // The properties and effects become the current ones and the batch's; queued geometry
    // is drawn by EndBatch through one pipeline.
    void StartBatch(NiActiveProperties* pkProperties, NiEffectState* pkEffects) override;
    void EndBatch() override;
    void QueueShapeForBatch(NiTriShape* pkShape) override;
    void QueueStripsForBatch(NiTriStrips* pkStrips) override;
    std::uint32_t GetBatchNodeCount() const { return static_cast<std::uint32_t>(m_kBatchNodes.size()); }
    // Files the geometry's streams for packing at the next frame start; false for geometry
    // that is not triangle-based or cannot be prepared.
    bool PreloadGeometry(NiGeometry* pkGeometry) override;
    // Packs every filed request, those sharing a vertex buffer under one lock.
    void FlushPrecache();
    std::uint32_t GetPrecacheRequestCount() const;

protected:
    bool StartFrameImpl() override;
    bool FinishFrameImpl() override;
    bool PresentFrameImpl() override;
    void ApplyCameraImpl(const NiVec3& kLocation, const NiVec3& kDirection, const NiVec3& kUp, const NiVec3& kRight,
                         const NiViewVolume& kFrustum, const NiViewRect& kPort) override;
    void ApplyScreenCameraImpl(const NiViewRect* pkPort) override;
    bool BeginUsingRenderTargetGroupImpl(NiRenderTargetGroup* pkGroup, std::uint32_t uiClearFlags) override;
    bool StopUsingRenderTargetGroupImpl() override;

private:
    // Process-wide, as SetStageLimits says.
    static std::uint32_t ms_uiStageLimitsSerial;
    static StageLimits ms_kStageLimits;
    // The one attempt at binding a group: false with the reason on a refused bind.
    bool BindTargetGroup(NiRenderTargetGroup* pkGroup, const char*& rpcReason);
    std::uint32_t CurrentTargetWidth() const;
    std::uint32_t CurrentTargetHeight() const;
    NiDX9Renderer();

    bool Initialize(const StartupParameters& kParams);
    // The requested adapter, with a usable description of the requested device type.
    bool FindAdapter(const NiDX9AdapterCatalog* pkCatalog);
    // The device of kind uiKind (already in m_uiDeviceType and m_uiBehaviorFlags), else of
    // the next lower kinds in turn.
    bool CreateDeviceFallingBack(std::uint32_t uiKind);
    // One attempt at the device type in m_uiDeviceType.
    bool TryCreateDevice();
    void CreateDefaultTargetGroup();
    void CreateStateCacheAndManagers();
    bool BuildPresentationParameters(const NiDX9DeviceDesc& kDevice, const StartupParameters& kStart,
                                     gfx::GfxPresentParams& rkParams);
    // Lowers the multisample type until the device supports it (none when nothing is), and
    // takes the highest quality of the type it supports.
    void StepDownToSupportedMultisample(std::uint32_t uiBackBufferFormat, bool bWindowed,
                                        gfx::GfxPresentParams& rkParams) const;
    // The refresh rate becomes the closest one of the adapter's mode of the back buffer's
    // format and size; false when the adapter has no such mode.
    bool MatchFullscreenMode(std::uint32_t uiBackBufferFormat, gfx::GfxPresentParams& rkParams) const;
    bool NotifyReset(bool bBeforeReset);
    // Around a reset: everything in the default pool lets go of its device objects, which
    // are made again once the device is back.
    void ReleaseDefaultPool(gfx::GfxDevice* pkDevice);
    bool RemakeDefaultPool(gfx::GfxDevice* pkDevice, const NiDX9ImplicitBufferData& kMain);
    bool ReadDeviceCaps();
    void BuildBehaviorFlagsText();
    // Lets go of every texture, stream, index buffer and target the device holds bound.
    void UnbindDeviceObjects();

    StartupParameters m_kStartup;
    bool m_bDeviceLost = false;
    std::uint32_t m_uiResetCount = 0;
    struct ResetNotification {
        ResetNotifyFunction m_pfnFunction;
        void* m_pvData;
    };
    struct LostDeviceNotification {
        LostDeviceNotifyFunction m_pfnFunction;
        void* m_pvData;
    };
    std::vector<ResetNotification> m_kResetNotifications;
    std::vector<LostDeviceNotification> m_kLostDeviceNotifications;
    std::vector<NiPointer<NiDX92DBufferData>> m_kBuffersToPresent;
    gfx::GfxMatrix4 m_kD3DView;
    gfx::GfxMatrix4 m_kD3DProjection;
    gfx::GfxMatrix4 m_kInvView;
    gfx::GfxMatrix4 m_kD3DWorld;
    gfx::GfxViewport m_kD3DPort;
    NiVec3 m_kCamRight;
    NiVec3 m_kCamUp;
    // Worked out from the rotation and scale kept with them while m_bModelCamPending.
    mutable NiVec3 m_kModelCamRight;
    mutable NiVec3 m_kModelCamUp;
    NiMat33 m_kModelRotate;
    float m_fModelScale = 1.0f;
    mutable bool m_bModelCamPending = false;
    float m_fNearDepth = 0.0f;
    float m_fDepthRange = 0.0f;
    gfx::GfxPtr<gfx::GfxDevice> m_spDevice;
    NiPointer<NiD3DStateCache> m_spRenderState;
    NiPointer<NiDX9LightManager> m_spLightManager;
    NiPointer<NiDX9VertexBufferManager> m_spVBManager;
    NiPointer<NiDX9IndexBufferManager> m_spIBManager;
    NiPointer<NiDX9GeometryGroupManager> m_spGeometryGroupManager;
    NiDX9GeometryGroup* m_pkDefaultGeometryGroup = nullptr;
    NiDX9GeometryGroup* m_pkDynamicGeometryGroup = nullptr;
    NiPointer<NiDX9TextureManager> m_spTextureManager;
    gfx::GfxCaps m_kCaps;
    gfx::GfxPresentParams m_kPresentParams;
    gfx::GfxWindowHandle m_hDeviceWindow;
    gfx::GfxWindowHandle m_hFocusWindow;
    std::uint32_t m_uiAdapter = 0;
    std::uint32_t m_uiDeviceType = 0;
    std::uint32_t m_uiBehaviorFlags = 0;
    bool m_bSWVertexProcessing = false;
    bool m_bMixedVertexProcessing = false;
    const NiDX9AdapterDesc* m_pkAdapterDesc = nullptr;
    const NiDX9DeviceDesc* m_pkDeviceDesc = nullptr;

    mutable char m_acDescription[512] = {};
    char m_acBehaviorText[32] = {};

    std::uint32_t m_uiClearColor = 0xFF808080;
    float m_fClearDepth = 1.0f;
    std::uint32_t m_uiClearStencil = 0;
    bool m_bCullSwap = false;
    float m_fFogLimit = 1.0f;

    std::uint32_t m_uiCapabilityBits = 0;
    std::uint32_t m_uiMaxBlendMatrices = 0;
    std::uint32_t m_uiMaxStreams = 0;
    std::uint32_t m_uiPixelShaderVersion = 0;
    std::uint32_t m_uiVertexShaderVersion = 0;
    bool m_bMipmapCubeMaps = false;
    bool m_bDynamicTexturesCapable = false;
    std::uint32_t m_uiMaxTargetsPerGroup = 1;
    bool m_bIndependentBitDepths = false;
    bool m_bMRTPostPixelShaderBlending = false;
    // Highest, lowest and current pixel shader versions, the same for vertex shaders, three
    // further versions and their count.
    std::uint32_t m_uiMaxPixelShaderVersion = 0;
    std::uint32_t m_uiMinPixelShaderVersion = 0;
    std::uint32_t m_uiCurrentPixelShaderVersion = 0;
    std::uint32_t m_uiMaxVertexShaderVersion = 0;
    std::uint32_t m_uiMinVertexShaderVersion = 0;
    std::uint32_t m_uiCurrentVertexShaderVersion = 0;
    std::array<std::uint32_t, 3> m_auiFurtherShaderVersions = {};
    std::uint32_t m_uiFurtherShaderVersionCount = 0;

    std::array<NiDX9TextureFormatTable, kTextureTableCount> m_akTextureFormats;
    std::uint32_t m_uiDefaultTextureFormat = NiDX9TextureFormatTable::kNoDefault;
    NiPointer<NiTexture> m_spTwoByOneTexture;

    NiPointer<NiRenderTargetGroup> m_spDefaultGroup;
    // Counted: the application may let a group go while it is still the one last bound,
    // and the renderer reads and rebinds it after that.
    NiPointer<NiRenderTargetGroup> m_spCurrentGroup;
    NiPointer<NiRenderTargetGroup> m_spCurrentOnscreenGroup;
    // Textures whose data lives in the default pool, by kind, valued by their data.
    using TextureDataMap = std::unordered_map<const NiTexture*, NiDX9TextureRendererData*>;
    TextureDataMap m_kRenderedTextures;
    TextureDataMap m_kRenderedCubeMaps;
    TextureDataMap m_kDynamicTextures;
    // Filed textures whose data was dropped for a reset, by kind, until it is rebuilt.
    std::vector<NiPointer<NiTexture>> m_kDroppedRenderedTextures;
    std::vector<NiPointer<NiTexture>> m_kDroppedRenderedCubeMaps;
    std::vector<NiPointer<NiTexture>> m_kDroppedDynamicTextures;

    NiPointer<NiD3DDefaultShader> m_spDefaultShader;
    // Not counted: a shader leaves the list when it goes.
    std::vector<NiD3DShaderInterface*> m_kShaders;
    // --- Draw paths ---
    struct BatchNode {
        NiGeometry* m_pkGeometry = nullptr;
        NiSkinPartition::Partition* m_pkPartition = nullptr;
        NiDX9GeometryBufferData* m_pkBufferData = nullptr;
    };
    struct PrecacheRequest;
    // Buffer data without a group was left on the object by a renderer that has gone and
    // holds no buffers: it is dropped, so that this renderer files the object afresh.
    void DropLeftBufferData(NiGeometryData* pkData, NiSkinInstance* pkSkin);
    void DropLeftBufferData(NiScreenTexture* pkScreenTexture);
    // The geometry's buffer data made in its group, per partition when bPartitions.
    void AddToGeometryGroup(NiGeometry* pkGeometry, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                            bool bPartitions);
    void DrawTriangles(NiGeometry* pkGeometry, bool bShape);
    void QueueForBatch(NiGeometry* pkGeometry);
    // The draw calls of one buffer data: one for a list, or one per strip of at least three
    // indices.
    void DrawBufferData(const NiDX9GeometryBufferData& kBufferData, std::uint32_t uiType, std::uint32_t uiVertices);
    void RefreshModelCamera() const;
    // The default shader's steady draw, when the shader takes it; false with nothing done.
    bool DrawSteadyShape(NiD3DDefaultShader* pkShader, NiGeometry* pkGeometry, const NiXform& kWorld,
                         NiDX9GeometryBufferData* pkBufferData);
    // DrawPrimitive's body, inline into the triangle draws of its file: for the default shader
    // the steady draw first, else the pipeline. With bCopyWorld, a pipeline draws with a copy
    // of kWorld kept in m_kCurrentWorld.
    void DrawShapePrimitive(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, const NiXform& kWorld,
                            const NiSphereBound& kBound, NiDX9GeometryBufferData* pkBufferData, bool bCopyWorld);
    // DrawPrimitive's steps on a shader of a known type (the default shader's calls are then
    // direct).
    template <class ShaderT>
    void RunShapePipeline(ShaderT* pkShader, NiGeometry* pkGeometry, NiSkinInstance* pkSkin, const NiXform& kWorld,
                          const NiSphereBound& kBound, NiDX9GeometryBufferData* pkBufferData);
    bool PrepareStreams(NiDX9GeometryBufferData* pkBufferData, NiGeometryData* pkData,
                        NiSkinPartition::Partition* pkPartition, NiD3DShaderVertexLayout* pkLayout);
    bool PrecacheGeometryBuffers(NiGeometry* pkGeometry, NiGeometryData* pkData, NiD3DShaderVertexLayout* pkLayout);
    bool PrecacheSkinPartitions(NiGeometry* pkGeometry, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                NiD3DShaderVertexLayout* pkLayout);
    void FileRequest(PrecacheRequest* pkRequest);
    void RemovePrecacheRequests(const NiGeometryData* pkData, const NiSkinPartition* pkPartition);
    void FreePrecacheRequests();
    static void ReleaseStaticArrays(NiGeometryData* pkData, NiSkinInstance* pkSkin);

    NiXform m_kCurrentWorld;
    NiSphereBound m_kCurrentBound;
    NiActiveProperties* m_pkBatchProperties = nullptr;
    NiEffectState* m_pkBatchEffects = nullptr;
    NiPointer<NiD3DShaderInterface> m_spBatchShader;
    std::vector<BatchNode> m_kBatchNodes;
    // Buffers in the order of their first request, each with its chain of requests.
    std::vector<std::pair<gfx::GfxVertexBuffer*, PrecacheRequest*>> m_kPrecache;

    // Window to group; the device window maps to the default group.
    std::map<std::uint64_t, NiPointer<NiRenderTargetGroup>> m_kWindowGroups;

    // Made on the first screen-texture draw; holds the screen texture's texturing property
    // only while it is drawn.
    NiPointer<NiActiveProperties> m_spScreenProperties;
    NiDX9ImmediateScratch m_kImmediateScratch;
};
