/*
 * Stands in for a real renderer by combining a call log, switchable answers and remembered
 * arguments. Draw operations and the frame and target-group hooks append to m_kCalls, while plain
 * getters, the lock hooks and several build operations leave no entry there. A test sets the
 * public result fields first, drives the object through its NiRenderer interface, then reads the
 * log and the captured values. The screen buffers come from a main group built in the constructor,
 * which is separate from the active group that the begin hook sets.
 */
#pragma once
// A renderer for engine tests: implements every operation of NiRenderer, records the
// calls that reach it by name, and answers what the test sets. It draws nothing.
//
// Header only, so that only the test programs that include it depend on the engine core.

#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"
#include "engine/core/renderer/NiRenderTargetGroup.h"
#include "engine/core/renderer/NiRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// A buffer surface that answers the pixel format it was given (null: none).
class RecordingBufferData : public Ni2DBuffer::RendererData {
public:
    // Only the address is kept, so the format must outlive this object. The static format from
    // SurfaceFormat() does; one passed through BuildDepthStencilData is the caller's to keep
    // alive.
    explicit RecordingBufferData(const NiTexelFormat* pkFormat) : m_pkFormat(pkFormat) {}
    const NiTexelFormat* GetPixelFormat() const override { return m_pkFormat; }

private:
    const NiTexelFormat* m_pkFormat;
};

// A Record call added to or taken from an override changes the sequence in m_kCalls, so the log
// entries are as much a part of what this class offers to tests as its return values.
class RecordingRenderer : public NiRenderer {
public:
    // The format of the recorded surfaces.
    static const NiTexelFormat* SurfaceFormat() { return &NiTexelFormat::R8G8B8A8; }

    // A main group of one `uiWidth` x `uiHeight` colour buffer and a depth buffer.
    explicit RecordingRenderer(std::uint32_t uiWidth = 640, std::uint32_t uiHeight = 480) {
        // The group is made first because both buffers are attached to it; its single target slot
        // is index 0.
        m_spMainGroup = NiRenderTargetGroup::Create(1, this);
        m_spMainGroup->SetTarget(Ni2DBuffer::Create(uiWidth, uiHeight, new RecordingBufferData(SurfaceFormat())), 0);
        // The depth buffer answers the colour format too. Nothing here picks a depth format,
        // whatever bits are asked for.
        m_spMainGroup->SetDepthTarget(
            NiDepthStencilBuffer::Create(uiWidth, uiHeight, new RecordingBufferData(SurfaceFormat())));
    }

    // The calls in the order they arrived: "StartFrameImpl", "DrawTriShape" and so on.
    std::vector<std::string> m_kCalls;
    // What the frame and group operations answer.
    bool m_bStartFrameResult = true;
    bool m_bFinishFrameResult = true;
    bool m_bPresentFrameResult = true;
    // False makes the begin hook stop right after its log entry: the active group and the last
    // clear flags keep their values.
    bool m_bBeginGroupResult = true;
    bool m_bStopGroupResult = true;
    std::uint32_t m_uiMaxTargetsPerGroup = 4;
    // Whether source textures get renderer data.
    bool m_bBuildTextures = true;
    // Zero both before the first clear and after a clear with no flags; a ClearTargets entry in
    // m_kCalls tells the two apart.
    std::uint32_t m_uiLastClearFlags = 0;
    NiRgba m_kClearColor{0.5f, 0.5f, 0.5f, 1.0f};
    // Render-lock nesting seen by the bracket hooks.
    std::uint32_t m_uiOuterLocksTaken = 0;
    // Equals m_uiOuterLocksTaken once each lock seen by the hooks has been released.
    std::uint32_t m_uiOuterLocksReleased = 0;
    // Addresses for comparison only: they keep nothing alive, and a null argument is stored as a
    // null entry.
    std::vector<const void*> m_kDropped;
    // What ReadTargetPixels answers, and whether it was last asked for a rectangle.
    NiPointer<NiPixelData> m_spTargetPixels;
    bool m_bLastReadHadRect = false;

