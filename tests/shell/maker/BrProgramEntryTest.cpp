/*
 * Runs the whole program entry and compares the steps logged in g_kLog, and the leak report
 * collected in m_kOutput, with what is expected. The cases vary the command line, the file
 * cmdline.txt and the point of failure: no application, no window or no renderer. Run returns 0 in
 * each failure case, and the log shows which clean-up steps still took place. The last test covers
 * joining program arguments into one line.
 */
#include "shell/maker/BrProgramEntry.h"

#include "MakerFixture.h"
#include "engine/core/library/NiStaticData.h"
#include "platform/window/WindowTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maker_test {
namespace {

constexpr const char* LEAK_HEADER = "\nTessivar NiRefObject counts:  initial = %u, final = %u. ";

std::string Joined(const std::vector<std::string>& kSteps) {
    std::string kText;
    for (const std::string& kStep : kSteps) kText += (kText.empty() ? "" : " | ") + kStep;
    return kText;
}

class ProgramEntry : public MakerFixture {
protected:
    int Run(const char* pcCommandLine = "") { return BrProgramEntry(pcCommandLine, platform::kShowNormal); }
    // Returns the first log entry that begins with StartUp, which carries the options as the
    // application saw them; rfind from position 0 tests the prefix alone.
    std::string StartUpLine() const {
        for (const std::string& kStep : g_kLog) {
            if (kStep.rfind("StartUp", 0) == 0) return kStep;
        }
        return "no StartUp";
    }
    static std::string LeakHeader(unsigned int uiInitial, unsigned int uiFinal) {
        char acText[256];
        std::snprintf(acText, sizeof(acText), LEAK_HEADER, uiInitial, uiFinal);
        return acText;
    }
};

TEST_F(ProgramEntry, RunsTheStepsInOrderAndReportsNoLeaks) {
    const unsigned int uiCount = NiRefObject::LiveObjectCount();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Joined(g_kLog), "PreInitialise engine=0 | Create | StartUp full=0 dialog=1 nvperf=0 commandline=0 | "
                              "DrawBlankFrame | StartGame | ShutDown | StopGame | ~Application | ReleaseStatics");
    const unsigned int uiFinal = NiRefObject::LiveObjectCount();
    // Not an equality: the engine's shut-down may also release objects that earlier tests left
    // alive, which lowers the count.
    EXPECT_LE(uiFinal, uiCount);
    EXPECT_NE(m_kOutput.find(LeakHeader(uiCount, uiFinal) + "Application has no object leaks.\n\n"), std::string::npos)
        << m_kOutput;
    EXPECT_FALSE(NiStaticData::AreSystemServicesStarted());
    EXPECT_EQ(NiCommandLine::GetGlobal(), nullptr);
    EXPECT_EQ(NiApplication::GetApplication(), nullptr);
}

TEST_F(ProgramEntry, ReportsObjectsAliveAfterTheEngineShutDownAsLeaks) {
    // A first run lets the engine's shut-down release what earlier tests left behind.
    Run();
    // Drops the first run's report, so that the search below can match the second one only.
    m_kOutput.clear();
    m_kGame.m_bLeakOne = true;
    const unsigned int uiCount = NiRefObject::LiveObjectCount();
    Run();
    EXPECT_NE(m_kOutput.find(LeakHeader(uiCount, uiCount + 1) + "Application is leaking 1 objects\n\n"),
              std::string::npos)
        << m_kOutput;
    // The report counted one object too many, yet the count is back by now: the leaked object is
    // released after the report.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiCount);
}

TEST_F(ProgramEntry, CommandLineFileOfTwoLinesSetsBothOptions) {
    m_kDir.WriteFile("cmdline.txt", "-full\r\n-nvperf\n");
    // The file replaces the real command line, so -refrast is not used. The line break between the
    // two options becomes blanks, which keeps them apart.
    Run("-refrast");
    EXPECT_EQ(StartUpLine(), "StartUp full=1 dialog=0 nvperf=1 commandline=1");
}

TEST_F(ProgramEntry, EmptyCommandLineFileLeavesNoCommandLineAndIgnoresTheRealOne) {
    m_kDir.WriteFile("cmdline.txt", "");
    // The file's presence decides, not its content: even an empty one keeps the real options out.
    Run("-full -nvperf");
    EXPECT_EQ(StartUpLine(), "StartUp full=0 dialog=1 nvperf=0 commandline=0");
}

