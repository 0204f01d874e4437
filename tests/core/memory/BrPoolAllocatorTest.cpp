#include "core/memory/BrMemoryPoison.h"
#include "core/memory/BrPoolAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t H = BrPoolAllocator::kHeaderSize;

struct alignas(16) Region {
    explicit Region(std::size_t uiSize) : m_pucBytes(new unsigned char[uiSize + 16]), m_uiSize(uiSize) {}
    // Offset by 16 so payloads are never at the region's first byte and alignment holds.
    void* Base() const { return m_pucBytes.get() + 16 - (reinterpret_cast<std::uintptr_t>(m_pucBytes.get()) & 15); }
    std::unique_ptr<unsigned char[]> m_pucBytes;
    std::size_t m_uiSize;
};

class PoolTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kRegionSize = 64 * 1024;
    Region m_kRegion{kRegionSize};
    BrPoolAllocator m_kPool{m_kRegion.Base(), kRegionSize, "TestPool"};

    std::uint32_t SizeOf(const void* pvPayload) const { return BrPoolAllocator::GetBlock(pvPayload)->m_uiSize; }
    bool IsFree(const void* pvPayload) const { return !BrPoolAllocator::GetBlock(pvPayload)->m_bInUse; }
};

TEST(BrPoolAllocatorBins, MapSizesToPowerOfTwoClassesCappedAtTheLastBin) {
    const struct {
        std::uint32_t uiSize;
        std::uint32_t uiBin;
    } akCases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {40, 5}, {60, 5}, {65535, 15},
                   {65536, 16}, {131071, 16}, {131072, 17}, {1u << 30, 17}, {0xFFFFFFFFu, 17}};
    for (const auto& kCase : akCases) {
        EXPECT_EQ(BrPoolAllocator::BinOfSize(kCase.uiSize), kCase.uiBin) << kCase.uiSize;
    }
}

TEST_F(PoolTest, StartsAsOneFreeBlockAndKeepsItsFiguresExact) {
    EXPECT_EQ(m_kPool.GetAllocationCount(), 0u);
    EXPECT_EQ(m_kPool.GetOverheadBytes(), H);
    EXPECT_EQ(m_kPool.GetFreeBytes(), kRegionSize - H);
    void* pvBlock = m_kPool.Allocate(100);
    EXPECT_EQ(SizeOf(pvBlock), 112u);  // rounded to 16-byte granules
    EXPECT_EQ(m_kPool.GetAllocationCount(), 1u);
    EXPECT_EQ(m_kPool.GetUsedBytes(), 2 * H + 112);
    EXPECT_EQ(m_kPool.GetFreeBytes(), kRegionSize - 2 * H - 112);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pvBlock) % 16, 0u);
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

TEST_F(PoolTest, FillsFreshBlocksWithCDAndMakesFreedBlocksUnreadable) {
    auto* pucBlock = static_cast<unsigned char*>(m_kPool.Allocate(32));
    void* pvGuard = m_kPool.Allocate(16);
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(pucBlock[i], 0xCD);
    }
    m_kPool.Free(pucBlock);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(BrIsMemoryReadable(pucBlock, 32));
#else
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(pucBlock[i], 0xFD);
    }
#endif
    m_kPool.Free(pvGuard);
}

// Growing in place fills nothing: the bytes taken from a freed neighbour still hold the
// freed fill.
TEST_F(PoolTest, GrowingOverAFreedNeighbourKeepsItsFreedFill) {
    auto* pucBlock = static_cast<unsigned char*>(m_kPool.Allocate(32));
    void* pvNeighbour = m_kPool.Allocate(32);
    void* pvGuard = m_kPool.Allocate(16);
    m_kPool.Free(pvNeighbour);
    // Growing by the neighbour's size leaves too little of it to split: it is taken whole.
    ASSERT_EQ(m_kPool.Reallocate(pucBlock, 64), pucBlock);
    ASSERT_EQ(SizeOf(pucBlock), 32 + H + 32);
    for (std::uint32_t i = 32 + H; i < 32 + H + 32; ++i) {
        ASSERT_EQ(pucBlock[i], 0xFD) << i;
    }
    for (std::uint32_t i = 0; i < 32; ++i) {
        ASSERT_EQ(pucBlock[i], 0xCD) << i;
    }
    EXPECT_TRUE(m_kPool.CheckConsistency());
    m_kPool.Free(pucBlock);
    m_kPool.Free(pvGuard);
}

