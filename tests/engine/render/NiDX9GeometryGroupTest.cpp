/*
 * Checks how geometry buffer data gets its vertex buffers from the unshared, shared and dynamic
 * groups, and how those are given back. The manager makes the groups; data joins a group first,
 * gets its stream layout next, and only then asks for a stream buffer, which comes from a pool
 * block in a shared group and from a ring in a dynamic one. Offsets, base vertex indices and lock
 * flags are compared with sums over count and stride, and the recording device's log shows which
 * buffers were really created. Data must leave its group before it is freed, and groups must go
 * before the device.
 */
#include "engine/render/NiDX9GeometryGroupManager.h"

#include "engine/core/object/NiPointer.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiDX9DynamicGeometryGroup.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9RingBuffer.h"
#include "engine/render/NiDX9SharedGeometryGroup.h"
#include "engine/render/NiDX9UnsharedGeometryGroup.h"
#include "engine/render/NiDX9VertexBufferPool.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using render_test::MakeShape;

namespace {

class NiDX9GeometryGroupTest : public test_support::RecordingDeviceTest {
protected:
    // The log is cleared after the manager is made, so a test that compares the whole log sees
    // nothing but its own calls.
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_spManager = new NiDX9GeometryGroupManager(m_pkDevice, nullptr);
        m_pkDevice->Log().clear();
    }
    void TearDown() override {
        for (auto& spBufferData : m_kBufferData) {
            // The groups know these records by plain pointer, so each record leaves its group
            // before the vector frees it. A record already released has no group and is skipped.
            // The manager follows, and the device goes last.
            if (NiDX9GeometryGroup* pkGroup = spBufferData->GetGeometryGroup()) pkGroup->ReleaseBufferData(spBufferData.get());
        }
        m_kBufferData.clear();
        m_spManager = nullptr;
        RecordingDeviceTest::TearDown();
    }

    // Buffer data of one FVF stream (or several streams of that stride) in the group.
    NiDX9GeometryBufferData* Member(NiDX9GeometryGroup* pkGroup, std::uint32_t uiVertices, std::uint32_t uiStride,
                                    std::uint32_t uiFVF, std::uint32_t uiStreams = 1) {
        auto spBufferData = std::make_unique<NiDX9GeometryBufferData>();
        spBufferData->SetStreamCount(uiStreams);
        // The stream count is set first, because the strides are stored per stream.
        for (std::uint32_t i = 0; i < uiStreams; ++i) spBufferData->SetVertexStride(i, uiStride);
        spBufferData->SetVertexCount(uiVertices);
        spBufferData->SetFVF(uiFVF);
        pkGroup->AddBufferData(spBufferData.get());
        // The vector holds pointers, not the records themselves, so the address given to the group
        // and to the caller stays valid when the vector grows.
        m_kBufferData.push_back(std::move(spBufferData));
        return m_kBufferData.back().get();
    }
    NiDX9VertexStream* Stream(NiDX9GeometryGroup* pkGroup, NiDX9GeometryBufferData* pkBufferData,
                              std::uint32_t uiStream = 0) {
        NiDX9VertexStream* pkStream = pkGroup->CreateStreamBuffer(pkBufferData, uiStream);
        // The new stream is recorded in the data so that a later ReleaseStreamBuffer finds it. A
        // null from a failed creation is stored and returned too, so callers check the result.
        pkBufferData->SetStream(uiStream, pkStream);
        return pkStream;
    }
    std::uint32_t CountCalls(const std::string& kPrefix) { return render_test::CountCalls(m_pkDevice->Log(), kPrefix); }

    // Tests hold the groups as plain pointers, which are good only as long as this manager lives.
    NiPointer<NiDX9GeometryGroupManager> m_spManager;
    std::vector<std::unique_ptr<NiDX9GeometryBufferData>> m_kBufferData;
};

