/*
 * Buffers the hub's mouse records while the device is acquired and hands them out through
 * GetRecords. The buffer size has to be set before acquiring, and a size of 0 leaves buffering
 * off. Acquiring exclusively also switches SDL to relative mode, which unacquiring or destruction
 * undoes.
 */
#include "platform/input/sdl/SdlMouseDevice.h"

#include "platform/PlatformMessage.h"

#include <SDL.h>

#include <string>
#include <utility>

namespace platform {

SdlMouseDevice::SdlMouseDevice(std::shared_ptr<SdlInputHub> spHub) : SdlInputDevice(std::move(spHub), Describe()) {}

// Called here because a base destructor can no longer reach this override, and relative mode would
// stay on.
SdlMouseDevice::~SdlMouseDevice() { OnUnacquired(); }

InputDeviceInfo SdlMouseDevice::Describe() {
    InputDeviceInfo kInfo = InputDeviceInfo::Named(InputDeviceKind::Mouse, kSystemMouseId, "System Mouse");
    kInfo.m_kControls = {{"X Axis", InputControlKind::Axis, 0},
                         {"Y Axis", InputControlKind::Axis, 0},
                         {"Wheel", InputControlKind::Axis, 0}};
    // Buttons follow the three axes, so button 0 is control 3.
    for (std::uint32_t uiButton = 0; uiButton < kMouseButtonCount; ++uiButton) {
        kInfo.m_kControls.push_back({"Button " + std::to_string(uiButton), InputControlKind::Button, 0});
    }
    return kInfo;
}

InputResult SdlMouseDevice::SetBufferSize(std::uint32_t uiRecords) {
    if (Acquisition().IsAcquired() || uiRecords > kMaxRecordBufferSize) return InputResult::Failed;
    m_kBuffer.SetCapacity(uiRecords);
    return InputResult::Ok;
}

InputResult SdlMouseDevice::GetRecords(InputRecord* pkRecords, std::uint32_t* puiCount) {
    if (puiCount == nullptr) return InputResult::Failed;
    const InputResult eResult = Acquisition().CheckRead();
    if (eResult != InputResult::Ok) {
        *puiCount = 0;
        return eResult;
    }
    // Without a buffer this fails even when acquired, rather than reporting zero records as
    // success.
    if (m_kBuffer.GetCapacity() == 0) {
        *puiCount = 0;
        return InputResult::Failed;
    }
    return m_kBuffer.Take(pkRecords, puiCount);
}

void SdlMouseDevice::OnAcquired() {
    if (!Acquisition().IsExclusive() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (SDL_SetRelativeMouseMode(SDL_TRUE) == 0) {
        // Set only when SDL accepted, so OnUnacquired turns off only what this device turned on.
        m_bRelativeMode = true;
    } else {
        // Movement still arrives as relative motion; only the pointer stays free.
        DebugOutput(std::string("Mouse: relative mode refused: ") + SDL_GetError() + "\n");
    }
}

void SdlMouseDevice::OnUnacquired() {
    // Unread records are dropped, so the next acquisition starts empty.
    m_kBuffer.Clear();
    if (m_bRelativeMode) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        m_bRelativeMode = false;
    }
}

void SdlMouseDevice::OnMouseRecord(const InputRecord& kRecord) {
    if (Acquisition().IsAcquired() && m_kBuffer.GetCapacity() > 0) m_kBuffer.Push(kRecord);
}

}  // namespace platform
