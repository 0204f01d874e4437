#pragma once
// The device on OpenGL 3.3. Its back buffer is a framebuffer object (multisampled when asked,
// resolved before read-back and present); a windowed device blits it into its window's area
// at present, a headless one keeps it. Intervals: immediate is swap interval 0, one to four
// are 1 to 4.
//
// Every target keeps its rows top first (row 0 is the top row); only present turns the picture
// over for the window. Targets are bound through framebuffers cached by their attachments.
//
// Resources: 2D and cube textures (GlTexture.h), volume textures (GlVolumeTexture.h),
// depth/stencil surfaces, vertex and index buffers (GlBuffer.h); each default-pool one is
// counted in the device state, and Reset answers kResultInvalidCall while any is alive. Draws
// without shader programs draw as the fixed-function pipeline would, through programs
// generated per state key (FfKey.h, FfProgramCache.h), and the render states OpenGL has
// natively: cull, depth, depth bias, stencil, blending, fill and colour mask. A state never set
// reads 0; where 0 is no valid value (compare, blend, fill, stencil operations) it applies as
// Direct3D's default, while cull 0 culls nothing and ZEnable, ZWriteEnable and
// ColorWriteEnable are taken as given.
//
// Shader programs: vertex programs 1.1 to 3.0 and pixel programs 1.1 to 2.0, checked whole
// when made (GfxShaderStream.h) and translated to GLSL per draw variant (GfxBytecodeTranslator.h,
// GlShaderProgramCache.h). A draw with one program and not the other uses the generated
// fixed-function stage for the missing one; under a pixel program stage s's texture is on
// sampler s, and the vertex stage feeds the coordinates of every stage. A vertex program's oT<n>
// feeds fixed-function stage n.
//
// Device loss: a full-screen device whose window is minimised or, on a desktop, loses the focus
// (the offscreen and dummy drivers give no focus to lose), or one told SimulateLoss, answers
// kResultDeviceLost from TestCooperativeLevel, then kResultDeviceNotReset once usable again
// until a Reset succeeds; Present answers kResultDeviceLost meanwhile.

#include "platform/gfx/FfKey.h"
#include "platform/gfx/FfUniforms.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/gl/GlVertexLayout.h"
#include "platform/gfx/gl/GlSurface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gfx {

class GlContext;
class GlSurface;
class GlSystem;
struct GlFunctions;
class FfProgramCache;
class GlShaderProgramCache;
struct GlFfProgram;
struct GlLinkedProgram;

class GlDevice final : public GfxDevice {
public:
    // `params` is completed (size from the window when 0, back-buffer count) on success.
    static GfxResult Create(GlSystem* system, std::uint32_t behaviourFlags, GfxPresentParams& params,
                            GfxDevice** device);

    // For the surfaces: copies `rect` of an image into `pixels`, rows top first.
    GfxResult ReadAttachment(const GlAttachment& image, const GfxRect& rect, std::uint32_t format,
                             std::vector<std::uint8_t>& pixels);
    // For the resources: the context made current, or null when it is lost.
    const GlFunctions* Current();
    // For the textures: whether DXT blocks go up compressed (else they are decoded).
    bool UploadsCompressed() const;
    void OnResourceCreated(std::uint32_t pool) { m_kState.OnResourceCreated(pool); }
    void OnResourceDestroyed(std::uint32_t pool) { m_kState.OnResourceDestroyed(pool); }
    // Deleting an image also drops the framebuffers that hold it.
    void DeleteTexture(std::uint32_t name);
    void DeleteRenderbuffer(const GlAttachment& image);
    void DeleteBuffer(std::uint32_t name, bool mapped);

    // Test hook: the device is lost until TestCooperativeLevel has said so once.
    void SimulateLoss() { m_bSimulatedLoss = true; }
    // What GetAvailableTextureMem answers (OpenGL does not tell); 512 MB unless set.
    void SetAvailableTextureMem(std::uint32_t bytes) { m_uiAvailableTextureMem = bytes; }
    std::uint32_t GetAvailableTextureMem() override { return m_uiAvailableTextureMem; }
    // Fixed-function programs compiled so far (refused ones included).
    std::uint32_t CompiledProgramCount() const;
    // Why the last shader program was refused (empty after one was made).
    const std::string& LastShaderError() const { return m_kShaderError; }
    // For the programs: drops what was linked with the program of `serial`.
    void ForgetShader(std::uint64_t serial);