TEST_F(NiDX9GeometryGroupTest, StandingKindsAreMadeOnceAndSharedKindsEachTime) {
    NiDX9GeometryGroup* pkUnshared = m_spManager->CreateGroup(NiDX9GeometryGroupManager::UNSHARED);
    EXPECT_EQ(m_spManager->CreateGroup(NiDX9GeometryGroupManager::UNSHARED), pkUnshared);
    NiDX9GeometryGroup* pkDynamic = m_spManager->CreateGroup(NiDX9GeometryGroupManager::DYNAMIC);
    EXPECT_EQ(m_spManager->CreateGroup(NiDX9GeometryGroupManager::DYNAMIC), pkDynamic);
    NiDX9GeometryGroup* pkShared = m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED);
    EXPECT_NE(m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED), pkShared);
    // 3 is no kind of group, so nothing is made. The count of 4 below is one unshared, one dynamic
    // and two shared groups.
    EXPECT_EQ(m_spManager->CreateGroup(3), nullptr);
    EXPECT_EQ(m_spManager->GetGroups().size(), 4u);
    EXPECT_TRUE(pkDynamic->IsDynamic());
    EXPECT_FALSE(pkUnshared->IsDynamic());
    EXPECT_EQ(pkShared->GetDevice(), m_pkDevice);
    EXPECT_EQ(NiGeometryGroupManagerBase::GetInstance(), m_spManager);
}

TEST_F(NiDX9GeometryGroupTest, AGroupWithMembersIsNotDestroyedAndAnEmptiedOneOnlyLetsGoOfItsBuffers) {
    NiDX9GeometryGroup* pkShared = m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED);
    NiPointer<NiTriShapeData> spData = MakeShape(3, false, true, 1);
    ASSERT_TRUE(m_spManager->AddGeometry(pkShared, spData));
    // The first call attached renderer data to the geometry, and its presence makes the second
    // call refuse.
    EXPECT_FALSE(m_spManager->AddGeometry(pkShared, spData));
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spData->GetRendererData());
    ASSERT_NE(pkBufferData, nullptr);
    EXPECT_EQ(pkBufferData->GetVertexFormatKey(), 0x1400000u);
    EXPECT_EQ(pkBufferData->GetPrimitiveType(), 4u);
    // AddGeometry has not laid out the streams, so the test does it by hand: three vertices of 24
    // bytes. Creating the stream then makes the pool filed under FVF 0x142.
    pkBufferData->SetStreamCount(1);
    pkBufferData->SetVertexStride(0, 24);
    pkBufferData->SetVertexCount(3);
    pkBufferData->SetFVF(0x142);
    ASSERT_NE(Stream(pkShared, pkBufferData), nullptr);

    EXPECT_FALSE(m_spManager->IsGroupEmpty(pkShared));
    EXPECT_FALSE(m_spManager->DestroyGroup(pkShared));
    EXPECT_EQ(m_spManager->GetGroups().size(), 1u);

    auto* pkSharedKind = static_cast<NiDX9SharedGeometryGroup*>(pkShared);
    EXPECT_NE(pkSharedKind->FindPool(0x142), nullptr);
    EXPECT_TRUE(m_spManager->RemoveGeometry(spData));
    EXPECT_EQ(spData->GetRendererData(), nullptr);
    EXPECT_FALSE(m_spManager->RemoveGeometry(spData));
    EXPECT_TRUE(m_spManager->IsGroupEmpty(pkShared));
    // The last member leaving empties the group of its pools, but the manager still lists the
    // group until DestroyGroup is called.
    EXPECT_EQ(pkSharedKind->FindPool(0x142), nullptr);
    EXPECT_EQ(m_spManager->GetGroups().size(), 1u);
    EXPECT_TRUE(m_spManager->DestroyGroup(pkShared));
    EXPECT_TRUE(m_spManager->GetGroups().empty());
    EXPECT_FALSE(m_spManager->DestroyGroup(nullptr));
}

TEST_F(NiDX9GeometryGroupTest, DataAddedAgainToItsOwnGroupIsCountedOnceSoTheGroupStillEmpties) {
    NiDX9GeometryGroup* pkShared = m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED);
    NiDX9GeometryBufferData* pkBufferData = Member(pkShared, 3, 24, 0x142);
    // Member has already added the data once, so these are the second and third times. Were each
    // counted, the single release below would leave the group non-empty and DestroyGroup would
    // refuse it.
    pkShared->AddBufferData(pkBufferData);
    pkShared->AddBufferData(pkBufferData);
    EXPECT_EQ(pkShared->GetBufferDataCount(), 1u);
    EXPECT_EQ(pkBufferData->GetGeometryGroup(), pkShared);

    pkShared->ReleaseBufferData(pkBufferData);
    EXPECT_TRUE(pkShared->IsEmpty());
    EXPECT_TRUE(m_spManager->DestroyGroup(pkShared));
}

