#pragma once
// The system keyboard read through the input backend: its 256-byte key state, indexed by PC
// scan code, becomes engine key codes through the scan-code table.

#include "shell/input/NiDI8DeviceLink.h"
#include "shell/input/NiInputKeyboard.h"

#include <cstdint>
#include <memory>

class NiInputDI8Keyboard : public NiInputKeyboard {
public:
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t SCAN_CODE_COUNT = 256;

    // Sets the device's level (the flags and no Windows key) and acquires it; a refusal leaves
    // NIIERR_LEVEL_REFUSED, a failed acquisition NIIERR_DEVICE_LOST as the last error.
    NiInputDI8Keyboard(NiInputDeviceDescription* pkDescription, std::unique_ptr<platform::InputDevice> spDevice,
                       platform::WindowHandle hWindow, std::uint32_t uiFlags);

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    std::uint32_t Update() override;
    void Unacquire() override { m_kDevice.Unacquire(); }
    std::uint32_t Acquire() override;

    // The engine key code of a scan code; 0 for none.
    static std::uint32_t EngineKey(std::uint32_t uiScanCode);
    // The scan code of an engine key code; 0 for none.
    static std::uint32_t ScanCode(std::uint32_t uiEngineKey);

private:
    NiDI8DeviceLink m_kDevice;
    std::uint8_t m_aucState[SCAN_CODE_COUNT] = {};
};
