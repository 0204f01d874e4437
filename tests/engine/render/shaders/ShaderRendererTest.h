#pragma once
// A renderer on a recording device, for the shader-system tests: the caps can be changed
// before the renderer is made (blend stages, simultaneous textures, pixel shader version,
// texture caps) and the device kind, the shader system is started by the renderer, and the
// device's log starts empty after MakeRenderer.

#include "platform/gfx/GfxCodes.h"
#include "tests/support/engine/RecordingSystemRendererTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

class ShaderRendererTest : public RecordingSystemRendererTest {
protected:
    gfx::GfxCaps& Caps() { return m_pkSystem->m_kCaps[gfx::kDeviceTypeHal]; }
    bool MakeRenderer(std::uint32_t uiBlendStages = 8, std::uint32_t uiTextures = 8) {
        Caps().m_uiMaxTextureBlendStages = uiBlendStages;
        Caps().m_uiMaxSimultaneousTextures = uiTextures;
        NiDX9Renderer::StartupParameters kParams;
        kParams.m_uiWidth = 64;
        kParams.m_uiHeight = 64;
        kParams.m_uiDeviceKind = m_uiDeviceKind;
        m_spRenderer = NiDX9Renderer::Create(kParams);
        if (!m_spRenderer) return false;
        Device()->Log().clear();
        return true;
    }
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

    std::uint32_t m_uiDeviceKind = NiDX9Renderer::DEVDESC_HAL_HWVERTEX;
};

}  // namespace test_support