TEST_F(NiDX9GeometryGroupTest, GeometryOutlivingItsManagerKeepsDataWithoutBuffersOrGroup) {
    NiPointer<NiTriShapeData> spShared = MakeShape(3, false, false, 0);
    NiPointer<NiTriShapeData> spDynamic = MakeShape(3, false, false, 0);
    NiDX9GeometryGroup* pkShared = m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED);
    NiDX9GeometryGroup* pkDynamic = m_spManager->CreateGroup(NiDX9GeometryGroupManager::DYNAMIC);
    ASSERT_TRUE(m_spManager->AddGeometry(pkShared, spShared));
    ASSERT_TRUE(m_spManager->AddGeometry(pkDynamic, spDynamic));
    for (NiGeometryData* pkData : {static_cast<NiGeometryData*>(spShared), static_cast<NiGeometryData*>(spDynamic)}) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
        pkBufferData->SetStreamCount(1);
        pkBufferData->SetVertexStride(0, 20);
        pkBufferData->SetVertexCount(3);
        pkBufferData->SetFVF(0x102);
        ASSERT_NE(Stream(pkBufferData->GetGeometryGroup(), pkBufferData), nullptr);
    }
    // The geometry still owns its renderer data when the groups and their buffers go. The data
    // must therefore lose its group and stream pointers, or they would point to freed objects.
    m_spManager = nullptr;
    EXPECT_EQ(m_pkDevice->GetLiveDefaultPoolResources(), 0u);
    for (NiGeometryData* pkData : {static_cast<NiGeometryData*>(spShared), static_cast<NiGeometryData*>(spDynamic)}) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
        ASSERT_NE(pkBufferData, nullptr);
        EXPECT_EQ(pkBufferData->GetGeometryGroup(), nullptr);
        EXPECT_EQ(pkBufferData->GetStream(0), nullptr);
    }
    // A later manager drops what is left.
    m_spManager = new NiDX9GeometryGroupManager(m_pkDevice, nullptr);
    // The data has no group by now, so removal has to work without one and just take it off the
    // geometry.
    EXPECT_TRUE(m_spManager->RemoveGeometry(spShared));
    EXPECT_TRUE(m_spManager->RemoveGeometry(spDynamic));
    EXPECT_EQ(spShared->GetRendererData(), nullptr);
}

TEST_F(NiDX9GeometryGroupTest, SkinnedGeometryIsPackedPerPartitionOnlyWhenAsked) {
    NiDX9GeometryGroup* pkGroup = m_spManager->CreateGroup(NiDX9GeometryGroupManager::UNSHARED);
    NiPointer<NiTriShapeData> spData = MakeShape(4, false, false, 0);
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    spPartition->SetPartitionCount(2);
    // One strip makes this partition draw as a triangle strip, primitive type 5, where the plain
    // shape in an earlier test has type 4, a triangle list.
    spPartition->GetPartitions()[1].m_usStrips = 1;
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance();
    spSkin->SetSkinPartition(spPartition);

    // Partition packing is off to begin with, so the skin is passed but the geometry gets one
    // record for the whole shape.
    ASSERT_TRUE(m_spManager->PackGeometry(pkGroup, spData, spSkin));
    EXPECT_NE(spData->GetRendererData(), nullptr);
    EXPECT_TRUE(m_spManager->RemoveSkinnedGeometry(spData, nullptr));

    m_spManager->SetSkinPartitionPacking(true);
    ASSERT_TRUE(m_spManager->PackGeometry(pkGroup, spData, spSkin));
    // The partitions already have their data, so packing again is refused. The geometry's own
    // renderer data stays null in this mode; the two records hang on the two partitions.
    EXPECT_FALSE(m_spManager->PackGeometry(pkGroup, spData, spSkin));
    EXPECT_EQ(spData->GetRendererData(), nullptr);
    auto* pkSecond = static_cast<NiDX9GeometryBufferData*>(spPartition->GetPartitions()[1].m_pvRendererData);
    ASSERT_NE(pkSecond, nullptr);
    EXPECT_EQ(pkSecond->GetPrimitiveType(), 5u);
    EXPECT_EQ(pkGroup->GetBufferDataCount(), 2u);
    EXPECT_TRUE(m_spManager->RemoveSkinnedGeometry(spData, spSkin));
    // RemoveSkinnedGeometry has taken the partition data as well, so nothing is left to remove.
    EXPECT_FALSE(m_spManager->RemoveSkinPartitions(spPartition));
    EXPECT_TRUE(pkGroup->IsEmpty());
}

