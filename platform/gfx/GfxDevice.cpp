/*
 * Carries the parts of a device that are the same for all of them: lowering the reported caps
 * through an optional limiter, and turning shader streams of unknown length into spans for the
 * virtual create calls.
 */
#include "platform/gfx/GfxDevice.h"

#include "platform/gfx/GfxCapsLimiter.h"
#include "platform/gfx/GfxShaderStream.h"

namespace gfx {

GfxDevice::GfxDevice(const GfxCaps& caps, std::uint32_t behaviourFlags, bool watchesStates)
    : m_kState(this, caps, behaviourFlags), m_bWatchesStates(watchesStates) {}

GfxDevice::~GfxDevice() {
    if (m_pkCapsLimiter) {
        m_pkCapsLimiter->Release();
    }
}

GfxResult GfxDevice::GetDeviceCaps(GfxCaps& caps) {
    const GfxResult result = ReadDeviceCaps(caps);
    // A failed read leaves nothing valid to lower, so the limiter is skipped.
    if (Succeeded(result) && m_pkCapsLimiter) {
        m_pkCapsLimiter->LimitCaps(caps);
    }
    return result;
}

GfxResult GfxDevice::CreateVertexShader(const std::uint32_t* tokens, GfxVertexProgram** program) {
    return CreateVertexShader({tokens, GfxShaderStream::MeasureStream(tokens, kShaderMaxTokens)}, program);
}

GfxResult GfxDevice::CreatePixelShader(const std::uint32_t* tokens, GfxPixelProgram** program) {
    return CreatePixelShader({tokens, GfxShaderStream::MeasureStream(tokens, kShaderMaxTokens)}, program);
}

GfxResult GfxDevice::OnStateSet(WatchedState, std::uint32_t, std::uint32_t, std::uint32_t) { return kResultOk; }

void GfxDevice::SetCapsLimiter(GfxCapsLimiter* limiter) {
    // The new limiter is referenced before the old one is released, so setting the same limiter
    // again cannot destroy it.
    if (limiter) {
        limiter->AddRef();
    }
    if (m_pkCapsLimiter) {
        m_pkCapsLimiter->Release();
    }
    m_pkCapsLimiter = limiter;
}

}  // namespace gfx
