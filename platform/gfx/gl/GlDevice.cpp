#include "platform/gfx/gl/GlDevice.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlContext.h"
#include "platform/gfx/gl/GlFormats.h"
#include "platform/gfx/gl/GlSurface.h"
#include "platform/gfx/gl/GlSystem.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/PlatformWindowSdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

constexpr std::uint32_t kVertexFloatRegisters = 256;
constexpr std::uint32_t kSoftwareVertexFloatRegisters = 8192;
constexpr std::uint32_t kPixelFloatRegisters = 224;
constexpr std::uint32_t kIntegerRegisters = 16;
constexpr std::uint32_t kBooleanRegisters = 16;

int SwapIntervalOf(std::uint32_t presentationInterval) {
    switch (presentationInterval) {
    case kPresentIntervalImmediate: return 0;
    case kPresentIntervalTwo: return 2;
    case kPresentIntervalThree: return 3;
    case kPresentIntervalFour: return 4;
    default: return 1;
    }
}

template <typename T>
GfxResult StoreConstants(std::vector<T>& file, std::uint32_t registerWidth, std::uint32_t start, const T* data,
                         std::uint32_t count) {
    const std::uint64_t registers = file.size() / registerWidth;
    if (!data || static_cast<std::uint64_t>(start) + count > registers) {
        return kResultInvalidCall;
    }
    std::copy(data, data + static_cast<std::size_t>(count) * registerWidth,
              file.begin() + static_cast<std::ptrdiff_t>(start) * registerWidth);
    return kResultOk;
}

}  // namespace

GfxResult GlDevice::Create(GlSystem* system, std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) {
    std::unique_ptr<GlContext> context;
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
    const GfxResult result = made->BuildFramebuffers(params);
    if (Failed(result)) {
        made->Release();
        return result;
    }
    *device = made;
    return kResultOk;
}

GlDevice::GlDevice(GlSystem* system, std::uint32_t behaviourFlags, std::unique_ptr<GlContext> context)
    : m_pkSystem(system), m_uiBehaviourFlags(behaviourFlags), m_spContext(std::move(context)) {
    m_pkSystem->AddRef();
    m_bSoftwareVertexProcessing = (behaviourFlags & kCreateSoftwareVertexProcessing) != 0;
    m_kVertexFloat.assign(static_cast<std::size_t>(m_bSoftwareVertexProcessing ? kSoftwareVertexFloatRegisters
                                                                               : kVertexFloatRegisters) * 4,
                          0.0f);
    m_kVertexInt.assign(kIntegerRegisters * 4, 0);
    m_kVertexBool.assign(kBooleanRegisters, 0);
    m_kPixelFloat.assign(kPixelFloatRegisters * 4, 0.0f);
    m_kPixelInt.assign(kIntegerRegisters * 4, 0);
    m_kPixelBool.assign(kBooleanRegisters, 0);
}

GlDevice::~GlDevice() {
    DestroyFramebuffers();
    m_spContext.reset();
    m_pkSystem->Release();
}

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

