/*
 * Exercises the geometry packer against a recording device that logs each call, so a test can
 * check which vertex and index buffers were created or locked as well as the resulting counts. The
 * fixture registers geometry with a buffer group, packs it through a short-lived packer, and then
 * reads the log of that one pack. State that survives between packs sits in the two managers, the
 * buffer data and the geometry's own dirty flags, which is why most tests pack the same data
 * several times and compare the calls. Geometry must be given to a group before it is packed,
 * because the packer works on the renderer data that the group attaches.
 */
#include "engine/render/NiDX9GeometryPacker.h"

#include "engine/core/object/NiPointer.h"
#include "engine/core/geometry/NiTriShapeDynamicData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiD3DShaderVertexLayout.h"
#include "engine/render/NiDX9DynamicGeometryGroup.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9IndexBufferManager.h"
#include "engine/render/NiDX9UnsharedGeometryGroup.h"
#include "engine/render/NiDX9VertexBufferManager.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using render_test::FillPartition;
using render_test::MakeShape;

namespace {

// A shader layout of n streams of 16 bytes whose packer writes the stream number into
// every vertex; stream 0 can be left to the vertex-buffer manager.
class TestLayout : public NiD3DShaderVertexLayout {
public:
    TestLayout(std::uint32_t uiStreams, bool bPackStreamZero) : m_uiStreams(uiStreams), m_bPackStreamZero(bPackStreamZero) {}

    std::uint32_t GetStreamCount() const override { return m_uiStreams; }
    std::uint32_t GetVertexStride(std::uint32_t) const override { return 16; }
    gfx::GfxVertexDeclaration* GetDeclaration() const override { return nullptr; }
    // With bPackStreamZero false, only stream 0 reports no packer; later streams still report one.
    // The stream-count test uses this to make a two-stream pack fail.
    bool HasStreamPacker(std::uint32_t uiStream) const override { return uiStream != 0 || m_bPackStreamZero; }
    bool SkinsInSoftware() const override { return false; }
    NiDX9VertexStream* PackStream(const StreamPack& kPack) override {
        m_kPacked.push_back(kPack.m_uiStream);
        NiDX9VertexStream* pkStream = kPack.m_pkStream;
        // A buffer is created only when the stream has none yet, so a repack locks the existing
        // one. The stream is fetched again afterwards because the pointer passed in may have been
        // null.
        if (!pkStream || !pkStream->m_spVB) {
            if (!kPack.m_pkManager->CreateStreamBuffer(kPack.m_pkBufferData, kPack.m_uiStream)) return nullptr;
            pkStream = kPack.m_pkBufferData->GetStream(kPack.m_uiStream);
        }
        auto* pucBytes = static_cast<std::uint8_t*>(kPack.m_pkManager->Lock(
            pkStream->m_spVB.Get(), pkStream->m_uiOffset, pkStream->m_uiSize, pkStream->m_uiLockFlags));
        if (!pucBytes) return nullptr;
        // The byte written is the stream number plus one, so stream 0 fills with 1 and stream 1
        // with 2. Neither can then be mistaken for memory left at zero.
        std::fill(pucBytes, pucBytes + pkStream->m_uiSize, static_cast<std::uint8_t>(kPack.m_uiStream + 1));
        return kPack.m_pkManager->Unlock(pkStream->m_spVB.Get()) ? pkStream : nullptr;
    }

