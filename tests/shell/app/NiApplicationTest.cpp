/*
 * Drives NiApplication through start-up, message pumping, frame timing, input, command line and
 * screen items. Tests of order compare the step log with one string; timing tests set g_fClock
 * before each call; input tests change the scripted devices and then advance a frame or poll.
 * Actions that only post a message, such as closing the window, show their effect after Dispatch.
 * Hooks and devices that start-up reads have to be changed before it runs, and a test with several
 * cases deletes the application after each.
 */
#include "ApplicationFixture.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/texture/NiTexture.h"
#include "engine/render/NiDX9Renderer.h"
#include "platform/gfx/GfxSystem.h"
#include "shell/app/NiCommandLine.h"
#include "shell/app/NiFrameRateDisplay.h"

#include <cmath>
#include <memory>

namespace {

using app_test::ApplicationFixture;
using app_test::g_fClock;
using app_test::TestApplication;

using Application = ApplicationFixture;

// The tests' own message id; the first parameter, 1 or 2, tells two such messages apart.
constexpr std::uint32_t kUserMessage = 0x0400;

// A quit waits until no other message is left: posted between messages 1 and 2, it still lets both
// through. Only then does PumpMessages return false, and it skips the frame.
TEST_F(Application, AQuitBehindOtherMessagesLetsThemBeDispatchedAndRunsNoFrame) {
    TestApplication& kApp = StartApplication();
    // Clears what start-up queued, so the count of two below covers the posted messages alone.
    Dispatch();
    kApp.m_kHandled.clear();
    ASSERT_TRUE(platform::PostWindowMessage(m_hMain, kUserMessage, 1, 0));
    platform::PostQuit(0);
    ASSERT_TRUE(platform::PostWindowMessage(m_hMain, kUserMessage, 2, 0));

    EXPECT_FALSE(kApp.PumpMessages());
    ASSERT_EQ(kApp.m_kHandled.size(), 2u);
    EXPECT_EQ(kApp.m_kHandled[0].m_uiFirst, 1u);
    EXPECT_EQ(kApp.m_kHandled[1].m_uiFirst, 2u);
    EXPECT_EQ(kApp.Steps(), "") << "no frame after the quit";
    EXPECT_EQ(kApp.GetFrameCount(), 0);
}

TEST_F(Application, EachPassDispatchesWhatWaitsThenRunsOneFrame) {
    TestApplication& kApp = StartApplication();
    ASSERT_TRUE(platform::PostWindowMessage(m_hMain, kUserMessage, 1, 0));
    EXPECT_TRUE(kApp.PumpMessages());
    // Only the last entry is checked, because messages from start-up may have been handled before
    // it.
    EXPECT_EQ(kApp.m_kHandled.back().m_uiId, kUserMessage);
    EXPECT_EQ(kApp.GetFrameCount(), 1);
    EXPECT_TRUE(kApp.PumpMessages());
    EXPECT_EQ(kApp.GetFrameCount(), 2);
}

TEST_F(Application, AFrameRunsItsStepsInOrderThroughTheRenderersFrameStates) {
    TestApplication& kApp = StartApplication();
    kApp.RunFrame();
    EXPECT_EQ(kApp.Steps(), "CheckFrameTime AdvanceFrame BeginRender DrawFrame DrawScreenItems EndRender PresentFrame");
    // State 1 is left by BeginRender, 2 by EndRender and 0 by PresentFrame, so the renderer is
    // ready for the next frame.
    EXPECT_EQ(kApp.m_kFrameStates, (std::vector<std::int32_t>{1, 2, 0}));
    EXPECT_EQ(kApp.Recording()->m_uiLastClearFlags, 7u);
    EXPECT_EQ(kApp.Recording()->GetFrameID(), 1u);
    EXPECT_FALSE(kApp.GetRenderer()->IsRenderTargetGroupActive());
    EXPECT_EQ(kApp.GetFrameCount(), 1);
}

TEST_F(Application, NoFrameStepRunsWhenTheFrameTimeSaysNo) {
    TestApplication& kApp = StartApplication();
    kApp.SetMinFramePeriod(0.5f);
    g_fClock = 1.0f;
    kApp.RunFrame();  // the first call starts the clock: no time has passed
    g_fClock = 1.25f;
    kApp.RunFrame();
    EXPECT_EQ(kApp.Steps(), "CheckFrameTime CheckFrameTime");
    EXPECT_EQ(kApp.GetFrameCount(), 0);
    // The refused call at 1.25 did not move the starting point: 1.5 - 1.0 gives 0.5, and reaching
    // the period exactly is enough.
    g_fClock = 1.5f;
    kApp.RunFrame();
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.5f);
    EXPECT_EQ(kApp.GetFrameCount(), 1);
}