GfxResult GlDevice::BuildFramebuffers(GfxPresentParams& params) {
    GfxPresentParams wanted = params;
    if (wanted.m_uiBackBufferFormat == kFormatUnknown && wanted.m_bWindowed) {
        wanted.m_uiBackBufferFormat = kFormatX8R8G8B8;
    }
    if (!wanted.m_hDeviceWindow.IsNull() && (wanted.m_uiBackBufferWidth == 0 || wanted.m_uiBackBufferHeight == 0)) {
        platform::WindowRect client;
        if (!platform::GetClientRect(wanted.m_hDeviceWindow, &client) || client.IsEmpty()) {
            return kResultInvalidCall;
        }
        if (wanted.m_uiBackBufferWidth == 0) wanted.m_uiBackBufferWidth = static_cast<std::uint32_t>(client.Width());
        if (wanted.m_uiBackBufferHeight == 0) wanted.m_uiBackBufferHeight = static_cast<std::uint32_t>(client.Height());
    }
    const GfxCaps& caps = m_pkSystem->HalCaps();
    const std::uint32_t samples = m_pkSystem->SamplesOf(wanted.m_uiMultiSampleType);
    if (wanted.m_uiBackBufferWidth == 0 || wanted.m_uiBackBufferHeight == 0 ||
        wanted.m_uiBackBufferWidth > caps.m_uiMaxTextureWidth || wanted.m_uiBackBufferHeight > caps.m_uiMaxTextureHeight ||
        !m_pkSystem->Supports(wanted.m_uiBackBufferFormat, kGlUseBackBuffer) || samples == 0 ||
        (wanted.m_uiMultiSampleType != kMultisampleNone && wanted.m_uiMultiSampleQuality != 0) ||
        (wanted.m_bEnableAutoDepthStencil && !m_pkSystem->Supports(wanted.m_uiAutoDepthStencilFormat, kGlUseDepthStencil))) {
        return kResultInvalidCall;
    }
    if (wanted.m_uiBackBufferCount == 0) {
        wanted.m_uiBackBufferCount = 1;
    }
    if (!m_spContext->MakeCurrent()) {
        return kResultDeviceLost;
    }
    DestroyFramebuffers();
    const GlFunctions& gl = m_spContext->Gl();
    const auto width = static_cast<GLsizei>(wanted.m_uiBackBufferWidth);
    const auto height = static_cast<GLsizei>(wanted.m_uiBackBufferHeight);
    const GLsizei glSamples = samples > 1 ? static_cast<GLsizei>(samples) : 0;

    gl.glGenFramebuffers(1, &m_uiFramebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    gl.glGenRenderbuffers(1, &m_uiColorBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_uiColorBuffer);
    gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, glSamples,
                                        FindGlFormat(wanted.m_uiBackBufferFormat)->m_eInternalFormat, width, height);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiColorBuffer);
    const GfxFormatInfo* depthInfo = nullptr;
    if (wanted.m_bEnableAutoDepthStencil) {
        depthInfo = FindFormatInfo(wanted.m_uiAutoDepthStencilFormat);
        gl.glGenRenderbuffers(1, &m_uiDepthBuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_uiDepthBuffer);
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, glSamples,
                                            FindGlFormat(wanted.m_uiAutoDepthStencilFormat)->m_eInternalFormat, width,
                                            height);
        const GLenum attachment = depthInfo->m_ucStencilBits > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, m_uiDepthBuffer);
    }
    bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && glSamples > 0) {
        gl.glGenFramebuffers(1, &m_uiResolveFramebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiResolveFramebuffer);
        gl.glGenRenderbuffers(1, &m_uiResolveBuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_uiResolveBuffer);
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, 0,
                                            FindGlFormat(wanted.m_uiBackBufferFormat)->m_eInternalFormat, width, height);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiResolveBuffer);
        complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    }
    if (!complete || gl.glGetError() != GL_NO_ERROR) {
        DestroyFramebuffers();
        return kResultOutOfVideoMemory;
    }

    m_kParams = wanted;
    m_uiSamples = samples;
    GfxSurfaceDesc color;
    color.m_uiFormat = wanted.m_uiBackBufferFormat;
    color.m_uiUsage = kUsageRenderTarget;
    color.m_uiPool = kPoolDefault;
    color.m_uiMultiSampleType = wanted.m_uiMultiSampleType;
    color.m_uiMultiSampleQuality = wanted.m_uiMultiSampleQuality;
    color.m_uiWidth = wanted.m_uiBackBufferWidth;
    color.m_uiHeight = wanted.m_uiBackBufferHeight;
    m_spBackBuffer = std::make_unique<GlSurface>(this, color);
    if (depthInfo) {
        GfxSurfaceDesc depth = color;
        depth.m_uiFormat = wanted.m_uiAutoDepthStencilFormat;
        depth.m_uiUsage = kUsageDepthStencil;
        m_spDepthStencil = std::make_unique<GlSurface>(this, depth);
    }
    m_bDepthBound = depthInfo != nullptr;
    m_kViewport = {0, 0, color.m_uiWidth, color.m_uiHeight, 0.0f, 1.0f};
    ApplyViewport();
    if (m_spContext->Window()) {
        m_spContext->SetSwapInterval(SwapIntervalOf(wanted.m_uiPresentationInterval));
    }
    params = m_kParams;
    return kResultOk;
}

