/*
 * Tests the cursor calls first with no desktop open, where they must answer false, and then on the
 * fixture's headless desktop. There the results are compared with what SDL itself reports, so a
 * call that only updates its own record would not pass. The confinement test follows a rectangle
 * from desktop coordinates to the window coordinates SDL stores.
 */
#include "platform/window/Cursor.h"

#include "tests/platform/window/DesktopFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using platform::WindowRect;

TEST(CursorWithoutDesktopTest, EveryCallAnswersFalseWhileNoDesktopIsOpen) {
    // SDL video is shared by the whole process, so another holder would make these calls succeed;
    // the test then skips instead of failing.
    if (platform::SdlUseCount(platform::kSdlVideo) != 0) GTEST_SKIP() << "a desktop is open in this process";
    std::int32_t x = 5;
    std::int32_t y = 5;
    EXPECT_FALSE(platform::ShowCursor(false));
    EXPECT_FALSE(platform::IsCursorShown());
    EXPECT_FALSE(platform::GetCursorPosition(&x, &y));
    // The 5 is a marker: a failed call must leave the output as it was.
    EXPECT_EQ(x, 5);
    EXPECT_FALSE(platform::SetCursorPosition(1, 1));
    const WindowRect rect{0, 0, 1, 1};
    EXPECT_FALSE(platform::ClipCursor(platform::WindowHandle{1}, &rect));
}

class CursorTest : public window_test::DesktopFixture {};

TEST_F(CursorTest, ShowingAndHidingTheCursorIsWhatTheDesktopShows) {
    ASSERT_TRUE(platform::ShowCursor(false));
    EXPECT_FALSE(platform::IsCursorShown());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ASSERT_TRUE(platform::ShowCursor(true));
    EXPECT_TRUE(platform::IsCursorShown());
}

TEST_F(CursorTest, ARectangleInDesktopCoordinatesConfinesTheCursorWithinTheWindow) {
    const platform::WindowHandle window =
        MakeWindow(platform::kStyleFixedMainWindow | platform::kStyleVisible, 640, 480, {}, 100, 50);
    ASSERT_FALSE(window.IsNull());
    WindowRect outer;
    ASSERT_TRUE(platform::GetWindowRect(window, &outer));

    // Right and bottom are exclusive, so this is one pixel. Taking off the window's origin leaves
    // x 10, y 20, width 1, height 1.
    const WindowRect point{outer.m_iLeft + 10, outer.m_iTop + 20, outer.m_iLeft + 11, outer.m_iTop + 21};
    platform::ClipCursor(window, &point);  // the dummy desktop keeps the rectangle but cannot confine
    const SDL_Rect* confined = SDL_GetWindowMouseRect(platform::SdlWindowOf(window));
    ASSERT_NE(confined, nullptr);
    EXPECT_EQ(confined->x, 10);
    EXPECT_EQ(confined->y, 20);
    EXPECT_EQ(confined->w, 1);
    EXPECT_EQ(confined->h, 1);

    // A null rectangle lifts the confinement.
    platform::ClipCursor(window, nullptr);
    EXPECT_EQ(SDL_GetWindowMouseRect(platform::SdlWindowOf(window)), nullptr);

    ASSERT_TRUE(platform::DestroyAppWindow(window));
    EXPECT_FALSE(platform::ClipCursor(window, &point));
}

TEST_F(CursorTest, FrameMetricsAreZeroBecauseTheDesktopDrawsTheFrameOutsideTheWindowRectangle) {
    EXPECT_EQ(platform::GetFrameMetric(platform::FrameMetric::DialogFrameWidth), 0);
    EXPECT_EQ(platform::GetFrameMetric(platform::FrameMetric::DialogFrameHeight), 0);
    EXPECT_EQ(platform::GetFrameMetric(platform::FrameMetric::CaptionHeight), 0);
}

}  // namespace
