/*
 * Checks how SDL events become window messages: which messages each event gives, in what order,
 * and for which window. Tests push SDL events through the fixture and read the outcome in one of
 * two ways. Take shows the translated messages as they leave the queue, while Pump also translates
 * keys to characters and dispatches, so g_received shows what the window procedure saw. Events and
 * posted messages share one order of arrival, which must hold even when the queue has no room.
 */
#include "DesktopFixture.h"

#include "platform/window/MessageQueue.h"

#include <functional>

namespace {

using platform::MessageFirst;
using platform::MessageSecond;
using platform::WindowHandle;
using platform::WindowMessage;
using window_test::DesktopFixture;

using DesktopEvents = DesktopFixture;

// One row of the translation table. Both functions take the window as an argument because the
// table is built before the window of its case exists.
struct EventCase {
    const char* m_pcName;
    std::function<void(WindowHandle)> m_kInject;
    std::function<std::vector<WindowMessage>(WindowHandle)> m_kExpected;
};

WindowMessage Msg(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second) {
    return {window, id, first, second};
}

constexpr MessageSecond kAlt = platform::kKeyAltHeld;
// A release carries both bits, since the key was down until that moment.
constexpr MessageSecond kReleased = platform::kKeyWasDown | platform::kKeyReleased;

TEST_F(DesktopEvents, EachDesktopEventGivesItsMessagesWithWindowsNumbers) {
    using namespace platform;
    // Message ids and keys stand here as plain numbers, so a changed platform constant makes a
    // case fail. Sizes are packed with the height in the high 16 bits and the width in the low 16:
    // 800 by 600 is 0x0320 and 0x0258, giving 0x02580320. Minimising and maximising carry no size
    // of their own, so the window's 640 by 480 is expected.
    const std::vector<EventCase> cases = {
        {"quit request", [](WindowHandle) { PushQuit(); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0010, 0, 0)}; }},
        {"close button", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0010, 0, 0)}; }},
        {"size change", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0005, 0, 0x02580320)}; }},
        {"resized and size changed report one change",
         [](WindowHandle w) {
             // Both events report the same size, and only one size message may come of them.
             PushWindowEvent(w, SDL_WINDOWEVENT_RESIZED, 1024, 700);
             PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 700);
         },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0005, 0, (700 << 16) | 1024)}; }},
        {"minimised", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0005, 1, (480 << 16) | 640)}; }},
        {"maximised", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_MAXIMIZED); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0005, 2, (480 << 16) | 640)}; }},
        {"focus gained", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0006, 1, 0), Msg(w, 0x0007, 0, 0)}; }},
        {"focus lost", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0006, 0, 0), Msg(w, 0x0008, 0, 0)}; }},
        {"exposed", [](WindowHandle w) { PushWindowEvent(w, SDL_WINDOWEVENT_EXPOSED); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x000F, 0, 0)}; }},
        {"text in the Basic Multilingual Plane", [](WindowHandle w) { PushText(w, "a\xE2\x82\xAC"); },
         [](WindowHandle w) { return std::vector{Msg(w, 258, 0x61, 1), Msg(w, 258, 0x20AC, 1)}; }},
        {"text beyond the Basic Multilingual Plane", [](WindowHandle w) { PushText(w, "\xF0\x9F\x98\x80"); },
         [](WindowHandle w) { return std::vector{Msg(w, 258, 0xD83D, 1), Msg(w, 258, 0xDE00, 1)}; }},
        {"a character cut short is replaced, never passed on cut",
         [](WindowHandle w) { PushText(w, "a\xF0\x9F"); },
         [](WindowHandle w) {
             // The two bytes left of the cut four-byte character each give one U+FFFD, so three
             // messages arrive in all.
             return std::vector{Msg(w, 258, 0x61, 1), Msg(w, 258, 0xFFFD, 1), Msg(w, 258, 0xFFFD, 1)};
         }},
        {"plain key", [](WindowHandle w) { PushKey(w, true, SDLK_a); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0100, 0x41, 1)}; }},
        {"plain key released", [](WindowHandle w) { PushKey(w, false, SDLK_a); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0101, 0x41, 1 | kReleased)}; }},
        {"key held down repeats", [](WindowHandle w) { PushKey(w, true, SDLK_RETURN, KMOD_NONE, true); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0100, 0x0D, 1 | platform::kKeyWasDown)}; }},
        {"Alt+F4", [](WindowHandle w) { PushKey(w, true, SDLK_F4, KMOD_LALT); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0104, 0x73, 1 | kAlt)}; }},
        {"Alt+Escape", [](WindowHandle w) { PushKey(w, true, SDLK_ESCAPE, KMOD_RALT); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0104, 0x1B, 1 | kAlt)}; }},
        {"Alt itself", [](WindowHandle w) { PushKey(w, true, SDLK_LALT, KMOD_LALT); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0104, 0x12, 1 | kAlt)}; }},
        {"F10 alone is a system key", [](WindowHandle w) { PushKey(w, true, SDLK_F10); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0104, 0x79, 1)}; }},
        {"Escape without Alt", [](WindowHandle w) { PushKey(w, true, SDLK_ESCAPE); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0100, 0x1B, 1)}; }},
        {"mouse over the window", [](WindowHandle w) { PushMotion(w, 10, 20); },
         [](WindowHandle w) { return std::vector{Msg(w, 0x0020, w.m_uiValue, (0x0200 << 16) | 1)}; }},
        {"mouse outside the window", [](WindowHandle w) { PushMotion(w, 700, 20); },
         [](WindowHandle) { return std::vector<WindowMessage>{}; }},
    };

    // Each case runs on a new window, so focus or size left by one case does not carry over to the
    // next.
    for (const EventCase& testCase : cases) {
        SCOPED_TRACE(testCase.m_pcName);
        const WindowHandle window = MakeWindow();
        ASSERT_FALSE(window.IsNull());
        testCase.m_kInject(window);
        EXPECT_EQ(Take(), testCase.m_kExpected(window));
        DestroyAppWindow(window);
        // Drops whatever destroying the window left in the queue.
        Take();
    }
}

