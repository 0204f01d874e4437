/*
 * Gives each test a desktop, a registered window class and an empty queue, and takes them down
 * again afterwards. Tests inject SDL events with the Push helpers, then read them with Take, which
 * hands messages back undelivered, or with Pump, which runs them through RecordingProcedure into
 * g_received. The record and the chosen behaviour are globals, because the window procedure is a
 * plain function with no access to the fixture object. Create every window a test needs before
 * injecting anything, since MakeWindow empties both the queue and the record.
 */
#pragma once
// A headless desktop for window tests: SDL's dummy video driver, one test window class whose
// procedure records every message it receives, and helpers to inject desktop events.

#include "platform/PlatformSdl.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/PlatformWindowSdl.h"
#include "tests/support/HeadlessDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

namespace platform {

// Both operators live in the namespace of WindowMessage so that argument-dependent lookup finds
// them from inside GoogleTest, which compares and prints messages, also within vectors.
inline bool operator==(const WindowMessage& a, const WindowMessage& b) {
    return a.m_hWindow == b.m_hWindow && a.m_uiId == b.m_uiId && a.m_uiFirst == b.m_uiFirst &&
           a.m_iSecond == b.m_iSecond;
}

// The closing std::dec matters: the hex setting stays on the stream and would change numbers
// printed later.
inline std::ostream& operator<<(std::ostream& out, const WindowMessage& m) {
    return out << "{window " << m.m_hWindow.m_uiValue << ", id 0x" << std::hex << m.m_uiId << ", 0x"
               << m.m_uiFirst << ", 0x" << m.m_iSecond << std::dec << "}";
}

}  // namespace platform

