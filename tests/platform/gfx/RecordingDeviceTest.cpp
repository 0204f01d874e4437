/*
 * Checks the recording device, a test double that draws to no window but keeps memory behind its
 * resources, validates arguments and writes calls to a log held by its system. The fixture creates
 * a RecordingSystem and an 800 by 600 device, then empties the log so that a test sees just its
 * own calls. The tests cover resource lifetime and reset, locking, refused arguments, the log's
 * text, draw range checks, clears and scripted failures. Resources bound to the device are unbound
 * again before the test's own pointers release them.
 */
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxResource.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_spSystem = GfxPtr<RecordingSystem>::Adopt(RecordingSystem::Create());
        GfxPresentParams params;
        params.m_uiBackBufferWidth = 800;
        params.m_uiBackBufferHeight = 600;
        params.m_uiBackBufferFormat = kFormatX8R8G8B8;
        params.m_bEnableAutoDepthStencil = true;
        params.m_uiAutoDepthStencilFormat = kFormatD24S8;
        // The focus window is just the value 1, as no window is created for this device.
        ASSERT_EQ(m_spSystem->CreateDevice(0, kDeviceTypeHal, {1}, kCreateHardwareVertexProcessing, params,
                                           m_spGfxDevice.Receive()),
                  kResultOk);
        m_pkDevice = static_cast<RecordingDevice*>(m_spGfxDevice.Get());
        // Anything logged while the device was created is dropped here; otherwise the exact log
        // comparison would have to list it.
        m_spSystem->Log().clear();
    }

    // Members are destroyed in reverse order, so the device is released before the system that
    // made it.
    GfxPtr<RecordingSystem> m_spSystem;
    GfxPtr<GfxDevice> m_spGfxDevice;
    // Borrowed view of m_spGfxDevice with the double's extra methods. It owns nothing and dangles
    // once the device is released.
    RecordingDevice* m_pkDevice = nullptr;
};

TEST_F(RecordingDeviceTest, LeavesNoLiveResourceOnceEverythingIsReleased) {
    // The count is shared by all resources, including those the device itself may hold, so the
    // test compares against this starting value and not against zero.
    const std::uint32_t before = GfxResource::GetLiveCount();
    {
        GfxPtr<GfxTexture> texture;
        ASSERT_EQ(m_pkDevice->CreateTexture(64, 64, 0, 0, kFormatA8R8G8B8, kPoolManaged, texture.Receive()), kResultOk);
        // A level count of 0 asks for the full chain: 64, 32, 16, 8, 4, 2 and 1 make seven levels.
        EXPECT_EQ(texture->GetLevelCount(), 7u);
        GfxPtr<GfxSurface> level;
        ASSERT_EQ(texture->GetSurfaceLevel(3, level.Receive()), kResultOk);
        // Binding and unbinding must leave no reference behind, or the count after the block would
        // stay above its starting value.
        ASSERT_EQ(m_pkDevice->SetTexture(0, texture.Get()), kResultOk);
        ASSERT_EQ(m_pkDevice->SetTexture(0, nullptr), kResultOk);
        EXPECT_GT(GfxResource::GetLiveCount(), before);
    }
    EXPECT_EQ(GfxResource::GetLiveCount(), before);
    // The raw pointer is cleared first because the next line gives up the fixture's reference to
    // the device. The system must then forget the device too, and not keep a stale pointer.
    m_pkDevice = nullptr;
    m_spGfxDevice.Reset();
    EXPECT_EQ(m_spSystem->GetLastDevice(), nullptr);
}