    NiRenderTargetGroup* GetMainGroup() const { return m_spMainGroup; }
    void Record(const char* pcCall) { m_kCalls.emplace_back(pcCall); }

    const char* DescribeDevice() const override { return "Recording renderer"; }
    std::uint32_t GetCapabilityBits() const override { return CAPS_NONPOW2_TEXT; }
    // Unlike the colour setters, the depth and stencil setters add nothing to m_kCalls; a test
    // sees their effect through the getters.
    void SetClearDepth(float fDepth) override { m_fClearDepth = fDepth; }
    float GetClearDepth() const override { return m_fClearDepth; }
    void SetClearColorRGBA(const NiRgba& kColor) override {
        Record("SetClearColorRGBA");
        m_kClearColor = kColor;
    }
    void SetClearColorRGB(const NiRgb& kColor) override {
        Record("SetClearColorRGB");
        // The alpha set earlier survives: after RGBA (0, 0, 0, 0.25), setting RGB (1, 0, 0) leaves
        // (1, 0, 0, 0.25).
        m_kClearColor = NiRgba(kColor.r, kColor.g, kColor.b, m_kClearColor.a);
    }
    void GetClearColor(NiRgba& rkColor) const override { rkColor = m_kClearColor; }
    void SetClearStencil(std::uint32_t uiStencil) override { m_uiClearStencil = uiStencil; }
    std::uint32_t GetClearStencil() const override { return m_uiClearStencil; }
    bool CheckTargetGroupUsable(NiRenderTargetGroup*) override { return true; }
    bool CheckDepthBufferMatches(Ni2DBuffer*, NiDepthStencilBuffer*) override { return true; }
    NiRenderTargetGroup* GetMainTargetGroup() override { return m_spMainGroup; }
    // Null until a begin succeeds; the main group is not active by default.
    NiRenderTargetGroup* GetActiveTargetGroup() const override { return m_pkActiveGroup; }
    // The screen buffers are those of the main group, even while another group is active.
    NiDepthStencilBuffer* GetScreenDepthStencilBuffer() override { return m_spMainGroup->GetDepthTarget(); }
    Ni2DBuffer* GetScreenColorBuffer() override { return m_spMainGroup->GetTarget(0); }
    const NiTexelFormat* ChooseTexturePixelFormat(const NiTexturePrefs&) override { return SurfaceFormat(); }
    const NiTexelFormat* ChooseDepthStencilFormat(const NiTexelFormat*, std::uint32_t uiDepthBits,
                                                  std::uint32_t uiStencilBits) override {
        // The requested sizes become part of the entry, so a request for 24 and 8 bits reads
        // "ChooseDepthStencilFormat 24 8". They do not affect the format returned.
        m_kCalls.push_back("ChooseDepthStencilFormat " + std::to_string(uiDepthBits) + " " +
                           std::to_string(uiStencilBits));
        return SurfaceFormat();
    }
    std::uint32_t GetMaxTargetsPerGroup() const override { return m_uiMaxTargetsPerGroup; }
    bool AllowsMixedTargetBitDepths() const override { return false; }
    bool PreloadTexture(NiTexture* pkTexture) override { return pkTexture != nullptr; }
    bool SetSkippedMipLevels(std::uint32_t uiCount) override {
        m_uiSkippedMipLevels = uiCount;
        return true;
    }
    std::uint32_t GetSkippedMipLevels() const override { return m_uiSkippedMipLevels; }
    void DropGeometryData(NiGeometryData* pkData) override { Dropped("DropGeometryData", pkData); }
    void DropMaterialData(NiMaterialProperty* pkMaterial) override { Dropped("DropMaterialData", pkMaterial); }
    void DropEffectData(NiDynamicEffect* pkEffect) override { Dropped("DropEffectData", pkEffect); }
    void DropScreenTextureData(NiScreenTexture* pkScreen) override { Dropped("DropScreenTextureData", pkScreen); }
    void DropSkinPartitionData(NiSkinPartition* pkPartition) override {
        Dropped("DropSkinPartitionData", pkPartition);
    }
    void DropSkinInstanceData(NiSkinInstance* pkSkin) override { Dropped("DropSkinInstanceData", pkSkin); }
    bool DropTextureData(NiTexture* pkTexture) override {
        // The address is noted before the data is cleared. A null texture is recorded as well and
        // still gets true.
        Dropped("DropTextureData", pkTexture);
        if (pkTexture) pkTexture->SetRendererData(nullptr);
        return true;
    }
    bool DropAllTextureData() override {
        // Clears every texture on the list, whichever renderer supplied its data. The next link is
        // read after the clearing, so SetRendererData must leave the list as it is. Nothing goes
        // into m_kCalls or m_kDropped.
        for (NiTexture* pkTexture = NiTexture::GetListHead(); pkTexture; pkTexture = pkTexture->GetListNext()) {
            pkTexture->SetRendererData(nullptr);
        }
        return true;
    }
    // A new copy of m_spTargetPixels for every read, so that a reader that does not let
    // go of it leaks; null when the test set none.
    NiPixelData* ReadTargetPixels(const NiPixelRect* pkRect) override {
        Record("ReadTargetPixels");
        // Remembers only that a rectangle came, not its bounds; the image returned is the same
        // either way.
        m_bLastReadHadRect = pkRect != nullptr;
        return m_spTargetPixels ? new NiPixelData(*m_spTargetPixels) : nullptr;
    }
    bool FastCopy(Ni2DBuffer*, Ni2DBuffer*, const NiPixelRect*, std::uint32_t, std::uint32_t) override {
        Record("FastCopy");
        return true;
    }
    bool Copy(Ni2DBuffer*, Ni2DBuffer*, const NiPixelRect*, const NiPixelRect*, Ni2DBuffer::CopyFilter) override {
        Record("Copy");
        return true;
    }
    bool GetCullSwap() const override { return m_bCullSwap; }
    bool SetCullSwap(bool bSwap) override {
        m_bCullSwap = bSwap;
        return true;
    }
    float GetFogLimit() const override { return m_fFogLimit; }
    void SetFogLimit(float fLimit) override { m_fFogLimit = fLimit; }
    // Only the answer follows the flag; no renderer data is attached to the texture here.
    bool BuildSourceTextureData(NiSourceTexture*) override { return m_bBuildTextures; }
    bool BuildRenderedTextureData(NiRenderedTexture*) override { return false; }
    bool BuildSourceCubeMapData(NiSourceCubeMap*) override { return false; }
    bool BuildRenderedCubeMapData(NiRenderedCubeMap*) override { return false; }
    bool BuildDynamicTextureData(NiDynamicTexture*) override { return false; }
    void BuildPaletteData(NiPalette*) override {}
    bool BuildDepthStencilData(Ni2DBuffer* pkBuffer, const NiTexelFormat* pkFormat) override {
        Record("BuildDepthStencilData");
        // The attempt is already logged, so a call refused for a null buffer or format still shows
        // in m_kCalls, and a buffer passed with a null format keeps its data.
        if (!pkFormat || !pkBuffer) return false;
        pkBuffer->SetRendererData(new RecordingBufferData(pkFormat));
        return true;
    }
    void* LockDynamicTexture(NiTexture::RendererData*, std::uint32_t& ruiPitch) override {
        // A null pointer with a zero pitch means that no lock was made, which agrees with
        // UnLockDynamicTexture answering false.
        ruiPitch = 0;
        return nullptr;
    }
    bool UnLockDynamicTexture(NiTexture::RendererData*) override { return false; }
    void DrawTriShape(NiTriShape* pkShape) override { Drawn("DrawTriShape", pkShape); }
    void DrawTriStrips(NiTriStrips* pkStrips) override { Drawn("DrawTriStrips", pkStrips); }
    void DrawParticles(NiParticles* pkParticles) override { Drawn("DrawParticles", pkParticles); }
    void DrawLines(NiLines* pkLines) override { Drawn("DrawLines", pkLines); }
    void DrawScreenTexture(NiScreenTexture* pkScreen) override { Drawn("DrawScreenTexture", pkScreen); }

