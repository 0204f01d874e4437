/*
 * Builds one mouse reading per update out of the backend's buffered records. Update takes the
 * device back if it was lost and drains the buffer through ReadRecords, while TakeRecord folds
 * each record into a per-axis sum or a button change. The sums become movements only after the
 * drain. m_uiTouchedButtons, cleared at the start of each reading, tells which buttons had no
 * record and must be kept as they were.
 */
#include "shell/input/NiInputDI8Mouse.h"

#include "shell/input/NiInputErrors.h"

#include <algorithm>
#include <cstdint>

NI_IMPLEMENT_TYPE(NiInputDI8Mouse, NiInputMouse);

NiInputDI8Mouse::NiInputDI8Mouse(NiInputDeviceDescription* pkDescription, std::unique_ptr<platform::InputDevice> spDevice,
                                 platform::WindowHandle hWindow, std::uint32_t uiFlags)
    : NiInputMouse(pkDescription), m_kDevice(std::move(spDevice)) {
    platform::InputDevice* pkDevice = m_kDevice.Get();
    // The checks run in order and stop at the first refusal, so a device refused its level gets no
    // buffer and is not acquired.
    if (pkDevice == nullptr ||
        pkDevice->SetCooperativeLevel(hWindow, NiDI8DeviceLink::TranslateFlags(uiFlags)) != platform::InputResult::Ok ||
        pkDevice->SetBufferSize(BUFFER_SIZE) != platform::InputResult::Ok) {
        m_uiLastError = NIIERR_LEVEL_REFUSED;
        return;
    }
    if (Acquire() != NIIERR_OK) m_uiLastError = NIIERR_DEVICE_LOST;
}

std::uint32_t NiInputDI8Mouse::Acquire() {
    m_uiLastError = m_kDevice.Acquire();
    return m_uiLastError;
}

std::uint32_t NiInputDI8Mouse::Update() {
    platform::InputDevice* pkDevice = m_kDevice.Get();
    if (pkDevice == nullptr) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }
    m_uiTouchedButtons = 0;
    // Summed wider than a movement, so that records too large to add up stop at the largest
    // movement an axis can read.
    std::int64_t aiSums[kAxisCount] = {0, 0, 0};
    // Acquiring an acquired device is refused harmlessly; after a loss it takes the device back.
    m_kDevice.Acquire();
    m_uiLastError = ReadRecords(*pkDevice, aiSums);
    for (std::uint32_t uiAxis = 0; uiAxis < kAxisCount; ++uiAxis) {
        // Two records of 2,000,000,000 sum to 4,000,000,000 and are passed on as 2,147,483,647.
        // This runs after a failed read too, so movement read before the failure still counts.
        SetMovement(uiAxis, static_cast<std::int32_t>(std::clamp<std::int64_t>(aiSums[uiAxis], INT32_MIN, INT32_MAX)));
    }
    for (std::uint32_t uiButton = 0; uiButton < kButtonCount; ++uiButton) {
        if ((m_uiTouchedButtons & (1u << uiButton)) == 0) KeepButton(uiButton);
    }
    // Whatever an overflow or a failed read left in the buffer is dropped.
    std::uint32_t uiAll = platform::kAllRecords;
    pkDevice->GetRecords(nullptr, &uiAll);
    return m_uiLastError;
}

std::uint32_t NiInputDI8Mouse::ReadRecords(platform::InputDevice& kDevice, std::int64_t (&aiSums)[kAxisCount]) {
    for (;;) {
        platform::InputRecord kRecord;
        // The count goes in and comes out: it asks for one record and returns the number
        // delivered, so it is set anew on each pass.
        std::uint32_t uiCount = 1;
        const platform::InputResult eResult = kDevice.GetRecords(&kRecord, &uiCount);
        if (eResult != platform::InputResult::Ok && eResult != platform::InputResult::BufferOverflow) {
            return NiDI8DeviceLink::IsLoss(eResult) ? NIIERR_DEVICE_LOST : NIIERR_READ_FAILED;
        }
        // Tested before the overflow, so a record delivered along with the overflow result is
        // still used.
        if (uiCount == 1) TakeRecord(kRecord, aiSums);
        if (eResult == platform::InputResult::BufferOverflow) {
            NiInputDebugPrintf("Mouse> BUFFER OVERFLOW!\n");
            return NIIERR_READ_FAILED;
        }
        if (uiCount == 0) return NIIERR_OK;
        m_kDevice.Acquire();
    }
}

void NiInputDI8Mouse::TakeRecord(const platform::InputRecord& kRecord, std::int64_t (&aiSums)[kAxisCount]) {
    const std::uint32_t uiOffset = kRecord.m_uiOffset;
    if (uiOffset == platform::kMouseOffsetX) {
        aiSums[AXIS_X] += kRecord.m_iData;
    } else if (uiOffset == platform::kMouseOffsetY) {
        aiSums[AXIS_Y] += kRecord.m_iData;
    } else if (uiOffset == platform::kMouseOffsetWheel) {
        aiSums[AXIS_WHEEL] += kRecord.m_iData;
    } else if (uiOffset >= platform::kMouseOffsetButton0 && uiOffset < platform::kMouseOffsetButton0 + kButtonCount) {
        // Offsets from kMouseOffsetButton0 on number the buttons: kMouseOffsetButton0 + 2 is
        // button 2 and marks bit 2, value 4.
        const std::uint32_t uiButton = uiOffset - platform::kMouseOffsetButton0;
        m_uiTouchedButtons |= 1u << uiButton;
        if (kRecord.m_iData & platform::kRecordButtonDown) {
            PressButton(uiButton);
        } else {
            ReleaseButton(uiButton);
        }
    }
}
