#pragma once
// What the SDL keyboard, mouse and gamepad share: their description, the acquisition rules
// against the focus the hub tracks, and the answer Failed for what a kind does not offer.

#include "platform/input/InputAcquisition.h"
#include "platform/input/InputDevice.h"
#include "platform/input/sdl/SdlInputHub.h"

#include <memory>

namespace platform {

class SdlInputDevice : public InputDevice, protected SdlInputHub::Client {
public:
    SdlInputDevice(std::shared_ptr<SdlInputHub> spHub, InputDeviceInfo kInfo);
    ~SdlInputDevice() override;
    SdlInputDevice(const SdlInputDevice&) = delete;
    SdlInputDevice& operator=(const SdlInputDevice&) = delete;

    const InputDeviceInfo& GetInfo() const override { return m_kInfo; }
    InputResult SetCooperativeLevel(WindowHandle hWindow, std::uint32_t uiFlags) override;
    InputResult SetBufferSize(std::uint32_t uiRecords) override;
    InputResult SetDeadZone(std::uint32_t uiTenThousandths) override;
    InputResult SetActionFormat(const GamepadActionFormat& kFormat) override;
    InputResult Acquire() override;
    InputResult Unacquire() override;
    InputResult Poll() override;
    InputResult GetState(void* pvState, std::size_t uiSize) override;
    InputResult GetRecords(InputRecord* pkRecords, std::uint32_t* puiCount) override;

protected:
    // Called as the device starts and stops being acquired (by Unacquire or a lost focus).
    virtual void OnAcquired() {}
    virtual void OnUnacquired() {}

    void OnFocusLost(std::uint32_t uiWindowId) override;
    void OnMouseRecord(const InputRecord&) override {}

    SdlInputHub& Hub() { return *m_spHub; }
    InputAcquisition& Acquisition() { return m_kAcquisition; }

private:
    std::shared_ptr<SdlInputHub> m_spHub;
    InputDeviceInfo m_kInfo;
    InputAcquisition m_kAcquisition;
    std::uint32_t m_uiWindowId = 0;  // the SDL window of a foreground device
};

}  // namespace platform
