/*
 * Carries out a Direct3D-style device on OpenGL 3.3. Setters only record into m_kState, which
 * marks groups of state dirty. A draw checks its arguments, ApplyState binds the targets and sends
 * viewport and render states, and PrepareDraw sets up vertex inputs, program, textures and
 * uniforms. TakeDirty turns the marks into serial numbers from which the uniform code can tell
 * what changed. The back buffer is the device's own renderbuffer with its rows top first, which
 * Present resolves and blits upside down into the window. All OpenGL work needs the context
 * current, so entry points ask for that first.
 */
#include "platform/gfx/gl/GlDevice.h"

#include "platform/gfx/GfxBytecodeTranslator.h"
#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/GfxPixelProgram.h"
#include "platform/gfx/GfxVertexDeclaration.h"
#include "platform/gfx/GfxVertexProgram.h"
#include "platform/gfx/gl/FfProgramCache.h"
#include "platform/gfx/gl/GlBuffer.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlFormats.h"
#include "platform/gfx/gl/GlShader.h"
#include "platform/gfx/gl/GlShaderProgramCache.h"
#include "platform/gfx/gl/GlSurface.h"
#include "platform/gfx/gl/GlSystem.h"
#include "platform/gfx/gl/GlTexture.h"
#include "platform/gfx/gl/GlVertexLayout.h"
#include "platform/gfx/gl/GlVolumeTexture.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/PlatformWindowSdl.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace gfx {

namespace {

// Colour images a framebuffer holds; the depth image follows them in CachedFramebuffer.
constexpr std::uint32_t kColorImages = kMaxRenderTargets;
// Colour images take the indices below kMaxRenderTargets, so the depth image is the last entry of
// the array.
constexpr std::uint32_t kDepthImage = kMaxRenderTargets;

// A value not listed waits for one refresh of the display.
int SwapIntervalOf(std::uint32_t presentationInterval) {
    switch (presentationInterval) {
    case kPresentIntervalImmediate: return 0;
    case kPresentIntervalTwo: return 2;
    case kPresentIntervalThree: return 3;
    case kPresentIntervalFour: return 4;
    default: return 1;
    }
}

// Hands a resource whose storage has just been made to the caller, or releases it when
// making the storage failed.
template <typename Made, typename Interface>
GfxResult HandOver(Made* made, GfxResult created, Interface** out) {
    // On failure `out` is not written, so it keeps the null that the create methods put there
    // before they call this.
    if (Failed(created)) {
        made->Release();
        return created;
    }
    *out = made;
    return kResultOk;
}

// Decides between the depth-stencil and the depth-only attachment point. An unknown format counts
// as having no stencil.
bool HasStencil(std::uint32_t format) {
    const GfxFormatInfo* info = FindFormatInfo(format);
    return info && info->m_ucStencilBits > 0;
}

// The back buffer counts a reset takes, as the system's device creation does.
constexpr std::uint32_t kMaxBackBuffers = 3;

// Whether `system` makes a `width` by `height` image of `format` for `use`, sampled as
// `multiSample` asks; a multisampled image has quality level 0 only.
bool CanMakeImage(const GlSystem& system, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                  std::uint32_t use, std::uint32_t multiSample, std::uint32_t quality) {
    // The size must be at least 1 by 1 and within the texture limits. SamplesOf answers 0 for a
    // sample type the system does not offer, which refuses the image.
    const GfxCaps& caps = system.HalCaps();
    return width != 0 && height != 0 && width <= caps.m_uiMaxTextureWidth && height <= caps.m_uiMaxTextureHeight &&
           system.Supports(format, use) && system.SamplesOf(multiSample) != 0 &&
           (multiSample == kMultisampleNone || quality == 0);
}

// OpenGL's sample count for storage: 0 for a single-sampled image.
GLsizei StorageSamples(std::uint32_t samples) { return samples > 1 ? static_cast<GLsizei>(samples) : 0; }

// A new renderbuffer of `format`, left bound.
GLuint MakeRenderbuffer(const GlFunctions& gl, GLsizei samples, std::uint32_t format, GLsizei width, GLsizei height) {
    // The format lookup below is used without a null check, so `format` must have passed
    // GlSystem::Supports, as the callers see to. Errors of the allocation are left for the caller
    // to fetch with glGetError.
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, FindGlFormat(format)->m_eInternalFormat, width, height);
    return name;
}

// Rectangles that do not meet give one whose left is not below its right, or whose top is not
// below its bottom, and the caller has to test for that. For example, columns 0 to 10 and 20 to 30
// give left 20 and right 10.
GfxRect Intersection(const GfxRect& a, const GfxRect& b) {
    return {std::max(a.m_iLeft, b.m_iLeft), std::max(a.m_iTop, b.m_iTop), std::min(a.m_iRight, b.m_iRight),
            std::min(a.m_iBottom, b.m_iBottom)};
}

// Values not listed become GL_LEQUAL, 0 included, which is why the stencil function handles 0
// before it calls this.
GLenum CompareOf(std::uint32_t value) {
    switch (value) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    case kCmpAlways: return GL_ALWAYS;
    default: return GL_LEQUAL;
    }
}

// `unset` is the factor for a value not listed; it differs between source and destination.
GLenum BlendOf(std::uint32_t value, GLenum unset) {
    switch (value) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case kBlendBlendFactor: return GL_CONSTANT_COLOR;
    case kBlendInvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return unset;
    }
}

struct BlendPair {
    GLenum m_eSource;
    GLenum m_eDestination;
};

// A source factor of both (inverse) source alpha sets the destination factor as well.
BlendPair BlendPairOf(std::uint32_t source, std::uint32_t destination) {
    if (source == kBlendBothSrcAlpha) return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    if (source == kBlendBothInvSrcAlpha) return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
    // The fallbacks of one and zero together write the source colour unchanged, as if blending
    // were off.
    return {BlendOf(source, GL_ONE), BlendOf(destination, GL_ZERO)};
}

