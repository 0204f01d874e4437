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
        ASSERT_EQ(m_pkSystem->CreateSmallDevice(m_uiBehaviourFlags, &m_pkDevice), gfx::kResultOk);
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
