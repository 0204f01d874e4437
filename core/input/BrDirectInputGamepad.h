#pragma once
// A gamepad of the input system's own, in one of its eight slots. It looks the slot up at
// every query, so a pad that leaves its slot reads as all released and centred.

#include <cstdint>

#include "core/input/BrGamepad.h"

class BrGamePadDevice;
class BrInputDevices;

class BrDirectInputGamepad final : public BrGamepad {
public:
    // The device's button for each button number 0-15.
    static constexpr std::uint32_t kButtonCount = 16;
    static constexpr std::uint32_t kDeviceButtons[kButtonCount] = {0, 1, 2,  3,  14, 15, 5, 7,
                                                                   4, 6, 12, 13, 8,  9,  10, 11};

    BrDirectInputGamepad(std::uint32_t uiSlot, BrInputDevices* pkDevices) : m_uiSlot(uiSlot), m_pkDevices(pkDevices) {}

    bool IsButtonDown(std::int32_t iButton) const override;
    bool WasButtonDown(std::int32_t iButton) const override;
    float GetAxis(std::int32_t iAxis) const override;
    float GetPreviousAxis(std::int32_t iAxis) const override;
    float GetTrigger(std::int32_t iTrigger) const override;
    float GetPreviousTrigger(std::int32_t iTrigger) const override;

    std::uint32_t GetSlot() const { return m_uiSlot; }

private:
    const BrGamePadDevice* Device() const;
    float Axis(std::int32_t iAxis, bool bPrevious) const;
    float Trigger(std::int32_t iTrigger, bool bPrevious) const;

    std::uint32_t m_uiSlot;
    BrInputDevices* m_pkDevices;
};