GLenum BlendOpOf(std::uint32_t value) {
    switch (value) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The names cross over here: OpenGL's plain GL_INCR and GL_DECR stop at the ends of the range, so
// they serve the saturating operations, while the plain operations need the wrapping variants.
GLenum StencilOpOf(std::uint32_t value) {
    switch (value) {
    case kStencilOpZero: return GL_ZERO;
    case kStencilOpReplace: return GL_REPLACE;
    case kStencilOpIncrSat: return GL_INCR;
    case kStencilOpDecrSat: return GL_DECR;
    case kStencilOpInvert: return GL_INVERT;
    case kStencilOpIncr: return GL_INCR_WRAP;
    case kStencilOpDecr: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Values not listed draw as separate triangles.
GLenum PrimitiveModeOf(std::uint32_t type) {
    switch (type) {
    case kPrimitivePointList: return GL_POINTS;
    case kPrimitiveLineList: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Direct3D adds the depth bias in depth units; OpenGL counts steps of the 24-bit depth buffer.
constexpr float kDepthBiasSteps = 16777215.0f;

// The channel bits of kRsColorWriteEnable.
constexpr std::uint32_t kColorWriteRed = 1;
constexpr std::uint32_t kColorWriteGreen = 2;
constexpr std::uint32_t kColorWriteBlue = 4;
constexpr std::uint32_t kColorWriteAlpha = 8;

// Anisotropic filtering is treated as linear, and no degree of anisotropy is sent to the sampler.
GLint FilterOf(std::uint32_t value) { return value == kFilterLinear || value == kFilterAnisotropic ? GL_LINEAR : GL_NEAREST; }

// Mirror-once shares GL_MIRRORED_REPEAT because OpenGL 3.3 core has no wrap mode that mirrors a
// single time; the two differ beyond the first mirror image.
GLint AddressOf(std::uint32_t value) {
    switch (value) {
    case kAddressMirror: return GL_MIRRORED_REPEAT;
    case kAddressClamp: return GL_CLAMP_TO_EDGE;
    case kAddressBorder: return GL_CLAMP_TO_BORDER;
    case kAddressMirrorOnce: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// The border colour (A8R8G8B8) as the texture's stored channels hold it, so that the texture's
// swizzle hands it to the sampler unchanged; a channel the swizzle does not read is dropped.
std::array<float, 4> BorderBeforeSwizzle(GlSwizzle swizzle, std::uint32_t argb) {
    // `sources` tells for each sampled channel which stored channel it reads, so this runs the
    // swizzle backwards. When sampled red reads stored blue, the border's red goes into stored[2].
    const std::array<float, 4> rgba = FfUniforms::UnpackColor(argb);
    GLint sources[4];
    GlSwizzleValues(swizzle, sources);
    std::array<float, 4> stored = {0.0f, 0.0f, 0.0f, 0.0f};
    std::array<bool, 4> taken = {};
    for (std::uint32_t channel = 0; channel < 4; ++channel) {
        const GLint source = sources[channel];
        // GL_RED to GL_ALPHA are four consecutive values. A source outside them is a constant zero
        // or one, which no stored channel can influence.
        if (source < GL_RED || source > GL_ALPHA) continue;
        const auto from = static_cast<std::size_t>(source - GL_RED);
        // Several sampled channels may read one stored channel, and the first of them decides. If
        // red, green and blue all read stored red, it receives the border's red.
        if (taken[from]) continue;
        stored[from] = rgba[channel];
        taken[from] = true;
    }
    return stored;
}

// Pixel programs from this version on declare each sampler's kind; older ones sample the
// kind of texture bound on the stage.
constexpr std::uint32_t kPixelVersionDeclaresSamplers = 0x0200;  // major << 8 | minor

// An empty stage counts as a 2D texture, so the program key has a definite kind for every stage.
std::uint8_t TextureKindOf(const GfxBaseTexture* texture) {
    if (!texture) return kFfTexture2D;
    switch (texture->GetType()) {
    case kResourceCubeTexture: return kFfTextureCube;
    case kResourceVolumeTexture: return kFfTextureVolume;
    default: return kFfTexture2D;
    }
}

}  // namespace

// Makes the context, the framebuffers and then the objects that last as long as the device.
// `device` is written only on success, and `params` comes back with the size, format and count
// that were settled on. A window SDL does not know is an invalid call; a context that cannot be
// made is reported as not available.
GfxResult GlDevice::Create(GlSystem* system, std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) {
    std::unique_ptr<GlContext> context;
    // No window means a device that only renders off screen; Present then has nothing to show.
    if (params.m_hDeviceWindow.IsNull()) {
        context = GlContext::CreateHeadless();
    } else {
        SDL_Window* window = platform::SdlWindowOf(params.m_hDeviceWindow);
        if (!window) {
            return kResultInvalidCall;
        }
        context = GlContext::CreateForWindow(window);
    }
    if (!context) {
        return kResultNotAvailable;
    }
    auto* made = new GlDevice(system, behaviourFlags, std::move(context));
    // The remaining members are still empty if this fails, and the destructor tests each of them
    // before deleting.
    const GfxResult result = made->BuildFramebuffers(params);
    if (Failed(result)) {
        made->Release();
        return result;
    }
    const GlFunctions& gl = made->m_spContext->Gl();
    made->m_spPrograms = std::make_unique<FfProgramCache>();
    made->m_spShaderPrograms = std::make_unique<GlShaderProgramCache>();
    // The core profile draws nothing without a vertex array object. One serves all draws, and
    // PrepareDraw rewrites its attributes each time.
    gl.glGenVertexArrays(1, &made->m_uiVertexArray);
    gl.glBindVertexArray(made->m_uiVertexArray);
    gl.glGenSamplers(static_cast<GLsizei>(kSamplerSlots), made->m_auiSamplers.data());
    // Every texture unit has a sampler object of its own, which overrides the filter and wrap
    // settings stored in the texture. The fill of ~0u can match no real set of values, because the
    // last entry is an 8-bit swizzle, so the first bind on each unit sends its states.
    for (std::uint32_t unit = 0; unit < kSamplerSlots; ++unit) {
        gl.glBindSampler(unit, made->m_auiSamplers[unit]);
        made->m_aauiAppliedSampler[unit].fill(~0u);
    }
    // Direct3D's clockwise is counter-clockwise once y is flipped; culling names faces by it.
    gl.glFrontFace(GL_CCW);
    // Flat shading takes the first vertex's colours, as Direct3D does.
    gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    *device = made;
    return kResultOk;
}

GlDevice::GlDevice(GlSystem* system, std::uint32_t behaviourFlags, std::unique_ptr<GlContext> context)
    : GfxDevice(system->HalCaps(), behaviourFlags), m_pkSystem(system), m_spContext(std::move(context)) {
    // The device keeps the system alive until the end of its destructor.
    m_pkSystem->AddRef();
}

GlDevice::~GlDevice() {
    // The order matters. Dropping the bindings may destroy a shader, whose destructor calls
    // ForgetShader on this device, so the context and the program caches must still exist here.
    m_kState.ReleaseBindings();
    DestroyFramebuffers();
    // OpenGL names can be deleted only in their own context; if it cannot be made current they go
    // with it. A non-zero first sampler shows that the whole array was generated.
    if (m_spContext && m_spContext->MakeCurrent()) {
        const GlFunctions& gl = m_spContext->Gl();
        if (m_spPrograms) m_spPrograms->Destroy(gl);
        if (m_spShaderPrograms) m_spShaderPrograms->Destroy(gl);
        if (m_uiVertexArray) gl.glDeleteVertexArrays(1, &m_uiVertexArray);
        if (m_auiSamplers[0]) gl.glDeleteSamplers(static_cast<GLsizei>(kSamplerSlots), m_auiSamplers.data());
        for (const CachedFramebuffer& cached : m_kFramebuffers) gl.glDeleteFramebuffers(1, &cached.m_uiName);
    }
    m_kFramebuffers.clear();
    // The context goes after everything made in it, and the system reference goes last.
    m_spContext.reset();
    m_pkSystem->Release();
}

// Finds where the device's window lies within the top-level SDL window, in OpenGL's coordinates
// with y counted from the bottom. With a drawable 600 high and an area from row 100 to row 500, y
// is 600 - 500 = 100 and the height 400. False means there is nothing to show in.
bool GlDevice::WindowArea(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const {
    SDL_Window* window = m_spContext->Window();
    platform::WindowRect area;
    if (!window || !platform::RectInTopLevel(m_kParams.m_hDeviceWindow, &area)) {
        return false;
    }
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    x = area.m_iLeft;
    y = drawableHeight - area.m_iBottom;
    width = area.Width();
    height = area.Height();
    return width > 0 && height > 0;
}

// Builds the back buffer, the optional depth buffer and the optional resolve buffer from `params`.
// It works on a copy, and neither `params` nor m_kParams changes unless everything succeeds. All
// checks of the request come before the old framebuffers are torn down, so a refused request
// leaves the device as it was.
GfxResult GlDevice::BuildFramebuffers(GfxPresentParams& params) {
    GfxPresentParams wanted = params;
    // Only a windowed device gets a format chosen for it; a full-screen request goes into the
    // check below as it stands.
    if (wanted.m_uiBackBufferFormat == kFormatUnknown && wanted.m_bWindowed) {
        wanted.m_uiBackBufferFormat = kFormatX8R8G8B8;
    }
    // Each missing dimension is filled in by itself: 0 by 480 on a client area of 800 by 600
    // becomes 800 by 480. Without a window a zero stays and is refused below.
    if (!wanted.m_hDeviceWindow.IsNull() && (wanted.m_uiBackBufferWidth == 0 || wanted.m_uiBackBufferHeight == 0)) {
        platform::WindowRect client;
        if (!platform::GetClientRect(wanted.m_hDeviceWindow, &client) || client.IsEmpty()) {
            return kResultInvalidCall;
        }
        if (wanted.m_uiBackBufferWidth == 0) wanted.m_uiBackBufferWidth = static_cast<std::uint32_t>(client.Width());
        if (wanted.m_uiBackBufferHeight == 0) wanted.m_uiBackBufferHeight = static_cast<std::uint32_t>(client.Height());
    }
    if (!CanMakeImage(*m_pkSystem, wanted.m_uiBackBufferWidth, wanted.m_uiBackBufferHeight, wanted.m_uiBackBufferFormat,
                      kGlUseBackBuffer, wanted.m_uiMultiSampleType, wanted.m_uiMultiSampleQuality) ||
        (wanted.m_bEnableAutoDepthStencil && !m_pkSystem->Supports(wanted.m_uiAutoDepthStencilFormat, kGlUseDepthStencil))) {
        return kResultInvalidCall;
    }
    if (wanted.m_uiBackBufferCount == 0) {
        wanted.m_uiBackBufferCount = 1;
    }
    if (!m_spContext->MakeCurrent()) {
        return kResultDeviceLost;
    }
    // From here on a failure leaves the device without framebuffers. Reset recognises that by
    // m_uiFramebuffer being 0 and builds the old ones again.
    DestroyFramebuffers();
    const GlFunctions& gl = m_spContext->Gl();
    const auto width = static_cast<GLsizei>(wanted.m_uiBackBufferWidth);
    const auto height = static_cast<GLsizei>(wanted.m_uiBackBufferHeight);
    const std::uint32_t samples = m_pkSystem->SamplesOf(wanted.m_uiMultiSampleType);
    const GLsizei storageSamples = StorageSamples(samples);

    gl.glGenFramebuffers(1, &m_uiFramebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    m_uiColorBuffer = MakeRenderbuffer(gl, storageSamples, wanted.m_uiBackBufferFormat, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiColorBuffer);
    if (wanted.m_bEnableAutoDepthStencil) {
        m_uiDepthBuffer = MakeRenderbuffer(gl, storageSamples, wanted.m_uiAutoDepthStencilFormat, width, height);
        // A format with stencil bits must go on the combined point, or its stencil part would not
        // be attached.
        const GLenum attachment =
            HasStencil(wanted.m_uiAutoDepthStencilFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, m_uiDepthBuffer);
    }
    bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A multisampled image can neither be read with glReadPixels nor be blitted to another size,
    // so a single-sampled copy of the colour is kept for both. Depth has no such copy.
    if (complete && storageSamples > 0) {
        gl.glGenFramebuffers(1, &m_uiResolveFramebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiResolveFramebuffer);
        m_uiResolveBuffer = MakeRenderbuffer(gl, 0, wanted.m_uiBackBufferFormat, width, height);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiResolveBuffer);
        complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    }
    // Completeness does not tell the whole story: running out of memory while allocating storage
    // shows up in glGetError. DestroyFramebuffers copes with a set that is only partly made.
    if (!complete || gl.glGetError() != GL_NO_ERROR) {
        DestroyFramebuffers();
        return kResultOutOfVideoMemory;
    }

    // Everything has succeeded, so the new settings take effect. The surfaces made next only wrap
    // the renderbuffer names; DestroyFramebuffers deletes the renderbuffers themselves.
    m_kParams = wanted;
    m_uiSamples = samples;
    m_spBackBuffer = std::make_unique<GlSurface>(this, this, GfxSurfaceDesc::BackBuffer(wanted),
                                                 GlAttachment{GL_RENDERBUFFER, m_uiColorBuffer, 0});
    if (wanted.m_bEnableAutoDepthStencil) {
        m_spDepthStencil = std::make_unique<GlSurface>(this, this, GfxSurfaceDesc::AutoDepthStencil(wanted),
                                                       GlAttachment{GL_RENDERBUFFER, m_uiDepthBuffer, 0});
    }
    m_kState.AttachOwnSurfaces(m_spBackBuffer.get(), m_spDepthStencil.get());
    if (m_spContext->Window()) {
        m_spContext->SetSwapInterval(SwapIntervalOf(wanted.m_uiPresentationInterval));
    }
    params = m_kParams;
    return kResultOk;
}

// Takes down the device's own surfaces and their OpenGL objects; calling it with nothing built is
// fine. The state lets go of the surfaces before they are destroyed, and the framebuffer cache
// forgets their images before the names are deleted.
void GlDevice::DestroyFramebuffers() {
    m_kState.AttachOwnSurfaces(nullptr, nullptr);
    m_spBackBuffer.reset();
    m_spDepthStencil.reset();
    ForgetImage(GlAttachment{GL_RENDERBUFFER, m_uiColorBuffer, 0});
    ForgetImage(GlAttachment{GL_RENDERBUFFER, m_uiDepthBuffer, 0});
    if (!m_uiFramebuffer && !m_uiResolveFramebuffer) {
        return;
    }
    if (m_spContext->MakeCurrent()) {
        const GlFunctions& gl = m_spContext->Gl();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Names that were never made are 0 here, and OpenGL ignores zeros in a delete call.
        const GLuint framebuffers[] = {m_uiFramebuffer, m_uiResolveFramebuffer};
        const GLuint renderbuffers[] = {m_uiColorBuffer, m_uiDepthBuffer, m_uiResolveBuffer};
        gl.glDeleteFramebuffers(2, framebuffers);
        gl.glDeleteRenderbuffers(3, renderbuffers);
    }
    // Zeroed even when the context could not be made current: 0 is the mark for not built that the
    // other methods test.
    m_uiFramebuffer = m_uiColorBuffer = m_uiDepthBuffer = m_uiResolveFramebuffer = m_uiResolveBuffer = 0;
}

bool GlDevice::UploadsCompressed() const { return m_pkSystem->UploadsCompressed(); }

// Null when the context cannot be made current, so callers must test the result before using it.
const GlFunctions* GlDevice::Current() { return m_spContext->MakeCurrent() ? &m_spContext->Gl() : nullptr; }

// Returns a framebuffer holding exactly these images, from the cache or newly made, and 0 when
// OpenGL finds the combination incomplete. The context must be current. A new framebuffer is left
// bound while a cached one is not, so callers bind the result themselves. The stencil flag is not
// part of the cache key: a given depth image must come with the same flag each time.
std::uint32_t GlDevice::FramebufferFor(const GlAttachment* colors, std::uint32_t colorCount, const GlAttachment& depth,
                                       bool depthHasStencil) {
    CachedFramebuffer key;
    for (std::uint32_t i = 0; i < colorCount && i < kColorImages; ++i) key.m_akImages[i] = colors[i];
    key.m_akImages[kDepthImage] = depth;
    if (const auto cached = std::ranges::find(m_kFramebuffers, key.m_akImages, &CachedFramebuffer::m_akImages);
        cached != m_kFramebuffers.end()) {
        return cached->m_uiName;
    }
    const GlFunctions& gl = m_spContext->Gl();
    gl.glGenFramebuffers(1, &key.m_uiName);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, key.m_uiName);
    // Slots without an image stay GL_NONE. With targets in slots 0 and 2, outputs 0 and 2 are
    // written and 1 and 3 are dropped.
    GLenum drawBuffers[kColorImages] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (std::uint32_t i = 0; i < key.m_akImages.size(); ++i) {
        const GlAttachment& image = key.m_akImages[i];
        if (image.m_uiName == 0) continue;
        const GLenum point = i < kColorImages ? GL_COLOR_ATTACHMENT0 + i
                                              : (depthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
        if (i < kColorImages) drawBuffers[i] = point;
        if (image.m_eTarget == GL_RENDERBUFFER) {
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, image.m_uiName);
        } else {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, point, image.m_eTarget, image.m_uiName, image.m_iLevel);
        }
    }
    gl.glDrawBuffers(kColorImages, drawBuffers);
    // OpenGL 3.3 calls a framebuffer incomplete when its read buffer names an empty attachment, so
    // a depth-only one has to read from GL_NONE.
    gl.glReadBuffer(key.m_akImages[0].m_uiName != 0 ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A failed combination is not cached, so the next request for it tries again.
        gl.glDeleteFramebuffers(1, &key.m_uiName);
        return 0;
    }
    m_kFramebuffers.push_back(key);
    return key.m_uiName;
}

// Drops every cached framebuffer that holds `image`. This must happen before the image is deleted,
// because OpenGL hands out freed names again and an old entry would then match a different image.
void GlDevice::ForgetImage(const GlAttachment& image) {
    // Empty slots of a cached framebuffer also carry the name 0, so a search for it could hit
    // framebuffers that have nothing to do with the image.
    if (image.m_uiName == 0) return;
    // Texture images match by name whatever their level or face.
    auto isImage = [&](const GlAttachment& held) {
        // Renderbuffers and textures are numbered separately, so a texture 5 and a renderbuffer 5
        // can exist together; comparing the targets keeps them apart.
        return held.m_uiName == image.m_uiName &&
               (held.m_eTarget == GL_RENDERBUFFER) == (image.m_eTarget == GL_RENDERBUFFER);
    };
    // The entries go even when the context cannot be made current; only the OpenGL delete is
    // skipped then.
    const bool current = m_spContext && m_spContext->MakeCurrent();
    std::erase_if(m_kFramebuffers, [&](const CachedFramebuffer& cached) {
        if (std::ranges::none_of(cached.m_akImages, isImage)) return false;
        if (current) m_spContext->Gl().glDeleteFramebuffers(1, &cached.m_uiName);
        // A zero makes the next ApplyState look its framebuffer up again instead of binding a
        // deleted name.
        if (m_uiDrawFramebuffer == cached.m_uiName) m_uiDrawFramebuffer = 0;
        return true;
    });
    m_kState.MarkDirty(kStateTargets);
}

// GL_TEXTURE_2D stands for textures of every kind here, because ForgetImage looks only at whether
// the target is a renderbuffer.
void GlDevice::DeleteTexture(std::uint32_t name) {
    ForgetImage(GlAttachment{GL_TEXTURE_2D, name, 0});
    if (const GlFunctions* gl = Current()) gl->glDeleteTextures(1, &name);
}

// The cache lets go first, while the name still belongs to this image.
void GlDevice::DeleteRenderbuffer(const GlAttachment& image) {
    ForgetImage(image);
    if (const GlFunctions* gl = Current()) gl->glDeleteRenderbuffers(1, &image.m_uiName);
}

void GlDevice::DeleteBuffer(std::uint32_t name, bool mapped) {
    const GlFunctions* gl = Current();
    if (!gl) return;
    // A buffer destroyed while locked is unmapped first. The copy-write point is used for it
    // because binding the buffer as an index buffer would change the vertex array.
    if (mapped) {
        gl->glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        gl->glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    gl->glDeleteBuffers(1, &name);
}

// Brings the draw framebuffer up to date and, as far as `groups` allows, the viewport and the
// render states. Draws pass all groups; Clear passes only the targets, so the other marks wait for
// the next draw. Lost means the context cannot be made current, and an invalid call that the bound
// targets make no complete framebuffer.
GfxResult GlDevice::ApplyState(std::uint32_t groups) {
    if (!m_spContext->MakeCurrent()) {
        return kResultDeviceLost;
    }
    const GlFunctions& gl = m_spContext->Gl();
    // TakeDirty stands first so that the mark is cleared even when the framebuffer is 0 anyway.
    if ((TakeDirty(groups & kStateTargets) != 0) || m_uiDrawFramebuffer == 0) {
        m_uiDrawFramebuffer = DrawFramebuffer();
        if (m_uiDrawFramebuffer == 0) {
            // The other marks stay for the draw that finds its targets again.
            m_kState.MarkDirty(kStateTargets);
            return kResultInvalidCall;
        }
    }
    // Bound on every call, since reads, blits, Present and cache lookups all leave other
    // framebuffers bound.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiDrawFramebuffer);
    // The other groups stay marked until the pipeline that draws with them takes them.
    const std::uint32_t dirty = TakeDirty(groups & (kStateViewport | kStateRenderStates));
    if (dirty & kStateViewport) {
        // Rows are kept top first, so the viewport is given as it is.
        const GfxViewport& viewport = m_kState.GetViewport();
        gl.glViewport(static_cast<GLint>(viewport.m_uiX), static_cast<GLint>(viewport.m_uiY),
                      static_cast<GLsizei>(viewport.m_uiWidth), static_cast<GLsizei>(viewport.m_uiHeight));
        gl.glDepthRange(viewport.m_fMinZ, viewport.m_fMaxZ);
    }
    if (dirty & kStateRenderStates) {
        ApplyRenderStates(gl);
    }
    return kResultOk;
}

// Gathers the attachments of the bound targets; slots without a surface keep an empty attachment.
// With neither a colour nor a depth target the framebuffer is incomplete in OpenGL 3.3, and the
// result is 0.
std::uint32_t GlDevice::DrawFramebuffer() {
    GlAttachment colors[kColorImages];
    for (std::uint32_t i = 0; i < kColorImages; ++i) {
        if (auto* target = static_cast<GlSurface*>(m_kState.RenderTarget(i))) colors[i] = target->Attachment();
    }
    GlAttachment depth;
    bool stencil = false;
    if (auto* target = static_cast<GlSurface*>(m_kState.DepthTarget())) {
        depth = target->Attachment();
        stencil = HasStencil(target->Desc().m_uiFormat);
    }
    return FramebufferFor(colors, kColorImages, depth, stencil);
}

// Sends the whole group each time, because one mark covers all render states. A state that other
// code changes behind its back, such as a write mask, is restored by marking the group.
void GlDevice::ApplyRenderStates(const GlFunctions& gl) {
    auto state = [this](std::uint32_t number) {
        std::uint32_t value = 0;
        m_kState.GetRenderState(number, value);
        return value;
    };
    const std::uint32_t cull = state(kRsCullMode);
    // Create made counter-clockwise the front, which is Direct3D's clockwise after the flip.
    // Culling clockwise triangles therefore means culling GL_FRONT.
    if (cull == kCullClockwise || cull == kCullCounterClockwise) {
        gl.glEnable(GL_CULL_FACE);
        gl.glCullFace(cull == kCullClockwise ? GL_FRONT : GL_BACK);
    } else {
        gl.glDisable(GL_CULL_FACE);
    }
    // Any non-zero value turns the test on. While it is off OpenGL writes no depth either,
    // whatever the depth mask below says.
    if (state(kRsZEnable) != 0) {
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(CompareOf(state(kRsZFunc)));
    } else {
        gl.glDisable(GL_DEPTH_TEST);
    }
    gl.glDepthMask(state(kRsZWriteEnable) != 0 ? GL_TRUE : GL_FALSE);
    if (state(kRsAlphaBlendEnable) != 0) {
        gl.glEnable(GL_BLEND);
        const BlendPair colour = BlendPairOf(state(kRsSrcBlend), state(kRsDestBlend));
        // Without separate alpha blending, alpha takes the factors and the operation of the
        // colour.
        const bool separate = state(kRsSeparateAlphaBlendEnable) != 0;
        const BlendPair alpha = separate ? BlendPairOf(state(kRsSrcBlendAlpha), state(kRsDestBlendAlpha)) : colour;
        gl.glBlendFuncSeparate(colour.m_eSource, colour.m_eDestination, alpha.m_eSource, alpha.m_eDestination);
        const GLenum operation = BlendOpOf(state(kRsBlendOp));
        gl.glBlendEquationSeparate(operation, separate ? BlendOpOf(state(kRsBlendOpAlpha)) : operation);
        // The constant colour is what the blend-factor modes of BlendOf read.
        const std::array<float, 4> factor = FfUniforms::UnpackColor(state(kRsBlendFactor));
        gl.glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        gl.glDisable(GL_BLEND);
    }
    const std::uint32_t fill = state(kRsFillMode);
    gl.glPolygonMode(GL_FRONT_AND_BACK, fill == kFillPoint ? GL_POINT : fill == kFillWireframe ? GL_LINE : GL_FILL);
    // These states carry the bits of a float in an integer, so they are reinterpreted, not
    // converted: 0x3F800000 means 1.0.
    const float bias = std::bit_cast<float>(state(kRsDepthBias));
    const float slope = std::bit_cast<float>(state(kRsSlopeScaleDepthBias));
    if (bias != 0.0f || slope != 0.0f) {
        // OpenGL has one switch for each polygon mode, so all three are set and the bias holds in
        // wireframe and point fill too.
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        gl.glEnable(GL_POLYGON_OFFSET_LINE);
        gl.glEnable(GL_POLYGON_OFFSET_POINT);
        // A bias of 0.0001 becomes 0.0001 * 16777215, about 1678 steps.
        gl.glPolygonOffset(slope, bias * kDepthBiasSteps);
    } else {
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
        gl.glDisable(GL_POLYGON_OFFSET_LINE);
        gl.glDisable(GL_POLYGON_OFFSET_POINT);
    }
    // The bits combine: 7 writes red, green and blue and leaves alpha alone.
    const std::uint32_t mask = state(kRsColorWriteEnable);
    gl.glColorMask((mask & kColorWriteRed) != 0, (mask & kColorWriteGreen) != 0, (mask & kColorWriteBlue) != 0,
                   (mask & kColorWriteAlpha) != 0);
    if (state(kRsStencilEnable) != 0) {
        gl.glEnable(GL_STENCIL_TEST);
        const std::uint32_t func = state(kRsStencilFunc);
        // A function of 0 is taken as an unset state and passes every pixel; CompareOf would have
        // made it GL_LEQUAL.
        gl.glStencilFunc(func == 0 ? GL_ALWAYS : CompareOf(func), static_cast<GLint>(state(kRsStencilRef)),
                         state(kRsStencilMask));
        gl.glStencilOp(StencilOpOf(state(kRsStencilFail)), StencilOpOf(state(kRsStencilZFail)),
                       StencilOpOf(state(kRsStencilPass)));
        gl.glStencilMask(state(kRsStencilWriteMask));
    } else {
        gl.glDisable(GL_STENCIL_TEST);
    }
}

// Returns a framebuffer from which the back buffer's colour can be read. A multisampled one is
// resolved afresh on each call, since draws may have changed it since the last. The context must
// be current, and both the read and the draw binding may change, so callers bind their own
// framebuffers afterwards.
std::uint32_t GlDevice::ResolvedFramebuffer() {
    if (m_uiSamples <= 1) {
        return m_uiFramebuffer;
    }
    const GlFunctions& gl = m_spContext->Gl();
    const auto width = static_cast<GLint>(m_kParams.m_uiBackBufferWidth);
    const auto height = static_cast<GLint>(m_kParams.m_uiBackBufferHeight);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uiFramebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uiResolveFramebuffer);
    // Source and destination have the same size, as OpenGL demands when it resolves samples.
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_kState.MarkDirty(kStateTargets);
    return m_uiResolveFramebuffer;
}

// The back buffer is recognised by its renderbuffer name, as it may have to be resolved first.
// Other colour images are read through a cached framebuffer that holds them alone, and 0 means it
// is incomplete.
std::uint32_t GlDevice::ColorFramebufferToRead(const GlAttachment& image) {
    const bool backBuffer = image.m_eTarget == GL_RENDERBUFFER && image.m_uiName == m_uiColorBuffer;
    return backBuffer ? ResolvedFramebuffer() : FramebufferFor(&image, 1, GlAttachment{}, false);
}

// Copies part of a colour image into `pixels`, rows packed without gaps. Formats that need
// converting between their own layout and OpenGL's are refused, because the bytes read back would
// not be in `format`. The rectangle is not checked here: its right and bottom must not be below
// its left and top, as the differences are cast to unsigned.
GfxResult GlDevice::ReadAttachment(const GlAttachment& image, const GfxRect& rect, std::uint32_t format,
                                   std::vector<std::uint8_t>& pixels) {
    const GlFormat* glFormat = FindGlFormat(format);
    const GfxFormatInfo* info = FindFormatInfo(format);
    if (!glFormat || !info || glFormat->m_ePixelFormat == 0 || glFormat->m_eConversion != kGlConvertNone ||
        !m_spContext->MakeCurrent()) {
        return kResultInvalidCall;
    }
    const GlFunctions& gl = m_spContext->Gl();
    const std::uint32_t source = ColorFramebufferToRead(image);
    if (source == 0) {
        return kResultInvalidCall;
    }
    const std::uint32_t width = static_cast<std::uint32_t>(rect.m_iRight - rect.m_iLeft);
    const std::uint32_t height = static_cast<std::uint32_t>(rect.m_iBottom - rect.m_iTop);
    pixels.resize(static_cast<std::size_t>(info->RowBytes(width)) * height);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The default alignment of 4 would pad rows: three pixels of 2 bytes take 6 bytes but would be
    // written 8 apart, past the end of `pixels`.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are kept top first: OpenGL's row 0 is the surface's top row.
    gl.glReadPixels(rect.m_iLeft, rect.m_iTop, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                    glFormat->m_ePixelFormat, glFormat->m_ePixelType, pixels.data());
    m_kState.MarkDirty(kStateTargets);
    return gl.glGetError() == GL_NO_ERROR ? kResultOk : kResultDriverInternalError;
}

GfxResult GlDevice::ReadDeviceCaps(GfxCaps& caps) {
    caps = m_pkSystem->HalCaps();
    return kResultOk;
}

// Zero as long as Create has not yet made the cache.
std::uint32_t GlDevice::CompiledProgramCount() const { return m_spPrograms ? m_spPrograms->CompiledCount() : 0; }

// Only a full-screen device with a window can be away.
bool GlDevice::IsAway() const {
    SDL_Window* window = m_spContext->Window();
    if (m_kParams.m_bWindowed || !window) {
        return false;
    }
    const std::uint32_t flags = SDL_GetWindowFlags(window);
    // Drivers without a desktop give no window the focus, and nothing can take it away.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // Being minimised counts with every video driver; missing focus counts only where a desktop
    // can give it.
    return (flags & SDL_WINDOW_MINIMIZED) != 0 || (!headless && (flags & SDL_WINDOW_INPUT_FOCUS) == 0);
}

// Reports the steps of a loss. While the window is away every call answers lost, and a simulated
// loss is reported so once. After that the answer is not-reset until Reset succeeds and clears
// m_bNeedsReset.
GfxResult GlDevice::TestCooperativeLevel() {
    if (m_bSimulatedLoss || IsAway()) {
        m_bSimulatedLoss = false;
        m_bNeedsReset = true;
        return kResultDeviceLost;
    }
    return m_bNeedsReset ? kResultDeviceNotReset : kResultOk;
}

GfxResult GlDevice::BeginScene() { return m_kState.BeginScene(); }

GfxResult GlDevice::EndScene() { return m_kState.EndScene(); }

// Shows the back buffer in the window's area. A lost device refuses until it is reset, and a
// device without a window succeeds without doing anything.
GfxResult GlDevice::Present() {
    if (m_bNeedsReset || m_bSimulatedLoss) {
        return kResultDeviceLost;
    }
    if (!m_spContext->Window()) {
        return kResultOk;
    }
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    if (!m_spContext->MakeCurrent() || !WindowArea(x, y, width, height)) {
        return kResultOk;  // a hidden or zero-sized area shows nothing
    }
    const GlFunctions& gl = m_spContext->Gl();
    const auto sourceWidth = static_cast<GLint>(m_kParams.m_uiBackBufferWidth);
    const auto sourceHeight = static_cast<GLint>(m_kParams.m_uiBackBufferHeight);
    // Equal sizes copy pixel for pixel; otherwise the image is scaled with linear filtering.
    const GLenum filter = sourceWidth == width && sourceHeight == height ? GL_NEAREST : GL_LINEAR;
    // ResolvedFramebuffer may change both bindings, so it has to run before framebuffer 0 is bound
    // for drawing.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedFramebuffer());
    // Framebuffer 0 is the window's own. The blit's target runs backwards in y: with y 100 and
    // height 400, source row 0 lands on the edge at 500, the top of the area.
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The back buffer's rows are top first; the window's are bottom first.
    gl.glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, x, y + height, x + width, y, GL_COLOR_BUFFER_BIT, filter);
    m_kState.MarkDirty(kStateTargets);
    m_spContext->SwapWindow();
    return kResultOk;
}

// Rebuilds the framebuffers with new settings and puts the state back to its start. Refused
// without any change while default pool resources are alive, while someone else holds one of the
// device's own surfaces, or while the back buffer is locked.
GfxResult GlDevice::Reset(GfxPresentParams& params) {
    // A reset rebuilds the default pool and the own surfaces: nothing outside may hold them.
    const bool held = m_kState.GetLiveDefaultPoolResources() > 0 ||
                      (m_spBackBuffer && (m_spBackBuffer->GetOutsideReferences() > 0 || m_spBackBuffer->IsLocked())) ||
                      (m_spDepthStencil && m_spDepthStencil->GetOutsideReferences() > 0);
    if (held) {
        return kResultInvalidCall;
    }
    GfxPresentParams wanted = params;
    // A request without a window keeps the present one. A different window is refused, since the
    // context was made for the old one.
    if (wanted.m_hDeviceWindow.IsNull()) {
        wanted.m_hDeviceWindow = m_kParams.m_hDeviceWindow;
    }
    if (wanted.m_hDeviceWindow != m_kParams.m_hDeviceWindow || wanted.m_uiBackBufferCount > kMaxBackBuffers) {
        return kResultInvalidCall;
    }
    GfxPresentParams previous = m_kParams;
    const GfxResult result = BuildFramebuffers(wanted);
    if (Failed(result)) {
        // Keep a usable device: the old settings built once and build again.
        if (m_uiFramebuffer == 0) {
            // Needed only when the teardown was reached; a request refused earlier leaves the old
            // framebuffers standing.
            BuildFramebuffers(previous);
        }
        return result;
    }
    // BuildFramebuffers has attached the new surfaces already, but the state is reset after that,
    // so they are attached once more.
    m_kState.Reset();
    m_kState.AttachOwnSurfaces(m_spBackBuffer.get(), m_spDepthStencil.get());
    // This ends the not-reset answer of TestCooperativeLevel and lets Present work again.
    m_bNeedsReset = false;
    params = m_kParams;
    return kResultOk;
}

// Clears the chosen buffers inside the viewport, within the given rectangles if there are some.
// Without any flag the call succeeds and does nothing.
GfxResult GlDevice::Clear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags, std::uint32_t color, float z,
                          std::uint32_t stencil) {
    const GfxResult checked = m_kState.CheckClear(count, rects, flags);
    if (Failed(checked) || flags == 0) {
        return checked;
    }
    // Only the targets are needed: the viewport limit is applied by hand below, and the marks of
    // the other groups stay for the next draw.
    if (const GfxResult applied = ApplyState(kStateTargets); Failed(applied)) {
        return applied;
    }
    const GlFunctions& gl = m_spContext->Gl();
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        mask |= GL_COLOR_BUFFER_BIT;
        const std::array<float, 4> rgba = FfUniforms::UnpackColor(color);
        gl.glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        // glClear obeys the write masks, so a colour, depth or stencil mask left by a draw would
        // keep parts of the old contents. Each buffer being cleared has its mask opened.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & kClearZBuffer) {
        mask |= GL_DEPTH_BUFFER_BIT;
        // Depth values outside 0 to 1 are brought to the nearer end.
        gl.glClearDepth(std::clamp(z, 0.0f, 1.0f));
        gl.glDepthMask(GL_TRUE);
    }
    if (flags & kClearStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl.glClearStencil(static_cast<GLint>(stencil));
        gl.glStencilMask(0xFFFFFFFF);
    }
    const GfxViewport& viewport = m_kState.GetViewport();
    const auto viewLeft = static_cast<std::int32_t>(viewport.m_uiX);
    const auto viewTop = static_cast<std::int32_t>(viewport.m_uiY);
    const GfxRect view{viewLeft, viewTop, viewLeft + static_cast<std::int32_t>(viewport.m_uiWidth),
                       viewTop + static_cast<std::int32_t>(viewport.m_uiHeight)};
    // glClear ignores the viewport but obeys the scissor, so the scissor carries the limit.
    gl.glEnable(GL_SCISSOR_TEST);
    // A count of 0 clears the whole viewport through the same loop, as a list of one rectangle.
    for (const GfxRect& wanted : count == 0 ? std::span<const GfxRect>(&view, 1) : std::span(rects, count)) {
        // Rectangles are cut to the viewport; what lies outside it stays untouched.
        const GfxRect area = Intersection(wanted, view);
        // With a viewport from column 0 to 100, a rectangle from 150 to 200 is cut to left 150 and
        // right 100. It is skipped, as glScissor refuses a negative size.
        if (area.m_iLeft >= area.m_iRight || area.m_iTop >= area.m_iBottom) {
            continue;
        }
        gl.glScissor(area.m_iLeft, area.m_iTop, area.m_iRight - area.m_iLeft, area.m_iBottom - area.m_iTop);
        gl.glClear(mask);
    }
    // Draws and blits obey the scissor as well, so it must not stay on.
    gl.glDisable(GL_SCISSOR_TEST);
    // The masks were opened for the clear.
    m_kState.MarkDirty(kStateRenderStates);
    return gl.glGetError() == GL_NO_ERROR ? kResultOk : kResultDriverInternalError;
}

// Only recorded here; ApplyState sends the viewport before the next draw, and Clear reads it
// straight from the state.
GfxResult GlDevice::SetViewport(const GfxViewport& viewport) { return m_kState.SetViewport(viewport); }

GfxResult GlDevice::GetViewport(GfxViewport& viewport) {
    viewport = m_kState.GetViewport();
    return kResultOk;
}

GfxResult GlDevice::SetTransform(std::uint32_t transform, const GfxMatrix4& matrix) {
    return m_kState.SetTransform(transform, matrix);
}

GfxResult GlDevice::GetTransform(std::uint32_t transform, GfxMatrix4& matrix) {
    return m_kState.GetTransform(transform, matrix);
}

GfxResult GlDevice::SetTexture(std::uint32_t stage, GfxBaseTexture* texture) { return m_kState.SetTexture(stage, texture); }

GfxResult GlDevice::GetTexture(std::uint32_t stage, GfxBaseTexture** texture) {
    return m_kState.GetTexture(stage, texture);
}

GfxResult GlDevice::SetFvf(std::uint32_t fvf) { return m_kState.SetFvf(fvf); }

GfxResult GlDevice::GetFvf(std::uint32_t& fvf) {
    fvf = m_kState.GetFvf();
    return kResultOk;
}

// Makes a declaration from an element list. The layout worked out here is thrown away: it serves
// to refuse elements that cannot be drawn with at creation. PrepareDraw works it out again when
// the declaration is used.
GfxResult GlDevice::CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** declaration) {
    if (!declaration) return kResultInvalidCall;
    *declaration = nullptr;
    std::uint32_t count = 0;
    GlVertexLayout layout;
    if (!GfxVertexDeclaration::CountElements(elements, count) || !GlVertexLayoutOfElements({elements, count}, layout)) {
        return kResultInvalidCall;
    }
    *declaration = new GfxVertexDeclaration(this, {elements, count});
    return kResultOk;
}

GfxResult GlDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration) {
    return m_kState.SetVertexDeclaration(declaration);
}

