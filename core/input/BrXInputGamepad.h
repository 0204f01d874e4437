#pragma once
// A controller in one of the four controller ports (platform/input). Every pad is read once
// per input update by UpdateAll, which the pad watcher installs as the input system's
// after-update hook; between updates a pad answers from the states it holds.

#include <cstdint>

#include "core/containers/BrList.h"
#include "core/input/BrGamepad.h"
#include "platform/input/PlatformGamepads.h"

class BrXInputGamepad final : public BrGamepad {
public:
    static constexpr std::uint32_t kPortCount = platform::GamepadPorts::kSlotCount;
    // The buttons, by button number: D-pad up, down, left, right, Start, Back, left and right
    // stick presses, left and right shoulders, A, B, X, Y.
    static constexpr std::uint32_t kButtonCount = 14;
    static constexpr std::uint16_t kButtonBits[kButtonCount] = {
        0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
        0x0080, 0x0100, 0x0200, 0x1000, 0x2000, 0x4000, 0x8000,
    };

    explicit BrXInputGamepad(std::uint32_t uiPort);
    ~BrXInputGamepad() override;
    BrXInputGamepad(const BrXInputGamepad&) = delete;
    BrXInputGamepad& operator=(const BrXInputGamepad&) = delete;

    bool IsButtonDown(std::int32_t iButton) const override;
    bool WasButtonDown(std::int32_t iButton) const override;
    float GetAxis(std::int32_t iAxis) const override;
    float GetPreviousAxis(std::int32_t iAxis) const override;
    float GetTrigger(std::int32_t iTrigger) const override;
    float GetPreviousTrigger(std::int32_t iTrigger) const override;

    std::uint32_t GetPort() const { return m_uiPort; }

    // The ports the process reads pads from; null for none (every port then answers nothing).
    // Whoever sets them polls them: UpdateAll does.
    static void SetPorts(platform::GamepadPorts* pkPorts) { ms_pkPorts = pkPorts; }
    static platform::GamepadPorts* GetPorts() { return ms_pkPorts; }
    // The port's state; false, with the state zeroed, when no pad answers there.
    static bool ReadState(std::uint32_t uiPort, platform::GamepadState* pkState);
    // Polls the ports, then moves every pad's current state to its previous one and reads the
    // current state afresh (all zero for a pad that stopped answering).
    static void UpdateAll();

    // The stick and trigger rules, on raw values.
    static float StickValue(std::int16_t sRaw, float fDeadZone);
    static float TriggerValue(std::uint8_t ucRaw, float fThreshold);

private:
    static bool IsDown(const platform::GamepadState& kState, std::int32_t iButton);
    float Stick(const platform::GamepadState& kState, std::int32_t iAxis) const;
    float Trigger(const platform::GamepadState& kState, std::int32_t iTrigger) const;

    std::uint32_t m_uiPort;
    float m_fLeftDeadZone = 0.2395f;
    float m_fRightDeadZone = 0.2652f;
    float m_fTriggerThreshold = 0.1176f;
    platform::GamepadState m_kPrevious;
    platform::GamepadState m_kCurrent;

    // Every live pad; made with the first and freed with the last.
    static BrList<BrXInputGamepad>* ms_pkPads;
    static platform::GamepadPorts* ms_pkPorts;
};
