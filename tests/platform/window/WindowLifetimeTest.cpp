/*
 * Checks what happens to windows at the two ends of their life: failed creation, destruction with
 * children and waiting messages, and handles used after their window is gone. The tests create
 * windows through the desktop fixture, whose recording procedure notes each message in g_received.
 * Messages sent directly appear there at once, while posted messages and desktop events need Pump
 * or Take first, so the point at which a test reads or clears the log matters.
 */
#include "DesktopFixture.h"

#include <string>

namespace {

using platform::WindowHandle;
using platform::WindowMessage;
using window_test::DesktopFixture;
using window_test::g_received;

using WindowLifetime = DesktopFixture;

TEST_F(WindowLifetime, AMessageForAWindowDestroyedMeanwhileIsDroppedNotDispatched) {
    const WindowHandle window = MakeWindow();
    const WindowHandle child = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 10, 10, window);
    ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, 1, 0));
    ASSERT_TRUE(platform::PostWindowMessage(child, 0x0400, 2, 0));
    // With this, three things wait when the window goes: a posted message for it, one for its
    // child, and a desktop event.
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    // The SDL id has to be read while the window lives; SdlWindowOf gives null for a destroyed
    // handle, and the late event below needs the id.
    const std::uint32_t sdlId = SdlId(window);
    ASSERT_TRUE(platform::DestroyAppWindow(window));
    // An event the desktop still holds for the window that is gone.
    SDL_Event late{};
    late.type = SDL_WINDOWEVENT;
    late.window.windowID = sdlId;
    late.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&late), 1);

    // A new window may take the freed slot; the old handle's messages must not reach it.
    platform::WindowCreateParams params;
    params.m_kClassName = window_test::kTestClass;
    params.m_uiStyle = platform::kStyleFixedMainWindow;
    params.m_iWidth = 64;
    params.m_iHeight = 64;
    const WindowHandle next = platform::CreateAppWindow(params);
    m_kCreated.push_back(next);
    ASSERT_FALSE(next.IsNull());
    // Even if the new window sits in the old one's place, its handle must differ, or stale handles
    // would reach it.
    EXPECT_NE(next, window);
    ASSERT_TRUE(platform::PostWindowMessage(next, 0x0400, 3, 0));
    // Destroying and creating have already sent messages directly. Clearing here leaves just what
    // Pump delivers, which must be message 3 and nothing of messages 1 and 2, the focus change or
    // the late close.
    g_received.clear();
    Pump();
    EXPECT_EQ(g_received, (std::vector{WindowMessage{next, 0x0400, 3, 0}}));
}

TEST_F(WindowLifetime, DestroyingTellsTheParentFirstThenEachChild) {
    const WindowHandle window = MakeWindow();
    const WindowHandle child = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 10, 10, window);
    const WindowHandle grandchild = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 5, 5, child);
    ASSERT_TRUE(platform::DestroyAppWindow(window));
    // The log is read without pumping, so the destroy messages must have been delivered before
    // DestroyAppWindow returned. The order runs from the top down: window, child, grandchild.
    EXPECT_EQ(g_received, (std::vector{WindowMessage{window, platform::kMsgDestroy, 0, 0},
                                       WindowMessage{child, platform::kMsgDestroy, 0, 0},
                                       WindowMessage{grandchild, platform::kMsgDestroy, 0, 0}}));
    // Destroying the top window ends the life of the whole tree, so the grandchild's handle is
    // stale too.
    EXPECT_FALSE(platform::IsAppWindow(grandchild));
    EXPECT_FALSE(platform::DestroyAppWindow(window)) << "a second destroy is refused";
}

TEST_F(WindowLifetime, StaleAndUnknownHandlesAreRefusedByEveryOperation) {
    const WindowHandle stale = MakeWindow();
    ASSERT_TRUE(platform::DestroyAppWindow(stale));
    g_received.clear();
    // Two values that no creation returned here stand beside the stale handle: one arbitrary, one
    // with every bit set, so a lookup that used a handle's bits as an index unchecked would go
    // astray.
    const WindowHandle unknown{0x00ABCDEFu};
    const WindowHandle outOfRange{0xFFFFFFFFu};

    for (const WindowHandle window : {stale, unknown, outOfRange}) {
        SCOPED_TRACE(window.m_uiValue);
        platform::WindowRect rect;
        platform::PaintRecord paint;
        std::string text;
        EXPECT_FALSE(platform::IsAppWindow(window));
        EXPECT_FALSE(platform::IsAppWindowVisible(window));
        EXPECT_FALSE(platform::ShowAppWindow(window, platform::kShow));
        EXPECT_FALSE(platform::UpdateAppWindow(window));
        EXPECT_FALSE(platform::MoveAppWindow(window, 0, 0, 10, 10, true));
        EXPECT_FALSE(platform::SetAppWindowTitle(window, "gone"));
        EXPECT_FALSE(platform::GetClientRect(window, &rect));
        EXPECT_FALSE(platform::GetWindowRect(window, &rect));
        EXPECT_FALSE(platform::GetUpdateRect(window, &rect));
        EXPECT_FALSE(platform::InvalidateAppWindow(window, nullptr));
        EXPECT_FALSE(platform::BeginWindowPaint(window, &paint));
        EXPECT_FALSE(platform::EndWindowPaint({window, {}}));
        EXPECT_FALSE(platform::PostWindowMessage(window, 0x0400, 0, 0));
        // A message result has no separate failure value, so 0 is what a caller gets for a window
        // that is not there. The close message would otherwise reach a procedure, which the empty
        // log at the end rules out.
        EXPECT_EQ(platform::SendWindowMessage(window, 0x0400, 0, 0), 0);
        EXPECT_EQ(platform::DispatchWindowMessage({window, platform::kMsgClose, 0, 0}), 0);
        EXPECT_EQ(platform::DefaultWindowProcedure(window, platform::kMsgClose, 0, 0), 0);
        EXPECT_FALSE(platform::DestroyAppWindow(window));
        EXPECT_TRUE(platform::ParentOf(window).IsNull());
        EXPECT_EQ(platform::SdlWindowOf(window), nullptr);
        EXPECT_FALSE(platform::RectInTopLevel(window, &rect));
        EXPECT_FALSE(platform::GetStatusBarPane(window, 0, nullptr, &text));
        // The class is registered and the style is valid, so the dead parent is what makes this
        // creation fail.
        platform::WindowCreateParams params;
        params.m_kClassName = window_test::kTestClass;
        params.m_uiStyle = platform::kStyleChild;
        params.m_hParent = window;
        EXPECT_TRUE(platform::CreateAppWindow(params).IsNull()) << "a child needs a live parent";
    }
    // Neither a direct call nor anything still queued may have reached a procedure during the
    // loop.
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(Take().empty());
}