GfxResult GlDevice::GetVertexDeclaration(GfxVertexDeclaration** declaration) {
    return m_kState.GetVertexDeclaration(declaration);
}

// Reads shader tokens, translates them and compiles the result once as a test. The compiled shader
// is not kept, because the program a draw uses also depends on other state and is built later by
// the shader program cache. After a failed read or compile m_kShaderError holds the reason.
template <typename Program>
GfxResult GlDevice::MakeShader(std::span<const std::uint32_t> tokens, bool pixel, Program** program) {
    if (!program) return kResultInvalidCall;
    *program = nullptr;
    GfxShaderStream code;
    // Read gets the error text to fill in, so a refusal here needs no message of its own.
    if (!code.Read(tokens, pixel, m_kShaderError)) return kResultInvalidCall;
    const GlFunctions* gl = Current();
    if (!gl) return kResultDeviceLost;
    // What the translation makes must compile; a refusal here is a fault of the translation,
    // reported with the driver's words.
    const GfxShaderVariant plain;
    const std::string source =
        pixel ? GfxBytecodeTranslator::FragmentSource(code, plain) : GfxBytecodeTranslator::VertexSource(code, plain);
    std::string log;
    const std::uint32_t shader = FfProgramCache::Compile(*gl, pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, source, &log);
    if (shader == 0) {
        m_kShaderError = "the translated program does not compile: " + log;
        return kResultInvalidCall;
    }
    // Only the verdict was wanted.
    gl->glDeleteShader(shader);
    // Success wipes the message of an earlier failure. The shader made next gets a new serial, by
    // which the caches know it; an address would not do, as a later shader may be allocated at the
    // same place.
    m_kShaderError.clear();
    *program = new GlShader<Program>(this, std::move(code), ++m_uiShaderSerial);
    return kResultOk;
}

