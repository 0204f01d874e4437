/*
 * Checks how windows map onto the desktop and how the status bar behaves. A main window is a real
 * SDL window, while a child is a rectangle inside its parent's, so position, visibility and
 * painting of children are worked out by the layer and checked through its queries. Take pumps the
 * waiting events, returns the recorded messages and leaves the log empty; size messages arrive by
 * direct call and can be read from g_received before it. The status bar is driven through numbered
 * window messages and shows its texts in the main window's title.
 */
#include "DesktopFixture.h"

#include "platform/window/StatusBarModel.h"

#include <limits>
#include <string>

namespace {

using platform::WindowHandle;
using platform::WindowMessage;
using platform::WindowRect;
using window_test::DesktopFixture;
using window_test::g_received;

using Windows = DesktopFixture;

TEST_F(Windows, StylesKeepTheirWindowsNumbers) {
    EXPECT_EQ(platform::kStylePopup, 0x80000000u);
    EXPECT_EQ(platform::kStyleChild, 0x40000000u);
    EXPECT_EQ(platform::kStyleVisible, 0x10000000u);
    // The three caption styles together give the number that the next test passes as a literal.
    EXPECT_EQ(platform::kStyleCaption | platform::kStyleSysMenu | platform::kStyleMinimiseBox, 0x00CA0000u);
}

TEST_F(Windows, ACaptionWindowIsAFixedSizeDesktopWindowOfTheClientSize) {
    const WindowHandle window = MakeWindow(0x00CA0000u | platform::kStyleVisible, 640, 480);
    SDL_Window* sdlWindow = platform::SdlWindowOf(window);
    ASSERT_NE(sdlWindow, nullptr);
    const Uint32 flags = SDL_GetWindowFlags(sdlWindow);
    EXPECT_EQ(flags & SDL_WINDOW_RESIZABLE, 0u);
    // SDL's desktop fullscreen flag covers more than one bit, so zero here also rules out ordinary
    // fullscreen. The popup test compares with the whole mask for the same reason.
    EXPECT_EQ(flags & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "Caremont");
    WindowRect client;
    ASSERT_TRUE(platform::GetClientRect(window, &client));
    EXPECT_EQ(client, (WindowRect{0, 0, 640, 480}));
    EXPECT_TRUE(platform::IsAppWindowVisible(window));

    // Code that asks for an outer size before creating a window gets the client size back
    // unchanged, so 640 by 480 stays 640 by 480 and the window is not made too large.
    WindowRect outer{0, 0, 640, 480};
    ASSERT_TRUE(platform::AdjustWindowRectForStyle(&outer, 0x00CA0000u, false));
    EXPECT_EQ(outer, (WindowRect{0, 0, 640, 480})) << "the desktop draws the frame outside";
}

TEST_F(Windows, APopupMainWindowCoversTheDesktop) {
    const WindowHandle window = MakeWindow(platform::kStylePopup, 1024, 768);
    SDL_Window* sdlWindow = platform::SdlWindowOf(window);
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The style passed here lacks the visible bit, so creation alone must not show the window.
    EXPECT_FALSE(platform::IsAppWindowVisible(window)) << "shown only when asked";
    ASSERT_TRUE(platform::ShowAppWindow(window, platform::kShowNormal));
    EXPECT_TRUE(platform::IsAppWindowVisible(window));
    EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN, SDL_WINDOW_SHOWN);
}

TEST_F(Windows, AShowModeGivenAtCreationShowsTheWindowAtOnce) {
    platform::WindowCreateParams params;
    params.m_kClassName = window_test::kTestClass;
    params.m_uiStyle = platform::kStyleFixedMainWindow;
    params.m_iWidth = 320;
    params.m_iHeight = 240;
    params.m_iShowMode = platform::kShowNormal;
    const WindowHandle shown = platform::CreateAppWindow(params);
    m_kCreated.push_back(shown);
    EXPECT_TRUE(platform::IsAppWindowVisible(shown));
    // kShowAsStyle leaves the decision to the style, which has no visible bit here, so the second
    // window stays hidden although the rest of its parameters match the first.
    params.m_iShowMode = platform::kShowAsStyle;
    const WindowHandle hidden = platform::CreateAppWindow(params);
    m_kCreated.push_back(hidden);
    EXPECT_FALSE(platform::IsAppWindowVisible(hidden));
    EXPECT_FALSE(platform::ShowAppWindow(hidden, 12)) << "not a show mode";
}

