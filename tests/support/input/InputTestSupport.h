/*
 * Gives input tests a complete scripted surrounding: devices, host, desktop and a fixture that
 * ties them together. A test sets the live state with calls such as Hold, Move or SetAxis, and
 * Frame shifts it into the current state, runs the hook and advances the clock. The mapping code
 * reads the current and previous states, never the live one. Cursor calls go through a function
 * table to the global g_kDesktop, which the fixture resets for each test.
 */
#pragma once
// Scripted stand-ins for what the input mapping reads: an input system whose keyboard, mouse
// and gamepads are set by the test and taken in by Update (this update's state becomes the
// previous one), a desktop whose cursor calls are counted, and an application with a window.
// InputTest binds slot (1, 6) to a pool, so a test can see that everything made was freed.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/input/BrCursorSystem.h"
#include "core/input/BrInputDevices.h"
#include "core/input/BrInputHost.h"
#include "core/input/BrInputManager.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "platform/PlatformMessage.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/TempDirectory.h"

namespace input_test {

class FakeKeyboard final : public BrKeyboardDevice {
public:
    // Keys are packed eight to a byte: code 30 is bit 6 of byte 3, mask 0x40. The change stays
    // invisible to GetKeys until Update.
    void Hold(std::int32_t iCode, bool bDown = true) {
        if (bDown) {
            m_aucLive[iCode / 8] |= static_cast<std::uint8_t>(1u << (iCode % 8));
        } else {
            m_aucLive[iCode / 8] &= static_cast<std::uint8_t>(~(1u << (iCode % 8)));
        }
    }
    // The previous state has to be saved before the current one is overwritten, or a press could
    // not be told from a held key. A key pressed and released between two updates is never seen.
    void Update() {
        m_aucPrevious = m_aucCurrent;
        m_aucCurrent = m_aucLive;
    }
    const std::uint8_t* GetKeys() const override { return m_aucCurrent.data(); }
    const std::uint8_t* GetPreviousKeys() const override { return m_aucPrevious.data(); }

private:
    using Keys = std::array<std::uint8_t, kKeyArrayBytes>;
    Keys m_aucLive{};
    Keys m_aucCurrent{};
    Keys m_aucPrevious{};
};

class FakeMouse final : public BrMouseDevice {
public:
    struct State {
        std::array<bool, kButtonCount> abButtons{};
        std::array<std::int32_t, kAxisCount> aiAxes{};
    };

    // The index is not checked here, unlike in the queries, so it must be below kButtonCount.
    void Hold(std::uint32_t uiButton, bool bDown = true) { m_kLive.abButtons[uiButton] = bDown; }
    // Movement since the last update; it stays until changed, as a mouse that keeps moving.
    void Move(std::uint32_t uiAxis, std::int32_t iMovement) { m_kLive.aiAxes[uiAxis] = iMovement; }
    void Update() {
        m_kPrevious = m_kCurrent;
        m_kCurrent = m_kLive;
    }
    // The range check comes first, so an unknown button reads as up instead of indexing past the
    // array.
    bool IsButtonDown(std::uint32_t uiButton) const override {
        return uiButton < kButtonCount && m_kCurrent.abButtons[uiButton];
    }
    bool WasButtonDown(std::uint32_t uiButton) const override {
        return uiButton < kButtonCount && m_kPrevious.abButtons[uiButton];
    }
    std::int32_t GetAxis(std::uint32_t uiAxis) const override { return uiAxis < kAxisCount ? m_kCurrent.aiAxes[uiAxis] : 0; }
    std::int32_t GetPreviousAxis(std::uint32_t uiAxis) const override {
        return uiAxis < kAxisCount ? m_kPrevious.aiAxes[uiAxis] : 0;
    }

private:
    State m_kLive;
    State m_kCurrent;
    State m_kPrevious;
};

// A pad with 16 buttons; every query is counted so a test can see which button was asked.
class FakeGamePad final : public BrGamePadDevice {
public:
    static constexpr std::uint32_t kButtons = 16;
    struct State {
        std::array<bool, kButtons> abButtons{};
        // Holds just the axes a test has set; the others read as 0 through Axis.
        std::map<std::uint32_t, std::int32_t> kAxes;
    };

    void Hold(std::uint32_t uiButton, bool bDown = true) { m_kLive.abButtons[uiButton] = bDown; }
    void SetAxis(std::uint32_t uiCode, std::int32_t iValue) { m_kLive.kAxes[uiCode] = iValue; }
    void Update() {
        m_kPrevious = m_kCurrent;
        m_kCurrent = m_kLive;
    }
    bool IsButtonDown(std::uint32_t uiButton) const override {
        // Logged before the range check, so questions about buttons the pad lacks show up too.
        // Current and previous queries share this list, while axis reads leave no entry.
        m_kAskedButtons.push_back(uiButton);
        return uiButton < kButtons && m_kCurrent.abButtons[uiButton];
    }
    bool WasButtonDown(std::uint32_t uiButton) const override {
        m_kAskedButtons.push_back(uiButton);
        return uiButton < kButtons && m_kPrevious.abButtons[uiButton];
    }
    std::int32_t GetAxisValue(std::uint32_t uiCode) const override { return Axis(m_kCurrent, uiCode); }
    std::int32_t GetPreviousAxisValue(std::uint32_t uiCode) const override { return Axis(m_kPrevious, uiCode); }