GfxResult GlDevice::CreateVertexShader(std::span<const std::uint32_t> tokens, GfxVertexProgram** program) {
    return MakeShader(tokens, false, program);
}

GfxResult GlDevice::CreatePixelShader(std::span<const std::uint32_t> tokens, GfxPixelProgram** program) {
    return MakeShader(tokens, true, program);
}

// Called by a shader's destructor. Linked programs made with that shader leave the cache, and
// since m_pkLinked may point at one of them it is cleared too, which makes the next draw look its
// program up again. The cache is called even without a current context and then receives a null
// function table.
void GlDevice::ForgetShader(std::uint64_t serial) {
    m_spShaderPrograms->Forget(Current(), serial);
    m_pkLinked = nullptr;
    m_bKeyStale = true;
}

GfxResult GlDevice::SetVertexShader(GfxVertexProgram* program) { return m_kState.SetVertexShader(program); }

GfxResult GlDevice::GetVertexShader(GfxVertexProgram** program) { return m_kState.GetVertexShader(program); }

GfxResult GlDevice::SetPixelShader(GfxPixelProgram* program) { return m_kState.SetPixelShader(program); }

GfxResult GlDevice::GetPixelShader(GfxPixelProgram** program) { return m_kState.GetPixelShader(program); }

GfxResult GlDevice::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    return m_kState.SetVertexShaderConstantF(start, data, count);
}
GfxResult GlDevice::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return m_kState.SetVertexShaderConstantI(start, data, count);
}
GfxResult GlDevice::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return m_kState.SetVertexShaderConstantB(start, data, count);
}
GfxResult GlDevice::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    return m_kState.SetPixelShaderConstantF(start, data, count);
}
GfxResult GlDevice::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return m_kState.SetPixelShaderConstantI(start, data, count);
}
GfxResult GlDevice::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return m_kState.SetPixelShaderConstantB(start, data, count);
}