// Walks through what blocks a reset: first a default-pool buffer, then a held back buffer. The
// managed texture stays alive throughout and must block nothing.
TEST_F(RecordingDeviceTest, RefusesResetWhileDefaultPoolResourcesLive) {
    GfxPtr<GfxVertexBuffer> buffer;
    ASSERT_EQ(m_pkDevice->CreateVertexBuffer(1024, kUsageDynamic | kUsageWriteOnly, 0, kPoolDefault, buffer.Receive()),
              kResultOk);
    GfxPtr<GfxTexture> managed;
    ASSERT_EQ(m_pkDevice->CreateTexture(16, 16, 1, 0, kFormatA8R8G8B8, kPoolManaged, managed.Receive()), kResultOk);
    // Two resources were created, but only the vertex buffer is in the default pool.
    EXPECT_EQ(m_pkDevice->GetLiveDefaultPoolResources(), 1u);

    GfxPresentParams params = m_pkDevice->GetPresentParams();
    params.m_uiBackBufferWidth = 1024;
    params.m_uiBackBufferHeight = 768;
    EXPECT_EQ(m_pkDevice->Reset(params), kResultInvalidCall);

    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(m_pkDevice->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    // With the vertex buffer gone, the back buffer reference is the one thing left that can cause
    // the next refusal.
    buffer.Reset();
    EXPECT_EQ(m_pkDevice->Reset(params), kResultInvalidCall) << "the back buffer is still held";
    backBuffer.Reset();
    EXPECT_EQ(m_pkDevice->GetLiveDefaultPoolResources(), 0u);
    ASSERT_EQ(m_pkDevice->Reset(params), kResultOk);

    // The earlier back buffer had to be released for the reset, so it is fetched again; its
    // description must show the new size.
    ASSERT_EQ(m_pkDevice->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxSurfaceDesc desc;
    ASSERT_EQ(backBuffer->GetDesc(desc), kResultOk);
    EXPECT_EQ(desc.m_uiWidth, 1024u);
    EXPECT_EQ(desc.m_uiHeight, 768u);
}

TEST_F(RecordingDeviceTest, LocksRealMemoryAndChecksEveryRectangle) {
    GfxPtr<GfxTexture> texture;
    ASSERT_EQ(m_pkDevice->CreateTexture(16, 8, 1, 0, kFormatA8R8G8B8, kPoolManaged, texture.Receive()), kResultOk);
    GfxLockedRect locked;
    // Edges are left, top, right, bottom, with the last two exclusive: 4 by 2 texels starting at
    // column 4, row 2.
    const GfxRect inside{4, 2, 8, 4};
    ASSERT_EQ(texture->LockRect(0, locked, &inside, 0), kResultOk);
    // The pitch is that of the whole level, 16 texels of 4 bytes, even though the locked rectangle
    // is only 4 texels wide.
    EXPECT_EQ(locked.m_iPitch, 64);
    const std::uint32_t pixel = 0x11223344;
    std::memcpy(locked.m_pvBits, &pixel, 4);
    // A level takes one lock at a time. The refused attempt leaves the first lock in place, so the
    // unlock after it still succeeds.
    EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), kResultInvalidCall) << "second lock";
    ASSERT_EQ(texture->UnlockRect(0), kResultOk);
    EXPECT_EQ(texture->UnlockRect(0), kResultInvalidCall) << "unlock without lock";

    ASSERT_EQ(texture->LockRect(0, locked, nullptr, kLockReadOnly), kResultOk);
    std::uint32_t read = 0;
    // Finds the same texel from the start of the level: two rows of 64 bytes plus four texels of 4
    // bytes is byte 144. Reading the value there proves that the partial lock pointed into the
    // same memory.
    std::memcpy(&read, static_cast<std::uint8_t*>(locked.m_pvBits) + 2 * 64 + 4 * 4, 4);
    EXPECT_EQ(read, pixel);
    ASSERT_EQ(texture->UnlockRect(0), kResultOk);

    // On a 16 by 8 level these are, in turn, one column too wide, one row too tall, starting left
    // of the edge, and empty because left equals right.
    for (const GfxRect& outside : {GfxRect{0, 0, 17, 8}, GfxRect{0, 0, 16, 9}, GfxRect{-1, 0, 4, 4}, GfxRect{4, 4, 4, 8}}) {
        EXPECT_EQ(texture->LockRect(0, locked, &outside, 0), kResultInvalidCall);
        // A failed lock must clear the pointer. On the first pass it still holds the address from
        // the successful lock above, so leaving it untouched would show.
        EXPECT_EQ(locked.m_pvBits, nullptr);
    }
    // The texture was created with one level, so level 0 is the only valid one.
    EXPECT_EQ(texture->LockRect(1, locked, nullptr, 0), kResultInvalidCall) << "missing level";

    GfxPtr<GfxIndexBuffer> indices;
    ASSERT_EQ(m_pkDevice->CreateIndexBuffer(12, 0, kFormatIndex16, kPoolManaged, indices.Receive()), kResultOk);
    void* data = nullptr;
    // Bytes 8 to 15 run past the 12-byte buffer, while the next lock, bytes 8 to 11, ends exactly
    // at its end and is allowed.
    EXPECT_EQ(indices->Lock(8, 8, &data, 0), kResultInvalidCall);
    EXPECT_EQ(indices->Lock(8, 4, &data, 0), kResultOk);
    EXPECT_EQ(indices->Unlock(), kResultOk);
}

