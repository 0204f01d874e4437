/*
 * Checks that the processor report agrees with itself: exact demands are made only of x86-64, and
 * a wider instruction set may be called runnable only when the narrower one it builds on is.
 */
#include "platform/PlatformCpu.h"

#include <gtest/gtest.h>

namespace {

TEST(DetectCpuFeatures, ReportsTheBaselineOfThisProcessor) {
    const platform::CpuFeatures& cpu = platform::DetectCpuFeatures();
#if defined(__x86_64__)
    // Every x86-64 processor has these.
    EXPECT_TRUE(cpu.hasCpuid);
    // CPUID returns the vendor as three registers of four characters each.
    EXPECT_EQ(cpu.vendor.size(), 12u);
    EXPECT_TRUE(cpu.mmx);
    EXPECT_TRUE(cpu.sse);
    EXPECT_TRUE(cpu.sse2);
#else
    EXPECT_FALSE(cpu.sse2 && cpu.vendor.empty());
#endif
    // Equal addresses show that both calls refer to one stored result.
    EXPECT_EQ(&cpu, &platform::DetectCpuFeatures());
}

TEST(CanRunAvx, NeverAnswersYesWhereTheProcessorLacksAvx) {
    // The system may refuse wide registers the processor has, never the other way round.
    EXPECT_TRUE(!platform::CanRunAvx() || platform::DetectCpuFeatures().avx);
    EXPECT_EQ(platform::CanRunAvx(), platform::CanRunAvx());
}

TEST(CanRunAvx2, NeverAnswersYesWhereAvxCannotRunOrTheProcessorLacksAvx2) {
    // Written as "not A, or B", so a processor without AVX2 passes too.
    EXPECT_TRUE(!platform::CanRunAvx2() || (platform::CanRunAvx() && platform::DetectCpuFeatures().avx2));
    EXPECT_EQ(platform::CanRunAvx2(), platform::CanRunAvx2());
}

TEST(CanRunAvx512, NeverAnswersYesWhereAvx2CannotRun) {
    EXPECT_TRUE(!platform::CanRunAvx512() || platform::CanRunAvx2());
    EXPECT_EQ(platform::CanRunAvx512(), platform::CanRunAvx512());
}

}  // namespace