TEST_F(Application, FrameTimeIsNeverNegative) {
    TestApplication& kApp = MakeApplication();
    // The first call only sets the starting point, so the frame time is 0 and not 10.
    g_fClock = 10.0f;
    ASSERT_TRUE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.0f);
    g_fClock = 10.25f;
    ASSERT_TRUE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.25f);

    ASSERT_TRUE(kApp.CheckFrameTime()) << "a still clock still gives a frame";
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.0f);

    g_fClock = 9.0f;
    ASSERT_TRUE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.0f) << "a clock going back counts as standing still";
    EXPECT_FLOAT_EQ(kApp.GetAccumTime(), 0.25f);
    // The step back moved the starting point to 9.0, so 9.5 gives 0.5 and the total goes from 0.25
    // to 0.75. Had it stayed at 10.25, time would stand still until the clock passed that again.
    g_fClock = 9.5f;
    ASSERT_TRUE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.5f) << "time counts on from where the clock went";
    EXPECT_FLOAT_EQ(kApp.GetAccumTime(), 0.75f);
}

TEST_F(Application, WithThePerformanceHudAStillClockChangesNothing) {
    TestApplication& kApp = MakeApplication();
    kApp.SetNVPerfHUD(true);
    g_fClock = 2.0f;
    ASSERT_TRUE(kApp.CheckFrameTime());
    g_fClock = 2.25f;
    ASSERT_TRUE(kApp.CheckFrameTime());
    ASSERT_FLOAT_EQ(kApp.GetFrameTime(), 0.25f);
    // Without the performance HUD, a still clock sets the frame time to 0; with it, the call still
    // allows a frame but leaves both times alone.
    EXPECT_TRUE(kApp.CheckFrameTime());
    EXPECT_FLOAT_EQ(kApp.GetFrameTime(), 0.25f) << "the last frame time stays";
    EXPECT_FLOAT_EQ(kApp.GetAccumTime(), 0.25f);
}

TEST_F(Application, TheCameraSeesTwentyDegreesOnAFourByThreeView) {
    TestApplication& kApp = StartApplication();
    // Twenty degrees is the full vertical angle, so the top edge uses half: tan(10°) is about
    // 0.1763. The side edges are 4/3 of that, about 0.2351.
    const float fTop = std::tan(10.0f * 3.14159265358979f / 180.0f);
    const NiViewVolume& kVolume = kApp.GetCamera()->GetViewFrustum();
    EXPECT_FLOAT_EQ(kVolume.m_fLeft, -fTop * 1.3333334f);
    EXPECT_FLOAT_EQ(kVolume.m_fRight, fTop * 1.3333334f);
    EXPECT_FLOAT_EQ(kVolume.m_fTop, fTop);
    EXPECT_FLOAT_EQ(kVolume.m_fBottom, -fTop);
    EXPECT_FLOAT_EQ(kVolume.m_fNear, 1.0f);
    EXPECT_FLOAT_EQ(kVolume.m_fFar, 1000.0f);
    EXPECT_FALSE(kVolume.IsOrthographic());
    const NiViewRect& kPort = kApp.GetCamera()->GetViewPort();
    // The port covers the whole target, with y growing upwards: top is 1 and bottom is 0.
    EXPECT_EQ(kPort.m_fLeft, 0.0f);
    EXPECT_EQ(kPort.m_fRight, 1.0f);
    EXPECT_EQ(kPort.m_fTop, 1.0f);
    EXPECT_EQ(kPort.m_fBottom, 0.0f);
}

