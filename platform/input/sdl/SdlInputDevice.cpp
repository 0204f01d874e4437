/*
 * Holds what does not depend on the kind of device. A device registers with the hub for its whole
 * life, SetCooperativeLevel notes the window whose focus counts, Acquire asks the hub about that
 * window, and the hub reports its loss through OnFocusLost.
 */
#include "platform/input/sdl/SdlInputDevice.h"

#include "platform/window/PlatformWindowSdl.h"

#include <SDL.h>

#include <utility>

namespace platform {

SdlInputDevice::SdlInputDevice(std::shared_ptr<SdlInputHub> spHub, InputDeviceInfo kInfo)
    : m_spHub(std::move(spHub)), m_kInfo(std::move(kInfo)) {
    m_spHub->AddClient(this);
}

// The hub keeps a plain pointer, which must be gone before the object is.
SdlInputDevice::~SdlInputDevice() { m_spHub->RemoveClient(this); }

InputResult SdlInputDevice::SetCooperativeLevel(WindowHandle hWindow, std::uint32_t uiFlags) {
    SDL_Window* pkWindow = hWindow.IsNull() ? nullptr : SdlWindowOf(hWindow);
    const InputResult eResult = m_kAcquisition.CheckLevel(uiFlags, pkWindow != nullptr);
    if (eResult != InputResult::Ok) return eResult;
    // Reached only once the level is accepted, so a refused call keeps the old level and window.
    m_kAcquisition.SetLevel(uiFlags);
    m_uiWindowId = pkWindow != nullptr ? SDL_GetWindowID(pkWindow) : 0;
    return InputResult::Ok;
}

InputResult SdlInputDevice::SetBufferSize(std::uint32_t) { return InputResult::Failed; }
InputResult SdlInputDevice::SetDeadZone(std::uint32_t) { return InputResult::Failed; }
InputResult SdlInputDevice::SetActionFormat(const GamepadActionFormat&) { return InputResult::Failed; }
InputResult SdlInputDevice::Poll() { return InputResult::Ok; }
InputResult SdlInputDevice::GetState(void*, std::size_t) { return InputResult::Failed; }
InputResult SdlInputDevice::GetRecords(InputRecord*, std::uint32_t*) { return InputResult::Failed; }

InputResult SdlInputDevice::Acquire() {
    const InputResult eResult = m_kAcquisition.Acquire(m_spHub->HasFocus(m_uiWindowId));
    if (eResult == InputResult::Ok) OnAcquired();
    return eResult;
}

InputResult SdlInputDevice::Unacquire() {
    if (m_kAcquisition.Unacquire()) OnUnacquired();
    return InputResult::Ok;
}

// The hub tells every client about every window. A device without a window has id 0, which the hub
// does not report as lost.
void SdlInputDevice::OnFocusLost(std::uint32_t uiWindowId) {
    if (uiWindowId == m_uiWindowId && m_kAcquisition.LoseFocus()) OnUnacquired();
}

}  // namespace platform