TEST_F(NiDX9GeometryGroupTest, RemovingSkinnedGeometryDropsWholeAndPartitionBufferData) {
    NiDX9GeometryGroup* pkGroup = m_spManager->CreateGroup(NiDX9GeometryGroupManager::UNSHARED);
    NiPointer<NiTriShapeData> spData = MakeShape(4, false, false, 0);
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    spPartition->SetPartitionCount(2);
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance();
    spSkin->SetSkinPartition(spPartition);
    const struct {
        bool m_bPartitionPacking;
        // Partitions filed besides, as for a shader that draws by partitions.
        bool m_bPartitionsToo;
    } akCases[] = {{false, false}, {true, false}, {false, true}};
    // The same shape and skin serve the three cases, so each pass must end with nothing attached
    // or the next PackGeometry would refuse.
    for (const auto& kCase : akCases) {
        m_spManager->SetSkinPartitionPacking(kCase.m_bPartitionPacking);
        ASSERT_TRUE(m_spManager->PackGeometry(pkGroup, spData, spSkin));
        // With packing off, the whole shape has its record, and this adds one for partition 0. A
        // removal that looked at the packing setting alone would leave the partition's record in
        // the group.
        if (kCase.m_bPartitionsToo) pkGroup->CreateBufferData(spData, &spPartition->GetPartitions()[0]);
        EXPECT_TRUE(m_spManager->RemoveSkinnedGeometry(spData, spSkin)) << kCase.m_bPartitionPacking;
        EXPECT_EQ(spData->GetRendererData(), nullptr) << kCase.m_bPartitionPacking;
        EXPECT_EQ(spPartition->GetPartitions()[0].m_pvRendererData, nullptr) << kCase.m_bPartitionPacking;
        EXPECT_TRUE(pkGroup->IsEmpty()) << kCase.m_bPartitionPacking;
    }
}