TEST_F(Windows, AChildIsARectangleInsideItsParentsDesktopWindow) {
    const WindowHandle main = MakeWindow();
    const WindowHandle child = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 300, 200, main, 20, 10);
    const WindowHandle inner = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 50, 40, child, 5, 6);
    // Children at any depth share the main window's SDL window instead of having their own.
    EXPECT_EQ(platform::SdlWindowOf(child), platform::SdlWindowOf(main));
    EXPECT_EQ(platform::SdlWindowOf(inner), platform::SdlWindowOf(main));
    EXPECT_EQ(platform::ParentOf(inner), child);
    EXPECT_TRUE(platform::ParentOf(main).IsNull());

    WindowRect rect;
    ASSERT_TRUE(platform::GetWindowRect(inner, &rect));
    // GetWindowRect is relative to the parent: 5 + 50 = 55 and 6 + 40 = 46.
    EXPECT_EQ(rect, (WindowRect{5, 6, 55, 46}));
    ASSERT_TRUE(platform::RectInTopLevel(inner, &rect));
    // RectInTopLevel adds the offsets of the parents: 20 + 5 = 25 and 10 + 6 = 16, with the size
    // of 50 by 40 kept. The main window is its own origin, so it starts at 0, 0.
    EXPECT_EQ(rect, (WindowRect{25, 16, 75, 56}));
    ASSERT_TRUE(platform::RectInTopLevel(main, &rect));
    EXPECT_EQ(rect, (WindowRect{0, 0, 640, 480}));

    // Visibility is the child's flag and its parents'.
    ASSERT_TRUE(platform::ShowAppWindow(child, platform::kShowHide));
    // The inner window's own flag is still set; it reappears below as soon as its parent does,
    // without a show call of its own.
    EXPECT_FALSE(platform::IsAppWindowVisible(inner));
    ASSERT_TRUE(platform::ShowAppWindow(child, platform::kShow));
    EXPECT_TRUE(platform::IsAppWindowVisible(inner));
}

TEST_F(Windows, AHiddenChildGetsNoPaintAndShowingItPaintsIt) {
    const WindowHandle main = MakeWindow();
    // The style leaves out the visible bit, so an expose of the main window must paint the main
    // window alone.
    const WindowHandle render = MakeWindow(platform::kStyleChild, 300, 200, main);
    EXPECT_FALSE(platform::IsAppWindowVisible(render));
    PushWindowEvent(main, SDL_WINDOWEVENT_EXPOSED);
    EXPECT_EQ(Take(), (std::vector{WindowMessage{main, platform::kMsgPaint, 0, 0}}));

    ASSERT_TRUE(platform::ShowAppWindow(render, platform::kShow));
    // Showing the child makes its area due for painting without another expose from the desktop.
    EXPECT_EQ(Take(), (std::vector{WindowMessage{render, platform::kMsgPaint, 0, 0}}));
}

TEST_F(Windows, MovingTellsTheNewSizeAtOnceAndRepaintsOnlyWhenAsked) {
    const WindowHandle main = MakeWindow();
    const WindowHandle render = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 640, 480, main);

    ASSERT_TRUE(platform::MoveAppWindow(render, 0, 0, 640, 460, false));
    // The second value packs the height into the upper 16 bits and the width into the lower: 460 *
    // 65536 + 640 = 30147200. The log is read before anything is pumped, so the message was sent
    // during the move.
    EXPECT_EQ(g_received, (std::vector{WindowMessage{render, platform::kMsgSize, 0, (460 << 16) | 640}}));
    EXPECT_TRUE(Take().empty());

    g_received.clear();
    // The same rectangle with repaint asked for separates the two effects: no size message, but a
    // paint.
    ASSERT_TRUE(platform::MoveAppWindow(render, 0, 0, 640, 460, true));
    EXPECT_TRUE(g_received.empty()) << "same size, no size message";
    EXPECT_EQ(Take(), (std::vector{WindowMessage{render, platform::kMsgPaint, 0, 0}}));

    ASSERT_TRUE(platform::MoveAppWindow(main, 0, 0, 800, 600, false));
    EXPECT_EQ(g_received, (std::vector{WindowMessage{main, platform::kMsgSize, 0, (600 << 16) | 800}}));
    WindowRect client;
    ASSERT_TRUE(platform::GetClientRect(main, &client));
    EXPECT_EQ(client, (WindowRect{0, 0, 800, 600}));
    // The desktop echoing the change is not told a second time.
    PushWindowEvent(main, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    // The move already stored 800 by 600, so an event with the same size brings no change to
    // report.
    EXPECT_TRUE(Take().empty());
}