GfxResult GlDevice::SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t offset,
                                    std::uint32_t stride) {
    return m_kState.SetStreamSource(stream, buffer, offset, stride);
}

GfxResult GlDevice::SetIndices(GfxIndexBuffer* buffer) { return m_kState.SetIndices(buffer); }

// Binds a texture to a unit and brings the unit's sampler object up to date. Sampler states carry
// no serial: they are read on each call and compared with what was last sent, so an unchanged unit
// costs only the bind.
void GlDevice::BindStageTexture(const GlFunctions& gl, std::uint32_t unit, std::uint32_t target, std::uint32_t name,
                                std::uint8_t swizzle) {
    // Sampler slot s (SamplerSlot) samples on unit s with its sampler's states.
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    gl.glBindTexture(target, name);
    // The last entry holds the swizzle. It belongs in the comparison because the border colour
    // sent depends on it: another texture with the same states may need another border.
    constexpr std::uint32_t kStates = kSamplerValues - 1;
    // Indices into `sampler`, in the order of `names`; the swizzle comes last.
    constexpr std::uint32_t kMag = 0, kMin = 1, kMip = 2, kU = 3, kV = 4, kW = 5, kBorder = 6;
    std::array<std::uint32_t, kSamplerValues> sampler = {};
    const std::uint32_t names[kStates] = {kSampMagFilter, kSampMinFilter, kSampMipFilter, kSampAddressU,
                                          kSampAddressV,  kSampAddressW,  kSampBorderColor};
    for (std::uint32_t i = 0; i < kStates; ++i) m_kState.GetSamplerState(SamplerOfSlot(unit), names[i], sampler[i]);
    sampler[kStates] = swizzle;
    std::array<std::uint32_t, kSamplerValues>& applied = m_aauiAppliedSampler[unit];
    if (sampler == applied) return;
    applied = sampler;
    const GLuint object = m_auiSamplers[unit];
    const GLint minify = FilterOf(sampler[kMin]);
    // Without a mip filter only the top level is sampled. Otherwise the two filters merge into one
    // OpenGL value: linear within a level and point between levels gives GL_LINEAR_MIPMAP_NEAREST.
    GLint withMips = minify;
    if (sampler[kMip] == kFilterPoint) withMips = minify == GL_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (sampler[kMip] == kFilterLinear) withMips = minify == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    gl.glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, FilterOf(sampler[kMag]));
    gl.glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, withMips);
    gl.glSamplerParameteri(object, GL_TEXTURE_WRAP_S, AddressOf(sampler[kU]));
    gl.glSamplerParameteri(object, GL_TEXTURE_WRAP_T, AddressOf(sampler[kV]));
    gl.glSamplerParameteri(object, GL_TEXTURE_WRAP_R, AddressOf(sampler[kW]));
    const std::array<float, 4> border = BorderBeforeSwizzle(static_cast<GlSwizzle>(swizzle), sampler[kBorder]);
    gl.glSamplerParameterfv(object, GL_TEXTURE_BORDER_COLOR, border.data());
}

// Takes and clears the marks of `groups` and advances the serials that follow from them. Marks
// must be taken through this method and not from m_kState directly, or a change would be cleared
// without its serial moving and the old uniforms would stay in use.
std::uint32_t GlDevice::TakeDirty(std::uint32_t groups) {
    const std::uint32_t dirty = m_kState.TakeDirtyGroups(groups);
    if (dirty & kStateTransforms) {
        // Lights are sent in camera space, so they move with the view.
        ++m_kSerials[kFfGroupTransforms];
        ++m_kSerials[kFfGroupLights];
    }
    if (dirty & kStateLights) ++m_kSerials[kFfGroupLights];
    if (dirty & kStateMaterial) ++m_kSerials[kFfGroupMaterial];
    if (dirty & kStateRenderStates) ++m_kSerials[kFfGroupRenderStates];
    if (dirty & kStateStageStates) ++m_kSerials[kFfGroupStages];
    if (dirty & kStateViewport) ++m_kSerials[kFfGroupViewport];
    // These groups can change which program is needed, not just its values. Transforms, material,
    // viewport and shader constants are missing because they only change uniforms.
    if (dirty & (kStateRenderStates | kStateStageStates | kStateTextures | kStateVertexFormat | kStateLights |
                 kStatePrograms)) {
        m_bKeyStale = true;
    }
    if (dirty & kStateVertexConstants) ++m_auiConstantSerials[kVertexConstants];
    if (dirty & kStatePixelConstants) ++m_auiConstantSerials[kPixelConstants];
    return dirty;
}

// Sets up everything a draw needs beyond ApplyState, which must have run before: a render state
// change it took may have made the program key stale. False means that the draw cannot be done,
// because of a bad layout, a missing position or a program that could not be built.
bool GlDevice::PrepareDraw(const GlFunctions& gl) {
    const std::uint32_t dirty = TakeDirty(kStateTransforms | kStateLights | kStateMaterial | kStateStageStates |
                                          kStateTextures | kStateVertexFormat | kStateStreams | kStateIndices |
                                          kStateSamplerStates | kStatePrograms | kStateVertexConstants |
                                          kStatePixelConstants);
    // The layout is worked out only when the vertex format changes, from the declaration if one is
    // set and from the FVF code otherwise. An invalid layout keeps refusing draws until the format
    // changes again.
    if (dirty & kStateVertexFormat) {
        m_bLayoutValid = false;
        if (GfxVertexDeclaration* declaration = m_kState.Declaration()) {
            m_bLayoutValid = GlVertexLayoutOfElements(declaration->GetElements(), m_kLayout);
        } else {
            m_bLayoutValid = GlVertexLayoutOfFvf(m_kState.GetFvf(), m_kLayout);
        }
    }
    if (!m_bLayoutValid) return false;
    const GlVertexLayout& layout = m_kLayout;
    const std::uint32_t fvfStride = FvfVertexSize(m_kState.GetFvf());
    gl.glBindVertexArray(m_uiVertexArray);
    // All slots are visited, used or not, because the shared vertex array still holds the
    // attributes of the previous draw.
    for (std::uint32_t slot = 0; slot < kGlSlotCount; ++slot) {
        const GlVertexAttribute& attribute = layout.m_akAttributes[slot];
        const GfxStreamBinding& stream = m_kState.GetStream(attribute.m_uiStream);
        auto* buffer = static_cast<GlVertexBuffer*>(stream.m_spBuffer.Get());
        if (!attribute.m_bUsed || !buffer) {
            // A disabled slot hands every vertex the constant set below: (1,1,1,1) for diffuse,
            // (0,0,0,0) for specular and for blend weights, (0,0,0,1) for the others.
            gl.glDisableVertexAttribArray(slot);
            // Without a colour, vertices are white (specular black); missing inputs read 0.
            const float fill = slot == kGlSlotDiffuse ? 1.0f : 0.0f;
            gl.glVertexAttrib4f(slot, fill, fill, fill, slot == kGlSlotSpecular || slot == kGlSlotBlendWeights ? 0.0f : 1.0f);
            // No constant can stand in for the position, so the draw is refused.
            if (slot == kGlSlotPosition) return false;
            continue;
        }
        // A stream without a stride of its own uses the size of the FVF's vertex.
        const std::uint32_t stride = stream.m_uiStride != 0 ? stream.m_uiStride : fvfStride;
        // glVertexAttribPointer remembers the buffer bound at the time of the call, so the binding
        // comes first and can be cleared after the loop.
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer->Store().GlName());
        // With a buffer bound, the pointer argument is a byte offset: a stream offset of 64 and an
        // attribute offset of 12 give 76.
        gl.glVertexAttribPointer(slot, attribute.m_iSize, attribute.m_eType, attribute.m_bNormalized ? GL_TRUE : GL_FALSE,
                                 static_cast<GLsizei>(stride),
                                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(stream.m_uiOffset + attribute.m_uiOffset)));
        gl.glEnableVertexAttribArray(slot);
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The index buffer binding is stored in the vertex array, so it has to follow
    // glBindVertexArray.
    if (auto* indices = static_cast<GlIndexBuffer*>(m_kState.Indices())) {
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Store().GlName());
    }

    // One shader is enough to take the other path, which fills in the side without a shader.
    if (m_kState.VertexProgram() || m_kState.PixelProgram()) {
        return PrepareProgramDraw(gl, layout);
    }
    // m_pkProgram and m_pkLinked are never both set, since each path clears the other's pointer.
    // Switching between drawing with and without shaders therefore looks the program up again and
    // rebuilds m_kKey, which both paths use.
    if (m_bKeyStale || !m_pkProgram) {
        m_pkLinked = nullptr;
        FfKey::Build(m_kState, layout.Inputs(), m_kKey);
        m_pkProgram = m_spPrograms->Find(gl, m_kKey);
        // Cleared even if no program was found; the null pointer alone makes the next draw try
        // again.
        m_bKeyStale = false;
        if (!m_pkProgram) return false;
    }
    // Stages that sample no texture need no bind.
    for (std::uint32_t stage = 0; stage < m_kKey.m_ucStageCount; ++stage) {
        if (m_kKey.m_akStages[stage].m_ucTextureKind != kFfTextureNone) BindTextureOf(gl, stage);
    }
    // The uniform values have to be brought up to date before Use sends them to the program.
    m_kUniforms.Update(m_kState, m_kSerials);
    m_spPrograms->Use(gl, *m_pkProgram, m_kUniforms);
    return true;
}