void GlDevice::DestroyFramebuffers() {
    m_spBackBuffer.reset();
    m_spDepthStencil.reset();
    if (!m_uiFramebuffer && !m_uiResolveFramebuffer) {
        return;
    }
    if (m_spContext->MakeCurrent()) {
        const GlFunctions& gl = m_spContext->Gl();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const GLuint framebuffers[] = {m_uiFramebuffer, m_uiResolveFramebuffer};
        const GLuint renderbuffers[] = {m_uiColorBuffer, m_uiDepthBuffer, m_uiResolveBuffer};
        gl.glDeleteFramebuffers(2, framebuffers);
        gl.glDeleteRenderbuffers(3, renderbuffers);
    }
    m_uiFramebuffer = m_uiColorBuffer = m_uiDepthBuffer = m_uiResolveFramebuffer = m_uiResolveBuffer = 0;
}

bool GlDevice::IsOwnSurface(const GfxSurface* surface) const {
    return surface && (surface == m_spBackBuffer.get() || surface == m_spDepthStencil.get());
}

void GlDevice::ApplyViewport() {
    if (!m_spContext->MakeCurrent()) {
        return;
    }
    // The framebuffer keeps OpenGL's bottom-up rows; the viewport is given top-down.
    const GlFunctions& gl = m_spContext->Gl();
    const auto top = static_cast<GLint>(m_kParams.m_uiBackBufferHeight - (m_kViewport.m_uiY + m_kViewport.m_uiHeight));
    gl.glViewport(static_cast<GLint>(m_kViewport.m_uiX), top, static_cast<GLsizei>(m_kViewport.m_uiWidth),
                  static_cast<GLsizei>(m_kViewport.m_uiHeight));
    gl.glDepthRange(m_kViewport.m_fMinZ, m_kViewport.m_fMaxZ);
}

std::uint32_t GlDevice::ResolvedFramebuffer() {
    if (m_uiSamples <= 1) {
        return m_uiFramebuffer;
    }
    const GlFunctions& gl = m_spContext->Gl();
    const auto width = static_cast<GLint>(m_kParams.m_uiBackBufferWidth);
    const auto height = static_cast<GLint>(m_kParams.m_uiBackBufferHeight);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uiFramebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uiResolveFramebuffer);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    return m_uiResolveFramebuffer;
}

GfxResult GlDevice::ReadBackBuffer(const GfxRect& rect, std::uint32_t format, std::vector<std::uint8_t>& pixels) {
    const GlFormat* glFormat = FindGlFormat(format);
    const GfxFormatInfo* info = FindFormatInfo(format);
    if (!glFormat || !info || glFormat->m_ePixelFormat == 0 || !m_spContext->MakeCurrent()) {
        return kResultInvalidCall;
    }
    const GlFunctions& gl = m_spContext->Gl();
    const std::uint32_t width = static_cast<std::uint32_t>(rect.m_iRight - rect.m_iLeft);
    const std::uint32_t height = static_cast<std::uint32_t>(rect.m_iBottom - rect.m_iTop);
    const std::size_t rowBytes = info->RowBytes(width);
    std::vector<std::uint8_t> bottomUp(rowBytes * height);
    const std::uint32_t source = ResolvedFramebuffer();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(rect.m_iLeft, static_cast<GLint>(m_kParams.m_uiBackBufferHeight) - rect.m_iBottom,
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), glFormat->m_ePixelFormat,
                    glFormat->m_ePixelType, bottomUp.data());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    if (gl.glGetError() != GL_NO_ERROR) {
        return kResultDriverInternalError;
    }
    pixels.resize(bottomUp.size());
    for (std::uint32_t row = 0; row < height; ++row) {
        std::memcpy(pixels.data() + row * rowBytes, bottomUp.data() + (height - 1 - row) * rowBytes, rowBytes);
    }
    return kResultOk;
}

