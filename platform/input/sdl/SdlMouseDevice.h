#pragma once
// The system mouse: movement, wheel and button records as the hub hears them, buffered while
// acquired. An exclusive mouse holds the system's relative mode while acquired.

#include "platform/input/InputRecordBuffer.h"
#include "platform/input/sdl/SdlInputDevice.h"

namespace platform {

class SdlMouseDevice final : public SdlInputDevice {
public:
    explicit SdlMouseDevice(std::shared_ptr<SdlInputHub> spHub);
    ~SdlMouseDevice() override;

    static InputDeviceInfo Describe();

    InputResult SetBufferSize(std::uint32_t uiRecords) override;
    InputResult GetRecords(InputRecord* pkRecords, std::uint32_t* puiCount) override;

private:
    void OnAcquired() override;
    void OnUnacquired() override;
    void OnMouseRecord(const InputRecord& kRecord) override;

    InputRecordBuffer m_kBuffer;
    bool m_bRelativeMode = false;
};

}  // namespace platform