TEST_F(Application, StartUpBuildsInOrderAndStopsAtTheRendererWhenNoneCanBeMade) {
    TestApplication& kApp = MakeApplication();
    kApp.m_bRecordingRenderer = false;
    // No graphics system, so no adapter catalog.
    NiDX9Renderer::ReleaseDirect3D();
    gfx::SetSystemFactory([]() -> gfx::GfxSystem* { return nullptr; });
    const bool bStarted = kApp.StartUp();
    // Put back before the checks, so a failed check cannot leave the null factory to later tests.
    gfx::SetSystemFactory({});
    EXPECT_FALSE(bStarted);
    // The failed renderer ends start-up: input and scene root are not tried, while the camera
    // built before it stays until ShutDown.
    EXPECT_EQ(kApp.Steps(), "BuildCamera BuildRenderer");
    EXPECT_EQ(s_kErrors, (std::vector<std::string>{"NiApplication Error: DX9 Renderer Creation Failed"}));
    EXPECT_NE(kApp.GetCamera(), nullptr);

    // ShutDown has to cope with a half-built application, and with a second call, which TearDown
    // makes through DeleteApplication.
    kApp.ShutDown();
    EXPECT_EQ(kApp.GetCamera(), nullptr);
    EXPECT_EQ(kApp.GetRenderer(), nullptr);
    EXPECT_EQ(kApp.GetInputSystem(), nullptr);
    EXPECT_EQ(kApp.GetSceneRoot(), nullptr);
}

TEST_F(Application, StartUpBuildsEverythingAndGivesTheRendererItsBackground) {
    TestApplication& kApp = MakeApplication();
    EXPECT_TRUE(kApp.StartUp());
    EXPECT_EQ(kApp.Steps(), "BuildCamera BuildRenderer CreateInputSystem BuildSceneRoot");
    EXPECT_NE(kApp.GetSceneRoot(), nullptr);
    EXPECT_NE(kApp.GetInputSystem(), nullptr);
    EXPECT_NE(kApp.GetInputSystem()->GetKeyboard(), nullptr);
    EXPECT_NE(kApp.GetInputSystem()->GetMouse(), nullptr);
    // Both getters must give the same object; the cast converts the pointer to the other type
    // before they are compared.
    EXPECT_EQ(kApp.GetInputDevices(), static_cast<BrInputDevices*>(kApp.GetInputSystem()));
    EXPECT_TRUE(s_kErrors.empty());
}

TEST_F(Application, InputIsMadeForeGroundAndNonExclusiveOnTheMainWindow) {
    TestApplication& kApp = MakeApplication();
    // The caller owns the returned parameters.
    std::unique_ptr<NiInputSystem::CreateParams> spParams(kApp.MakeInputCreateParams());
    ASSERT_EQ(spParams->GetTypeObject(), &NiDI8InputSystem::DI8CreateParams::ms_kTypeObject);
    EXPECT_EQ(spParams->m_uiKeyboardFlags, 0x90000010u);
    EXPECT_EQ(spParams->m_uiMouseFlags, 0x90000000u);
    EXPECT_EQ(spParams->m_uiGamePadSetting, 2u);
    EXPECT_EQ(spParams->m_iAxisLow, -100);
    EXPECT_EQ(spParams->m_iAxisHigh, 100);
    EXPECT_EQ(spParams->m_hWindow, m_hMain);
    EXPECT_EQ(spParams->m_spActionMap, nullptr);

    kApp.SetExclusiveMouse(true);
    spParams.reset(kApp.MakeInputCreateParams());
    // Exclusive use swaps one bit: 0x80000000 goes, 0x40000000 comes and 0x10000000 stays.
    EXPECT_EQ(spParams->m_uiMouseFlags, 0x50000000u);
}

TEST_F(Application, InputFailuresAreReportedWithTheirTexts) {
    {
        TestApplication& kApp = MakeApplication();
        // No backend at all, so creating the input system fails before a device is looked for.
        platform::SetInputBackendFactory([] { return std::unique_ptr<platform::InputBackend>(); });
        EXPECT_FALSE(kApp.StartUp());
        EXPECT_EQ(kApp.GetInputSystem(), nullptr);
        DeleteApplication();
    }
    {
        m_spScript->m_kDevices.erase(m_spScript->m_kDevices.begin());  // no keyboard
        // Needed again because the factory from the first part still returns no backend.
        platform::SetInputBackendFactory(
            [spScript = m_spScript] { return std::make_unique<input_test::ScriptedInputBackend>(spScript); });
        TestApplication& kApp = MakeApplication();
        EXPECT_FALSE(kApp.StartUp());
        EXPECT_EQ(kApp.GetSceneRoot(), nullptr) << "start-up stops before the scene root";
    }
    // Errors are cleared only in SetUp, so the list holds one from each part, in order.
    EXPECT_EQ(s_kErrors, (std::vector<std::string>{"NiApplication Error: CreateInputSystem: Creation failed.",
                                                   "NiApplication Error: CreateInputSystem: Mouse or keyboard failed to open."}));
}