namespace window_test {

inline constexpr std::string_view kTestClass = "Caremont Test Window";

// What the test procedure does besides recording.
enum class Behaviour {
    Default,       // everything goes to the default procedure
    Application,   // destroy posts quit 0; Alt, Alt+Escape and Alt+F4 are swallowed
    IgnorePaint,   // answers paint without painting
};

inline std::vector<platform::WindowMessage> g_received;
inline Behaviour g_behaviour = Behaviour::Default;

inline platform::MessageResult RecordingProcedure(platform::WindowHandle window, std::uint32_t id,
                                                  platform::MessageFirst first, platform::MessageSecond second) {
    // Recording comes before any reaction, so swallowed messages are seen too. A message sent
    // while another is being handled is listed after the one that caused it, as destroy is after
    // close.
    g_received.push_back({window, id, first, second});
    if (g_behaviour == Behaviour::Application) {
        if (id == platform::kMsgDestroy) {
            platform::PostQuit(0);
            return 0;
        }
        // Answering here keeps the key from the default procedure, which would close the window on
        // Alt+F4. F10 is not in the list and still goes through.
        if (id == platform::kMsgSysKeyDown &&
            (first == platform::kVkAlt || first == platform::kVkEscape || first == platform::kVkF4)) {
            return 0;
        }
    }
    // Without painting, the window's update region stays pending.
    if (g_behaviour == Behaviour::IgnorePaint && id == platform::kMsgPaint) return 0;
    return platform::DefaultWindowProcedure(window, id, first, second);
}

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before SDL video is opened, because SDL chooses its driver at that point.
        test_support::UseHeadlessVideo();
        ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));
        platform::WindowClassDesc desc;
        desc.m_kName = kTestClass;
        desc.m_pfnProcedure = &RecordingProcedure;
        desc.m_uiBackground = platform::kBackgroundWhite;
        ASSERT_TRUE(platform::RegisterWindowClass(desc));
        // These globals outlive a test, so each one starts by resetting them.
        g_received.clear();
        g_behaviour = Behaviour::Default;
    }

    void TearDown() override {
        // Windows go first, as destroying them can still send messages or post a quit, and the
        // class is unregistered only once they are gone. The list may also hold windows the test
        // has already destroyed, so the result is not checked.
        for (const platform::WindowHandle window : m_kCreated) platform::DestroyAppWindow(window);
        platform::WindowMessage message;
        // Unlike Take, this loop does not stop at quit, so messages behind a quit are removed as
        // well.
        while (platform::PeekWindowMessage(&message, true)) {
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EXPECT_TRUE(platform::UnregisterWindowClass(kTestClass));
        platform::ReleaseSdl(platform::kSdlVideo);
    }

    // A window of the test class; its first paint is done, its start-up messages are taken.
    platform::WindowHandle MakeWindow(std::uint32_t style = platform::kStyleFixedMainWindow | platform::kStyleVisible,
                                      std::int32_t width = 640, std::int32_t height = 480,
                                      platform::WindowHandle parent = {}, std::int32_t x = 0, std::int32_t y = 0) {
        platform::WindowCreateParams params;
        params.m_kClassName = kTestClass;
        params.m_kTitle = "Caremont";
        params.m_uiStyle = style;
        params.m_iX = x;
        params.m_iY = y;
        params.m_iWidth = width;
        params.m_iHeight = height;
        params.m_hParent = parent;
        const platform::WindowHandle window = platform::CreateAppWindow(params);
        if (!window.IsNull()) {
            // Only windows that were really created are listed for TearDown. On failure the null
            // handle is returned, and the caller has to check it.
            m_kCreated.push_back(window);
            platform::PaintRecord paint;
            // Painting once clears the update region of a new window, so tests start with nothing
            // to paint.
            platform::BeginWindowPaint(window, &paint);
            platform::EndWindowPaint(paint);
        }
        // This takes messages of all windows, not just the new one: anything posted or pushed
        // earlier is lost here.
        Take();
        g_received.clear();
        return window;
    }

    // Every waiting message, taken without dispatching.
    static std::vector<platform::WindowMessage> Take() {
        std::vector<platform::WindowMessage> taken;
        platform::WindowMessage message;
        while (platform::PeekWindowMessage(&message, true)) {
            taken.push_back(message);
            // Quit ends the list and is its last entry; messages behind it stay in the queue.
            if (message.m_uiId == platform::kMsgQuit) break;
        }
        return taken;
    }

    // The message loop: dispatches until the queue is empty; true when quit came out.
    static bool Pump() {
        platform::WindowMessage message;
        while (platform::PeekWindowMessage(&message, true)) {
            if (message.m_uiId == platform::kMsgQuit) return true;
            // Only this loop translates. With Take, an editing key such as Enter shows up as a key
            // message without its character.
            platform::TranslateWindowMessage(message);
            platform::DispatchWindowMessage(message);
        }
        return false;
    }

    static std::uint32_t SdlId(platform::WindowHandle window) {
        return SDL_GetWindowID(platform::SdlWindowOf(window));
    }

    // The two data values are width and height for size events and stay zero for the others used
    // here.
    static void PushWindowEvent(platform::WindowHandle window, std::uint8_t what, std::int32_t data1 = 0,
                                std::int32_t data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SdlId(window);
        event.window.event = what;
        event.window.data1 = data1;
        event.window.data2 = data2;
        // SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    static void PushKey(platform::WindowHandle window, bool down, SDL_Keycode key, std::uint16_t mod = KMOD_NONE,
                        bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SdlId(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        // The modifiers travel in the event itself; pushing it does not change SDL's live keyboard
        // state.
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    static void PushText(platform::WindowHandle window, const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SdlId(window);
        // The event starts zeroed and the last byte is never written, so the text always ends in a
        // null; longer text is cut.
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    static void PushMotion(platform::WindowHandle window, std::int32_t x, std::int32_t y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SdlId(window);
        event.motion.x = x;
        event.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // The event names no window, so the receiver is left to the translation.
    static void PushQuit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Kept in order of creation, so a parent is destroyed before its children.
    std::vector<platform::WindowHandle> m_kCreated;
};

}  // namespace window_test
