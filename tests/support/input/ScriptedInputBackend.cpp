/*
 * Plays an input backend from a script that the test keeps hold of. Enumeration and creation read
 * the script's device list, and each created device shares its state object with the script, so
 * keys, plugging and forced results can change while the device is in use. Acquire and the reading
 * calls test for unplugging first, then for a forced result, and then apply the ordinary rules.
 * Queued records wait in the shared state until GetRecords moves them through the device's own
 * buffer.
 */
#include "tests/support/input/ScriptedInputBackend.h"

namespace input_test {

namespace {

using platform::InputResult;

// Acquisition and buffer belong to this object, while script and state are shared. Two devices
// created for one id therefore see the same keys and draw on the same pending records, but are
// acquired separately.
class ScriptedInputDevice final : public platform::InputDevice {
public:
    ScriptedInputDevice(std::shared_ptr<ScriptedInputBackend::Script> spScript,
                        std::shared_ptr<ScriptedDeviceState> spState)
        : m_spScript(std::move(spScript)), m_spState(std::move(spState)) {}

    const platform::InputDeviceInfo& GetInfo() const override { return m_spState->m_kInfo; }

    InputResult SetCooperativeLevel(platform::WindowHandle hWindow, std::uint32_t uiFlags) override {
        if (auto eForced = Forced(InputOp::SetLevel)) return *eForced;
        const InputResult eResult = m_kAcquisition.CheckLevel(uiFlags, !hWindow.IsNull());
        // The level is stored only when accepted, so m_uiLevel shows the last one that took
        // effect. A forced result returns earlier and changes nothing.
        if (eResult == InputResult::Ok) {
            m_kAcquisition.SetLevel(uiFlags);
            m_spState->m_uiLevel = uiFlags;
        }
        return eResult;
    }
    InputResult SetBufferSize(std::uint32_t uiRecords) override {
        if (auto eForced = Forced(InputOp::SetBufferSize)) return *eForced;
        // The size cannot change while the device is acquired; Unacquire has to come first.
        if (uiRecords > platform::kMaxRecordBufferSize || m_kAcquisition.IsAcquired()) return InputResult::Failed;
        m_kBuffer.SetCapacity(uiRecords);
        return InputResult::Ok;
    }
    InputResult SetDeadZone(std::uint32_t uiTenThousandths) override {
        if (auto eForced = Forced(InputOp::SetDeadZone)) return *eForced;
        // The full scale itself is still accepted; only larger values fail.
        if (uiTenThousandths > platform::kDeadZoneScale) return InputResult::Failed;
        m_spState->m_uiDeadZone = uiTenThousandths;
        return InputResult::Ok;
    }
    InputResult SetActionFormat(const platform::GamepadActionFormat& kFormat) override {
        if (auto eForced = Forced(InputOp::SetActionFormat)) return *eForced;
        // The low end of the axis range must lie strictly below the high end, so an empty range
        // such as 0 to 0 is refused.
        if (kFormat.m_kActions.size() > platform::kGamepadActionCount || kFormat.m_iAxisLow >= kFormat.m_iAxisHigh ||
            m_kAcquisition.IsAcquired()) {
            return InputResult::Failed;
        }
        m_spState->m_kFormat = kFormat;
        // The format brings its own buffer size, replacing one set earlier through SetBufferSize.
        m_kBuffer.SetCapacity(kFormat.m_uiBufferSize);
        return InputResult::Ok;
    }
    InputResult Acquire() override {
        // Counts attempts, including those that fail as unplugged or by a forced result, so tests
        // can watch retries.
        ++m_spState->m_uiAcquireCalls;
        if (!m_spState->m_bPlugged) return InputResult::Unplugged;
        if (auto eForced = Forced(InputOp::Acquire)) return *eForced;
        // Focus is read from the script at each call, so a test can take it away and give it back
        // between attempts.
        return m_kAcquisition.Acquire(m_spScript->m_bFocus);
    }
    InputResult Unacquire() override {
        m_kAcquisition.Unacquire();
        // Drops records already in the buffer; those still pending in the shared state survive and
        // can be read after the next Acquire.
        m_kBuffer.Clear();
        return InputResult::Ok;
    }
    InputResult Poll() override {
        if (!m_spState->m_bPlugged) return InputResult::Unplugged;
        if (auto eForced = Forced(InputOp::Poll)) return *eForced;
        // Acquisition is not checked here, so polling a device that was never acquired succeeds.
        return InputResult::Ok;
    }
    InputResult GetState(void* pvState, std::size_t uiSize) override {
        if (!m_spState->m_bPlugged) return InputResult::Unplugged;
        if (auto eForced = Forced(InputOp::GetState)) return *eForced;
        if (const InputResult eRead = m_kAcquisition.CheckRead(); eRead != InputResult::Ok) return eRead;
        // The one state layout served is the keyboard array, so any other size fails, whatever the
        // kind of device.
        if (uiSize != platform::kKeyboardStateSize || pvState == nullptr) return InputResult::Failed;
        std::copy(m_spState->m_aucKeys.begin(), m_spState->m_aucKeys.end(), static_cast<std::uint8_t*>(pvState));
        return InputResult::Ok;
    }
    InputResult GetRecords(platform::InputRecord* pkRecords, std::uint32_t* puiCount) override {
        if (!m_spState->m_bPlugged) return InputResult::Unplugged;
        if (auto eForced = Forced(InputOp::GetRecords)) return *eForced;
        if (const InputResult eRead = m_kAcquisition.CheckRead(); eRead != InputResult::Ok) return eRead;
        if (m_kBuffer.GetCapacity() == 0 || puiCount == nullptr) return InputResult::Failed;
        // Records enter the buffer only now, after all checks have passed, so a failed read leaves
        // them pending. Clearing the list afterwards keeps them from being pushed again.
        for (const platform::InputRecord& kRecord : m_spState->m_kPending) m_kBuffer.Push(kRecord);
        m_spState->m_kPending.clear();
        return m_kBuffer.Take(pkRecords, puiCount);
    }

private:
    // The entry is not used up: a forced result repeats on each call of that operation until the
    // test removes it from the map.
    std::optional<InputResult> Forced(InputOp eOp) const {
        auto kFound = m_spState->m_kForced.find(eOp);
        if (kFound == m_spState->m_kForced.end()) return std::nullopt;
        return kFound->second;
    }