// Posts and SDL events alternate here. Reading all posts first, or all events first, would give
// the same four messages in the wrong order.
TEST_F(DesktopEvents, EventsAndPostedMessagesComeOutInArrivalOrder) {
    const WindowHandle window = MakeWindow();
    ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, 1, 0));
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, 2, 0));
    PushText(window, "y");
    EXPECT_EQ(Take(), (std::vector{Msg(window, 0x0400, 1, 0), Msg(window, 0x0010, 0, 0),
                                   Msg(window, 0x0400, 2, 0), Msg(window, 258, 'y', 1)}));
}

TEST_F(DesktopEvents, APostWhileEarlierEventsWaitForRoomIsRefusedRatherThanPutAheadOfThem) {
    const WindowHandle window = MakeWindow();
    // One slot short of full. The close is pushed next, so the later post must be refused although
    // the posts alone have not filled the queue.
    const std::size_t kFill = platform::MessageQueue::kCapacity - 1;
    for (std::size_t i = 0; i < kFill; ++i) ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, i, 0));
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(platform::PostWindowMessage(window, 0x0401, 0, 0));

    const std::vector<WindowMessage> taken = Take();
    // The posts take indexes 0 to kFill - 1 and the close takes kFill. The refused 0x0401 leaves
    // no trace.
    ASSERT_EQ(taken.size(), kFill + 1);
    EXPECT_EQ(taken[kFill - 1], Msg(window, 0x0400, kFill - 1, 0));
    EXPECT_EQ(taken[kFill], Msg(window, 0x0010, 0, 0)) << "the close that came first is not overtaken";
    EXPECT_TRUE(platform::PostWindowMessage(window, 0x0401, 0, 0)) << "room again once the queue is read";
    EXPECT_EQ(Take(), std::vector{Msg(window, 0x0401, 0, 0)});
}

