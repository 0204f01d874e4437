#pragma once
// The backend device under one of the engine's DirectInput 8 devices, and the rules the three
// share: how cooperative flags and acquisition results become the engine's.

#include "platform/input/InputDevice.h"

#include <cstdint>
#include <memory>

class NiDI8DeviceLink {
public:
    // The engine's cooperative-level flags.
    static constexpr std::uint32_t FOREGROUND = 0x10000000;
    static constexpr std::uint32_t BACKGROUND = 0x20000000;
    static constexpr std::uint32_t EXCLUSIVE = 0x40000000;
    static constexpr std::uint32_t NONEXCLUSIVE = 0x80000000;

    explicit NiDI8DeviceLink(std::unique_ptr<platform::InputDevice> spDevice) : m_spDevice(std::move(spDevice)) {}
    // The device is unacquired before it goes.
    ~NiDI8DeviceLink();
    NiDI8DeviceLink(const NiDI8DeviceLink&) = delete;
    NiDI8DeviceLink& operator=(const NiDI8DeviceLink&) = delete;

    platform::InputDevice* Get() const { return m_spDevice.get(); }

    // The backend's level flags for the engine's; the other bits are ignored.
    static std::uint32_t TranslateFlags(std::uint32_t uiFlags);
    // Lost (input lost, not acquired, another program first) gives NIIERR_DEVICE_LOST.
    static bool IsLoss(platform::InputResult eResult);

    // 0 when acquired now, NIIERR_DEVICE_LOST when lost, NIIERR_READ_FAILED otherwise
    // (already acquired included), NIIERR_BAD_DEVICE without a device.
    std::uint32_t Acquire();
    void Unacquire();

private:
    std::unique_ptr<platform::InputDevice> m_spDevice;
};
