/*
 * Pins the edge cases of the formatting, string copy and stream helpers: text that does not fit, a
 * size of zero, and the byte order of values. The tests look at the memory written as well as at
 * the answers, since a caller may rely on either.
 */
#include "shell/app/NiUtilities.h"

#include "engine/core/system/NiMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(FormatToBuffer, CutsALongTextAndTerminatesIt) {
    char acBuffer[8];
    // The fill of 'x' would show a missing terminator. Only 7 of the 10 characters fit beside it,
    // so an answer of 8 or more means that the text was cut.
    std::memset(acBuffer, 'x', sizeof(acBuffer));
    const int iResult = FormatToBuffer(acBuffer, sizeof(acBuffer), "fps: %.1f", 123.45);
    EXPECT_STREQ(acBuffer, "fps: 12");
    EXPECT_EQ(iResult, 10) << "the formatter's answer: the length the whole text needs";

    char acRoom[32];
    EXPECT_EQ(FormatToBuffer(acRoom, sizeof(acRoom), "fps: %.1f", 59.96), 9);
    EXPECT_STREQ(acRoom, "fps: 60.0");
}

TEST(FormatToBuffer, ALengthOfZeroWritesNothingAndAnswersOne) {
    char cUntouched = 'x';
    EXPECT_EQ(FormatToBuffer(&cUntouched, 0, "%s", "text"), 1);
    EXPECT_EQ(cUntouched, 'x');
}

TEST(NiStrncpy, CopiesAtMostTheCountAndAlwaysTerminatesWithinTheSize) {
    char acBuffer[6];
    EXPECT_EQ(NiStrncpy(acBuffer, sizeof(acBuffer), "abcdefgh", 3), acBuffer);
    EXPECT_STREQ(acBuffer, "abc");
    NiStrncpy(acBuffer, sizeof(acBuffer), "abcdefgh", 100);
    EXPECT_STREQ(acBuffer, "abcde");
    NiStrncpy(acBuffer, sizeof(acBuffer), "ab", 100);
    EXPECT_STREQ(acBuffer, "ab");
}

TEST(NiStreamTransfer, WritesThenReadsInTheStreamsDirectionSwappingOnlyValues) {
    NiMemoryStream kOut;
    kOut.SetEndianSwap(true);
    std::uint8_t aucBytes[3] = {1, 2, 3};
    std::uint32_t uiValue = 0x11223344;
    EXPECT_EQ(NiStreamTransferBytes(&kOut, aucBytes, 3), 3u);
    EXPECT_EQ(NiStreamTransferUInt32(&kOut, &uiValue), 4u);
    ASSERT_EQ(kOut.GetSize(), 7u);
    // On a little-endian machine 0x11223344 lies in memory as 44 33 22 11, so the swap puts 11
    // first. Read back unswapped, these bytes give 0x44332211.
    const std::uint8_t aucExpected[7] = {1, 2, 3, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(kOut.GetBuffer(), aucExpected, 7), 0) << "bytes as they are, the value byte-reversed";

    NiMemoryStream kIn(kOut.GetBuffer(), kOut.GetSize());
    std::uint8_t aucRead[3] = {};
    std::uint32_t uiRead = 0;
    EXPECT_EQ(NiStreamTransferBytes(&kIn, aucRead, 3), 3u);
    EXPECT_EQ(NiStreamTransferUInt32(&kIn, &uiRead), 4u);
    EXPECT_EQ(aucRead[2], 3);
    EXPECT_EQ(uiRead, 0x44332211u) << "read without swapping";
}

}  // namespace
