#pragma once
// A renderer on a recording device, for the shader-system tests: the caps can be changed
// before the renderer is made (blend stages, simultaneous textures, pixel shader version,
// texture caps), the shader system is started by the renderer, and the device's log starts
// empty after MakeRenderer.

#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

class ShaderRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        NiDX9RendererLibrary::Shutdown();
        NiDX9Renderer::ReleaseDirect3D();
        m_pkSystem = RecordingSystem::Create();
        m_pkSystem->ServeFromFactory();
        NiDX9RendererLibrary::Startup();
    }
    void TearDown() override {
        m_spRenderer = nullptr;
        NiDX9RendererLibrary::Shutdown();
        gfx::SetSystemFactory({});
        m_pkSystem->Release();
    }

    gfx::GfxCaps& Caps() { return m_pkSystem->m_kCaps[gfx::kDeviceTypeHal]; }
    bool MakeRenderer(std::uint32_t uiBlendStages = 8, std::uint32_t uiTextures = 8) {
        Caps().m_uiMaxTextureBlendStages = uiBlendStages;
        Caps().m_uiMaxSimultaneousTextures = uiTextures;
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 64;
        kParams.m_uiHeight = 64;
        kParams.m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        if (!m_spRenderer) return false;
        Device()->Log().clear();
        return true;
    }
    RecordingDevice* Device() const { return static_cast<RecordingDevice*>(m_spRenderer->GetD3DDevice()); }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> kLog;
        kLog.swap(Device()->Log());
        return kLog;
    }
    // The log lines that start with `pcPrefix`.
    std::vector<std::string> TakeLog(const char* pcPrefix) {
        std::vector<std::string> kLines;
        for (const std::string& kLine : TakeLog()) {
            if (kLine.rfind(pcPrefix, 0) == 0) kLines.push_back(kLine);
        }
        return kLines;
    }

    RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
};

}  // namespace test_support
