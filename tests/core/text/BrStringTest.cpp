/*
 * Exercises the narrow and wide strings, the printf-like formatter and the fixed-size text
 * buffers. The string tests run over two allocators: one that shares a block between texts equal
 * but for letter case, and one that gives each string its own copy, so equality is tested both
 * where pointers match and where letters must be compared. Block counts from the allocators show
 * that strings give back what they take. The formatter and buffer tests use no allocator of their
 * own and check cutting, padding and terminators against exact results.
 */
#include "core/memory/BrHeapAllocator.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"
#include "core/text/BrFormat.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The game's arrangement: an interning heap behind (8, 61), a plain pool behind (8, 3).
class StringTest : public ::testing::Test {
protected:
    // The slots and the default slot numbers are process-wide, so they are set anew for each test
    // and the destructor empties the slots.
    StringTest() {
        BrMemoryManager::Get()->SetAllocator(8, 61, &m_kHeap);
        BrMemoryManager::Get()->SetAllocator(8, 3, &m_kPool);
        BrString::SetDefaultAllocator(8, 61);
        BrWString::SetDefaultAllocator(8, 61);
    }
    ~StringTest() override {
        // The shared defaults are let go first, while both allocators are still in their slots;
        // the allocators and their memory are members and go only after this body has run.
        BrString::ReleaseDefault();
        BrWString::ReleaseDefault();
        BrMemoryManager::Get()->SetAllocator(8, 61, nullptr);
        BrMemoryManager::Get()->SetAllocator(8, 3, nullptr);
    }

    // Memory is declared before the allocator that runs in it: members are built in this order and
    // destroyed in reverse, so the allocator does not outlive its memory.
    std::unique_ptr<unsigned char[]> m_pucHeap{new unsigned char[256 * 1024]};
    BrHeapAllocator m_kHeap{m_pucHeap.get() + 16, 256 * 1024 - 16, "StringPool"};
    std::unique_ptr<unsigned char[]> m_pucPool{new unsigned char[256 * 1024]};
    BrPoolAllocator m_kPool{m_pucPool.get() + 16, 256 * 1024 - 16, "TestPool"};
};

TEST_F(StringTest, InternedTextsDifferingInCaseShareOnePointerAndOtherPoolsCompareByLetters) {
    BrString kA("Waiting Room");
    BrString kB("WAITING ROOM");
    // Both strings hold one block, so kB reads "Waiting Room", the spelling that came first.
    EXPECT_EQ(kA.GetText(), kB.GetText());
    EXPECT_TRUE(kA.EqualsString(kB));
    BrString kPooled(8, 3, "waiting room");
    EXPECT_NE(kPooled.GetText(), kA.GetText());
    EXPECT_TRUE(kPooled.EqualsString(kA));
    EXPECT_TRUE(kA.Equals("waiting ROOM"));
    EXPECT_TRUE(kA.NotEquals("waiting room!"));
    // These two bytes differ by 0x20, just as a capital and its small letter do, yet stay
    // different.
    EXPECT_FALSE(BrString("\xC9").Equals("\xE9"));  // only A-Z fold
}

TEST_F(StringTest, EmptyAndNullTextsShareTheEmptyText) {
    BrString kDefault;
    BrString kFromEmpty("");
    BrString kAssigned("x");
    kAssigned.Assign(nullptr);
    for (const BrString* pkString : {&kDefault, &kFromEmpty, &kAssigned}) {
        EXPECT_EQ(pkString->GetLength(), 0u);
        EXPECT_EQ(pkString->GetText(), BrString::GetSharedEmpty());
        // A null text compares as the empty text.
        EXPECT_TRUE(pkString->Equals(nullptr));
    }
    EXPECT_FALSE(BrString("x").Equals(nullptr));
    EXPECT_TRUE(BrWString().Equals(nullptr));
    EXPECT_FALSE(BrWString(u"x").Equals(nullptr));
}

