/*
 * Wraps another GfxSystem and answers its queries with less than that system offers. Queries that
 * name a format or a sample kind are held against the limits first, and a refused one gets its
 * answer here without reaching the wrapped system. Caps take the other direction: they are fetched
 * from the wrapped system and then lowered in place by LimitCaps. CreateDevice applies the same
 * refusals to its parameters and hands each new device this object, which ties the device's caps
 * to the same limits. The limits are set at construction and no method changes them.
 */
#include "platform/gfx/GfxCapsLimiter.h"

#include "platform/gfx/GfxDevice.h"

#include <algorithm>

namespace gfx {

namespace {

// An absent limit leaves the value alone, and so does one above it: with a limit of 4, a value of
// 8 becomes 4 and a value of 2 stays 2.
void Lower(std::uint32_t& value, const std::optional<std::uint32_t>& limit) {
    if (limit) {
        value = std::min(value, *limit);
    }
}

// Moves the texture-size caps down to `support`; a device already more restricted keeps its caps.
void LowerTextureSize(std::uint32_t& textureCaps, GfxTextureSizeSupport support) {
    // The power-of-two flag is a restriction, so its absence means any size is taken. The
    // conditional flag only counts beside it, which gives three exclusive states: any size,
    // conditional, and powers of two only.
    const bool anySize = (textureCaps & kTextureCapsPow2) == 0;
    const bool conditional = !anySize && (textureCaps & kTextureCapsNonPow2Conditional) != 0;
    switch (support) {
    case GfxTextureSizeSupport::Any: break;
    case GfxTextureSizeSupport::NonPow2Conditional:
        // Only an any-size device has to come down here. Setting the conditional flag on a device
        // limited to powers of two would raise it.
        if (anySize) {
            textureCaps |= kTextureCapsPow2 | kTextureCapsNonPow2Conditional;
        }
        break;
    case GfxTextureSizeSupport::Pow2Only:
        // The conditional flag has to be cleared as well as the other set, or the device would
        // still read as conditional.
        if (anySize || conditional) {
            textureCaps = (textureCaps | kTextureCapsPow2) & ~kTextureCapsNonPow2Conditional;
        }
        break;
    }
}

}  // namespace

// Refusing a null system here lets every other method forward through m_pkInner without testing
// it.
GfxCapsLimiter* GfxCapsLimiter::Create(GfxSystem* inner, GfxCapsLimits limits) {
    return inner ? new GfxCapsLimiter(inner, std::move(limits)) : nullptr;
}

// The reference taken here keeps the wrapped system alive until the destructor gives it back.
GfxCapsLimiter::GfxCapsLimiter(GfxSystem* inner, GfxCapsLimits limits) : m_pkInner(inner), m_kLimits(std::move(limits)) {
    m_pkInner->AddRef();
}

GfxCapsLimiter::~GfxCapsLimiter() { m_pkInner->Release(); }

void GfxCapsLimiter::LimitCaps(GfxCaps& caps) const {
    Lower(caps.m_uiMaxTextureBlendStages, m_kLimits.m_uiMaxTextureBlendStages);
    Lower(caps.m_uiMaxSimultaneousTextures, m_kLimits.m_uiMaxSimultaneousTextures);
    Lower(caps.m_uiMaxVertexBlendMatrices, m_kLimits.m_uiMaxVertexBlendMatrices);
    Lower(caps.m_uiNumSimultaneousRts, m_kLimits.m_uiMaxSimultaneousRenderTargets);
    for (const std::uint32_t op : m_kLimits.m_kRemovedTextureOps) {
        // Clearing a bit is idempotent, so an operation that is listed twice or that the device
        // lacks does no harm.
        caps.m_uiTextureOpCaps &= ~TextureOpCapsBit(op);
    }
    if (m_kLimits.m_eTextureSize) {
        LowerTextureSize(caps.m_uiTextureCaps, *m_kLimits.m_eTextureSize);
    }
    // Runs after the fixed limits, so the callback sees the lowered caps and nothing in this
    // method alters what it leaves. An empty function is skipped, as calling one would throw.
    if (m_kLimits.m_kAdjust) {
        m_kLimits.m_kAdjust(caps);
    }
}

// A linear search by exact number; an empty list refuses nothing.
bool GfxCapsLimiter::RefusesFormat(std::uint32_t format) const {
    return std::ranges::find(m_kLimits.m_kRemovedFormats, format) != m_kLimits.m_kRemovedFormats.end();
}

bool GfxCapsLimiter::RefusesSamples(std::uint32_t multiSample) const {
    // A request without multisampling passes whatever the limit, even a limit of 0.
    if (!m_kLimits.m_uiMaxSamples || multiSample == kMultisampleNone) {
        return false;
    }
    // Fewer than two samples is no multisampling: every kind is refused, the non-maskable one too.
    constexpr std::uint32_t kFewestMultisamples = 2;
    if (*m_kLimits.m_uiMaxSamples < kFewestMultisamples) {
        return true;
    }
    // The non-maskable kind names no sample count to compare, so it passes once the limit is 2 or
    // more. With a limit of 4, a request for 4 passes and one for 8 is refused.
    return multiSample != kMultisampleNonMaskable && multiSample > *m_kLimits.m_uiMaxSamples;
}

std::uint32_t GfxCapsLimiter::GetAdapterCount() { return m_pkInner->GetAdapterCount(); }

GfxResult GfxCapsLimiter::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, GfxAdapterInfo& info) {
    return m_pkInner->GetAdapterIdentifier(adapter, flags, info);
}

