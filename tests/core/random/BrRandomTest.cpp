/*
 * Pins the exact output of the seeded number generator, the game's shared generators, a 16-bit
 * fixed-point value, a float clamp and the log manager's channel table. The expected numbers
 * follow from the generator's recurrence and from how the conversions round, so a changed formula
 * shows as a wrong value. The game's generators and the log manager are global to the process, so
 * the tests that touch them put them back or destroy them at the end.
 */
#include "core/logging/BrLogManager.h"
#include "core/math/BrFixed16.h"
#include "core/math/BrNumeric.h"
#include "core/random/BrGameRandoms.h"
#include "core/random/BrRandom.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BrRandom, SeededWith100FirstStepsToTheDocumentedStateAndValue) {
    BrRandom kRandom(100);
    EXPECT_EQ(kRandom.Next(), 365);
    // 100 x 214013 + 2531011 = 23932311, and the value drawn is that state shifted right by 16
    // bits: 365.
    EXPECT_EQ(kRandom.GetState(), 23932311u);
    BrRandom kA(7), kB(7);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(kA.Next(), kB.Next());
    }
}

// Nothing in the tests draws from the game's generators but this test, which puts back
// what it drew.
TEST(BrGameRandoms, TwelveSeparateGeneratorsAreSeededWith100BeforeMainRuns) {
    ASSERT_EQ(static_cast<std::uint32_t>(BrGameRandom::Count), 12u);
    for (std::uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(g_akGameRandoms[i].GetState(), 100u) << i;
    }
    BrRandom& kStats = BrGetGameRandom(BrGameRandom::Stats);
    // This copy is the way back to seed 100. The checks after the draw use EXPECT, which goes on
    // after a failure, so the restoring line at the end is still reached.
    const BrRandom kSaved = kStats;
    EXPECT_EQ(kStats.Next(), 365);
    for (std::uint32_t i = 0; i < 12; ++i) {
        if (&g_akGameRandoms[i] != &kStats) {
            EXPECT_EQ(g_akGameRandoms[i].GetState(), 100u) << i;
        }
    }
    kStats = kSaved;
}

TEST(BrRandom, DrawsStayInTheirRangesAndReachBothEnds) {
    BrRandom kRandom(1);
    bool bSawZero = false, bSawFive = false;
    for (int i = 0; i < 2000; ++i) {
        const int iValue = kRandom.RandomInt(5);
        ASSERT_GE(iValue, 0);
        ASSERT_LE(iValue, 5);
        bSawZero |= iValue == 0;
        bSawFive |= iValue == 5;
        ASSERT_EQ(kRandom.RandomInt(0), 0);
        ASSERT_EQ(kRandom.RandomFloat(2.5f, 2.5f), 2.5f);
        const float fValue = kRandom.RandomFloat(-1.0f, 1.0f);
        ASSERT_GE(fValue, -1.0f);
        ASSERT_LE(fValue, 1.0f);
    }
    EXPECT_TRUE(bSawZero && bSawFive);
}

// From seed 100 the draws are 365, 1216, 5415, 16704: each float draw is a + value / 32767 x
// (b - a), each integer draw value mod (n + 1).
TEST(BrRandom, MapsEachDrawOntoTheRangeAskedFor) {
    BrRandom kRandom(100);
    EXPECT_FLOAT_EQ(kRandom.RandomFloat(0.0f, 32767.0f), 365.0f);
    EXPECT_EQ(kRandom.RandomInt(1000), 1216 % 1001);
    // The limits are reversed, so b - a is -4 and the result falls from 2.0 to about 1.339.
    EXPECT_FLOAT_EQ(kRandom.RandomFloat(2.0f, -2.0f), 2.0f - 4.0f * 5415.0f / 32767.0f);
    // 16704 mod 16705 is the draw itself, which shows that the upper limit can be returned.
    EXPECT_EQ(kRandom.RandomInt(16704), 16704);
}