// Placed at the far ends of the coordinates, by the desktop or by the program, a window keeps
// its size and a rectangle that is not empty.
TEST_F(Windows, AWindowPlacedAtTheFarEndsOfTheCoordinatesKeepsItsSize) {
    // Says who places the window and how, since each way goes through different calls. A child
    // placed within another far-off child adds up two large offsets.
    enum class Placing { DesktopMoves, DesktopMovesThenResizes, ProgramMovesChild, ProgramCreatesChild, ProgramNestsChild };
    // Near these limits, position plus size leaves the 32-bit range: kFar - 10 + 640 is 630 past
    // the end. A right edge computed carelessly would wrap to a negative number and make the
    // rectangle look empty.
    constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kNear = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        Placing placing;
        std::int32_t x;
        std::int32_t y;
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {
        {"desktop moves it just short of the far end", Placing::DesktopMoves, kFar - 10, kFar - 10, 640, 480},
        {"desktop moves it to the far end", Placing::DesktopMoves, kFar, kFar, 640, 480},
        {"desktop moves it to the near end", Placing::DesktopMoves, kNear, kNear, 640, 480},
        {"desktop resizes it at the far end", Placing::DesktopMovesThenResizes, kFar - 700, kFar - 500, 800, 600},
        {"program moves a child to the far end", Placing::ProgramMovesChild, kFar, kFar - 1, 320, 240},
        {"program makes a child at the far end", Placing::ProgramCreatesChild, kFar - 5, kFar, 320, 240},
        {"program makes a child at the far end of a child there", Placing::ProgramNestsChild, kFar - 5, kFar, 32, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowHandle main = MakeWindow();
        // The desktop cases check the main window itself; the program cases replace this with the
        // child they make.
        WindowHandle placed = main;
        switch (c.placing) {
            case Placing::DesktopMoves:
                PushWindowEvent(main, SDL_WINDOWEVENT_MOVED, c.x, c.y);
                // A move alone is not reported to the procedure.
                EXPECT_TRUE(Take().empty());
                break;
            case Placing::DesktopMovesThenResizes:
                PushWindowEvent(main, SDL_WINDOWEVENT_MOVED, c.x, c.y);
                // The position fits the old size but not the new one: kFar - 700 + 640 stays 60
                // short of the limit, while kFar - 700 + 800 is 100 past it. The resize therefore
                // has to check the edges again.
                PushWindowEvent(main, SDL_WINDOWEVENT_SIZE_CHANGED, c.width, c.height);
                // The size is written out because a single case takes this branch.
                EXPECT_EQ(Take(), (std::vector{WindowMessage{main, platform::kMsgSize, 0, (600 << 16) | 800}}));
                break;
            case Placing::ProgramMovesChild:
                placed = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 10, 10, main);
                ASSERT_TRUE(platform::MoveAppWindow(placed, c.x, c.y, c.width, c.height, true));
                break;
            case Placing::ProgramCreatesChild:
                placed = MakeWindow(platform::kStyleChild | platform::kStyleVisible, c.width, c.height, main, c.x, c.y);
                break;
            case Placing::ProgramNestsChild: {
                const WindowHandle outer =
                    MakeWindow(platform::kStyleChild | platform::kStyleVisible, 320, 240, main, c.x, c.y);
                // In top-level coordinates the two offsets add up to almost twice kFar, so the sum
                // has to be held back as well as each window's own edges.
                placed = MakeWindow(platform::kStyleChild | platform::kStyleVisible, c.width, c.height, outer, c.x, c.y);
                break;
            }
        }
        ASSERT_FALSE(placed.IsNull());
        WindowRect rect;
        ASSERT_TRUE(platform::GetWindowRect(placed, &rect));
        EXPECT_FALSE(rect.IsEmpty());
        // The position is left unchecked, as it may have to give way; the size may not.
        EXPECT_EQ(rect.Width(), c.width);
        EXPECT_EQ(rect.Height(), c.height);
        WindowRect inTopLevel;
        ASSERT_TRUE(platform::RectInTopLevel(placed, &inTopLevel));
        EXPECT_FALSE(inTopLevel.IsEmpty()) << "where the graphics layer draws it";
        EXPECT_EQ(inTopLevel.Width(), c.width);
        EXPECT_EQ(inTopLevel.Height(), c.height);
        // Destroying the main window takes the placed child with it, and Take discards what that
        // leaves in the log, so the next case starts empty.
        platform::DestroyAppWindow(main);
        Take();
    }
}

