/*
 * Keeps the current and previous state of a gamepad's buttons and stick axes and turns it into
 * mapped actions. The setters record one control at a time, and the Keep methods carry a control
 * over without a new reading. Button changes also maintain one bit per button in the state word,
 * the held mask and the pressed mask. MapActions compares current with previous state, so it
 * belongs after the readings of an update.
 */
#include "shell/input/NiInputGamePad.h"

#include <algorithm>
#include <iterator>

NI_IMPLEMENT_TYPE(NiInputGamePad, NiInputDevice);

namespace {

// Gamepad control codes of an action map: the first two sticks' axes and the sixteen buttons.
constexpr std::uint32_t kFirstAxisCode = 0x10000001;
constexpr std::uint32_t kLastAxisCode = 0x10000004;
constexpr std::uint32_t kFirstButtonCode = 0x10000100;
constexpr std::uint32_t kLastButtonCode = 0x1000010F;

constexpr bool InCodes(std::uint32_t uiCode, std::uint32_t uiFirst, std::uint32_t uiLast) {
    return uiCode >= uiFirst && uiCode <= uiLast;
}

constexpr std::uint32_t ButtonBit(std::uint32_t uiButton) { return 1u << uiButton; }

}  // namespace

NiInputGamePad::NiInputGamePad(NiInputDeviceDescription* pkDescription, std::int32_t iAxisLow, std::int32_t iAxisHigh)
    : NiInputDevice(pkDescription) {
    for (NiInputAxis& kAxis : m_akStickAxes) {
        kAxis.m_iLow = iAxisLow;
        kAxis.m_iHigh = iAxisHigh;
    }
}

void NiInputGamePad::KeepPreviousState() {
    for (NiInputButton& kButton : m_akButtons) kButton.KeepPrevious();
    for (NiInputAxis& kAxis : m_akStickAxes) kAxis.KeepPrevious();
}

std::uint32_t NiInputGamePad::ButtonIsDown(std::uint32_t uiButton) const {
    const NiInputButton* pkButton = GetButton(uiButton);
    return pkButton != nullptr ? pkButton->m_ucDown : 0;
}

std::uint32_t NiInputGamePad::ButtonWasDown(std::uint32_t uiButton) const {
    const NiInputButton* pkButton = GetButton(uiButton);
    return pkButton != nullptr ? pkButton->m_ucLastDown : 0;
}

// The position in this list is the index into m_akStickAxes, X before Y: kAxisStick2Y gives 3. A
// code not listed gives -1, which the callers test before indexing.
std::int32_t NiInputGamePad::StickAxisIndex(std::uint32_t uiCode) {
    static constexpr std::uint32_t kCodes[STICK_AXIS_COUNT] = {kAxisStick1X, kAxisStick1Y, kAxisStick2X, kAxisStick2Y,
                                                               kAxisStick3X, kAxisStick3Y, kAxisStick4X, kAxisStick4Y};
    const auto* pkFound = std::find(std::begin(kCodes), std::end(kCodes), uiCode);
    return pkFound != std::end(kCodes) ? static_cast<std::int32_t>(pkFound - std::begin(kCodes)) : -1;
}

std::int32_t NiInputGamePad::GetStickAxisValue(std::uint32_t uiCode) const {
    const std::int32_t iIndex = StickAxisIndex(uiCode);
    return iIndex >= 0 ? m_akStickAxes[iIndex].m_iValue : 0;
}

std::int32_t NiInputGamePad::GetStickAxisLastValue(std::uint32_t uiCode) const {
    const std::int32_t iIndex = StickAxisIndex(uiCode);
    return iIndex >= 0 ? m_akStickAxes[iIndex].m_iLastValue : 0;
}

const NiInputButton* NiInputGamePad::GetButton(std::uint32_t uiButton) const {
    return uiButton < BUTTON_COUNT ? &m_akButtons[uiButton] : nullptr;
}

const NiInputAxis* NiInputGamePad::GetStickAxis(std::uint32_t uiAxis) const {
    return uiAxis < STICK_AXIS_COUNT ? &m_akStickAxes[uiAxis] : nullptr;
}

void NiInputGamePad::SetButtonValue(std::uint32_t uiButton, std::uint8_t ucValue) {
    if (uiButton >= BUTTON_COUNT) return;
    NiInputButton& kButton = m_akButtons[uiButton];
    const std::uint32_t uiBit = ButtonBit(uiButton);
    kButton.KeepPrevious();
    kButton.m_ucValue = ucValue;
    // Taken before the state word changes below, so it holds the word as it was just before this
    // reading, with this button's own bit if that was set.
    kButton.m_uiSnapshot = m_uiStateWord;
    if (ucValue < PRESS_THRESHOLD) {
        kButton.m_ucDown = 0;
        m_uiStateWord &= ~uiBit;
        m_uiHeldMask &= ~uiBit;
    } else {
        kButton.m_ucDown = 1;
        m_uiStateWord |= uiBit;
        const bool bWasHeld = (m_uiHeldMask & uiBit) != 0;
        // Only the step from up to down marks a press; a held button read again leaves the mask
        // alone. Nothing in this method clears the mark.
        if (!bWasHeld) m_uiPressedMask |= uiBit;
        m_uiHeldMask |= uiBit;
    }
}