TEST_F(NiDX9GeometryGroupTest, SharedStreamsOfOneFormatShareABlock) {
    auto* pkGroup = static_cast<NiDX9SharedGeometryGroup*>(m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED));
    NiDX9GeometryBufferData* pkFirst = Member(pkGroup, 500, 20, 0x102);
    NiDX9GeometryBufferData* pkSecond = Member(pkGroup, 500, 20, 0x102);
    NiDX9VertexStream* pkA = Stream(pkGroup, pkFirst);
    NiDX9VertexStream* pkB = Stream(pkGroup, pkSecond);
    ASSERT_NE(pkA, nullptr);
    ASSERT_NE(pkB, nullptr);
    EXPECT_EQ(pkA->m_spVB.Get(), pkB->m_spVB.Get());
    EXPECT_EQ(pkA->m_uiOffset, 0u);
    // 500 vertices of 20 bytes take 10000 bytes, so the second stream starts there. Its base
    // vertex index is that offset divided by the stride, 10000 / 20 = 500.
    EXPECT_EQ(pkB->m_uiOffset, 10000u);
    EXPECT_EQ(pkFirst->GetBaseVertexIndex(), 0u);
    EXPECT_EQ(pkSecond->GetBaseVertexIndex(), 500u);
    EXPECT_EQ(m_pkDevice->Log(), (std::vector<std::string>{"CreateVertexBuffer(65536, 0x8, 0x102, 1) -> VertexBuffer#1"}));

    // A stream over the block size gets a block of exactly its size; a stream past the
    // stream count has no stride and gets nothing.
    NiDX9GeometryBufferData* pkBig = Member(pkGroup, 4000, 20, 0x102);
    // 4000 times 20 is 80000 bytes, more than the usual block of 65536.
    ASSERT_NE(Stream(pkGroup, pkBig), nullptr);
    EXPECT_EQ(m_pkDevice->Log().back(), "CreateVertexBuffer(80000, 0x8, 0x102, 1) -> VertexBuffer#2");
    EXPECT_EQ(pkGroup->CreateStreamBuffer(pkBig, 1), nullptr);

    // Software-processed and declaration streams have their own pools; blocks are made
    // with the plain FVF code.
    NiDX9GeometryBufferData* pkSoftware = Member(pkGroup, 10, 20, 0x102);
    // The flag must be set before the stream is made, because it enters both the buffer usage, 0x8
    // becoming 0x18, and the pool key, which gets 0x40000000 on top of the FVF.
    pkSoftware->SetSoftwareVP(true);
    ASSERT_NE(Stream(pkGroup, pkSoftware), nullptr);
    EXPECT_EQ(m_pkDevice->Log().back(), "CreateVertexBuffer(65536, 0x18, 0x102, 1) -> VertexBuffer#3");
    EXPECT_NE(pkGroup->FindPool(0x40000102), nullptr);
    // Without an FVF the pool is chosen by stride: 0x80000000 plus 32, which is 0x80000020.
    NiDX9GeometryBufferData* pkDeclared = Member(pkGroup, 10, 32, 0);
    ASSERT_NE(Stream(pkGroup, pkDeclared), nullptr);
    EXPECT_EQ(m_pkDevice->Log().back(), "CreateVertexBuffer(65536, 0x8, 0x0, 1) -> VertexBuffer#4");
    EXPECT_NE(pkGroup->FindPool(0x80000020), nullptr);

    // A geometry of several streams never shares a block, though the first one has room.
    NiDX9GeometryBufferData* pkStreams = Member(pkGroup, 10, 20, 0x102, 2);
    NiDX9VertexStream* pkOwnBlock = Stream(pkGroup, pkStreams);
    ASSERT_NE(pkOwnBlock, nullptr);
    EXPECT_NE(pkOwnBlock->m_spVB.Get(), pkA->m_spVB.Get());
    EXPECT_EQ(pkOwnBlock->m_uiOffset, 0u);
}

TEST_F(NiDX9GeometryGroupTest, FreeingEveryRegionOfABlockGivesTheBlockBack) {
    auto* pkGroup = static_cast<NiDX9SharedGeometryGroup*>(m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED));
    NiDX9GeometryBufferData* pkFirst = Member(pkGroup, 500, 20, 0x102);
    NiDX9GeometryBufferData* pkSecond = Member(pkGroup, 500, 20, 0x102);
    NiDX9VertexStream* pkA = Stream(pkGroup, pkFirst);
    Stream(pkGroup, pkSecond);
    // The block is reached through the stream, so it is fetched before the release below takes the
    // stream away.
    NiDX9VertexBufferBlock* pkBlock = pkA->m_pkBlock;
    NiDX9VertexBufferPool* pkPool = pkGroup->FindPool(0x102);
    ASSERT_NE(pkPool, nullptr);

    pkGroup->ReleaseStreamBuffer(pkFirst, 0);
    EXPECT_EQ(pkFirst->GetStream(0), nullptr);
    // The second region still ends at 20000, so the end mark stays there. The 10000 bytes freed at
    // the start count as free all the same: 65536 less the one live region.
    EXPECT_EQ(pkBlock->GetEndMark(), 20000u);
    EXPECT_EQ(pkBlock->GetTotalFree(), 65536u - 10000u);
    // The store of block records is static and may hold records from elsewhere, so the test
    // compares the count before and after instead of expecting a fixed number.
    const std::size_t uiFreeBlocks = NiDX9VertexBufferPool::BlockRecords().GetFreeCount();
    pkGroup->ReleaseStreamBuffer(pkSecond, 0);
    EXPECT_TRUE(pkPool->GetBlocks().empty());
    EXPECT_TRUE(pkPool->GetListedBlocks().empty());
    EXPECT_EQ(NiDX9VertexBufferPool::BlockRecords().GetFreeCount(), uiFreeBlocks + 1);
}

