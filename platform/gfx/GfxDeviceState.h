#pragma once
// The state of one device: everything the renderer sets and reads back between draws, checked
// and kept in flat arrays indexed by the known state numbers. Every device keeps its state
// here, so devices answer each set and get alike and differ only in how they draw.
//
// A number the layer does not know, a stage, sampler, stream, light or register past the
// fixed capacities, and a resource of another device are answered with kResultInvalidCall
// and change nothing. States never set read 0; transforms read the identity.
//
// Each change marks its group dirty (a set to the value already held marks nothing); the
// device applies the dirty groups it draws with and takes their marks.
//
// Bound resources are held with a reference, except the device's own back buffer and
// automatic depth/stencil surface, whose references count on the device itself.

#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gfx {

class GfxBaseTexture;
class GfxDevice;
class GfxIndexBuffer;
class GfxPixelProgram;
class GfxResource;
class GfxSurface;
class GfxVertexBuffer;
class GfxVertexDeclaration;
class GfxVertexProgram;

// Groups of state with one dirty mark each.
enum GfxStateGroup : std::uint32_t {
    kStateRenderStates = 1u << 0,
    kStateStageStates = 1u << 1,
    kStateSamplerStates = 1u << 2,
    kStateTransforms = 1u << 3,
    kStateLights = 1u << 4,
    kStateMaterial = 1u << 5,
    kStateViewport = 1u << 6,
    kStateTextures = 1u << 7,
    kStateStreams = 1u << 8,
    kStateIndices = 1u << 9,
    kStateVertexFormat = 1u << 10,
    kStatePrograms = 1u << 11,
    kStateVertexConstants = 1u << 12,
    kStatePixelConstants = 1u << 13,
    kStateTargets = 1u << 14,
    kStateAll = (1u << 15) - 1,
};

// Lights a device keeps, enabled or not: every index the renderer's light manager hands out.
inline constexpr std::uint32_t kMaxLights = 4096;
// One past the highest render, texture-stage and sampler state number.
inline constexpr std::uint32_t kRenderStateSlots = kRsBlendOpAlpha + 1;
inline constexpr std::uint32_t kStageStateSlots = kTssConstant + 1;
inline constexpr std::uint32_t kSamplerStateSlots = kSampDMapOffset + 1;
// Where a sampler keeps its state and texture: the pixel samplers 0..15, then the vertex
// samplers. kSamplerSlots for a number that names no sampler.
inline constexpr std::uint32_t kSamplerSlots = kMaxSamplers + kMaxVertexSamplers;
constexpr std::uint32_t SamplerSlot(std::uint32_t sampler) {
    if (sampler < kMaxSamplers) return sampler;
    const std::uint32_t vertex = sampler - kVertexSampler0;
    return vertex < kMaxVertexSamplers ? kMaxSamplers + vertex : kSamplerSlots;
}
constexpr std::uint32_t SamplerOfSlot(std::uint32_t slot) {
    return slot < kMaxSamplers ? slot : kVertexSampler0 + (slot - kMaxSamplers);
}
// View, projection, eight texture transforms and the world matrices.
inline constexpr std::uint32_t kTransformSlotView = 0;
inline constexpr std::uint32_t kTransformSlotProjection = 1;
inline constexpr std::uint32_t kTransformSlotTexture0 = 2;
inline constexpr std::uint32_t kTransformSlotWorld = kTransformSlotTexture0 + (kTransformTexture7 - kTransformTexture0 + 1);
inline constexpr std::uint32_t kTransformSlots = kTransformSlotWorld + (kTransformWorldLast - kTransformWorld + 1);

struct GfxStreamBinding {
    GfxPtr<GfxVertexBuffer> m_spBuffer;
    std::uint32_t m_uiOffset = 0;
    std::uint32_t m_uiStride = 0;
};

