/*
 * Checks how a command line is cut into arguments and how each argument is handed out once. The
 * table cases put a list of requests to one line object through Ask, so an earlier request changes
 * what a later one finds. The single tests cover refused and failed lookups, slot numbers and the
 * process-wide line. That line is shared state behind GetGlobal, replaced by SetCommandLine and
 * removed by an empty text or DeleteGlobal.
 */
#include "shell/app/NiCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one command line hands out, asked in the order given: "-x" asks for option x,
// "file" for the next file name.
struct CommandLineCase {
    const char* m_pcName;
    const char* m_pcText;
    std::vector<std::string> m_kAsks;
    std::vector<std::string> m_kAnswers;  // the slot found, or the file name; "none" when nothing
};

// Slot 0 can stand for "nothing found" in both lookups because it is never matched. The + 1 skips
// the option mark, so the request "-" asks for the option with an empty name.
std::string Ask(NiCommandLine& kLine, const std::string& kAsk) {
    if (kAsk == "file") {
        char acName[256];
        const std::int32_t iSlot = kLine.Filename(acName, sizeof(acName));
        return iSlot == 0 ? "none" : std::string(acName);
    }
    bool bFound = false;
    const std::int32_t iSlot = kLine.Option(kAsk.c_str() + 1, bFound);
    EXPECT_EQ(bFound, iSlot != 0);
    return iSlot == 0 ? "none" : std::to_string(iSlot);
}

class CommandLineCases : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineCases, HandsOutEachArgumentOnce) {
    const CommandLineCase& kCase = GetParam();
    NiCommandLine kLine(kCase.m_pcText);
    std::vector<std::string> kAnswers;
    // Order matters here, since a found argument is used up: "-full" asked twice gives slot 1 and
    // then "none".
    for (const std::string& kAsk : kCase.m_kAsks) kAnswers.push_back(Ask(kLine, kAsk));
    EXPECT_EQ(kAnswers, kCase.m_kAnswers);
}

// Slots count from 1 over options and file names together: in "  a.nif\t\t-x   b.nif " the option
// -x is slot 2 because a.nif took slot 1. The last argument supplies the test names, which
// GoogleTest requires to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    NiCommandLine, CommandLineCases,
    ::testing::Values(
        CommandLineCase{"QuotedFileNameKeepsItsBlanks", "\"my file.nif\" -full", {"file", "-full", "file"},
                        {"my file.nif", "2", "none"}},
        CommandLineCase{"OptionsAreCaseSensitive", "-Full", {"-full", "-Full"}, {"none", "1"}},
        CommandLineCase{"SwVertexIsLeftWhenOnlyRefrastIsAsked", "-refrast -swvertex", {"-refrast", "file"},
                        {"1", "none"}},
        CommandLineCase{"AnOptionAskedTwiceIsFoundOnce", "-full -nvperf", {"-full", "-full", "-nvperf"},
                        {"1", "none", "2"}},
        CommandLineCase{"TheSameOptionWrittenTwiceIsFoundTwice", "-full -full", {"-full", "-full", "-full"},
                        {"1", "2", "none"}},
        CommandLineCase{"CarriageReturnsAndLineFeedsSeparateArguments", "-full\r\n-nvperf\r\nlevel.xml\n",
                        {"-nvperf", "-full", "file"}, {"2", "1", "level.xml"}},
        CommandLineCase{"TabsAndRunsOfBlanksSeparateArguments", "  a.nif\t\t-x   b.nif ", {"file", "-x", "file", "file"},
                        {"a.nif", "2", "b.nif", "none"}},
        CommandLineCase{"AnUnclosedQuoteRunsToTheEnd", "-a \"x y", {"file", "-a"}, {"x y", "1"}},
        CommandLineCase{"TheOptionMarkAloneIsNoFileName", "- -", {"file", "-"}, {"none", "1"}}),
    [](const ::testing::TestParamInfo<CommandLineCase>& kInfo) { return std::string(kInfo.param.m_pcName); });