    // Stream numbers in the order they were packed, public so that a test can compare them after
    // the call.
    std::vector<std::uint32_t> m_kPacked;

private:
    std::uint32_t m_uiStreams;
    bool m_bPackStreamZero;
};

// Owns one unshared and one dynamic group plus both buffer managers, all on the recording device
// of the base fixture. Each test gets new ones, so buffer numbers such as VertexBuffer#1 can be
// written out in the expectations.
class NiDX9GeometryPackerTest : public test_support::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_spVBManager = new NiDX9VertexBufferManager(m_pkDevice);
        m_spIBManager = new NiDX9IndexBufferManager(m_pkDevice);
        m_spGroup = std::make_unique<NiDX9UnsharedGeometryGroup>();
        m_spGroup->SetDevice(m_pkDevice);
        m_spDynamicGroup = std::make_unique<NiDX9DynamicGeometryGroup>();
        m_spDynamicGroup->SetDevice(m_pkDevice);
    }
    void TearDown() override {
        // Buffer data goes back to its group while the group and managers still exist; the groups
        // are destroyed next, then the managers, and the base fixture is torn down last. Resetting
        // a group first would leave the raw group pointers in m_kMembers dangling.
        for (auto& [pkGroup, spData] : m_kMembers) pkGroup->ReleaseGeometryBufferData(spData);
        m_kMembers.clear();
        m_spGroup.reset();
        m_spDynamicGroup.reset();
        m_spVBManager = nullptr;
        m_spIBManager = nullptr;
        RecordingDeviceTest::TearDown();
    }
    // Has the group create the buffer data, then finds it through the geometry's renderer data.
    // The pair is remembered for TearDown, and its smart pointer keeps the geometry alive after
    // the test's own pointer is gone. Without a group argument the unshared group is used.
    NiDX9GeometryBufferData* Adopt(NiGeometryData* pkData, NiDX9GeometryGroup* pkGroup = nullptr) {
        if (!pkGroup) pkGroup = m_spGroup.get();
        pkGroup->CreateBufferData(pkData, nullptr);
        m_kMembers.emplace_back(pkGroup, pkData);
        return static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    }
    bool Pack(NiGeometryData* pkData, NiSkinInstance* pkSkin = nullptr, NiD3DShaderVertexLayout* pkLayout = nullptr,
              bool bForce = false) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
        // Clearing the log first makes DeviceCalls describe this pack alone, without creations
        // from earlier packs.
        m_pkDevice->Log().clear();
        return NiDX9GeometryPacker(m_spVBManager, m_spIBManager)
            .PackGeometryBuffers(pkBufferData, pkData, pkSkin, pkLayout, bForce);
    }
    // The device calls of the last pack, as "Lock(VertexBuffer#1" style prefixes.
    std::vector<std::string> DeviceCalls() const {
        std::vector<std::string> kCalls;
        for (const std::string& kLine : m_pkDevice->Log()) {
            if (kLine.rfind("Lock(", 0) == 0 || kLine.rfind("Create", 0) == 0) {
                kCalls.push_back(kLine.substr(0, kLine.find(',')));
            }
        }
        return kCalls;
    }

    NiPointer<NiDX9VertexBufferManager> m_spVBManager;
    NiPointer<NiDX9IndexBufferManager> m_spIBManager;
    std::unique_ptr<NiDX9UnsharedGeometryGroup> m_spGroup;
    std::unique_ptr<NiDX9DynamicGeometryGroup> m_spDynamicGroup;
    std::vector<std::pair<NiDX9GeometryGroup*, NiPointer<NiGeometryData>>> m_kMembers;
};

using CallList = std::vector<std::string>;

// Four vertices in 128 bytes make 32 bytes each, and two triangles need 6 indices of 2 bytes,
// hence 12.
TEST_F(NiDX9GeometryPackerTest, StaticDataIsPackedOnceUnlessForced) {
    NiPointer<NiTriShapeData> spData = MakeShape(4, true, false, 1, 2);
    spData->SetConsistency(NiGeometryData::STATIC);
    NiDX9GeometryBufferData* pkBufferData = Adopt(spData);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(DeviceCalls(), (CallList{"CreateVertexBuffer(128", "Lock(VertexBuffer#1", "CreateIndexBuffer(12",
                              "Lock(IndexBuffer#1"}));
    // The consistency setting shares a word with the dirty bits: packing clears the dirty bits and
    // must leave STATIC in place.
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::STATIC);
    EXPECT_EQ(pkBufferData->GetVertexFormatKey(), 0x1800000u);
    EXPECT_EQ(pkBufferData->GetIndexCount(), 6u);
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 2u);

    // Even with every dirty bit set, static data causes no device call. Only the force argument
    // gets it written again, and then into the existing buffers, as the absence of Create lines
    // shows.
    spData->MarkDirty(NiGeometryData::DIRTY_MASK);
    ASSERT_TRUE(Pack(spData));
    EXPECT_TRUE(DeviceCalls().empty());
    ASSERT_TRUE(Pack(spData, nullptr, nullptr, true));
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1", "Lock(IndexBuffer#1"}));
}

