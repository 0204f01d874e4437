// The input manager places the cursor on a world point through the engine camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/BrInputManager.h"
#include "engine/core/camera/NiCamera.h"
#include "tests/support/input/InputTestSupport.h"

namespace {

using input_test::g_kDesktop;
using Calls = std::vector<std::string>;

class NiCameraCursorTest : public input_test::InputTest {};

TEST_F(NiCameraCursorTest, TheCursorGoesToTheScreenPositionOfAWorldPointInFrontOfTheCamera) {
    BrInputManager& rkManager = MakeManager();
    NiPointer<NiCamera> spCamera = new NiCamera();
    // The window lies at (100, 50) and is 640 by 480; a new camera looks along +X with +Z right
    // and +Y up, a quarter of the view to the right and up at distance 2.
    EXPECT_TRUE(rkManager.MoveCursorToWorldPoint(*spCamera, NiVec3(2.0f, 0.5f, 0.5f), 0, false));
    EXPECT_TRUE(rkManager.MoveCursorToWorldPoint(*spCamera, NiVec3(1.0f, 0.0f, 0.0f), 0, true));
    EXPECT_FALSE(rkManager.MoveCursorToWorldPoint(*spCamera, NiVec3(-1.0f, 0.0f, 0.0f), 0, false));
    EXPECT_FALSE(rkManager.MoveCursorToWorldPoint(*spCamera, NiVec3(0.000001f, 0.0f, 0.0f), 0, false));
    EXPECT_EQ(g_kDesktop.kCalls, (Calls{"move 580,170", "move 420,290", "clip 420,290 1x1"}));
}

}  // namespace
