#pragma once
// A rendering device: frame, state, resources and draws, in the operations the renderer
// uses. Every call answers a result; only kResultOk is success. A state, transform, format
// or stage number the layer does not know is answered with kResultInvalidCall, never used
// as an index. Objects handed out through pointer-to-pointer arguments carry a reference
// for the caller.
//
// Every device keeps its state in the one GfxDeviceState it holds here. The render, stage and
// sampler states, set and read thousands of times a frame, are answered here without a
// virtual call; a device that watches their setting (to log it) asks for that when made.

#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <span>

namespace gfx {

class GfxBaseTexture;
class GfxCapsLimiter;
class GfxCubeTexture;
class GfxIndexBuffer;
class GfxPixelProgram;
class GfxSurface;
class GfxTexture;
class GfxVertexBuffer;
class GfxVertexDeclaration;
class GfxVertexProgram;
class GfxVolumeTexture;

class GfxDevice : public GfxRefCounted {
public:
    // Caps of the device, lowered by the limiter it was made through (if any).
    GfxResult GetDeviceCaps(GfxCaps& caps);
    // Called by GfxCapsLimiter on the devices it makes; keeps a reference.
    void SetCapsLimiter(GfxCapsLimiter* limiter);

    // Frame.
    // kResultOk, kResultDeviceLost (nothing can be done yet) or kResultDeviceNotReset (Reset now).
    virtual GfxResult TestCooperativeLevel() = 0;
    virtual GfxResult BeginScene() = 0;
    virtual GfxResult EndScene() = 0;
    // Shows the whole back buffer.
    virtual GfxResult Present() = 0;
    // Fails while any default-pool resource other than the device's own surfaces is alive.
    virtual GfxResult Reset(GfxPresentParams& params) = 0;
    // Clears `count` rectangles (all of the viewport when 0) of the render target (kClearTarget,
    // colour as packed ARGB), depth buffer (kClearZBuffer) and stencil buffer (kClearStencil).
    virtual GfxResult Clear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags, std::uint32_t color, float z,
                            std::uint32_t stencil) = 0;
    virtual GfxResult SetViewport(const GfxViewport& viewport) = 0;
    virtual GfxResult GetViewport(GfxViewport& viewport) = 0;

    // Fixed-function transforms (kTransform... slots, TransformWorldMatrix(n)).
    virtual GfxResult SetTransform(std::uint32_t transform, const GfxMatrix4& matrix) = 0;
    virtual GfxResult GetTransform(std::uint32_t transform, GfxMatrix4& matrix) = 0;

