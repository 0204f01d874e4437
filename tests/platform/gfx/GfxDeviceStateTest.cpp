/*
 * Checks how a device accepts, refuses, stores and clears its state. One test sends the same calls
 * to the OpenGL device and to the recording device and holds both to one table of results, so that
 * tests built on the recording device stay meaningful for the real one. Another drives
 * GfxDeviceState alone and watches which groups it marks as changed. The fixture tests use two
 * devices of one system to check the ownership of bound resources and the effect of Reset.
 */
#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxDeviceState.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxSystem.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "tests/support/HeadlessDisplay.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

// The size is part of the tests below. A viewport 65 wide is refused because the target is 64
// wide, and the Reset test changes the width to 128 to see the new size arrive.
GfxPresentParams SmallParams() {
    GfxPresentParams params;
    params.m_uiBackBufferWidth = 64;
    params.m_uiBackBufferHeight = 32;
    params.m_uiBackBufferFormat = kFormatX8R8G8B8;
    params.m_bEnableAutoDepthStencil = true;
    params.m_uiAutoDepthStencilFormat = kFormatD24S8;
    return params;
}

// The check is not fatal, because a fatal gtest assertion needs a function returning void. A
// failed creation therefore comes back as an empty pointer, which callers must test before use.
GfxPtr<GfxDevice> MakeDevice(GfxSystem& system) {
    GfxPresentParams params = SmallParams();
    GfxPtr<GfxDevice> device;
    EXPECT_EQ(system.CreateDevice(0, kDeviceTypeHal, {}, kCreateHardwareVertexProcessing, params, device.Receive()),
              kResultOk);
    return device;
}

