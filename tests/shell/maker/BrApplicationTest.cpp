/*
 * Checks the maker's application against a recording renderer: which services exist when, which
 * renderer calls a frame makes and in what order, how time and key messages travel, and how the
 * documents folder is made. The MakerApplication tests go through BrStartUp, window creation and
 * StartUp, mostly by way of Start, and compare the renderer's call list and g_kLog with expected
 * sequences. Listeners that write into that same call list make event raises comparable with
 * draws. The folder tests need no application and use MakerFixture directly.
 */
#include "shell/maker/BrApplication.h"

#include "MakerFixture.h"
#include "core/debug/BrDebugLines.h"
#include "core/debug/BrDebugScreen.h"
#include "core/documents/BrDocumentReader.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/events/BrKeyCharSource.h"
#include "core/logging/BrLogManager.h"
#include "core/memory/BrMemoryManager.h"
#include "engine/core/math/NiRgba.h"
#include "platform/PlatformSdl.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/WindowClassRegistry.h"
#include "shell/app/NiApplicationWindow.h"
#include "shell/maker/BrStartUp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace maker_test {
namespace {

// Writes each raise into the renderer's call log, so that it shows among the draws.
class RendererNote : public BrListener {
public:
    RendererNote(test_support::RecordingRenderer* pkRenderer, const char* pcName)
        : m_pkRenderer(pkRenderer), m_pcName(pcName) {}
    void OnEvent(BrEventSource*) override { m_pkRenderer->Record(m_pcName); }

private:
    test_support::RecordingRenderer* m_pkRenderer;
    const char* m_pcName;
};

// Keeps the characters in order of arrival. OnEvent casts without a check, so this listener may be
// added to a BrKeyCharSource only.
class KeyCharNote : public BrListener {
public:
    std::vector<char16_t> m_kCharacters;
    void OnEvent(BrEventSource* pkSource) override {
        m_kCharacters.push_back(static_cast<BrKeyCharSource*>(pkSource)->GetCharacter());
    }
};

// Positions of the calls in order; -1 for one missing.
std::vector<int> Positions(const std::vector<std::string>& kCalls, const std::vector<std::string>& kWanted) {
    // Each search resumes after the previous match, so names that are all found are also in the
    // wanted order. A missing name leaves the starting point alone: for calls A, B, A the wanted
    // B, A gives 1, 2, while A, C, B gives 0, -1, 1.
    std::vector<int> kFound;
    std::size_t uiFrom = 0;
    for (const std::string& kName : kWanted) {
        int iAt = -1;
        for (std::size_t i = uiFrom; i < kCalls.size(); ++i) {
            if (kCalls[i] == kName) {
                iAt = static_cast<int>(i);
                uiFrom = i + 1;
                break;
            }
        }
        kFound.push_back(iAt);
    }
    return kFound;
}

// Copies the calls made from index uiFrom on. uiFrom is a size taken earlier from the same list,
// so it must not exceed the present size; when equal, the result is empty.
std::vector<std::string> Since(const std::vector<std::string>& kCalls, std::size_t uiFrom) {
    return {kCalls.begin() + static_cast<std::ptrdiff_t>(uiFrom), kCalls.end()};
}

class MakerApplication : public MakerFixture {
protected:
    void SetUp() override {
        MakerFixture::SetUp();
        ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));
        ASSERT_TRUE(NiApplicationWindow::RegisterApplicationClass());
        // The flag is static and would otherwise carry over from an earlier test.
        TestApplication::s_bQuitInStartGame = false;
    }

    void TearDown() override {
        // Null when BrStartUp refused or when the test has deleted the application itself; a test
        // that does so must also clear the pointer.
        if (m_pkApp) {
            m_pkApp->ShutDown();
            delete m_pkApp;
        }
        if (platform::IsAppWindow(m_hMain)) platform::DestroyAppWindow(m_hMain);
        platform::WindowMessage kMessage;
        // Empties the message queue, so that messages left by this test's window are not picked up
        // by the next test.
        while (platform::PeekWindowMessage(&kMessage, true)) {
        }
        EXPECT_TRUE(platform::UnregisterWindowClass(NiApplicationWindow::CLASS_NAME));
        platform::ReleaseSdl(platform::kSdlVideo);
        BrDocumentReader::SetBrxMode(false);
        MakerFixture::TearDown();
    }

    // Brings the application to the state just before its first regular frame. The checks are
    // EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one. The window comes first, as StartUp builds the renderer for it.
    TestApplication& Start() {
        m_pkApp = static_cast<TestApplication*>(BrStartUp());
        EXPECT_NE(m_pkApp, nullptr);
        m_hMain = m_pkApp->GetAppWindow()->CreateWindows(platform::kShowNormal, {});
        EXPECT_FALSE(m_hMain.IsNull());
        EXPECT_TRUE(m_pkApp->StartUp());
        return static_cast<TestApplication&>(*m_pkApp);
    }

    BrApplication* m_pkApp = nullptr;
    platform::WindowHandle m_hMain;
};

