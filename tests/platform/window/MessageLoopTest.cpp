/*
 * Tests the message loop as a program would run it: posting, looking, dispatching, painting,
 * closing and quitting. Quit and paint are the special cases, as both give way to messages already
 * waiting, and a paint is dropped if the window has been painted meanwhile. Take is used where the
 * queue itself is checked, and Pump where the window procedure has to act. g_behaviour decides
 * whether that procedure leaves a message to the default handling.
 */
#include "DesktopFixture.h"

#include "platform/window/MessageQueue.h"

namespace {

using platform::WindowHandle;
using platform::WindowMessage;
using window_test::Behaviour;
using window_test::DesktopFixture;
using window_test::g_behaviour;
using window_test::g_received;

using MessageLoop = DesktopFixture;

WindowMessage Msg(WindowHandle window, std::uint32_t id, platform::MessageFirst first = 0,
                  platform::MessageSecond second = 0) {
    return {window, id, first, second};
}

TEST_F(MessageLoop, PostedQuitComesOutAfterTheMessagesAroundIt) {
    const WindowHandle window = MakeWindow();
    ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, 1, 0));
    // Posted between two messages, the quit still lets the second one out first.
    platform::PostQuit(7);
    ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, 2, 0));

    EXPECT_TRUE(Pump());
    EXPECT_EQ(g_received, (std::vector{Msg(window, 0x0400, 1), Msg(window, 0x0400, 2)}));

    ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, 1, 0));
    platform::PostQuit(7);
    // The quit message belongs to no window and carries the exit code, here 7, in its first
    // parameter.
    EXPECT_EQ(Take(), (std::vector{Msg(window, 0x0400, 1), Msg({}, platform::kMsgQuit, 7)}));
    WindowMessage none;
    EXPECT_FALSE(platform::PeekWindowMessage(&none, true)) << "quit comes out once";
}

// A full queue holds desktop events back; when it empties by dropping messages of a window
// destroyed meanwhile, the events still come out before the quit.
TEST_F(MessageLoop, QuitWaitsForDesktopEventsHeldBackByMessagesOfADestroyedWindow) {
    const WindowHandle window = MakeWindow();
    const WindowHandle gone = MakeWindow();
    // Stops one short of capacity, so one slot is free when the key event is pushed.
    for (std::size_t i = 0; i + 1 < platform::MessageQueue::kCapacity; ++i) {
        ASSERT_TRUE(platform::PostWindowMessage(gone, 0x0400, i, 0));
    }
    PushKey(window, true, SDLK_a);
    // All posted messages belonged to this window, so none of them may come out. The queue then
    // runs empty while the key event still waits, and a quit that looked only at the queue would
    // overtake it.
    ASSERT_TRUE(platform::DestroyAppWindow(gone));
    platform::PostQuit(7);
    EXPECT_EQ(Take(), (std::vector{Msg(window, platform::kMsgKeyDown, 'A', 1), Msg({}, platform::kMsgQuit, 7)}));
}

TEST_F(MessageLoop, APaintAskedForWhileTheQueueIsFullComesOnceTheQueueHasBeenRead) {
    const WindowHandle window = MakeWindow();
    for (std::size_t i = 0; i < platform::MessageQueue::kCapacity; ++i) {
        ASSERT_TRUE(platform::PostWindowMessage(window, 0x0400, i, 0));
    }
    // There is no slot left for a paint message, yet the call must succeed and the paint must not
    // be lost.
    ASSERT_TRUE(platform::InvalidateAppWindow(window, nullptr));
    platform::PostQuit(7);
    const std::vector<WindowMessage> taken = Take();
    // The posts fill indexes 0 to kCapacity - 1, then come the paint and the quit, which makes two
    // more.
    ASSERT_EQ(taken.size(), platform::MessageQueue::kCapacity + 2);
    EXPECT_EQ(taken[platform::MessageQueue::kCapacity], Msg(window, platform::kMsgPaint));
    EXPECT_EQ(taken.back(), Msg({}, platform::kMsgQuit, 7));
    EXPECT_TRUE(platform::GetUpdateRect(window, nullptr)) << "taken, not yet painted";
}

