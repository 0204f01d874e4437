#pragma once
// A test fixture holding a small windowed device of a fresh recording system, for tests that
// watch the calls a class makes on the device. Its log starts empty after set-up.

#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

class RecordingDeviceTest : public ::testing::Test {
protected:
    explicit RecordingDeviceTest(std::uint32_t uiBehaviourFlags = gfx::kCreateHardwareVertexProcessing)
        : m_uiBehaviourFlags(uiBehaviourFlags) {}

    void SetUp() override {
        m_pkSystem = RecordingSystem::Create();
        gfx::GfxPresentParams kParams;
        kParams.m_uiBackBufferWidth = 16;
        kParams.m_uiBackBufferHeight = 16;
        kParams.m_uiBackBufferFormat = gfx::kFormatX8R8G8B8;
        kParams.m_uiBackBufferCount = 1;
        gfx::GfxDevice* pkDevice = nullptr;
        ASSERT_EQ(m_pkSystem->CreateDevice(0, gfx::kDeviceTypeHal, {}, m_uiBehaviourFlags, kParams, &pkDevice),
                  gfx::kResultOk);
        m_pkDevice = static_cast<RecordingDevice*>(pkDevice);
    }
    // Whatever holds the device must be gone before this runs.
    void TearDown() override {
        if (m_pkDevice) m_pkDevice->Release();
        m_pkSystem->Release();
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> kLog;
        kLog.swap(m_pkDevice->Log());
        return kLog;
    }

    RecordingSystem* m_pkSystem = nullptr;
    RecordingDevice* m_pkDevice = nullptr;

private:
    std::uint32_t m_uiBehaviourFlags;
};

}  // namespace test_support