// A remainder that cannot hold a header and a smallest payload stays with the block.
TEST_F(PoolTest, SplitsOnlyWhenTheRemainderHoldsMoreThanAHeaderAndFourBytes) {
    void* pvHole = m_kPool.Allocate(H + 256);
    void* pvGuard = m_kPool.Allocate(16);
    m_kPool.Free(pvHole);  // a free block of H + 256 bytes between the guard and nothing

    void* pvWhole = m_kPool.Allocate(256);  // spare = one header exactly
    EXPECT_EQ(pvWhole, pvHole);
    EXPECT_EQ(SizeOf(pvWhole), H + 256);
    m_kPool.Free(pvWhole);

    void* pvSplit = m_kPool.Allocate(240);  // spare = one header + 16
    EXPECT_EQ(pvSplit, pvHole);
    EXPECT_EQ(SizeOf(pvSplit), 240u);
    const BrPoolAllocator::Block* pkTail = BrPoolAllocator::GetBlock(pvSplit)->m_pkNextInMemory;
    EXPECT_FALSE(pkTail->m_bInUse);
    EXPECT_EQ(pkTail->m_uiSize, 16u);
    EXPECT_TRUE(m_kPool.CheckConsistency());
    m_kPool.Free(pvSplit);
    m_kPool.Free(pvGuard);
}

TEST_F(PoolTest, FreeingAdjacentBlocksInEitherOrderLeavesOneMergedBlock) {
    for (bool bFirstThenSecond : {true, false}) {
        void* pvA = m_kPool.Allocate(64);
        void* pvB = m_kPool.Allocate(96);
        void* pvGuard = m_kPool.Allocate(16);
        m_kPool.Free(bFirstThenSecond ? pvA : pvB);
        m_kPool.Free(bFirstThenSecond ? pvB : pvA);
        EXPECT_TRUE(IsFree(pvA));
        EXPECT_EQ(SizeOf(pvA), 64u + 96u + H);
        EXPECT_TRUE(m_kPool.CheckConsistency());
        m_kPool.Free(pvGuard);
        EXPECT_EQ(m_kPool.GetFreeBytes(), kRegionSize - H);
    }
}

// Frees the blocks of the given sizes in this order, each kept apart from the next by a
// small allocated guard, and answers their payloads.
std::vector<void*> FreeBlocksOfSizes(BrPoolAllocator& kPool, std::initializer_list<std::uint32_t> kSizes) {
    std::vector<void*> kBlocks;
    for (std::uint32_t uiSize : kSizes) {
        kBlocks.push_back(kPool.Allocate(uiSize));
        kPool.Allocate(16);
    }
    for (void* pvBlock : kBlocks) {
        kPool.Free(pvBlock);
    }
    return kBlocks;
}

