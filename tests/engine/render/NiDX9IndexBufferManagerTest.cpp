/*
 * Checks how the index buffer manager builds, reuses and replaces its buffers, for quads, line
 * segments and plain index lists. The tests compare returned pointers to tell reuse from
 * replacement, read the recorded bytes to check the contents, and use the device log to show when
 * a buffer was not even locked. The temporary buffers are kept by the manager between calls, so
 * the steps within a test depend on their order.
 */
#include "engine/render/NiDX9IndexBufferManager.h"

#include "engine/core/object/NiPointer.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using render_test::DebugCapture;

namespace {

class NiDX9IndexBufferManagerTest : public test_support::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_spManager = new NiDX9IndexBufferManager(m_pkDevice);
        // Empties the log after the manager is constructed, so the first line a test sees comes
        // from its own first request.
        m_pkDevice->Log().clear();
    }
    void TearDown() override {
        m_spManager = nullptr;
        RecordingDeviceTest::TearDown();
    }
    // Reads the recorded bytes directly instead of locking, so looking at a buffer adds nothing to
    // the log. The buffer must hold at least uiCount 16-bit indices, as the copy is not
    // bounds-checked.
    static std::vector<std::uint16_t> Indices(gfx::GfxIndexBuffer* pkBuffer, std::uint32_t uiCount) {
        auto& kBytes = static_cast<test_support::RecordingIndexBuffer*>(pkBuffer)->Bytes();
        std::vector<std::uint16_t> kIndices(uiCount);
        std::memcpy(kIndices.data(), kBytes.data(), uiCount * 2);
        return kIndices;
    }

    NiPointer<NiDX9IndexBufferManager> m_spManager;
};

using Indices16 = std::vector<std::uint16_t>;