    GfxResult TestCooperativeLevel() override;
    GfxResult BeginScene() override;
    GfxResult EndScene() override;
    GfxResult Present() override;
    GfxResult Reset(GfxPresentParams& params) override;
    GfxResult Clear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags, std::uint32_t color, float z,
                    std::uint32_t stencil) override;
    GfxResult SetViewport(const GfxViewport& viewport) override;
    GfxResult GetViewport(GfxViewport& viewport) override;
    GfxResult SetTransform(std::uint32_t transform, const GfxMatrix4& matrix) override;
    GfxResult GetTransform(std::uint32_t transform, GfxMatrix4& matrix) override;
    GfxResult SetTexture(std::uint32_t stage, GfxBaseTexture* texture) override;
    GfxResult GetTexture(std::uint32_t stage, GfxBaseTexture** texture) override;
    GfxResult SetFvf(std::uint32_t fvf) override;
    GfxResult GetFvf(std::uint32_t& fvf) override;
    GfxResult CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration) override;
    GfxResult SetVertexDeclaration(GfxVertexDeclaration* declaration) override;
    GfxResult GetVertexDeclaration(GfxVertexDeclaration** declaration) override;
    using GfxDevice::CreatePixelShader;
    using GfxDevice::CreateVertexShader;
    GfxResult CreateVertexShader(std::span<const std::uint32_t> tokens, GfxVertexProgram** program) override;
    GfxResult CreatePixelShader(std::span<const std::uint32_t> tokens, GfxPixelProgram** program) override;
    GfxResult SetVertexShader(GfxVertexProgram* program) override;
    GfxResult GetVertexShader(GfxVertexProgram** program) override;
    GfxResult SetPixelShader(GfxPixelProgram* program) override;
    GfxResult GetPixelShader(GfxPixelProgram** program) override;
    GfxResult SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
    GfxResult SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    GfxResult SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    GfxResult SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
    GfxResult SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    GfxResult SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
    GfxResult SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t offset,
                              std::uint32_t stride) override;
    GfxResult SetIndices(GfxIndexBuffer* buffer) override;
    GfxResult DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
    GfxResult DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                   std::uint32_t vertexCount, std::uint32_t startIndex,
                                   std::uint32_t primitiveCount) override;
    GfxResult SetLight(std::uint32_t index, const GfxLight& light) override;
    GfxResult LightEnable(std::uint32_t index, bool enable) override;
    GfxResult SetMaterial(const GfxMaterial& material) override;
    GfxResult SetSoftwareVertexProcessing(bool software) override;
    bool GetSoftwareVertexProcessing() override;
    GfxResult GetBackBuffer(std::uint32_t index, GfxSurface** surface) override;
    GfxResult SetRenderTarget(std::uint32_t index, GfxSurface* surface) override;
    GfxResult GetRenderTarget(std::uint32_t index, GfxSurface** surface) override;
    GfxResult SetDepthStencilSurface(GfxSurface* surface) override;
    GfxResult GetDepthStencilSurface(GfxSurface** surface) override;
    GfxResult StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                          const GfxRect* destinationRect, std::uint32_t filter) override;
    GfxResult UpdateTexture(GfxBaseTexture* source, GfxBaseTexture* destination) override;
    GfxResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                            std::uint32_t format, std::uint32_t pool, GfxTexture** texture) override;
    GfxResult CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                std::uint32_t pool, GfxCubeTexture** texture) override;
    GfxResult CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                                  std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                  GfxVolumeTexture** texture) override;
    GfxResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, std::uint32_t pool,
                                 GfxVertexBuffer** buffer) override;
    GfxResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                GfxIndexBuffer** buffer) override;
    GfxResult CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                        std::uint32_t multiSample, std::uint32_t quality, bool discard,
                                        GfxSurface** surface) override;

protected:
    GfxResult ReadDeviceCaps(GfxCaps& caps) override;