// What waited to be painted lies in the client area, also after the window shrank.
TEST_F(Windows, AShrunkWindowWaitsToPaintOnlyWhatIsLeftOfIt) {
    struct Case {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        bool desktop;  // the desktop resized the main window, else the program moved a child
        WindowRect waiting;
    };
    // The old size is 100 by 80, and what waits afterwards is the overlap of old and new. At 40 by
    // 200 that is 40 by 80, since the newly gained height was not invalidated.
    for (const Case& c : {Case{"narrower and lower", 40, 30, false, {0, 0, 40, 30}},
                          Case{"narrower, taller", 40, 200, false, {0, 0, 40, 80}},
                          Case{"to nothing", 0, 0, false, {}},
                          Case{"by the desktop", 60, 50, true, {0, 0, 60, 50}}}) {
        SCOPED_TRACE(c.what);
        const WindowHandle main = MakeWindow(platform::kStyleFixedMainWindow | platform::kStyleVisible, 100, 80);
        const WindowHandle child = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 100, 80, main);
        const WindowHandle shrunk = c.desktop ? main : child;
        // A null rectangle marks the whole client area as waiting.
        ASSERT_TRUE(platform::InvalidateAppWindow(shrunk, nullptr));
        if (c.desktop) {
            PushWindowEvent(main, SDL_WINDOWEVENT_SIZE_CHANGED, c.width, c.height);
            // The desktop's resize is just a queued event until Take pumps it; the program's move
            // below works at once and needs no pumping.
            Take();
        } else {
            // Repainting is declined, so that what waits comes from the earlier invalidation and
            // not from the move.
            ASSERT_TRUE(platform::MoveAppWindow(child, 0, 0, c.width, c.height, false));
        }
        WindowRect waiting;
        // The call returns false when nothing waits and then yields an empty rectangle, as in the
        // case that shrinks to nothing.
        EXPECT_EQ(platform::GetUpdateRect(shrunk, &waiting), c.waiting != WindowRect{});
        EXPECT_EQ(waiting, c.waiting);
        platform::PaintRecord paint;
        // Painting can begin even when nothing waits; the record then holds an empty rectangle.
        ASSERT_TRUE(platform::BeginWindowPaint(shrunk, &paint));
        EXPECT_EQ(paint.m_kRect, c.waiting);
        platform::EndWindowPaint(paint);
    }
}

// Adds the status bar's creation and the reading of its visible result to the desktop fixture.
class StatusBar : public DesktopFixture {
protected:
    // Position and size are left at their defaults, because the bar works out its own place from
    // the parent's client area.
    WindowHandle MakeBar(WindowHandle parent) {
        platform::WindowCreateParams params;
        params.m_kClassName = platform::kStatusBarClassName;
        params.m_uiStyle = platform::kStyleChild | platform::kStyleVisible;
        params.m_hParent = parent;
        const WindowHandle bar = platform::CreateAppWindow(params);
        m_kCreated.push_back(bar);
        return bar;
    }

    // Works for any window in the tree, since a child's SDL window is that of its main window.
    static std::string Title(WindowHandle window) { return SDL_GetWindowTitle(platform::SdlWindowOf(window)); }
};

TEST_F(StatusBar, SitsAlongTheParentsBottomAtItsFixedHeightWhateverItsGiven) {
    const WindowHandle main = MakeWindow();
    const WindowHandle bar = MakeBar(main);
    ASSERT_FALSE(bar.IsNull());
    WindowRect rect;
    ASSERT_TRUE(platform::GetWindowRect(bar, &rect));
    // The bar spans the client width and ends at its bottom edge, 480, with its top one bar height
    // above.
    EXPECT_EQ(rect, (WindowRect{0, 480 - platform::kStatusBarHeight, 640, 480}));

    // The main window grows by the bar's height and tells the bar, as the application does.
    ASSERT_TRUE(platform::MoveAppWindow(main, 0, 0, 640, 480 + platform::kStatusBarHeight, true));
    // The message carries zeros, so the bar must take its new place from the parent's client area
    // and not from the values sent. The program has to send it after resizing the main window.
    platform::SendWindowMessage(bar, platform::kMsgSize, 0, 0);
    ASSERT_TRUE(platform::GetWindowRect(bar, &rect));
    EXPECT_EQ(rect, (WindowRect{0, 480, 640, 480 + platform::kStatusBarHeight}));
}