TEST_F(MessageLoop, LookingWithoutRemovingLeavesTheMessageWaiting) {
    const WindowHandle window = MakeWindow();
    platform::PostQuit(3);
    WindowMessage message;
    // Looking must not use up the pending quit: the same message comes out again on removal, and
    // only then is it gone.
    ASSERT_TRUE(platform::PeekWindowMessage(&message, false));
    EXPECT_EQ(message, Msg({}, platform::kMsgQuit, 3));
    ASSERT_TRUE(platform::PeekWindowMessage(&message, true));
    EXPECT_EQ(message, Msg({}, platform::kMsgQuit, 3));
    EXPECT_FALSE(platform::PeekWindowMessage(&message, true));
    (void)window;
}

TEST_F(MessageLoop, CloseThroughTheDefaultProcedureDestroysTheWindowWithoutQuitting) {
    const WindowHandle window = MakeWindow();
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(Pump()) << "nothing posts quit";
    // The default procedure answers close by destroying the window, so destroy is received while
    // close is still being handled.
    EXPECT_EQ(g_received, (std::vector{Msg(window, platform::kMsgClose), Msg(window, platform::kMsgDestroy)}));
    EXPECT_FALSE(platform::IsAppWindow(window));
    EXPECT_EQ(platform::SdlWindowOf(window), nullptr);
}

TEST_F(MessageLoop, CloseEndsTheLoopWhenTheProcedurePostsQuitOnDestroy) {
    g_behaviour = Behaviour::Application;
    const WindowHandle window = MakeWindow();
    // The SDL quit arrives as a close for the window. The default procedure then destroys it, the
    // test procedure answers destroy with PostQuit(0), and that makes Pump return true.
    PushQuit();
    EXPECT_TRUE(Pump());
    EXPECT_EQ(g_received, (std::vector{Msg(window, platform::kMsgClose), Msg(window, platform::kMsgDestroy)}));
    EXPECT_FALSE(platform::IsAppWindow(window));
}

TEST_F(MessageLoop, AltF4ReachingTheDefaultProcedureClosesTheWindow) {
    const WindowHandle window = MakeWindow();
    const WindowHandle child = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 100, 100, window);
    const platform::MessageSecond altDown = 1 | platform::kKeyAltHeld;
    // The key goes to a child: the close is for its top-level window.
    ASSERT_TRUE(platform::PostWindowMessage(child, platform::kMsgSysKeyDown, platform::kVkF4, altDown));
    Pump();
    // The child gets the key, its top-level window gets the close, and destruction then runs from
    // the parent down to the child.
    EXPECT_EQ(g_received, (std::vector{Msg(child, platform::kMsgSysKeyDown, platform::kVkF4, altDown),
                                       Msg(window, platform::kMsgClose), Msg(window, platform::kMsgDestroy),
                                       Msg(child, platform::kMsgDestroy)}));
    EXPECT_FALSE(platform::IsAppWindow(window));
    EXPECT_FALSE(platform::IsAppWindow(child));
}

TEST_F(MessageLoop, AProcedureThatSwallowsAltF4KeepsItsWindowButF10AndF4AloneDoNotClose) {
    g_behaviour = Behaviour::Application;
    const WindowHandle window = MakeWindow();
    // Alt+F4 stops in the test procedure. F10 is also a system key but reaches the default
    // procedure, which must not close the window for it.
    PushKey(window, true, SDLK_F4, KMOD_LALT);
    PushKey(window, true, SDLK_F10);
    Pump();
    EXPECT_TRUE(platform::IsAppWindow(window));

    // Under the Application behaviour the F4 below would be swallowed, and the default procedure
    // would never be tested.
    g_behaviour = Behaviour::Default;
    ASSERT_TRUE(platform::PostWindowMessage(window, platform::kMsgSysKeyDown, platform::kVkF4, 1));
    Pump();
    EXPECT_TRUE(platform::IsAppWindow(window)) << "F4 without Alt held";
}

