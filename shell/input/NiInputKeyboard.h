#pragma once
// A keyboard: which engine key codes are down now and were down at the update before, the
// modifier keys held (in the state word) and the Caps Lock toggle.
//
// Engine key codes run from 1 to KEY_TOTAL_COUNT - 1 (0 is no key); 1-83 are the classic PC scan
// codes of the same numbers, the rest follow NiInputDI8Keyboard's table.

#include "core/input/BrInputDevices.h"
#include "shell/input/NiInputDevice.h"

#include <cstdint>

class NiInputKeyboard : public NiInputDevice, public BrKeyboardDevice {
public:
    static const NiTypeObject ms_kTypeObject;

    static constexpr std::uint32_t KEY_TOTAL_COUNT = 145;

    // Engine codes of the modifier keys and Caps Lock.
    enum KeyCode : std::uint32_t {
        KEY_LCONTROL = 29,
        KEY_LSHIFT = 42,
        KEY_RSHIFT = 54,
        KEY_LMENU = 56,
        KEY_CAPITAL = 58,
        KEY_RCONTROL = 107,
        KEY_RMENU = 118,
        KEY_LWIN = 130,
        KEY_RWIN = 131,
    };
    // Modifier bits of the state word.
    enum Modifier : std::uint32_t {
        KMOD_LCONTROL = 0x001,
        KMOD_RCONTROL = 0x002,
        KMOD_LMENU = 0x004,
        KMOD_RMENU = 0x008,
        KMOD_LWIN = 0x010,
        KMOD_RWIN = 0x020,
        KMOD_LSHIFT = 0x040,
        KMOD_RSHIFT = 0x080,
        KMOD_CAPS_LOCK = 0x100,
    };
    static constexpr std::uint32_t KMOD_ALL = 0x1FF;

    explicit NiInputKeyboard(NiInputDeviceDescription* pkDescription);

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    void KeepPreviousState() override;
    bool FindActionMapping(const NiAction& kAction) const override;

    // False for code 0 and codes past the key arrays.
    bool KeyIsDown(std::uint32_t uiKey) const;
    bool KeyWasPressed(std::uint32_t uiKey) const;
    bool KeyWasReleased(std::uint32_t uiKey) const;
    std::uint32_t GetModifiers() const { return m_uiStateWord; }
    bool GetCapsLock() const { return m_bCapsLock; }

    // The modifier bit of an engine key code, 0 for other keys.
    static std::uint32_t ModifierBit(std::uint32_t uiKey);

    // BrKeyboardDevice
    const std::uint8_t* GetKeys() const override { return m_aucKeys; }
    const std::uint8_t* GetPreviousKeys() const override { return m_aucLastKeys; }

protected:
    bool MapActions(NiInputSystem* pkSystem) override;

    // A key seen down: its bit and modifier bit are set when it was up, and Caps Lock going down
    // flips the toggle. A key seen up clears both when it was down.
    void RecordKeyDown(std::uint32_t uiKey);
    void RecordKeyUp(std::uint32_t uiKey);

private:
    std::uint8_t m_aucKeys[kKeyArrayBytes] = {};
    std::uint8_t m_aucLastKeys[kKeyArrayBytes] = {};
    bool m_bCapsLock = false;
};
