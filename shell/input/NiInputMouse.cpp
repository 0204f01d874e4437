/*
 * Keeps a current and a last value for each mouse axis and button, plus a state word that combines
 * the buttons held with the keyboard's modifiers. Readings enter through PressButton,
 * ReleaseButton and SetMovement, which move the old value aside before writing the new one. The
 * query methods answer from these records, with false, zero or null for an index outside the
 * tables. MapActions walks the mapped actions twice, once for buttons and once for axes, and
 * reports each from the same records.
 */
#include "shell/input/NiInputMouse.h"

NI_IMPLEMENT_TYPE(NiInputMouse, NiInputDevice);

NiInputMouse::NiInputMouse(NiInputDeviceDescription* pkDescription) : NiInputDevice(pkDescription) {}

void NiInputMouse::KeepPreviousState() {
    for (NiInputAxis& kAxis : m_akAxes) kAxis.KeepPrevious();
    for (NiInputButton& kButton : m_akButtons) kButton.KeepPrevious();
}

bool NiInputMouse::FindActionMapping(const NiAction& kAction) const {
    return HoldsMappingFor(kAction, NiAction::MOUSE, NiAction::MOUSE_BUTTON_MODIFIERS);
}

const NiInputButton* NiInputMouse::GetButton(std::uint32_t uiButton) const {
    return uiButton < kButtonCount ? &m_akButtons[uiButton] : nullptr;
}

const NiInputAxis* NiInputMouse::GetAxisRecord(std::uint32_t uiAxis) const {
    return uiAxis < kAxisCount ? &m_akAxes[uiAxis] : nullptr;
}

void NiInputMouse::SetKeyboardModifier(std::uint32_t uiKeyboardBit, bool bSet) {
    // The shift keeps modifiers clear of button bits 0-7: left Shift, 0x040 on the keyboard,
    // becomes 0x4000 here.
    const std::uint32_t uiBit = uiKeyboardBit << MODIFIER_SHIFT;
    m_uiStateWord = bSet ? (m_uiStateWord | uiBit) : (m_uiStateWord & ~uiBit);
}

bool NiInputMouse::IsButtonDown(std::uint32_t uiButton) const {
    const NiInputButton* pkButton = GetButton(uiButton);
    return pkButton != nullptr && pkButton->IsDown();
}

bool NiInputMouse::WasButtonDown(std::uint32_t uiButton) const {
    const NiInputButton* pkButton = GetButton(uiButton);
    return pkButton != nullptr && pkButton->WasDown();
}

std::int32_t NiInputMouse::GetAxis(std::uint32_t uiAxis) const {
    const NiInputAxis* pkAxis = GetAxisRecord(uiAxis);
    return pkAxis != nullptr ? pkAxis->m_iValue : 0;
}

std::int32_t NiInputMouse::GetPreviousAxis(std::uint32_t uiAxis) const {
    const NiInputAxis* pkAxis = GetAxisRecord(uiAxis);
    return pkAxis != nullptr ? pkAxis->m_iLastValue : 0;
}

void NiInputMouse::PressButton(std::uint32_t uiButton) {
    if (uiButton >= kButtonCount) return;
    NiInputButton& kButton = m_akButtons[uiButton];
    // Has to precede the writes below, or the state before the press would be overwritten and the
    // change could not be seen.
    kButton.KeepPrevious();
    kButton.m_ucValue = 255;
    kButton.m_ucDown = 1;
    // Taken before the button's own bit is set, so it holds what was already down: pressing button
    // 1 while button 0 is held stores 0x1, and the state word then becomes 0x3.
    kButton.m_uiSnapshot = m_uiStateWord;
    m_uiStateWord |= 1u << uiButton;
}

void NiInputMouse::ReleaseButton(std::uint32_t uiButton) {
    if (uiButton >= kButtonCount) return;
    NiInputButton& kButton = m_akButtons[uiButton];
    kButton.KeepPrevious();
    kButton.m_ucValue = 0;
    kButton.m_ucDown = 0;
    kButton.m_uiSnapshot = 0;
    m_uiStateWord &= ~(1u << uiButton);
}

void NiInputMouse::SetMovement(std::uint32_t uiAxis, std::int32_t iMovement) {
    if (uiAxis >= kAxisCount) return;
    // The movement replaces the old one and is not added to it. A second call for the same axis
    // within one update would turn the first movement into the last value.
    m_akAxes[uiAxis].m_iLastValue = m_akAxes[uiAxis].m_iValue;
    m_akAxes[uiAxis].m_iValue = iMovement;
}

void NiInputMouse::KeepButton(std::uint32_t uiButton) {
    if (uiButton < kButtonCount) m_akButtons[uiButton].KeepPrevious();
}

bool NiInputMouse::MapActions(NiInputSystem* pkSystem) {
    // Both passes run before the results are combined, so a failure among the buttons does not
    // keep the axes from being reported.
    const bool bButtons = MapButtonActions(pkSystem);
    const bool bAxes = MapAxisActions(pkSystem);
    return bButtons && bAxes;
}

bool NiInputMouse::MapButtonActions(NiInputSystem* pkSystem) {
    bool bQueued = true;
    for (const NiPointer<NiAction>& spAction : m_kActionMappings) {
        const NiAction& kAction = *spAction;
        // Both passes read the same list, so the range of eight button codes keeps axis actions
        // out of this one.
        if (kAction.m_uiControlCode < 0x40001000 || kAction.m_uiControlCode > 0x40001007) continue;
        // A negative index becomes a huge unsigned number and yields null, so the shift below only
        // sees 0 to 7.
        const NiInputButton* pkButton = GetButton(static_cast<std::uint32_t>(kAction.m_iControlIndex));
        if (pkButton == nullptr) continue;
        if (!ConditionsHold(kAction, NiAction::MOUSE_BUTTON_MODIFIERS, 1u << kAction.m_iControlIndex)) continue;
        bQueued &= Report(pkSystem, kAction, ButtonReport(kAction, pkButton->IsDown()),
                          ButtonReport(kAction, pkButton->WasDown()), pkButton->IsDown() != pkButton->WasDown());
    }
    return bQueued;
}

bool NiInputMouse::MapAxisActions(NiInputSystem* pkSystem) {
    bool bQueued = true;
    for (const NiPointer<NiAction>& spAction : m_kActionMappings) {
        const NiAction& kAction = *spAction;
        if (kAction.m_uiControlCode < 0x40000001 || kAction.m_uiControlCode > 0x40000003) continue;
        const NiInputAxis* pkAxis = GetAxisRecord(static_cast<std::uint32_t>(kAction.m_iControlIndex));
        if (pkAxis == nullptr) continue;
        if (!ConditionsHold(kAction, NiAction::AXIS_MODIFIERS, 0)) continue;
        // Change here means a different movement, not motion as such: 5 after 5 counts as
        // unchanged, 0 after 5 as changed.
        bQueued &= Report(pkSystem, kAction, pkAxis->m_iValue, pkAxis->m_iLastValue,
                          pkAxis->m_iValue != pkAxis->m_iLastValue);
    }
    return bQueued;
}
