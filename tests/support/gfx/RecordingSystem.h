#pragma once
// A graphics system for tests: adapters, modes, format answers, caps and device-creation
// results are scripted; the devices it makes are RecordingDevices. System calls are written
// to the same text log as device calls.

#include "platform/gfx/GfxSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class RecordingDevice;

struct RecordingAdapter {
    gfx::GfxAdapterInfo m_kInfo;
    gfx::GfxModeInfo m_kDisplayMode;
    // All formats together; the mode calls pick those of the asked format in this order.
    std::vector<gfx::GfxModeInfo> m_kModes;
};

class RecordingSystem final : public gfx::GfxSystem {
public:
    // One adapter "Recording Adapter" at 1024x768 X8R8G8B8 60 Hz with the modes 640x480,
    // 800x600 and 1024x768 at 60 Hz in X8R8G8B8 and R5G6B5; HAL and REF caps of a capable
    // device (CapableCaps); every known format accepted for usages that fit it; no
    // multisampling; every device creation succeeds.
    static RecordingSystem* Create();

    // Caps of a typical shader-model-2 device: the capable fixed-function caps with vs and
    // ps 2.0, dynamic flow control depth 24 and 256 vertex shader constants.
    static gfx::GfxCaps CapableCaps(std::uint32_t deviceType);

    // A 16x16 windowed X8R8G8B8 HAL device with one back buffer on the first adapter, for
    // tests and benchmarks that only watch the calls made on a device.
    gfx::GfxResult CreateSmallDevice(std::uint32_t behaviourFlags, RecordingDevice** device);

    // Has the process's system factory hand out this system, with a reference for each
    // caller, so engine code that asks for "the" system gets this one. The caller keeps its
    // own reference and clears the factory when done.
    void ServeFromFactory();

    // Scripting; change before the calls that read them.
    std::vector<RecordingAdapter> m_kAdapters;
    // Caps by device type; a type without an entry answers kResultNotAvailable.
    std::map<std::uint32_t, gfx::GfxCaps> m_kCaps;
    std::function<gfx::GfxResult(std::uint32_t deviceType, std::uint32_t displayFormat, std::uint32_t backBufferFormat,
                                 bool windowed)>
        m_kCheckDeviceType;
    std::function<gfx::GfxResult(std::uint32_t deviceType, std::uint32_t adapterFormat, std::uint32_t usage,
                                 std::uint32_t resourceType, std::uint32_t format)>
        m_kCheckDeviceFormat;
    std::function<gfx::GfxResult(std::uint32_t deviceType, std::uint32_t renderTargetFormat,
                                 std::uint32_t depthStencilFormat)>
        m_kCheckDepthStencilMatch;
    // Sample counts (2..16, or 1 for the non-maskable type) offered for every format, with
    // their quality-level counts.
    std::map<std::uint32_t, std::uint32_t> m_kMultisampleQualities;
    // Results of CreateDevice by (device type, behaviour flags); missing pairs succeed.
    std::map<std::pair<std::uint32_t, std::uint32_t>, gfx::GfxResult> m_kCreateResults;
    // When set, CreateDevice changes the back-buffer count to this and fails once more
    // while asked for more.
    std::uint32_t m_uiMaxBackBuffers = 3;

    std::vector<std::string>& Log() { return m_kLog; }
    // Lines of the log that start with `prefix`.
    std::vector<std::string> LogLines(const std::string& prefix) const;
    // The last device made (no reference), or null.
    RecordingDevice* GetLastDevice() const { return m_pkLastDevice; }
    void ForgetDevice(RecordingDevice* device);

    std::uint32_t GetAdapterCount() override;
    gfx::GfxResult GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, gfx::GfxAdapterInfo& info) override;
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) override;
    gfx::GfxResult EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t index,
                                    gfx::GfxModeInfo& mode) override;
    gfx::GfxResult GetAdapterDisplayMode(std::uint32_t adapter, gfx::GfxModeInfo& mode) override;
    gfx::GfxResult CheckDeviceType(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t displayFormat,
                                   std::uint32_t backBufferFormat, bool windowed) override;
    gfx::GfxResult CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                     std::uint32_t usage, std::uint32_t resourceType, std::uint32_t format) override;
    gfx::GfxResult CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                              std::uint32_t surfaceFormat, bool windowed, std::uint32_t multiSample,
                                              std::uint32_t* qualityLevels) override;
    gfx::GfxResult CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType, std::uint32_t adapterFormat,
                                          std::uint32_t renderTargetFormat, std::uint32_t depthStencilFormat) override;
    gfx::GfxResult GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, gfx::GfxCaps& caps) override;
    gfx::GfxResult CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, gfx::GfxWindowHandle focusWindow,
                                std::uint32_t behaviourFlags, gfx::GfxPresentParams& params,
                                gfx::GfxDevice** device) override;

private:
    RecordingSystem();
    ~RecordingSystem() override;

    bool ValidAdapter(std::uint32_t adapter) const { return adapter < m_kAdapters.size(); }

    std::vector<std::string> m_kLog;
    RecordingDevice* m_pkLastDevice = nullptr;
};

}  // namespace test_support