TEST(BrRandom, NegativeRangeGivesZeroInsteadOfDividingByZero) {
    BrRandom kRandom(3);
    // The divisor n + 1 would be 0 for this call and negative for the next.
    EXPECT_EQ(kRandom.RandomInt(-1), 0);
    EXPECT_EQ(kRandom.RandomInt(-100), 0);
    BrRandom kReference(3);
    kReference.Next();
    kReference.Next();
    EXPECT_EQ(kRandom.GetState(), kReference.GetState());  // the steps were still taken
}

TEST(BrFixed16, StoresSevenFractionBitsTruncatedAndSaturated) {
    // The value times 128, cut toward zero and held to 16 bits: -0.01 gives -1.28 and so -1, while
    // 300 gives 38400 and stops at 32767.
    const struct {
        float fIn;
        int iRaw;
    } akCases[] = {{1.0f, 128}, {300.0f, 32767}, {-0.005f, 0}, {-0.01f, -1}, {-300.0f, -32768}, {0.5f, 64}, {-1.5f, -192}, {255.99f, 32766}};
    for (const auto& kCase : akCases) {
        BrFixed16 kValue;
        kValue.SetFloat(kCase.fIn);
        EXPECT_EQ(kValue.GetRaw(), kCase.iRaw) << kCase.fIn;
    }
    BrFixed16 kOne;
    kOne.SetFloat(1.0f);
    EXPECT_EQ(kOne.GetFloat(), 1.0f);
    kOne.Clear();
    EXPECT_EQ(kOne.GetRaw(), 0);
}

TEST(ClampFloat, AppliesHighThenLow) {
    // The last case has its low above its high: 0.5 passes the high of 1 and is then raised to 2.
    // The other order would end at 1.
    const struct {
        float fValue, fLow, fHigh, fResult;
    } akCases[] = {{-0.5f, 0, 1, 0}, {2, 0, 1, 1}, {0.5f, 0, 1, 0.5f}, {0.5f, 2, 1, 2}};
    for (const auto& kCase : akCases) {
        float fValue = kCase.fValue;
        ClampFloat(fValue, kCase.fLow, kCase.fHigh);
        EXPECT_EQ(fValue, kCase.fResult);
    }
}

TEST(BrLogManager, StartsWithTheThreeStandardChannelsAndRefusesAThirtyThird) {
    BrLogManager* pkLog = BrCreateLogManager();
    ASSERT_EQ(pkLog, g_pkLogManager);
    EXPECT_STREQ(pkLog->GetChannel(0).m_acName, "defaultLog");
    EXPECT_STREQ(pkLog->GetChannel(1).m_acName, "debugPrint");
    EXPECT_STREQ(pkLog->GetChannel(2).m_acName, "debugPrintAndLog");
    EXPECT_EQ(pkLog->GetChannel(1).m_bFirstFlag, 0);
    EXPECT_EQ(pkLog->GetChannel(1).m_bSecondFlag, 1);
    EXPECT_EQ(pkLog->GetChannel(2).m_bFirstFlag, 1);
    // A name already present, whatever its case, gives the index of its channel instead of a new
    // one.
    EXPECT_EQ(pkLog->AddChannel("DEBUGPRINT", 3), 1u);
    for (std::uint32_t i = 3; i < 32; ++i) {
        char acName[16];
        std::snprintf(acName, sizeof(acName), "channel%u", i);
        EXPECT_EQ(pkLog->AddChannel(acName, 0), i);
    }
    // With 32 channels the table is full, and a new name gets 0, the index of defaultLog, which is
    // left as it was.
    EXPECT_EQ(pkLog->AddChannel("oneTooMany", 0), 0u);
    EXPECT_STREQ(pkLog->GetChannel(0).m_acName, "defaultLog");
    EXPECT_EQ(pkLog->OpenLogFile("BrEngine"), nullptr);
    BrDestroyLogManager();
    EXPECT_EQ(g_pkLogManager, nullptr);
}

TEST(BrLogManager, NamesTheLogFileAfterTheLocalTime) {
    char acName[256];
    // Month, day, hour, minute and second are padded to two digits.
    BrLogManager::FormatLogFileName(acName, 2026, 3, 7, 9, 5, 1);
    EXPECT_STREQ(acName, "BrEngine_20260307_090501");
}

}  // namespace
