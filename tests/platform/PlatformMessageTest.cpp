/*
 * Runs the message box and the debug output with the desktop displays hidden, so no window can
 * block the run. Both tests capture standard error around the call and compare the exact text.
 */
#include "platform/PlatformMessage.h"

#include "tests/support/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests never open windows: the box goes to standard error.
class HeadlessMessages : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::HideDesktopDisplays();
    }
};

TEST_F(HeadlessMessages, MessageBoxWithoutDisplayWritesToStandardErrorAndTakesTheFirstButton) {
    // Fatal on purpose: with a display in reach, the next call could wait for a click.
    ASSERT_FALSE(platform::HasDisplay());
    ::testing::internal::CaptureStderr();
    const auto answer = platform::ShowMessageBox("Another copy is running \x80", "Caremont",
                                                 platform::MessageBoxButtons::YesNo);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, platform::MessageBoxResult::Yes);
    // Byte 80 is the euro sign in Windows-1252 and comes out as its three UTF-8 bytes.
    EXPECT_EQ(written, "[Caremont] Another copy is running \xE2\x82\xAC\n");
}

TEST_F(HeadlessMessages, DebugOutputReachesTheInstalledSink) {
    std::string received;
    platform::SetDebugOutputSink(
        [](std::string_view text, void* context) { static_cast<std::string*>(context)->append(text); },
        &received);
    ::testing::internal::CaptureStderr();
    platform::DebugOutput("Application has no object leaks.\n\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Application has no object leaks.\n\n");
    // The sink holds the address of a local string, so it must go before the string does.
    platform::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(received, "Application has no object leaks.\n\n");
}

}  // namespace