// Binds the texture of a unit's sampler slot with the target and swizzle of its kind. Volume
// textures have no GlTextureStore and take the second branch. With no texture, or one without an
// OpenGL name, the unit is left as it is.
void GlDevice::BindTextureOf(const GlFunctions& gl, std::uint32_t unit) {
    GfxBaseTexture* texture = m_kState.Texture(SamplerOfSlot(unit));
    if (GlTextureStore* store = StoreOf(texture); store && store->GlName() != 0) {
        BindStageTexture(gl, unit, store->GlTarget(), store->GlName(), store->SampledSwizzle());
    } else if (auto* volume = dynamic_cast<GlVolumeTexture*>(texture); volume && volume->GlName() != 0) {
        BindStageTexture(gl, unit, GL_TEXTURE_3D, volume->GlName(), volume->SampledSwizzle());
    }
}


// Does the last part of PrepareDraw when a vertex shader, a pixel shader or both are set. The
// program is found by a key made of the fixed state and the serials of the shaders, then textures
// are bound and uniforms sent.
bool GlDevice::PrepareProgramDraw(const GlFunctions& gl, const GlVertexLayout& layout) {
    // The device takes only programs it made, and makes only these.
    auto* vertex = static_cast<GlShader<GfxVertexProgram>*>(m_kState.VertexProgram());
    auto* pixel = static_cast<GlShader<GfxPixelProgram>*>(m_kState.PixelProgram());
    if (m_bKeyStale || !m_pkLinked) {
        m_pkProgram = nullptr;
        GlProgramKey key;
        FfKey::Build(m_kState, layout.Inputs(), key.m_kFf, pixel != nullptr);
        // A serial of 0 in the key stands for a side without a shader.
        key.m_uiVertex = vertex ? vertex->Serial() : 0;
        key.m_uiPixel = pixel ? pixel->Serial() : 0;
        // Version 1.4 is 0x0104 and lies below 0x0200, so the kinds of the bound textures enter
        // the key, and changing a stage from 2D to cube selects another program. From 2.0 on the
        // kinds keep their defaults, so such a change needs no new program.
        if (pixel && pixel->Code().Version() < kPixelVersionDeclaresSamplers) {
            for (std::uint32_t stage = 0; stage < key.m_aucStageKinds.size(); ++stage) {
                key.m_aucStageKinds[stage] = TextureKindOf(m_kState.Texture(stage));
            }
        }
        m_pkLinked = m_spShaderPrograms->Find(gl, key, vertex ? &vertex->Code() : nullptr, pixel ? &pixel->Code() : nullptr);
        // Kept because, without a pixel shader, the stage list below comes from this key.
        m_kKey = key.m_kFf;
        m_bKeyStale = false;
        if (!m_pkLinked) return false;
    }
    // Units below kMaxSamplers serve pixel sampling and the ones above it the vertex shader.
    if (vertex) {
        for (std::uint32_t unit = kMaxSamplers; unit < kSamplerSlots; ++unit) BindTextureOf(gl, unit);
    }
    // A pixel shader may sample on any of its units, so all are visited; without one only the
    // stages the key names as textured are.
    if (pixel) {
        for (std::uint32_t unit = 0; unit < kMaxSamplers; ++unit) BindTextureOf(gl, unit);
    } else {
        for (std::uint32_t stage = 0; stage < m_kKey.m_ucStageCount; ++stage) {
            if (m_kKey.m_akStages[stage].m_ucTextureKind != kFfTextureNone) BindTextureOf(gl, stage);
        }
    }
    m_kUniforms.Update(m_kState, m_kSerials);
    // The state is passed along because the shader constants are read from it; their serials tell
    // which set has changed.
    GlShaderProgramCache::Use(gl, *m_pkLinked, m_kUniforms, m_kState, m_auiConstantSerials);
    return true;
}

// The base is initialised before the members, so it reads the tokens from `code` before that is
// moved into m_kCode.
template <typename Base>
GlShader<Base>::GlShader(GlDevice* device, GfxShaderStream code, std::uint64_t serial)
    : Base(device, code.Tokens()), m_kCode(std::move(code)), m_uiSerial(serial) {}

template <typename Base>
GlShader<Base>::~GlShader() {
    // The base part is still whole here, so the device can be asked for. It must still be alive
    // with its shader program cache.
    static_cast<GlDevice*>(this->GetDevice())->ForgetShader(m_uiSerial);
}

// The template's members are defined in this source file, so both kinds are instantiated here for
// other files to link against.
template class GlShader<GfxVertexProgram>;
template class GlShader<GfxPixelProgram>;

// Checks, applies state, then draws. A refused check returns before any mark is taken, so the next
// valid draw still sends everything.
GfxResult GlDevice::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    const GfxResult checked = m_kState.CheckDrawPrimitive(type, startVertex, primitiveCount);
    if (Failed(checked)) return checked;
    if (const GfxResult applied = ApplyState(kStateAll); Failed(applied)) return applied;
    const GlFunctions& gl = m_spContext->Gl();
    if (!PrepareDraw(gl)) return kResultInvalidCall;
    // OpenGL counts vertices, not primitives: two triangles are 6 vertices as a list and 4 as a
    // strip.
    gl.glDrawArrays(PrimitiveModeOf(type), static_cast<GLint>(startVertex),
                    static_cast<GLsizei>(VertexCountOfPrimitives(type, primitiveCount)));
    return kResultOk;
}

// The two unnamed parameters are not used. `baseVertex` is signed and is added to each index after
// it is read from the buffer.
GfxResult GlDevice::DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t, std::uint32_t,
                                         std::uint32_t startIndex, std::uint32_t primitiveCount) {
    const GfxResult checked = m_kState.CheckDrawIndexedPrimitive(type, startIndex, primitiveCount);
    if (Failed(checked)) return checked;
    if (const GfxResult applied = ApplyState(kStateAll); Failed(applied)) return applied;
    const GlFunctions& gl = m_spContext->Gl();
    if (!PrepareDraw(gl)) return kResultInvalidCall;
    // Used without a null check, so this relies on CheckDrawIndexedPrimitive to refuse a draw
    // without an index buffer.
    const auto* indices = static_cast<GlIndexBuffer*>(m_kState.Indices());
    const bool wide = indices->Desc().m_uiFormat == kFormatIndex32;
    // OpenGL wants the start in bytes: index 6 lies at byte 24 with 32-bit indices and at byte 12
    // with 16-bit ones.
    const std::uintptr_t offset = static_cast<std::uintptr_t>(startIndex) * (wide ? 4u : 2u);
    gl.glDrawElementsBaseVertex(PrimitiveModeOf(type), static_cast<GLsizei>(VertexCountOfPrimitives(type, primitiveCount)),
                                wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                                baseVertex);
    return kResultOk;
}

GfxResult GlDevice::SetLight(std::uint32_t index, const GfxLight& light) { return m_kState.SetLight(index, light); }

GfxResult GlDevice::LightEnable(std::uint32_t index, bool enable) { return m_kState.LightEnable(index, enable); }

GfxResult GlDevice::SetMaterial(const GfxMaterial& material) { return m_kState.SetMaterial(material); }

GfxResult GlDevice::SetSoftwareVertexProcessing(bool software) { return m_kState.SetSoftwareVertexProcessing(software); }

bool GlDevice::GetSoftwareVertexProcessing() { return m_kState.GetSoftwareVertexProcessing(); }

GfxResult GlDevice::GetBackBuffer(std::uint32_t index, GfxSurface** surface) {
    return m_kState.GetBackBuffer(index, surface);
}

GfxResult GlDevice::SetRenderTarget(std::uint32_t index, GfxSurface* surface) {
    return m_kState.SetRenderTarget(index, surface);
}

GfxResult GlDevice::GetRenderTarget(std::uint32_t index, GfxSurface** surface) {
    return m_kState.GetRenderTarget(index, surface);
}

GfxResult GlDevice::SetDepthStencilSurface(GfxSurface* surface) { return m_kState.SetDepthStencilSurface(surface); }

GfxResult GlDevice::GetDepthStencilSurface(GfxSurface** surface) { return m_kState.GetDepthStencilSurface(surface); }

