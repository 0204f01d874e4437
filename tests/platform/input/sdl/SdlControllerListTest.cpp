/*
 * Checks how the shared list of open controllers counts users and retires handles. Opening the
 * same instance twice gives the same handle with two users, and the controller closes with the
 * last of them or at once when it is unplugged. The list is reached through Get and outlives a
 * single test, so each test leaves it with nothing open.
 */
#include "platform/input/sdl/SdlControllerList.h"

#include "platform/PlatformSdl.h"
#include "tests/support/VirtualGamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using platform::SdlControllerHandle;
using platform::SdlControllerList;
using test_support::VirtualGamepad;

// Turns the first device index that SDL knows as a game controller into an instance id, which
// stays with that connection while indexes move. Returns -1 when there is none.
std::int32_t FirstControllerInstance() {
    for (int iDevice = 0; iDevice < SDL_NumJoysticks(); ++iDevice) {
        if (SDL_IsGameController(iDevice)) return SDL_JoystickGetDeviceInstanceID(iDevice);
    }
    return -1;
}

class SdlControllers : public ::testing::Test {
protected:
    // SDL's controller support is held for the whole test, as both the virtual pad and the list
    // need it running.
    platform::SdlUse m_kSdl{platform::kSdlGameController};
    SdlControllerList& m_kList = SdlControllerList::Get();
};

TEST_F(SdlControllers, OneControllerIsOpenedOnceAndClosedWithItsLastUser) {
    VirtualGamepad kPad;
    const std::int32_t iInstance = FirstControllerInstance();
    ASSERT_GE(iInstance, 0);
    const SdlControllerHandle hFirst = m_kList.Open(iInstance);
    const SdlControllerHandle hSecond = m_kList.Open(iInstance);
    ASSERT_FALSE(hFirst.IsNone());
    EXPECT_EQ(hFirst, hSecond);
    EXPECT_EQ(m_kList.OpenCount(), 1u);
    EXPECT_EQ(m_kList.UserCount(hFirst), 2u);
    EXPECT_EQ(m_kList.InstanceIdOf(hFirst), iInstance);

    // The first close only lowers the user count from 2 to 1, so the other user can still look the
    // controller up.
    m_kList.Close(hFirst);
    EXPECT_NE(m_kList.Lookup(hSecond), nullptr);
    m_kList.Close(hSecond);
    EXPECT_EQ(m_kList.OpenCount(), 0u);
    EXPECT_EQ(m_kList.Lookup(hSecond), nullptr);
    m_kList.Close(hSecond);  // a stale handle changes nothing
}

TEST_F(SdlControllers, AnUnpluggedControllerIsClosedForEveryUserAndItsHandlesAreRefused) {
    VirtualGamepad kPad;
    const SdlControllerHandle hFirst = m_kList.Open(FirstControllerInstance());
    const SdlControllerHandle hSecond = m_kList.Open(FirstControllerInstance());
    ASSERT_FALSE(hFirst.IsNone());
    kPad.Unplug();
    // Nobody has called Close yet: unplugging alone ends the entry for both users.
    EXPECT_EQ(m_kList.Lookup(hFirst), nullptr);
    EXPECT_EQ(m_kList.Lookup(hSecond), nullptr);
    EXPECT_EQ(m_kList.OpenCount(), 0u);

    kPad.Plug();
    const SdlControllerHandle hNew = m_kList.Open(FirstControllerInstance());
    ASSERT_FALSE(hNew.IsNone());
    // The slot is used again under a new generation: the old handles never reach the new pad.
    EXPECT_EQ(hNew.m_uiSlot, hFirst.m_uiSlot);
    EXPECT_EQ(m_kList.Lookup(hFirst), nullptr);
    // Late closes from the old users must not count against the new pad, so its user count stays
    // at 1.
    m_kList.Close(hFirst);
    m_kList.Close(hSecond);
    EXPECT_EQ(m_kList.UserCount(hNew), 1u);
    m_kList.Close(hNew);
}

TEST_F(SdlControllers, AnIdNothingAnswersToGivesNoHandle) {
    EXPECT_TRUE(m_kList.Open(123456).IsNone());
    // An empty handle and a made-up one are both answered with null.
    EXPECT_EQ(m_kList.Lookup(SdlControllerHandle{}), nullptr);
    EXPECT_EQ(m_kList.Lookup(SdlControllerHandle{7, 3}), nullptr);
}

}  // namespace