TEST_F(StatusBar, KeepsPaneEdgesAndTextsSetThroughMessagesAndShowsThemAfterTheTitle) {
    const WindowHandle main = MakeWindow();
    const WindowHandle bar = MakeBar(main);
    EXPECT_EQ(platform::StatusBarPaneCount(bar), 1u);

    // Three panes over a client width of 100.
    const std::int32_t edges[] = {33, 66, 100};
    // The first value is the number of panes and the second the address of their right edges,
    // passed as an integer. The result 1 means accepted and 0 refused, as for the texts below.
    EXPECT_EQ(platform::SendWindowMessage(bar, 0x404, 3, reinterpret_cast<platform::MessageSecond>(edges)), 1);
    EXPECT_EQ(platform::SendWindowMessage(bar, 0x401, 0, reinterpret_cast<platform::MessageSecond>("fps: 59.9")), 1);
    // The high byte of the pane number carries drawing flags, which do not change the pane.
    EXPECT_EQ(platform::SendWindowMessage(bar, 0x401, 0x0100 | 2, reinterpret_cast<platform::MessageSecond>("Ready")), 1);
    // Three panes are numbered 0 to 2, so 3 is one past the last.
    EXPECT_EQ(platform::SendWindowMessage(bar, 0x401, 3, reinterpret_cast<platform::MessageSecond>("no pane")), 0);

    std::int32_t edge = 0;
    std::string text;
    ASSERT_TRUE(platform::GetStatusBarPane(bar, 1, &edge, &text));
    EXPECT_EQ(edge, 66);
    // No text was set for the middle pane, which reads as empty and is left out of the title
    // below, without a doubled separator.
    EXPECT_EQ(text, "");
    ASSERT_TRUE(platform::GetStatusBarPane(bar, 2, &edge, &text));
    EXPECT_EQ(edge, 100);
    EXPECT_EQ(text, "Ready");
    std::int32_t readBack[4] = {};
    // There is room for four edges but the bar has three, so the call answers 3 and leaves the
    // fourth entry as it was.
    EXPECT_EQ(platform::SendWindowMessage(bar, 0x406, 4, reinterpret_cast<platform::MessageSecond>(readBack)), 3);
    EXPECT_EQ(readBack[0], 33);
    EXPECT_EQ(readBack[3], 0) << "only the panes there are";
    EXPECT_EQ(Title(main), "Caremont | fps: 59.9 | Ready");

    // A narrow text is shown in the desktop's encoding.
    platform::SendWindowMessage(bar, 0x401, 0, reinterpret_cast<platform::MessageSecond>("\x80 5"));
    // Byte 0x80 is the euro sign in Windows code page 1252 and becomes the three bytes E2 82 AC in
    // the UTF-8 title.
    EXPECT_EQ(Title(main), "Caremont | \xE2\x82\xAC 5 | Ready");

    ASSERT_TRUE(platform::DestroyAppWindow(bar));
    // The pane texts go with the bar, and the title set at creation comes back.
    EXPECT_EQ(Title(main), "Caremont");
}

TEST(StatusBarModel, RefusesPaneCountsOutsideItsCapacityAndKeepsItsPanes) {
    platform::StatusBarModel model;
    // One entry more than the largest valid count, so the call that asks for too many panes still
    // points at enough memory. The entry -1 is the one read back as kToRightEnd; those not listed
    // are 0.
    const std::int32_t edges[platform::StatusBarModel::kMaxPanes + 1] = {10, -1};
    ASSERT_TRUE(model.SetParts(2, edges));
    ASSERT_TRUE(model.SetText(1, "kept"));
    // No panes, too many panes and a missing edge array are refused before anything changes, which
    // the checks below confirm by the old count, text and edge.
    EXPECT_FALSE(model.SetParts(0, edges));
    EXPECT_FALSE(model.SetParts(platform::StatusBarModel::kMaxPanes + 1, edges));
    EXPECT_FALSE(model.SetParts(2, nullptr));
    EXPECT_EQ(model.PaneCount(), 2u);
    EXPECT_EQ(model.Text(1), "kept");
    EXPECT_EQ(model.Edge(1), platform::StatusBarModel::kToRightEnd);
    EXPECT_TRUE(model.SetParts(platform::StatusBarModel::kMaxPanes, edges));
    EXPECT_EQ(model.Text(1), "kept") << "texts of remaining panes stay";
    // Valid indices end at kMaxPanes - 1; one past them gives an empty text.
    EXPECT_EQ(model.Text(platform::StatusBarModel::kMaxPanes), "");
}

}  // namespace
