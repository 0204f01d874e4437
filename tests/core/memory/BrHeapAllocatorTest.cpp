/*
 * Exercises a heap that carves a region supplied by the caller into blocks with a header in front
 * of each, and that keeps equal texts as one block with a share count. Plain blocks go back
 * through Free and copies through FreeCopy. Comparing returned addresses shows which free block
 * was chosen or whether two copies share. The HeapTest cases run on a roomy region, while the
 * HeapCopies cases build small heaps and fill them until copies can be refused.
 */
#include "core/memory/BrHeapAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Needed in the sums below because each block costs a header on top of its payload, and a merge
// turns the swallowed header into payload.
constexpr std::uint32_t H = BrHeapAllocator::kHeaderSize;

class HeapTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kRegionSize = 64 * 1024;
    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[kRegionSize + 32]};
    // Moves up to the next 16-byte boundary. An address ending in 8 moves by 8 and one already
    // aligned moves by 16, so the shift is at most 16 and the 32 spare bytes cover it.
    void* Base() { return m_pucBytes.get() + 16 - (reinterpret_cast<std::uintptr_t>(m_pucBytes.get()) & 15); }
    // Must stay declared after m_pucBytes: members are initialised in order of declaration, and
    // Base() reads that pointer.
    BrHeapAllocator m_kHeap{Base(), kRegionSize, "StringPool"};

    // The usable size after rounding, which can be larger than the size that was asked for.
    static std::uint32_t SizeOf(const void* pv) { return BrHeapAllocator::GetBlock(pv)->m_uiSize; }
    // Can be asked about a freed block because the region outlives it. A block that was merged
    // into the one before it no longer has a header that counts.
    static bool IsFree(const void* pv) { return !BrHeapAllocator::GetBlock(pv)->m_bInUse; }
};