class GfxDeviceState {
public:
    // `device` is the owner: only its resources can be bound. The caps give the render-target
    // count and the vertex float registers (8192 under software vertex processing when the
    // caps name none, else 256).
    GfxDeviceState(GfxDevice* device, const GfxCaps& caps, std::uint32_t behaviourFlags);
    ~GfxDeviceState();
    GfxDeviceState(const GfxDeviceState&) = delete;
    GfxDeviceState& operator=(const GfxDeviceState&) = delete;

    // The device's own surfaces (either may be null), bound as render target 0 and the depth
    // target; the viewport becomes the whole back buffer.
    void AttachOwnSurfaces(GfxSurface* backBuffer, GfxSurface* depthStencil);
    bool IsOwnSurface(const GfxSurface* surface) const;
    // Unbinds every resource and forgets the own surfaces.
    void ReleaseBindings();
    // What a device reset clears: bindings, states, transforms, lights, vertex format and the
    // scene. Attach the new own surfaces afterwards.
    void Reset();

    // Resources of the device's default pool alive now, its own surfaces not counted: a reset
    // waits until they are all released. Every resource of the device reports its making and
    // its end here.
    void OnResourceCreated(std::uint32_t pool) { m_uiLiveDefaultPool += pool == kPoolDefault ? 1 : 0; }
    void OnResourceDestroyed(std::uint32_t pool) {
        if (pool == kPoolDefault && m_uiLiveDefaultPool > 0) --m_uiLiveDefaultPool;
    }
    std::uint32_t GetLiveDefaultPoolResources() const { return m_uiLiveDefaultPool; }

    std::uint32_t GetDirtyGroups() const { return m_uiDirty; }
    // Marks groups whose device objects changed under them (a target's framebuffer rebuilt).
    void MarkDirty(std::uint32_t groups) { m_uiDirty |= groups; }
    // The marks of `groups` that were set; they are cleared.
    std::uint32_t TakeDirtyGroups(std::uint32_t groups);

    GfxResult BeginScene();
    GfxResult EndScene();
    bool InScene() const { return m_bInScene; }

    GfxResult SetViewport(const GfxViewport& viewport);
    const GfxViewport& GetViewport() const { return m_kViewport; }

    GfxResult SetTransform(std::uint32_t transform, const GfxMatrix4& matrix);
    GfxResult GetTransform(std::uint32_t transform, GfxMatrix4& matrix) const;