// Quad i uses vertices 4i to 4i + 3 and becomes the triangles (4i, 4i+1, 4i+2) and (4i, 4i+2,
// 4i+3). Three quads therefore need 18 indices, or 36 bytes.
TEST_F(NiDX9IndexBufferManagerTest, QuadsShareTheDiagonalOfTheirFirstAndThirdVertex) {
    gfx::GfxIndexBuffer* pkBuffer = m_spManager->ResizeTempPointConnectivity(3, true, 0, gfx::kPoolManaged);
    ASSERT_NE(pkBuffer, nullptr);
    EXPECT_EQ(Indices(pkBuffer, 18), (Indices16{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
    EXPECT_EQ(m_pkDevice->Log().front(), "CreateIndexBuffer(36, 0x0, 101, 1) -> IndexBuffer#1");

    // Fewer quads without a refill: the same buffer, not even locked.
    TakeLog();
    EXPECT_EQ(m_spManager->ResizeTempPointConnectivity(2, false, 0, gfx::kPoolManaged), pkBuffer);
    EXPECT_TRUE(TakeLog().empty());
    // Asked to refill, the same buffer is written again.
    auto& kBytes = static_cast<test_support::RecordingIndexBuffer*>(pkBuffer)->Bytes();
    // Wiping the old contents first means the expected indices can only come from the refill.
    std::fill(kBytes.begin(), kBytes.end(), std::uint8_t{0});
    EXPECT_EQ(m_spManager->ResizeTempPointConnectivity(2, true, 0, gfx::kPoolManaged), pkBuffer);
    EXPECT_EQ(Indices(pkBuffer, 12), (Indices16{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // More quads: a new buffer.
    gfx::GfxIndexBuffer* pkBigger = m_spManager->ResizeTempPointConnectivity(4, false, 0, gfx::kPoolManaged);
    ASSERT_NE(pkBigger, nullptr);
    // Index 18 opens the fourth quad, whose first vertex is 4 * 3 = 12. A new buffer is thus
    // filled even though no refill was asked for.
    EXPECT_EQ(Indices(pkBigger, 24)[18], 12);
    EXPECT_EQ(m_spManager->ResizeTempPointConnectivity(0, true, 0, gfx::kPoolManaged), nullptr);
}

TEST_F(NiDX9IndexBufferManagerTest, LineFlagsGiveOneSegmentPerSetFlagAndCloseTheLoop) {
    // Starts at a value no result here can have, so the check shows that the call really sets the
    // count.
    std::uint32_t uiIndices = 99;
    const bool abFlags[4] = {true, false, true, true};
    gfx::GfxIndexBuffer* pkBuffer = m_spManager->ResizeTempLineConnectivity(4, abFlags, uiIndices, 0,
                                                                           gfx::kPoolManaged);
    ASSERT_NE(pkBuffer, nullptr);
    EXPECT_EQ(uiIndices, 6u);
    // Flag i joins point i to the next one, and the last flag joins back to point 0. Flags 0, 2
    // and 3 give the segments 0-1, 2-3 and 3-0.
    EXPECT_EQ(Indices(pkBuffer, 6), (Indices16{0, 1, 2, 3, 3, 0}));
    // The size depends on the number of points, not on the flags set: 20 bytes hold 10 indices,
    // one segment more than the four points can use.
    EXPECT_EQ(m_pkDevice->Log().front(), "CreateIndexBuffer(20, 0x0, 101, 1) -> IndexBuffer#1");

    const bool abNone[4] = {false, false, false, false};
    // With no flag set the existing buffer still comes back, so callers must go by the count of 0;
    // a null flag array gives no buffer at all.
    EXPECT_EQ(m_spManager->ResizeTempLineConnectivity(4, abNone, uiIndices, 0, gfx::kPoolManaged), pkBuffer);
    EXPECT_EQ(uiIndices, 0u);
    EXPECT_EQ(m_spManager->ResizeTempLineConnectivity(4, nullptr, uiIndices, 0, gfx::kPoolManaged), nullptr);
}

TEST_F(NiDX9IndexBufferManagerTest, BuffersOfAnotherUsageOrPoolAreNeverReused) {
    const std::uint16_t ausIndices[6] = {0, 1, 2, 2, 1, 3};
    std::uint32_t uiSize = 0;
    // A newly created buffer is handed to the caller, who adopts the reference. When PackBuffer
    // returns the buffer passed in, the result is only compared, because spBuffer already owns it.
    gfx::GfxPtr<gfx::GfxIndexBuffer> spBuffer = gfx::GfxPtr<gfx::GfxIndexBuffer>::Adopt(
        m_spManager->PackBuffer(ausIndices, 6, 6, nullptr, uiSize, gfx::kPoolManaged, 0));
    ASSERT_TRUE(spBuffer);
    EXPECT_EQ(uiSize, 12u);
    EXPECT_EQ(Indices(spBuffer.Get(), 6), (Indices16{0, 1, 2, 2, 1, 3}));

    // Same usage and pool, fewer indices: the buffer comes back with only those written.
    const std::uint16_t ausFewer[3] = {3, 2, 1};
    EXPECT_EQ(m_spManager->PackBuffer(ausFewer, 3, 6, spBuffer.Get(), uiSize, gfx::kPoolManaged, 0), spBuffer.Get());
    // The last three values are left over from the first pack, as reuse overwrites just the
    // indices supplied.
    EXPECT_EQ(Indices(spBuffer.Get(), 6), (Indices16{3, 2, 1, 2, 1, 3}));
    // No indices: the buffer is not even locked.
    TakeLog();
    EXPECT_EQ(m_spManager->PackBuffer(ausFewer, 0, 6, spBuffer.Get(), uiSize, gfx::kPoolManaged, 0), spBuffer.Get());
    EXPECT_TRUE(TakeLog().empty());

    struct Case {
        std::uint32_t m_uiPool;
        std::uint32_t m_uiUsage;
    };
    for (const Case& kCase : {Case{gfx::kPoolManaged, gfx::kUsageSoftwareProcessing}, Case{gfx::kPoolSystemMem, 0}}) {
        // The first case changes only the usage and the second only the pool, so each alone must
        // prevent reuse. spBuffer stays alive throughout, so a new buffer cannot turn up at the
        // same address.
        gfx::GfxPtr<gfx::GfxIndexBuffer> spOther = gfx::GfxPtr<gfx::GfxIndexBuffer>::Adopt(
            m_spManager->PackBuffer(ausIndices, 6, 6, spBuffer.Get(), uiSize, kCase.m_uiPool, kCase.m_uiUsage));
        ASSERT_TRUE(spOther);
        EXPECT_NE(spOther.Get(), spBuffer.Get());
    }
    // Too small for the maximum: replaced.
    gfx::GfxPtr<gfx::GfxIndexBuffer> spLarger = gfx::GfxPtr<gfx::GfxIndexBuffer>::Adopt(
        m_spManager->PackBuffer(ausIndices, 6, 9, spBuffer.Get(), uiSize, gfx::kPoolManaged, 0));
    EXPECT_NE(spLarger.Get(), spBuffer.Get());
    EXPECT_EQ(uiSize, 18u);
}

TEST_F(NiDX9IndexBufferManagerTest, FailuresLeaveTheirDebugTextsAndNoBuffer) {
    const std::uint16_t ausIndices[3] = {0, 1, 2};
    std::uint32_t uiSize = 0;
    std::uint32_t uiIndices = 0;
    const bool abFlags[2] = {true, true};
    DebugCapture kCapture;

    // Fails the next three creations, one for each call below. Each leaves two texts, first from
    // CreateIndexBuffer and then from the method that called it.
    m_pkDevice->FailCall("CreateIndexBuffer", gfx::kResultOutOfVideoMemory, 3);
    EXPECT_EQ(m_spManager->PackBuffer(ausIndices, 3, 3, nullptr, uiSize, gfx::kPoolManaged, 0), nullptr);
    EXPECT_EQ(m_spManager->ResizeTempPointConnectivity(1, true, 0, gfx::kPoolManaged), nullptr);
    EXPECT_EQ(m_spManager->ResizeTempLineConnectivity(2, abFlags, uiIndices, 0, gfx::kPoolManaged), nullptr);

    // Now creation succeeds and the lock fails. The temporary point buffer must not be kept in
    // that case, or a later call without a refill could return one whose indices were never
    // written.
    m_pkDevice->FailCall("Lock", gfx::kResultInvalidCall, 2);
    EXPECT_EQ(m_spManager->PackBuffer(ausIndices, 3, 3, nullptr, uiSize, gfx::kPoolManaged, 0), nullptr);
    EXPECT_EQ(m_spManager->ResizeTempPointConnectivity(1, true, 0, gfx::kPoolManaged), nullptr);
    EXPECT_EQ(m_spManager->GetTempPointBuffer(), nullptr);

    // The texts are compared in order. Both lock failures report PackBuffer, including the one
    // raised through ResizeTempPointConnectivity.
    const std::vector<std::string> kExpected = {
        "NiDX9IndexBufferManager::CreateIndexBuffer FAILED",
        "NiDX9IndexBufferManager::PackBuffer> Failed to create index buffer\n",
        "NiDX9IndexBufferManager::CreateIndexBuffer FAILED",
        "NiDX9IndexBufferManager::ResizeTempPointConnectivity> Failed to create index buffer\n",
        "NiDX9IndexBufferManager::CreateIndexBuffer FAILED",
        "NiDX9IndexBufferManager::ResizeTempLineConnectivity> Failed to create index buffer\n",
        "NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n",
        "NiDX9IndexBufferManager::PackBuffer> Failed to lock index buffer\n",
    };
    EXPECT_EQ(DebugCapture::Texts(), kExpected);
}

}  // namespace