// With granules of 16 bytes bin 5 holds free blocks of 32 and 48 bytes. A request of 10
// bytes (bins 3 and 4, empty) takes the LARGEST block of bin 5, not the best fit; equal sizes
// sit newest first, so the last of a bin is the oldest of its largest size.
TEST_F(PoolTest, ARequestWhoseBinIsEmptyTakesTheLargestBlockOfTheNextNonEmptyBin) {
    const std::vector<void*> kBlocks = FreeBlocksOfSizes(m_kPool, {32, 48, 32});
    EXPECT_EQ(m_kPool.GetBinFirst(5), BrPoolAllocator::GetBlock(kBlocks[2]));
    EXPECT_EQ(m_kPool.GetBinLast(5), BrPoolAllocator::GetBlock(kBlocks[1]));
    EXPECT_EQ(m_kPool.GetBinFirst(4), nullptr);

    EXPECT_EQ(m_kPool.Allocate(10), kBlocks[1]);
    EXPECT_EQ(m_kPool.Allocate(10), kBlocks[0]);
    EXPECT_EQ(m_kPool.Allocate(10), kBlocks[2]);
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

// The same rule where the taken block is large enough to split: bins 4 to 7 empty, bin 8
// holding 272 and 496 bytes; a request of 10 takes the 496-byte block and splits it.
TEST_F(PoolTest, ARequestWhoseBinIsEmptySplitsTheLargestBlockOfTheNextBin) {
    const std::vector<void*> kBlocks = FreeBlocksOfSizes(m_kPool, {272, 496});
    void* pvTaken = m_kPool.Allocate(10);
    ASSERT_EQ(pvTaken, kBlocks[1]);
    EXPECT_EQ(SizeOf(pvTaken), 16u);
    const BrPoolAllocator::Block* pkTail = BrPoolAllocator::GetBlock(pvTaken)->m_pkNextInMemory;
    EXPECT_FALSE(pkTail->m_bInUse);
    EXPECT_EQ(pkTail->m_uiSize, 496u - 16u - H);
    EXPECT_TRUE(IsFree(kBlocks[0]));
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

// When the request's own bin holds blocks, the walk from the bin's first block takes the
// smallest that fits, newest first among equal sizes, going on into the next bin's SMALLEST
// block when nothing in the bin is large enough.
TEST_F(PoolTest, ARequestWhoseBinHoldsBlocksTakesTheBestFitNewestFirst) {
    const std::vector<void*> kBlocks = FreeBlocksOfSizes(m_kPool, {48, 32, 32, 96, 64});
    const struct {
        std::uint32_t uiRequest;
        std::size_t uiTaken;
    } akCases[] = {{33, 0}, {40, 4}, {32, 2}, {20, 1}};
    for (const auto& kCase : akCases) {
        EXPECT_EQ(m_kPool.Allocate(kCase.uiRequest), kBlocks[kCase.uiTaken]) << kCase.uiRequest;
        EXPECT_TRUE(m_kPool.CheckConsistency());
    }
}

TEST_F(PoolTest, ReallocatesInPlaceWhenTheNeighbourAllowsAndMovesOtherwise) {
    auto* pcBlock = static_cast<char*>(m_kPool.Allocate(64));
    std::memcpy(pcBlock, "contents", 9);
    // The neighbour is the big free block: growing stays in place.
    EXPECT_EQ(m_kPool.Reallocate(pcBlock, 256), pcBlock);
    EXPECT_EQ(SizeOf(pcBlock), 256u);
    // Shrinking hands the bytes to the free neighbour.
    EXPECT_EQ(m_kPool.Reallocate(pcBlock, 32), pcBlock);
    EXPECT_EQ(SizeOf(pcBlock), 32u);
    EXPECT_TRUE(m_kPool.CheckConsistency());
    // With an allocated neighbour the block must move, keeping its contents.
    [[maybe_unused]] void* pvNeighbour = m_kPool.Allocate(16);
    auto* pcMoved = static_cast<char*>(m_kPool.Reallocate(pcBlock, 1024));
    EXPECT_NE(pcMoved, pcBlock);
    EXPECT_STREQ(pcMoved, "contents");
    EXPECT_EQ(m_kPool.GetAllocationCount(), 2u);
    EXPECT_TRUE(m_kPool.CheckConsistency());
    // Asking for more than the pool holds leaves the old block valid.
    EXPECT_EQ(m_kPool.Reallocate(pcMoved, kRegionSize), nullptr);
    EXPECT_STREQ(pcMoved, "contents");
    EXPECT_EQ(m_kPool.Reallocate(pcMoved, 0), nullptr);
    EXPECT_EQ(m_kPool.GetAllocationCount(), 1u);
    EXPECT_EQ(m_kPool.Reallocate(nullptr, 16) != nullptr, true);
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

TEST_F(PoolTest, RefusesPointersThatAreNotLiveBlocks) {
    void* pvBlock = m_kPool.Allocate(64);
    void* pvGuard = m_kPool.Allocate(64);
    int iOutside = 0;
    m_kPool.Free(&iOutside);
    m_kPool.Free(static_cast<char*>(pvBlock) + 16);  // inside a block
    m_kPool.Free(pvBlock);
    m_kPool.Free(pvBlock);  // twice
    EXPECT_EQ(m_kPool.GetAllocationCount(), 1u);
    EXPECT_TRUE(m_kPool.CheckConsistency());
    m_kPool.Free(pvGuard);
}

TEST_F(PoolTest, RefusesRequestsLargerThanThePoolOrThirtyTwoBits) {
    EXPECT_EQ(m_kPool.Allocate(kRegionSize), nullptr);
    EXPECT_EQ(m_kPool.Allocate(std::size_t(1) << 33), nullptr);
    EXPECT_NE(m_kPool.Allocate(kRegionSize - 2 * H), nullptr);
}

TEST_F(PoolTest, SuspendedBinsPushFreedBlocksAtTheHeadAndResumingSortsThem) {
    std::vector<void*> kBlocks;
    for (std::uint32_t uiSize : {256u, 32u, 128u, 64u}) {
        kBlocks.push_back(m_kPool.Allocate(uiSize));
        kBlocks.push_back(m_kPool.Allocate(16));  // keeps the blocks apart
    }
    m_kPool.SetBinsSuspended(true);
    for (std::size_t i = 0; i < kBlocks.size(); i += 2) {
        m_kPool.Free(kBlocks[i]);
    }
    EXPECT_EQ(m_kPool.GetFreeListHead(), BrPoolAllocator::GetBlock(kBlocks[6]));  // last freed first
    EXPECT_TRUE(m_kPool.CheckConsistency());
    void* pvWhileSuspended = m_kPool.Allocate(100);
    EXPECT_NE(pvWhileSuspended, nullptr);
    EXPECT_EQ(m_kPool.Allocate(64), kBlocks[6]);  // the head fits exactly: the first fit

    m_kPool.SetBinsSuspended(false);
    EXPECT_TRUE(m_kPool.CheckConsistency());  // sorted by size, bins rebuilt
    EXPECT_EQ(m_kPool.GetFreeListHead()->m_uiSize, 32u);
    EXPECT_EQ(m_kPool.Allocate(20), kBlocks[2]);
}

TEST_F(PoolTest, KeepsLargeBlocksSortedInsideTheirPowerOfTwoBins) {
    std::vector<void*> kBlocks;
    for (std::uint32_t uiSize : {6000u, 5000u, 7000u, 4096u, 5000u}) {
        kBlocks.push_back(m_kPool.Allocate(uiSize));
        kBlocks.push_back(m_kPool.Allocate(16));
    }
    for (std::size_t i = 0; i < kBlocks.size(); i += 2) {
        m_kPool.Free(kBlocks[i]);
    }
    EXPECT_TRUE(m_kPool.CheckConsistency());
    EXPECT_EQ(m_kPool.GetBinFirst(12), BrPoolAllocator::GetBlock(kBlocks[6]));
    EXPECT_EQ(m_kPool.GetBinLast(12), BrPoolAllocator::GetBlock(kBlocks[4]));
    EXPECT_EQ(m_kPool.Allocate(4500), kBlocks[8]);  // the newer of the two 5000s
    EXPECT_EQ(m_kPool.Allocate(4500), kBlocks[2]);
    EXPECT_EQ(m_kPool.Allocate(4000), kBlocks[4]);  // bin 11 is empty: the largest of bin 12
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

TEST_F(PoolTest, SurvivesALongRandomMixOfAllocationsFreesAndReallocationsIntact) {
    std::mt19937 kRandom(1234);
    std::map<unsigned char*, std::pair<std::size_t, unsigned char>> kLive;
    unsigned char ucStamp = 0;
    auto Verify = [&](unsigned char* pucBlock) {
        const auto& [uiSize, ucValue] = kLive[pucBlock];
        for (std::size_t i = 0; i < uiSize; ++i) {
            if (pucBlock[i] != ucValue) {
                return false;
            }
        }
        return true;
    };
    for (int iStep = 0; iStep < 6000; ++iStep) {
        if (iStep == 2000) {
            m_kPool.SetBinsSuspended(true);
        } else if (iStep == 3000) {
            m_kPool.SetBinsSuspended(false);
        }
        const int iAction = static_cast<int>(kRandom() % 10);
        if (iAction < 5 || kLive.empty()) {
            const std::size_t uiSize = 1 + kRandom() % (iStep % 5 == 0 ? 9000 : 700);
            auto* pucBlock = static_cast<unsigned char*>(m_kPool.Allocate(uiSize));
            if (pucBlock != nullptr) {
                std::memset(pucBlock, ++ucStamp, uiSize);
                kLive[pucBlock] = {uiSize, ucStamp};
            }
        } else {
            auto it = kLive.begin();
            std::advance(it, kRandom() % kLive.size());
            unsigned char* pucBlock = it->first;
            ASSERT_TRUE(Verify(pucBlock)) << iStep;
            if (iAction < 8) {
                m_kPool.Free(pucBlock);
                kLive.erase(it);
            } else {
                const std::size_t uiSize = 1 + kRandom() % 900;
                const auto [uiOld, ucValue] = it->second;
                auto* pucNew = static_cast<unsigned char*>(m_kPool.Reallocate(pucBlock, uiSize));
                if (pucNew != nullptr) {
                    kLive.erase(pucBlock);
                    for (std::size_t i = 0; i < std::min(uiOld, uiSize); ++i) {
                        ASSERT_EQ(pucNew[i], ucValue) << iStep;
                    }
                    std::memset(pucNew, ucValue, uiSize);
                    kLive[pucNew] = {uiSize, ucValue};
                }
            }
        }
        if (iStep % 97 == 0) {
            ASSERT_TRUE(m_kPool.CheckConsistency()) << iStep;
        }
    }
    for (auto& [pucBlock, kInfo] : kLive) {
        ASSERT_TRUE(Verify(pucBlock));
        m_kPool.Free(pucBlock);
    }
    EXPECT_TRUE(m_kPool.CheckConsistency());
    EXPECT_EQ(m_kPool.GetFreeBytes(), kRegionSize - H);
}

// The block the bins' walk of the sorted free list reaches for a request of uiSize bytes:
// from the first block of the request's bin when it holds any, else from the last (largest)
// block of the next bin holding any, on to the first block that fits. A suspended list is
// walked from its head.
const BrPoolAllocator::Block* WalkedFit(const BrPoolAllocator& kPool, std::uint32_t uiSize) {
    uiSize = uiSize == 0 ? 16 : (uiSize + 15) & ~15u;
    const BrPoolAllocator::Block* pkStart = kPool.GetFreeListHead();
    if (!kPool.AreBinsSuspended()) {
        pkStart = nullptr;
        for (std::uint32_t uiBin = BrPoolAllocator::BinOfSize(uiSize); uiBin < BrPoolAllocator::kBinCount; ++uiBin) {
            const BrPoolAllocator::Block* pkFirst = nullptr;
            const BrPoolAllocator::Block* pkLast = nullptr;
            for (auto* pkBlock = kPool.GetFreeListHead(); pkBlock != nullptr; pkBlock = pkBlock->m_pkNextInList) {
                if (BrPoolAllocator::BinOfSize(pkBlock->m_uiSize) == uiBin) {
                    pkFirst = pkFirst == nullptr ? pkBlock : pkFirst;
                    pkLast = pkBlock;
                }
            }
            if (pkFirst != nullptr) {
                pkStart = uiBin == BrPoolAllocator::BinOfSize(uiSize) ? pkFirst : pkLast;
                break;
            }
        }
    }
    while (pkStart != nullptr && pkStart->m_uiSize < uiSize) {
        pkStart = pkStart->m_pkNextInList;
    }
    return pkStart;
}

TEST_F(PoolTest, EveryAllocationTakesTheBlockTheWalkOfTheBinsReaches) {
    std::mt19937 kRandom(99);
    std::vector<void*> kLive;
    for (int iStep = 0; iStep < 4000; ++iStep) {
        if (iStep == 1500) {
            m_kPool.SetBinsSuspended(true);
        } else if (iStep == 2000) {
            m_kPool.SetBinsSuspended(false);
        }
        if (kRandom() % 9 < 5 || kLive.empty()) {
            // Mostly small sizes, some from the bins that hold mixed sizes, a few that fit nowhere.
            const std::uint32_t uiKind = kRandom() % 20;
            const std::uint32_t uiSize = uiKind < 14   ? kRandom() % 600
                                         : uiKind < 19 ? 4000 + kRandom() % 9000
                                                       : 30000 + kRandom() % 40000;
            const BrPoolAllocator::Block* pkExpected = WalkedFit(m_kPool, uiSize);
            void* pvBlock = m_kPool.Allocate(uiSize);
            ASSERT_EQ(pvBlock == nullptr ? nullptr : BrPoolAllocator::GetBlock(pvBlock), pkExpected)
                << iStep << " " << uiSize;
            if (pvBlock != nullptr) {
                kLive.push_back(pvBlock);
            }
        } else {
            const std::size_t uiIndex = kRandom() % kLive.size();
            m_kPool.Free(kLive[uiIndex]);
            kLive[uiIndex] = kLive.back();
            kLive.pop_back();
        }
    }
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

TEST_F(PoolTest, ResetMakesTheWholeRegionOneFreeBlockAgain) {
    m_kPool.Allocate(100);
    m_kPool.Allocate(200);
    EXPECT_EQ(m_kPool.Reset(), 0u);
    EXPECT_EQ(m_kPool.GetAllocationCount(), 0u);
    EXPECT_EQ(m_kPool.GetFreeBytes(), kRegionSize - H);
    EXPECT_TRUE(m_kPool.CheckConsistency());
}

}  // namespace
