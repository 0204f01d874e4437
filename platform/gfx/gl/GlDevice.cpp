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

int SwapIntervalOf(std::uint32_t presentationInterval) {
    switch (presentationInterval) {
    case kPresentIntervalImmediate: return 0;
    case kPresentIntervalTwo: return 2;
    case kPresentIntervalThree: return 3;
    case kPresentIntervalFour: return 4;
    default: return 1;
    }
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
    : GfxDevice(system->HalCaps(), behaviourFlags), m_pkSystem(system), m_spContext(std::move(context)) {
    m_pkSystem->AddRef();
}

GlDevice::~GlDevice() {
    m_kState.ReleaseBindings();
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
    m_kState.AttachOwnSurfaces(m_spBackBuffer.get(), m_spDepthStencil.get());
    if (m_spContext->Window()) {
        m_spContext->SetSwapInterval(SwapIntervalOf(wanted.m_uiPresentationInterval));
    }
    params = m_kParams;
    return kResultOk;
}

void GlDevice::DestroyFramebuffers() {
    m_kState.AttachOwnSurfaces(nullptr, nullptr);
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

bool GlDevice::ApplyState(std::uint32_t groups) {
    if (!m_spContext->MakeCurrent()) {
        return false;
    }
    // The other groups stay marked until the pipeline that draws with them takes them.
    const std::uint32_t dirty = m_kState.TakeDirtyGroups(groups & (kStateTargets | kStateViewport));
    const GlFunctions& gl = m_spContext->Gl();
    if ((dirty & kStateTargets) && m_uiFramebuffer != 0) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
        if (m_spDepthStencil) {
            const bool stencil = FindFormatInfo(m_kParams.m_uiAutoDepthStencilFormat)->m_ucStencilBits > 0;
            const bool bound = m_kState.DepthTarget() == m_spDepthStencil.get();
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                         GL_RENDERBUFFER, bound ? m_uiDepthBuffer : 0);
        }
    }
    if (dirty & kStateViewport) {
        // The framebuffer keeps OpenGL's bottom-up rows; the viewport is given top-down.
        const GfxViewport& viewport = m_kState.GetViewport();
        const auto top = static_cast<GLint>(m_kParams.m_uiBackBufferHeight - (viewport.m_uiY + viewport.m_uiHeight));
        gl.glViewport(static_cast<GLint>(viewport.m_uiX), top, static_cast<GLsizei>(viewport.m_uiWidth),
                      static_cast<GLsizei>(viewport.m_uiHeight));
        gl.glDepthRange(viewport.m_fMinZ, viewport.m_fMaxZ);
    }
    return true;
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

GfxResult GlDevice::BeginScene() { return m_kState.BeginScene(); }

GfxResult GlDevice::EndScene() { return m_kState.EndScene(); }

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
    m_kState.Reset();
    m_kState.AttachOwnSurfaces(m_spBackBuffer.get(), m_spDepthStencil.get());
    params = m_kParams;
    return kResultOk;
}

GfxResult GlDevice::Clear(std::uint32_t count, const GfxRect* rects, std::uint32_t flags, std::uint32_t color, float z,
                          std::uint32_t stencil) {
    const GfxResult checked = m_kState.CheckClear(count, rects, flags);
    if (Failed(checked) || flags == 0) {
        return checked;
    }
    if (!ApplyState(kStateTargets)) {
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
    const GfxViewport& viewport = m_kState.GetViewport();
    const std::int32_t viewLeft = static_cast<std::int32_t>(viewport.m_uiX);
    const std::int32_t viewTop = static_cast<std::int32_t>(viewport.m_uiY);
    const std::int32_t viewRight = viewLeft + static_cast<std::int32_t>(viewport.m_uiWidth);
    const std::int32_t viewBottom = viewTop + static_cast<std::int32_t>(viewport.m_uiHeight);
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

GfxResult GlDevice::CreateVertexDeclaration(const GfxVertexElement*, GfxVertexDeclaration** declaration) {
    if (declaration) *declaration = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::SetVertexDeclaration(GfxVertexDeclaration* declaration) {
    return m_kState.SetVertexDeclaration(declaration);
}

GfxResult GlDevice::GetVertexDeclaration(GfxVertexDeclaration** declaration) {
    return m_kState.GetVertexDeclaration(declaration);
}

GfxResult GlDevice::CreateVertexShader(const std::uint32_t*, GfxVertexProgram** program) {
    if (program) *program = nullptr;
    return kResultNotAvailable;
}

GfxResult GlDevice::CreatePixelShader(const std::uint32_t*, GfxPixelProgram** program) {
    if (program) *program = nullptr;
    return kResultNotAvailable;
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

// The vertex pipeline is not built yet: a draw is checked and brings the state up to date.
GfxResult GlDevice::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    const GfxResult checked = m_kState.CheckDrawPrimitive(type, startVertex, primitiveCount);
    if (Failed(checked)) return checked;
    return ApplyState(kStateAll) ? kResultNotAvailable : kResultDeviceLost;
}

GfxResult GlDevice::DrawIndexedPrimitive(std::uint32_t type, std::int32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t startIndex, std::uint32_t primitiveCount) {
    const GfxResult checked = m_kState.CheckDrawIndexedPrimitive(type, startIndex, primitiveCount);
    if (Failed(checked)) return checked;
    return ApplyState(kStateAll) ? kResultNotAvailable : kResultDeviceLost;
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
