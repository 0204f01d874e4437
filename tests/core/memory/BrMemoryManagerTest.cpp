/*
 * Checks how memory requests find their allocator through a process-wide table of slots, each
 * named by a category and a sub-index. A test typically binds a RecordingAllocator to a slot,
 * calls the allocation helpers or global operators, then reads what was recorded. Constructing an
 * allocator registers it if there is room, and destroying it unregisters it and clears its slots,
 * so the scope of a local is part of what is tested. The manager is shared by the whole process,
 * so tests compare counts with earlier ones and undo their bindings.
 */
#include "core/memory/BrAlloc.h"
#include "core/memory/BrAllocator.h"
#include "core/memory/BrMemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A bump allocator over its own buffer that remembers what it was asked.
class RecordingAllocator final : public BrAllocator {
public:
    // Makes the buffer first and hands it to the private constructor, because the base class is
    // built before the members and already needs the buffer's address.
    explicit RecordingAllocator(const char* pcName, std::uint32_t uiSize = 4096)
        : RecordingAllocator(std::make_unique<unsigned char[]>(uiSize), uiSize, pcName) {}

    // Rounds a request up to 16 bytes and cuts it from the unused end; 24 bytes take 32. The first
    // 16 bytes are skipped, so a region of 64 has 48 to give and a request for 1024 gets null.
    // m_uiLastRequest keeps the unrounded size, even of a refused request.
    void* Allocate(std::size_t uiSize) override {
        m_uiLastRequest = uiSize;
        const std::size_t uiAligned = (uiSize + 15) & ~std::size_t(15);
        if (uiAligned > m_uiSize - m_uiTop) {
            return nullptr;
        }
        void* pvMemory = m_pucBuffer.get() + m_uiTop;
        // The non-zero fill lets the zeroing tests tell cleared bytes from untouched ones.
        std::memset(pvMemory, 0xCD, uiAligned);
        m_uiTop += static_cast<std::uint32_t>(uiAligned);
        ++m_uiAllocationCount;
        return pvMemory;
    }
    // Only notes the pointer; the bytes are not handed out again, so recorded addresses stay
    // unambiguous.
    void Free(void* pvMemory) override {
        m_kFreed.push_back(pvMemory);
        --m_uiAllocationCount;
    }
    void* AllocateCopy(std::size_t uiSize, const void* pvSource) override {
        void* pvMemory = Allocate(uiSize);
        std::memcpy(pvMemory, pvSource, uiSize);
        return pvMemory;
    }
    void FreeCopy(void* pvMemory) override { Free(pvMemory); }
    std::uint32_t Reset() override { return 0; }

    std::size_t m_uiLastRequest = 0;
    std::vector<void*> m_kFreed;

private:
    // The base reads the address before the move empties pucBuffer; moving a unique_ptr leaves the
    // buffer itself where it is, so the base's pointer stays valid.
    RecordingAllocator(std::unique_ptr<unsigned char[]> pucBuffer, std::uint32_t uiSize, const char* pcName)
        : BrAllocator(pucBuffer.get(), uiSize, pcName), m_pucBuffer(std::move(pucBuffer)) {}

    std::unique_ptr<unsigned char[]> m_pucBuffer;
    std::uint32_t m_uiTop = 16;  // payloads never start at the region's first byte
};

// Clears every slot at scope end, also when an ASSERT leaves the test early. Declared first in a
// test, it is destroyed last, after the allocators below it.
struct Unbind {
    ~Unbind() {
        for (std::uint32_t c = 0; c < BrMemoryManager::kCategoryCount; ++c) {
            for (std::uint32_t s = 0; s < BrMemoryManager::kSubCount; ++s) {
                BrMemoryManager::Get()->SetAllocator(c, s, nullptr);
            }
        }
    }
};

TEST(BrMemoryManager, UnboundSlotsAreServedByTheProcessHeap) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    EXPECT_FALSE(pkManager->IsBound(1, 0));
    EXPECT_EQ(pkManager->GetAllocator(1, 0), BrMemoryManager::GetSystemAllocator());
    void* pvMemory = BrAlloc(24, 1, 0);
    ASSERT_NE(pvMemory, nullptr);
    BrFree(pvMemory, 1, 0);
}

TEST(BrMemoryManager, LaterBindingOfASlotWinsAndOneAllocatorServesManySlots) {
    Unbind kUnbind;
    RecordingAllocator kFirst("First");
    RecordingAllocator kSecond("Second");
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    // Slot (8, 61) is bound twice, with (2, 1) bound in between to the same first allocator: the
    // replacement must change one slot and leave the other.
    pkManager->SetAllocator(8, 61, &kFirst);
    pkManager->SetAllocator(2, 1, &kFirst);
    pkManager->SetAllocator(8, 61, &kSecond);
    EXPECT_EQ(pkManager->GetAllocator(8, 61), &kSecond);
    EXPECT_EQ(pkManager->GetAllocator(2, 1), &kFirst);
    EXPECT_TRUE(pkManager->IsBound(2, 1));
}

TEST(BrMemoryManager, UnregisteringMovesTheLastAllocatorIntoTheFreedPlace) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    const std::uint32_t uiBefore = pkManager->GetRegisteredCount();
    auto pkA = std::make_unique<RecordingAllocator>("A");
    RecordingAllocator kB("B");
    RecordingAllocator kC("C");
    ASSERT_EQ(pkManager->GetRegisteredCount(), uiBefore + 3);

    RecordingAllocator* pkStranger = &kB;
    // With uiBefore at 0 the table reads A, B, C. Removing B answers its old index 1 and moves C
    // there, giving A, C; registering B again appends it, giving A, C, B.
    EXPECT_EQ(pkManager->UnregisterAllocator(&kB), uiBefore + 1);
    pkManager->RegisterAllocator(pkStranger);  // back where it was: B is last now
    EXPECT_EQ(pkManager->GetRegistered(uiBefore + 2), &kB);
    EXPECT_EQ(pkManager->GetRegistered(uiBefore + 1), &kC);

    pkA.reset();  // the first of three goes: the last one takes its index
    EXPECT_EQ(pkManager->GetRegisteredCount(), uiBefore + 2);
    EXPECT_EQ(pkManager->GetRegistered(uiBefore), &kB);
    EXPECT_EQ(pkManager->GetRegistered(uiBefore + 1), &kC);
}

TEST(BrMemoryManager, UnregisteringAnUnknownAllocatorChangesNothing) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    RecordingAllocator kA("A");
    const std::uint32_t uiCount = pkManager->GetRegisteredCount();
    std::vector<BrAllocator*> kBefore;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        kBefore.push_back(pkManager->GetRegistered(i));
    }
    // The system allocator is not in the table; the count, one past the last valid index, is the
    // answer for "not found".
    EXPECT_EQ(pkManager->UnregisterAllocator(BrMemoryManager::GetSystemAllocator()), uiCount);
    ASSERT_EQ(pkManager->GetRegisteredCount(), uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        EXPECT_EQ(pkManager->GetRegistered(i), kBefore[i]);
    }
}

TEST(BrMemoryManager, RefusesTheFiftyFirstAllocatorWithoutWritingPastTheTable) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    std::vector<std::unique_ptr<RecordingAllocator>> kAllocators;
    while (pkManager->GetRegisteredCount() < BrMemoryManager::kMaxAllocators) {
        kAllocators.push_back(std::make_unique<RecordingAllocator>("Filler", 64));
    }
    RecordingAllocator kOneTooMany("OneTooMany", 64);
    EXPECT_EQ(pkManager->GetRegisteredCount(), BrMemoryManager::kMaxAllocators);
    // The object exists but holds no place, so a search by address finds no owner for its region.
    EXPECT_EQ(pkManager->FindOwner(kOneTooMany.GetMemoryBase()), nullptr);
    kAllocators.clear();
}

TEST(BrMemoryManager, DestroyingABoundAllocatorGivesItsSlotsBackToTheProcessHeap) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    {
        // The inner scope ends the allocator's life while its slot is still bound; without the
        // clean-up the slot would keep a dangling pointer.
        RecordingAllocator kShortLived("ShortLived");
        pkManager->SetAllocator(3, 9, &kShortLived);
    }
    EXPECT_FALSE(pkManager->IsBound(3, 9));
}

TEST(BrMemoryManager, DestroyingABoundAllocatorThatFoundNoPlaceGivesItsSlotsBackToo) {
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    std::vector<std::unique_ptr<RecordingAllocator>> kAllocators;
    while (pkManager->GetRegisteredCount() < BrMemoryManager::kMaxAllocators) {
        kAllocators.push_back(std::make_unique<RecordingAllocator>("Filler", 64));
    }
    {
        RecordingAllocator kOneTooMany("OneTooMany", 64);
        // Binding does not need a place in the table, so clearing the slots on destruction must
        // not depend on finding the allocator there.
        pkManager->SetAllocator(3, 9, &kOneTooMany);
    }
    EXPECT_FALSE(pkManager->IsBound(3, 9));
    EXPECT_EQ(pkManager->GetAllocator(3, 9), BrMemoryManager::GetSystemAllocator());
    kAllocators.clear();
}

// A slot just past either bound is refused: it would overwrite the first slot of the next
// category or the table of registered allocators behind the slots.
TEST(BrMemoryManager, RefusesToBindASlotOutsideTheTable) {
    Unbind kUnbind;
    BrMemoryManager* pkManager = BrMemoryManager::Get();
    // If kStray held the first place, a stray write of its own address there would change nothing
    // and go unseen.
    RecordingAllocator kWitness("Witness");  // registered before the stray one, whatever ran first
    RecordingAllocator kStray("Stray");
    const std::uint32_t uiCount = pkManager->GetRegisteredCount();
    std::vector<BrAllocator*> kRegistered;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        kRegistered.push_back(pkManager->GetRegistered(i));
    }
    // With the slots stored row after row, (0, kSubCount) would land on (1, 0) and the second pair
    // on the first slot of the last category. The last two both fall just behind the slots.
    const std::uint32_t auiSlots[][2] = {{0, BrMemoryManager::kSubCount},
                                         {BrMemoryManager::kCategoryCount - 2, BrMemoryManager::kSubCount},
                                         {BrMemoryManager::kCategoryCount - 1, BrMemoryManager::kSubCount},
                                         {BrMemoryManager::kCategoryCount, 0}};
    for (const auto& auiSlot : auiSlots) {
        pkManager->SetAllocator(auiSlot[0], auiSlot[1], &kStray);
    }
    for (std::uint32_t c = 0; c < BrMemoryManager::kCategoryCount; ++c) {
        for (std::uint32_t s = 0; s < BrMemoryManager::kSubCount; ++s) {
            EXPECT_NE(pkManager->GetAllocator(c, s), &kStray) << c << "," << s;
        }
    }
    ASSERT_EQ(pkManager->GetRegisteredCount(), uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        EXPECT_EQ(pkManager->GetRegistered(i), kRegistered[i]) << i;
    }
}

TEST(BrAllocZeroed, GivesZeroFilledBlocksOfTheElementSize) {
    Unbind kUnbind;
    RecordingAllocator kPool("Pool");
    BrMemoryManager::Get()->SetAllocator(1, 2, &kPool);

    // The count is in elements: 10 char16_t of 2 bytes ask for 20 bytes. The byte version asks for
    // exactly its count, the word version for a pointer's size each.
    char16_t* pcWide = BrAllocZeroedW(1, 2, 10);
    EXPECT_EQ(kPool.m_uiLastRequest, 20u);
    // Keeps the address under a second name, as BrFreeHeld sets pcWide itself to null.
    const auto* pucBytes = reinterpret_cast<const unsigned char*>(pcWide);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(pucBytes[i], 0) << i;
    }
    std::uint8_t* pucZeroed = BrAllocZeroed(1, 2, 7);
    EXPECT_EQ(kPool.m_uiLastRequest, 7u);
    EXPECT_EQ(pucZeroed[6], 0);
    void** ppvWords = BrAllocZeroedWords(1, 2, 3);
    EXPECT_EQ(kPool.m_uiLastRequest, 3 * sizeof(void*));
    EXPECT_EQ(ppvWords[2], nullptr);
    BrFreeHeld(1, 2, pcWide);
    EXPECT_EQ(pcWide, nullptr);
    ASSERT_EQ(kPool.m_kFreed.size(), 1u);
    EXPECT_EQ(kPool.m_kFreed[0], static_cast<const void*>(pucBytes));
}

// Counts destructor runs in a static, which can still be read after the object is gone.
struct Counted {
    static int ms_iDestroyed;
    virtual ~Counted() { ++ms_iDestroyed; }
    int m_iValue = 7;
};
int Counted::ms_iDestroyed = 0;

TEST(BrDeleteObject, RunsTheDestructorReturnsTheMemoryToTheSlotAndNullsThePointer) {
    Unbind kUnbind;
    RecordingAllocator kPool("Pool");
    BrMemoryManager::Get()->SetAllocator(1, 3, &kPool);
    Counted* pkObject = BrNew<Counted>(1, 3);
    ASSERT_NE(pkObject, nullptr);
    EXPECT_TRUE(kPool.Owns(pkObject));
    Counted::ms_iDestroyed = 0;
    BrDeleteObject(1, 3, pkObject);
    EXPECT_EQ(pkObject, nullptr);
    EXPECT_EQ(Counted::ms_iDestroyed, 1);
    EXPECT_EQ(kPool.m_kFreed.size(), 1u);
}

// These tests call the global operators by name: a new-expression whose block is never
// used, or that is paired with a delete, may be left out by an optimising compiler.
TEST(GlobalNew, UsesSlotZeroZeroAndFreesThroughTheAllocatorThatGaveTheBlock) {
    Unbind kUnbind;
    RecordingAllocator kThirdParty("ThirdParty");
    void* pvBeforeBinding = ::operator new(sizeof(int));  // from the process heap

    BrMemoryManager::Get()->SetAllocator(0, 0, &kThirdParty);
    void* pvPooled = ::operator new(sizeof(int));
    void* pvPooledArray = ::operator new[](3 * sizeof(int));
    EXPECT_FALSE(kThirdParty.Owns(pvBeforeBinding));
    ::operator delete(pvBeforeBinding);  // still goes back to the process heap
    // Has to come before the pooled blocks are deleted: Free pushes onto m_kFreed, whose storage
    // comes from global new, and with slot (0, 0) still bound that storage would be cut from the
    // pool under test.
    BrMemoryManager::Get()->SetAllocator(0, 0, nullptr);

    EXPECT_TRUE(kThirdParty.Owns(pvPooled));
    EXPECT_TRUE(kThirdParty.Owns(pvPooledArray));
    // After unbinding: still freed by the pool that made them.
    ::operator delete(pvPooled);
    ::operator delete[](pvPooledArray);
    ASSERT_EQ(kThirdParty.m_kFreed.size(), 2u);
    EXPECT_EQ(kThirdParty.m_kFreed[0], pvPooled);
    EXPECT_EQ(kThirdParty.m_kFreed[1], pvPooledArray);

    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    EXPECT_EQ(kThirdParty.m_kFreed.size(), 2u);
}

TEST(GlobalNew, ThrowsBadAllocWhenThePoolIsExhausted) {
    Unbind kUnbind;
    RecordingAllocator kTiny("Tiny", 64);
    BrMemoryManager::Get()->SetAllocator(0, 0, &kTiny);
    int iThrown = 0;
    using GlobalNewFunction = void* (*)(std::size_t);
    const GlobalNewFunction apfnNew[] = {&::operator new, &::operator new[]};
    for (GlobalNewFunction pfnNew : apfnNew) {
        // The delete matters only if the call wrongly succeeds: the block then goes back and
        // iThrown stays too low.
        try {
            ::operator delete(pfnNew(1024));
        } catch (const std::bad_alloc&) {
            ++iThrown;
        }
    }
    void* pvNothrow = ::operator new(1024, std::nothrow);
    void* pvNothrowArray = ::operator new[](1024, std::nothrow);
    // Results wait in locals until the slot is unbound, since a failing expectation builds its
    // message with global new and would meet the exhausted pool.
    BrMemoryManager::Get()->SetAllocator(0, 0, nullptr);
    EXPECT_EQ(iThrown, 2);
    EXPECT_EQ(pvNothrow, nullptr);
    EXPECT_EQ(pvNothrowArray, nullptr);
}

// Over-aligned blocks keep their alignment, however large; one below a pointer's still
// comes back.
TEST(GlobalNew, GivesAlignedBlocksOfEveryRequestedAlignment) {
    // Covers values below a pointer's size as well as ones above the usual 16-byte default of
    // plain new, up to a typical page.
    const std::size_t auiAlignments[] = {1, 2, 4, 8, 16, 64, 256, 4096};
    for (std::size_t uiAlignment : auiAlignments) {
        const auto eAlignment = static_cast<std::align_val_t>(uiAlignment);
        void* pvBlock = ::operator new(100, eAlignment);
        void* pvArray = ::operator new[](300, eAlignment, std::nothrow);
        // The nothrow form reports failure as null, which the memset below would write through;
        // the plain form above throws instead.
        ASSERT_NE(pvArray, nullptr) << uiAlignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pvBlock) % uiAlignment, 0u) << uiAlignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pvArray) % uiAlignment, 0u) << uiAlignment;
        std::memset(pvBlock, 0, 100);
        std::memset(pvArray, 0, 300);
        ::operator delete(pvBlock, eAlignment);
        ::operator delete[](pvArray, eAlignment);
    }
}

TEST(GlobalNew, IgnoresLateFreesInsideARetiredRegion) {
    // Static because the region stays retired after the test: a stack array's addresses would be
    // reused, and later frees there would be ignored too.
    alignas(16) static unsigned char s_aucRegion[256];
    ASSERT_TRUE(BrMemoryManager::Get()->RetireRegion(s_aucRegion, sizeof(s_aucRegion)));
    // Reading the pointer through a volatile keeps the compiler from seeing that a static array is
    // being deleted.
    void* volatile pvLate = s_aucRegion + 32;
    ::operator delete(pvLate);  // would be a bad free for the process heap
    // The range is half open: offset 255 is the last byte inside, 256 the first outside.
    EXPECT_TRUE(BrMemoryManager::Get()->IsInRetiredRegion(s_aucRegion + 255));
    EXPECT_FALSE(BrMemoryManager::Get()->IsInRetiredRegion(s_aucRegion + 256));
}

}  // namespace