// Each refused call carries one bad number among otherwise known ones, so a refusal points at that
// number.
TEST_F(RecordingDeviceTest, AnswersUnknownNumbersWithInvalidCall) {
    const GfxMatrix4 identity;
    std::uint32_t value = 0;
    EXPECT_EQ(m_pkDevice->SetRenderState(6, 1), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetRenderState(256, 1), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->GetRenderState(0xFFFFFFFF, value), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetTextureStageState(16, kTssColorOp, 1), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetTextureStageState(0, 33, 1), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetSamplerState(0, 0, 1), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetSamplerState(16, kSampAddressU, 1), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetTransform(4, identity), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->SetTransform(512, identity), kResultInvalidCall);
    GfxPtr<GfxTexture> texture;
    EXPECT_EQ(m_pkDevice->CreateTexture(4, 4, 1, 0, 19, kPoolManaged, texture.Receive()), kResultInvalidCall);
    EXPECT_EQ(m_pkDevice->CreateTexture(4, 4, 1, 0, kFormatA8R8G8B8, 7, texture.Receive()), kResultInvalidCall);
    // A known state is set and read back, to show that the device does not simply refuse
    // everything.
    EXPECT_EQ(m_pkDevice->SetRenderState(kRsZEnable, 1), kResultOk);
    ASSERT_EQ(m_pkDevice->GetRenderState(kRsZEnable, value), kResultOk);
    EXPECT_EQ(value, 1u);
}

TEST_F(RecordingDeviceTest, WritesEachCallAsOneLogLine) {
    ASSERT_EQ(m_pkDevice->BeginScene(), kResultOk);
    const GfxRect rect{0, 0, 400, 600};
    ASSERT_EQ(m_pkDevice->Clear(1, &rect, kClearTarget | kClearZBuffer, 0xFF808080, 1.0f, 0), kResultOk);
    ASSERT_EQ(m_pkDevice->SetRenderState(kRsAlphaBlendEnable, 1), kResultOk);
    GfxPtr<GfxVertexBuffer> buffer;
    // 96 bytes at the 12-byte stride set below hold 8 vertices. Two triangles need 6 and fit;
    // three need 9 and are refused.
    ASSERT_EQ(m_pkDevice->CreateVertexBuffer(96, kUsageWriteOnly, kFvfXyz, kPoolManaged, buffer.Receive()), kResultOk);
    ASSERT_EQ(m_pkDevice->SetStreamSource(0, buffer.Get(), 0, 12), kResultOk);
    ASSERT_EQ(m_pkDevice->DrawPrimitive(kPrimitiveTriangleList, 0, 2), kResultOk);
    EXPECT_EQ(m_pkDevice->DrawPrimitive(kPrimitiveTriangleList, 0, 3), kResultInvalidCall) << "past the buffer's end";
    ASSERT_EQ(m_pkDevice->EndScene(), kResultOk);
    ASSERT_EQ(m_pkDevice->Present(), kResultOk);

    // The refused draw is listed as well, because a call is logged whether or not it succeeds. A
    // create line ends with the name of the new resource, and later lines refer to it by that
    // name.
    const std::vector<std::string> expected = {
        "BeginScene()",
        "Clear(1, [0 0 400 600], 0x3, 0xFF808080, 1, 0)",
        "SetRenderState(27, 1)",
        "CreateVertexBuffer(96, 0x8, 0x2, 1) -> VertexBuffer#1",
        "SetStreamSource(0, VertexBuffer#1, 0, 12)",
        "DrawPrimitive(4, 0, 2)",
        "DrawPrimitive(4, 0, 3)",
        "EndScene()",
        "Present()",
    };
    // The whole log is compared, so one extra call breaks the test. That is why the stream is
    // unbound only after this line.
    EXPECT_EQ(m_spSystem->Log(), expected);
    ASSERT_EQ(m_pkDevice->SetStreamSource(0, nullptr, 0, 0), kResultOk);
}