// Escape and Q only post a message, so OnWindowDestroyed comes after both frames, in Dispatch. Tab
// acts at once, inside the first frame. In each case the second frame adds nothing, because a key
// that is still held does not count as pressed again.
TEST_F(Application, EscapeOrQPostsDestroyAndTabRunsTheConfiguration) {
    struct KeyCase {
        std::uint32_t m_uiScanCode;
        const char* m_pcSteps;
    };
    // Escape, Q, Tab and A; each pressed once and then held for a second frame.
    for (const KeyCase& kCase : {KeyCase{0x01, "AdvanceFrame AdvanceFrame OnWindowDestroyed"},
                                 KeyCase{0x10, "AdvanceFrame AdvanceFrame OnWindowDestroyed"},
                                 KeyCase{0x0F, "AdvanceFrame RunInputConfiguration AdvanceFrame"},
                                 KeyCase{0x1E, "AdvanceFrame AdvanceFrame"}}) {
        // A fresh script for each case, since the key held in the last one would still be down.
        m_spScript = input_test::ScriptedInputBackend::KeyboardAndMouse();
        platform::SetInputBackendFactory(
            [spScript = m_spScript] { return std::make_unique<input_test::ScriptedInputBackend>(spScript); });
        TestApplication& kApp = StartApplication();
        Dispatch();
        input_test::HoldScanCode(*m_spScript->m_kDevices[0], kCase.m_uiScanCode);
        kApp.AdvanceFrame();
        kApp.AdvanceFrame();
        Dispatch();
        EXPECT_EQ(kApp.Steps(), kCase.m_pcSteps) << "scan code " << kCase.m_uiScanCode;
        DeleteApplication();
    }
}

TEST_F(Application, HoldingGamepadButtonsFourteenAndFifteenPostsDestroy) {
    // Added before start-up, which opens the devices. The factory shares this script, so it need
    // not be set again.
    auto spPad = input_test::ScriptedInputBackend::AddGamepad(*m_spScript);
    TestApplication& kApp = StartApplication();
    Dispatch();
    ASSERT_NE(kApp.GetInputSystem()->GetGamePad(0), nullptr);
    // Actions 15 and 16 are the pad's buttons 14 and 15.
    input_test::QueueRecord(*m_spScript, *spPad, 15, platform::kRecordButtonDown, 15);
    kApp.AdvanceFrame();
    Dispatch();
    EXPECT_EQ(kApp.Steps(), "AdvanceFrame") << "one button alone";
    // The other button went down a frame earlier and no release was queued, so both now count as
    // held.
    input_test::QueueRecord(*m_spScript, *spPad, 16, platform::kRecordButtonDown, 16);
    kApp.AdvanceFrame();
    Dispatch();
    EXPECT_EQ(kApp.Steps(), "AdvanceFrame AdvanceFrame OnWindowDestroyed");
}

TEST_F(Application, LostDevicesAreAskedBackInTheFrameThatFindsThemLost) {
    m_spScript->m_bFocus = false;  // the window starts without the focus: the devices open lost
    TestApplication& kApp = StartApplication();
    input_test::ScriptedDeviceState& kKeyboard = *m_spScript->m_kDevices[0];
    // The device update alone, then the application's poll: the poll asks once more.
    std::uint32_t uiBefore = kKeyboard.m_uiAcquireCalls;
    // The device update makes some acquire calls of its own. Measuring them first lets the test
    // require exactly one more from PollInput, whatever that number is.
    EXPECT_EQ(kApp.GetInputSystem()->UpdateDevices(), NIIERR_DEVICE_LOST);
    const std::uint32_t uiByUpdate = kKeyboard.m_uiAcquireCalls - uiBefore;
    uiBefore = kKeyboard.m_uiAcquireCalls;
    kApp.PollInput();
    EXPECT_EQ(kKeyboard.m_uiAcquireCalls - uiBefore, uiByUpdate + 1);
    EXPECT_EQ(kApp.GetInputSystem()->GetLastError(), NIIERR_DEVICE_LOST);

    m_spScript->m_bFocus = true;
    input_test::HoldScanCode(kKeyboard, 0x01);
    // Two polls leave room for the first to get the device back before the key is read.
    kApp.PollInput();
    kApp.PollInput();
    EXPECT_TRUE(kApp.GetInputSystem()->GetKeyboard()->KeyIsDown(1));
}