GfxResult GlDevice::ReadDeviceCaps(GfxCaps& caps) {
    caps = m_pkSystem->HalCaps();
    return kResultOk;
}

GfxResult GlDevice::TestCooperativeLevel() { return kResultOk; }

GfxResult GlDevice::BeginScene() {
    if (m_bInScene) {
        return kResultInvalidCall;
    }
    m_bInScene = true;
    return kResultOk;
}

GfxResult GlDevice::EndScene() {
    if (!m_bInScene) {
        return kResultInvalidCall;
    }
    m_bInScene = false;
    return kResultOk;
}

GfxResult GlDevice::Present() {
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
    const GLenum filter = sourceWidth == width && sourceHeight == height ? GL_NEAREST : GL_LINEAR;
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedFramebuffer());
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, filter);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    m_spContext->SwapWindow();
    return kResultOk;
}

GfxResult GlDevice::Reset(GfxPresentParams& params) {
    const bool held = (m_spBackBuffer && (m_spBackBuffer->GetOutsideReferences() > 0 || m_spBackBuffer->IsLocked())) ||
                      (m_spDepthStencil && m_spDepthStencil->GetOutsideReferences() > 0);
    if (held) {
        return kResultInvalidCall;
    }
    GfxPresentParams wanted = params;
    if (wanted.m_hDeviceWindow.IsNull()) {
        wanted.m_hDeviceWindow = m_kParams.m_hDeviceWindow;
    }
    if (wanted.m_hDeviceWindow != m_kParams.m_hDeviceWindow || wanted.m_uiBackBufferCount > 3) {
        return kResultInvalidCall;
    }
    GfxPresentParams previous = m_kParams;
    GfxResult result = BuildFramebuffers(wanted);
    if (Failed(result)) {
        // Keep a usable device: the old settings built once and build again.
        if (m_uiFramebuffer == 0) {
            BuildFramebuffers(previous);
        }
        return result;
    }
    m_bInScene = false;
    m_kRenderStates.clear();
    for (auto& stage : m_akStageStates) stage.clear();
    for (auto& sampler : m_akSamplerStates) sampler.clear();
    m_kTransforms.clear();
    m_kLights.clear();
    m_kLightEnabled.clear();
    m_uiFvf = 0;
    params = wanted;
    return kResultOk;
}

GfxResult GlDevice::Clear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags, std::uint32_t color, float z,
                          std::uint32_t stencil) {
    if ((count > 0 && !rects) || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) != 0) {
        return kResultInvalidCall;
    }
    const GfxFormatInfo* depth = m_bDepthBound && m_spDepthStencil ? FindFormatInfo(m_kParams.m_uiAutoDepthStencilFormat)
                                                                   : nullptr;
    if (((flags & kClearZBuffer) && !depth) || ((flags & kClearStencil) && (!depth || depth->m_ucStencilBits == 0))) {
        return kResultInvalidCall;
    }
    if (flags == 0) {
        return kResultOk;
    }
    if (!m_spContext->MakeCurrent()) {
        return kResultDeviceLost;
    }
    const GlFunctions& gl = m_spContext->Gl();
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        mask |= GL_COLOR_BUFFER_BIT;
        gl.glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    if (flags & kClearZBuffer) {
        mask |= GL_DEPTH_BUFFER_BIT;
        gl.glClearDepth(std::clamp(z, 0.0f, 1.0f));
        gl.glDepthMask(GL_TRUE);
    }
    if (flags & kClearStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl.glClearStencil(static_cast<GLint>(stencil));
        gl.glStencilMask(0xFFFFFFFF);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    gl.glEnable(GL_SCISSOR_TEST);
    const std::int32_t viewLeft = static_cast<std::int32_t>(m_kViewport.m_uiX);
    const std::int32_t viewTop = static_cast<std::int32_t>(m_kViewport.m_uiY);
    const std::int32_t viewRight = viewLeft + static_cast<std::int32_t>(m_kViewport.m_uiWidth);
    const std::int32_t viewBottom = viewTop + static_cast<std::int32_t>(m_kViewport.m_uiHeight);
    const std::uint32_t areas = count == 0 ? 1 : count;
    for (std::uint32_t i = 0; i < areas; ++i) {
        // Rectangles are cut to the viewport; what lies outside it stays untouched.
        const GfxRect wanted = count == 0 ? GfxRect{viewLeft, viewTop, viewRight, viewBottom} : rects[i];
        const std::int32_t left = std::max(wanted.m_iLeft, viewLeft);
        const std::int32_t top = std::max(wanted.m_iTop, viewTop);
        const std::int32_t right = std::min(wanted.m_iRight, viewRight);
        const std::int32_t bottom = std::min(wanted.m_iBottom, viewBottom);
        if (left >= right || top >= bottom) {
            continue;
        }
        gl.glScissor(left, static_cast<GLint>(m_kParams.m_uiBackBufferHeight) - bottom, right - left, bottom - top);
        gl.glClear(mask);
    }
    gl.glDisable(GL_SCISSOR_TEST);
    return gl.glGetError() == GL_NO_ERROR ? kResultOk : kResultDriverInternalError;
}