void NiInputGamePad::ReleaseButton(std::uint32_t uiButton) {
    if (uiButton >= BUTTON_COUNT) return;
    const std::uint32_t uiBit = ButtonBit(uiButton);
    NiInputButton& kButton = m_akButtons[uiButton];
    kButton.KeepPrevious();
    kButton.m_ucValue = 0;
    kButton.m_ucDown = 0;
    kButton.m_uiSnapshot = 0;
    m_uiStateWord &= ~uiBit;
    m_uiHeldMask &= ~uiBit;
    // Removes the released button from the snapshots the others took while it was down.
    for (NiInputButton& kOther : m_akButtons) kOther.m_uiSnapshot &= ~uiBit;
}

void NiInputGamePad::SetStickAxisValue(std::uint32_t uiAxis, std::int32_t iRaw) {
    if (uiAxis >= STICK_AXIS_COUNT) return;
    const bool bInverted = (m_uiInvertMask & (1u << uiAxis)) != 0;
    m_akStickAxes[uiAxis].Update(iRaw, bInverted, DEAD_ZONE);
}

// Must not follow SetButtonValue for the same button in one update: previous would then equal
// current and the change would be hidden.
void NiInputGamePad::KeepButton(std::uint32_t uiButton) {
    if (uiButton < BUTTON_COUNT) m_akButtons[uiButton].KeepPrevious();
}

void NiInputGamePad::KeepStickAxis(std::uint32_t uiAxis) {
    if (uiAxis < STICK_AXIS_COUNT) m_akStickAxes[uiAxis].KeepPrevious();
}

void NiInputGamePad::SetRawRange(std::int32_t iLow, std::int32_t iHigh) {
    for (NiInputAxis& kAxis : m_akStickAxes) {
        kAxis.m_iRawLow = iLow;
        kAxis.m_iRawHigh = iHigh;
    }
}

bool NiInputGamePad::MapActions(NiInputSystem* pkSystem) {
    // Both calls run before their results are joined; a plain && of the calls would skip the axes
    // when a button action could not be queued.
    const bool bButtons = MapButtonActions(pkSystem);
    const bool bAxes = MapAxisActions(pkSystem);
    return bButtons && bAxes;
}

bool NiInputGamePad::MapButtonActions(NiInputSystem* pkSystem) {
    bool bQueued = true;
    for (const NiPointer<NiAction>& spAction : m_kActionMappings) {
        const NiAction& kAction = *spAction;
        if (!InCodes(kAction.m_uiControlCode, kFirstButtonCode, kLastButtonCode)) continue;
        // A negative index turns into a huge number (-1 into 4294967295), which GetButton answers
        // with null. The null test must come before ButtonBit, whose shift would be undefined for
        // such a number.
        const auto uiButton = static_cast<std::uint32_t>(kAction.m_iControlIndex);
        const NiInputButton* pkButton = GetButton(uiButton);
        if (pkButton == nullptr) continue;
        if (!ConditionsHold(kAction, NiAction::AXIS_MODIFIERS, ButtonBit(uiButton))) continue;
        // With GAMEPAD_VALUE a move from 200 to 210 counts as a change even if the button is down
        // at both; without it only going up or down counts. What is passed on is ButtonReport's
        // value in both cases, not the raw one.
        const bool bChanged = kAction.HasFlag(NiAction::GAMEPAD_VALUE) ? pkButton->m_ucValue != pkButton->m_ucLastValue
                                                                        : pkButton->IsDown() != pkButton->WasDown();
        bQueued &= Report(pkSystem, kAction, ButtonReport(kAction, pkButton->IsDown()),
                          ButtonReport(kAction, pkButton->WasDown()), bChanged);
    }
    return bQueued;
}

bool NiInputGamePad::MapAxisActions(NiInputSystem* pkSystem) {
    bool bQueued = true;
    for (const NiPointer<NiAction>& spAction : m_kActionMappings) {
        const NiAction& kAction = *spAction;
        if (!InCodes(kAction.m_uiControlCode, kFirstAxisCode, kLastAxisCode)) continue;
        // For axes the control index is itself an axis code, so it is looked up rather than used
        // as an index.
        const std::int32_t iIndex = StickAxisIndex(static_cast<std::uint32_t>(kAction.m_iControlIndex));
        if (iIndex < 0) continue;
        // No bit of the state word is the axis's own, so with 0 the word must match wanted
        // modifiers exactly.
        if (!ConditionsHold(kAction, NiAction::AXIS_MODIFIERS, 0)) continue;
        const NiInputAxis& kAxis = m_akStickAxes[iIndex];
        bQueued &= Report(pkSystem, kAction, kAxis.m_iValue, kAxis.m_iLastValue, kAxis.m_iValue != kAxis.m_iLastValue);
    }
    return bQueued;
}