    GfxResult SetRenderState(std::uint32_t state, std::uint32_t value) {
        if (state >= kRenderStateSlots || !s_abKnownRenderStates[state]) return kResultInvalidCall;
        Store(m_auiRenderStates[state], value, kStateRenderStates);
        return kResultOk;
    }
    GfxResult GetRenderState(std::uint32_t state, std::uint32_t& value) const {
        if (state >= kRenderStateSlots || !s_abKnownRenderStates[state]) return kResultInvalidCall;
        value = m_auiRenderStates[state];
        return kResultOk;
    }
    GfxResult SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
        if (stage >= kMaxTextureStages || state >= kStageStateSlots || !s_abKnownStageStates[state]) {
            return kResultInvalidCall;
        }
        Store(m_aauiStageStates[stage][state], value, kStateStageStates);
        return kResultOk;
    }
    // Unchecked reads for the draw path; the numbers are the layer's own constants.
    std::uint32_t RenderState(std::uint32_t state) const { return m_auiRenderStates[state]; }
    std::uint32_t StageState(std::uint32_t stage, std::uint32_t state) const { return m_aauiStageStates[stage][state]; }
    GfxResult GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) const {
        if (stage >= kMaxTextureStages || state >= kStageStateSlots || !s_abKnownStageStates[state]) {
            return kResultInvalidCall;
        }
        value = m_aauiStageStates[stage][state];
        return kResultOk;
    }
    GfxResult SetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t value) {
        const std::uint32_t slot = SamplerSlot(sampler);
        if (slot >= kSamplerSlots || state - 1u >= kSamplerStateSlots - 1u) return kResultInvalidCall;
        Store(m_aauiSamplerStates[slot][state], value, kStateSamplerStates);
        return kResultOk;
    }
    GfxResult GetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t& value) const {
        const std::uint32_t slot = SamplerSlot(sampler);
        if (slot >= kSamplerSlots || state - 1u >= kSamplerStateSlots - 1u) return kResultInvalidCall;
        value = m_aauiSamplerStates[slot][state];
        return kResultOk;
    }

    GfxResult SetTexture(std::uint32_t stage, GfxBaseTexture* texture);
    GfxResult GetTexture(std::uint32_t stage, GfxBaseTexture** texture) const;
    GfxBaseTexture* Texture(std::uint32_t sampler) const {
        const std::uint32_t slot = SamplerSlot(sampler);
        return slot < kSamplerSlots ? m_aspTextures[slot].Get() : nullptr;
    }

    // A format code clears the declaration; a declaration clears the format code.
    GfxResult SetFvf(std::uint32_t fvf);
    std::uint32_t GetFvf() const { return m_uiFvf; }
    GfxResult SetVertexDeclaration(GfxVertexDeclaration* declaration);
    GfxResult GetVertexDeclaration(GfxVertexDeclaration** declaration) const;
    GfxVertexDeclaration* Declaration() const { return m_spDeclaration.Get(); }

    GfxResult SetVertexShader(GfxVertexProgram* program);
    GfxResult GetVertexShader(GfxVertexProgram** program) const;
    GfxResult SetPixelShader(GfxPixelProgram* program);
    GfxResult GetPixelShader(GfxPixelProgram** program) const;

    // Registers of four floats, four integers or one boolean.
    GfxResult SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count);
    GfxResult SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    GfxResult SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    GfxResult SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count);
    GfxResult SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    GfxResult SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    // The register files as they are, for the draw path; float and integer registers are four
    // values each. The vertex float file has VertexFloatRegisters() registers.
    const float* VertexFloats() const { return m_kVertexFloat.data(); }
    std::uint32_t VertexFloatRegisters() const { return static_cast<std::uint32_t>(m_kVertexFloat.size() / 4); }
    const std::int32_t* VertexInts() const { return m_aiVertexInt.data(); }
    const std::int32_t* VertexBools() const { return m_aiVertexBool.data(); }
    const float* PixelFloats() const { return m_afPixelFloat.data(); }
    const std::int32_t* PixelInts() const { return m_aiPixelInt.data(); }
    const std::int32_t* PixelBools() const { return m_aiPixelBool.data(); }
    GfxVertexProgram* VertexProgram() const { return m_spVertexProgram.Get(); }
    GfxPixelProgram* PixelProgram() const { return m_spPixelProgram.Get(); }
    // Component `component` of a float register, 0 outside the file.
    float GetVertexShaderConstantF(std::uint32_t index, std::uint32_t component) const;
    float GetPixelShaderConstantF(std::uint32_t index, std::uint32_t component) const;

    GfxResult SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t offset, std::uint32_t stride);
    const GfxStreamBinding& GetStream(std::uint32_t stream) const { return m_akStreams[stream < kMaxStreams ? stream : 0]; }
    GfxResult SetIndices(GfxIndexBuffer* buffer);
    GfxIndexBuffer* Indices() const { return m_spIndices.Get(); }

    // Draw checks: inside a scene, a known primitive type, the sources bound and the range
    // inside them.
    GfxResult CheckDrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) const;
    GfxResult CheckDrawIndexedPrimitive(std::uint32_t type, std::uint32_t startIndex, std::uint32_t primitiveCount) const;

    GfxResult SetLight(std::uint32_t index, const GfxLight& light);
    GfxResult LightEnable(std::uint32_t index, bool enable);
    bool IsLightEnabled(std::uint32_t index) const { return index < kMaxLights && m_abLightEnabled[index]; }
    // The lowest enabled light indices, in order, at most `capacity`; returns how many.
    std::uint32_t FirstEnabledLights(std::uint32_t* indices, std::uint32_t capacity) const;
    const GfxLight& Light(std::uint32_t index) const { return m_akLights[index < kMaxLights ? index : 0]; }
    GfxResult SetMaterial(const GfxMaterial& material);
    const GfxMaterial& GetMaterial() const { return m_kMaterial; }

    // Only a device made for mixed vertex processing can switch.
    GfxResult SetSoftwareVertexProcessing(bool software);
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }

    GfxResult GetBackBuffer(std::uint32_t index, GfxSurface** surface) const;
    // Target 0 cannot be emptied; setting it makes the viewport its whole surface.
    GfxResult SetRenderTarget(std::uint32_t index, GfxSurface* surface);
    GfxResult GetRenderTarget(std::uint32_t index, GfxSurface** surface) const;
    GfxSurface* RenderTarget(std::uint32_t index) const { return index < kMaxRenderTargets ? m_apkRenderTargets[index] : nullptr; }
    GfxResult SetDepthStencilSurface(GfxSurface* surface);
    GfxResult GetDepthStencilSurface(GfxSurface** surface) const;
    GfxSurface* DepthTarget() const { return m_pkDepthTarget; }
    // Clear checks: rectangles given when counted, known flags, and a depth target (with
    // stencil bits) for depth (stencil) clears.
    GfxResult CheckClear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags) const;