    std::shared_ptr<ScriptedInputBackend::Script> m_spScript;
    std::shared_ptr<ScriptedDeviceState> m_spState;
    platform::InputAcquisition m_kAcquisition;
    platform::InputRecordBuffer m_kBuffer;
};

// The script and the caller share the returned state, so changes made through it reach devices
// created later as well as existing ones.
std::shared_ptr<ScriptedDeviceState> AddDevice(ScriptedInputBackend::Script& kScript, platform::InputDeviceKind eKind,
                                               platform::InputInstanceId uiId, const std::string& kName) {
    auto spState = std::make_shared<ScriptedDeviceState>();
    spState->m_kInfo = platform::InputDeviceInfo::Named(eKind, uiId, kName);
    kScript.m_kDevices.push_back(spState);
    return spState;
}

void AddControl(ScriptedDeviceState& kState, const std::string& kName, platform::InputControlKind eKind,
                std::uint32_t uiFlags = 0) {
    kState.m_kInfo.m_kControls.push_back({kName, eKind, uiFlags});
}

}  // namespace

platform::InputResult ScriptedInputBackend::EnumerateDevices(std::vector<platform::InputDeviceInfo>* pkDevices) {
    // On failure the caller's list keeps its old contents, as it is cleared only after this check.
    if (m_spScript->m_bEnumerationFails || pkDevices == nullptr) return InputResult::Failed;
    pkDevices->clear();
    for (const auto& spState : m_spScript->m_kDevices) {
        // An unplugged device is left out but stays in the script, so plugging it in again lists
        // it with the same id.
        if (spState->m_bPlugged) pkDevices->push_back(spState->m_kInfo);
    }
    return InputResult::Ok;
}

// The first device with the id decides: Unplugged if it is out, a new device if it is in. An
// unknown id gives Failed, and *ppkDevice is written only on success.
platform::InputResult ScriptedInputBackend::CreateDevice(platform::InputInstanceId uiInstanceId,
                                                         std::unique_ptr<platform::InputDevice>* ppkDevice) {
    for (const auto& spState : m_spScript->m_kDevices) {
        if (spState->m_kInfo.m_uiInstanceId != uiInstanceId) continue;
        if (!spState->m_bPlugged) return InputResult::Unplugged;
        *ppkDevice = std::make_unique<ScriptedInputDevice>(m_spScript, spState);
        return InputResult::Ok;
    }
    return InputResult::Failed;
}

std::shared_ptr<ScriptedInputBackend::Script> ScriptedInputBackend::KeyboardAndMouse() {
    auto spScript = std::make_shared<Script>();
    AddKeyboard(*spScript);
    AddMouse(*spScript);
    return spScript;
}

std::shared_ptr<ScriptedDeviceState> ScriptedInputBackend::AddKeyboard(Script& kScript, const std::string& kName) {
    auto spState = AddDevice(kScript, platform::InputDeviceKind::Keyboard, platform::kSystemKeyboardId, kName);
    // A handful of keys suffices for control lists; GetState still covers the whole key array, so
    // HoldScanCode is not limited to these.
    for (const char* pcKey : {"Esc", "1", "2", "Q"}) {
        AddControl(*spState, pcKey, platform::InputControlKind::Button, platform::kInputControlKey);
    }
    return spState;
}

std::shared_ptr<ScriptedDeviceState> ScriptedInputBackend::AddMouse(Script& kScript, const std::string& kName) {
    auto spState = AddDevice(kScript, platform::InputDeviceKind::Mouse, platform::kSystemMouseId, kName);
    for (const char* pcAxis : {"X", "Y", "Wheel"}) AddControl(*spState, pcAxis, platform::InputControlKind::Axis);
    for (std::uint32_t i = 0; i < platform::kMouseButtonCount; ++i) {
        AddControl(*spState, "Button " + std::to_string(i), platform::InputControlKind::Button);
    }
    return spState;
}

std::shared_ptr<ScriptedDeviceState> ScriptedInputBackend::AddGamepad(Script& kScript, const std::string& kName) {
    // Pads take the next free number of the script, which tells several of them apart, whereas
    // keyboard and mouse use fixed system ids.
    auto spState = AddDevice(kScript, platform::InputDeviceKind::Gamepad, kScript.m_uiNextId++, kName);
    for (const char* pcAxis : {"Left X", "Left Y", "Right X", "Right Y"}) {
        AddControl(*spState, pcAxis, platform::InputControlKind::Axis);
    }
    AddControl(*spState, "D-Pad", platform::InputControlKind::Pov);
    // Twelve buttons after four axes and the D-Pad make 17 controls.
    for (std::uint32_t i = 0; i < 12; ++i) {
        AddControl(*spState, "Button " + std::to_string(i), platform::InputControlKind::Button);
    }
    return spState;
}

void HoldScanCode(ScriptedDeviceState& kState, std::uint32_t uiScanCode, bool bDown) {
    // The remainder keeps the index inside the array: kKeyboardStateSize + 5 lands on entry 5.
    // GetState sees the change at once, without an update step.
    kState.m_aucKeys[uiScanCode % platform::kKeyboardStateSize] = bDown ? platform::kKeyDown : 0;
}

void QueueRecord(ScriptedInputBackend::Script& kScript, ScriptedDeviceState& kState, std::uint32_t uiOffset,
                 std::int32_t iData, std::uint32_t uiApplicationValue) {
    platform::InputRecord kRecord;
    kRecord.m_uiOffset = uiOffset;
    kRecord.m_iData = iData;
    // The counter belongs to the script, not the device, so records queued on different devices
    // can be put in one order.
    kRecord.m_uiSequence = kScript.m_uiSequence++;
    kRecord.m_uiApplicationValue = uiApplicationValue;
    kState.m_kPending.push_back(kRecord);
}

}  // namespace input_test