TEST_F(DesktopEvents, MouseOverAChildAsksTheChildThenItsParentForTheCursor) {
    const WindowHandle main = MakeWindow();
    const WindowHandle child = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 320, 240, main, 100, 50);
    ASSERT_FALSE(child.IsNull());
    // The motion is given in the main window's coordinates. The child covers x 100 to 419 and y 50
    // to 289, so 150, 60 falls on it.
    PushMotion(main, 150, 60);
    const MessageSecond hit = (0x0200 << 16) | 1;
    EXPECT_EQ(Take(), std::vector{Msg(child, 0x0020, child.m_uiValue, hit)});

    // Take removed the first message without dispatching it, so the motion is pushed again. This
    // time the child's default procedure runs and passes the question on to the parent, with the
    // child still named in the first parameter.
    PushMotion(main, 150, 60);
    Pump();
    EXPECT_EQ(window_test::g_received,
              (std::vector{Msg(child, 0x0020, child.m_uiValue, hit), Msg(main, 0x0020, child.m_uiValue, hit)}));
}

TEST_F(DesktopEvents, TranslatedEditingKeysTypeTheirControlCharacterBeforeWhatCameAfterThem) {
    using namespace platform;
    struct KeyCase {
        const char* m_pcName;
        SDL_Keycode m_iKey;
        std::uint16_t m_uiMod;
        bool m_bDown;
        std::vector<MessageFirst> m_kChars;  // characters typed between "a" and "b"
    };
    // Only pressing one of the first five keys types a character. A release, a press with Alt
    // held, Delete and Left must type nothing.
    const KeyCase kCases[] = {
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, true, {0x08}},
        {"Tab", SDLK_TAB, KMOD_NONE, true, {0x09}},
        {"Enter", SDLK_RETURN, KMOD_NONE, true, {0x0D}},
        {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, true, {0x0D}},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, true, {0x1B}},
        {"Backspace released", SDLK_BACKSPACE, KMOD_NONE, false, {}},
        {"Alt+Escape", SDLK_ESCAPE, KMOD_LALT, true, {}},
        {"Delete", SDLK_DELETE, KMOD_NONE, true, {}},
        {"Left", SDLK_LEFT, KMOD_NONE, true, {}},
    };
    const WindowHandle window = MakeWindow();
    ASSERT_FALSE(window.IsNull());
    for (const KeyCase& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcName);
        // All of it waits in the queue before the loop runs, as when a frame takes long.
        PushKey(window, true, SDLK_a);
        // The letter comes from the text event alone; the key press before it must not add a
        // second "a".
        PushText(window, "a");
        // The control character is made only when Pump translates this key, and by then the text
        // "b" is already waiting. Added at the end of the queue, it would come out after "b".
        PushKey(window, kCase.m_bDown, kCase.m_iKey, kCase.m_uiMod);
        PushKey(window, true, SDLK_b);
        PushText(window, "b");
        // All cases share one window, so the records of the case before must go first.
        window_test::g_received.clear();
        Pump();
        std::vector<MessageFirst> kChars;
        for (const WindowMessage& kMessage : window_test::g_received) {
            // Key messages are recorded too; only the characters are compared.
            if (kMessage.m_uiId == kMsgChar) kChars.push_back(kMessage.m_uiFirst);
        }
        // Tab gives 'a', 0x09, 'b', while Delete gives just 'a', 'b'.
        std::vector<MessageFirst> kExpected = {'a'};
        kExpected.insert(kExpected.end(), kCase.m_kChars.begin(), kCase.m_kChars.end());
        kExpected.push_back('b');
        EXPECT_EQ(kChars, kExpected);
    }
}

TEST_F(DesktopEvents, KeysAndTextWithoutADesktopWindowGoToTheFocusedWindow) {
    const WindowHandle first = MakeWindow();
    const WindowHandle second = MakeWindow();
    PushWindowEvent(second, SDL_WINDOWEVENT_FOCUS_GAINED);
    // Reading the queue handles the focus event, so the second window has the focus before the
    // text arrives.
    Take();
    // The zeroed event keeps window id 0, which names no SDL window, so the focus has to decide
    // who gets the text.
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, "q", sizeof(event.text.text) - 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    EXPECT_EQ(Take(), std::vector{Msg(second, 258, 'q', 1)});
    (void)first;
}

}  // namespace
