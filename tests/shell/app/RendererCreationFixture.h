/*
 * Builds the surroundings of each renderer creation test and takes them down in reverse order. The
 * order counts: SDL runs before the windows are made, and the system factory is in place before
 * the renderer library starts, so that a creation meets the recording system. A test shapes what
 * the creation finds through m_pkSystem and m_bNoSystem before it asks for a renderer.
 */
#pragma once
// Renderer creation on scripted adapters: the recording graphics system (three adapters by
// default, one of them at will named for NVPerfHUD), the renderer library started on it, a
// main window with a child render window on SDL's dummy desktop, and a dialog script in place
// of the desktop's dialog.

#include "engine/core/renderer/NiRenderer.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/PlatformSdl.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/window/PlatformWindow.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/dialog/ScriptedDialogRunner.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace app_test {

class RendererCreationFixture : public ::testing::Test {
protected:
    static constexpr const char* CLASS_NAME = "Caremont Renderer Creation Test";
    static constexpr std::int32_t MAIN_X = 10;
    static constexpr std::int32_t MAIN_Y = 20;

    void SetUp() override {
        // Selects the dummy desktop through the environment, which has to happen before SDL starts
        // its video part and reads it.
        test_support::UseHeadlessVideo(m_kEnvironment);
        ASSERT_TRUE(platform::AcquireSdl(platform::kSdlVideo));
        platform::WindowClassDesc kClass;
        kClass.m_kName = CLASS_NAME;
        kClass.m_pfnProcedure = &platform::DefaultWindowProcedure;
        ASSERT_TRUE(platform::RegisterWindowClass(kClass));
        m_hMain = MakeWindow(platform::kStyleFixedMainWindow | platform::kStyleVisible, MAIN_X, MAIN_Y, 320, 240, {});
        m_hRender = MakeWindow(platform::kStyleChild | platform::kStyleVisible, 0, 0, 320, 240, m_hMain);
        ASSERT_FALSE(m_hMain.IsNull());
        ASSERT_FALSE(m_hRender.IsNull());

        // The library and Direct3D are global to the process. Dropping what an earlier test left
        // makes the next creation ask the factory below.
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        m_pkSystem = test_support::RecordingSystem::Create();
        // A copy, because assign must not be given a reference into the vector it overwrites.
        test_support::RecordingAdapter kAdapter = m_pkSystem->m_kAdapters[0];
        m_pkSystem->m_kAdapters.assign(3, kAdapter);
        for (std::size_t i = 0; i < 3; ++i) NameAdapter(i, "Recording Adapter " + std::to_string(i));
        gfx::SetSystemFactory([this]() -> gfx::GfxSystem* {
            if (m_bNoSystem) return nullptr;
            // The fixture keeps the reference from Create until TearDown; each caller of the
            // factory gets one of its own.
            m_pkSystem->AddRef();
            return m_pkSystem;
        });
        NiDX9RendererLibrary::Startup();
        m_spScript = std::make_shared<test_support::DialogScript>();
        test_support::DialogScript::Install(m_spScript);
    }

    void TearDown() override {
        test_support::DialogScript::Uninstall();
        NiDX9RendererLibrary::Shutdown();
        // The factory captures this fixture, so it must be gone before the fixture is.
        gfx::SetSystemFactory({});
        m_pkSystem->Release();
        if (platform::IsAppWindow(m_hMain)) platform::DestroyAppWindow(m_hMain);
        platform::WindowMessage kMessage;
        while (platform::PeekWindowMessage(&kMessage, true)) {
        }
        platform::UnregisterWindowClass(CLASS_NAME);
        platform::ReleaseSdl(platform::kSdlVideo);
    }

    // Before the first creation: the catalog reads the adapters once.
    void NameAdapter(std::size_t uiIndex, const std::string& kName) {
        char* pcText = m_pkSystem->m_kAdapters[uiIndex].m_kInfo.m_acDescription;
        // The size is taken from the array field, as sizeof on pcText would give that of a
        // pointer. A longer name is cut and still terminated.
        std::snprintf(pcText, sizeof(m_pkSystem->m_kAdapters[uiIndex].m_kInfo.m_acDescription), "%s", kName.c_str());
    }

    static platform::WindowHandle MakeWindow(std::uint32_t uiStyle, std::int32_t iX, std::int32_t iY,
                                             std::int32_t iWidth, std::int32_t iHeight, platform::WindowHandle hParent) {
        platform::WindowCreateParams kParams;
        kParams.m_kClassName = CLASS_NAME;
        kParams.m_kTitle = "Renderer";
        kParams.m_uiStyle = uiStyle;
        kParams.m_iX = iX;
        kParams.m_iY = iY;
        kParams.m_iWidth = iWidth;
        kParams.m_iHeight = iHeight;
        kParams.m_hParent = hParent;
        return platform::CreateAppWindow(kParams);
    }

    static const NiDX9Renderer::StartupParameters& Startup(const NiPointer<NiRenderer>& spRenderer) {
        // The inner cast takes the raw pointer out of the NiPointer and the outer one goes down to
        // the concrete class unchecked, so the renderer must be a NiDX9Renderer and not null.
        return static_cast<NiDX9Renderer*>(static_cast<NiRenderer*>(spRenderer))->GetStartupParameters();
    }

    test_support::ScopedEnvironment m_kEnvironment;
    test_support::RecordingSystem* m_pkSystem = nullptr;
    bool m_bNoSystem = false;
    std::shared_ptr<test_support::DialogScript> m_spScript;
    platform::WindowHandle m_hMain;
    platform::WindowHandle m_hRender;
};

}  // namespace app_test
