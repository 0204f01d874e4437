#include "shell/input/NiInputDI8GamePad.h"

#include "shell/input/NiInputErrors.h"

NI_IMPLEMENT_TYPE(NiInputDI8GamePad, NiInputGamePad);

namespace {

constexpr std::uint32_t kFirstButtonAction = 9;
constexpr std::uint32_t kActionButtons[] = {8, 9, 10, 11, 4, 6, 14, 15, 5, 7, 12, 13};
constexpr std::uint32_t kDPadAction = 8;
constexpr std::uint32_t kDPadBits = 0xF;

// The D-pad buttons held at each of the eight named directions (up first, clockwise).
constexpr std::uint32_t Bit(std::uint32_t uiButton) { return 1u << uiButton; }
constexpr std::uint32_t kDirections[8] = {
    Bit(NiInputGamePad::DPAD_UP),
    Bit(NiInputGamePad::DPAD_UP) | Bit(NiInputGamePad::DPAD_RIGHT),
    Bit(NiInputGamePad::DPAD_RIGHT),
    Bit(NiInputGamePad::DPAD_DOWN) | Bit(NiInputGamePad::DPAD_RIGHT),
    Bit(NiInputGamePad::DPAD_DOWN),
    Bit(NiInputGamePad::DPAD_DOWN) | Bit(NiInputGamePad::DPAD_LEFT),
    Bit(NiInputGamePad::DPAD_LEFT),
    Bit(NiInputGamePad::DPAD_UP) | Bit(NiInputGamePad::DPAD_LEFT),
};

}  // namespace

NiInputDI8GamePad::NiInputDI8GamePad(NiInputDeviceDescription* pkDescription,
                                     std::unique_ptr<platform::InputDevice> spDevice, std::int32_t iAxisLow,
                                     std::int32_t iAxisHigh)
    : NiInputGamePad(pkDescription, iAxisLow, iAxisHigh), m_kDevice(std::move(spDevice)) {
    m_bActionMapped = true;
    platform::InputDevice* pkDevice = m_kDevice.Get();
    if (pkDevice == nullptr || pkDevice->SetDeadZone(BACKEND_DEAD_ZONE) != platform::InputResult::Ok) {
        NiInputDebugPrintf("DI8GamePad> Warning - Set DeadZone failed!\n");
    } else {
        const platform::InputResult eResult = pkDevice->Acquire();
        if (eResult != platform::InputResult::Ok && eResult != platform::InputResult::AlreadyAcquired) {
            m_uiLastError = NIIERR_DEVICE_LOST;
        }
    }
    SetRawRange(iAxisLow, iAxisHigh);
}

std::int32_t NiInputDI8GamePad::ActionButton(std::uint32_t uiAction) {
    if (uiAction < kFirstButtonAction || uiAction >= kFirstButtonAction + std::size(kActionButtons)) return -1;
    return static_cast<std::int32_t>(kActionButtons[uiAction - kFirstButtonAction]);
}

std::uint32_t NiInputDI8GamePad::Acquire() {
    m_uiLastError = m_kDevice.Acquire();
    return m_uiLastError;
}

void NiInputDI8GamePad::ReadDPad(std::int32_t iHundredthsOfDegree) {
    std::uint32_t uiHeld = 0;
    if (iHundredthsOfDegree == platform::kPovCentred) {
        uiHeld = 0;
    } else if (iHundredthsOfDegree >= 0 && iHundredthsOfDegree % 4500 == 0 && iHundredthsOfDegree / 4500 < 8) {
        uiHeld = kDirections[iHundredthsOfDegree / 4500];
    } else {
        return;
    }
    for (std::uint32_t uiButton = DPAD_UP; uiButton <= DPAD_RIGHT; ++uiButton) {
        if ((uiHeld & Bit(uiButton)) == 0) ReleaseButton(uiButton);
    }
    for (std::uint32_t uiButton = DPAD_UP; uiButton <= DPAD_RIGHT; ++uiButton) {
        if (uiHeld & Bit(uiButton)) SetButtonValue(uiButton, 255);
    }
}

std::uint32_t NiInputDI8GamePad::Update() {
    m_uiLastError = NIIERR_OK;
    ClearPressedMask();
    platform::InputDevice* pkDevice = m_kDevice.Get();
    if (pkDevice == nullptr) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }
    const platform::InputResult eAcquired = pkDevice->Acquire();
    if (eAcquired == platform::InputResult::Unplugged || eAcquired == platform::InputResult::NotAcquired ||
        eAcquired == platform::InputResult::InputLost) {
        m_uiLastError = NIIERR_GAMEPAD_UNPLUGGED;
        m_iStatus = STATUS_LOST;
        return m_uiLastError;
    }
    if (eAcquired != platform::InputResult::Ok && eAcquired != platform::InputResult::AlreadyAcquired) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }
    m_iStatus = STATUS_READY;
    if (pkDevice->Poll() != platform::InputResult::Ok) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }

    platform::InputRecord akRecords[RECORDS_PER_UPDATE];
    std::uint32_t uiCount = RECORDS_PER_UPDATE;
    const platform::InputResult eRead = pkDevice->GetRecords(akRecords, &uiCount);
    if (eRead != platform::InputResult::Ok && eRead != platform::InputResult::BufferOverflow) return m_uiLastError;
    if (uiCount == 0) {
        KeepPreviousState();
        return m_uiLastError;
    }

    std::uint32_t uiTouchedButtons = 0;
    std::uint32_t uiTouchedAxes = 0;
    for (std::uint32_t i = 0; i < uiCount && i < RECORDS_PER_UPDATE; ++i) {
        const platform::InputRecord& kRecord = akRecords[i];
        const std::uint32_t uiAction = kRecord.m_uiApplicationValue;
        if (uiAction < STICK_AXIS_COUNT) {
            SetStickAxisValue(uiAction, kRecord.m_iData);
            uiTouchedAxes |= 1u << uiAction;
        } else if (uiAction == kDPadAction) {
            ReadDPad(kRecord.m_iData);
            uiTouchedButtons |= kDPadBits;
        } else if (const std::int32_t iButton = ActionButton(uiAction); iButton >= 0) {
            const auto uiButton = static_cast<std::uint32_t>(iButton);
            if (kRecord.m_iData != 0) {
                SetButtonValue(uiButton, 255);
            } else {
                ReleaseButton(uiButton);
            }
            uiTouchedButtons |= 1u << uiButton;
        }
    }
    for (std::uint32_t uiButton = 0; uiButton < BUTTON_COUNT; ++uiButton) {
        if ((uiTouchedButtons & (1u << uiButton)) == 0) KeepButton(uiButton);
    }
    for (std::uint32_t uiAxis = 0; uiAxis < 4; ++uiAxis) {
        if ((uiTouchedAxes & (1u << uiAxis)) == 0) KeepStickAxis(uiAxis);
    }
    return m_uiLastError;
}