TEST_F(ProgramEntry, WithoutTheFileTheRealCommandLineIsUsed) {
    Run("-nvperf \"my file.nif\"");
    EXPECT_EQ(StartUpLine(), "StartUp full=0 dialog=1 nvperf=1 commandline=1");
}

TEST_F(ProgramEntry, CommandLineFileGivesItsFirst1023BytesWithLineBreaksAsBlanks) {
    std::string kContent = "-full\r\n";
    kContent += std::string(1100, 'x');
    m_kDir.WriteFile("cmdline.txt", kContent);
    char acText[2048];
    ASSERT_TRUE(BrReadCommandLineFile(acText, sizeof(acText)));
    // The line break's two bytes become two blanks, so the first 7 bytes stay 7 and 1023 - 7 =
    // 1016 x's follow. The buffer holds 2048, so the limit is the function's own.
    EXPECT_EQ(std::string(acText), "-full  " + std::string(1023 - 7, 'x'));

    // The bare name works because the tests run with m_kDir as the working directory.
    std::remove("cmdline.txt");
    EXPECT_FALSE(BrReadCommandLineFile(acText, sizeof(acText)));
}

TEST_F(ProgramEntry, NoApplicationShutsTheEngineDownWithoutAWindow) {
    m_kGame.m_bRefuse = true;
    m_kDir.WriteFile("cmdline.txt", "-full");
    EXPECT_EQ(Run(), 0);
    // Nothing is logged after Create: without an application there is no window, no ShutDown step
    // and, as checked below, no leak report.
    EXPECT_EQ(Joined(g_kLog), "PreInitialise engine=0 | Create");
    EXPECT_FALSE(NiStaticData::AreSystemServicesStarted());
    EXPECT_EQ(NiCommandLine::GetGlobal(), nullptr);
    EXPECT_EQ(m_kOutput.find("NiRefObject counts"), std::string::npos);
}

TEST_F(ProgramEntry, FailedStartUpStillShutsDownDeletesAndReports) {
    TestApplication::s_bRealRenderer = true;
    const unsigned int uiCount = NiRefObject::LiveObjectCount();
    EXPECT_EQ(Run(), 0);
    // StopGame runs although StartGame never did, so an application's StopGame must cope with a
    // game that was not started.
    EXPECT_EQ(Joined(g_kLog), "PreInitialise engine=0 | Create | StartUp full=0 dialog=1 nvperf=0 commandline=0 | "
                              "Message NiApplication Error: DX9 Renderer Creation Failed | ShutDown | StopGame | "
                              "~Application | ReleaseStatics");
    EXPECT_NE(m_kOutput.find(LeakHeader(uiCount, uiCount) + "Application has no object leaks.\n\n"), std::string::npos);
}

TEST_F(ProgramEntry, ReportsAMissingWindowAndGoesOnToShutDown) {
    // SDL cannot start video with an unknown driver, so no window is made and StartUp is missing
    // from the log, while the shut-down steps remain.
    m_kEnvironment.Set("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_EQ(Run(), 0);
    std::string kExpected = "PreInitialise engine=0 | Create | Message NiApplication Error: ";
    kExpected += BR_NO_WINDOW_TEXT;
    kExpected += " | ShutDown | StopGame | ~Application | ReleaseStatics";
    EXPECT_EQ(Joined(g_kLog), kExpected);
    EXPECT_NE(m_kOutput.find("Application has no object leaks.\n\n"), std::string::npos);
}

TEST(ProgramArguments, JoinedByBlanksQuotingThoseWithBlanks) {
    struct Case {
        std::vector<const char*> kArgs;
        const char* pcLine;
    };
    // An argument is quoted when it holds a blank or a tab, and others stay bare. In the empty
    // case the count is 0 and the array pointer may be null, so it must not be read.
    const Case akCases[] = {
        {{}, ""},
        {{"-full"}, "-full"},
        {{"-full", "-nvperf"}, "-full -nvperf"},
        {{"my file.nif", "-full"}, "\"my file.nif\" -full"},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const Case& kCase : akCases) {
        EXPECT_EQ(BrJoinArguments(static_cast<int>(kCase.kArgs.size()), kCase.kArgs.data()), kCase.pcLine);
    }
}

}  // namespace
}  // namespace maker_test