TEST_F(NiDX9GeometryGroupTest, AFreedRegionNeverPullsTheEndMarkBelowALiveRegion) {
    auto* pkGroup = static_cast<NiDX9SharedGeometryGroup*>(m_spManager->CreateGroup(NiDX9GeometryGroupManager::SHARED));
    // Each stream takes 100 times 20, or 2000 bytes: A starts at 0, B at 2000 and C at 4000, which
    // ends at 6000.
    NiDX9GeometryBufferData* pkA = Member(pkGroup, 100, 20, 0x102);
    NiDX9GeometryBufferData* pkB = Member(pkGroup, 100, 20, 0x102);
    NiDX9GeometryBufferData* pkC = Member(pkGroup, 100, 20, 0x102);
    NiDX9GeometryBufferData* pkD = Member(pkGroup, 100, 20, 0x102);
    NiDX9GeometryBufferData* pkE = Member(pkGroup, 100, 20, 0x102);
    Stream(pkGroup, pkA);
    NiDX9VertexStream* pkStreamB = Stream(pkGroup, pkB);
    NiDX9VertexStream* pkStreamC = Stream(pkGroup, pkC);
    pkGroup->ReleaseStreamBuffer(pkA, 0);
    NiDX9VertexStream* pkStreamD = Stream(pkGroup, pkD);  // takes A's slot, above C
    // D reuses region index 0 but is placed at 6000, behind C. Region indices therefore say
    // nothing about the order of offsets.
    EXPECT_EQ(pkStreamD->m_uiRegionIndex, 0u);
    EXPECT_EQ(pkStreamD->m_uiOffset, 6000u);
    pkGroup->ReleaseStreamBuffer(pkD, 0);
    // With D gone, C is the highest live region. A mark taken from the neighbours of index 0 would
    // drop below 6000, and the next stream would overwrite C.
    EXPECT_EQ(pkStreamC->m_pkBlock->GetEndMark(), 6000u);

    NiDX9VertexStream* pkStreamE = Stream(pkGroup, pkE);
    ASSERT_NE(pkStreamE, nullptr);
    EXPECT_GE(pkStreamE->m_uiOffset, pkStreamC->m_uiOffset + pkStreamC->m_uiSize);
    EXPECT_EQ(pkStreamB->m_uiOffset, 2000u);
}

TEST_F(NiDX9GeometryGroupTest, RingsAppendUntilTheEndThenDiscardAndGrowByTheRoundingRule) {
    NiDX9RingBuffer kRing(m_pkDevice, 0x102, 0x102);
    std::uint32_t uiOffset = 99;
    std::uint32_t uiFlags = 0;
    // The last two arguments force a discard and ask for software processing. A small request
    // still gets a buffer of 2048 bytes, and the first lock of a new buffer discards.
    ASSERT_NE(kRing.Reserve(1000, uiOffset, uiFlags, false, false), nullptr);
    EXPECT_EQ(m_pkDevice->Log().back(), "CreateVertexBuffer(2048, 0x208, 0x102, 0) -> VertexBuffer#1");
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(uiFlags, gfx::kLockDiscard);
    // 1000 + 1000 fits in 2048, so this one is appended and must not disturb bytes in use. The
    // next would end at 3000, so it starts over at 0 with a discard.
    kRing.Reserve(1000, uiOffset, uiFlags, false, false);
    EXPECT_EQ(uiOffset, 1000u);
    EXPECT_EQ(uiFlags, gfx::kLockNoOverwrite);
    kRing.Reserve(1000, uiOffset, uiFlags, false, false);
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(uiFlags, gfx::kLockDiscard);
    // These 10 bytes would fit behind the 1000 in use; the forced discard alone sends them to the
    // start.
    kRing.Reserve(10, uiOffset, uiFlags, true, false);
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(uiFlags, gfx::kLockDiscard);

    ASSERT_NE(kRing.Reserve(5000, uiOffset, uiFlags, false, true), nullptr);
    // Sizes above the minimum are rounded up to a multiple of 32: 5000 becomes 157 times 32, or
    // 5024. An exact multiple such as 4096 stays as it is.
    EXPECT_EQ(kRing.GetCapacity(), 5024u);
    EXPECT_EQ(m_pkDevice->Log().back(), "CreateVertexBuffer(5024, 0x218, 0x102, 0) -> VertexBuffer#2");
    EXPECT_EQ(NiDX9RingBuffer::RoundCapacity(4096), 4096u);
    EXPECT_EQ(NiDX9RingBuffer::RoundCapacity(4097), 4128u);
}

