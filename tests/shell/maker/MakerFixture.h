#pragma once
// The maker's layer on a headless desktop: SDL's dummy video driver, a temporary working
// folder and home, a clock the test moves, a scripted input backend, the debug output and
// message boxes captured, and a game whose application draws on the recording renderer.
// Every step of the run goes to one log, in order.

#include "core/events/BrClock.h"
#include "core/events/BrEventSource.h"
#include "core/events/BrEventSources.h"
#include "core/events/BrKeyCharSource.h"
#include "core/logging/BrLogManager.h"
#include "core/memory/BrMemoryManager.h"
#include "core/events/BrListener.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/system/NiSystem.h"
#include "platform/PlatformMessage.h"
#include "platform/input/InputBackendFactory.h"
#include "shell/app/NiCommandLine.h"
#include "shell/maker/BrApplication.h"
#include "shell/maker/BrStartUp.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/input/ScriptedInputBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace maker_test {

inline float g_fClock = 0.0f;
inline float TestClock() { return g_fClock; }

// The steps of a run, shared by the game, its application and the listeners.
inline std::vector<std::string> g_kLog;
inline void Log(std::string kStep) { g_kLog.push_back(std::move(kStep)); }

// Also keeps the clear colour of each clear of the targets.
class ClearRecordingRenderer : public test_support::RecordingRenderer {
public:
    std::vector<NiRgba> m_kClearedWith;

protected:
    void ClearTargets(const NiViewRect* pkRect, std::uint32_t uiClearFlags) override {
        test_support::RecordingRenderer::ClearTargets(pkRect, uiClearFlags);
        NiRgba kColor;
        GetClearColor(kColor);
        m_kClearedWith.push_back(kColor);
    }
};

class TestApplication : public BrApplication {
public:
    // What the next application does: the real renderer creation, and whether StartGame
    // ends the loop at once.
    static inline bool s_bRealRenderer = false;
    static inline bool s_bQuitInStartGame = true;

    TestApplication() : BrApplication("Test", 0, 320, 240) {
        // Windowed, with the dialog flag, so that the options are seen to change them.
        SetFullscreen(false);
        SetUseDialog(true);
    }
    ~TestApplication() override { Log("~Application"); }

    ClearRecordingRenderer* Recording() const {
        return static_cast<ClearRecordingRenderer*>(GetRenderer());
    }

    bool StartUp() override {
        std::string kStep = "StartUp full=";
        kStep += GetFullscreen() ? '1' : '0';
        kStep += " dialog=";
        kStep += GetUseDialog() ? '1' : '0';
        kStep += " nvperf=";
        kStep += GetNVPerfHUD() ? '1' : '0';
        kStep += " commandline=";
        kStep += NiCommandLine::GetGlobal() ? '1' : '0';
        Log(kStep);
        return BrApplication::StartUp();
    }
    void ShutDown() override {
        Log("ShutDown");
        BrApplication::ShutDown();
    }
    bool BuildRenderer() override {
        if (s_bRealRenderer) return BrApplication::BuildRenderer();
        m_spRenderer = new ClearRecordingRenderer();
        return true;
    }
    void StartGame() override {
        Log("StartGame");
        if (s_bQuitInStartGame) QuitApplication();
    }
    void StopGame() override { Log("StopGame"); }
    void DrawBlankFrame() override {
        Log("DrawBlankFrame");
        BrApplication::DrawBlankFrame();
    }
    // The maker's steps, reachable from the tests.
    using NiApplication::m_fFrameTime;
};

class TestGame : public BrGameHooks {
public:
    bool m_bRefuse = false;
    // The maker's own application at the game's size instead of the test application.
    bool m_bPlain = false;
    // Which of the maker's services existed when the factory ran.
    std::string m_kServicesAtCreate;
    // An engine object alive from the factory until the statics are released.
    bool m_bLeakOne = false;
    NiPointer<NiNode> m_spLeaked;

    void PreInitialise() override {
        std::string kStep = "PreInitialise engine=";
        kStep += NiStaticData::AreSystemServicesStarted() ? '1' : '0';
        Log(kStep);
    }
    BrApplication* Create() override {
        Log("Create");
        const bool bSources = g_pkEventSourceRegistry && g_pkClock && g_pkOverlaySource && g_pkWorldDrawnSource;
        const bool bListening = g_pkClock && g_pkClock->HasListener(BrMemoryManager::Get());
        m_kServicesAtCreate = g_pkLogManager ? "log" : "no-log";
        m_kServicesAtCreate += bSources ? " sources" : " no-sources";
        m_kServicesAtCreate += g_pkKeyCharSource ? " keys" : " no-keys";
        m_kServicesAtCreate += bListening ? " listening" : " not-listening";
        if (m_bLeakOne) m_spLeaked = new NiNode;
        if (m_bRefuse) return nullptr;
        if (m_bPlain) return new BrApplication("Caremont", 0, 1024, 768);
        return new TestApplication;
    }
    void ReleaseStatics() override {
        Log("ReleaseStatics");
        m_spLeaked = nullptr;
    }
};

// Logs each raise of a source under a name.
class LoggingListener : public BrListener {
public:
    explicit LoggingListener(std::string kName) : m_kName(std::move(kName)) {}
    void OnEvent(BrEventSource*) override { Log(m_kName); }

private:
    std::string m_kName;
};

class MakerFixture : public ::testing::Test {
protected:
    MakerFixture() : m_kPrevious(std::filesystem::current_path()) {}

    void SetUp() override {
        std::filesystem::current_path(m_kDir.Path());
        test_support::UseHeadlessVideo(m_kEnvironment);
        m_kEnvironment.Set("HOME", m_kDir.Path().string());
        m_kEnvironment.Set("XDG_CONFIG_HOME", (m_kDir / "config"));
        g_kLog.clear();
        g_fClock = 0.0f;
        NiSetTimeSource(&TestClock);
        NiSetMessageBoxFunction(&RecordMessage);
        platform::SetDebugOutputSink(&RecordOutput, &m_kOutput);
        m_spScript = input_test::ScriptedInputBackend::KeyboardAndMouse();
        platform::SetInputBackendFactory(
            [spScript = m_spScript] { return std::make_unique<input_test::ScriptedInputBackend>(spScript); });
        TestApplication::s_bRealRenderer = false;
        TestApplication::s_bQuitInStartGame = true;
        BrApplication::SetProductFolderName("Caremont");
        BrSetGameHooks(&m_kGame);
    }

    void TearDown() override {
        BrSetGameHooks(nullptr);
        platform::SetInputBackendFactory(nullptr);
        platform::SetDebugOutputSink(nullptr, nullptr);
        NiSetMessageBoxFunction(nullptr);
        NiSetTimeSource(nullptr);
        std::filesystem::current_path(m_kPrevious);
    }

    static int RecordMessage(const char* pcText, const char* pcCaption, void*) {
        std::string kStep = "Message ";
        kStep += pcCaption;
        kStep += ": ";
        kStep += pcText;
        Log(kStep);
        return 0;
    }
    static void RecordOutput(std::string_view kText, void* pvOutput) {
        static_cast<std::string*>(pvOutput)->append(kText);
    }

    bool Logged(const std::string& kStep) const {
        for (const std::string& kEntry : g_kLog) {
            if (kEntry == kStep) return true;
        }
        return false;
    }

    std::filesystem::path m_kPrevious;
    test_support::TempDirectory m_kDir;
    test_support::ScopedEnvironment m_kEnvironment;
    std::shared_ptr<input_test::ScriptedInputBackend::Script> m_spScript;
    std::string m_kOutput;
    TestGame m_kGame;
};

}  // namespace maker_test
