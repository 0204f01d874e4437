#pragma once
// A system that reports less than the one it wraps, so that the renderer's fallbacks for
// weaker hardware also run on a capable machine. Its devices report the same lowered caps.

#include "platform/gfx/GfxSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gfx {

// What texture sizes the device takes, from most to least capable.
enum class GfxTextureSizeSupport { Any, NonPow2Conditional, Pow2Only };

struct GfxCapsLimits {
    std::optional<std::uint32_t> m_uiMaxTextureBlendStages;
    std::optional<std::uint32_t> m_uiMaxSimultaneousTextures;
    std::optional<std::uint32_t> m_uiMaxVertexBlendMatrices;
    std::optional<std::uint32_t> m_uiMaxSimultaneousRenderTargets;
    // Highest sample count still offered; 0 or 1 leaves no multisampling at all.
    std::optional<std::uint32_t> m_uiMaxSamples;
    std::optional<GfxTextureSizeSupport> m_eTextureSize;
    // Texture operations taken out of the texture-operation caps (kTop... values).
    std::vector<std::uint32_t> m_kRemovedTextureOps;
    // Formats every check refuses.
    std::vector<std::uint32_t> m_kRemovedFormats;
    // Anything else, applied last.
    std::function<void(GfxCaps&)> m_kAdjust;
};

class GfxCapsLimiter : public GfxSystem {
public:
    // Takes a reference to `inner`.
    static GfxCapsLimiter* Create(GfxSystem* inner, GfxCapsLimits limits);

    // Lowers `caps` in place; never raises a value.
    void LimitCaps(GfxCaps& caps) const;
    bool RefusesFormat(std::uint32_t format) const;

    std::uint32_t GetAdapterCount() override;
    GfxResult GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, GfxAdapterInfo& info) override;
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) override;
    GfxResult EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                               GfxModeInfo& mode) override;
    GfxResult GetAdapterDisplayMode(std::uint32_t adapter, GfxModeInfo& mode) override;
    GfxResult CheckDeviceType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t displayFormat,
                              std::uint32_t backBufferFormat, bool windowed) override;
    GfxResult CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                std::uint32_t usage, std::uint32_t resourceType, std::uint32_t format) override;
    GfxResult CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t surfaceFormat,
                                         bool windowed, std::uint32_t multiSample,
                                         std::uint32_t* qualityLevels) override;
    GfxResult CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                     std::uint32_t renderTargetFormat, std::uint32_t depthStencilFormat) override;
    GfxResult GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, GfxCaps& caps) override;
    GfxResult CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, GfxWindowHandle focusWindow,
                           std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) override;

private:
    GfxCapsLimiter(GfxSystem* inner, GfxCapsLimits limits);
    ~GfxCapsLimiter() override;

    bool RefusesSamples(std::uint32_t multiSample) const;

    GfxSystem* m_pkInner;
    GfxCapsLimits m_kLimits;
};

}  // namespace gfx
