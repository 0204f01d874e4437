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
    // Takes the buffered records one at a time until none is left or a read fails; the error
    // that ends the update.
    std::uint32_t ReadRecords(platform::InputDevice& kDevice, std::int64_t (&aiSums)[kAxisCount]);
    // One record folded in: movement added to its axis's sum, a button pressed or released.
    void TakeRecord(const platform::InputRecord& kRecord, std::int64_t (&aiSums)[kAxisCount]);

    NiDI8DeviceLink m_kDevice;
    std::uint32_t m_uiTouchedButtons = 0;
};
