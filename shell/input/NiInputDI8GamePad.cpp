/*
 * Turns buffered action records from the backend into stick, D-pad and button state. Each Update
 * reacquires and polls the device, reads a batch of records, and passes it to ApplyRecords, which
 * picks the control by the record's action index. Controls without a record then have their
 * previous state brought up to date, so that a press counts as new for one update only. The action
 * numbering must match the order of NiDI8InputSystem::DEFAULT_ACTIONS, since the index is all that
 * links a record to a control.
 */
#include "shell/input/NiInputDI8GamePad.h"

#include "shell/input/NiInputErrors.h"

#include <algorithm>
#include <iterator>

NI_IMPLEMENT_TYPE(NiInputDI8GamePad, NiInputGamePad);

namespace {

constexpr std::uint32_t Bit(std::uint32_t uiButton) { return 1u << uiButton; }

// Actions of the format: 0-7 the stick axes, 8 the D-pad, 9-20 the buttons of this table.
constexpr std::uint32_t kDPadAction = 8;
constexpr std::uint32_t kFirstButtonAction = 9;
// Gamepad button numbers, indexed by action minus 9: action 13 takes entry 4, which is button 4,
// and action 20 takes the last entry, button 13.
constexpr std::uint32_t kActionButtons[] = {8, 9, 10, 11, 4, 6, 14, 15, 5, 7, 12, 13};

constexpr std::uint32_t kDPadButtons = Bit(NiInputGamePad::DPAD_UP) | Bit(NiInputGamePad::DPAD_DOWN) |
                                       Bit(NiInputGamePad::DPAD_LEFT) | Bit(NiInputGamePad::DPAD_RIGHT);
// A D-pad reading in hundredths of a degree names a direction only at a multiple of 45 degrees.
constexpr std::int32_t kDPadStep = 4500;
// The D-pad buttons held at each of the eight named directions (up first, clockwise).
constexpr std::uint32_t kDirections[] = {
    Bit(NiInputGamePad::DPAD_UP),
    Bit(NiInputGamePad::DPAD_UP) | Bit(NiInputGamePad::DPAD_RIGHT),
    Bit(NiInputGamePad::DPAD_RIGHT),
    Bit(NiInputGamePad::DPAD_DOWN) | Bit(NiInputGamePad::DPAD_RIGHT),
    Bit(NiInputGamePad::DPAD_DOWN),
    Bit(NiInputGamePad::DPAD_DOWN) | Bit(NiInputGamePad::DPAD_LEFT),
    Bit(NiInputGamePad::DPAD_LEFT),
    Bit(NiInputGamePad::DPAD_UP) | Bit(NiInputGamePad::DPAD_LEFT),
};

// Buttons read from records are either fully pressed or up.
constexpr std::uint8_t kFullPress = 255;

// Only the first two sticks' axes copy their reading to previous when no record came for them.
constexpr std::uint32_t kKeptStickAxes = 4;

// The update's error for the result of acquiring the device before reading it.
std::uint32_t AcquireError(platform::InputResult eResult) {
    // AlreadyAcquired is a success because Update acquires on each call, normally while the device
    // is still held. The three loss results share one code, which Update also uses to set
    // STATUS_LOST.
    switch (eResult) {
        case platform::InputResult::Ok:
        case platform::InputResult::AlreadyAcquired:
            return NIIERR_OK;
        case platform::InputResult::Unplugged:
        case platform::InputResult::NotAcquired:
        case platform::InputResult::InputLost:
            return NIIERR_GAMEPAD_UNPLUGGED;
        default:
            return NIIERR_BAD_DEVICE;
    }
}

}  // namespace

NiInputDI8GamePad::NiInputDI8GamePad(NiInputDeviceDescription* pkDescription,
                                     std::unique_ptr<platform::InputDevice> spDevice, std::int32_t iAxisLow,
                                     std::int32_t iAxisHigh)
    : NiInputGamePad(pkDescription, iAxisLow, iAxisHigh), m_kDevice(std::move(spDevice)) {
    m_bActionMapped = true;
    platform::InputDevice* pkDevice = m_kDevice.Get();
    // A missing device or a refused dead zone is only logged and skips the acquisition; Update
    // makes its own attempt later.
    if (pkDevice == nullptr || pkDevice->SetDeadZone(BACKEND_DEAD_ZONE) != platform::InputResult::Ok) {
        NiInputDebugPrintf("DI8GamePad> Warning - Set DeadZone failed!\n");
    } else {
        const platform::InputResult eResult = pkDevice->Acquire();
        if (eResult != platform::InputResult::Ok && eResult != platform::InputResult::AlreadyAcquired) {
            m_uiLastError = NIIERR_DEVICE_LOST;
        }
    }
    // The action format was given the same low and high, so raw readings already arrive in the
    // range of the values.
    SetRawRange(iAxisLow, iAxisHigh);
}

std::int32_t NiInputDI8GamePad::ActionButton(std::uint32_t uiAction) {
    // Gives -1 for stick axes, the D-pad and unknown indices: 8 and 21 both fall outside the 9 to
    // 20 that the table covers.
    if (uiAction < kFirstButtonAction || uiAction >= kFirstButtonAction + std::size(kActionButtons)) return -1;
    return static_cast<std::int32_t>(kActionButtons[uiAction - kFirstButtonAction]);
}

