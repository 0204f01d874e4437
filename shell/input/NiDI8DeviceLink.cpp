/*
 * Maps the engine's cooperative flags to the backend's and acquisition results to engine error
 * codes, around one owned device that may be null.
 */
#include "shell/input/NiDI8DeviceLink.h"

#include "shell/input/NiInputErrors.h"

NiDI8DeviceLink::~NiDI8DeviceLink() { Unacquire(); }

std::uint32_t NiDI8DeviceLink::TranslateFlags(std::uint32_t uiFlags) {
    // Bits are mapped one by one and conflicts are not checked: 0x90000000 gives kInputForeground
    // | kInputNonExclusive, and 0 gives 0.
    std::uint32_t uiLevel = 0;
    if (uiFlags & FOREGROUND) uiLevel |= platform::kInputForeground;
    if (uiFlags & BACKGROUND) uiLevel |= platform::kInputBackground;
    if (uiFlags & EXCLUSIVE) uiLevel |= platform::kInputExclusive;
    if (uiFlags & NONEXCLUSIVE) uiLevel |= platform::kInputNonExclusive;
    return uiLevel;
}

bool NiDI8DeviceLink::IsLoss(platform::InputResult eResult) {
    return eResult == platform::InputResult::InputLost || eResult == platform::InputResult::NotAcquired ||
           eResult == platform::InputResult::OtherAppHasPriority;
}

std::uint32_t NiDI8DeviceLink::Acquire() {
    if (!m_spDevice) return NIIERR_BAD_DEVICE;
    const platform::InputResult eResult = m_spDevice->Acquire();
    if (eResult == platform::InputResult::Ok) return NIIERR_OK;
    return IsLoss(eResult) ? NIIERR_DEVICE_LOST : NIIERR_READ_FAILED;
}

void NiDI8DeviceLink::Unacquire() {
    // The destructor comes through here too, so a link built without a device must pass quietly.
    if (m_spDevice) m_spDevice->Unacquire();
}