TEST_F(NiDX9GeometryPackerTest, MutableDataIsRepackedWhenDirtyAndOnlyWhereDirty) {
    NiPointer<NiTriShapeData> spData = MakeShape(4, false, true, 0, 2);
    Adopt(spData);
    ASSERT_TRUE(Pack(spData));
    ASSERT_TRUE(Pack(spData));
    EXPECT_TRUE(DeviceCalls().empty());

    // A dirty vertex component locks the vertex buffer alone, and the pack clears the flag again.
    // Without that clearing, the later index-only step would also lock the vertices.
    spData->MarkDirty(NiGeometryData::DIRTY_COLORS);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1"}));
    EXPECT_EQ(spData->GetDirtyFlags(), 0u);

    // Only the index bit: the vertices stay, the indices are written again.
    spData->MarkDirty(0x10);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(IndexBuffer#1"}));
    // This bit, unlike 0x10, has both buffers written again.
    spData->MarkDirty(0x20);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1", "Lock(IndexBuffer#1"}));
}

TEST_F(NiDX9GeometryPackerTest, VolatileDataIsRepackedEveryTime) {
    NiPointer<NiTriShapeData> spData = MakeShape(4, false, false, 0, 2);
    Adopt(spData, m_spDynamicGroup.get());
    ASSERT_TRUE(Pack(spData));
    // Nothing was marked dirty between the two packs, yet both buffers are locked again. Both
    // already exist by then, so no creation is expected.
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1", "Lock(IndexBuffer#1"}));
}

TEST_F(NiDX9GeometryPackerTest, SkinnedVerticesArePackedOncePerFrame) {
    NiPointer<NiTriShapeData> spData = MakeShape(4, true, false, 0, 2);
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance();
    Adopt(spData);
    ASSERT_TRUE(Pack(spData, spSkin));
    // The pack stamps the skin with the manager's frame counter. A matching stamp makes the second
    // pack of the frame skip the vertices, and advancing the frame makes the stamp stale.
    EXPECT_EQ(spSkin->GetRendererMarker(), m_spVBManager->GetFrameCounter());
    ASSERT_TRUE(Pack(spData, spSkin));
    EXPECT_TRUE(DeviceCalls().empty());
    m_spVBManager->AdvanceFrame();
    ASSERT_TRUE(Pack(spData, spSkin));
    // Skinning changes vertices only, so the new frame leaves the index buffer unlocked.
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1"}));
}

// A strip of n triangles takes n + 2 indices. Here 3 triangles in 2 strips give 3 + 2 * 2 = 7
// indices, matching the lengths 4 and 3, and 14 bytes.
TEST_F(NiDX9GeometryPackerTest, StripsRecordTheirLengthsAndTwoMoreIndicesPerStrip) {
    auto* pkVertex = new NiVec3[5];
    auto* pusLengths = new std::uint16_t[2]{4, 3};
    auto* pusLists = new std::uint16_t[7]{0, 1, 2, 3, 2, 3, 4};
    NiPointer<NiTriStripsData> spData = new NiTriStripsData(5, pkVertex, nullptr, nullptr, nullptr, 0, 0, 3, 2,
                                                            pusLengths, pusLists);
    NiDX9GeometryBufferData* pkBufferData = Adopt(spData);
    // The primitive type is already set when the buffer data is created, before any pack.
    EXPECT_EQ(pkBufferData->GetPrimitiveType(), 5u);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(pkBufferData->GetIndexCount(), 7u);
    EXPECT_EQ(pkBufferData->GetIndexBufferSize(), 14u);
    EXPECT_EQ(pkBufferData->GetStripCount(), 2u);
    // Compares addresses, not contents: the buffer data points at the geometry's own length array,
    // so that array has to outlive its use there.
    EXPECT_EQ(pkBufferData->GetStripLengths(), pusLengths);
    auto& kBytes = static_cast<test_support::RecordingIndexBuffer*>(pkBufferData->GetIndexBuffer())->Bytes();
    std::vector<std::uint16_t> kIndices(7);
    std::memcpy(kIndices.data(), kBytes.data(), 14);
    EXPECT_EQ(kIndices, (std::vector<std::uint16_t>{0, 1, 2, 3, 2, 3, 4}));
}

TEST_F(NiDX9GeometryPackerTest, OnlyActiveTrianglesAreDrawnFromAnIndexBufferSizedForAllAndAskedForSoftware) {
    auto* pkVertex = new NiVec3[4];
    auto* pusList = new std::uint16_t[6]{0, 1, 2, 1, 2, 3};
    // Two triangles are stored but only one is active. The draw counts follow the active one (1
    // primitive, 3 indices), while the buffer has room for both: 2 * 3 * 2 = 12 bytes.
    NiPointer<NiTriShapeDynamicData> spData =
        new NiTriShapeDynamicData(4, pkVertex, nullptr, nullptr, nullptr, 0, 0, 2, pusList, 4, 1);
    NiDX9GeometryBufferData* pkBufferData = Adopt(spData);
    // Set before the first pack, since the usage is chosen when the index buffer is created; it
    // appears as 0x10 in the logged call.
    pkBufferData->SetSoftwareVP(true);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(pkBufferData->GetPrimitiveCount(), 1u);
    EXPECT_EQ(pkBufferData->GetMaxPrimitiveCount(), 2u);
    EXPECT_EQ(pkBufferData->GetIndexCount(), 3u);
    EXPECT_EQ(pkBufferData->GetIndexBufferSize(), 12u);
    std::vector<std::string> kCreates;
    for (const std::string& kLine : m_pkDevice->Log()) {
        // Cutting at the last comma keeps size, usage and format but drops the pool, which this
        // test leaves open.
        if (kLine.rfind("CreateIndexBuffer(", 0) == 0) kCreates.push_back(kLine.substr(0, kLine.rfind(',')));
    }
    EXPECT_EQ(kCreates, (CallList{"CreateIndexBuffer(12, 0x10, " + std::to_string(gfx::kFormatIndex16)}));
}

TEST_F(NiDX9GeometryPackerTest, AChangedStreamCountRepacksEveryStream) {
    NiPointer<NiTriShapeData> spData = MakeShape(4, false, false, 0, 2);
    NiDX9GeometryBufferData* pkBufferData = Adopt(spData);
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(pkBufferData->GetStreamCount(), 1u);

    TestLayout kLayout(2, true);
    // No dirty bit is set and nothing is forced; the change from one stream to two is enough to
    // rewrite everything. Stream 0 keeps its buffer, and stream 1 gets a new one of 4 * 16 = 64
    // bytes.
    ASSERT_TRUE(Pack(spData, nullptr, &kLayout));
    EXPECT_EQ(pkBufferData->GetStreamCount(), 2u);
    EXPECT_EQ(kLayout.m_kPacked, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1", "CreateVertexBuffer(64", "Lock(VertexBuffer#2",
                              "Lock(IndexBuffer#1"}));
    auto* pkSecond = static_cast<test_support::RecordingVertexBuffer*>(pkBufferData->GetStream(1)->m_spVB.Get());
    // Byte 63 is the last of the 64, so a value of 2 shows that the layout's packer filled stream
    // 1 to its end.
    EXPECT_EQ(pkSecond->Bytes()[63], 2);

    // Back to one stream: the second goes, the first is written whole again.
    ASSERT_TRUE(Pack(spData));
    EXPECT_EQ(pkBufferData->GetStreamCount(), 1u);
    EXPECT_EQ(DeviceCalls(), (CallList{"Lock(VertexBuffer#1", "Lock(IndexBuffer#1"}));
    EXPECT_EQ(pkBufferData->GetFVF(), 0x102u);

    // Several streams need a packer for each.
    TestLayout kNoPacker(2, false);
    // Stream 0 has no packer here, and with more than one stream the manager does not step in for
    // it, so the pack fails.
    EXPECT_FALSE(Pack(spData, nullptr, &kNoPacker));
}

TEST_F(NiDX9GeometryPackerTest, PartitionsOverFourBonesNeedAShaderLayout) {
    NiPointer<NiTriShapeData> spData = MakeShape(4, false, false, 0, 2);
    NiSkinPartition::Partition kPartition;
    FillPartition(kPartition, {0, 1, 2}, 1, {1.0f, 1.0f, 1.0f}, {0, 1, 2});
    kPartition.m_usBones = 5;
    // The partition, not the geometry, carries this buffer data, so Adopt and its cleanup do not
    // apply. The test has to release it itself before kPartition goes out of scope.
    m_spGroup->CreateBufferData(spData, &kPartition);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(kPartition.m_pvRendererData);
    NiDX9GeometryPacker kPacker(m_spVBManager, m_spIBManager);
    // Five bones without a layout are refused; the same partition succeeds below once a layout is
    // supplied.
    EXPECT_FALSE(kPacker.PackSkinPartitionBuffers(pkBufferData, spData, nullptr, &kPartition, nullptr, false));
    TestLayout kLayout(1, true);
    ASSERT_TRUE(kPacker.PackSkinPartitionBuffers(pkBufferData, spData, nullptr, &kPartition, &kLayout, false));
    EXPECT_EQ(pkBufferData->GetIndexCount(), 3u);

    // Four bones pack through the manager; the data's dirty bits stay for the other
    // partitions of the draw.
    kPartition.m_usBones = 4;
    spData->MarkDirty(NiGeometryData::DIRTY_VERTICES);
    ASSERT_TRUE(kPacker.PackSkinPartitionBuffers(pkBufferData, spData, nullptr, &kPartition, nullptr, false));
    EXPECT_EQ(pkBufferData->GetFVF(), 0x10Au);
    EXPECT_EQ(spData->GetDirtyFlags() & NiGeometryData::DIRTY_MASK, NiGeometryData::DIRTY_VERTICES);
    m_spGroup->ReleasePartitionBufferData(&kPartition);
}

}  // namespace