TEST_F(MakerApplication, ConstructorTurnsBinaryDocumentsOnAndRunsFullScreenWithStencil) {
    // Switched off first, so that the true seen below can only come from BrStartUp.
    BrDocumentReader::SetBrxMode(false);
    m_kGame.m_bPlain = true;
    m_pkApp = BrStartUp();
    ASSERT_NE(m_pkApp, nullptr);
    EXPECT_TRUE(BrDocumentReader::IsBrxMode());
    EXPECT_TRUE(m_pkApp->GetFullscreen());
    EXPECT_TRUE(m_pkApp->GetStencil());
    EXPECT_FALSE(m_pkApp->GetUseDialog());
    EXPECT_FALSE(m_pkApp->GetExclusiveMouse());
    EXPECT_EQ(m_pkApp->GetFullscreenBitDepth(), 0u);
    EXPECT_EQ(m_pkApp->GetScreenWidth(), 1024u);
    EXPECT_EQ(m_pkApp->GetScreenHeight(), 768u);
    // With no Documents directory present, the product folder lands directly in m_kDir; the folder
    // test further down creates Documents and finds it one level deeper.
    EXPECT_EQ(std::string(BrApplication::GetDocumentsFolder()), m_kDir / "Caremont");
    EXPECT_TRUE(std::filesystem::is_directory(m_kDir.Path() / "Caremont"));
}

TEST_F(MakerApplication, StartUpMakesTheServicesBeforeTheFactoryAndTheDestructorEndsThem) {
    m_pkApp = BrStartUp();
    ASSERT_NE(m_pkApp, nullptr);
    EXPECT_EQ(m_kGame.m_kServicesAtCreate, "log sources keys not-listening");
    EXPECT_TRUE(g_pkClock->HasListener(BrMemoryManager::Get()));
    delete m_pkApp;
    // Keeps TearDown from shutting down and deleting the application a second time.
    m_pkApp = nullptr;
    EXPECT_EQ(g_pkLogManager, nullptr);
    EXPECT_EQ(g_pkEventSourceRegistry, nullptr);
    EXPECT_EQ(g_pkClock, nullptr);
    EXPECT_EQ(g_pkOverlaySource, nullptr);
    EXPECT_EQ(g_pkWorldDrawnSource, nullptr);
    EXPECT_EQ(g_pkKeyCharSource, nullptr);
}

TEST_F(MakerApplication, RefusedStartUpLeavesNoServices) {
    m_kGame.m_bRefuse = true;
    // The null result is not stored, so m_pkApp stays null and TearDown has no application to end.
    EXPECT_EQ(BrStartUp(), nullptr);
    EXPECT_EQ(g_pkLogManager, nullptr);
    EXPECT_EQ(g_pkEventSourceRegistry, nullptr);
    EXPECT_EQ(g_pkClock, nullptr);
    EXPECT_EQ(g_pkKeyCharSource, nullptr);
}