TEST_F(StringTest, AssigningItsOwnTextChangesNothingAndKeepsTheAllocator) {
    BrString kPooled(8, 3, "Ward");
    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();
    // The source lies in the string's own block, so giving that block back before copying would
    // read freed memory.
    kPooled.Assign(kPooled.GetText());
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
    // One block replaces another, so the count stays the same although the text is longer.
    kPooled.Assign("Surgery");
    EXPECT_EQ(kPooled.GetAllocator(), &m_kPool);
    EXPECT_STREQ(kPooled.GetText(), "Surgery");
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
    // A copy moves to the default slot.
    BrString kCopy(kPooled);
    EXPECT_EQ(kCopy.GetAllocator(), &m_kHeap);
    EXPECT_STREQ(kCopy.GetText(), "Surgery");
    // The same for a wide string whose default slot keeps separate copies.
    BrWString::SetDefaultAllocator(8, 3);
    {
        BrWString kWide(u"Ward");
        const char16_t* pcText = kWide.GetText();
        const std::uint32_t uiWideAllocations = m_kPool.GetAllocationCount();
        kWide.Assign(kWide.GetText());
        EXPECT_EQ(kWide.GetText(), pcText);
        EXPECT_EQ(m_kPool.GetAllocationCount(), uiWideAllocations);
    }
    BrWString::SetDefaultAllocator(8, 61);
}