std::uint32_t NiInputDI8GamePad::Acquire() {
    m_uiLastError = m_kDevice.Acquire();
    return m_uiLastError;
}

// The angle divided by 4500 picks the direction: 4500 gives entry 1, up and right, and 31500 gives
// entry 7, up and left. 36000 would be entry 8 and is ignored, as is 1000, which is no multiple;
// the buttons then stay as they were. A centred reading holds nothing and releases all four.
void NiInputDI8GamePad::ReadDPad(std::int32_t iHundredthsOfDegree) {
    std::uint32_t uiHeld = 0;
    if (iHundredthsOfDegree != platform::kPovCentred) {
        const std::int32_t iDirection = iHundredthsOfDegree / kDPadStep;
        const bool bNamedDirection = iHundredthsOfDegree >= 0 && iHundredthsOfDegree % kDPadStep == 0 &&
                                     iDirection < static_cast<std::int32_t>(std::size(kDirections));
        if (!bNamedDirection) return;
        uiHeld = kDirections[iDirection];
    }
    // All releases come before the presses, so a press's snapshot never holds a D-pad button
    // that this reading lets go.
    for (std::uint32_t uiButton = DPAD_UP; uiButton <= DPAD_RIGHT; ++uiButton) {
        if ((uiHeld & Bit(uiButton)) == 0) ReleaseButton(uiButton);
    }
    for (std::uint32_t uiButton = DPAD_UP; uiButton <= DPAD_RIGHT; ++uiButton) {
        if ((uiHeld & Bit(uiButton)) != 0) SetButtonValue(uiButton, kFullPress);
    }
}

std::uint32_t NiInputDI8GamePad::Update() {
    m_uiLastError = NIIERR_OK;
    // Done ahead of the early returns, so an update that fails does not keep the pressed mask of
    // the one before.
    ClearPressedMask();
    platform::InputDevice* pkDevice = m_kDevice.Get();
    if (pkDevice == nullptr) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }
    // Acquiring each time lets a pad that was lost come back without a separate call: once this
    // succeeds, the status returns to STATUS_READY.
    m_uiLastError = AcquireError(pkDevice->Acquire());
    if (m_uiLastError == NIIERR_GAMEPAD_UNPLUGGED) m_iStatus = STATUS_LOST;
    if (m_uiLastError != NIIERR_OK) return m_uiLastError;
    m_iStatus = STATUS_READY;
    if (pkDevice->Poll() != platform::InputResult::Ok) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }

    platform::InputRecord akRecords[RECORDS_PER_UPDATE];
    // Goes in as the room in akRecords and comes back as the number of records read.
    std::uint32_t uiCount = RECORDS_PER_UPDATE;
    const platform::InputResult eRead = pkDevice->GetRecords(akRecords, &uiCount);
    // A failed read leaves the state as it was and is no error of the update.
    if (eRead != platform::InputResult::Ok && eRead != platform::InputResult::BufferOverflow) return m_uiLastError;
    if (uiCount == 0) {
        // No records means no control changed; the previous state still has to catch up, or the
        // last update's presses would look new again.
        KeepPreviousState();
    } else {
        // The count is capped at the array size so the loop cannot read past akRecords.
        ApplyRecords(akRecords, std::min(uiCount, RECORDS_PER_UPDATE));
    }
    return m_uiLastError;
}

void NiInputDI8GamePad::ApplyRecords(const platform::InputRecord* pkRecords, std::uint32_t uiCount) {
    std::uint32_t uiTouchedButtons = 0;
    std::uint32_t uiTouchedAxes = 0;
    // Records are applied in the order given, so when a button has several in one batch the last
    // one decides its state.
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const platform::InputRecord& kRecord = pkRecords[i];
        const std::uint32_t uiAction = kRecord.m_uiApplicationValue;
        if (uiAction < STICK_AXIS_COUNT) {
            SetStickAxisValue(uiAction, kRecord.m_iData);
            uiTouchedAxes |= 1u << uiAction;
        } else if (uiAction == kDPadAction) {
            ReadDPad(kRecord.m_iData);
            // One reading speaks for the whole D-pad, so all four buttons are marked together.
            uiTouchedButtons |= kDPadButtons;
        } else if (const std::int32_t iButton = ActionButton(uiAction); iButton >= 0) {
            const auto uiButton = static_cast<std::uint32_t>(iButton);
            // Only zero means released; 1 and 128 alike become a full press of 255.
            if (kRecord.m_iData != 0) {
                SetButtonValue(uiButton, kFullPress);
            } else {
                ReleaseButton(uiButton);
            }
            uiTouchedButtons |= Bit(uiButton);
        }
    }
    for (std::uint32_t uiButton = 0; uiButton < BUTTON_COUNT; ++uiButton) {
        // Untouched buttons still need their previous state refreshed: one pressed last time and
        // held since sends no new record, yet must stop counting as just pressed.
        if ((uiTouchedButtons & Bit(uiButton)) == 0) KeepButton(uiButton);
    }
    for (std::uint32_t uiAxis = 0; uiAxis < kKeptStickAxes; ++uiAxis) {
        if ((uiTouchedAxes & (1u << uiAxis)) == 0) KeepStickAxis(uiAxis);
    }
}
