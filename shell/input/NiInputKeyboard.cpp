/*
 * Holds the keyboard as two bit arrays, the keys down now and those down at the update before, and
 * derives presses and releases by comparing them. RecordKeyDown and RecordKeyUp change the current
 * array and the modifier bits of the state word together. KeepPreviousState has to run before new
 * readings are recorded, or the edges between two updates are lost. MapActions compares the same
 * arrays to report the mapped actions.
 */
#include "shell/input/NiInputKeyboard.h"

#include <cstring>

NI_IMPLEMENT_TYPE(NiInputKeyboard, NiInputDevice);

namespace {

// Where a key's bit sits in the key arrays (BrKeyboardDevice): its byte, and the bit in it.
std::uint32_t KeyByte(std::uint32_t uiKey) { return uiKey / 8; }
// Key 58 (Caps Lock) sits in byte 7, since 58 / 8 = 7, under mask 0x04, since 58 % 8 = 2.
std::uint8_t KeyMask(std::uint32_t uiKey) { return static_cast<std::uint8_t>(1u << (uiKey % 8)); }

}  // namespace

NiInputKeyboard::NiInputKeyboard(NiInputDeviceDescription* pkDescription) : NiInputDevice(pkDescription) {}

void NiInputKeyboard::KeepPreviousState() { std::memcpy(m_aucLastKeys, m_aucKeys, sizeof(m_aucKeys)); }

bool NiInputKeyboard::KeyIsDown(std::uint32_t uiKey) const {
    return uiKey < KEY_TOTAL_COUNT && IsKeyDown(m_aucKeys, static_cast<std::int32_t>(uiKey));
}

bool NiInputKeyboard::KeyWasPressed(std::uint32_t uiKey) const {
    // KeyIsDown comes first because it also stops codes past the arrays from reaching the second
    // lookup.
    return KeyIsDown(uiKey) && !IsKeyDown(m_aucLastKeys, static_cast<std::int32_t>(uiKey));
}

bool NiInputKeyboard::KeyWasReleased(std::uint32_t uiKey) const {
    // The range is tested here because KeyIsDown is false for invalid codes too, which would
    // otherwise pass as keys that are up.
    return uiKey != 0 && uiKey < KEY_TOTAL_COUNT && !KeyIsDown(uiKey) &&
           IsKeyDown(m_aucLastKeys, static_cast<std::int32_t>(uiKey));
}

std::uint32_t NiInputKeyboard::ModifierBit(std::uint32_t uiKey) {
    switch (uiKey) {
        case KEY_LCONTROL: return KMOD_LCONTROL;
        case KEY_RCONTROL: return KMOD_RCONTROL;
        case KEY_LMENU: return KMOD_LMENU;
        case KEY_RMENU: return KMOD_RMENU;
        case KEY_LWIN: return KMOD_LWIN;
        case KEY_RWIN: return KMOD_RWIN;
        case KEY_LSHIFT: return KMOD_LSHIFT;
        case KEY_RSHIFT: return KMOD_RSHIFT;
        case KEY_CAPITAL: return KMOD_CAPS_LOCK;
        default: return 0;
    }
}

void NiInputKeyboard::RecordKeyDown(std::uint32_t uiKey) {
    // A key already down is ignored, so repeated down readings flip the Caps Lock toggle just once
    // per press.
    if (uiKey == 0 || uiKey >= KEY_TOTAL_COUNT || KeyIsDown(uiKey)) return;
    m_aucKeys[KeyByte(uiKey)] |= KeyMask(uiKey);
    m_uiStateWord |= ModifierBit(uiKey);
    if (uiKey == KEY_CAPITAL) m_bCapsLock = !m_bCapsLock;
}

void NiInputKeyboard::RecordKeyUp(std::uint32_t uiKey) {
    if (!KeyIsDown(uiKey)) return;
    m_aucKeys[KeyByte(uiKey)] &= static_cast<std::uint8_t>(~KeyMask(uiKey));
    // For Caps Lock this clears the bit of the held key; the toggle in m_bCapsLock stays as it is.
    m_uiStateWord &= ~ModifierBit(uiKey);
}

bool NiInputKeyboard::FindActionMapping(const NiAction& kAction) const {
    return HoldsMappingFor(kAction, NiAction::KEYBOARD, NiAction::KEYBOARD_MODIFIERS);
}

bool NiInputKeyboard::MapActions(NiInputSystem* pkSystem) {
    bool bQueued = true;
    for (const NiPointer<NiAction>& spAction : m_kActionMappings) {
        const NiAction& kAction = *spAction;
        if (kAction.m_iControlIndex <= 0 || kAction.m_iControlIndex >= static_cast<std::int32_t>(KEY_TOTAL_COUNT)) continue;
        const auto uiKey = static_cast<std::uint32_t>(kAction.m_iControlIndex);
        if (!ConditionsHold(kAction, NiAction::KEYBOARD_MODIFIERS, ModifierBit(uiKey))) continue;
        const bool bDown = KeyIsDown(uiKey);
        const bool bWasDown = IsKeyDown(m_aucLastKeys, kAction.m_iControlIndex);
        // The &= does not short-circuit, so later actions are still reported after one Report has
        // returned false.
        bQueued &= Report(pkSystem, kAction, ButtonReport(kAction, bDown), ButtonReport(kAction, bWasDown),
                          bDown != bWasDown);
    }
    return bQueued;
}
