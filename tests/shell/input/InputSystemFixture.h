#pragma once
// The engine's input system on a scripted backend: the factory hands the system a backend of
// the test's script, the debugger text is collected, and every system made is released.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/PlatformMessage.h"
#include "platform/input/InputBackendFactory.h"
#include "shell/input/NiDI8InputSystem.h"
#include "shell/input/NiInputErrors.h"
#include "tests/support/input/ScriptedInputBackend.h"

namespace input_test {

class InputSystemFixture : public ::testing::Test {
protected:
    // The flags the application opens its devices with: foreground, non-exclusive.
    static constexpr std::uint32_t kKeyboardFlags = 0x90000010;
    static constexpr std::uint32_t kMouseFlags = 0x90000000;

    void SetUp() override {
        m_spScript = ScriptedInputBackend::KeyboardAndMouse();
        platform::SetInputBackendFactory([spScript = m_spScript] { return std::make_unique<ScriptedInputBackend>(spScript); });
        platform::SetDebugOutputSink(
            [](std::string_view kText, void* pvLog) { static_cast<std::string*>(pvLog)->append(kText); }, &m_kDebug);
        m_kParams.m_uiKeyboardFlags = kKeyboardFlags;
        m_kParams.m_uiMouseFlags = kMouseFlags;
        m_kParams.m_uiGamePadSetting = 2;
        m_kParams.m_uiInstance = 1;
        m_kParams.m_hWindow = platform::WindowHandle{1};
    }

    void TearDown() override {
        m_spSystem = nullptr;
        ReleaseNiInputSystem();
        platform::SetDebugOutputSink(nullptr, nullptr);
        platform::SetInputBackendFactory(nullptr);
    }

    // The system as the application makes it: created, enumerated, keyboard, mouse and pads open.
    NiDI8InputSystem* MakeSystem() {
        m_spSystem = static_cast<NiDI8InputSystem*>(CreateNiInputSystem(&m_kParams));
        if (m_spSystem == nullptr) return nullptr;
        EXPECT_EQ(m_spSystem->CheckEnumerationPending(), NIIERR_OK);
        EXPECT_NE(m_spSystem->OpenKeyboard(), nullptr);
        EXPECT_NE(m_spSystem->OpenMouse(), nullptr);
        return m_spSystem;
    }

    ScriptedDeviceState& Keyboard() { return *m_spScript->m_kDevices[0]; }
    ScriptedDeviceState& Mouse() { return *m_spScript->m_kDevices[1]; }
    std::shared_ptr<ScriptedDeviceState> AddPad(const std::string& kName = "Pad") {
        return ScriptedInputBackend::AddGamepad(*m_spScript, kName);
    }

    // A mouse record or a pad record of an action of the format.
    void MouseRecord(std::uint32_t uiOffset, std::int32_t iData) { QueueRecord(*m_spScript, Mouse(), uiOffset, iData); }
    void PadRecord(ScriptedDeviceState& kPad, std::uint32_t uiAction, std::int32_t iData) {
        QueueRecord(*m_spScript, kPad, uiAction, iData, uiAction);
    }

    std::shared_ptr<ScriptedInputBackend::Script> m_spScript;
    NiDI8InputSystem::DI8CreateParams m_kParams;
    NiPointer<NiDI8InputSystem> m_spSystem;
    std::string m_kDebug;
};

}  // namespace input_test
