/*
 * Exercises the application window through a platform layer of windows, messages and a status bar.
 * It checks which child windows exist in windowed and full-screen mode, how a resize reaches panes
 * and render window, and which messages become calls on the application. The tests build an
 * application through the fixture, act on its main window m_hMain or send it messages, then read
 * back rectangles, pane edges and the steps the application recorded. MakeApplication comes before
 * any use of m_hMain, and records that must belong to one message alone are cleared just before it
 * is sent.
 */
#include "ApplicationFixture.h"

#include <string>
#include <vector>

namespace {

using app_test::ApplicationFixture;
using app_test::TestApplication;
using platform::WindowHandle;
using platform::WindowRect;

using ApplicationWindow = ApplicationFixture;

// Collects the right edge of each pane in pane order. These are positions counted from the left
// and not widths: three panes over 100 units read 33, 66, 100. A bar without panes gives an empty
// vector.
std::vector<std::int32_t> PaneEdges(WindowHandle hBar) {
    std::vector<std::int32_t> kEdges;
    for (std::size_t i = 0; i < platform::StatusBarPaneCount(hBar); ++i) {
        std::int32_t iEdge = 0;
        platform::GetStatusBarPane(hBar, i, &iEdge, nullptr);
        kEdges.push_back(iEdge);
    }
    return kEdges;
}

// Expects a live window, since the result of GetWindowRect is not looked at here.
WindowRect RectOf(WindowHandle hWindow) {
    WindowRect kRect;
    platform::GetWindowRect(hWindow, &kRect);
    return kRect;
}

TEST_F(ApplicationWindow, FullScreenMakesNoStatusBarAndAHiddenRenderWindow) {
    // The second argument, 32, makes this application full screen; the tests below that pass 0 get
    // a windowed one. Three panes are asked for, yet none may be made.
    TestApplication& kApp = MakeApplication(3, 32);
    EXPECT_TRUE(kApp.GetFullscreen());
    NiApplicationWindow& kWindow = *kApp.GetAppWindow();
    EXPECT_EQ(kWindow.GetNumStatusPanes(), 0u);
    EXPECT_FALSE(kWindow.GetStatusPanesExist());
    EXPECT_TRUE(kWindow.GetStatusWindowReference().IsNull());
    const WindowHandle hRender = kWindow.GetRenderWindowReference();
    ASSERT_TRUE(platform::IsAppWindow(hRender));
    EXPECT_EQ(platform::ParentOf(hRender), m_hMain);
    EXPECT_FALSE(platform::IsAppWindowVisible(hRender));
    EXPECT_TRUE(platform::IsAppWindowVisible(m_hMain));
}

TEST_F(ApplicationWindow, WindowedTheBarIsAddedBelowTheRenderAreaAndSplitIntoEqualPanes) {
    TestApplication& kApp = MakeApplication(3, 0, 100, 80);
    NiApplicationWindow& kWindow = *kApp.GetAppWindow();
    const WindowHandle hBar = kWindow.GetStatusWindowReference();
    ASSERT_TRUE(platform::IsAppWindow(hBar));
    // Edge i is (i + 1) * 100 / 3 in whole numbers. Multiplying first makes the last edge meet the
    // full width; dividing first would give 33, 66, 99 and leave a gap.
    EXPECT_EQ(PaneEdges(hBar), (std::vector<std::int32_t>{33, 66, 100}));
    EXPECT_EQ(RectOf(m_hMain).Height(), 80 + platform::kStatusBarHeight) << "the main window grew by the bar";
    EXPECT_EQ(kWindow.GetParentWidth(), 100u);
    EXPECT_EQ(kWindow.GetParentHeight(), 80u + platform::kStatusBarHeight);
    // The render window keeps the full size asked for, because the bar's height was added to the
    // main window and not taken from the render area.
    const WindowRect kRender = RectOf(kWindow.GetRenderWindowReference());
    EXPECT_EQ(kRender, (WindowRect{0, 0, 100, 80}));
    EXPECT_TRUE(platform::IsAppWindowVisible(kWindow.GetRenderWindowReference()));
}

TEST_F(ApplicationWindow, AResizeRefitsThePanesAndTheRenderWindow) {
    TestApplication& kApp = MakeApplication(3, 0, 100, 80);
    NiApplicationWindow& kWindow = *kApp.GetAppWindow();
    // The new size is handled before the call returns, so the checks follow without a Dispatch.
    ASSERT_TRUE(platform::MoveAppWindow(m_hMain, 0, 0, 200, 150, true));
    EXPECT_EQ(kWindow.GetParentWidth(), 200u);
    EXPECT_EQ(kWindow.GetParentHeight(), 150u) << "the render window's own resize leaves the client size alone";
    // Worked out anew from the new width: 200 / 3 = 66, 400 / 3 = 133, 600 / 3 = 200.
    EXPECT_EQ(PaneEdges(kWindow.GetStatusWindowReference()), (std::vector<std::int32_t>{66, 133, 200}));
    // The outer size is given here, so the bar takes its height out of the 150 rows. At creation
    // it was the main window that grew instead.
    EXPECT_EQ(RectOf(kWindow.GetRenderWindowReference()), (WindowRect{0, 0, 200, 150 - platform::kStatusBarHeight}));
    EXPECT_EQ(kWindow.GetWidth(), 200u);
    EXPECT_EQ(kWindow.GetHeight(), 150u - platform::kStatusBarHeight);
}

TEST_F(ApplicationWindow, ABarLeftWithoutPanesByASwitchToFullScreenKeepsItsPartsOnAResize) {
    TestApplication& kApp = MakeApplication(3, 0, 100, 80);
    NiApplicationWindow& kWindow = *kApp.GetAppWindow();
    kApp.SetFullscreen(true);
    // In full screen this call leaves the pane count at zero while the bar window stays alive, so
    // count and window disagree from here on.
    kWindow.CreateStatusBar();
    ASSERT_EQ(kWindow.GetNumStatusPanes(), 0u);
    const WindowHandle hBar = kWindow.GetStatusWindowReference();
    ASSERT_TRUE(platform::IsAppWindow(hBar)) << "the bar made while windowed stays";
    ASSERT_TRUE(platform::MoveAppWindow(m_hMain, 0, 0, 200, 150, true));
    // With a count of zero there are no panes to spread over the width, so the edges still fit the
    // old 100 although the window is now 200 wide. The bar does exist, though, and its height
    // still comes off the render area.
    EXPECT_EQ(PaneEdges(hBar), (std::vector<std::int32_t>{33, 66, 100}));
    EXPECT_EQ(RectOf(kWindow.GetRenderWindowReference()), (WindowRect{0, 0, 200, 150 - platform::kStatusBarHeight}));
}

TEST_F(ApplicationWindow, StatusTextGoesToExistingPanesOnlyAndTheBarCanBeTakenAway) {
    TestApplication& kApp = MakeApplication(2, 0, 100, 80);
    NiApplicationWindow& kWindow = *kApp.GetAppWindow();
    const WindowHandle hBar = kWindow.GetStatusWindowReference();
    // Pane numbers start at zero: of two panes, 1 is the last and 2 is already out of range, so
    // the second call must change nothing.
    kWindow.SetStatusText(1, "second");
    kWindow.SetStatusText(2, "none");
    std::string kText;
    ASSERT_TRUE(platform::GetStatusBarPane(hBar, 1, nullptr, &kText));
    EXPECT_EQ(kText, "second");
    // A false answer shows that the text for pane 2 did not add a pane.
    EXPECT_FALSE(platform::GetStatusBarPane(hBar, 2, nullptr, &kText));

    // Removing the bar destroys its window, clears the stored handle and gives its height back to
    // the main window. hBar is a copy of the handle, so it can still be used to ask whether the
    // window is gone.
    kWindow.DestroyStatusBar();
    EXPECT_FALSE(platform::IsAppWindow(hBar));
    EXPECT_TRUE(kWindow.GetStatusWindowReference().IsNull());
    EXPECT_EQ(RectOf(m_hMain).Height(), 80);
    kWindow.SetStatusText(0, "ignored");
    // The height is added once more. It comes to 80 plus one bar only because the removal took the
    // first one off.
    kWindow.CreateStatusBar();
    EXPECT_TRUE(platform::IsAppWindow(kWindow.GetStatusWindowReference()));
    EXPECT_EQ(RectOf(m_hMain).Height(), 80 + platform::kStatusBarHeight);
}

TEST_F(ApplicationWindow, AnEmptyTitleBecomesTheClassName) {
    // Null and empty captions are treated alike, and no window has to be created for this. The
    // temporary object lives until the comparison is done, so the returned pointer is still valid
    // there.
    EXPECT_STREQ(NiApplicationWindow("", 1, 1, 0, 0).GetWindowCaption(), "Tessivar Application");
    EXPECT_STREQ(NiApplicationWindow(nullptr, 1, 1, 0, 0).GetWindowCaption(), "Tessivar Application");
    EXPECT_STREQ(NiApplicationWindow("Caremont", 1, 1, 0, 0).GetWindowCaption(), "Caremont");
}

TEST_F(ApplicationWindow, TheProcedureTurnsMessagesIntoTheApplicationsOperations) {
    // One message with the application steps it must cause; empty steps mean that the message
    // causes none.
    struct MessageCase {
        std::uint32_t m_uiId;
        platform::MessageFirst m_uiFirst;
        const char* m_pcSteps;
    };
    TestApplication& kApp = MakeApplication();
    Dispatch();
    // The case with 0x10000 passes only if the procedure looks at the low 16 bits of the first
    // parameter. In Win32 the upper half of an activation message tells whether the window is
    // minimized, so comparing the whole value would miss such activations.
    for (const MessageCase& kCase : {MessageCase{platform::kMsgActivate, platform::kActivateInactive, "OnDeactivate"},
                                     MessageCase{platform::kMsgActivate, platform::kActivateActive, "OnActivate"},
                                     MessageCase{platform::kMsgActivate, platform::kActivateByClick, ""},
                                     MessageCase{platform::kMsgActivate, 0x10000 | platform::kActivateActive,
                                                 "OnActivate"},
                                     MessageCase{platform::kMsgSetFocus, 0, "OnActivate"},
                                     MessageCase{platform::kMsgKillFocus, 0, "OnDeactivate"},
                                     MessageCase{platform::kMsgSetCursor, 0, "OnSetCursor"}}) {
        kApp.m_kSteps.clear();
        kApp.m_kHandled.clear();
        platform::SendWindowMessage(m_hMain, kCase.m_uiId, kCase.m_uiFirst, 0);
        EXPECT_EQ(kApp.Steps(), kCase.m_pcSteps) << "message " << kCase.m_uiId << ", " << kCase.m_uiFirst;
        // A message turned into an operation is not passed to HandleWindowMessage as well.
        EXPECT_TRUE(kApp.m_kHandled.empty());
    }

    kApp.m_kSteps.clear();
    // The message is only sent, which does not destroy the window itself; that is why the
    // character message further down still arrives.
    EXPECT_EQ(platform::SendWindowMessage(m_hMain, platform::kMsgDestroy, 0, 0), 0);
    EXPECT_EQ(kApp.Steps(), "OnWindowDestroyed");
    platform::WindowMessage kQuit;
    // Quit is posted to the queue and not sent, so it has to be fetched from there. As in Win32,
    // its first parameter carries the exit code, here 0.
    ASSERT_TRUE(platform::PeekWindowMessage(&kQuit, true));
    EXPECT_EQ(kQuit.m_uiId, platform::kMsgQuit);
    EXPECT_EQ(kQuit.m_uiFirst, 0u);

    platform::SendWindowMessage(m_hMain, platform::kMsgChar, 'a', 0);
    ASSERT_EQ(kApp.m_kHandled.size(), 1u) << "other messages reach HandleWindowMessage";
    EXPECT_EQ(kApp.m_kHandled[0].m_uiId, platform::kMsgChar);
    EXPECT_EQ(kApp.m_kHandled[0].m_uiFirst, static_cast<platform::MessageFirst>('a'));
}

TEST_F(ApplicationWindow, AltEscapeAndAltF4AreSwallowedWhileF10GoesToTheDefaultHandling) {
    TestApplication& kApp = MakeApplication();
    Dispatch();
    kApp.m_kHandled.clear();
    // In Win32 the low 16 bits of this parameter hold the repeat count, so this stands for one key
    // press with Alt held.
    const platform::MessageSecond iAltDown = 1 | platform::kKeyAltHeld;
    for (const std::uint32_t uiKey : {platform::kVkAlt, platform::kVkEscape, platform::kVkF4}) {
        EXPECT_EQ(platform::SendWindowMessage(m_hMain, platform::kMsgSysKeyDown, uiKey, iAltDown), 0);
        EXPECT_TRUE(platform::IsAppWindow(m_hMain)) << "key " << uiKey;
    }
    // The default handling answers 0 for F10 too, so the return value alone does not tell this key
    // from the swallowed ones.
    EXPECT_EQ(platform::SendWindowMessage(m_hMain, platform::kMsgSysKeyDown, platform::kVkF10, iAltDown), 0);
    EXPECT_TRUE(kApp.m_kHandled.empty()) << "system keys never reach HandleWindowMessage";
    EXPECT_TRUE(platform::IsAppWindow(m_hMain));

    // The same Alt+F4 in the default handling closes the window; the application hears of the
    // main window's end and of its render window's.
    platform::DefaultWindowProcedure(m_hMain, platform::kMsgSysKeyDown, platform::kVkF4, iAltDown);
    EXPECT_FALSE(platform::IsAppWindow(m_hMain));
    // The steps were never cleared after the key presses above, so this also shows that those keys
    // recorded none.
    EXPECT_EQ(kApp.Steps(), "OnWindowDestroyed OnWindowDestroyed");
}

TEST_F(ApplicationWindow, MessagesWithoutAnApplicationGoToTheDefaultHandling) {
    platform::WindowCreateParams kParams;
    kParams.m_kClassName = NiApplicationWindow::CLASS_NAME;
    kParams.m_uiStyle = platform::kStyleFixedMainWindow;
    kParams.m_iWidth = 64;
    kParams.m_iHeight = 64;
    // The window is made from the class name alone, so its procedure runs with no application to
    // pass messages to.
    WindowHandle hEarly = platform::CreateAppWindow(kParams);
    ASSERT_FALSE(hEarly.IsNull()) << "creation messages arrive before any application exists";
    // Closing reaches the default handling, which destroys the window; nobody asks to quit.
    platform::SendWindowMessage(hEarly, platform::kMsgClose, 0, 0);
    EXPECT_FALSE(platform::IsAppWindow(hEarly));

    MakeApplication();
    const WindowHandle hMain = m_hMain;
    DeleteApplication();  // forgets the windows; they outlive the application here
    hEarly = platform::CreateAppWindow(kParams);
    ASSERT_FALSE(hEarly.IsNull());
    platform::SendWindowMessage(hEarly, platform::kMsgClose, 0, 0);
    EXPECT_FALSE(platform::IsAppWindow(hEarly));
    EXPECT_FALSE(platform::IsAppWindow(hMain));
    platform::WindowMessage kMessage;
    // The queue is read to its end, since a quit message could stand behind others.
    while (platform::PeekWindowMessage(&kMessage, true)) {
        EXPECT_NE(kMessage.m_uiId, platform::kMsgQuit) << "no application posts quit";
    }
}

}  // namespace