TEST(NiCommandLine, AFileNameLongerThanTheBufferIsRefusedAndStaysFree) {
    NiCommandLine kLine("abcdefgh");
    // The old contents serve as a marker: a refused lookup must not write even a part of the name.
    char acSmall[8] = "unused";
    EXPECT_EQ(kLine.Filename(acSmall, sizeof(acSmall)), 0) << "eight characters and a terminator need 9";
    EXPECT_STREQ(acSmall, "unused");
    EXPECT_STREQ(kLine.GetLastFailure(), "filename not found");
    char acLarge[9];
    // The refusal did not use the argument up, so a buffer of exactly 9 bytes still gets it.
    EXPECT_EQ(kLine.Filename(acLarge, sizeof(acLarge)), 1);
    EXPECT_STREQ(acLarge, "abcdefgh");
}

TEST(NiCommandLine, FailedLookupsLeaveTheirMessage) {
    NiCommandLine kLine("-full");
    bool bFound = false;
    EXPECT_EQ(kLine.Option("nvperf", bFound), 0);
    EXPECT_FALSE(bFound);
    EXPECT_STREQ(kLine.GetLastFailure(), "option not found");
    char acName[16];
    // The option is still unused at this point, but it is not given out as a file name.
    EXPECT_EQ(kLine.Filename(acName, sizeof(acName)), 0);
    EXPECT_STREQ(kLine.GetLastFailure(), "filename not found");
}

TEST(NiCommandLine, SlotZeroIsTheTextAndIsNeverMatched) {
    NiCommandLine kLine("-a b");
    // Slot 0 is included, so two arguments count as 3. A text that is empty or null counts as 0
    // and not as 1.
    EXPECT_EQ(kLine.GetArgumentCount(), 3);
    EXPECT_EQ(kLine.GetArgument(0), nullptr);
    EXPECT_STREQ(kLine.GetArgument(1), "-a");
    EXPECT_STREQ(kLine.GetArgument(2), "b");
    EXPECT_EQ(NiCommandLine("").GetArgumentCount(), 0);
    EXPECT_EQ(NiCommandLine(nullptr).GetArgumentCount(), 0);
}

TEST(NiCommandLine, AnEmptyTextLeavesNoProcessCommandLine) {
    // A line is set first so that the empty text has something to take away.
    ASSERT_NE(SetCommandLine("-full"), nullptr);
    EXPECT_NE(NiCommandLine::GetGlobal(), nullptr);
    EXPECT_EQ(SetCommandLine(""), nullptr);
    EXPECT_EQ(NiCommandLine::GetGlobal(), nullptr);
    EXPECT_EQ(SetCommandLine(nullptr), nullptr);
    EXPECT_EQ(NiCommandLine::GetGlobal(), nullptr);
}

// A command line made again from one of its own arguments (a quoted command line passed on
// whole) reads that argument before the old line goes.
TEST(NiCommandLine, ALineMadeFromItsOwnArgumentKeepsIt) {
    ASSERT_NE(SetCommandLine("-run \"-full game.sav\""), nullptr);
    NiCommandLine* pkLine = SetCommandLine(NiCommandLine::GetGlobal()->GetArgument(2));
    ASSERT_NE(pkLine, nullptr);
    EXPECT_EQ(NiCommandLine::GetGlobal(), pkLine);
    // The quotes kept the blank inside argument 2. Read as a line of its own, that text is split
    // at the blank into two arguments, and slot 0 makes three.
    ASSERT_EQ(pkLine->GetArgumentCount(), 3);
    EXPECT_STREQ(pkLine->GetArgument(1), "-full");
    EXPECT_STREQ(pkLine->GetArgument(2), "game.sav");
    // Leaves no process-wide line behind for tests that run later.
    NiCommandLine::DeleteGlobal();
}

}  // namespace
