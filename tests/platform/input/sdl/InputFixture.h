/*
 * Gives the SDL input tests a window, a backend and ways to open devices, feed them events and
 * read their records back. A test usually opens a device, sets its level, acquires it, pushes
 * events and compares the records as pairs. The event helpers stamp each event with the fixture
 * window's id. Focus is not given during set-up, so a test that depends on it has to push the
 * focus event itself.
 */
#pragma once
// The SDL input backend on SDL's dummy video driver: one window of the window layer's test class,
// events pushed as the desktop would send them, and devices opened from the backend.

#include "platform/input/sdl/SdlInputBackend.h"
#include "tests/platform/window/DesktopFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

namespace platform {

// GoogleTest finds this by the argument's namespace, so it has to stay in platform. The names are
// picked by the numeric value of the result, so their order must follow the enumeration; a value
// past the table prints as a question mark.
inline void PrintTo(InputResult eResult, std::ostream* pkOut) {
    static constexpr const char* kNames[] = {"Ok",          "AlreadyAcquired",     "BufferOverflow", "InputLost",
                                             "NotAcquired", "OtherAppHasPriority", "Unplugged",      "Failed"};
    const auto uiIndex = static_cast<std::size_t>(eResult);
    *pkOut << (uiIndex < std::size(kNames) ? kNames[uiIndex] : "?");
}

}  // namespace platform

namespace input_test {

// Set-up runs the base first, then the window, then the backend; tear-down drops the backend while
// the base's desktop still stands.
class InputFixture : public window_test::DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        m_hWindow = MakeWindow();
        ASSERT_FALSE(m_hWindow.IsNull());
        m_spBackend = std::make_unique<platform::SdlInputBackend>();
        ASSERT_TRUE(m_spBackend->IsAvailable());
    }

    void TearDown() override {
        m_spBackend.reset();
        DesktopFixture::TearDown();
    }

    // A failed creation is recorded but does not stop the test, so the pointer can come back null
    // and callers check it.
    std::unique_ptr<platform::InputDevice> Open(platform::InputInstanceId uiId) {
        std::unique_ptr<platform::InputDevice> spDevice;
        EXPECT_EQ(m_spBackend->CreateDevice(uiId, &spDevice), platform::InputResult::Ok);
        return spDevice;
    }

    // A device at a cooperative level, acquired.
    std::unique_ptr<platform::InputDevice> OpenAcquired(platform::InputInstanceId uiId, std::uint32_t uiFlags) {
        auto spDevice = Open(uiId);
        if (spDevice == nullptr) return spDevice;
        EXPECT_EQ(spDevice->SetCooperativeLevel(m_hWindow, uiFlags), platform::InputResult::Ok);
        // A foreground level needs the window to have the focus by now; otherwise the answer is
        // OtherAppHasPriority and this expectation fails.
        EXPECT_EQ(spDevice->Acquire(), platform::InputResult::Ok);
        return spDevice;
    }

    std::vector<platform::InputDeviceInfo> Enumerate() {
        std::vector<platform::InputDeviceInfo> kDevices;
        EXPECT_EQ(m_spBackend->EnumerateDevices(&kDevices), platform::InputResult::Ok);
        return kDevices;
    }

    void GiveFocus() { PushWindowEvent(m_hWindow, SDL_WINDOWEVENT_FOCUS_GAINED); }
    void TakeFocus() { PushWindowEvent(m_hWindow, SDL_WINDOWEVENT_FOCUS_LOST); }

    void PushScancode(SDL_Scancode eScancode, bool bDown) {
        // Zeroing the event gives every field not set below a defined value.
        SDL_Event kEvent{};
        kEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
        kEvent.key.windowID = SdlId(m_hWindow);
        kEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        kEvent.key.keysym.scancode = eScancode;
        kEvent.key.keysym.sym = SDL_GetKeyFromScancode(eScancode);
        // SDL answers 1 when the event was queued, 0 when a filter dropped it and a negative
        // number on error.
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    }

    void PushMouseMove(std::int32_t iDx, std::int32_t iDy) {
        SDL_Event kEvent{};
        kEvent.type = SDL_MOUSEMOTION;
        kEvent.motion.windowID = SdlId(m_hWindow);
        // Only the relative movement is filled in; the absolute position stays 0.
        kEvent.motion.xrel = iDx;
        kEvent.motion.yrel = iDy;
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    }

    void PushWheel(std::int32_t iNotches) {
        SDL_Event kEvent{};
        kEvent.type = SDL_MOUSEWHEEL;
        kEvent.wheel.windowID = SdlId(m_hWindow);
        // Only the vertical wheel is set, and the sign of the notches gives the direction.
        kEvent.wheel.y = iNotches;
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    }

    void PushMouseButton(std::uint8_t ucSdlButton, bool bDown) {
        SDL_Event kEvent{};
        kEvent.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        kEvent.button.windowID = SdlId(m_hWindow);
        kEvent.button.button = ucSdlButton;
        kEvent.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
    }

    platform::WindowHandle m_hWindow;
    std::unique_ptr<platform::SdlInputBackend> m_spBackend;
};

// Every waiting record of a device, and the result of the read.
struct RecordRead {
    // Starts as a failure, so a read that was never made cannot pass for a good one.
    platform::InputResult m_eResult = platform::InputResult::Failed;
    std::vector<platform::InputRecord> m_kRecords;
};

// Records as (offset or application value, data) pairs, for comparing whole reads.
using RecordPair = std::tuple<std::uint32_t, std::int32_t>;

inline std::vector<RecordPair> OffsetsAndData(const std::vector<platform::InputRecord>& kRecords) {
    std::vector<RecordPair> kOut;
    for (const platform::InputRecord& kRecord : kRecords) kOut.emplace_back(kRecord.m_uiOffset, kRecord.m_iData);
    return kOut;
}

// Suits devices with an action format, whose records the tests tell apart by application value
// instead of offset.
inline std::vector<RecordPair> ValuesAndData(const std::vector<platform::InputRecord>& kRecords) {
    std::vector<RecordPair> kOut;
    for (const platform::InputRecord& kRecord : kRecords) {
        kOut.emplace_back(kRecord.m_uiApplicationValue, kRecord.m_iData);
    }
    return kOut;
}

inline RecordRead ReadRecords(platform::InputDevice& kDevice, std::uint32_t uiRoom = 256) {
    RecordRead kRead;
    kRead.m_kRecords.resize(uiRoom);
    // The device replaces the room offered with the number of records it returned, and the array
    // is then cut to that length so that no unfilled records are compared. A read returns at most
    // uiRoom records; a small room leaves the rest for the next call.
    std::uint32_t uiCount = uiRoom;
    kRead.m_eResult = kDevice.GetRecords(kRead.m_kRecords.data(), &uiCount);
    kRead.m_kRecords.resize(uiCount);
    return kRead;
}

}  // namespace input_test
