#pragma once
// A gamepad in one of the input system's eight slots: 16 buttons (0-3 the D-pad: up, down,
// left, right) and 8 stick axes named by codes, with the button-down bits in the state word,
// the buttons held, the buttons pressed in this update and the axes read inverted.

#include "core/input/BrInputDevices.h"
#include "shell/input/NiInputControls.h"
#include "shell/input/NiInputDevice.h"

#include <cstdint>

class NiInputGamePad : public NiInputDevice, public BrGamePadDevice {
public:
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t BUTTON_COUNT = 16;
    static constexpr std::uint32_t STICK_AXIS_COUNT = 8;
    // A button value of this or more is down.
    static constexpr std::uint32_t PRESS_THRESHOLD = 32;
    // Share of an axis's range around the centre that reads as the centre.
    static constexpr float DEAD_ZONE = 0.2f;

    enum DPadButton : std::uint32_t { DPAD_UP = 0, DPAD_DOWN = 1, DPAD_LEFT = 2, DPAD_RIGHT = 3 };

    NiInputGamePad(NiInputDeviceDescription* pkDescription, std::int32_t iAxisLow, std::int32_t iAxisHigh);

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    void KeepPreviousState() override;

    // Force feedback, which pads here do not offer.
    virtual std::uint32_t GetMotorCount() const = 0;
    virtual std::uint32_t GetMotorSpeed(std::uint32_t uiMotor) const = 0;
    virtual void SetMotorSpeed(std::uint32_t uiMotor, std::uint32_t uiSpeed, bool bCommit) = 0;
    virtual void GetMotorRange(std::uint32_t uiMotor, std::uint32_t& ruiMaxSpeed) const = 0;
    virtual void StartRumble() = 0;
    virtual void StopRumble(bool bQuickStop) = 0;
    virtual bool MapButtonActions(NiInputSystem* pkSystem);
    virtual bool MapAxisActions(NiInputSystem* pkSystem);

    // 0 for a button of 16 or more.
    std::uint32_t ButtonIsDown(std::uint32_t uiButton) const;
    std::uint32_t ButtonWasDown(std::uint32_t uiButton) const;
    // 0 for an unknown code.
    std::int32_t GetStickAxisValue(std::uint32_t uiCode) const;
    std::int32_t GetStickAxisLastValue(std::uint32_t uiCode) const;
    // Null outside the tables.
    const NiInputButton* GetButton(std::uint32_t uiButton) const;
    const NiInputAxis* GetStickAxis(std::uint32_t uiAxis) const;
    // The axis record of a stick-axis code; -1 for an unknown code.
    static std::int32_t StickAxisIndex(std::uint32_t uiCode);

    std::uint32_t GetHeldMask() const { return m_uiHeldMask; }
    std::uint32_t GetPressedMask() const { return m_uiPressedMask; }
    std::uint32_t GetInvertMask() const { return m_uiInvertMask; }
    void SetInvertMask(std::uint32_t uiMask) { m_uiInvertMask = uiMask; }
    std::uint32_t GetPort() const { return m_uiPort; }
    void SetPort(std::uint32_t uiPort) { m_uiPort = uiPort; }

    // A reading of a button: below PRESS_THRESHOLD it is up.
    void SetButtonValue(std::uint32_t uiButton, std::uint8_t ucValue);
    void ReleaseButton(std::uint32_t uiButton);
    // A raw reading of stick axis 0-7, through the inversion mask and the dead zone.
    void SetStickAxisValue(std::uint32_t uiAxis, std::int32_t iRaw);

    // BrGamePadDevice
    bool IsButtonDown(std::uint32_t uiButton) const override { return ButtonIsDown(uiButton) != 0; }
    bool WasButtonDown(std::uint32_t uiButton) const override { return ButtonWasDown(uiButton) != 0; }
    std::int32_t GetAxisValue(std::uint32_t uiCode) const override { return GetStickAxisValue(uiCode); }
    std::int32_t GetPreviousAxisValue(std::uint32_t uiCode) const override { return GetStickAxisLastValue(uiCode); }

protected:
    bool MapActions(NiInputSystem* pkSystem) override;
    void ClearPressedMask() { m_uiPressedMask = 0; }
    void KeepButton(std::uint32_t uiButton);
    void KeepStickAxis(std::uint32_t uiAxis);
    // Sets the raw range of every stick axis.
    void SetRawRange(std::int32_t iLow, std::int32_t iHigh);

private:
    NiInputButton m_akButtons[BUTTON_COUNT];
    NiInputAxis m_akStickAxes[STICK_AXIS_COUNT];
    std::uint32_t m_uiHeldMask = 0;
    std::uint32_t m_uiPressedMask = 0;
    std::uint32_t m_uiInvertMask = 0;
    std::uint32_t m_uiPort = 0;
};
