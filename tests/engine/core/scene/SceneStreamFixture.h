#pragma once
// A started engine core with the scene test kinds registered, and a stream to load with.

#include "tests/engine/core/scene/SceneTestObjects.h"
#include "tests/support/engine/StreamTestSupport.h"

namespace scene_test {

class SceneStreamFixture : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        RegisterCreators();
    }
    void TearDown() override {
        m_kStream.ClearTopLevelObjects();
        UnregisterCreators();
        EngineStreamTest::TearDown();
    }
};

}  // namespace scene_test
