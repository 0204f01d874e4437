/*
 * Serves the hub's key state as an input device; nothing is kept here, so a read copies the hub's
 * whole array once the acquisition check passes.
 */
#include "platform/input/sdl/SdlKeyboardDevice.h"

#include "platform/input/sdl/SdlScanCodes.h"

#include <cstring>
#include <utility>

namespace platform {

SdlKeyboardDevice::SdlKeyboardDevice(std::shared_ptr<SdlInputHub> spHub)
    : SdlInputDevice(std::move(spHub), Describe()) {}

InputDeviceInfo SdlKeyboardDevice::Describe() {
    InputDeviceInfo kInfo = InputDeviceInfo::Named(InputDeviceKind::Keyboard, kSystemKeyboardId, "System Keyboard");
    // Code 0 stands for no key, so the walk starts at 1. Unnamed codes are skipped, so a control's
    // list position is not its scan code.
    for (std::uint32_t uiCode = 1; uiCode < kKeyboardStateSize; ++uiCode) {
        const char* pcName = KeyboardScanCodeName(static_cast<std::uint8_t>(uiCode));
        if (pcName != nullptr) kInfo.m_kControls.push_back({pcName, InputControlKind::Button, kInputControlKey});
    }
    return kInfo;
}

InputResult SdlKeyboardDevice::GetState(void* pvState, std::size_t uiSize) {
    if (pvState == nullptr || uiSize != kKeyboardStateSize) return InputResult::Failed;
    const InputResult eResult = Acquisition().CheckRead();
    if (eResult != InputResult::Ok) return eResult;
    std::memcpy(pvState, Hub().GetKeyState(), kKeyboardStateSize);
    return InputResult::Ok;
}

}  // namespace platform