GfxResult GlDevice::SetViewport(const GfxViewport& viewport) {
    const std::uint64_t right = static_cast<std::uint64_t>(viewport.m_uiX) + viewport.m_uiWidth;
    const std::uint64_t bottom = static_cast<std::uint64_t>(viewport.m_uiY) + viewport.m_uiHeight;
    if (right > m_kParams.m_uiBackBufferWidth || bottom > m_kParams.m_uiBackBufferHeight || !(viewport.m_fMinZ >= 0.0f) ||
        !(viewport.m_fMaxZ <= 1.0f) || viewport.m_fMinZ > viewport.m_fMaxZ) {
        return kResultInvalidCall;
    }
    m_kViewport = viewport;
    ApplyViewport();
    return kResultOk;
}

GfxResult GlDevice::GetViewport(GfxViewport& viewport) {
    viewport = m_kViewport;
    return kResultOk;
}

GfxResult GlDevice::SetTransform(std::uint32_t transform, const GfxMatrix4& matrix) {
    if (!IsKnownTransform(transform)) {
        return kResultInvalidCall;
    }
    m_kTransforms[transform] = matrix;
    return kResultOk;
}

GfxResult GlDevice::GetTransform(std::uint32_t transform, GfxMatrix4& matrix) {
    if (!IsKnownTransform(transform)) {
        return kResultInvalidCall;
    }
    const auto found = m_kTransforms.find(transform);
    matrix = found != m_kTransforms.end() ? found->second : GfxMatrix4{};
    return kResultOk;
}

GfxResult GlDevice::SetRenderState(std::uint32_t state, std::uint32_t value) {
    if (!IsKnownRenderState(state)) {
        return kResultInvalidCall;
    }
    m_kRenderStates[state] = value;
    return kResultOk;
}

GfxResult GlDevice::GetRenderState(std::uint32_t state, std::uint32_t& value) {
    if (!IsKnownRenderState(state)) {
        return kResultInvalidCall;
    }
    const auto found = m_kRenderStates.find(state);
    value = found != m_kRenderStates.end() ? found->second : 0;
    return kResultOk;
}

GfxResult GlDevice::SetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
    if (stage >= kMaxTextureStages || !IsKnownTextureStageState(state)) {
        return kResultInvalidCall;
    }
    m_akStageStates[stage][state] = value;
    return kResultOk;
}

GfxResult GlDevice::GetTextureStageState(std::uint32_t stage, std::uint32_t state, std::uint32_t& value) {
    if (stage >= kMaxTextureStages || !IsKnownTextureStageState(state)) {
        return kResultInvalidCall;
    }
    const auto found = m_akStageStates[stage].find(state);
    value = found != m_akStageStates[stage].end() ? found->second : 0;
    return kResultOk;
}

GfxResult GlDevice::SetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t value) {
    if (sampler >= kMaxSamplers || !IsKnownSamplerState(state)) {
        return kResultInvalidCall;
    }
    m_akSamplerStates[sampler][state] = value;
    return kResultOk;
}

