#pragma once
// A game controller as a gamepad: each poll reads the controller through the shared controller
// list and buffers a record for every action of the fixed map (InputTypes.h) whose data changed.

#include "platform/input/InputRecordBuffer.h"
#include "platform/input/sdl/SdlControllerList.h"
#include "platform/input/sdl/SdlInputDevice.h"

#include <array>
#include <string>

namespace platform {

class SdlGamepadDevice final : public SdlInputDevice {
public:
    // Takes over one use of the controller in the shared list.
    SdlGamepadDevice(std::shared_ptr<SdlInputHub> spHub, SdlControllerHandle hController, InputDeviceInfo kInfo);
    ~SdlGamepadDevice() override;

    // The enumeration's entry for a controller with this joystick instance id and name.
    static InputDeviceInfo Describe(std::int32_t iInstanceId, const std::string& kName);
    static InputInstanceId InstanceIdOf(std::int32_t iJoystickInstanceId);
    // The joystick instance id of a gamepad's instance id; -1 for an id of another kind.
    static std::int32_t JoystickInstanceOf(InputInstanceId uiInstanceId);

    InputResult SetBufferSize(std::uint32_t uiRecords) override;
    InputResult SetDeadZone(std::uint32_t uiTenThousandths) override;
    InputResult SetActionFormat(const GamepadActionFormat& kFormat) override;
    InputResult Acquire() override;
    InputResult Poll() override;
    InputResult GetRecords(InputRecord* pkRecords, std::uint32_t* puiCount) override;

    // Where a stick reading of -32768 to 32767 lands in [iLow, iHigh] with this dead zone.
    static std::int32_t ScaleStick(std::int16_t sRaw, std::uint32_t uiDeadZone, std::int32_t iLow, std::int32_t iHigh);
    // The D-pad's four directions as a point-of-view reading.
    static std::int32_t PovFromDpad(bool bUp, bool bDown, bool bLeft, bool bRight);

private:
    void OnAcquired() override;
    void OnUnacquired() override;
    // True while the controller is there; once it is gone the handle is let go for good.
    bool IsPresent();
    std::int32_t RestData(std::uint32_t uiPosition) const;

    SdlControllerHandle m_hController;
    InputRecordBuffer m_kBuffer;
    std::uint32_t m_uiDeadZone = 0;
    std::int32_t m_iAxisLow = -100;
    std::int32_t m_iAxisHigh = 100;
    std::uint32_t m_uiActionCount = 0;
    std::array<std::uint32_t, kGamepadActionCount> m_auiApplicationValues{};
    std::array<std::int32_t, kGamepadActionCount> m_aiLastData{};
};

}  // namespace platform
