#pragma once
// A test fixture for renderers on a recording graphics system: each test starts with the
// renderer library shut down and restarted over a fresh recording system served from the
// factory. The renderer a test makes in m_spRenderer is let go before the library shuts
// down and the factory is cleared.

#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9RendererLibrary.h"
#include "platform/gfx/GfxSystem.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

namespace test_support {

class RecordingSystemRendererTest : public ::testing::Test {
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

    RecordingDevice* Device() const { return static_cast<RecordingDevice*>(m_spRenderer->GetD3DDevice()); }

    RecordingSystem* m_pkSystem = nullptr;
    NiPointer<NiDX9Renderer> m_spRenderer;
};

}  // namespace test_support
