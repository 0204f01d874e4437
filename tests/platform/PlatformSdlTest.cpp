/*
 * Checks the counting that lets several layers share one SDL. AcquireSdl and ReleaseSdl take a
 * mask of parts, and each part has its own count; a part shuts down when its last user gives it
 * back. The tests compare these counts with what SDL_WasInit reports. Takes and releases have to
 * balance within a test, because SDL's state belongs to the whole process.
 */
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
    // Video was named in both masks and so counts two.
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 2u);

    platform::ReleaseSdl(platform::kSdlVideo | platform::kSdlEvents);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 1u);

    platform::ReleaseSdl(platform::kSdlVideo);
    // The events went with the first release, so after this one no part of SDL may be left
    // running.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 0u);
}

TEST_F(SharedSdl, GivingBackAPartNobodyTookLeavesOtherUsersRunning) {
    const platform::SdlUse events(platform::kSdlEvents);
    ASSERT_TRUE(events.IsHeld());
    // Neither part was taken, so both counts are zero already; the release must not wrap them
    // round or reach the events held above.
    platform::ReleaseSdl(platform::kSdlVideo | platform::kSdlAudio);
    EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u);
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlEvents), 1u);
}

// A part taken together with one that brings it along is counted on its own: giving back
// the other leaves it running.
TEST_F(SharedSdl, APartTakenWithOneThatBringsItStaysUpWhenTheOtherGoes) {
    struct Case {
        std::uint32_t taken;
        std::uint32_t givenBack;
        platform::SdlPart kept;
        std::uint32_t keptFlag;
    };
    // In each case SDL starts the kept part by itself along with the other: video and joystick
    // bring events, a game controller brings the joystick.
    for (const Case& c : {Case{platform::kSdlVideo | platform::kSdlEvents, platform::kSdlVideo, platform::kSdlEvents,
                               SDL_INIT_EVENTS},
                          Case{platform::kSdlGameController | platform::kSdlJoystick, platform::kSdlGameController,
                               platform::kSdlJoystick, SDL_INIT_JOYSTICK},
                          Case{platform::kSdlJoystick | platform::kSdlEvents, platform::kSdlJoystick,
                               platform::kSdlEvents, SDL_INIT_EVENTS}}) {
        SCOPED_TRACE(c.taken);
        ASSERT_TRUE(platform::AcquireSdl(c.taken));
        platform::ReleaseSdl(c.givenBack);
        EXPECT_EQ(platform::SdlUseCount(c.kept), 1u);
        EXPECT_NE(SDL_WasInit(c.keptFlag), 0u);
        platform::ReleaseSdl(c.kept);
        // Also makes sure that the next case starts from nothing.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    }
}

TEST_F(SharedSdl, AnUnknownVideoDriverIsRefusedAndHoldsNothing) {
    // The last argument makes setenv overwrite a value that is already there.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::AcquireSdl(platform::kSdlVideo));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("SDL could not start"), std::string::npos);
    // A failed start must not be counted, or a later release would be matched against it.
    EXPECT_EQ(platform::SdlUseCount(platform::kSdlVideo), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace
