/*
 * Takes the game's pools through one whole life: creation, slot binding, use, suspension of the
 * bins and release. The order matters: the slot checks need the pools alive, and two blocks are
 * deliberately kept past Release to be freed afterwards.
 */
#include "core/memory/BrAlloc.h"
#include "core/memory/BrHeapAllocator.h"
#include "core/memory/BrMemoryPools.h"
#include "core/memory/BrPoolAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

// One test: the pools bind slot (0, 0) for the rest of the process, as in the game.
TEST(BrMemoryPools, CreatesTheFourNamedPoolsBindsTheirSlotsAndReleasesThemSafely) {
    ASSERT_TRUE(BrMemoryPools::Create());
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    BrPoolAllocator* pkThirdParty = BrMemoryPools::GetThirdParty();
    BrPoolAllocator* pkTestPool = BrMemoryPools::GetTestPool();
    BrHeapAllocator* pkStringPool = BrMemoryPools::GetStringPool();
    BrPoolAllocator* pkScratchPool = BrMemoryPools::GetScratchPool();

    const std::pair<BrAllocator*, const char*> akNames[] = {
        {pkThirdParty, "ThirdParty"}, {pkTestPool, "TestPool"}, {pkStringPool, "StringPool"}, {pkScratchPool, "ScratchPool"}};
    for (const auto& [pkPool, pcName] : akNames) {
        EXPECT_STREQ(pkPool->GetName(), pcName);
    }
    // The sizes are 512, 128, 4 and 15 MiB. ThirdParty may fall short of its 512 MiB by up to 8191
    // bytes; the others must match exactly.
    EXPECT_LE(pkThirdParty->GetSize(), 536870912u);
    EXPECT_GT(pkThirdParty->GetSize(), 536870912u - 8192);
    EXPECT_EQ(pkTestPool->GetSize(), 134217728u);
    EXPECT_EQ(pkStringPool->GetSize(), 4194304u);
    EXPECT_EQ(pkScratchPool->GetSize(), 15728640u);
    // The pool objects made with global new live in "ThirdParty".
    EXPECT_TRUE(pkThirdParty->Owns(pkTestPool));
    // As these objects lie inside ThirdParty's memory, that memory has to last until they have
    // been destroyed.
    EXPECT_TRUE(pkThirdParty->Owns(pkStringPool));

    EXPECT_EQ(pkManager->GetAllocator(0, 0), pkThirdParty);
    EXPECT_EQ(pkManager->GetAllocator(8, 61), pkStringPool);
    EXPECT_EQ(pkManager->GetAllocator(2, 1), pkStringPool);
    EXPECT_EQ(pkManager->GetAllocator(3, 8), pkStringPool);
    EXPECT_EQ(pkManager->GetAllocator(9, 0), pkStringPool);
    EXPECT_EQ(pkManager->GetAllocator(1, 2), pkScratchPool);
    std::set<std::pair<std::uint32_t, std::uint32_t>> kTestPoolSlots;
    // Both ends count: Add(1, 3, 6) inserts slots 3, 4, 5 and 6.
    auto Add = [&](std::uint32_t uiCategory, std::uint32_t uiFirst, std::uint32_t uiLast) {
        for (std::uint32_t s = uiFirst; s <= uiLast; ++s) {
            kTestPoolSlots.insert({uiCategory, s});
        }
    };
    Add(1, 1, 1), Add(1, 3, 6), Add(1, 9, 10), Add(2, 0, 0), Add(2, 2, 10), Add(3, 0, 7), Add(3, 9, 32);
    Add(7, 0, 5), Add(8, 0, 49), Add(8, 53, 60), Add(8, 62, 121), Add(9, 1, 13);
    for (std::uint32_t c = 0; c < BrMemoryManager::kCategoryCount; ++c) {
        for (std::uint32_t s = 0; s < BrMemoryManager::kSubCount; ++s) {
            const bool bTestPool = pkManager->GetAllocator(c, s) == pkTestPool;
            // Compares in both directions, so a slot missing from TestPool fails as surely as one
            // bound to it by mistake. The gap at (8, 61), for example, belongs to StringPool.
            EXPECT_EQ(bTestPool, kTestPoolSlots.count({c, s}) == 1) << c << "," << s;
        }
    }
    EXPECT_FALSE(pkManager->IsBound(1, 0));
    EXPECT_FALSE(pkManager->IsBound(8, 50));

    int* piFromThirdParty = new int(5);
    EXPECT_TRUE(pkThirdParty->Owns(piFromThirdParty));
    void* pvRecord = BrAlloc(64, 8, 3);
    EXPECT_TRUE(pkTestPool->Owns(pvRecord));

    // One switch reaches both ThirdParty and TestPool, while ScratchPool keeps its bins in use.
    BrMemoryPools::SetBinsSuspended(true);
    EXPECT_TRUE(pkThirdParty->AreBinsSuspended());
    EXPECT_TRUE(pkTestPool->AreBinsSuspended());
    EXPECT_FALSE(pkScratchPool->AreBinsSuspended());
    BrMemoryPools::SetBinsSuspended(false);
    EXPECT_TRUE(pkTestPool->CheckConsistency());

    // From here pkThirdParty and the other pool pointers must not be followed, so the checks go
    // through the getters and the manager.
    BrMemoryPools::Release();
    EXPECT_EQ(BrMemoryPools::GetThirdParty(), nullptr);
    EXPECT_FALSE(pkManager->IsBound(0, 0));
    EXPECT_FALSE(pkManager->IsBound(8, 61));
    // Blocks that outlive their pools are dropped, not handed to the process heap.
    delete piFromThirdParty;
    BrFree(pvRecord, 8, 3);
    // With slot (0, 0) unbound again, this pair is served by the process heap.
    int* piAfter = new int(6);
    delete piAfter;
}

}  // namespace
