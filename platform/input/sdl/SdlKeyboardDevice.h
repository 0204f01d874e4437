#pragma once
// The system keyboard: the key state the hub keeps, read while acquired.

#include "platform/input/sdl/SdlInputDevice.h"

namespace platform {

class SdlKeyboardDevice final : public SdlInputDevice {
public:
    explicit SdlKeyboardDevice(std::shared_ptr<SdlInputHub> spHub);

    // The enumeration's entry: every key the scan-code table gives, as a key control.
    static InputDeviceInfo Describe();

    InputResult GetState(void* pvState, std::size_t uiSize) override;
};

}  // namespace platform
