#pragma once
// The abstract renderer every draw of the engine goes through. There is one at a time,
// reached through GetRenderer.
//
// The non-virtual operations keep the frame state machine and call the concrete
// renderer's operation only in the state that allows it:
//   frame:            0 idle --StartFrame--> 1 open --FinishFrame--> 2 finished --PresentFrame--> 0
//   off-screen frame: 0 --StartOffScreenFrame--> 1 --FinishOffScreenFrame--> 0, only while
//                     the frame state is 0, and the frame moves only while it is 0;
//   render targets:   a group is begun and stopped inside an open frame of either kind,
//                     never twice without a stop, holding the render lock in between.
// A call in the wrong state, or a concrete operation that answers false, changes nothing.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/renderer/Ni2DBuffer.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/texture/NiTexture.h"

#include <cstdint>

class NiAccumulator;
class NiActiveProperties;
class NiCamera;
class NiDepthStencilBuffer;
class NiDynamicEffect;
class NiDynamicTexture;
class NiEffectState;
class NiGeometry;
class NiGeometryData;
class NiLines;
class NiMaterialProperty;
class NiPalette;
class NiParticles;
class NiPixelData;
class NiRenderTargetGroup;
class NiRenderedCubeMap;
class NiRenderedTexture;
class NiRgb;
class NiRgba;
class NiScreenTexture;
class NiSkinInstance;
class NiSkinPartition;
class NiSourceCubeMap;
class NiSourceTexture;
class NiTexelFormat;
class NiTriShape;
class NiTriStrips;
class NiVec3;
class NiViewRect;
class NiViewVolume;

class NiRenderer : public NiObject {
public:
    NI_DECLARE_TYPE

    // Clear flags, ORed.
    static constexpr std::uint32_t CLEAR_BACKBUFFER = 1;
    static constexpr std::uint32_t CLEAR_STENCIL = 2;
    static constexpr std::uint32_t CLEAR_ZBUFFER = 4;
    static constexpr std::uint32_t CLEAR_ALL = 7;

    // Capability bits, ORed.
    static constexpr std::uint32_t CAPS_HARDWARESKINNING = 2;
    static constexpr std::uint32_t CAPS_NONPOW2_CONDITIONAL_TEXT = 4;
    static constexpr std::uint32_t CAPS_NONPOW2_TEXT = 8;

    enum FrameState : std::int32_t { FRAMESTATE_IDLE = 0, FRAMESTATE_INSIDE_FRAME = 1, FRAMESTATE_WAITING_FOR_DISPLAY = 2 };

    static NiRenderer* GetRenderer() { return ms_pkRenderer; }
    // The engine's shut-down forgets the renderer even if it is still alive.
    static void ClearRendererPointer() { ms_pkRenderer = nullptr; }

    // Makes this the global renderer.
    NiRenderer();
    ~NiRenderer() override;

    // --- Frame state machine --------------------------------------------------------------
    bool StartFrame();
    bool FinishFrame();
    bool PresentFrame();
    bool StartOffScreenFrame();
    bool FinishOffScreenFrame();
    // False outside an open frame, while a group is in use, for a null group (with a
    // developer message) and when the concrete renderer cannot bind the group.
    bool BeginUsingRenderTargetGroup(NiRenderTargetGroup* pkGroup, std::uint32_t uiClearFlags);
    bool BeginUsingDefaultRenderTargetGroup(std::uint32_t uiClearFlags);
    bool StopUsingRenderTargetGroup();
    bool IsRenderTargetGroupActive() const { return m_bRenderTargetGroupActive; }
    std::int32_t GetFrameState() const { return m_eFrameState; }
    std::int32_t GetOffScreenFrameState() const { return m_iOffScreenFrameState; }
    std::uint32_t GetFrameID() const { return m_uiFrameCount; }
    // Something may be drawn now: a frame of either kind is open and a group is in use.
    // Inline: every immediate draw asks.
    bool IsDrawing() const {
        return (m_eFrameState == FRAMESTATE_INSIDE_FRAME || m_iOffScreenFrameState == 1) && m_bRenderTargetGroupActive;
    }