TEST_F(NiDX9GeometryGroupTest, ARingCountsFromTheStartOfEachNewBufferAndFillsItToTheLastByte) {
    NiDX9RingBuffer kRing(m_pkDevice, 0x102, 0x102);
    std::uint32_t uiOffset = 99;
    std::uint32_t uiFlags = 0;
    // A reservation that ends exactly at the end of the buffer still appends.
    kRing.Reserve(1048, uiOffset, uiFlags, false, false);
    kRing.Reserve(1000, uiOffset, uiFlags, false, false);
    EXPECT_EQ(uiOffset, 1048u);
    EXPECT_EQ(uiFlags, gfx::kLockNoOverwrite);
    EXPECT_EQ(kRing.GetPosition(), 2048u);

    // A discard starts over, and what it reserved is kept: the next one appends behind it.
    kRing.Reserve(700, uiOffset, uiFlags, true, false);
    EXPECT_EQ(kRing.GetPosition(), 700u);
    kRing.Reserve(300, uiOffset, uiFlags, false, false);
    EXPECT_EQ(uiOffset, 700u);
    EXPECT_EQ(uiFlags, gfx::kLockNoOverwrite);

    // As much as the ring holds needs no new buffer.
    m_pkDevice->Log().clear();
    // The size equals the capacity, so the buffer is kept. The position stands at 1000, so the
    // request cannot be appended and starts over.
    ASSERT_NE(kRing.Reserve(2048, uiOffset, uiFlags, false, false), nullptr);
    EXPECT_EQ(CountCalls("CreateVertexBuffer("), 0u);
    EXPECT_EQ(kRing.GetCapacity(), 2048u);
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(uiFlags, gfx::kLockDiscard);

    // A grown ring's new buffer is written from its start, whatever the old one held.
    kRing.Reserve(16, uiOffset, uiFlags, true, false);
    // The call before left the old position at 16, so an offset of 16 here would mean it was
    // carried into the new buffer. The capacity is 2049 rounded up to 65 times 32, or 2080.
    ASSERT_NE(kRing.Reserve(2049, uiOffset, uiFlags, false, false), nullptr);
    EXPECT_EQ(kRing.GetCapacity(), 2080u);
    EXPECT_EQ(CountCalls("CreateVertexBuffer(2080,"), 1u);
    EXPECT_EQ(uiOffset, 0u);
    EXPECT_EQ(uiFlags, gfx::kLockDiscard);
    EXPECT_EQ(kRing.GetPosition(), 2049u);
}