TEST_F(RecordingDeviceTest, RefusesDrawsWhoseVertexCountPassesThirtyTwoBits) {
    // Counts whose vertices pass 2^32 used to wrap to a few vertices and pass the buffer checks.
    ASSERT_EQ(m_pkDevice->BeginScene(), kResultOk);
    GfxPtr<GfxVertexBuffer> vertices;
    ASSERT_EQ(m_pkDevice->CreateVertexBuffer(96, kUsageWriteOnly, kFvfXyz, kPoolManaged, vertices.Receive()), kResultOk);
    GfxPtr<GfxIndexBuffer> indices;
    // 96 bytes of 16-bit indices make 48 indices, and the vertex buffer above holds 8 vertices at
    // stride 12.
    ASSERT_EQ(m_pkDevice->CreateIndexBuffer(96, 0, kFormatIndex16, kPoolManaged, indices.Receive()), kResultOk);
    ASSERT_EQ(m_pkDevice->SetStreamSource(0, vertices.Get(), 0, 12), kResultOk);
    ASSERT_EQ(m_pkDevice->SetIndices(indices.Get()), kResultOk);
    // Cut to 32 bits, the vertex counts would be 2, 2, 1 and 0, each small enough for both
    // buffers. The refusal therefore depends on computing the count in a wider type or limiting it
    // first.
    const struct {
        std::uint32_t m_uiType;
        std::uint32_t m_uiCount;
    } kDraws[] = {
        {kPrimitiveTriangleList, 0x55555556},  // 2^32 + 2 vertices
        {kPrimitiveLineList, 0x80000001},      // 2^32 + 2
        {kPrimitiveTriangleStrip, 0xFFFFFFFF}, // 2^32 + 1
        {kPrimitiveLineStrip, 0xFFFFFFFF},     // 2^32
    };
    for (const auto& draw : kDraws) {
        EXPECT_EQ(m_pkDevice->DrawPrimitive(draw.m_uiType, 0, draw.m_uiCount), kResultInvalidCall) << draw.m_uiType;
        // The vertex range 0 to 7 and the start index 0 are valid, leaving the primitive count as
        // the sole reason to refuse.
        EXPECT_EQ(m_pkDevice->DrawIndexedPrimitive(draw.m_uiType, 0, 0, 8, 0, draw.m_uiCount), kResultInvalidCall)
            << draw.m_uiType;
    }
    // Draws that fit still pass: 6 of the 8 vertices here, then 16 triangles using exactly all 48
    // indices.
    EXPECT_EQ(m_pkDevice->DrawPrimitive(kPrimitiveTriangleList, 0, 2), kResultOk);
    EXPECT_EQ(m_pkDevice->DrawIndexedPrimitive(kPrimitiveTriangleList, 0, 0, 8, 0, 16), kResultOk);
    ASSERT_EQ(m_pkDevice->SetIndices(nullptr), kResultOk);
    ASSERT_EQ(m_pkDevice->SetStreamSource(0, nullptr, 0, 0), kResultOk);
    ASSERT_EQ(m_pkDevice->EndScene(), kResultOk);
}

