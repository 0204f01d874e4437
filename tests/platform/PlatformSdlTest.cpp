#include "platform/PlatformSdl.h"

#include "tests/support/HeadlessDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SharedSdl : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UseHeadlessVideo();
    }
};

TEST_F(SharedSdl, StaysUpUntilTheLastLayerGivesItsPartBack) {
    ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));   // the window layer
    ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo | platform::kSdlEvents));  // graphics
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 2u);

    platform::ReleaseSdl(platform::kSdlVideo | platform::kSdlEvents);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 1u);

    platform::ReleaseSdl(platform::kSdlVideo);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 0u);
}

TEST_F(SharedSdl, GivingBackAPartNobodyTookLeavesOtherUsersRunning) {
    const platform::SdlUse events(platform::kSdlEvents);
    ASSERT_TRUE(events.IsHeld());
    platform::ReleaseSdl(platform::kSdlVideo | platform::kSdlAudio);
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlEvents), 1u);
}

TEST_F(SharedSdl, AnUnknownVideoDriverIsRefusedAndHoldsNothing) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::AcquireSdl(platform::kSdlVideo));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("SDL could not start"), std::string::npos);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace
