#pragma once
// A mouse: the movement of its three axes (horizontal, vertical, wheel) since the update before
// and eight buttons. The state word holds the button-down bits 0-7 and, eight places higher,
// the keyboard's modifier bits the input system hands over.

#include "core/input/BrInputDevices.h"
#include "shell/input/NiInputControls.h"
#include "shell/input/NiInputDevice.h"

#include <cstdint>

class NiInputMouse : public NiInputDevice, public BrMouseDevice {
public:
    static const NiTypeObject ms_kTypeObject;

    enum Axis : std::uint32_t { AXIS_X = 0, AXIS_Y = 1, AXIS_WHEEL = 2 };
    static constexpr std::uint32_t MODIFIER_SHIFT = 8;

    explicit NiInputMouse(NiInputDeviceDescription* pkDescription);

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    void KeepPreviousState() override;
    bool FindActionMapping(const NiAction& kAction) const override;
    virtual bool MapButtonActions(NiInputSystem* pkSystem);
    virtual bool MapAxisActions(NiInputSystem* pkSystem);

    // Null outside the tables.
    const NiInputButton* GetButton(std::uint32_t uiButton) const;
    const NiInputAxis* GetAxisRecord(std::uint32_t uiAxis) const;
    // One keyboard modifier bit (its own place) set or cleared in the state word's upper part.
    void SetKeyboardModifier(std::uint32_t uiKeyboardBit, bool bSet);

    // BrMouseDevice
    bool IsButtonDown(std::uint32_t uiButton) const override;
    bool WasButtonDown(std::uint32_t uiButton) const override;
    std::int32_t GetAxis(std::uint32_t uiAxis) const override;
    std::int32_t GetPreviousAxis(std::uint32_t uiAxis) const override;

protected:
    bool MapActions(NiInputSystem* pkSystem) override;

    // Records of a reading: a button going down or up, an axis's movement for this update.
    void PressButton(std::uint32_t uiButton);
    void ReleaseButton(std::uint32_t uiButton);
    void SetMovement(std::uint32_t uiAxis, std::int32_t iMovement);
    void KeepButton(std::uint32_t uiButton);

private:
    NiInputAxis m_akAxes[kAxisCount];
    NiInputButton m_akButtons[kButtonCount];
};
