/*
 * Runs the real NiApplication code in controlled surroundings, so a test can step it and read back
 * what happened. TestApplication logs the name of a step on entry and then mostly passes on to
 * NiApplication. ApplicationFixture installs the clock, input factory and error callback, which
 * are process-wide, and takes them back once the application is gone. A test makes the
 * application, starts it if it needs more than windows, then moves the clock or the script between
 * calls.
 */
#pragma once
// The application on a headless desktop: SDL's dummy video driver, the window class of the
// application, a clock the test moves, a scripted input backend, and an application whose
// renderer is the recording renderer. Each step the application runs is logged in order.

#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/system/NiSystem.h"
#include "platform/PlatformSdl.h"
#include "platform/input/InputBackendFactory.h"
#include "platform/window/PlatformWindow.h"
#include "shell/app/NiApplication.h"
#include "shell/app/NiApplicationWindow.h"
#include "shell/input/NiDI8InputSystem.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/input/ScriptedInputBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace app_test {

// Inline makes this one variable for the whole program. Time stands still until a test assigns it,
// so the test chooses each frame time.
inline float g_fClock = 0.0f;
inline float TestClock() { return g_fClock; }

class TestApplication : public NiApplication {
public:
    using NiApplication::NiApplication;

    // Hands in a recording renderer unless the test asks for the real creation.
    bool m_bRecordingRenderer = true;
    std::vector<std::string> m_kSteps;
    std::vector<platform::WindowMessage> m_kHandled;
    // The renderer's frame state after each frame step.
    std::vector<std::int32_t> m_kFrameStates;

    // The cast is unchecked: call it only after a start-up with m_bRecordingRenderer left true.
    test_support::RecordingRenderer* Recording() const {
        return static_cast<test_support::RecordingRenderer*>(GetRenderer());
    }
    // Joins the log with single spaces, so BeginRender and DrawFrame read as "BeginRender
    // DrawFrame"; an empty log gives an empty string.
    std::string Steps() const {
        std::string kJoined;
        for (const std::string& kStep : m_kSteps) kJoined += (kJoined.empty() ? "" : " ") + kStep;
        return kJoined;
    }

    bool BuildRenderer() override {
        m_kSteps.emplace_back("BuildRenderer");
        if (!m_bRecordingRenderer) return NiApplication::BuildRenderer();
        m_spRenderer = new test_support::RecordingRenderer();
        return true;
    }
    bool BuildCamera() override {
        m_kSteps.emplace_back("BuildCamera");
        return NiApplication::BuildCamera();
    }
    bool BuildSceneRoot() override {
        m_kSteps.emplace_back("BuildSceneRoot");
        return NiApplication::BuildSceneRoot();
    }
    bool CreateInputSystem() override {
        m_kSteps.emplace_back("CreateInputSystem");
        return NiApplication::CreateInputSystem();
    }
    bool CheckFrameTime() override {
        m_kSteps.emplace_back("CheckFrameTime");
        return NiApplication::CheckFrameTime();
    }
    void AdvanceFrame() override {
        m_kSteps.emplace_back("AdvanceFrame");
        NiApplication::AdvanceFrame();
    }
    void BeginRender() override {
        m_kSteps.emplace_back("BeginRender");
        NiApplication::BeginRender();
        // Taken after the base call, so the value is the state the step left behind.
        RecordFrameState();
    }
    void DrawFrame() override {
        m_kSteps.emplace_back("DrawFrame");
        NiApplication::DrawFrame();
    }
    void DrawScreenItems() override {
        m_kSteps.emplace_back("DrawScreenItems");
        NiApplication::DrawScreenItems();
    }
    void EndRender() override {
        m_kSteps.emplace_back("EndRender");
        NiApplication::EndRender();
        RecordFrameState();
    }
    void PresentFrame() override {
        m_kSteps.emplace_back("PresentFrame");
        NiApplication::PresentFrame();
        RecordFrameState();
    }
    void RunInputConfiguration() override {
        m_kSteps.emplace_back("RunInputConfiguration");
        NiApplication::RunInputConfiguration();
    }
    // These four only log; what NiApplication would do in them does not happen here.
    void OnWindowDestroyed() override { m_kSteps.emplace_back("OnWindowDestroyed"); }
    void OnActivate() override { m_kSteps.emplace_back("OnActivate"); }
    void OnDeactivate() override { m_kSteps.emplace_back("OnDeactivate"); }
    void OnSetCursor() override { m_kSteps.emplace_back("OnSetCursor"); }
    bool HandleWindowMessage(const platform::WindowMessage& kMessage) override {
        m_kHandled.push_back(kMessage);
        return NiApplication::HandleWindowMessage(kMessage);
    }

private:
    void RecordFrameState() {
        // An application that runs frames without StartUp has no renderer, and then nothing is
        // recorded.
        if (GetRenderer() != nullptr) m_kFrameStates.push_back(GetRenderer()->GetFrameState());
    }
};

class ApplicationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL chooses its video driver when video is initialised, so the dummy driver has to be
        // asked for first.
        test_support::UseHeadlessVideo();
        ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));
        ASSERT_TRUE(NiApplicationWindow::RegisterApplicationClass());
        g_fClock = 0.0f;
        NiSetTimeSource(&TestClock);
        m_spScript = input_test::ScriptedInputBackend::KeyboardAndMouse();
        // The factory holds its own copy of the pointer. Changes inside the script reach later
        // backends, but a new m_spScript counts only once the factory is set again.
        platform::SetInputBackendFactory(
            [spScript = m_spScript] { return std::make_unique<input_test::ScriptedInputBackend>(spScript); });
        NiAppErrorCallback = &RecordError;
        // Static because the callback is a plain function pointer, so errors of the previous test
        // must be cleared here.
        s_kErrors.clear();
    }

    void TearDown() override {
        // Goes first, while the window class, SDL and the hooks are still in place.
        DeleteApplication();
        platform::WindowMessage kMessage;
        // Drains the queue, quit included, so nothing left over reaches the next test.
        while (platform::PeekWindowMessage(&kMessage, true)) {
        }
        EXPECT_TRUE(platform::UnregisterWindowClass(NiApplicationWindow::CLASS_NAME));
        platform::ReleaseSdl(platform::kSdlVideo);
        NiAppErrorCallback = nullptr;
        platform::SetInputBackendFactory(nullptr);
        NiSetTimeSource(nullptr);
    }

    // The application with its windows made as the program makes them.
    TestApplication& MakeApplication(std::uint32_t uiPanes = 0, std::uint32_t uiBitDepth = 0,
                                     std::uint32_t uiWidth = 320, std::uint32_t uiHeight = 240,
                                     const char* pcTitle = "Test") {
        // The new application is constructed before the old one is released, so a test that makes
        // several calls DeleteApplication in between.
        m_pkApp = std::make_unique<TestApplication>(pcTitle, uiWidth, uiHeight, 0, uiPanes, uiBitDepth);
        m_hMain = m_pkApp->GetAppWindow()->CreateWindows(platform::kShowNormal, {});
        EXPECT_FALSE(m_hMain.IsNull());
        return *m_pkApp;
    }

    // Clears the log after start-up, so Steps() begins with what the test itself does.
    TestApplication& StartApplication() {
        TestApplication& kApp = MakeApplication();
        EXPECT_TRUE(kApp.StartUp());
        kApp.m_kSteps.clear();
        return kApp;
    }

    // TearDown calls this again after a test has used it, so the pointer and the window are
    // checked first.
    void DeleteApplication() {
        if (m_pkApp) {
            m_pkApp->ShutDown();
            m_pkApp.reset();
        }
        ReleaseNiInputSystem();
        if (platform::IsAppWindow(m_hMain)) platform::DestroyAppWindow(m_hMain);
    }

    // Every waiting message dispatched, without a frame.
    static void Dispatch() {
        platform::WindowMessage kMessage;
        while (platform::PeekWindowMessage(&kMessage, true)) {
            if (kMessage.m_uiId == platform::kMsgQuit) break;
            platform::DispatchWindowMessage(kMessage);
        }
    }

    static void RecordError(const char* pcText, const char* pcCaption, std::uint32_t) {
        s_kErrors.push_back(std::string(pcCaption) + ": " + pcText);
    }

    std::shared_ptr<input_test::ScriptedInputBackend::Script> m_spScript;
    std::unique_ptr<TestApplication> m_pkApp;
    platform::WindowHandle m_hMain;
    static inline std::vector<std::string> s_kErrors;
};

}  // namespace app_test