// The rows run in order on the same two devices, so state accumulates, and the loop at the end
// reads back what the accepted calls left behind. Ranges are tested at their limit: two vertex
// registers from 254 end at 256 and fit, from 255 they end at 257 and do not. The accepted
// viewport also just fits: 8 + 56 = 64 and 8 + 24 = 32.
TEST(GfxDeviceState, TheOpenGlAndTheRecordingDeviceAnswerEveryStateCallAlike) {
    test_support::UseHeadlessVideo();
    // An empty factory keeps CreateSystem from using one set earlier in the same process, so that
    // it builds the OpenGL system. Both this and the headless display must be set before that
    // call.
    SetSystemFactory({});
    GfxPtr<GfxSystem> glSystem = GfxPtr<GfxSystem>::Adopt(CreateSystem());
    ASSERT_TRUE(glSystem) << "no OpenGL context through EGL";
    GfxPtr<RecordingSystem> recordingSystem = GfxPtr<RecordingSystem>::Adopt(RecordingSystem::Create());
    // The devices are declared after their systems and are therefore released before them.
    GfxPtr<GfxDevice> glDevice = MakeDevice(*glSystem);
    GfxPtr<GfxDevice> recordingDevice = MakeDevice(*recordingSystem);
    ASSERT_TRUE(glDevice && recordingDevice);

    // The lambdas in the table capture these locals by reference, so they must be declared before
    // the table and outlive its last call.
    const GfxMatrix4 identity;
    // Eight floats are two registers of four, the amount the calls with a count of 2 may read.
    const float floats[8] = {};
    const std::int32_t ints[8] = {};
    GfxLight directional;
    directional.m_uiType = kLightDirectional;
    // Apart from its type this light equals the directional one, so the type 0 alone explains why
    // it is refused.
    GfxLight noType;
    noType.m_uiType = 0;
    const struct {
        const char* m_pcCall;
        std::function<GfxResult(GfxDevice&)> m_kCall;
        GfxResult m_uiExpected;
    } kCalls[] = {
        {"known render state", [](GfxDevice& d) { return d.SetRenderState(kRsZEnable, 1); }, kResultOk},
        {"render state 6", [](GfxDevice& d) { return d.SetRenderState(6, 1); }, kResultInvalidCall},
        {"render state 210", [](GfxDevice& d) { return d.SetRenderState(210, 1); }, kResultInvalidCall},
        {"stage 16", [](GfxDevice& d) { return d.SetTextureStageState(16, kTssColorOp, 1); }, kResultInvalidCall},
        {"stage state 29", [](GfxDevice& d) { return d.SetTextureStageState(0, 29, 1); }, kResultInvalidCall},
        {"stage state 32", [](GfxDevice& d) { return d.SetTextureStageState(15, kTssConstant, 1); }, kResultOk},
        {"sampler state 0", [](GfxDevice& d) { return d.SetSamplerState(0, 0, 1); }, kResultInvalidCall},
        {"sampler state 13", [](GfxDevice& d) { return d.SetSamplerState(15, kSampDMapOffset, 1); }, kResultOk},
        {"sampler state 14", [](GfxDevice& d) { return d.SetSamplerState(0, 14, 1); }, kResultInvalidCall},
        {"transform 4", [&](GfxDevice& d) { return d.SetTransform(4, identity); }, kResultInvalidCall},
        {"last world matrix", [&](GfxDevice& d) { return d.SetTransform(kTransformWorldLast, identity); }, kResultOk},
        {"transform 512", [&](GfxDevice& d) { return d.SetTransform(512, identity); }, kResultInvalidCall},
        {"last light", [&](GfxDevice& d) { return d.SetLight(kMaxLights - 1, directional); }, kResultOk},
        {"light past the last", [&](GfxDevice& d) { return d.SetLight(kMaxLights, directional); }, kResultInvalidCall},
        {"light of no type", [&](GfxDevice& d) { return d.SetLight(0, noType); }, kResultInvalidCall},
        {"enable past the last", [](GfxDevice& d) { return d.LightEnable(kMaxLights, true); }, kResultInvalidCall},
        {"last vertex floats", [&](GfxDevice& d) { return d.SetVertexShaderConstantF(254, floats, 2); }, kResultOk},
        {"vertex floats past 256", [&](GfxDevice& d) { return d.SetVertexShaderConstantF(255, floats, 2); },
         kResultInvalidCall},
        {"pixel floats past 224", [&](GfxDevice& d) { return d.SetPixelShaderConstantF(223, floats, 2); },
         kResultInvalidCall},
        {"booleans past 16", [&](GfxDevice& d) { return d.SetPixelShaderConstantB(15, ints, 2); }, kResultInvalidCall},
        {"null constants", [](GfxDevice& d) { return d.SetVertexShaderConstantI(0, nullptr, 1); }, kResultInvalidCall},
        {"stream 16", [](GfxDevice& d) { return d.SetStreamSource(16, nullptr, 0, 0); }, kResultInvalidCall},
        {"texture stage 16", [](GfxDevice& d) { return d.SetTexture(16, nullptr); }, kResultInvalidCall},
        {"empty target 0", [](GfxDevice& d) { return d.SetRenderTarget(0, nullptr); }, kResultInvalidCall},
        {"empty target 3", [](GfxDevice& d) { return d.SetRenderTarget(3, nullptr); }, kResultOk},
        {"viewport past the target", [](GfxDevice& d) { return d.SetViewport({0, 0, 65, 32, 0.0f, 1.0f}); },
         kResultInvalidCall},
        {"viewport inside", [](GfxDevice& d) { return d.SetViewport({8, 8, 56, 24, 0.25f, 0.5f}); }, kResultOk},
        {"software switch", [](GfxDevice& d) { return d.SetSoftwareVertexProcessing(true); }, kResultInvalidCall},
        {"draw outside a scene", [](GfxDevice& d) { return d.DrawPrimitive(kPrimitiveTriangleList, 0, 1); },
         kResultInvalidCall},
        {"unknown clear flag", [](GfxDevice& d) { return d.Clear(0, nullptr, 0x8, 0, 1.0f, 0); }, kResultInvalidCall},
        {"end without a scene", [](GfxDevice& d) { return d.EndScene(); }, kResultInvalidCall},
    };
    for (const auto& call : kCalls) {
        // Each device is compared with the expected result and not with the other device, so an
        // error common to both is still found.
        EXPECT_EQ(call.m_kCall(*glDevice), call.m_uiExpected) << "OpenGL device: " << call.m_pcCall;
        EXPECT_EQ(call.m_kCall(*recordingDevice), call.m_uiExpected) << "recording device: " << call.m_pcCall;
    }
    // Stage 15 and state 32 are the last valid pair, so reading the 1 back shows that the far end
    // of the storage is really kept. The viewport values come from the accepted call, not from the
    // one 65 wide.
    for (GfxDevice* device : {glDevice.Get(), recordingDevice.Get()}) {
        std::uint32_t value = 0;
        ASSERT_EQ(device->GetTextureStageState(15, kTssConstant, value), kResultOk);
        EXPECT_EQ(value, 1u);
        GfxViewport viewport;
        ASSERT_EQ(device->GetViewport(viewport), kResultOk);
        EXPECT_EQ(viewport.m_uiX, 8u);
        // 0.5 has an exact binary form, so comparing floats for equality is sound here.
        EXPECT_EQ(viewport.m_fMaxZ, 0.5f);
    }
}