    // The objects handed to the draw operations, in order.
    std::vector<const void*> m_kDrawn;
    // The last camera applied: location, direction, up and right.
    NiVec3 m_akCamera[4];

protected:
    // Counted and not logged, so locking around an operation does not disturb the sequence in
    // m_kCalls.
    void OnOuterLockTaken() override { ++m_uiOuterLocksTaken; }
    void OnOuterLockReleased() override { ++m_uiOuterLocksReleased; }
    bool StartFrameImpl() override {
        Record("StartFrameImpl");
        return m_bStartFrameResult;
    }
    bool FinishFrameImpl() override {
        Record("FinishFrameImpl");
        return m_bFinishFrameResult;
    }
    bool PresentFrameImpl() override {
        Record("PresentFrameImpl");
        return m_bPresentFrameResult;
    }
    void ClearTargets(const NiViewRect*, std::uint32_t uiClearFlags) override {
        Record("ClearTargets");
        m_uiLastClearFlags = uiClearFlags;
    }
    void ApplyCameraImpl(const NiVec3& kLocation, const NiVec3& kDirection, const NiVec3& kUp, const NiVec3& kRight,
                         const NiViewVolume&, const NiViewRect&) override {
        Record("ApplyCameraImpl");
        // The slots follow the parameter order. The view volume and view rectangle are not kept,
        // and ApplyScreenCameraImpl leaves this array untouched.
        m_akCamera[0] = kLocation;
        m_akCamera[1] = kDirection;
        m_akCamera[2] = kUp;
        m_akCamera[3] = kRight;
    }
    void ApplyScreenCameraImpl(const NiViewRect*) override { Record("ApplyScreenCameraImpl"); }
    bool BeginUsingRenderTargetGroupImpl(NiRenderTargetGroup* pkGroup, std::uint32_t uiClearFlags) override {
        Record("BeginUsingRenderTargetGroupImpl");
        if (!m_bBeginGroupResult) return false;
        m_pkActiveGroup = pkGroup;
        // Goes through the same hook as a direct clear, so a successful begin logs two entries,
        // BeginUsingRenderTargetGroupImpl and then ClearTargets, and updates m_uiLastClearFlags.
        ClearTargets(nullptr, uiClearFlags);
        return true;
    }
    bool StopUsingRenderTargetGroupImpl() override {
        Record("StopUsingRenderTargetGroupImpl");
        return m_bStopGroupResult;
    }

private:
    void Dropped(const char* pcCall, const void* pvObject) {
        Record(pcCall);
        m_kDropped.push_back(pvObject);
    }
    // Pushing to both lists keeps them in step: counting only the draw entries of m_kCalls, the
    // third one belongs to the third address in m_kDrawn.
    void Drawn(const char* pcCall, const void* pvObject) {
        Record(pcCall);
        m_kDrawn.push_back(pvObject);
    }

    NiPointer<NiRenderTargetGroup> m_spMainGroup;
    // Not owned, so whoever begins a group must keep it alive for as long as it may be asked for
    // here.
    NiRenderTargetGroup* m_pkActiveGroup = nullptr;
    float m_fClearDepth = 1.0f;
    std::uint32_t m_uiClearStencil = 0;
    std::uint32_t m_uiSkippedMipLevels = 0;
    bool m_bCullSwap = false;
    float m_fFogLimit = 0.0f;
};

}  // namespace test_support