TEST_F(Application, ConstructionInstallsTheFullImageConverterAndDestructionThePlainOne) {
    // Set to false first, so the true seen below must come from the constructor.
    NiTexture::SetMipmapByDefault(false);
    MakeApplication();
    EXPECT_NE(dynamic_cast<NiPixelConverter*>(NiBasicImageConverter::GetGlobal()), nullptr);
    EXPECT_TRUE(NiTexture::GetMipmapByDefault());
    EXPECT_EQ(NiApplication::GetApplication(), m_pkApp.get());
    SetCommandLine("-full");
    DeleteApplication();
    EXPECT_EQ(NiApplication::GetApplication(), nullptr);
    EXPECT_EQ(NiCommandLine::GetGlobal(), nullptr);
    // A cast of null also gives null, so a converter must be present before the next line can show
    // that it is the plain one.
    ASSERT_NE(NiBasicImageConverter::GetGlobal(), nullptr);
    EXPECT_EQ(dynamic_cast<NiPixelConverter*>(NiBasicImageConverter::GetGlobal()), nullptr);
}

TEST_F(Application, CommandLineOptionsSetTheApplicationsFlags) {
    struct OptionCase {
        const char* m_pcText;
        bool m_bFull, m_bRefRast, m_bSWVertex, m_bNVPerf;
    };
    // Option names are case-sensitive: "-Full" changes nothing. The dialog is used exactly when
    // full screen is off.
    for (const OptionCase& kCase : {OptionCase{"-full -nvperf", true, false, false, true},
                                    OptionCase{"-Full", false, false, false, false},
                                    OptionCase{"-refrast -swvertex", false, true, false, false},
                                    OptionCase{"-swvertex", false, false, true, false},
                                    OptionCase{"", false, false, false, false}}) {
        // The parser takes no application as an argument, so one must exist first. A new one for
        // each case keeps flags from carrying over.
        TestApplication& kApp = MakeApplication();
        SetCommandLine(kCase.m_pcText);
        ParseCommandLineOptions();
        EXPECT_EQ(kApp.GetFullscreen(), kCase.m_bFull) << kCase.m_pcText;
        EXPECT_EQ(kApp.GetUseDialog(), !kCase.m_bFull) << kCase.m_pcText;
        EXPECT_EQ(kApp.GetRefRast(), kCase.m_bRefRast) << kCase.m_pcText;
        EXPECT_EQ(kApp.GetSWVertex(), kCase.m_bSWVertex) << kCase.m_pcText;
        EXPECT_EQ(kApp.GetNVPerfHUD(), kCase.m_bNVPerf) << kCase.m_pcText;
        DeleteApplication();
    }
}

TEST_F(Application, TheFrameRateDisplayIsAddedOnceAndTakenOffAgain) {
    TestApplication& kApp = StartApplication();
    // The application takes ownership through SetFrameRateDisplay, so the test does not delete its
    // displays.
    auto* pkDisplay = new NiFrameRateDisplay();
    pkDisplay->Init(true);
    kApp.SetFrameRateDisplay(pkDisplay);
    kApp.SetFrameRateDisplayVisible(true);
    // The repeated call must not add a second entry, or the display would be drawn twice.
    kApp.SetFrameRateDisplayVisible(true);
    EXPECT_EQ(kApp.GetScreenElementsList().GetNonEmptyCount(), 1u);
    EXPECT_EQ(kApp.GetScreenElementsList().GetAt(0), pkDisplay->GetScreenElements());

    kApp.RunFrame();
    EXPECT_EQ(kApp.Recording()->m_kDrawn, (std::vector<const void*>{pkDisplay->GetScreenElements()}));

    kApp.SetFrameRateDisplayVisible(false);
    EXPECT_EQ(kApp.GetScreenElementsList().GetNonEmptyCount(), 0u);

    auto* pkBare = new NiFrameRateDisplay();
    pkBare->Init(false);
    kApp.SetFrameRateDisplay(pkBare);
    kApp.SetFrameRateDisplayVisible(true);
    // The visible flag records what was asked for, so it is true even though nothing was added to
    // the list.
    EXPECT_EQ(kApp.GetScreenElementsList().GetSize(), 0u) << "a display without geometry adds nothing";
    EXPECT_TRUE(kApp.GetFrameRateDisplayVisible());
    kApp.ShutDown();
    EXPECT_EQ(kApp.GetFrameRateDisplay(), nullptr);
}