TEST_F(NiDX9GeometryGroupTest, ARingNeverAnswersAReservationLargerThanItsBuffer) {
    // Sizes whose rounded capacity would pass the 32-bit range.
    for (const std::uint32_t uiSize : {0xFFFFFFE1u, 0xFFFFFFF1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(uiSize);
        // The next multiple of 32 above 0xFFFFFFE0 is 2^32, which is 0 in 32 bits. The ring first
        // gets a small buffer, so that a wrapped capacity could not pass unnoticed as one that
        // fits.
        NiDX9RingBuffer kRing(m_pkDevice, 0, 0);
        std::uint32_t uiOffset = 0;
        std::uint32_t uiFlags = 0;
        ASSERT_NE(kRing.Reserve(100, uiOffset, uiFlags, false, false), nullptr);
        gfx::GfxVertexBuffer* pkVB = kRing.Reserve(uiSize, uiOffset, uiFlags, false, false);
        // Null is an acceptable answer. A buffer is accepted only if it really holds offset plus
        // size, summed in 64 bits because a 32-bit sum could wrap.
        if (pkVB) {
            gfx::GfxVertexBufferDesc kDesc;
            ASSERT_EQ(pkVB->GetDesc(kDesc), gfx::kResultOk);
            EXPECT_GE(std::uint64_t{kDesc.m_uiSize}, std::uint64_t{uiOffset} + uiSize);
        }
        // The ring goes on serving sizes it can hold.
        ASSERT_NE(kRing.Reserve(100, uiOffset, uiFlags, false, false), nullptr);
        EXPECT_GE(kRing.GetCapacity(), uiOffset + 100);
    }
}

TEST_F(NiDX9GeometryGroupTest, DynamicStreamsFollowTheRingAndSeveralStreamsAlwaysStartOver) {
    auto* pkGroup =
        static_cast<NiDX9DynamicGeometryGroup*>(m_spManager->CreateGroup(NiDX9GeometryGroupManager::DYNAMIC));
    NiDX9GeometryBufferData* pkFirst = Member(pkGroup, 50, 20, 0x102);
    NiDX9GeometryBufferData* pkSecond = Member(pkGroup, 50, 20, 0x102);
    Stream(pkGroup, pkFirst);
    NiDX9VertexStream* pkStream = Stream(pkGroup, pkSecond);
    ASSERT_NE(pkStream, nullptr);
    // The first stream took 50 times 20, or 1000 bytes, so this one is appended there without a
    // discard and its base vertex index is 1000 / 20 = 50.
    EXPECT_EQ(pkStream->m_uiOffset, 1000u);
    EXPECT_EQ(pkStream->m_uiLockFlags, gfx::kLockNoOverwrite);
    EXPECT_EQ(pkSecond->GetBaseVertexIndex(), 50u);
    EXPECT_EQ(pkGroup->FindRing(0x102)->GetPosition(), 2000u);

    // One base vertex index serves all streams of a geometry, so they must start at the same
    // vertex. Two draws of 800 bytes would fit in 2048, yet each draw starts over at 0.
    NiDX9GeometryBufferData* pkMulti = Member(pkGroup, 50, 16, 0, 2);
    for (std::uint32_t uiDraw = 0; uiDraw < 3; ++uiDraw) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            NiDX9VertexStream* pkPart = Stream(pkGroup, pkMulti, i);
            ASSERT_NE(pkPart, nullptr);
            EXPECT_EQ(pkPart->m_uiOffset, 0u);
            EXPECT_EQ(pkPart->m_uiLockFlags, gfx::kLockDiscard);
            EXPECT_EQ(pkMulti->GetBaseVertexIndex(), 0u);
        }
    }
    // Each stream needs its own ring, since discarding for the second one would otherwise throw
    // away the vertices of the first.
    EXPECT_NE(pkMulti->GetStream(0)->m_spVB.Get(), pkMulti->GetStream(1)->m_spVB.Get());

    // Rings are default-pool buffers: they all go before a reset.
    EXPECT_EQ(m_pkDevice->GetLiveDefaultPoolResources(), 3u);
    pkGroup->ReleaseAllBuffers();
    EXPECT_EQ(m_pkDevice->GetLiveDefaultPoolResources(), 0u);
    // The members lose their streams along with the rings, so they must create them again before
    // drawing.
    EXPECT_FALSE(pkFirst->HasAllStreamBuffers());
}

TEST_F(NiDX9GeometryGroupTest, TheDynamicGroupMarksItsGeometryVolatile) {
    NiDX9GeometryGroup* pkGroup = m_spManager->CreateGroup(NiDX9GeometryGroupManager::DYNAMIC);
    NiPointer<NiTriShapeData> spData = MakeShape(3, false, false, 0);
    // The low bits 0x3 must survive; joining the group replaces STATIC by VOLATILE and nothing
    // else.
    spData->SetDirtyFlags(NiGeometryData::STATIC | 0x3);
    ASSERT_TRUE(m_spManager->AddGeometry(pkGroup, spData));
    EXPECT_EQ(spData->GetDirtyFlags(), NiGeometryData::VOLATILE | 0x3);
    // This record was made by AddGeometry and is not in m_kBufferData, so TearDown would not take
    // it out of the group.
    EXPECT_TRUE(m_spManager->RemoveGeometry(spData));
}

}  // namespace
