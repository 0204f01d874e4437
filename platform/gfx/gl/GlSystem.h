#pragma once
// The graphics system on OpenGL 3.3. It has one adapter, named after the driver's renderer.
// With a desktop (SDL video on a real driver) the display modes are the desktop's; without
// one the system is headless and lists 640x480 to 1920x1080 at 60 Hz. Only the HAL device
// type exists: the REF type reports caps that cannot be read (device type 0).

#include "platform/gfx/GfxSystem.h"

#include <cstdint>
#include <vector>

namespace gfx {

class GlSystem final : public GfxSystem {
public:
    // Null when no OpenGL 3.3 context can be made.
    static GlSystem* Create();

    bool HasDesktop() const { return m_bDesktop; }
    std::uint32_t GetMaxSamples() const { return m_uiMaxSamples; }
    // Does the support table allow `format` for any of `uses` (kGlUse... bits)?
    bool Supports(std::uint32_t format, std::uint32_t uses) const;
    // Whether DXT textures go up compressed. Without the driver's S3TC extension the layer
    // decodes their blocks on upload instead; tests turn it off to see the decoded path.
    bool UploadsCompressed() const { return m_bS3tc; }
    void SetUploadsCompressed(bool compressed) { m_bS3tc = compressed && m_bDriverS3tc; }
    // OpenGL samples for a multisample type; 0 when the type is not offered.
    std::uint32_t SamplesOf(std::uint32_t multiSample) const;
    const GfxCaps& HalCaps() const { return m_kCaps; }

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
    GlSystem() = default;
    ~GlSystem() override;

    // kResultOk for the HAL type of adapter 0, kResultNotAvailable for REF, else invalid call.
    GfxResult CheckAdapterAndType(std::uint32_t adapter, std::uint32_t deviceType) const;
    bool IsDisplayFormat(std::uint32_t format) const;

    GfxAdapterInfo m_kAdapterInfo;
    GfxCaps m_kCaps;
    std::uint32_t m_uiMaxSamples = 0;
    bool m_bS3tc = false;
    bool m_bDriverS3tc = false;
    bool m_bDesktop = false;
    GfxModeInfo m_kDisplayMode;
    // Width, height and refresh rate; every display format lists the same modes.
    std::vector<GfxModeInfo> m_kModes;
};

}  // namespace gfx