std::uint32_t GfxCapsLimiter::GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) {
    // Zero modes agrees with EnumAdapterModes, which fails for every index of a refused format.
    return RefusesFormat(format) ? 0 : m_pkInner->GetAdapterModeCount(adapter, format);
}

GfxResult GfxCapsLimiter::EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                                           GfxModeInfo& mode) {
    return RefusesFormat(format) ? kResultInvalidCall : m_pkInner->EnumAdapterModes(adapter, format, index, mode);
}

GfxResult GfxCapsLimiter::GetAdapterDisplayMode(std::uint32_t adapter, GfxModeInfo& mode) {
    return m_pkInner->GetAdapterDisplayMode(adapter, mode);
}

GfxResult GfxCapsLimiter::CheckDeviceType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t displayFormat,
                                          std::uint32_t backBufferFormat, bool windowed) {
    // Only the back buffer's format is held against the limits; the display format is passed on as
    // given.
    if (RefusesFormat(backBufferFormat)) {
        return kResultNotAvailable;
    }
    return m_pkInner->CheckDeviceType(adapter, deviceType, displayFormat, backBufferFormat, windowed);
}

GfxResult GfxCapsLimiter::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType,
                                            std::uint32_t adapterFormat, std::uint32_t usage,
                                            std::uint32_t resourceType, std::uint32_t format) {
    if (RefusesFormat(format)) {
        return kResultNotAvailable;
    }
    return m_pkInner->CheckDeviceFormat(adapter, deviceType, adapterFormat, usage, resourceType, format);
}

GfxResult GfxCapsLimiter::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                                     std::uint32_t surfaceFormat, bool windowed,
                                                     std::uint32_t multiSample, std::uint32_t* qualityLevels) {
    // A refusal returns before the wrapped system is asked, so qualityLevels keeps whatever the
    // caller had in it.
    if (RefusesFormat(surfaceFormat) || RefusesSamples(multiSample)) {
        return kResultNotAvailable;
    }
    return m_pkInner->CheckDeviceMultiSampleType(adapter, deviceType, surfaceFormat, windowed, multiSample,
                                                 qualityLevels);
}

GfxResult GfxCapsLimiter::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType,
                                                 std::uint32_t adapterFormat, std::uint32_t renderTargetFormat,
                                                 std::uint32_t depthStencilFormat) {
    if (RefusesFormat(renderTargetFormat) || RefusesFormat(depthStencilFormat)) {
        return kResultNotAvailable;
    }
    return m_pkInner->CheckDepthStencilMatch(adapter, deviceType, adapterFormat, renderTargetFormat,
                                             depthStencilFormat);
}

GfxResult GfxCapsLimiter::GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, GfxCaps& caps) {
    const GfxResult result = m_pkInner->GetDeviceCaps(adapter, deviceType, caps);
    // After a failure the caps are not touched here, and the wrapped system's result goes back
    // unchanged.
    if (Succeeded(result)) {
        LimitCaps(caps);
    }
    return result;
}

GfxResult GfxCapsLimiter::CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, GfxWindowHandle focusWindow,
                                       std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) {
    // Has to come before the write through `device`. From there on, every refusal leaves the
    // caller with a null device.
    if (!device) {
        return kResultInvalidCall;
    }
    *device = nullptr;
    // The depth-stencil format only counts when the device is asked to make that surface;
    // otherwise the field is ignored. A refusal here is an invalid call, where the Check queries
    // answer "not available".
    if (RefusesFormat(params.m_uiBackBufferFormat) || RefusesSamples(params.m_uiMultiSampleType) ||
        (params.m_bEnableAutoDepthStencil && RefusesFormat(params.m_uiAutoDepthStencilFormat))) {
        return kResultInvalidCall;
    }
    const GfxResult result = m_pkInner->CreateDevice(adapter, deviceType, focusWindow, behaviourFlags, params, device);
    // Success alone is not relied on: the pointer is tested too before it is used.
    if (Succeeded(result) && *device) {
        (*device)->SetCapsLimiter(this);
    }
    return result;
}

}  // namespace gfx