TEST_F(HeapTest, TagsAllocatedBlocksAndFillsThemWithCD) {
    auto* pucBlock = static_cast<unsigned char*>(m_kHeap.Allocate(20));
    const BrHeapAllocator::Block* pkBlock = BrHeapAllocator::GetBlock(pucBlock);
    EXPECT_EQ(pkBlock->m_uiTag, 0x3F3F3F3Fu);
    // A plain block carries -1, which sets it apart from a copy, whose count is the number of its
    // holders.
    EXPECT_EQ(pkBlock->m_iShareCount, -1);
    EXPECT_EQ(pkBlock->m_uiRequestedSize, 20u);
    EXPECT_EQ(pucBlock[0], 0xCD);
    // The request for 20 bytes is rounded up to 32, and the fill covers the rounded size, not just
    // the 20.
    EXPECT_EQ(pucBlock[31], 0xCD);
    EXPECT_EQ(m_kHeap.GetAllocationCount(), 1u);
    m_kHeap.Free(pucBlock);
    EXPECT_EQ(pkBlock->m_uiTag, 0u);
    EXPECT_EQ(m_kHeap.GetAllocationCount(), 0u);
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

TEST_F(HeapTest, SplitsOnlyWhenTheRemainderHoldsMoreThanAHeaderAndFourBytes) {
    // Taking 128 from this hole would leave H bytes, enough for a header and no payload, so the
    // block is handed out whole at H + 128.
    void* pvHole = m_kHeap.Allocate(H + 128);
    // Keeps the hole from merging with the free rest of the region when it is freed.
    void* pvGuard = m_kHeap.Allocate(16);
    m_kHeap.Free(pvHole);
    void* pvWhole = m_kHeap.Allocate(128);
    EXPECT_EQ(pvWhole, pvHole);
    EXPECT_EQ(SizeOf(pvWhole), H + 128);
    m_kHeap.Free(pvWhole);
    // Now H + 16 bytes are left over. That is more than a header and four bytes, so the hole is
    // split and a free block of 16 follows.
    void* pvSplit = m_kHeap.Allocate(112);
    EXPECT_EQ(SizeOf(pvSplit), 112u);
    EXPECT_EQ(BrHeapAllocator::GetBlock(pvSplit)->m_pkNextInMemory->m_uiSize, 16u);
    m_kHeap.Free(pvSplit);
    m_kHeap.Free(pvGuard);
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

TEST_F(HeapTest, FreeMergesWithBothNeighbours) {
    void* pvA = m_kHeap.Allocate(32);
    void* pvB = m_kHeap.Allocate(48);
    void* pvC = m_kHeap.Allocate(64);
    void* pvGuard = m_kHeap.Allocate(16);
    m_kHeap.Free(pvA);
    m_kHeap.Free(pvC);
    m_kHeap.Free(pvB);  // joins A before it and C after it
    EXPECT_TRUE(IsFree(pvA));
    // The payloads add up to 144, and the headers of B and C become payload as well.
    EXPECT_EQ(SizeOf(pvA), 32u + 48u + 64u + 2 * H);
    EXPECT_TRUE(m_kHeap.CheckConsistency());
    m_kHeap.Free(pvGuard);
}

TEST_F(HeapTest, TakesTheBestFitAndTheEarliestFreedOfEqualSizes) {
    void* pvBig = m_kHeap.Allocate(96);
    void* pvG1 = m_kHeap.Allocate(16);
    void* pvFirst = m_kHeap.Allocate(48);
    void* pvG2 = m_kHeap.Allocate(16);
    void* pvSecond = m_kHeap.Allocate(48);
    void* pvG3 = m_kHeap.Allocate(16);
    m_kHeap.Free(pvBig);
    m_kHeap.Free(pvFirst);
    m_kHeap.Free(pvSecond);
    // 40 rounds up to 48, so both 48-byte holes fit better than the 96-byte one, although that was
    // freed first. Between the equal two, the one freed earlier goes first.
    EXPECT_EQ(m_kHeap.Allocate(40), pvFirst);
    EXPECT_EQ(m_kHeap.Allocate(40), pvSecond);
    EXPECT_EQ(m_kHeap.Allocate(40), pvBig);
    for (void* pv : {pvBig, pvG1, pvFirst, pvG2, pvSecond, pvG3}) {
        m_kHeap.Free(pv);
    }
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

TEST_F(HeapTest, CopiesDifferingOnlyInLetterCaseShareTheFirstSpelling) {
    const std::uint32_t uiCountBefore = m_kHeap.GetAllocationCount();
    // The size is in bytes and includes the terminator: 11 characters and a zero.
    auto* pcFirst = static_cast<char*>(m_kHeap.AllocateCopy(12, "Waiting Rm1"));
    auto* pcSecond = static_cast<char*>(m_kHeap.AllocateCopy(12, "WAITING rm1"));
    EXPECT_EQ(pcFirst, pcSecond);
    EXPECT_STREQ(pcSecond, "Waiting Rm1");
    EXPECT_EQ(BrHeapAllocator::GetBlock(pcFirst)->m_iShareCount, 2);
    EXPECT_NE(m_kHeap.AllocateCopy(12, "Waiting Rm2"), pcFirst);

    // Both pointers are the same block with a count of 2, so this release only lowers it to 1 and
    // the text stays in use.
    m_kHeap.FreeCopy(pcFirst);
    EXPECT_FALSE(IsFree(pcFirst));
    m_kHeap.FreeCopy(pcSecond);
    EXPECT_TRUE(IsFree(pcFirst));
    // A fresh copy after the last release is a new interned block.
    void* pvAgain = m_kHeap.AllocateCopy(12, "waiting rm1");
    EXPECT_STREQ(static_cast<char*>(pvAgain), "waiting rm1");
    // One entry is the new text and the other is "Waiting Rm2", which was never released.
    EXPECT_EQ(m_kHeap.GetSharedCopyCount(), 2u);
    EXPECT_GE(m_kHeap.GetAllocationCount(), uiCountBefore + 2);
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

// Wide texts share a block only where the units differ as A-Z and a-z do. A unit whose
// bytes differ that way but that is another letter gets a block of its own, and giving that
// block back leaves the first text interned.
TEST_F(HeapTest, WideCopiesShareOnlyWhenTheyDifferInTheCaseOfLatinLetters) {
    // U+0141 and U+0161 have the low bytes 0x41 and 0x61, and U+4100 and U+6100 have them as high
    // bytes. Folding case byte by byte would therefore take them for A and a; whole 16-bit units
    // have to be compared.
    const struct {
        char16_t acFirst[3];
        char16_t acSecond[3];
        bool bShared;
    } akCases[] = {
        {u"Ab", u"aB", true},
        {u"\u0141x", u"\u0161x", false},
        {u"\u4100", u"\u6100", false},
        {u"x\u0041", u"x\u0061", true},
    };
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(static_cast<unsigned>(kCase.acFirst[0]));
        void* pvFirst = m_kHeap.AllocateCopy(sizeof(kCase.acFirst), kCase.acFirst);
        void* pvSecond = m_kHeap.AllocateCopy(sizeof(kCase.acSecond), kCase.acSecond);
        ASSERT_NE(pvSecond, nullptr);
        EXPECT_EQ(pvSecond == pvFirst, kCase.bShared);
        EXPECT_EQ(std::memcmp(pvSecond, kCase.bShared ? kCase.acFirst : kCase.acSecond, sizeof(kCase.acSecond)), 0);
        m_kHeap.FreeCopy(pvSecond);
        // Where the two texts share, the count runs 1, 2, 1, 2, 1, 0 through the calls of this
        // loop. Where they do not, this copy must still find the first text after the second has
        // been taken out of the share map.
        void* pvAgain = m_kHeap.AllocateCopy(sizeof(kCase.acFirst), kCase.acFirst);
        EXPECT_EQ(pvAgain, pvFirst);
        m_kHeap.FreeCopy(pvAgain);
        m_kHeap.FreeCopy(pvFirst);
        EXPECT_TRUE(IsFree(pvFirst));
        EXPECT_EQ(m_kHeap.GetSharedCopyCount(), 0u);
        EXPECT_TRUE(m_kHeap.CheckConsistency());
    }
}

TEST_F(HeapTest, CopyingASharedCopyRaisesItsCountWithoutALookUp) {
    void* pvCopy = m_kHeap.AllocateCopy(6, "Nurse");
    const std::uint32_t uiEntries = m_kHeap.GetSharedCopyCount();
    // The source is the shared block itself, so its count goes from 1 to 2 and the map gets no new
    // entry.
    EXPECT_EQ(m_kHeap.AllocateCopy(6, pvCopy), pvCopy);
    EXPECT_EQ(BrHeapAllocator::GetBlock(pvCopy)->m_iShareCount, 2);
    EXPECT_EQ(m_kHeap.GetSharedCopyCount(), uiEntries);
    // Texts of different lengths never share.
    EXPECT_NE(m_kHeap.AllocateCopy(7, "Nurses"), pvCopy);
}

TEST_F(HeapTest, RefusesPointersOutsideItsRegionAndBlocksThatAreNotCopies) {
    char acOutside[32] = "outside";
    void* pvPlain = m_kHeap.Allocate(32);
    void* pvCopy = m_kHeap.AllocateCopy(6, "Nurse");
    // Taken after both allocations, so that blocks the heap may use for its own share map are
    // already counted.
    const std::uint32_t uiCount = m_kHeap.GetAllocationCount();
    m_kHeap.Free(acOutside);
    m_kHeap.FreeCopy(acOutside);
    m_kHeap.FreeCopy(pvPlain);  // not a copy
    m_kHeap.Free(pvCopy);       // copies go back through FreeCopy
    // Lies inside the region but is not the start of a block, so it is refused like the others.
    m_kHeap.Free(static_cast<char*>(pvPlain) + 16);
    EXPECT_EQ(m_kHeap.GetAllocationCount(), uiCount);
    m_kHeap.Free(pvPlain);
    // The second release of the same block is ignored, so the count drops by one and not by two.
    m_kHeap.Free(pvPlain);
    EXPECT_EQ(m_kHeap.GetAllocationCount(), uiCount - 1);
    EXPECT_STREQ(acOutside, "outside");
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

TEST_F(HeapTest, ReallocationIsNotOfferedAndResetKeepsInterningWorking) {
    void* pvBlock = m_kHeap.Allocate(32);
    EXPECT_EQ(m_kHeap.Reallocate(pvBlock, 64), nullptr);
    m_kHeap.AllocateCopy(4, "abc");
    // Drops all blocks and all interned texts together, so pointers obtained earlier are dead. The
    // copies below show that sharing works again from an empty map.
    EXPECT_EQ(m_kHeap.Reset(), 0u);
    EXPECT_EQ(m_kHeap.GetAllocationCount(), 0u);
    EXPECT_EQ(m_kHeap.GetSharedCopyCount(), 0u);
    void* pvA = m_kHeap.AllocateCopy(4, "abc");
    EXPECT_EQ(m_kHeap.AllocateCopy(4, "ABC"), pvA);
    EXPECT_TRUE(m_kHeap.CheckConsistency());
}

// Copies of one heap are compared by address, so two copies of equal text must be one block
// even when the heap has no room left to list a copy in its share map.
TEST(HeapCopies, EqualTextsNeverEndUpInTwoBlocks) {
    struct Case {
        const char* pcName;
        std::uint32_t uiRegionSize;
        // Fill the heap with the smallest blocks, then free two that are not neighbours.
        bool bFillLeavingTwoHoles;
    };
    const Case akCases[] = {
        {"too small for the share map's buckets", 1024, false},
        {"full but for two one-granule holes", 16 * 1024, true},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        std::unique_ptr<unsigned char[]> pucBytes(new unsigned char[kCase.uiRegionSize + 16]);
        void* pvBase = pucBytes.get() + 16 - (reinterpret_cast<std::uintptr_t>(pucBytes.get()) & 15);
        BrHeapAllocator kHeap(pvBase, kCase.uiRegionSize, "Copies");
        std::vector<void*> kBlocks;
        if (kCase.bFillLeavingTwoHoles) {
            // Ends when Allocate returns null, which means that not even the smallest block fits
            // any more.
            while (void* pvBlock = kHeap.Allocate(16)) {
                kBlocks.push_back(pvBlock);
            }
            ASSERT_GE(kBlocks.size(), 4u);
            kHeap.Free(kBlocks[0]);
            // Block 1 stays in use between the two holes, so they cannot merge into one larger
            // block.
            kHeap.Free(kBlocks[2]);
        }
        const std::uint32_t uiUsed = kHeap.GetUsedBytes();
        void* pvFirst = kHeap.AllocateCopy(2, "x");
        // A copy may be refused here, but then everything taken on the way must have been given
        // back.
        if (pvFirst == nullptr) {
            EXPECT_EQ(kHeap.GetUsedBytes(), uiUsed);
        }
        void* pvSecond = kHeap.AllocateCopy(2, "X");
        // Holds in both outcomes: either both copies are refused and null, or both are the same
        // block. FreeCopy below therefore has to accept null.
        EXPECT_EQ(pvSecond, pvFirst);
        EXPECT_TRUE(kHeap.CheckConsistency());
        kHeap.FreeCopy(pvSecond);
        kHeap.FreeCopy(pvFirst);
    }
}

// A refused copy leaves the heap as it found it: the block it tried goes back to its place
// among the free blocks of its size, so the next allocations take what they would have.
TEST(HeapCopies, ARefusedCopyKeepsTheOrderOfTheFreeBlocks) {
    constexpr std::uint32_t kRegionSize = 16 * 1024;
    std::unique_ptr<unsigned char[]> pucBytes(new unsigned char[kRegionSize + 16]);
    void* pvBase = pucBytes.get() + 16 - (reinterpret_cast<std::uintptr_t>(pucBytes.get()) & 15);
    BrHeapAllocator kHeap(pvBase, kRegionSize, "Copies");
    std::vector<void*> kBlocks;
    while (void* pvBlock = kHeap.Allocate(16)) {
        kBlocks.push_back(pvBlock);
    }
    // Block 3 has to exist so that the hole at block 2 has a used neighbour on its far side.
    ASSERT_GE(kBlocks.size(), 4u);
    kHeap.Free(kBlocks[0]);
    kHeap.Free(kBlocks[2]);
    ASSERT_EQ(kHeap.AllocateCopy(2, "x"), nullptr);
    // Block 0 was freed first, so it leads the free blocks of its size. Had the refused copy
    // simply freed it again, it would stand behind block 2 and the next allocation would return
    // block 2 instead.
    EXPECT_EQ(kHeap.GetFreeListHead(), BrHeapAllocator::GetBlock(kBlocks[0]));
    EXPECT_EQ(kHeap.Allocate(16), kBlocks[0]);
    EXPECT_TRUE(kHeap.CheckConsistency());
}

}  // namespace