TEST_F(RecordingDeviceTest, ClearsOnlyTheRectangleOfTheBackBuffer) {
    // The full clear comes first so that pixels outside the later rectangle have a known colour.
    ASSERT_EQ(m_pkDevice->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0), kResultOk);
    const GfxRect left{0, 0, 400, 600};
    ASSERT_EQ(m_pkDevice->Clear(1, &left, kClearTarget, 0xFF808080, 1.0f, 0), kResultOk);
    GfxPtr<GfxSurface> backBuffer;
    ASSERT_EQ(m_pkDevice->GetBackBuffer(0, backBuffer.Receive()), kResultOk);
    GfxLockedRect locked;
    // One row of four pixels, columns 398 to 401, across the rectangle's edge at 400. The right
    // edge is exclusive, so 398 and 399 are grey while 400 and 401 stay black.
    const GfxRect row{398, 300, 402, 301};
    ASSERT_EQ(backBuffer->LockRect(locked, &row, kLockReadOnly), kResultOk);
    std::uint32_t pixels[4];
    std::memcpy(pixels, locked.m_pvBits, sizeof(pixels));
    ASSERT_EQ(backBuffer->UnlockRect(), kResultOk);
    EXPECT_EQ(pixels[0], 0xFF808080u);
    EXPECT_EQ(pixels[1], 0xFF808080u);
    EXPECT_EQ(pixels[2], 0xFF000000u);
    EXPECT_EQ(pixels[3], 0xFF000000u);
}

TEST_F(RecordingDeviceTest, AnswersScriptedCooperativeLevelsAndFailures) {
    // Queued answers are used up one per query, in order; once the queue is empty the device
    // reports kResultOk again.
    m_pkDevice->QueueCooperativeLevels({kResultDeviceLost, kResultDeviceNotReset});
    EXPECT_EQ(m_pkDevice->TestCooperativeLevel(), kResultDeviceLost);
    EXPECT_EQ(m_pkDevice->TestCooperativeLevel(), kResultDeviceNotReset);
    EXPECT_EQ(m_pkDevice->TestCooperativeLevel(), kResultOk);

    // The scripted failure applies to one call. It must not open a scene, or the second BeginScene
    // would be refused as nested.
    m_pkDevice->FailCall("BeginScene", kResultDriverInternalError);
    EXPECT_EQ(m_pkDevice->BeginScene(), kResultDriverInternalError);
    EXPECT_FALSE(m_pkDevice->InScene());
    EXPECT_EQ(m_pkDevice->BeginScene(), kResultOk);
    EXPECT_EQ(m_pkDevice->BeginScene(), kResultInvalidCall) << "already in a scene";
    EXPECT_EQ(m_pkDevice->EndScene(), kResultOk);
}

TEST(RecordingSystem, FailsDeviceCreationAsScriptedPerTypeAndBehaviour) {
    GfxPtr<RecordingSystem> system = GfxPtr<RecordingSystem>::Adopt(RecordingSystem::Create());
    // Results are keyed by device type and behaviour flags together, so software vertex processing
    // on the same device type is unaffected.
    system->m_kCreateResults[{kDeviceTypeHal, kCreateHardwareVertexProcessing}] = kResultNotAvailable;
    GfxPresentParams params;
    GfxPtr<GfxDevice> device;
    EXPECT_EQ(system->CreateDevice(0, kDeviceTypeHal, {}, kCreateHardwareVertexProcessing, params, device.Receive()),
              kResultNotAvailable);
    EXPECT_FALSE(device);
    EXPECT_EQ(system->CreateDevice(0, kDeviceTypeHal, {}, kCreateSoftwareVertexProcessing, params, device.Receive()),
              kResultOk);
    // The count of 5 is refused, but params comes back holding 3, so a caller can try again with
    // the corrected value.
    params.m_uiBackBufferCount = 5;
    EXPECT_EQ(system->CreateDevice(0, kDeviceTypeHal, {}, kCreateSoftwareVertexProcessing, params, device.Receive()),
              kResultInvalidCall);
    EXPECT_EQ(params.m_uiBackBufferCount, 3u) << "the count the device could do";
    // With the count already corrected, the adapter number 1 is the argument under test.
    EXPECT_EQ(system->CreateDevice(1, kDeviceTypeHal, {}, kCreateSoftwareVertexProcessing, params, device.Receive()),
              kResultInvalidCall);
}

}  // namespace
