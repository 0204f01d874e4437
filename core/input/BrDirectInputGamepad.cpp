/*
 * Translates the mapping's button, axis and trigger numbers into queries on the input system's
 * gamepad in one slot. Each query fetches the device anew through Device, and a null device reads
 * as released or zero. Current and previous values share the same code in Axis and Trigger, where
 * a flag picks the reading, so scale and sign cannot differ between them.
 */
#include "core/input/BrDirectInputGamepad.h"

#include "core/input/BrInputDevices.h"

namespace {

// The device reports -100 to 100.
constexpr float kAxisScale = 0.01f;

// The device's button for a button number; false for numbers past the table, which name
// no button.
bool ToDeviceButton(std::int32_t iButton, std::uint32_t& ruiDeviceButton) {
    // The range test comes before the table access and also turns away negative numbers. The
    // output stays unwritten on false, so callers must test the result first.
    if (iButton < 0 || iButton >= static_cast<std::int32_t>(BrDirectInputGamepad::kButtonCount)) {
        return false;
    }
    // For example, button 4 is the device's button 14 and button 6 is its button 5.
    ruiDeviceButton = BrDirectInputGamepad::kDeviceButtons[iButton];
    return true;
}

std::int32_t ReadAxis(const BrGamePadDevice& kDevice, std::uint32_t uiCode, bool bPrevious) {
    return bPrevious ? kDevice.GetPreviousAxisValue(uiCode) : kDevice.GetAxisValue(uiCode);
}

}  // namespace

const BrGamePadDevice* BrDirectInputGamepad::Device() const {
    return m_pkDevices != nullptr ? m_pkDevices->GetGamePad(m_uiSlot) : nullptr;
}

bool BrDirectInputGamepad::IsButtonDown(std::int32_t iButton) const {
    const BrGamePadDevice* pkDevice = Device();
    std::uint32_t uiDeviceButton = 0;
    // The order of the tests matters: the device must be there and the number translated before
    // the device is asked.
    return pkDevice != nullptr && ToDeviceButton(iButton, uiDeviceButton) && pkDevice->IsButtonDown(uiDeviceButton);
}

bool BrDirectInputGamepad::WasButtonDown(std::int32_t iButton) const {
    const BrGamePadDevice* pkDevice = Device();
    std::uint32_t uiDeviceButton = 0;
    return pkDevice != nullptr && ToDeviceButton(iButton, uiDeviceButton) && pkDevice->WasButtonDown(uiDeviceButton);
}

float BrDirectInputGamepad::Axis(std::int32_t iAxis, bool bPrevious) const {
    const BrGamePadDevice* pkDevice = Device();
    if (pkDevice == nullptr) {
        return 0.0f;
    }
    auto Read = [&](std::uint32_t uiCode) { return static_cast<float>(ReadAxis(*pkDevice, uiCode, bPrevious)); };
    // The input system reports the sticks on these axes, all but the first counted the other
    // way round.
    switch (iAxis) {
        case 0:
            return Read(BrGamePadDevice::kAxisStick2X) * kAxisScale;
        case 1:
            // The negative scale turns the count round: a reading of -100 becomes 1, a reading of
            // 50 becomes -0.5.
            return Read(BrGamePadDevice::kAxisStick1Y) * -kAxisScale;
        case 2:
            return Read(BrGamePadDevice::kAxisStick3Y) * -kAxisScale;
        case 3:
            return Read(BrGamePadDevice::kAxisStick3X) * -kAxisScale;
        default:
            return 0.0f;
    }
}

float BrDirectInputGamepad::Trigger(std::int32_t iTrigger, bool bPrevious) const {
    const BrGamePadDevice* pkDevice = Device();
    if (pkDevice == nullptr) {
        return 0.0f;
    }
    // Both triggers share one axis: the left one pushes it up, the right one down.
    const std::int32_t iShared = ReadAxis(*pkDevice, BrGamePadDevice::kAxisStick2Y, bPrevious);
    // The sign tells which trigger is meant: a reading of 40 gives 0.4 for trigger 0 and 0 for
    // trigger 1. As one reading has one sign, the two triggers never both read above zero in the
    // same update.
    if (iTrigger == 0 && iShared > 0) {
        return static_cast<float>(iShared) * kAxisScale;
    }
    if (iTrigger == 1 && iShared < 0) {
        // The negative scale makes the result positive: -70 gives 0.7.
        return static_cast<float>(iShared) * -kAxisScale;
    }
    return 0.0f;
}

float BrDirectInputGamepad::GetAxis(std::int32_t iAxis) const { return Axis(iAxis, false); }
float BrDirectInputGamepad::GetPreviousAxis(std::int32_t iAxis) const { return Axis(iAxis, true); }
float BrDirectInputGamepad::GetTrigger(std::int32_t iTrigger) const { return Trigger(iTrigger, false); }
float BrDirectInputGamepad::GetPreviousTrigger(std::int32_t iTrigger) const { return Trigger(iTrigger, true); }