TEST_F(MakerApplication, StartUpClearsBlackOnceAndLeavesTheBackground) {
    TestApplication& kApp = static_cast<TestApplication&>(Start());
    ClearRecordingRenderer& kRenderer = *kApp.Recording();
    // The first SetClearColorRGB sets black for the clear, the second puts the background colour
    // in place afterwards. The one recorded clear is therefore black while GetClearColor already
    // returns the background; swapping the two would show a coloured first frame.
    EXPECT_EQ(kRenderer.m_kCalls,
              (std::vector<std::string>{"StartFrameImpl", "SetClearColorRGB", "BeginUsingRenderTargetGroupImpl",
                                        "ClearTargets", "StopUsingRenderTargetGroupImpl", "SetClearColorRGB",
                                        "FinishFrameImpl", "PresentFrameImpl"}));
    ASSERT_EQ(kRenderer.m_kClearedWith.size(), 1u);
    EXPECT_EQ(kRenderer.m_kClearedWith[0].r, 0.0f);
    EXPECT_EQ(kRenderer.m_kClearedWith[0].g, 0.0f);
    EXPECT_EQ(kRenderer.m_kClearedWith[0].b, 0.0f);
    EXPECT_EQ(kRenderer.m_uiLastClearFlags, 7u);
    NiRgba kBackground;
    kRenderer.GetClearColor(kBackground);
    EXPECT_FLOAT_EQ(kBackground.r, 0.4f);
    EXPECT_FLOAT_EQ(kBackground.g, 0.8f);
    EXPECT_FLOAT_EQ(kBackground.b, 0.78f);
    // The screen size of the render target, for the debug drawers too.
    EXPECT_EQ(kApp.GetScreenWidth(), 640u);
    EXPECT_EQ(kApp.GetScreenHeight(), 480u);
    EXPECT_EQ(BrDebugScreen::GetWidth(), 640u);
    EXPECT_EQ(BrDebugScreen::GetHeight(), 480u);
    EXPECT_NE(g_pkDebugLines, nullptr);
    // Leaves out the first log entry, which was written before StartUp ran.
    EXPECT_EQ(Since(g_kLog, 1), (std::vector<std::string>{"StartUp full=0 dialog=1 nvperf=0 commandline=0",
                                                          "DrawBlankFrame", "StartGame"}));

    // TearDown calls ShutDown again on the same application, so a second call has to be harmless.
    kApp.ShutDown();
    EXPECT_EQ(g_pkDebugLines, nullptr);
    EXPECT_EQ(g_kLog.back(), "StopGame");
}

TEST_F(MakerApplication, DrawFrameAndScreenItemsRunTheMakersStepsInOrder) {
    TestApplication& kApp = static_cast<TestApplication&>(Start());
    ClearRecordingRenderer& kRenderer = *kApp.Recording();
    // Both listeners live on the stack and are registered with global sources, so they must be
    // removed before the test returns.
    RendererNote kWorld(&kRenderer, "WorldDrawn");
    RendererNote kOverlay(&kRenderer, "Overlay");
    g_pkWorldDrawnSource->AddListener(&kWorld);
    g_pkOverlaySource->AddListener(&kOverlay);

    kApp.BeginRender();
    // Taken after BeginRender, so that kFrame holds just what DrawFrame adds.
    const std::size_t uiFrom = kRenderer.m_kCalls.size();
    g_pkDebugLines->AddLine(NiVec3(0, 0, 0), NiVec3(1, 1, 1), NiRgba(1, 0, 0, 1));
    kApp.DrawFrame();
    std::vector<std::string> kFrame = Since(kRenderer.m_kCalls, uiFrom);
    // Because Positions only looks forward, a WorldDrawn raised before ApplyCameraImpl would come
    // back as -1, as would a group closed too early.
    std::vector<int> kAt = Positions(kFrame, {"BeginUsingRenderTargetGroupImpl", "ApplyCameraImpl", "WorldDrawn",
                                              "StopUsingRenderTargetGroupImpl"});
    for (int iAt : kAt) EXPECT_GE(iAt, 0) << ::testing::PrintToString(kFrame);
    EXPECT_TRUE(std::is_sorted(kAt.begin(), kAt.end()));
    // The debug lines are drawn after the world-drawn raise and before the group ends.
    const std::vector<std::string> kBetween(kFrame.begin() + kAt[2] + 1, kFrame.begin() + kAt[3]);
    EXPECT_FALSE(kBetween.empty()) << ::testing::PrintToString(kFrame);
    EXPECT_EQ(kRenderer.m_uiLastClearFlags, 7u);

    // The game draws its screen items after the maker's render, inside a group again.
    kRenderer.BeginUsingRenderTargetGroup(kRenderer.GetMainGroup(), NiRenderer::CLEAR_ALL);
    const std::size_t uiItems = kRenderer.m_kCalls.size();
    g_pkDebugLines->AddLine(NiVec3(0, 0, 0), NiVec3(1, 1, 1), NiRgba(1, 0, 0, 1));
    kApp.DrawScreenItems();
    std::vector<std::string> kItems = Since(kRenderer.m_kCalls, uiItems);
    ASSERT_FALSE(kItems.empty());
    const auto itOverlay = std::find(kItems.begin(), kItems.end(), "Overlay");
    ASSERT_NE(itOverlay, kItems.end()) << ::testing::PrintToString(kItems);
    // The overlay raise may not be the last entry; at least one renderer call has to follow it.
    EXPECT_NE(itOverlay + 1, kItems.end()) << ::testing::PrintToString(kItems);
    kRenderer.StopUsingRenderTargetGroup();
    kApp.EndRender();

    g_pkWorldDrawnSource->RemoveListener(&kWorld);
    g_pkOverlaySource->RemoveListener(&kOverlay);
}

