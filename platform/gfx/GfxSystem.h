#pragma once
// The graphics system: what the adapters can do, and device creation. It stands where the
// renderer once loaded its platform library by name: CreateSystem answers null when no
// OpenGL context can be made, and tests install a factory of their own.

#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxRefCounted.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <functional>

namespace gfx {

class GfxDevice;

class GfxSystem : public GfxRefCounted {
public:
    virtual std::uint32_t GetAdapterCount() = 0;
    virtual GfxResult GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, GfxAdapterInfo& info) = 0;
    // Display modes of one format (0 for a format without modes).
    virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) = 0;
    virtual GfxResult EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                                       GfxModeInfo& mode) = 0;
    virtual GfxResult GetAdapterDisplayMode(std::uint32_t adapter, GfxModeInfo& mode) = 0;
    // Can a device of this type render into back buffers of this format on that display format?
    virtual GfxResult CheckDeviceType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t displayFormat,
                                      std::uint32_t backBufferFormat, bool windowed) = 0;
    // Can `format` be used with `usage` (0, kUsageRenderTarget, kUsageDepthStencil) as a
    // resource of `resourceType` (surface, texture, volume texture, cube texture)?
    virtual GfxResult CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                        std::uint32_t usage, std::uint32_t resourceType, std::uint32_t format) = 0;
    // `qualityLevels` (may be null) receives the number of quality levels of that type.
    virtual GfxResult CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                                 std::uint32_t surfaceFormat, bool windowed,
                                                 std::uint32_t multiSample, std::uint32_t* qualityLevels) = 0;
    virtual GfxResult CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType,
                                             std::uint32_t adapterFormat, std::uint32_t renderTargetFormat,
                                             std::uint32_t depthStencilFormat) = 0;
    virtual GfxResult GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, GfxCaps& caps) = 0;
    // `params` may be changed to what the device could do (back-buffer count, window size).
    virtual GfxResult CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, GfxWindowHandle focusWindow,
                                   std::uint32_t behaviourFlags, GfxPresentParams& params, GfxDevice** device) = 0;

protected:
    GfxSystem() = default;
};

using GfxSystemFactory = std::function<GfxSystem*()>;

// A new system with a reference for the caller, or null when none can be made.
GfxSystem* CreateSystem();
// Replaces the factory CreateSystem uses; an empty factory restores the OpenGL system.
void SetSystemFactory(GfxSystemFactory factory);

}  // namespace gfx