    // States (kRs..., kTss..., kSamp... numbers). Samplers are 0..15 and, for vertex programs,
    // kVertexSampler0 onwards (kMaxVertexSamplers of them), for states and textures alike.
    GfxResult SetRenderState(std::uint32_t state, std::uint32_t value) {
        if (m_bWatchesStates) [[unlikely]] {
            const GfxResult watched = OnStateSet(kWatchedRenderState, 0, state, value);
            if (Failed(watched)) return watched;
        }
        return m_kState.SetRenderState(state, value);
    }
    GfxResult GetRenderState(std::uint32_t state, std::uint32_t& value) const {
        return m_kState.GetRenderState(state, value);
    }
    GfxResult SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
        if (m_bWatchesStates) [[unlikely]] {
            const GfxResult watched = OnStateSet(kWatchedStageState, stage, state, value);
            if (Failed(watched)) return watched;
        }
        return m_kState.SetTextureStageState(stage, state, value);
    }
    GfxResult GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) const {
        return m_kState.GetTextureStageState(stage, state, value);
    }
    GfxResult SetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t value) {
        if (m_bWatchesStates) [[unlikely]] {
            const GfxResult watched = OnStateSet(kWatchedSamplerState, sampler, state, value);
            if (Failed(watched)) return watched;
        }
        return m_kState.SetSamplerState(sampler, state, value);
    }
    GfxResult GetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t& value) const {
        return m_kState.GetSamplerState(sampler, state, value);
    }
    virtual GfxResult SetTexture(std::uint32_t stage, GfxBaseTexture* texture) = 0;
    virtual GfxResult GetTexture(std::uint32_t stage, GfxBaseTexture** texture) = 0;

    // Vertex format: a flexible-vertex-format code or a declaration, whichever was set last.
    virtual GfxResult SetFvf(std::uint32_t fvf) = 0;
    virtual GfxResult GetFvf(std::uint32_t& fvf) = 0;
    // `elements` ends with an element of stream kDeclEndStream.
    virtual GfxResult CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration) = 0;
    virtual GfxResult SetVertexDeclaration(GfxVertexDeclaration* declaration) = 0;
    virtual GfxResult GetVertexDeclaration(GfxVertexDeclaration** declaration) = 0;

    // Shader programs and their constants (registers of four floats, four integers or one boolean).
    // A program is made of its token stream (GfxShaderTokens.h) given with its length; reading
    // stops at the end token and never passes the span. A stream that fails its checks gives
    // kResultInvalidCall and no object.
    virtual GfxResult CreateVertexShader(std::span<const std::uint32_t> tokens, GfxVertexProgram** program) = 0;
    virtual GfxResult CreatePixelShader(std::span<const std::uint32_t> tokens, GfxPixelProgram** program) = 0;
    // The form for a stream known by its start alone: it is taken up to its first token of the
    // end token's value (at most kShaderMaxTokens tokens). Prefer the span form wherever the
    // length is known (a file's size).
    GfxResult CreateVertexShader(const std::uint32_t* tokens, GfxVertexProgram** program);
    GfxResult CreatePixelShader(const std::uint32_t* tokens, GfxPixelProgram** program);
    virtual GfxResult SetVertexShader(GfxVertexProgram* program) = 0;
    virtual GfxResult GetVertexShader(GfxVertexProgram** program) = 0;
    virtual GfxResult SetPixelShader(GfxPixelProgram* program) = 0;
    virtual GfxResult GetPixelShader(GfxPixelProgram** program) = 0;
    virtual GfxResult SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) = 0;
    virtual GfxResult SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
    virtual GfxResult SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
    virtual GfxResult SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;

    // Geometry sources and draws.
    virtual GfxResult SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t offset,
                                      std::uint32_t stride) = 0;
    virtual GfxResult SetIndices(GfxIndexBuffer* buffer) = 0;
    virtual GfxResult DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;
    virtual GfxResult DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                           std::uint32_t vertexCount, std::uint32_t startIndex,
                                           std::uint32_t primitiveCount) = 0;

    // Fixed-function lighting.
    virtual GfxResult SetLight(std::uint32_t index, const GfxLight& light) = 0;
    virtual GfxResult LightEnable(std::uint32_t index, bool enable) = 0;
    virtual GfxResult SetMaterial(const GfxMaterial& material) = 0;
    virtual GfxResult SetSoftwareVertexProcessing(bool software) = 0;
    virtual bool GetSoftwareVertexProcessing() = 0;

    // Surfaces and targets.
    virtual GfxResult GetBackBuffer(std::uint32_t index, GfxSurface** surface) = 0;
    virtual GfxResult SetRenderTarget(std::uint32_t index, GfxSurface* surface) = 0;
    virtual GfxResult GetRenderTarget(std::uint32_t index, GfxSurface** surface) = 0;
    virtual GfxResult SetDepthStencilSurface(GfxSurface* surface) = 0;
    virtual GfxResult GetDepthStencilSurface(GfxSurface** surface) = 0;
    // Copies (and scales) between surfaces; null rectangles mean whole surfaces.
    virtual GfxResult StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                  const GfxRect* destinationRect, std::uint32_t filter) = 0;
    // Copies a system-memory texture into a default-pool texture of the same shape.
    virtual GfxResult UpdateTexture(GfxBaseTexture* source, GfxBaseTexture* destination) = 0;

    // An estimate of the texture memory left, in bytes, rounded to the nearest MB.
    virtual std::uint32_t GetAvailableTextureMem() = 0;

    // Resources. Levels 0 asks for the whole mipmap chain.
    virtual GfxResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                    std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                    GfxTexture** texture) = 0;
    virtual GfxResult CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                        std::uint32_t format, std::uint32_t pool, GfxCubeTexture** texture) = 0;
    virtual GfxResult CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                          std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                          std::uint32_t pool, GfxVolumeTexture** texture) = 0;
    virtual GfxResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                         std::uint32_t pool, GfxVertexBuffer** buffer) = 0;
    virtual GfxResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                        std::uint32_t pool, GfxIndexBuffer** buffer) = 0;
    virtual GfxResult CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                                std::uint32_t multiSample, std::uint32_t quality, bool discard,
                                                GfxSurface** surface) = 0;

protected:
    enum WatchedState : std::uint32_t { kWatchedRenderState, kWatchedStageState, kWatchedSamplerState };

    // `caps` and `behaviourFlags` size the state; `watchesStates` routes every render, stage
    // and sampler state set through OnStateSet first.
    GfxDevice(const GfxCaps& caps, std::uint32_t behaviourFlags, bool watchesStates = false);
    ~GfxDevice() override;

    virtual GfxResult ReadDeviceCaps(GfxCaps& caps) = 0;
    // Called before a watched set is checked; a failure is answered instead of the set.
    // `unit` is the stage or sampler (0 for render states).
    virtual GfxResult OnStateSet(WatchedState kind, std::uint32_t unit, std::uint32_t state, std::uint32_t value);

    GfxDeviceState m_kState;

private:
    GfxCapsLimiter* m_pkCapsLimiter = nullptr;
    bool m_bWatchesStates;
};

}  // namespace gfx
