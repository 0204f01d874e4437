/*
 * Checks the test for memory that cannot change while the program runs, setting a literal and code
 * against copies of the same text on the stack and heap and a writable global.
 */
#include "platform/PlatformMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

char g_acWritable[] = "written at run time";

TEST(IsInProgramConstants, HoldsLiteralsAndCodeButNoWritableMemory) {
    const char* pcLiteral = "a name given by a literal";
    // Counts the terminating NUL, so the copies are complete strings.
    const std::size_t uiLiteral = std::strlen(pcLiteral) + 1;
    char acStack[32];
    std::memcpy(acStack, pcLiteral, uiLiteral);
    const auto pcHeap = std::make_unique<char[]>(uiLiteral);
    std::memcpy(pcHeap.get(), pcLiteral, uiLiteral);

    EXPECT_TRUE(platform::IsInProgramConstants(pcLiteral, uiLiteral));
    EXPECT_TRUE(platform::IsInProgramConstants(reinterpret_cast<const void*>(&platform::IsInProgramConstants), 1));
    EXPECT_FALSE(platform::IsInProgramConstants(acStack, uiLiteral));
    EXPECT_FALSE(platform::IsInProgramConstants(pcHeap.get(), uiLiteral));
    EXPECT_FALSE(platform::IsInProgramConstants(g_acWritable, sizeof(g_acWritable)));
    EXPECT_FALSE(platform::IsInProgramConstants(nullptr, 1));
    // Bytes that run past the end of the segment the literal lies in.
    EXPECT_FALSE(platform::IsInProgramConstants(pcLiteral, SIZE_MAX - 1));
}

}  // namespace