GfxResult GlDevice::GetSamplerState(std::uint32_t sampler, std::uint32_t state, std::uint32_t& value) {
    if (sampler >= kMaxSamplers || !IsKnownSamplerState(state)) {
        return kResultInvalidCall;
    }
    const auto found = m_akSamplerStates[sampler].find(state);
    value = found != m_akSamplerStates[sampler].end() ? found->second : 0;
    return kResultOk;
}

// No texture of this device exists yet: only unbinding is meaningful.
GfxResult GlDevice::SetTexture(std::uint32_t stage, GfxBaseTexture* texture) {
    return stage < kMaxSamplers && !texture ? kResultOk : kResultInvalidCall;
}

GfxResult GlDevice::GetTexture(std::uint32_t stage, GfxBaseTexture** texture) {
    if (!texture || stage >= kMaxSamplers) {
        return kResultInvalidCall;
    }
    *texture = nullptr;
    return kResultOk;
}

GfxResult GlDevice::SetFvf(std::uint32_t fvf) {
    m_uiFvf = fvf;
    return kResultOk;
}

GfxResult GlDevice::GetFvf(std::uint32_t& fvf) {
    fvf = m_uiFvf;
    return kResultOk;
}

GfxResult GlDevice::CreateVertexDeclaration(const GfxVertexElement*, GfxVertexDeclaration** declaration) {
    if (declaration) *declaration = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration) {
    return declaration ? kResultInvalidCall : kResultOk;
}

GfxResult GlDevice::GetVertexDeclaration(GfxVertexDeclaration** declaration) {
    if (!declaration) return kResultInvalidCall;
    *declaration = nullptr;
    return kResultOk;
}

GfxResult GlDevice::CreateVertexShader(const std::uint32_t*, GfxVertexProgram** program) {
    if (program) *program = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreatePixelShader(const std::uint32_t*, GfxPixelProgram** program) {
    if (program) *program = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::SetVertexShader(GfxVertexProgram* program) { return program ? kResultInvalidCall : kResultOk; }

GfxResult GlDevice::GetVertexShader(GfxVertexProgram** program) {
    if (!program) return kResultInvalidCall;
    *program = nullptr;
    return kResultOk;
}

GfxResult GlDevice::SetPixelShader(GfxPixelProgram* program) { return program ? kResultInvalidCall : kResultOk; }

GfxResult GlDevice::GetPixelShader(GfxPixelProgram** program) {
    if (!program) return kResultInvalidCall;
    *program = nullptr;
    return kResultOk;
}

GfxResult GlDevice::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    return StoreConstants(m_kVertexFloat, 4, start, data, count);
}
GfxResult GlDevice::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return StoreConstants(m_kVertexInt, 4, start, data, count);
}
GfxResult GlDevice::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return StoreConstants(m_kVertexBool, 1, start, data, count);
}
GfxResult GlDevice::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
    return StoreConstants(m_kPixelFloat, 4, start, data, count);
}
GfxResult GlDevice::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return StoreConstants(m_kPixelInt, 4, start, data, count);
}
GfxResult GlDevice::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
    return StoreConstants(m_kPixelBool, 1, start, data, count);
}

GfxResult GlDevice::SetStreamSource(std::uint32_t stream, GfxVertexBuffer* buffer, std::uint32_t, std::uint32_t) {
    return stream < kMaxStreams && !buffer ? kResultOk : kResultInvalidCall;
}

GfxResult GlDevice::SetIndices(GfxIndexBuffer* buffer) { return buffer ? kResultInvalidCall : kResultOk; }

GfxResult GlDevice::DrawPrimitive(std::uint32_t, std::uint32_t, std::uint32_t) { return kResultNotAvailable; }

GfxResult GlDevice::DrawIndexedPrimitive(std::uint32_t, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t) {
    return kResultNotAvailable;
}