TEST_F(MessageLoop, AnExposeReportsOneUpdateRegionUntilPainted) {
    g_behaviour = Behaviour::IgnorePaint;
    const WindowHandle window = MakeWindow();
    platform::WindowRect region;
    // MakeWindow has done the first paint itself, so nothing is pending although the procedure
    // ignores paint messages.
    ASSERT_FALSE(platform::GetUpdateRect(window, &region));

    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    Pump();
    EXPECT_EQ(g_received, std::vector{Msg(window, platform::kMsgPaint)}) << "two exposes, one paint";
    ASSERT_TRUE(platform::GetUpdateRect(window, &region));
    EXPECT_EQ(region, (platform::WindowRect{0, 0, 640, 480}));

    // Unpainted, the region stays, but no paint is repeated until something new is exposed.
    EXPECT_TRUE(Take().empty());
    // Taking messages does not clear the region; only painting does.
    EXPECT_TRUE(platform::GetUpdateRect(window, nullptr));

    platform::PaintRecord paint;
    // Beginning the paint hands over the pending rectangle and clears it, so the next expose can
    // ask for a paint again.
    ASSERT_TRUE(platform::BeginWindowPaint(window, &paint));
    EXPECT_EQ(paint.m_kRect, (platform::WindowRect{0, 0, 640, 480}));
    EXPECT_FALSE(platform::GetUpdateRect(window, nullptr));
    EXPECT_TRUE(platform::EndWindowPaint(paint));

    PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    EXPECT_EQ(Take(), std::vector{Msg(window, platform::kMsgPaint)});
}

TEST_F(MessageLoop, TheDefaultProcedurePaintsAndAPaintAlreadyDoneIsNotDelivered) {
    const WindowHandle window = MakeWindow();
    const platform::WindowRect corner{0, 0, 10, 10};
    ASSERT_TRUE(platform::InvalidateAppWindow(window, &corner));
    Pump();
    EXPECT_EQ(g_received, std::vector{Msg(window, platform::kMsgPaint)});
    // The default procedure has painted, so the region is empty after a single message.
    EXPECT_FALSE(platform::GetUpdateRect(window, nullptr));

    // Painting at once (UpdateAppWindow) leaves the queued paint with nothing to do: it is dropped.
    g_received.clear();
    ASSERT_TRUE(platform::InvalidateAppWindow(window, &corner));
    ASSERT_TRUE(platform::UpdateAppWindow(window));
    // The paint is recorded without Pump, which shows that UpdateAppWindow calls the procedure
    // directly.
    EXPECT_EQ(g_received, std::vector{Msg(window, platform::kMsgPaint)});
    EXPECT_TRUE(Take().empty());
}

TEST_F(MessageLoop, SendingCallsTheProcedureAtOnceAndReturnsItsAnswer) {
    const WindowHandle window = MakeWindow();
    // The 0 is the default procedure's answer to 0x0400. The message is recorded before the call
    // returns and never enters the queue.
    EXPECT_EQ(platform::SendWindowMessage(window, 0x0400, 5, 6), 0);
    EXPECT_EQ(g_received, std::vector{Msg(window, 0x0400, 5, 6)});
    EXPECT_TRUE(Take().empty());
}

TEST_F(MessageLoop, ProgramMessagesWithoutAWindowAreDeliveredButNotDispatched) {
    ASSERT_TRUE(platform::PostWindowMessage({}, 0x0400, 9, 0));
    const std::vector<WindowMessage> taken = Take();
    ASSERT_EQ(taken, std::vector{Msg({}, 0x0400, 9)});
    // No window means no procedure to call, so the dispatch answers 0 and nothing is recorded.
    EXPECT_EQ(platform::DispatchWindowMessage(taken[0]), 0);
    EXPECT_TRUE(g_received.empty());
}

}  // namespace