    // Mutable because the const queries append to it. Nothing here empties it, so a test clears it
    // between steps.
    mutable std::vector<std::uint32_t> m_kAskedButtons;

private:
    static std::int32_t Axis(const State& kState, std::uint32_t uiCode) {
        // Uses find because operator[] would insert the missing code and cannot be called on a
        // const map.
        auto kFound = kState.kAxes.find(uiCode);
        return kFound != kState.kAxes.end() ? kFound->second : 0;
    }

    State m_kLive;
    State m_kCurrent;
    State m_kPrevious;
};

class FakeInputDevices final : public BrInputDevices {
public:
    FakeInputDevices() : m_spKeyboard(new FakeKeyboard), m_spMouse(new FakeMouse) {}

    FakeKeyboard& Keyboard() { return *m_spKeyboard; }
    FakeMouse& Mouse() { return *m_spMouse; }
    // Replaces a pad already in the slot, which invalidates references to the old one. The new pad
    // starts with all buttons up, so a button held before the next Update appears there as newly
    // pressed.
    FakeGamePad& PlugPad(std::uint32_t uiSlot) {
        m_aspPads[uiSlot] = std::make_unique<FakeGamePad>();
        return *m_aspPads[uiSlot];
    }
    void UnplugPad(std::uint32_t uiSlot) { m_aspPads[uiSlot].reset(); }
    // Afterwards GetKeyboard and GetMouse return null, and Keyboard() and Mouse() must not be
    // called, since they dereference the emptied pointers.
    void RemoveKeyboardAndMouse() {
        m_spKeyboard.reset();
        m_spMouse.reset();
    }

    // One device update, ending with the after-update hook.
    void Update() {
        if (m_spKeyboard) m_spKeyboard->Update();
        if (m_spMouse) m_spMouse->Update();
        for (auto& spPad : m_aspPads) {
            if (spPad) spPad->Update();
        }
        // Runs last so that the hook already sees the new state of the devices.
        if (m_pfnHook != nullptr) m_pfnHook();
    }

    const BrKeyboardDevice* GetKeyboard() const override { return m_spKeyboard.get(); }
    const BrMouseDevice* GetMouse() const override { return m_spMouse.get(); }
    // Null stands for both an empty slot and a slot number out of range.
    const BrGamePadDevice* GetGamePad(std::uint32_t uiSlot) const override {
        return uiSlot < kGamePadSlotCount ? m_aspPads[uiSlot].get() : nullptr;
    }
    void HandleLostDevices() override { ++m_uiLostDeviceCalls; }
    void SetAfterUpdateHook(AfterUpdateHook pfnHook) override { m_pfnHook = pfnHook; }
    AfterUpdateHook GetAfterUpdateHook() const override { return m_pfnHook; }

    std::uint32_t m_uiLostDeviceCalls = 0;

private:
    std::unique_ptr<FakeKeyboard> m_spKeyboard;
    std::unique_ptr<FakeMouse> m_spMouse;
    std::array<std::unique_ptr<FakeGamePad>, kGamePadSlotCount> m_aspPads;
    AfterUpdateHook m_pfnHook = nullptr;
};

// Answers the manager's questions about its surroundings from plain fields that a test may change
// at any time. The devices are not owned; InputTest points m_pkDevices at its own set.
class FakeHost final : public BrInputHost {
public:
    BrInputDevices* GetInputDevices() override { return m_pkDevices; }
    platform::WindowHandle GetMainWindow() const override { return m_hWindow; }
    bool IsFullScreen() const override { return m_bFullScreen; }

    BrInputDevices* m_pkDevices = nullptr;
    // Equal to FakeDesktop::hWindow, so the desktop's window query recognises the host's window.
    platform::WindowHandle m_hWindow{7};
    bool m_bFullScreen = true;
};

// The desktop the cursor table speaks to: one window, a cursor, and a log of the calls.
struct FakeDesktop {
    platform::WindowRect kWindow{100, 50, 740, 530};
    platform::WindowHandle hWindow{7};
    // Indexed by the numeric value of platform::FrameMetric, which therefore has to be below 3.
    std::int32_t aiMetrics[3] = {0, 0, 0};
    bool bCursorReadable = true;
    std::int32_t iCursorX = 0;
    std::int32_t iCursorY = 0;
    bool bClipped = false;
    // The last rectangle clipped to; a release clears bClipped but leaves this as it was.
    platform::WindowRect kClip;
    std::vector<std::string> kCalls;
};

// The table's lambdas capture nothing and reach the desktop through this variable. Being inline,
// it is one object shared by all sources that include the header.
inline FakeDesktop g_kDesktop;

inline BrCursorSystem FakeCursorSystem() {
    BrCursorSystem kTable;
    kTable.pfnShowCursor = [](bool bShow) {
        g_kDesktop.kCalls.push_back(bShow ? "show" : "hide");
        return true;
    };
    kTable.pfnGetWindowRect = [](platform::WindowHandle hWindow, platform::WindowRect* pkRect) {
        // For any other window the call fails and leaves *pkRect untouched.
        if (!(hWindow == g_kDesktop.hWindow)) return false;
        *pkRect = g_kDesktop.kWindow;
        return true;
    };
    kTable.pfnGetFrameMetric = [](platform::FrameMetric eMetric) {
        return g_kDesktop.aiMetrics[static_cast<int>(eMetric)];
    };
    kTable.pfnGetCursorPos = [](std::int32_t* piX, std::int32_t* piY) {
        if (!g_kDesktop.bCursorReadable) return false;
        *piX = g_kDesktop.iCursorX;
        *piY = g_kDesktop.iCursorY;
        return true;
    };
    // Logs the move and stores the position, so a later read returns it. The position is not
    // limited to the clip rectangle.
    kTable.pfnSetCursorPos = [](std::int32_t iX, std::int32_t iY) {
        g_kDesktop.kCalls.push_back("move " + std::to_string(iX) + "," + std::to_string(iY));
        g_kDesktop.iCursorX = iX;
        g_kDesktop.iCursorY = iY;
        return true;
    };
    kTable.pfnClipCursor = [](platform::WindowHandle, const platform::WindowRect* pkRect) {
        // A null rectangle means release. Otherwise the log gets position and size: left 10, top
        // 20, width 30 and height 40 give "clip 10,20 30x40".
        if (pkRect == nullptr) {
            g_kDesktop.kCalls.push_back("release");
            g_kDesktop.bClipped = false;
        } else {
            g_kDesktop.kCalls.push_back("clip " + std::to_string(pkRect->m_iLeft) + "," + std::to_string(pkRect->m_iTop) +
                                        " " + std::to_string(pkRect->Width()) + "x" + std::to_string(pkRect->Height()));
            g_kDesktop.bClipped = true;
            g_kDesktop.kClip = *pkRect;
        }
        return true;
    };
    return kTable;
}

// Slot (1, 6) on a pool, the frame clock, a scripted input system and desktop, and the
// developer messages of the test collected.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        test_support::HideDesktopDisplays();
        // Bound before the event sources and the manager are made, so that their blocks of this
        // slot come from the pool and are counted at the end.
        BrMemoryManager::Get()->SetAllocator(1, 6, &m_kPool);
        EXPECT_TRUE(BrCreateEventSources());
        // The desktop outlives each test, so calls and cursor state of the previous one are
        // dropped here.
        g_kDesktop = FakeDesktop{};
        m_kHost.m_pkDevices = &m_kDevices;
        platform::SetDebugOutputSink(
            [](std::string_view kText, void* pvMessages) {
                static_cast<std::vector<std::string>*>(pvMessages)->emplace_back(kText);
            },
            &m_kMessages);
    }
    ~InputTest() override {
        // The manager goes first because members are destroyed only after this body, too late for
        // the count below. The sink is detached while m_kMessages still exists, and the slot is
        // unbound before m_kPool dies.
        m_spManager.reset();
        platform::SetDebugOutputSink(nullptr, nullptr);
        BrDestroyEventSources();
        EXPECT_EQ(m_kPool.GetAllocationCount(), 0u) << "blocks of slot (1, 6) left behind";
        BrMemoryManager::Get()->SetAllocator(1, 6, nullptr);
    }

    BrInputManager& MakeManager() {
        // On a second call the new manager is built before the old one is destroyed, so both exist
        // for a moment; references to the old one then dangle.
        m_spManager = std::make_unique<BrInputManager>(&m_kHost, FakeCursorSystem());
        return *m_spManager;
    }

    // A frame as the application runs it: the devices are updated, then the frame clock ticks.
    void Frame() {
        m_kDevices.Update();
        // A fixed step keeps timing repeatable: sixty frames advance the clock by about 1.0.
        g_pkClock->Advance(1.0f / 60.0f);
    }

    std::string Write(const std::string& kName, const std::string& kXml) {
        m_kDir.WriteFile(kName, kXml);
        return m_kDir / kName;
    }

    static constexpr std::uint32_t kPoolBytes = 1024 * 1024;
    // Declared before m_kPool, whose initialiser reads this pointer; reverse destruction then also
    // keeps the bytes alive until the pool is gone.
    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[kPoolBytes]};
    // The pool starts 16 bytes into the buffer, and its size shrinks by the same 16 so that it
    // ends with the buffer.
    BrPoolAllocator m_kPool{m_pucBytes.get() + 16, kPoolBytes - 16, "Input"};
    test_support::TempDirectory m_kDir;
    FakeInputDevices m_kDevices;
    FakeHost m_kHost;
    std::vector<std::string> m_kMessages;
    std::unique_ptr<BrInputManager> m_spManager;
};

}  // namespace input_test