TEST_F(WindowLifetime, CreatingAWindowOfAnUnregisteredClassFails) {
    platform::WindowCreateParams params;
    params.m_kClassName = "Never Registered";
    params.m_uiStyle = platform::kStyleFixedMainWindow;
    params.m_iWidth = 100;
    params.m_iHeight = 100;
    EXPECT_TRUE(platform::CreateAppWindow(params).IsNull());
}

TEST_F(WindowLifetime, AProcedureRefusingCreationLeavesNoWindow) {
    // The procedure is a plain function pointer, so the lambda cannot capture; a static is how it
    // hands the handle out to the test.
    static WindowHandle s_created;
    platform::WindowClassDesc refusing;
    refusing.m_kName = "Refusing";
    refusing.m_pfnProcedure = [](WindowHandle window, std::uint32_t id, platform::MessageFirst first,
                                 platform::MessageSecond second) -> platform::MessageResult {
        if (id == platform::kMsgCreate) {
            s_created = window;
            // Answering the create message with -1 turns the creation down, and CreateAppWindow
            // then returns a null handle.
            return -1;
        }
        return platform::DefaultWindowProcedure(window, id, first, second);
    };
    ASSERT_TRUE(platform::RegisterWindowClass(refusing));
    platform::WindowCreateParams params;
    params.m_kClassName = "refusing";  // class names ignore case
    params.m_uiStyle = platform::kStyleFixedMainWindow;
    params.m_iWidth = 100;
    params.m_iHeight = 100;
    EXPECT_TRUE(platform::CreateAppWindow(params).IsNull());
    // The procedure did see a real handle while the window was being created. It must be dead
    // afterwards, though the caller never received it.
    EXPECT_FALSE(s_created.IsNull());
    EXPECT_FALSE(platform::IsAppWindow(s_created));
    EXPECT_TRUE(platform::UnregisterWindowClass("Refusing")) << "no window of the class is left";
}

TEST_F(WindowLifetime, AClassWithWindowsCannotBeUnregistered) {
    const WindowHandle window = MakeWindow();
    EXPECT_FALSE(platform::UnregisterWindowClass(window_test::kTestClass));
    // The class outlives its last window: it can still be found, with the procedure and background
    // it was registered with.
    platform::DestroyAppWindow(window);
    platform::WindowClassDesc found;
    EXPECT_TRUE(platform::FindWindowClass(window_test::kTestClass, &found));
    EXPECT_EQ(found.m_pfnProcedure, &window_test::RecordingProcedure);
    EXPECT_EQ(found.m_uiBackground, platform::kBackgroundWhite);
    EXPECT_FALSE(platform::UnregisterWindowClass(platform::kStatusBarClassName)) << "the layer's own class stays";
}

TEST_F(WindowLifetime, WindowsBeyondTheCapacityAreRefusedUntilOneIsDestroyed) {
    const WindowHandle main = MakeWindow();
    std::vector<WindowHandle> children;
    ::testing::internal::CaptureStderr();
    // Children are added until creation fails. The assertion in the loop ends the test if the
    // limit is never enforced, instead of letting it run on.
    for (;;) {
        const WindowHandle child = MakeWindow(platform::kStyleChild, 1, 1, main);
        if (child.IsNull()) break;
        children.push_back(child);
        ASSERT_LE(children.size(), platform::kMaxWindows);
    }
    // The loop fails exactly once, so the message must appear exactly once.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No room for another window.\n");
    // The main window takes one of the places, hence the + 1.
    EXPECT_EQ(children.size() + 1, platform::kMaxWindows);
    ASSERT_TRUE(platform::DestroyAppWindow(children.back()));
    EXPECT_FALSE(MakeWindow(platform::kStyleChild, 1, 1, main).IsNull());
    // Running out of room and reusing a place must leave the other windows alone.
    EXPECT_TRUE(platform::IsAppWindow(children.front()));
}

}  // namespace
