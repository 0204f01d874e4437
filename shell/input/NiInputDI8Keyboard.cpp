/*
 * Turns the backend's key snapshot, indexed by scan code, into engine key presses and releases.
 * One table built at compile time serves both directions: Update reads it from scan code to engine
 * key, and the two static lookups answer single questions from it. Each Update first moves the
 * last state to the previous one, then reads the whole snapshot and records every mapped key as
 * down or up. A lost device is re-acquired there, so that a later update can read it again.
 */
#include "shell/input/NiInputDI8Keyboard.h"

#include "shell/input/NiInputErrors.h"

#include <array>

NI_IMPLEMENT_TYPE(NiInputDI8Keyboard, NiInputKeyboard);

namespace {

// Scan codes of engine codes 84 on; codes 1-83 are their scan codes.
constexpr std::uint8_t kScanCodesFrom84[] = {
    0x56, 0x57, 0x58, 0x64, 0x65, 0x66, 0x70, 0x73, 0x79, 0x7B, 0x7D, 0x7E, 0x8D,  // 84-96
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,                                // 97-104
    0x99, 0x9C, 0x9D, 0xA0, 0xA1, 0xA2, 0xA4, 0xAE, 0xB0, 0xB2, 0xB3, 0xB5, 0xB7,  // 105-117
    0xB8, 0xC5, 0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3,        // 118-129
    0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE3,                                            // 130-135
    0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,                          // 136-144
};
// Holds the list to 61 entries (84 + 61 = 145), so that uiKey - 84 stays inside it for each key
// the constructor visits.
static_assert(84 + std::size(kScanCodesFrom84) == NiInputKeyboard::KEY_TOTAL_COUNT);

struct ScanCodeTable {
    std::array<std::uint8_t, NiInputDI8Keyboard::SCAN_CODE_COUNT> m_aucEngineKey{};
    std::array<std::uint8_t, NiInputKeyboard::KEY_TOTAL_COUNT> m_aucScanCode{};

    // Key 0 is skipped because 0 means no key in both arrays. Key 84 takes the first listed code,
    // 0x56, so m_aucScanCode[84] is 86 and m_aucEngineKey[86] is 84; scan code 84 itself stays 0,
    // unmapped.
    constexpr ScanCodeTable() {
        for (std::uint32_t uiKey = 1; uiKey < NiInputKeyboard::KEY_TOTAL_COUNT; ++uiKey) {
            const std::uint8_t ucScan = uiKey <= 83 ? static_cast<std::uint8_t>(uiKey) : kScanCodesFrom84[uiKey - 84];
            m_aucScanCode[uiKey] = ucScan;
            m_aucEngineKey[ucScan] = static_cast<std::uint8_t>(uiKey);
        }
    }
};

constexpr ScanCodeTable kTable;

}  // namespace

NiInputDI8Keyboard::NiInputDI8Keyboard(NiInputDeviceDescription* pkDescription,
                                       std::unique_ptr<platform::InputDevice> spDevice, platform::WindowHandle hWindow,
                                       std::uint32_t uiFlags)
    : NiInputKeyboard(pkDescription), m_kDevice(std::move(spDevice)) {
    platform::InputDevice* pkDevice = m_kDevice.Get();
    if (pkDevice == nullptr ||
        pkDevice->SetCooperativeLevel(hWindow, NiDI8DeviceLink::TranslateFlags(uiFlags) | platform::kInputNoWindowsKey) !=
            platform::InputResult::Ok) {
        m_uiLastError = NIIERR_LEVEL_REFUSED;
        return;
    }
    if (Acquire() != NIIERR_OK) m_uiLastError = NIIERR_DEVICE_LOST;
}

std::uint32_t NiInputDI8Keyboard::EngineKey(std::uint32_t uiScanCode) {
    return uiScanCode < SCAN_CODE_COUNT ? kTable.m_aucEngineKey[uiScanCode] : 0;
}

std::uint32_t NiInputDI8Keyboard::ScanCode(std::uint32_t uiEngineKey) {
    return uiEngineKey < KEY_TOTAL_COUNT ? kTable.m_aucScanCode[uiEngineKey] : 0;
}

std::uint32_t NiInputDI8Keyboard::Acquire() {
    m_uiLastError = m_kDevice.Acquire();
    return m_uiLastError;
}

std::uint32_t NiInputDI8Keyboard::Update() {
    m_uiLastError = NIIERR_OK;
    // Runs before any early return, so that a failed read leaves previous and current state alike
    // and shows no key as just changed.
    KeepPreviousState();
    platform::InputDevice* pkDevice = m_kDevice.Get();
    if (pkDevice == nullptr) {
        m_uiLastError = NIIERR_BAD_DEVICE;
        return m_uiLastError;
    }
    const platform::InputResult eResult = pkDevice->GetState(m_aucState, sizeof(m_aucState));
    if (eResult == platform::InputResult::Ok) {
        m_iStatus = STATUS_READY;
        for (std::uint32_t uiScan = 0; uiScan < SCAN_CODE_COUNT; ++uiScan) {
            const std::uint32_t uiKey = kTable.m_aucEngineKey[uiScan];
            if (uiKey == 0) continue;
            if (m_aucState[uiScan] != 0) {
                RecordKeyDown(uiKey);
            } else {
                RecordKeyUp(uiKey);
            }
        }
    } else if (NiDI8DeviceLink::IsLoss(eResult)) {
        // Acquire overwrites the last error, so the loss is set after it: this update has no
        // reading even when the device came back.
        Acquire();
        m_uiLastError = NIIERR_DEVICE_LOST;
    }
    return m_uiLastError;
}