    // The camera's place, axes, view volume and viewport, passed on only while IsDrawing.
    void SetCamera(const NiCamera* pkCamera);
    // Screen-space drawing set-up, passed on only while IsDrawing.
    void ApplyScreenCamera(const NiViewRect* pkPort);

    // x / width and 1 - y / height of colour buffer 0 of the active group; false when
    // there is no active group or the buffer has no area.
    bool PixelToNormalized(std::uint32_t uiX, std::uint32_t uiY, float& rfU, float& rfV) const;

    void SetDrawAccumulator(NiAccumulator* pkAccumulator);
    NiAccumulator* GetDrawAccumulator() const;

    NiActiveProperties* GetCurrentProperties() const { return m_pkCurrentProperties; }
    NiEffectState* GetCurrentEffects() const { return m_pkCurrentEffects; }

    // --- Locks ----------------------------------------------------------------------------
    // The render lock brackets the use of a render-target group (alone) and the concrete
    // renderer's device work; its first take and last release call OnOuterLockTaken and
    // OnOuterLockReleased. The data lock guards geometry data waiting to be packed, the
    // texture lock texture data. LockRenderer takes the render lock and then the data
    // lock; UnlockRenderer leaves them in the opposite order.
    void LockRenderer();
    void UnlockRenderer();
    void LockData() { m_kDataLock.Lock(); }
    void UnlockData() { m_kDataLock.Unlock(); }
    void LockTextures() { m_kTextureLock.Lock(); }
    void UnlockTextures() { m_kTextureLock.Unlock(); }
    const NiEngineLock& GetRenderLock() const { return m_kRenderLock; }
    const NiEngineLock& GetDataLock() const { return m_kDataLock; }
    const NiEngineLock& GetTextureLock() const { return m_kTextureLock; }

    // Engine objects let the renderer forget its data of them as they die; each does
    // nothing without a renderer.
    static void DropGeometryDataOf(NiGeometryData* pkData);
    static void DropMaterialDataOf(NiMaterialProperty* pkMaterial);
    static void DropEffectDataOf(NiDynamicEffect* pkEffect);
    static void DropScreenTextureDataOf(NiScreenTexture* pkScreenTexture);
    static void DropSkinPartitionDataOf(NiSkinPartition* pkPartition);
    static void DropSkinInstanceDataOf(NiSkinInstance* pkSkin);

    // How to free the data a renderer leaves on engine objects when it goes: the geometry
    // buffer data of geometry, skin partitions and screen textures (false, keeping it, while a
    // group still holds it), and a skin's data. The objects own it, so one dying after the
    // renderer frees it through these; the renderer sets them.
    struct LeftDataRelease {
        bool (*m_pfnBufferData)(void* pvData) = nullptr;
        void (*m_pfnSkinInstance)(NiSkinInstance& kSkin) = nullptr;
    };
    static void SetLeftDataRelease(const LeftDataRelease& kRelease) { ms_kLeftDataRelease = kRelease; }
    static const LeftDataRelease& GetLeftDataRelease() { return ms_kLeftDataRelease; }