private:
    template <typename T>
    void Store(T& slot, const T& value, std::uint32_t group) {
        if (slot != value) {
            slot = value;
            m_uiDirty |= group;
        }
    }
    void HoldTarget(GfxSurface*& slot, GfxSurface* surface);
    bool IsMine(const GfxResource* resource) const;

    static const std::array<bool, kRenderStateSlots> s_abKnownRenderStates;
    static const std::array<bool, kStageStateSlots> s_abKnownStageStates;

    GfxDevice* m_pkDevice;
    std::uint32_t m_uiBehaviourFlags;
    std::uint32_t m_uiRenderTargetCount;
    std::uint32_t m_uiDirty = kStateAll;
    std::uint32_t m_uiLiveDefaultPool = 0;
    bool m_bInScene = false;
    bool m_bSoftwareVertexProcessing = false;

    std::array<std::uint32_t, kRenderStateSlots> m_auiRenderStates = {};
    std::array<std::array<std::uint32_t, kStageStateSlots>, kMaxTextureStages> m_aauiStageStates = {};
    std::array<std::array<std::uint32_t, kSamplerStateSlots>, kSamplerSlots> m_aauiSamplerStates = {};
    std::array<GfxMatrix4, kTransformSlots> m_akTransforms;
    std::array<GfxLight, kMaxLights> m_akLights;
    std::array<bool, kMaxLights> m_abLightEnabled = {};
    std::uint32_t m_uiEnabledLights = 0;
    GfxMaterial m_kMaterial;
    GfxViewport m_kViewport;

    std::array<GfxPtr<GfxBaseTexture>, kSamplerSlots> m_aspTextures;
    std::array<GfxStreamBinding, kMaxStreams> m_akStreams;
    GfxPtr<GfxIndexBuffer> m_spIndices;
    std::uint32_t m_uiFvf = 0;
    GfxPtr<GfxVertexDeclaration> m_spDeclaration;
    GfxPtr<GfxVertexProgram> m_spVertexProgram;
    GfxPtr<GfxPixelProgram> m_spPixelProgram;

    std::vector<float> m_kVertexFloat;
    std::array<std::int32_t, 16 * 4> m_aiVertexInt = {};
    std::array<std::int32_t, 16> m_aiVertexBool = {};
    std::array<float, 224 * 4> m_afPixelFloat = {};
    std::array<std::int32_t, 16 * 4> m_aiPixelInt = {};
    std::array<std::int32_t, 16> m_aiPixelBool = {};

    GfxSurface* m_pkBackBuffer = nullptr;
    GfxSurface* m_pkOwnDepthStencil = nullptr;
    std::array<GfxSurface*, kMaxRenderTargets> m_apkRenderTargets = {};
    GfxSurface* m_pkDepthTarget = nullptr;
};

}  // namespace gfx
