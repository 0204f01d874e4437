#pragma once
// A gamepad read through the input backend's buffered records of the input system's action
// format: each record's application value names the action (NiDI8InputSystem's table).

#include "shell/input/NiDI8DeviceLink.h"
#include "shell/input/NiInputGamePad.h"

#include <cstdint>
#include <memory>

class NiInputDI8GamePad : public NiInputGamePad {
public:
    static const NiTypeObject ms_kTypeObject;

    // Records read in one update, at most.
    static constexpr std::uint32_t RECORDS_PER_UPDATE = 17;
    // The backend's dead zone, in ten-thousandths of the half range.
    static constexpr std::uint32_t BACKEND_DEAD_ZONE = 2500;

    // The device has its action format already. A refused dead zone is only a warning; a failed
    // acquisition leaves NIIERR_DEVICE_LOST as the last error.
    NiInputDI8GamePad(NiInputDeviceDescription* pkDescription, std::unique_ptr<platform::InputDevice> spDevice,
                      std::int32_t iAxisLow, std::int32_t iAxisHigh);

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    std::uint32_t Update() override;
    void Unacquire() override { m_kDevice.Unacquire(); }
    std::uint32_t Acquire() override;

    std::uint32_t GetMotorCount() const override { return 0; }
    std::uint32_t GetMotorSpeed(std::uint32_t) const override { return 0; }
    void SetMotorSpeed(std::uint32_t, std::uint32_t, bool) override {}
    void GetMotorRange(std::uint32_t, std::uint32_t& ruiMaxSpeed) const override { ruiMaxSpeed = 0; }
    void StartRumble() override {}
    void StopRumble(bool) override {}

    // The button an action of the format presses (actions 9-20); -1 for the others.
    static std::int32_t ActionButton(std::uint32_t uiAction);

private:
    void ReadDPad(std::int32_t iHundredthsOfDegree);
    void ApplyRecords(const platform::InputRecord* pkRecords, std::uint32_t uiCount);

    NiDI8DeviceLink m_kDevice;
};