TEST_F(Application, HandingOverTheDisplayItAlreadyOwnsKeepsItAndOnlyTakesItOffTheScreen) {
    TestApplication& kApp = StartApplication();
    auto* pkDisplay = new NiFrameRateDisplay();
    pkDisplay->Init(true);
    kApp.SetFrameRateDisplay(pkDisplay);
    kApp.SetFrameRateDisplayVisible(true);

    // The pointer passed in is the one already held. Deleting the old display before storing the
    // new one would leave a dangling pointer here.
    kApp.SetFrameRateDisplay(kApp.GetFrameRateDisplay());
    EXPECT_EQ(kApp.GetFrameRateDisplay(), pkDisplay);
    EXPECT_FALSE(kApp.GetFrameRateDisplayVisible());
    EXPECT_EQ(kApp.GetScreenElementsList().GetNonEmptyCount(), 0u);

    // Still the live display: it can be shown and drawn again.
    kApp.SetFrameRateDisplayVisible(true);
    EXPECT_EQ(kApp.GetScreenElementsList().GetNonEmptyCount(), 1u);
    kApp.RunFrame();
    EXPECT_EQ(kApp.Recording()->m_kDrawn, (std::vector<const void*>{pkDisplay->GetScreenElements()}));
    kApp.ShutDown();
    EXPECT_EQ(kApp.GetFrameRateDisplay(), nullptr);
}

TEST_F(Application, ScreenItemsAreDrawnInListOrderSkippingEmptySlots) {
    TestApplication& kApp = StartApplication();
    // The test's own references keep the removed elements alive, so their addresses stay valid for
    // the comparison.
    NiPointer<NiScreenElements> aspElements[3];
    for (auto& rspElements : aspElements) {
        rspElements = new NiScreenElements(new NiScreenElementsData(false, false, 0, 1, 1, 4, 1, 2, 1));
        kApp.AppendScreenElements(rspElements);
    }
    // Removing the middle entry leaves an empty slot that drawing has to step over.
    kApp.RemoveScreenElements(aspElements[1]);
    kApp.RunFrame();
    EXPECT_EQ(kApp.Recording()->m_kDrawn, (std::vector<const void*>{aspElements[0], aspElements[2]}));
}

TEST_F(Application, TheFrameRateTextShowsEveryThirtyFrames) {
    // Two panes give the window a status bar, whose pane 0 takes the text. The application is not
    // started, so frames run without a renderer.
    TestApplication& kApp = MakeApplication(2);
    const platform::WindowHandle hBar = kApp.GetAppWindow()->GetStatusWindowReference();
    ASSERT_FALSE(hBar.IsNull());
    std::string kText;
    // The first call writes at once; the count of thirty starts after it.
    kApp.UpdateFrameRateText();
    ASSERT_TRUE(platform::GetStatusBarPane(hBar, 0, nullptr, &kText));
    EXPECT_EQ(kText, "fps: 0.0") << "no time has passed yet";

    for (int i = 0; i < 30; ++i) {
        g_fClock += 0.05f;
        kApp.RunFrame();
        // The last round skips the update, which makes 29 in the loop; the call after it is the
        // thirtieth and writes the text.
        if (i < 29) kApp.UpdateFrameRateText();
    }
    ASSERT_TRUE(platform::GetStatusBarPane(hBar, 0, nullptr, &kText));
    EXPECT_EQ(kText, "fps: 0.0") << "29 updates since the last text";
    kApp.UpdateFrameRateText();
    ASSERT_TRUE(platform::GetStatusBarPane(hBar, 0, nullptr, &kText));
    // 30 frames over 29 intervals of 0.05 s (the first frame starts the clock).
    EXPECT_EQ(kText, "fps: 20.7");
}

}  // namespace
