#pragma once
// The system mouse read through the input backend's buffered records, one record at a time.

#include "shell/input/NiDI8DeviceLink.h"
#include "shell/input/NiInputMouse.h"

#include <cstdint>
#include <memory>

class NiInputDI8Mouse : public NiInputMouse {
public:
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t BUFFER_SIZE = 64;

    // Sets the device's level and buffer and acquires it; a refusal leaves NIIERR_LEVEL_REFUSED,
    // a failed acquisition NIIERR_DEVICE_LOST as the last error.
    NiInputDI8Mouse(NiInputDeviceDescription* pkDescription, std::unique_ptr<platform::InputDevice> spDevice,
                    platform::WindowHandle hWindow, std::uint32_t uiFlags);

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    std::uint32_t Update() override;
    void Unacquire() override { m_kDevice.Unacquire(); }
    std::uint32_t Acquire() override;

private:
    NiDI8DeviceLink m_kDevice;
    std::uint32_t m_uiTouchedButtons = 0;
};
