#pragma once
// A started engine core with the scene test kinds registered, and a stream to load with.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/scene/SceneTestObjects.h"
#include "tests/support/NifBytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace scene_test {

class SceneStreamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NiStaticData::Startup();
        RegisterCreators();
    }
    void TearDown() override {
        m_kStream.ClearTopLevelObjects();
        UnregisterCreators();
        NiStaticData::Shutdown();
    }

    bool Load(const test_support::NifBytes& kBytes) {
        return m_kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size());
    }
    bool Load(const std::string& kBytes) {
        return m_kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
    }
    template <class T>
    T* Top(std::uint32_t uiIndex = 0) {
        return NiDynamicCast<T>(m_kStream.GetTopLevelObjectAt(uiIndex));
    }

    NiObjectStream m_kStream;
};

}  // namespace scene_test