TEST_F(MakerApplication, FrameTimeReachesTheClockWithinHalfASecond) {
    TestApplication& kApp = static_cast<TestApplication&>(Start());
    struct Step {
        float fClock;
        bool bFrame;
        float fFrameTime;
    };
    // A 2 s frame, a clock going back, then a normal frame.
    const Step akSteps[] = {{0.0f, true, 0.0f}, {2.0f, true, 0.5f}, {1.0f, true, 0.0f}, {1.25f, true, 0.25f}};
    for (const Step& kStep : akSteps) {
        g_fClock = kStep.fClock;
        EXPECT_EQ(kApp.CheckFrameTime(), kStep.bFrame) << kStep.fClock;
        EXPECT_FLOAT_EQ(kApp.m_fFrameTime, kStep.fFrameTime) << kStep.fClock;
        // Passes the limited frame time on to the clock, whose raw delta must equal it.
        kApp.AdvanceFrame();
        EXPECT_FLOAT_EQ(g_pkClock->GetRawDelta(), kStep.fFrameTime) << kStep.fClock;
    }
    // The accumulated time takes the 2 s step uncut but not the step back: 0 + 2 + 0 + 0.25 =
    // 2.25. Summing the limited frame times would give 0.75.
    EXPECT_FLOAT_EQ(kApp.GetAccumTime(), 2.25f);
}

TEST_F(MakerApplication, MinimumPeriodHoldsFramesBackUnlessPerformanceModeIsOn) {
    TestApplication& kApp = static_cast<TestApplication&>(Start());
    kApp.SetMinFramePeriod(0.2f);
    g_fClock = 1.0f;
    // The first call has no earlier time to measure from and counts as 0 s, which is below 0.2.
    EXPECT_FALSE(kApp.CheckFrameTime());
    g_fClock = 1.1f;
    EXPECT_FALSE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.GetAccumTime(), 0.0f);
    // A call that is held back does not move the starting point: 1.25 - 1.0 = 0.25 passes, whereas
    // 1.25 - 1.1 = 0.15 would not.
    g_fClock = 1.25f;
    EXPECT_TRUE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.m_fFrameTime, 0.25f);

    // From here on 1.3 - 1.25 = 0.05 passes although it is below the period. The subtraction loses
    // float digits, hence the wider tolerance.
    kApp.SetNVPerfHUD(true);
    g_fClock = 1.3f;
    EXPECT_TRUE(kApp.CheckFrameTime());
    EXPECT_NEAR(kApp.m_fFrameTime, 0.05f, 1e-5f);
}

TEST_F(MakerApplication, EveryCharacterMessageReachesTheKeySourceAndTheDefaultHandling) {
    TestApplication& kApp = static_cast<TestApplication&>(Start());
    KeyCharNote kNote;
    g_pkKeyCharSource->AddListener(&kNote);
    // Characters are cut to their low 16 bits, so 0x10041 arrives as 0x41, while 0xFFFF passes
    // unchanged.
    const platform::MessageFirst auiParams[] = {0x41, 0x10041, 0xE9, 0xFFFF};
    for (platform::MessageFirst uiParam : auiParams) {
        // False means the message is not used up, so default handling still follows.
        EXPECT_FALSE(kApp.HandleWindowMessage({m_hMain, platform::kMsgChar, uiParam, 0}));
    }
    // A neighbouring message is not a character: 0x42 must be absent from the list below.
    EXPECT_FALSE(kApp.HandleWindowMessage({m_hMain, platform::kMsgChar + 1, 0x42, 0}));
    // Through the window procedure as well.
    platform::SendWindowMessage(m_hMain, platform::kMsgChar, 0x7A, 0);
    EXPECT_EQ(kNote.m_kCharacters, (std::vector<char16_t>{0x41, 0x41, 0xE9, 0xFFFF, 0x7A}));
    g_pkKeyCharSource->RemoveListener(&kNote);
}