TEST_F(StringTest, ReleasesEveryCopyItTook) {
    // Taken before the inner scope, whose end destroys all the strings. Copying, assigning,
    // formatting and converting from narrow text must each give back the block they replace, or
    // the counts differ.
    const std::uint32_t uiBefore = m_kHeap.GetAllocationCount();
    {
        BrString kA("Pharmacy");
        BrString kB(kA);
        BrString kC;
        kC = kA;
        kC.Assign("GP Office");
        kA.Format("%s %d", "Room", 3);
        BrWString kW(u"Staff Room");
        BrWString kW2(kW);
        kW2.AssignNarrow("Caf\xE9");
    }
    EXPECT_EQ(m_kHeap.GetAllocationCount(), uiBefore);
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

TEST_F(StringTest, ATextThatFoundNoRoomReadsEmptyAndComparesAsEmpty) {
    // Twice the size of the heap, so the allocation has to fail.
    const std::string kHuge(512 * 1024, 'x');
    BrString kNoRoom(kHuge.c_str());
    EXPECT_EQ(kNoRoom.GetLength(), 0u);
    EXPECT_STREQ(kNoRoom.GetText(), "");
    struct Case {
        const char* m_pcOther;
        bool m_bEqual;
    };
    // The huge text finds no room for the second string either, so the two compare equal as empty
    // texts, not by what they were given.
    for (const Case& kCase : {Case{nullptr, true}, Case{"", true}, Case{kHuge.c_str(), true}, Case{"x", false}}) {
        const BrString kOther(kCase.m_pcOther);
        EXPECT_EQ(kNoRoom.EqualsString(kOther), kCase.m_bEqual) << (kCase.m_pcOther == nullptr ? "null" : kCase.m_pcOther[0] == 'x' ? "x..." : "empty");
        EXPECT_EQ(kOther.EqualsString(kNoRoom), kCase.m_bEqual);
    }
}

TEST_F(StringTest, StringsOfAPoolThatKeepsSeparateCopiesCompareByTheirLetters) {
    const BrString kA(8, 3, "Ward");
    const BrString kB(8, 3, "WARD");
    ASSERT_NE(kA.GetText(), kB.GetText());
    EXPECT_TRUE(kA.EqualsString(kB));
    EXPECT_FALSE(kA.NotEqualsString(kB));
    // This one differs only in length, the next only in a middle letter.
    EXPECT_FALSE(kA.EqualsString(BrString(8, 3, "Wards")));
    EXPECT_FALSE(kA.EqualsString(BrString(8, 3, "Word")));
}

// Only the letters A to Z fold: the first and last of them match their small letters, and the
// characters just outside them ('@', '[', and their small counterparts '`', '{') match only
// themselves.
TEST_F(StringTest, ComparisonsFoldTheCaseOfAToZAndOfNothingNextToThem) {
    const struct {
        const char* m_pcA;
        const char* m_pcB;
        bool m_bEqual;
    } akCases[] = {
        {"Zebra", "zEBRA", true}, {"ALPHA", "alpha", true}, {"@", "`", false}, {"[", "{", false},
        {"Ward Z", "WARD z", true}, {"Ward", "Wards", false},
    };
    for (const auto& kCase : akCases) {
        const std::string kA(kCase.m_pcA);
        // Each char becomes one char16_t, which is right only because the table holds plain ASCII.
        const std::u16string kWideA(kA.begin(), kA.end());
        const std::string kB(kCase.m_pcB);
        const std::u16string kWideB(kB.begin(), kB.end());
        EXPECT_EQ(BrString(8, 3, kCase.m_pcA).Equals(kCase.m_pcB), kCase.m_bEqual) << kA << " / " << kB;
        EXPECT_EQ(BrString(8, 3, kCase.m_pcA).EqualsString(BrString(8, 3, kCase.m_pcB)), kCase.m_bEqual) << kA;
        // Contains can stand in for equality here because no second text in the table is shorter
        // than the first.
        EXPECT_EQ(BrString(kCase.m_pcA).Contains(kCase.m_pcB), kCase.m_bEqual) << kA << " / " << kB;
        EXPECT_EQ(BrWString(kWideA.c_str()).Equals(kWideB.c_str()), kCase.m_bEqual) << kA << " / " << kB;
        EXPECT_EQ(BrWString(kWideA.c_str()).EqualsString(BrWString(kWideB.c_str())), kCase.m_bEqual) << kA;
    }
}

TEST_F(StringTest, ContainsIgnoresCaseAndHandlesLongAndEmptyNeedles) {
    BrString kText("Diagnosis Ward");
    EXPECT_TRUE(kText.Contains("WARD"));
    EXPECT_TRUE(kText.Contains("diag"));
    EXPECT_TRUE(kText.Contains(""));
    // One character longer than the text, so it fits at no starting place.
    EXPECT_FALSE(kText.Contains("Diagnosis Wards"));
    EXPECT_FALSE(kText.Contains("xray"));
}

TEST_F(StringTest, FormatsIntoTheStringWithTheProgramsConventions) {
    BrString kText;
    // In a narrow format %s takes narrow text and %S wide text; in a wide format, as further down,
    // the two change places.
    kText.Format("%s\\%S\\Save%u.sav", "C:/Users", u"Player", 3u);
    EXPECT_STREQ(kText.GetText(), "C:/Users\\Player\\Save3.sav");
    std::string kLong(1500, 'a');
    kText.Format("%s", kLong.c_str());
    // Format cuts the result at 1023 characters instead of growing to the 1500 asked for.
    EXPECT_EQ(kText.GetLength(), 1023u);
    BrString kWide;
    kWide.AssignWide(u"Caf\u00E9 \u4E2D");
    // U+00E9 becomes the single byte 0xE9, while U+4E2D has no byte and becomes '?'.
    EXPECT_STREQ(kWide.GetText(), "Caf\xE9 ?");
    // U+0085 has no place in the code page even though it lies below U+0100.
    kWide.AssignWide(u"\u0085\u00E9");
    EXPECT_STREQ(kWide.GetText(), "?\xE9");
}

TEST_F(StringTest, WideStringsCompareByPointerLengthThenLetters) {
    BrWString kA(u"Nurse");
    BrWString kB(u"NURSE");
    EXPECT_EQ(kA.GetText(), kB.GetText());
    EXPECT_TRUE(kA.EqualsString(kB));
    EXPECT_FALSE(kA.EqualsString(BrWString(u"Nurses")));
    EXPECT_TRUE(kA.Equals(u"nUrSe"));
    BrWString kEmpty;
    BrWString kNull(u"x");
    kNull.Assign(nullptr);
    EXPECT_EQ(kEmpty.GetText(), BrWString::GetSharedEmpty());
    EXPECT_EQ(kNull.GetText(), BrWString::GetSharedEmpty());
    EXPECT_EQ(kNull.GetLength(), 0u);
    BrWString kFormatted;
    kFormatted.Format(u"%s has %d patients, %S", u"Ward", 12, "narrow");
    EXPECT_EQ(std::u16string(kFormatted.GetText()), u"Ward has 12 patients, narrow");
}

TEST_F(StringTest, WideTextsShareABlockOnlyWhenTheyDifferInTheCaseOfAToZAlone) {
    struct Case {
        const char16_t* m_pcFirst;
        const char16_t* m_pcSecond;
        bool m_bSame;
    };
    // U+0141/U+0161, U+4100/U+6100 and U+0152/U+0172 differ in one byte by 0x20, as A and a do.
    for (const Case& kCase : {Case{u"\u0141ukasz", u"\u0161ukasz", false}, Case{u"\u4100", u"\u6100", false},
                              Case{u"C\u0152ur", u"C\u0172ur", false}, Case{u"Nurse", u"NURSE", true}}) {
        // Both orders of release are tried, since the text that is left must stay intact whichever
        // goes first.
        for (const bool bFirstGoesFirst : {true, false}) {
            const std::uint32_t uiCopies = m_kHeap.GetSharedCopyCount();
            const std::uint32_t uiBlocks = m_kHeap.GetAllocationCount();
            {
                // Held by pointer so that one can be destroyed while the other lives on.
                auto pkFirst = std::make_unique<BrWString>(kCase.m_pcFirst);
                auto pkSecond = std::make_unique<BrWString>(kCase.m_pcSecond);
                EXPECT_EQ(pkFirst->GetText() == pkSecond->GetText(), kCase.m_bSame);
                EXPECT_EQ(pkSecond->EqualsString(*pkFirst), kCase.m_bSame);
                // Only separate blocks keep their own spelling; with a shared one the second reads
                // "Nurse" although it was given "NURSE".
                if (!kCase.m_bSame) {
                    EXPECT_EQ(std::u16string(pkSecond->GetText()), kCase.m_pcSecond);
                }
                (bFirstGoesFirst ? pkFirst : pkSecond).reset();
                // Taken while one of the two is gone and the other still holds its block, so
                // bookkeeping spoilt by the release would show here or in the counts below.
                BrWString kAgain(kCase.m_pcSecond);
                EXPECT_TRUE(kAgain.EqualsString(BrWString(kCase.m_pcSecond)));
            }
            EXPECT_EQ(m_kHeap.GetSharedCopyCount(), uiCopies);
            EXPECT_EQ(m_kHeap.GetAllocationCount(), uiBlocks);
            EXPECT_TRUE(m_kHeap.CheckConsistency());
        }
    }
}

TEST(BrFormat, FollowsTheProgramsWidthConventionsAndNeverOverflows) {
    char acNarrow[64];
    // 4294967297 is 2^32 + 1, which would print as 1 if the argument were read as 32 bits.
    BrFormat(acNarrow, sizeof(acNarrow), "%I64u|%I64i|%5.2f|%-4d|%04X|%c%C|%%|%hs", 4294967297ull, -5ll, 3.14159, 7,
             255u, 'a', u'b', "hs");
    EXPECT_STREQ(acNarrow, "4294967297|-5| 3.14|7   |00FF|ab|%|hs");
    char16_t acWide[64];
    // %hs stays narrow in both kinds of format, while %s, %S, %c and %C change width with the
    // format they stand in.
    BrFormat(acWide, 64, u"%s/%S/%ls/%hs/%c/%C/%x", u"w", "n", u"l", "h", u'c', 'C', 0xABu);
    EXPECT_EQ(std::u16string(acWide), u"w/n/l/h/c/C/ab");
    char acSmall[8];
    // The return value is the full length, 10, though 7 characters and the terminator are all that
    // fit.
    EXPECT_EQ(BrFormat(acSmall, sizeof(acSmall), "%s", "0123456789"), 10);
    EXPECT_STREQ(acSmall, "0123456");
    // Neither %n nor the unknown %q may take an argument, as none is passed; both are written out
    // as they stand.
    BrFormat(acSmall, sizeof(acSmall), "%n%q");
    EXPECT_STREQ(acSmall, "%n%q");
}

TEST(BrFormat, TakesANegativeStarPrecisionAsNoneGiven) {
    struct Case {
        const char* m_pcFormat;
        int m_iPrecision;
        double m_dValue;
        const char* m_pcExpected;
    };
    // Without a precision %f and %e give six decimals, hence the zeros; the last case shows that a
    // positive one still counts.
    const Case akCases[] = {
        {"%.*f", -1, 1.5, "1.500000"},
        {"%.*e", -3, 250.0, "2.500000e+02"},
        {"%.*f", 2, 1.5, "1.50"},
    };
    for (const Case& kCase : akCases) {
        char acNarrow[64];
        BrFormat(acNarrow, sizeof(acNarrow), kCase.m_pcFormat, kCase.m_iPrecision, kCase.m_dValue);
        EXPECT_STREQ(acNarrow, kCase.m_pcExpected) << kCase.m_pcFormat << " " << kCase.m_iPrecision;
    }
    char acNarrow[16];
    // An explicit precision of 0 would print the value 0 as nothing, so "[0]" shows that none was
    // applied.
    BrFormat(acNarrow, sizeof(acNarrow), "[%.*d]", -1, 0);
    EXPECT_STREQ(acNarrow, "[0]");
}

TEST(BrFormat, HoldsAPrecisionTooLargeForAnIntAtTheLargestOne) {
    // The cases include both sides of the bound: 2147483647 is the largest int, and 2147483648
    // would turn negative if wrapped.
    struct Case {
        const char* m_pcFormat;
        const char* m_pcText;
        const char* m_pcExpected;
    };
    // 4294967299 is 2^32 + 3: wrapped round, it would cut the text to three characters.
    const Case akCases[] = {
        {"[%.4294967299s]", "abcdef", "[abcdef]"},
        {"[%.99999999999s]", "abc", "[abc]"},
        {"[%.2147483647s]", "ab", "[ab]"},
        {"[%.2147483648s]", "ab", "[ab]"},
    };
    for (const Case& kCase : akCases) {
        char acNarrow[32];
        const int iNeeded = BrFormat(acNarrow, sizeof(acNarrow), kCase.m_pcFormat, kCase.m_pcText);
        EXPECT_STREQ(acNarrow, kCase.m_pcExpected) << kCase.m_pcFormat;
        EXPECT_EQ(iNeeded, static_cast<int>(std::string(kCase.m_pcExpected).size())) << kCase.m_pcFormat;
    }
}

TEST(BrFormat, PadsPointersToTheWidthAndSideAsked) {
    void* pvPointer = reinterpret_cast<void*>(std::uintptr_t(0x1234));
    char acBare[32];
    // How a bare pointer looks is left to the formatter, so the test asks it first and then checks
    // only the padding around it.
    BrFormat(acBare, sizeof(acBare), "%p", pvPointer);
    const std::string kBare(acBare);
    // Guards the subtraction below, which is unsigned and would wrap for a longer text.
    ASSERT_LT(kBare.size(), 20u);
    const std::string kPad(20 - kBare.size(), ' ');
    char acNarrow[64];
    BrFormat(acNarrow, sizeof(acNarrow), "[%20p][%-20p]", pvPointer, pvPointer);
    EXPECT_EQ(std::string(acNarrow), "[" + kPad + kBare + "][" + kBare + kPad + "]");
    char16_t acWide[64];
    BrFormat(acWide, 64, u"[%*p]", 20, pvPointer);
    // Twenty units for the pointer and two brackets; the blank right after the first bracket shows
    // that the pointer stands to the right.
    EXPECT_EQ(std::u16string(acWide).size(), 22u);
    EXPECT_EQ(acWide[1], u' ');
}

TEST(BrFormat, ReadsATextNoFurtherThanItsPrecision) {
    // Fields of fixed length without a terminator, as "%.*s" with a length prints them.
    const std::unique_ptr<char[]> pcNarrow(new char[4]{'W', 'a', 'r', 'd'});
    const std::unique_ptr<char16_t[]> pcWide(new char16_t[4]{u'R', u'o', u'o', u'm'});
    char acNarrow[32];
    // %6.3S takes three of the four letters and then pads to six. Each array has exactly four
    // units, so looking for a terminator would read past it.
    BrFormat(acNarrow, sizeof(acNarrow), "[%.4s][%.*s][%6.3S]", pcNarrow.get(), 2, pcNarrow.get(), pcWide.get());
    EXPECT_STREQ(acNarrow, "[Ward][Wa][   Roo]");
    char16_t acWide[32];
    BrFormat(acWide, 32, u"[%.4s][%-5.4S]", pcWide.get(), pcNarrow.get());
    EXPECT_EQ(std::u16string(acWide), u"[Room][Ward ]");
}

TEST(BrFormat, WritesNumbersWiderThanFiveHundredUnitsWhole) {
    char acNarrow[1024];
    // 599 blanks, the 7 and the bar make 601.
    EXPECT_EQ(BrFormat(acNarrow, sizeof(acNarrow), "%600d|", 7), 601);
    // Built by appending: GCC 12 at -O2 misreads a concatenation of temporaries as an
    // out-of-bounds copy.
    std::string kNarrowExpected(599, ' ');
    kNarrowExpected.append("7|");
    EXPECT_EQ(std::string(acNarrow), kNarrowExpected);
    char16_t acWide[1024];
    // Two digits, 698 blanks and the bar make 701.
    EXPECT_EQ(BrFormat(acWide, 1024, u"%-700u|", 42u), 701);
    std::u16string kWideExpected(u"42");
    kWideExpected.append(698, u' ').append(u"|");
    EXPECT_EQ(std::u16string(acWide), kWideExpected);
}

TEST(BrTextBuffers, CopyAndFormatWithinTheirBuffers) {
    char ac64[64];
    const std::string k63(63, 'x');
    FormatText64(ac64, "%s", k63.c_str());
    EXPECT_EQ(std::string(ac64), k63);
    const std::string k80(80, 'y');
    BrCopyText64(ac64, k80.c_str());
    // Only 63 of the 80 fit, as the terminator needs the last place.
    EXPECT_EQ(std::string(ac64), std::string(63, 'y'));
    char ac256[256];
    FormatText256(ac256, "%d-%s", 5, "five");
    EXPECT_STREQ(ac256, "5-five");
    char acFive[5];
    FormatTextN(acFive, sizeof(acFive), "%d", 123456);
    EXPECT_STREQ(acFive, "1234");
    EXPECT_STREQ(BrCopyString(acFive, sizeof(acFive), "abcdefg"), "abcd");
    EXPECT_STREQ(ClearText64(ac64), "");
    char16_t acW[256];
    FormatWText256(acW, u"%s=%u", u"Count", 9u);
    EXPECT_EQ(std::u16string(acW), u"Count=9");
    char acRawSource[64] = "ab\0cd";
    char acRaw[64];
    // The raw copy does not stop at the terminator, so the 'c' behind it arrives too.
    CopyText64Raw(acRaw, acRawSource);
    EXPECT_EQ(acRaw[3], 'c');
}

// Each bounded copy and format keeps a text of one character less than its buffer whole, and
// never writes past the buffer when the text is longer.
TEST(BrTextBuffers, EveryBoundedFunctionKeepsATextThatFitsWholeAndStaysInsideItsBuffer) {
    // The functions differ in their parameters, so each is wrapped as a plain function pointer
    // that fills a buffer and returns it.
    struct NarrowCase {
        const char* m_pcName;
        std::size_t m_uiSize;
        char* (*m_pfnFill)(char* pcBuffer, const char* pcText);
    };
    const NarrowCase akNarrow[] = {
        {"BrCopyText64", 64, [](char* pcBuffer, const char* pcText) { return BrCopyText64(pcBuffer, pcText); }},
        {"BrCopyText256", 256, [](char* pcBuffer, const char* pcText) { return BrCopyText256(pcBuffer, pcText); }},
        {"FormatText64", 64, [](char* pcBuffer, const char* pcText) { FormatText64(pcBuffer, "%s", pcText); return pcBuffer; }},
        {"FormatText256", 256, [](char* pcBuffer, const char* pcText) { FormatText256(pcBuffer, "%s", pcText); return pcBuffer; }},
        {"BrCopyString", 100, [](char* pcBuffer, const char* pcText) { return BrCopyString(pcBuffer, 100, pcText); }},
        {"FormatTextN", 100, [](char* pcBuffer, const char* pcText) { FormatTextN(pcBuffer, 100, "%s", pcText); return pcBuffer; }},
    };
    for (const NarrowCase& kCase : akNarrow) {
        // One element more than the function may use: the '#' at index m_uiSize is a guard that a
        // write past the end would change.
        std::string kBuffer(kCase.m_uiSize + 1, '#');
        const std::string kFits(kCase.m_uiSize - 1, 'a');
        kCase.m_pfnFill(kBuffer.data(), kFits.c_str());
        EXPECT_EQ(std::string(kBuffer.c_str()), kFits) << kCase.m_pcName;
        const std::string kLonger(kCase.m_uiSize + 40, 'b');
        kCase.m_pfnFill(kBuffer.data(), kLonger.c_str());
        EXPECT_EQ(kBuffer[kCase.m_uiSize], '#') << kCase.m_pcName;
        // Without a terminator inside the buffer the length would run over the guard: 65 for a
        // buffer of 64.
        EXPECT_LT(std::strlen(kBuffer.c_str()), kCase.m_uiSize) << kCase.m_pcName;
    }

    struct WideCase {
        const char* m_pcName;
        std::size_t m_uiSize;
        char16_t* (*m_pfnFill)(char16_t* pcBuffer, const char16_t* pcText);
    };
    const WideCase akWide[] = {
        {"BrCopyWText256", 256, [](char16_t* pcBuffer, const char16_t* pcText) { return BrCopyWText256(pcBuffer, pcText); }},
        {"FormatWText256", 256,
         [](char16_t* pcBuffer, const char16_t* pcText) { FormatWText256(pcBuffer, u"%s", pcText); return pcBuffer; }},
        {"FormatWTextN", 100,
         [](char16_t* pcBuffer, const char16_t* pcText) { FormatWTextN(pcBuffer, 100, u"%s", pcText); return pcBuffer; }},
    };
    for (const WideCase& kCase : akWide) {
        // Sizes and indexes here count char16_t units, not bytes.
        std::u16string kBuffer(kCase.m_uiSize + 1, u'#');
        const std::u16string kFits(kCase.m_uiSize - 1, u'a');
        kCase.m_pfnFill(kBuffer.data(), kFits.c_str());
        EXPECT_EQ(std::u16string(kBuffer.c_str()), kFits) << kCase.m_pcName;
        const std::u16string kLonger(kCase.m_uiSize + 40, u'b');
        kCase.m_pfnFill(kBuffer.data(), kLonger.c_str());
        EXPECT_EQ(kBuffer[kCase.m_uiSize], u'#') << kCase.m_pcName;
        EXPECT_LT(std::u16string(kBuffer.c_str()).size(), kCase.m_uiSize) << kCase.m_pcName;
    }
    char16_t acCleared[256] = {u'x', u'y'};
    EXPECT_EQ(ClearWText256(acCleared)[0], u'\0');
}

}  // namespace
