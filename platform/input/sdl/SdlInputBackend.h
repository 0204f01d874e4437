#pragma once
// The input backend on SDL2 (rules in platform/input/InputBackend.h): the system keyboard and
// mouse from the events the window layer reads, game controllers through the process's shared
// controller list (SdlControllerList.h), polled without controller events.

#include "platform/PlatformSdl.h"
#include "platform/input/InputBackend.h"

#include <memory>

namespace platform {

class SdlInputHub;

class SdlInputBackend final : public InputBackend {
public:
    SdlInputBackend();
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    // False when SDL's events or controller support could not start; enumeration then fails.
    bool IsAvailable() const;

    InputResult EnumerateDevices(std::vector<InputDeviceInfo>* pkDevices) override;
    InputResult CreateDevice(InputInstanceId uiInstanceId, std::unique_ptr<InputDevice>* ppkDevice) override;

private:
    SdlUse m_kControllers;
    // Devices share it and may outlive the backend.
    std::shared_ptr<SdlInputHub> m_spHub;
};

}  // namespace platform