    // --- What the concrete renderer implements -------------------------------------------
    virtual const char* DescribeDevice() const = 0;
    virtual std::uint32_t GetCapabilityBits() const = 0;
    virtual void SetClearDepth(float fDepth) = 0;
    virtual float GetClearDepth() const = 0;
    virtual void SetClearColorRGBA(const NiRgba& kColor) = 0;
    // Alpha becomes 1.
    virtual void SetClearColorRGB(const NiRgb& kColor) = 0;
    virtual void GetClearColor(NiRgba& rkColor) const = 0;
    virtual void SetClearStencil(std::uint32_t uiStencil) = 0;
    virtual std::uint32_t GetClearStencil() const = 0;
    // The count within GetMaxTargetsPerGroup, every buffer with renderer data, sizes and
    // bit depths in agreement.
    virtual bool CheckTargetGroupUsable(NiRenderTargetGroup* pkGroup) = 0;
    // The depth buffer at least as large and of a compatible format.
    virtual bool CheckDepthBufferMatches(Ni2DBuffer* pkColor, NiDepthStencilBuffer* pkDepth) = 0;
    virtual NiRenderTargetGroup* GetMainTargetGroup() = 0;
    // The group of the last successful BeginUsingRenderTargetGroupImpl.
    virtual NiRenderTargetGroup* GetActiveTargetGroup() const = 0;
    virtual NiDepthStencilBuffer* GetScreenDepthStencilBuffer() = 0;
    virtual Ni2DBuffer* GetScreenColorBuffer() = 0;
    virtual const NiTexelFormat* ChooseTexturePixelFormat(const NiTexturePrefs& kPrefs) = 0;
    // Null when no format fits.
    virtual const NiTexelFormat* ChooseDepthStencilFormat(const NiTexelFormat* pkColorFormat,
                                                          std::uint32_t uiDepthBits, std::uint32_t uiStencilBits) = 0;
    // 32 depth bits and 8 stencil bits.
    virtual const NiTexelFormat* ChooseDepthStencilFormatDefault(const NiTexelFormat* pkColorFormat);
    virtual std::uint32_t GetMaxTargetsPerGroup() const = 0;
    virtual bool AllowsMixedTargetBitDepths() const = 0;
    // A source texture gets its renderer data at once when it has none; false for null
    // and for a texture without data that is not a source texture.
    virtual bool PreloadTexture(NiTexture* pkTexture) = 0;
    // How many of the largest mipmap levels texture data leaves out.
    virtual bool SetSkippedMipLevels(std::uint32_t uiCount) = 0;
    virtual std::uint32_t GetSkippedMipLevels() const = 0;
    // Builds the geometry's renderer data ahead of drawing; the base builds nothing.
    virtual bool PreloadGeometry(NiGeometry* pkGeometry);
    virtual void DropGeometryData(NiGeometryData* pkData) = 0;
    virtual void DropMaterialData(NiMaterialProperty* pkMaterial) = 0;
    virtual void DropEffectData(NiDynamicEffect* pkEffect) = 0;
    virtual void DropScreenTextureData(NiScreenTexture* pkScreenTexture) = 0;
    virtual void DropSkinPartitionData(NiSkinPartition* pkPartition) = 0;
    virtual void DropSkinInstanceData(NiSkinInstance* pkSkin) = 0;
    virtual bool DropTextureData(NiTexture* pkTexture) = 0;
    // Every texture of the global texture list, from its head.
    virtual bool DropAllTextureData() = 0;
    // A new image of colour buffer 0 of the current on-screen group: the whole buffer, or
    // the rectangle (its right and bottom edges included) cut at the buffer's edges; null
    // when the rectangle starts outside the buffer or the pixels cannot be read.
    virtual NiPixelData* ReadTargetPixels(const NiPixelRect* pkRect) = 0;
    // A null source rectangle is the whole source.
    virtual bool FastCopy(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect,
                          std::uint32_t uiX, std::uint32_t uiY) = 0;
    virtual bool Copy(Ni2DBuffer* pkSource, Ni2DBuffer* pkDest, const NiPixelRect* pkSourceRect,
                      const NiPixelRect* pkDestRect, Ni2DBuffer::CopyFilter eFilter) = 0;
    virtual bool GetCullSwap() const = 0;
    virtual bool SetCullSwap(bool bSwap) = 0;
    virtual float GetFogLimit() const = 0;
    virtual void SetFogLimit(float fLimit) = 0;
    // Nothing calls it; kept for a concrete renderer's own use.
    virtual bool ReservedHook(void* pvArgument);
    virtual bool BuildSourceTextureData(NiSourceTexture* pkTexture) = 0;
    virtual bool BuildRenderedTextureData(NiRenderedTexture* pkTexture) = 0;
    virtual bool BuildSourceCubeMapData(NiSourceCubeMap* pkCubeMap) = 0;
    virtual bool BuildRenderedCubeMapData(NiRenderedCubeMap* pkCubeMap) = 0;
    virtual bool BuildDynamicTextureData(NiDynamicTexture* pkTexture) = 0;
    virtual void BuildPaletteData(NiPalette* pkPalette) = 0;
    // A depth/stencil surface of the format for the buffer; false for other buffers or no format.
    virtual bool BuildDepthStencilData(Ni2DBuffer* pkBuffer, const NiTexelFormat* pkFormat) = 0;
    // The texels and their row pitch; null with pitch 0 when the data is missing, already
    // locked or the lock fails.
    virtual void* LockDynamicTexture(NiTexture::RendererData* pkData, std::uint32_t& ruiPitch) = 0;
    virtual bool UnLockDynamicTexture(NiTexture::RendererData* pkData) = 0;

protected:
    // A draw that brings its own states makes them the current ones for its length.
    void SetCurrentStates(NiActiveProperties* pkProperties, NiEffectState* pkEffects) {
        m_pkCurrentProperties = pkProperties;
        m_pkCurrentEffects = pkEffects;
    }
    // The render lock alone, with the outer-lock hooks.
    void LockRenderLock();
    void UnlockRenderLock();
    virtual void OnOuterLockTaken() {}
    virtual void OnOuterLockReleased() {}
    virtual bool StartFrameImpl() = 0;
    virtual bool FinishFrameImpl() = 0;
    virtual bool PresentFrameImpl() = 0;
    // A rectangle in 0..1 with y upwards, or null for the whole targets.
    virtual void ClearTargets(const NiViewRect* pkRect, std::uint32_t uiClearFlags) = 0;
    // Where the camera stands, its direction, up and right vectors, its view volume and
    // its viewport.
    virtual void ApplyCameraImpl(const NiVec3& kLocation, const NiVec3& kDirection, const NiVec3& kUp,
                                 const NiVec3& kRight, const NiViewVolume& kFrustum, const NiViewRect& kPort) = 0;
    virtual void ApplyScreenCameraImpl(const NiViewRect* pkPort) = 0;
    virtual bool BeginUsingRenderTargetGroupImpl(NiRenderTargetGroup* pkGroup, std::uint32_t uiClearFlags) = 0;
    virtual bool StopUsingRenderTargetGroupImpl() = 0;

public:
    // Batching. The base draws each queued geometry at once while drawing is possible;
    // a concrete renderer may collect them instead.
    virtual void StartBatch(NiActiveProperties* pkProperties, NiEffectState* pkEffects) {
        m_pkCurrentProperties = pkProperties;
        m_pkCurrentEffects = pkEffects;
    }
    virtual void EndBatch() {}
    // The geometry's states become the current ones; drawn at once while IsDrawing.
    virtual void QueueShapeForBatch(NiTriShape* pkShape);
    virtual void QueueStripsForBatch(NiTriStrips* pkStrips);
    virtual void DrawTriShape(NiTriShape* pkShape) = 0;
    virtual void DrawTriStrips(NiTriStrips* pkStrips) = 0;
    virtual void DrawParticles(NiParticles* pkParticles) = 0;
    virtual void DrawLines(NiLines* pkLines) = 0;
    virtual void DrawScreenTexture(NiScreenTexture* pkScreenTexture) = 0;

    void DescribeFields(NiDescription& kLines) const override;

protected:
    // The base rule of the queue operations: the geometry's states become the current
    // ones, and the answer says whether to draw it at once.
    bool QueueForBatch(NiActiveProperties* pkProperties, NiEffectState* pkEffects);

private:
    NiPointer<NiAccumulator> m_spAccumulator;
    // Not counted: the geometry being drawn holds them.
    NiActiveProperties* m_pkCurrentProperties = nullptr;
    NiEffectState* m_pkCurrentEffects = nullptr;
    NiEngineLock m_kRenderLock;
    NiEngineLock m_kDataLock;
    NiEngineLock m_kTextureLock;
    std::int32_t m_eFrameState = FRAMESTATE_IDLE;
    std::int32_t m_iOffScreenFrameState = 0;
    std::uint32_t m_uiFrameCount = 0;
    bool m_bRenderTargetGroupActive = false;

    // True when the release freed the buffer data; the caller empties its slot.
    static bool FreeLeftBufferData(void* pvData);

    static NiRenderer* ms_pkRenderer;
    static LeftDataRelease ms_kLeftDataRelease;
};