// A group is marked by a setter and stays marked until it is taken. The rows build on each other:
// the repeated render state and the light already enabled are unchanged values only because an
// earlier row set them.
TEST(GfxDeviceState, MarksOnlyTheGroupsThatChangedUntilTheyAreTaken) {
    // The state object is used with a null device, which works here because the resources passed
    // in the rows are null as well.
    GfxDeviceState state(nullptr, CapableFixedFunctionCaps(kDeviceTypeHal), kCreateHardwareVertexProcessing);
    // TakeDirtyGroups returns the marked groups within its mask and clears them. Without this
    // first call the first row would see every group marked.
    EXPECT_EQ(state.TakeDirtyGroups(kStateAll), static_cast<std::uint32_t>(kStateAll)) << "a new state is all dirty";

    const GfxMatrix4 identity;
    const float floats[4] = {1, 2, 3, 4};
    // Unchanged values are not treated alike by all setters. The render state, light enable and
    // texture rows expect no mark for a value already held, while the rows passing a null stream
    // and null indices expect their group to be marked.
    const struct {
        const char* m_pcCall;
        std::function<GfxResult(GfxDeviceState&)> m_kCall;
        std::uint32_t m_uiDirty;
    } kChanges[] = {
        {"render state to the value held", [](GfxDeviceState& s) { return s.SetRenderState(kRsCullMode, 0); }, 0},
        {"render state", [](GfxDeviceState& s) { return s.SetRenderState(kRsCullMode, kCullNone); }, kStateRenderStates},
        {"same render state again", [](GfxDeviceState& s) { return s.SetRenderState(kRsCullMode, kCullNone); }, 0},
        {"refused render state", [](GfxDeviceState& s) { return s.SetRenderState(6, 1); }, 0},
        {"stage state", [](GfxDeviceState& s) { return s.SetTextureStageState(3, kTssColorOp, 4); }, kStateStageStates},
        {"sampler state", [](GfxDeviceState& s) { return s.SetSamplerState(2, kSampMagFilter, 2); }, kStateSamplerStates},
        {"transform", [&](GfxDeviceState& s) { return s.SetTransform(kTransformView, identity); }, kStateTransforms},
        {"light enable", [](GfxDeviceState& s) { return s.LightEnable(3, true); }, kStateLights},
        {"light already enabled", [](GfxDeviceState& s) { return s.LightEnable(3, true); }, 0},
        {"material", [](GfxDeviceState& s) { return s.SetMaterial({}); }, kStateMaterial},
        {"vertex format", [](GfxDeviceState& s) { return s.SetFvf(kFvfXyz); }, kStateVertexFormat},
        {"vertex constants", [&](GfxDeviceState& s) { return s.SetVertexShaderConstantF(0, floats, 1); },
         kStateVertexConstants},
        {"pixel constants", [&](GfxDeviceState& s) { return s.SetPixelShaderConstantF(0, floats, 1); },
         kStatePixelConstants},
        {"stream", [](GfxDeviceState& s) { return s.SetStreamSource(1, nullptr, 0, 0); }, kStateStreams},
        {"indices", [](GfxDeviceState& s) { return s.SetIndices(nullptr); }, kStateIndices},
        {"texture already unbound", [](GfxDeviceState& s) { return s.SetTexture(0, nullptr); }, 0},
        {"depth target", [](GfxDeviceState& s) { return s.SetDepthStencilSurface(nullptr); }, kStateTargets},
    };
    for (const auto& change : kChanges) {
        // The returned result is dropped, since the mask is what counts here: a refused call must
        // mark nothing.
        change.m_kCall(state);
        EXPECT_EQ(state.GetDirtyGroups(), change.m_uiDirty) << change.m_pcCall;
        // GetDirtyGroups reads without clearing, so the mask is emptied here to let the next row
        // start from zero.
        state.TakeDirtyGroups(kStateAll);
    }

    // Two groups are now marked. Taking transforms and viewport together returns transforms alone,
    // as the viewport is unchanged, and render states remain marked because they were not in the
    // mask.
    state.SetRenderState(kRsZEnable, 1);
    state.SetTransform(kTransformProjection, identity);
    EXPECT_EQ(state.TakeDirtyGroups(kStateTransforms | kStateViewport), static_cast<std::uint32_t>(kStateTransforms));
    EXPECT_EQ(state.GetDirtyGroups(), static_cast<std::uint32_t>(kStateRenderStates)) << "groups not taken stay marked";
}

// Gives each test two devices made by one system, so that a refusal between them comes from the
// device that owns the resource and not from a different system.
class RecordingDeviceStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spSystem = GfxPtr<RecordingSystem>::Adopt(RecordingSystem::Create());
        m_spDevice = MakeDevice(*m_spSystem);
        m_spOther = MakeDevice(*m_spSystem);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use both
        // pointers without checking them.
        ASSERT_TRUE(m_spDevice && m_spOther);
    }

    // Members are destroyed in reverse order of declaration; with the system first, both devices
    // are released before it.
    GfxPtr<RecordingSystem> m_spSystem;
    GfxPtr<GfxDevice> m_spDevice;
    GfxPtr<GfxDevice> m_spOther;
};

