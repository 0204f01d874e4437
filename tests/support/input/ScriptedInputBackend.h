#pragma once
// An input backend whose devices a test scripts: which devices are plugged in, the keys held,
// the records waiting, whether the window has the focus, and a result to force on any one
// operation. It keeps the backend rules (platform/input/InputBackend.h) through the platform's
// own InputAcquisition and InputRecordBuffer. Devices read the script's shared state, so a test
// goes on scripting after the input system has opened them.

#include "platform/input/InputAcquisition.h"
#include "platform/input/InputBackend.h"
#include "platform/input/InputRecordBuffer.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace input_test {

enum class InputOp { SetLevel, SetBufferSize, SetDeadZone, SetActionFormat, Acquire, Poll, GetState, GetRecords };

// One scripted device, shared by every device opened with its id.
struct ScriptedDeviceState {
    platform::InputDeviceInfo m_kInfo;
    bool m_bPlugged = true;
    std::array<std::uint8_t, platform::kKeyboardStateSize> m_aucKeys{};
    // Records the test queued; they reach the device's buffer while it is acquired.
    std::vector<platform::InputRecord> m_kPending;
    std::map<InputOp, platform::InputResult> m_kForced;
    // What the engine handed the device.
    std::uint32_t m_uiLevel = 0;
    std::uint32_t m_uiDeadZone = 0;
    std::optional<platform::GamepadActionFormat> m_kFormat;
    std::uint32_t m_uiAcquireCalls = 0;
};

class ScriptedInputBackend final : public platform::InputBackend {
public:
    struct Script {
        std::vector<std::shared_ptr<ScriptedDeviceState>> m_kDevices;
        bool m_bFocus = true;
        bool m_bEnumerationFails = false;
        platform::InputInstanceId m_uiNextId = 100;
        std::uint32_t m_uiSequence = 0;
    };

    explicit ScriptedInputBackend(std::shared_ptr<Script> spScript) : m_spScript(std::move(spScript)) {}

    platform::InputResult EnumerateDevices(std::vector<platform::InputDeviceInfo>* pkDevices) override;
    platform::InputResult CreateDevice(platform::InputInstanceId uiInstanceId,
                                       std::unique_ptr<platform::InputDevice>* ppkDevice) override;

    // A script with the system keyboard and mouse (named as the test asks) and no pads.
    static std::shared_ptr<Script> KeyboardAndMouse();
    static std::shared_ptr<ScriptedDeviceState> AddKeyboard(Script& kScript, const std::string& kName = "Keyboard");
    static std::shared_ptr<ScriptedDeviceState> AddMouse(Script& kScript, const std::string& kName = "Mouse");
    // A pad with two sticks, a D-pad and twelve buttons.
    static std::shared_ptr<ScriptedDeviceState> AddGamepad(Script& kScript, const std::string& kName = "Pad");

private:
    std::shared_ptr<Script> m_spScript;
};

// Scripting helpers the tests use on a device's state.
void HoldScanCode(ScriptedDeviceState& kState, std::uint32_t uiScanCode, bool bDown = true);
void QueueRecord(ScriptedInputBackend::Script& kScript, ScriptedDeviceState& kState, std::uint32_t uiOffset,
                 std::int32_t iData, std::uint32_t uiApplicationValue = 0);

}  // namespace input_test