TEST(MakerLogName, MonthIsTheRunTimesZeroBasedOne) {
    std::tm kTime{};
    kTime.tm_year = 2007 - 1900;
    // March, since std::tm counts months from 0. The name prints the 2 as it stands, giving 02.
    kTime.tm_mon = 2;
    kTime.tm_mday = 5;
    kTime.tm_hour = 14;
    kTime.tm_min = 3;
    kTime.tm_sec = 9;
    char acName[256];
    BrFormatLogName(acName, kTime);
    EXPECT_STREQ(acName, "BrEngine_20070205_140309");
}

TEST_F(MakerFixture, DocumentsFolderAndSubFoldersAreMadeInTheUsersDocuments) {
    // Writing a file into Documents brings that directory into being, and the product folder is
    // then made inside it.
    m_kDir.WriteFile("Documents/.keep", "");
    ASSERT_TRUE(BrApplication::CreateDocumentsFolder());
    EXPECT_EQ(std::string(BrApplication::GetDocumentsFolder()), m_kDir / "Documents/Caremont");
    EXPECT_TRUE(BrApplication::CreateSubFolder("Profiles"));
    EXPECT_TRUE(std::filesystem::is_directory(m_kDir.Path() / "Documents/Caremont/Profiles"));
    // An existing folder is fine.
    EXPECT_TRUE(BrApplication::CreateDocumentsFolder());
}

TEST_F(MakerFixture, ASubFolderNameThatLeadsOutOfTheDocumentsFolderIsRefused) {
    m_kDir.WriteFile("Documents/.keep", "");
    ASSERT_TRUE(BrApplication::CreateDocumentsFolder());
    // A name must be a single folder: empty text, the two dot names and anything with a slash of
    // either kind are refused.
    for (const char* pcName : {"", ".", "..", "../Escaped", "..\\Escaped", "..\\..\\Escaped", "Profiles/Inner",
                               "Profiles\\Inner", "/Escaped"}) {
        SCOPED_TRACE(pcName);
        EXPECT_FALSE(BrApplication::CreateSubFolder(pcName));
    }
    // These are the places the refused names would have reached from Documents/Caremont: one level
    // up, two levels up, and the parent of Inner.
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "Documents/Escaped"));
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "Escaped"));
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "Documents/Caremont/Profiles"));
    EXPECT_NE(m_kOutput.find("is not a folder name"), std::string::npos) << m_kOutput;
    // Dots inside a name are only part of it.
    EXPECT_TRUE(BrApplication::CreateSubFolder("Dr. Who..."));
    EXPECT_TRUE(std::filesystem::is_directory(m_kDir.Path() / "Documents/Caremont/Dr. Who..."));
}

TEST_F(MakerFixture, TheProductFolderNameCanBeSetFromItselfOrPartOfItself) {
    BrApplication::SetProductFolderName("Caremont");
    BrApplication::SetProductFolderName(BrApplication::GetProductFolderName());
    EXPECT_STREQ(BrApplication::GetProductFolderName(), "Caremont");
    // The argument points into the stored name itself, so the setter has to cope with overlapping
    // source and target. Skipping four characters of Caremont leaves mont.
    BrApplication::SetProductFolderName(BrApplication::GetProductFolderName() + 4);
    EXPECT_STREQ(BrApplication::GetProductFolderName(), "mont");
    const std::string kLong(100, 'x');
    BrApplication::SetProductFolderName(kLong.c_str());
    // The name is cut to 63 characters rather than refused.
    EXPECT_EQ(std::string(BrApplication::GetProductFolderName()), kLong.substr(0, 63));
    // The name is static and outlives the test, so it is put back for the others.
    BrApplication::SetProductFolderName("Caremont");
}

TEST_F(MakerFixture, DocumentsFolderThatCannotBeMadeIsReportedAndLeavesNoPath) {
    // A plain file takes the name the folder needs, so creating the directory fails.
    m_kDir.WriteFile("Caremont", "a file in the way");
    EXPECT_FALSE(BrApplication::CreateDocumentsFolder());
    EXPECT_STREQ(BrApplication::GetDocumentsFolder(), "");
    EXPECT_NE(m_kOutput.find("could not be created"), std::string::npos) << m_kOutput;
    // With an empty documents path the sub-folder must be refused; joined to nothing, the name
    // could end up in the working directory.
    EXPECT_FALSE(BrApplication::CreateSubFolder("Profiles"));
    EXPECT_FALSE(std::filesystem::exists(m_kDir.Path() / "Profiles"));
}

}  // namespace
}  // namespace maker_test