// Copies an area between two different surfaces of this device, scaling when the sizes differ.
// Both must have an OpenGL image, and both must be colour or both depth. Rows are top first on
// either side, so nothing is flipped.
GfxResult GlDevice::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                const GfxRect* destinationRect, std::uint32_t filter) {
    auto* from = static_cast<GlSurface*>(source);
    auto* to = static_cast<GlSurface*>(destination);
    // The casts above are unchecked; comparing the devices ensures that the surfaces are this
    // device's own before their attachments are read.
    if (!from || !to || from->GetDevice() != this || to->GetDevice() != this || from == to ||
        filter > kFilterLinear || from->Attachment().m_uiName == 0 || to->Attachment().m_uiName == 0) {
        return kResultInvalidCall;
    }
    const GfxSurfaceDesc& fromDesc = from->Desc();
    const GfxSurfaceDesc& toDesc = to->Desc();
    const GfxFormatInfo* fromInfo = FindFormatInfo(fromDesc.m_uiFormat);
    const GfxFormatInfo* toInfo = FindFormatInfo(toDesc.m_uiFormat);
    const GfxRect fromWhole{0, 0, static_cast<std::int32_t>(fromDesc.m_uiWidth), static_cast<std::int32_t>(fromDesc.m_uiHeight)};
    const GfxRect toWhole{0, 0, static_cast<std::int32_t>(toDesc.m_uiWidth), static_cast<std::int32_t>(toDesc.m_uiHeight)};
    // A null rectangle means the whole surface.
    const GfxRect& fromArea = sourceRect ? *sourceRect : fromWhole;
    const GfxRect& toArea = destinationRect ? *destinationRect : toWhole;
    if (!fromInfo || !toInfo || fromInfo->m_bDepthStencil != toInfo->m_bDepthStencil ||
        !IsRectInsideSurface(fromArea, fromDesc.m_uiWidth, fromDesc.m_uiHeight, *fromInfo) ||
        !IsRectInsideSurface(toArea, toDesc.m_uiWidth, toDesc.m_uiHeight, *toInfo) || !m_spContext->MakeCurrent()) {
        return kResultInvalidCall;
    }
    const bool depth = fromInfo->m_bDepthStencil;
    const GlAttachment none;
    // Depth images blit on the depth point of a framebuffer without colour.
    auto depthFramebuffer = [&](const GlSurface& surface, const GfxFormatInfo& info) {
        return FramebufferFor(&none, 0, surface.Attachment(), info.m_ucStencilBits > 0);
    };
    // Both framebuffers are looked up before either is bound, because the lookups can resolve the
    // back buffer or bind a new framebuffer themselves.
    const GLuint read = depth ? depthFramebuffer(*from, *fromInfo) : ColorFramebufferToRead(from->Attachment());
    const GLuint draw = depth ? depthFramebuffer(*to, *toInfo) : FramebufferFor(&to->Attachment(), 1, none, false);
    if (read == 0 || draw == 0) {
        return kResultInvalidCall;
    }
    const GlFunctions& gl = m_spContext->Gl();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // Stencil is copied along with depth when the source format has it.
    const GLbitfield mask = depth ? GL_DEPTH_BUFFER_BIT | (fromInfo->m_ucStencilBits > 0 ? GL_STENCIL_BUFFER_BIT : 0)
                                  : GL_COLOR_BUFFER_BIT;
    // OpenGL refuses linear filtering for depth and stencil, so those are copied with the nearest
    // texel whatever was asked.
    gl.glBlitFramebuffer(fromArea.m_iLeft, fromArea.m_iTop, fromArea.m_iRight, fromArea.m_iBottom, toArea.m_iLeft,
                         toArea.m_iTop, toArea.m_iRight, toArea.m_iBottom, mask,
                         filter == kFilterLinear && !depth ? GL_LINEAR : GL_NEAREST);
    m_kState.MarkDirty(kStateTargets);
    return gl.glGetError() == GL_NO_ERROR ? kResultOk : kResultInvalidCall;
}

// Copies a system memory texture into a default pool one. Other pools, and textures of another
// device, are refused.
GfxResult GlDevice::UpdateTexture(GfxBaseTexture* source, GfxBaseTexture* destination) {
    GlTextureStore* from = StoreOf(source);
    GlTextureStore* to = StoreOf(destination);
    if (!from || !to || source->GetDevice() != this || destination->GetDevice() != this ||
        from->Top().m_uiPool != kPoolSystemMem || to->Top().m_uiPool != kPoolDefault) {
        return kResultInvalidCall;
    }
    return to->CopyFrom(*from);
}

// The checks shared by all texture kinds. `levels` goes in as the request and comes out as the
// real count: 0 asks for the whole chain, and too many sets it to 0 and refuses. `use` names the
// kind of texture the format must support.
GfxResult GlDevice::CheckTextureRequest(std::uint32_t width, std::uint32_t height, std::uint32_t& levels,
                                        std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                        std::uint32_t use) const {
    const GfxCaps& caps = m_pkSystem->HalCaps();
    const GfxFormatInfo* info = FindFormatInfo(format);
    // Usage bits other than these two are refused. A render target must also be in the default
    // pool and have a format that can be rendered to, and a dynamic texture must not be managed.
    const std::uint32_t knownUsage = kUsageRenderTarget | kUsageDynamic;
    if (width == 0 || height == 0 || width > caps.m_uiMaxTextureWidth || height > caps.m_uiMaxTextureHeight ||
        !IsKnownPool(pool) || (usage & ~knownUsage) != 0 || !info || !m_pkSystem->Supports(format, use) ||
        ((usage & kUsageRenderTarget) && (pool != kPoolDefault || !m_pkSystem->Supports(format, kGlUseRenderTarget))) ||
        ((usage & kUsageDynamic) && pool == kPoolManaged)) {
        return kResultInvalidCall;
    }
    // The whole chain halves the longest side down to one texel.
    const auto chain = static_cast<std::uint32_t>(std::bit_width(std::max(width, height)));
    // For 256 by 64 the chain is bit_width(256) = 9 levels, from 256 down to 1, so a request for
    // 10 is refused.
    if (levels > chain) {
        levels = 0;
        return kResultInvalidCall;
    }
    if (levels == 0) {
        levels = chain;
    }
    return kResultOk;
}

// For the kinds that keep their storage in a GlTextureStore. `levels` must already be the settled
// count, not 0.
template <typename Texture, typename Interface>
GfxResult GlDevice::MakeTexture(const GfxSurfaceDesc& top, std::uint32_t levels, Interface** texture) {
    auto* made = new Texture(this, top, levels);
    return HandOver(made, made->Store().Create(), texture);
}

GfxResult GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                  std::uint32_t format, std::uint32_t pool, GfxTexture** texture) {
    if (!texture) return kResultInvalidCall;
    *texture = nullptr;
    // `levels` is this method's own copy; the check replaces 0 by the real count before the
    // texture is made.
    const GfxResult checked = CheckTextureRequest(width, height, levels, usage, format, pool, kGlUseTexture);
    if (Failed(checked)) return checked;
    return MakeTexture<GlTexture>(GfxSurfaceDesc::TextureTop(format, usage, pool, width, height), levels, texture);
}

GfxResult GlDevice::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                      std::uint32_t format, std::uint32_t pool, GfxCubeTexture** texture) {
    if (!texture) return kResultInvalidCall;
    *texture = nullptr;
    // The six faces are square, so the edge is both width and height.
    const GfxResult checked = CheckTextureRequest(edge, edge, levels, usage, format, pool, kGlUseCubeTexture);
    if (Failed(checked)) return checked;
    return MakeTexture<GlCubeTexture>(GfxSurfaceDesc::TextureTop(format, usage, pool, edge, edge), levels, texture);
}

GfxResult GlDevice::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                        std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                        std::uint32_t pool, GfxVolumeTexture** texture) {
    if (!texture) return kResultInvalidCall;
    *texture = nullptr;
    const std::uint32_t extent = m_pkSystem->HalCaps().m_uiMaxVolumeExtent;
    // Volumes have a size limit of their own, which holds for all three sides, and cannot be
    // render targets.
    if ((usage & kUsageRenderTarget) || std::min({width, height, depth}) == 0 ||
        std::max({width, height, depth}) > extent) {
        return kResultInvalidCall;
    }
    // The level chain runs down the longest side, whichever it is.
    const GfxResult checked =
        CheckTextureRequest(std::max(width, depth), std::max(height, depth), levels, usage, format, pool, kGlUseVolumeTexture);
    // For 16 by 8 by 64 the check was given 64 by 64, so the chain has bit_width(64) = 7 levels.
    if (Failed(checked)) return checked;
    auto* made = new GlVolumeTexture(this, GfxVolumeDesc::TextureTop(format, usage, pool, width, height, depth), levels);
    return HandOver(made, made->Create(), texture);
}

GfxResult GlDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, std::uint32_t pool,
                                       GfxVertexBuffer** buffer) {
    if (!buffer) return kResultInvalidCall;
    *buffer = nullptr;
    const std::uint32_t vertexSize = fvf != 0 ? FvfVertexSize(fvf) : 0;
    // An FVF of 0 leaves the vertex layout open, and any length above 0 will do. With an FVF the
    // code must be valid, which a vertex size of 0 denies, and the buffer must hold at least one
    // vertex.
    if (length == 0 || !IsKnownPool(pool) || (fvf != 0 && (vertexSize == 0 || length < vertexSize))) {
        return kResultInvalidCall;
    }
    auto* made = new GlVertexBuffer(this, GfxVertexBufferDesc::Of(length, usage, fvf, pool));
    return HandOver(made, made->Store().Create(), buffer);
}

GfxResult GlDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                      std::uint32_t pool, GfxIndexBuffer** buffer) {
    if (!buffer) return kResultInvalidCall;
    *buffer = nullptr;
    // Draws read indices as either 16 or 32 bits wide, so no other format is accepted.
    if (length == 0 || !IsKnownPool(pool) || (format != kFormatIndex16 && format != kFormatIndex32)) {
        return kResultInvalidCall;
    }
    auto* made = new GlIndexBuffer(this, GfxIndexBufferDesc::Of(length, usage, format, pool));
    return HandOver(made, made->Store().Create(), buffer);
}

// Makes a depth buffer apart from the device's own. The unnamed flag is ignored.
GfxResult GlDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                              std::uint32_t multiSample, std::uint32_t quality, bool,
                                              GfxSurface** surface) {
    if (!surface) return kResultInvalidCall;
    *surface = nullptr;
    if (!CanMakeImage(*m_pkSystem, width, height, format, kGlUseDepthStencil, multiSample, quality)) {
        return kResultInvalidCall;
    }
    const GlFunctions* gl = Current();
    if (!gl) return kResultDeviceLost;
    // Fetches and drops an error left by earlier calls, so that the test below is about this
    // allocation.
    gl->glGetError();
    const GLuint name = MakeRenderbuffer(*gl, StorageSamples(m_pkSystem->SamplesOf(multiSample)), format,
                                         static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    if (gl->glGetError() != GL_NO_ERROR) {
        // No surface owns the renderbuffer yet, so it has to be deleted here.
        gl->glDeleteRenderbuffers(1, &name);
        return kResultOutOfVideoMemory;
    }
    const GfxSurfaceDesc desc = GfxSurfaceDesc::DepthStencil(format, multiSample, quality, width, height);
    *surface = new GlSurface(this, nullptr, desc, GlAttachment{GL_RENDERBUFFER, name, 0});
    return kResultOk;
}

}  // namespace gfx