TEST_F(RecordingDeviceStateTest, RefusesToBindWhatAnotherDeviceMade) {
    GfxPtr<GfxTexture> foreignTexture;
    ASSERT_EQ(m_spOther->CreateTexture(8, 8, 1, 0, kFormatA8R8G8B8, kPoolManaged, foreignTexture.Receive()), kResultOk);
    GfxPtr<GfxVertexBuffer> foreignBuffer;
    ASSERT_EQ(m_spOther->CreateVertexBuffer(64, 0, 0, kPoolManaged, foreignBuffer.Receive()), kResultOk);
    GfxPtr<GfxSurface> foreignTarget;
    // The back buffer is a surface the other device made for itself, so the owner check is also
    // tried on a resource no test created.
    ASSERT_EQ(m_spOther->GetBackBuffer(0, foreignTarget.Receive()), kResultOk);

    EXPECT_EQ(m_spDevice->SetTexture(0, foreignTexture.Get()), kResultInvalidCall);
    EXPECT_EQ(m_spDevice->SetStreamSource(0, foreignBuffer.Get(), 0, 16), kResultInvalidCall);
    EXPECT_EQ(m_spDevice->SetRenderTarget(0, foreignTarget.Get()), kResultInvalidCall);
    GfxPtr<GfxBaseTexture> bound;
    ASSERT_EQ(m_spDevice->GetTexture(0, bound.Receive()), kResultOk);
    EXPECT_FALSE(bound) << "a refused bind changes nothing";

    // The same texture binds to its own device, which shows that the refusal above was about
    // ownership and not about the texture.
    EXPECT_EQ(m_spOther->SetTexture(0, foreignTexture.Get()), kResultOk);
    // Takes the texture off the device again, so that no binding is left when the local pointers
    // are released.
    EXPECT_EQ(m_spOther->SetTexture(0, nullptr), kResultOk);
}

// Each state is first given a value other than its default, since a default would look the same
// before and after Reset.
TEST_F(RecordingDeviceStateTest, ResetClearsStatesAndBindingsAndBindsTheNewBackBuffer) {
    GfxPtr<GfxTexture> texture;
    // The texture is managed and stays referenced by the test during Reset, so the call must
    // succeed while such a resource is alive and bound.
    ASSERT_EQ(m_spDevice->CreateTexture(8, 8, 1, 0, kFormatA8R8G8B8, kPoolManaged, texture.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->SetTexture(2, texture.Get()), kResultOk);
    ASSERT_EQ(m_spDevice->SetRenderState(kRsLighting, 1), kResultOk);
    ASSERT_EQ(m_spDevice->SetSamplerState(1, kSampAddressU, 3), kResultOk);
    GfxMatrix4 scaled;
    scaled.m_aafM[0][0] = 2.0f;
    ASSERT_EQ(m_spDevice->SetTransform(TransformWorldMatrix(5), scaled), kResultOk);
    ASSERT_EQ(m_spDevice->LightEnable(7, true), kResultOk);

    GfxPresentParams params = SmallParams();
    params.m_uiBackBufferWidth = 128;
    ASSERT_EQ(m_spDevice->Reset(params), kResultOk);

    // Starting from 1 means that a getter which reports success without writing the value is
    // noticed. The matrix below starts as the scaled one for the same reason.
    std::uint32_t value = 1;
    ASSERT_EQ(m_spDevice->GetRenderState(kRsLighting, value), kResultOk);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(m_spDevice->GetSamplerState(1, kSampAddressU, value), kResultOk);
    EXPECT_EQ(value, 0u);
    GfxMatrix4 matrix = scaled;
    ASSERT_EQ(m_spDevice->GetTransform(TransformWorldMatrix(5), matrix), kResultOk);
    // A cleared transform is the identity and not zeros, so the diagonal element goes from 2 back
    // to 1.
    EXPECT_EQ(matrix.m_aafM[0][0], 1.0f);
    // IsLightEnabled is reached through the recording device's own type. The cast is valid because
    // RecordingSystem made this device.
    EXPECT_FALSE(static_cast<RecordingDevice*>(m_spDevice.Get())->IsLightEnabled(7));
    GfxPtr<GfxBaseTexture> bound;
    ASSERT_EQ(m_spDevice->GetTexture(2, bound.Receive()), kResultOk);
    EXPECT_FALSE(bound);

    GfxPtr<GfxSurface> target;
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(m_spDevice->GetRenderTarget(0, target.Receive()), kResultOk);
    ASSERT_EQ(m_spDevice->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    // Compares the objects themselves: target 0 must be the very surface that GetBackBuffer hands
    // out, not another one of equal size.
    EXPECT_EQ(target.Get(), backBuffer.Get());
    GfxViewport viewport;
    ASSERT_EQ(m_spDevice->GetViewport(viewport), kResultOk);
    // The viewport follows the new back buffer; 64 here would mean that the old size survived
    // Reset.
    EXPECT_EQ(viewport.m_uiWidth, 128u);
}

}  // namespace
