/*
 * Checks that a size with one zero side is refused whole, keeping 800 by 600, then restores the
 * defaults because the size is static and outlives the test.
 */
#include "core/debug/BrDebugScreen.h"

#include <gtest/gtest.h>

TEST(BrDebugScreenTest, KeepsTheClientSizeAndRefusesAnEmptySide) {
    ASSERT_TRUE(BrDebugScreen::SetSize(800, 600));
    EXPECT_EQ(BrDebugScreen::GetWidth(), 800u);
    EXPECT_EQ(BrDebugScreen::GetHeight(), 600u);

    EXPECT_FALSE(BrDebugScreen::SetSize(0, 480));
    EXPECT_FALSE(BrDebugScreen::SetSize(640, 0));
    EXPECT_EQ(BrDebugScreen::GetWidth(), 800u);
    EXPECT_EQ(BrDebugScreen::GetHeight(), 600u);

    BrDebugScreen::SetSize(BrDebugScreen::kDefaultWidth, BrDebugScreen::kDefaultHeight);
}