GfxResult GlDevice::SetLight(std::uint32_t index, const GfxLight& light) {
    if (light.m_uiType < kLightPoint || light.m_uiType > kLightDirectional) {
        return kResultInvalidCall;
    }
    m_kLights[index] = light;
    return kResultOk;
}

GfxResult GlDevice::LightEnable(std::uint32_t index, bool enable) {
    m_kLightEnabled[index] = enable;
    return kResultOk;
}

GfxResult GlDevice::SetMaterial(const GfxMaterial& material) {
    m_kMaterial = material;
    return kResultOk;
}

GfxResult GlDevice::SetSoftwareVertexProcessing(bool software) {
    if (!(m_uiBehaviourFlags & kCreateMixedVertexProcessing)) {
        return kResultInvalidCall;
    }
    m_bSoftwareVertexProcessing = software;
    return kResultOk;
}

bool GlDevice::GetSoftwareVertexProcessing() { return m_bSoftwareVertexProcessing; }

GfxResult GlDevice::GetBackBuffer(std::uint32_t index, GfxSurface** surface) {
    if (!surface) return kResultInvalidCall;
    *surface = nullptr;
    if (index != 0 || !m_spBackBuffer) return kResultInvalidCall;
    *surface = m_spBackBuffer.get();
    (*surface)->AddRef();
    return kResultOk;
}

GfxResult GlDevice::SetRenderTarget(std::uint32_t index, GfxSurface* surface) {
    if (index >= m_pkSystem->HalCaps().m_uiNumSimultaneousRts) {
        return kResultInvalidCall;
    }
    // Until render-target textures exist, target 0 is the back buffer and the others are empty.
    return (index == 0 && surface == m_spBackBuffer.get()) || (index > 0 && !surface) ? kResultOk : kResultInvalidCall;
}

GfxResult GlDevice::GetRenderTarget(std::uint32_t index, GfxSurface** surface) {
    if (!surface || index >= kMaxRenderTargets) return kResultInvalidCall;
    *surface = nullptr;
    if (index != 0) return kResultNotFound;
    return GetBackBuffer(0, surface);
}

GfxResult GlDevice::SetDepthStencilSurface(GfxSurface* surface) {
    if (surface && surface != m_spDepthStencil.get()) {
        return kResultInvalidCall;
    }
    if (!m_spContext->MakeCurrent()) {
        return kResultDeviceLost;
    }
    const GlFunctions& gl = m_spContext->Gl();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    const bool stencil = m_spDepthStencil && FindFormatInfo(m_kParams.m_uiAutoDepthStencilFormat)->m_ucStencilBits > 0;
    const GLenum attachment = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (m_spDepthStencil) {
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface ? m_uiDepthBuffer : 0);
    }
    m_bDepthBound = surface != nullptr;
    return kResultOk;
}

GfxResult GlDevice::GetDepthStencilSurface(GfxSurface** surface) {
    if (!surface) return kResultInvalidCall;
    *surface = nullptr;
    if (!m_bDepthBound || !m_spDepthStencil) return kResultNotFound;
    *surface = m_spDepthStencil.get();
    (*surface)->AddRef();
    return kResultOk;
}

GfxResult GlDevice::StretchRect(GfxSurface*, const GfxRect*, GfxSurface*, const GfxRect*, std::uint32_t) {
    return kResultNotAvailable;
}

GfxResult GlDevice::UpdateTexture(GfxBaseTexture*, GfxBaseTexture*) { return kResultNotAvailable; }

GfxResult GlDevice::CreateTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                  std::uint32_t, GfxTexture** texture) {
    if (texture) *texture = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreateCubeTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                      GfxCubeTexture** texture) {
    if (texture) *texture = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreateVolumeTexture(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                        std::uint32_t, std::uint32_t, GfxVolumeTexture** texture) {
    if (texture) *texture = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreateVertexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                       GfxVertexBuffer** buffer) {
    if (buffer) *buffer = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreateIndexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                      GfxIndexBuffer** buffer) {
    if (buffer) *buffer = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreateDepthStencilSurface(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                              bool, GfxSurface** surface) {
    if (surface) *surface = nullptr;
    return kResultNotAvailable;
}

}  // namespace gfx