private:
    GlDevice(GlSystem* system, std::uint32_t behaviourFlags, std::unique_ptr<GlContext> context);
    ~GlDevice() override;

    // Checks `params`, takes the window's size for 0, and (re)builds the framebuffers.
    GfxResult BuildFramebuffers(GfxPresentParams& params);
    void DestroyFramebuffers();
    // Where the back buffer goes in the window's drawable, in OpenGL's bottom-up pixels.
    bool WindowArea(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;
    // The multisampled back buffer resolved into the single-sampled one; returns the
    // framebuffer to read from.
    std::uint32_t ResolvedFramebuffer();
    // The framebuffer to read colour image `image` through: the back buffer resolved, any other
    // image its cached framebuffer; 0 when that cannot be made.
    std::uint32_t ColorFramebufferToRead(const GlAttachment& image);
    // Brings the OpenGL state of `groups` (kState... bits) up to date: kResultDeviceLost when the
    // context is lost, kResultInvalidCall when the targets cannot be drawn into together.
    GfxResult ApplyState(std::uint32_t groups);
    // The framebuffer of the bound render targets and depth target; 0 when incomplete.
    std::uint32_t DrawFramebuffer();
    void ApplyRenderStates(const GlFunctions& gl);
    // The framebuffer drawing into these images, made on first use.
    std::uint32_t FramebufferFor(const GlAttachment* colors, std::uint32_t colorCount, const GlAttachment& depth,
                                 bool depthHasStencil);
    void ForgetImage(const GlAttachment& image);
    // Takes the dirty marks of `groups`, moving the uniform serials and the key's staleness.
    std::uint32_t TakeDirty(std::uint32_t groups);
    // Binds streams, indices, the stages' textures and the program for a draw; false when the
    // vertex format cannot be read or the program not built.
    bool PrepareDraw(const GlFunctions& gl);
    // The part of PrepareDraw for a draw with shader programs.
    bool PrepareProgramDraw(const GlFunctions& gl, const GlVertexLayout& layout);
    // Binds the texture of stage (sampler) `unit` when one is set.
    void BindTextureOf(const GlFunctions& gl, std::uint32_t unit);
    // Checks and keeps a program's code; the GLSL of its plainest variant must compile.
    template <typename Program>
    GfxResult MakeShader(std::span<const std::uint32_t> tokens, bool pixel, Program** program);
    // Binds a stage's texture on its unit and gives the unit's sampler object the stage's
    // sampler states when they changed.
    void BindStageTexture(const GlFunctions& gl, std::uint32_t unit, std::uint32_t target, std::uint32_t name,
                          std::uint8_t swizzle);
    // Whether a full-screen device's window is minimised or out of focus (see Device loss above).
    bool IsAway() const;
    // Checks a texture's size, usage, format and pool; levels 0 becomes the whole chain.
    GfxResult CheckTextureRequest(std::uint32_t width, std::uint32_t height, std::uint32_t& levels, std::uint32_t usage,
                                  std::uint32_t format, std::uint32_t pool, std::uint32_t use) const;
    template <typename Texture, typename Interface>
    GfxResult MakeTexture(const GfxSurfaceDesc& top, std::uint32_t levels, Interface** texture);

    // Four colour images and the depth image (empty ones have name 0).
    struct CachedFramebuffer {
        std::array<GlAttachment, kMaxRenderTargets + 1> m_akImages;
        std::uint32_t m_uiName = 0;
    };
    std::vector<CachedFramebuffer> m_kFramebuffers;
    std::uint32_t m_uiDrawFramebuffer = 0;
    std::uint32_t m_uiVertexArray = 0;
    // One sampler object per unit, so a texture bound on two stages samples each with its own
    // states; what each was last given: filters (magnify, minify, mip), the three addressing
    // modes, the border colour and the swizzle it was stored for.
    static constexpr std::uint32_t kSamplerValues = 8;
    std::array<std::uint32_t, kSamplerSlots> m_auiSamplers = {};
    std::array<std::array<std::uint32_t, kSamplerValues>, kSamplerSlots> m_aauiAppliedSampler = {};
    std::unique_ptr<FfProgramCache> m_spPrograms;
    std::unique_ptr<GlShaderProgramCache> m_spShaderPrograms;
    GlLinkedProgram* m_pkLinked = nullptr;
    std::uint64_t m_uiShaderSerial = 0;
    // Move whenever a constant file changes; programs upload a file when theirs differs.
    static constexpr std::uint32_t kVertexConstants = 0;
    static constexpr std::uint32_t kPixelConstants = 1;
    std::uint64_t m_auiConstantSerials[2] = {1, 1};
    std::string m_kShaderError;
    // The key and program of the last draw, found again only when a state they read changed.
    FfKey m_kKey{};
    GlFfProgram* m_pkProgram = nullptr;
    bool m_bKeyStale = true;
    GlVertexLayout m_kLayout;
    bool m_bLayoutValid = false;
    FfUniforms m_kUniforms;
    FfSerials m_kSerials = {1, 1, 1, 1, 1, 1};
    bool m_bSimulatedLoss = false;
    bool m_bNeedsReset = false;
    std::uint32_t m_uiAvailableTextureMem = 512u * 1024u * 1024u;

    GlSystem* m_pkSystem;
    std::unique_ptr<GlContext> m_spContext;
    GfxPresentParams m_kParams;
    std::uint32_t m_uiSamples = 1;

    // OpenGL names: the drawing framebuffer and its renderbuffers, and the single-sampled
    // framebuffer a multisampled back buffer resolves into.
    std::uint32_t m_uiFramebuffer = 0;
    std::uint32_t m_uiColorBuffer = 0;
    std::uint32_t m_uiDepthBuffer = 0;
    std::uint32_t m_uiResolveFramebuffer = 0;
    std::uint32_t m_uiResolveBuffer = 0;

    std::unique_ptr<GlSurface> m_spBackBuffer;
    std::unique_ptr<GlSurface> m_spDepthStencil;
};

}  // namespace gfx
