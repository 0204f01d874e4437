#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Records its own destruction and may hold one other object.
class Tracked : public NiRefObject {
public:
    explicit Tracked(bool* pbDestroyed = nullptr) : m_pbDestroyed(pbDestroyed) {}
    ~Tracked() override {
        if (m_pbDestroyed) *m_pbDestroyed = true;
    }
    NiPointer<Tracked> m_spChild;

private:
    bool* m_pbDestroyed;
};

TEST(NiRefObject, StartsUnreferencedAndIsDeletedWhenTheLastReferenceGoes) {
    bool bDestroyed = false;
    auto* pObject = new Tracked(&bDestroyed);
    EXPECT_EQ(pObject->GetReferenceCount(), 0u);
    pObject->AddReference();
    pObject->AddReference();
    EXPECT_EQ(pObject->DropReference(), 1u);
    EXPECT_FALSE(bDestroyed);
    EXPECT_EQ(pObject->DropReference(), 0u);
    EXPECT_TRUE(bDestroyed);
}

TEST(NiRefObject, LiveObjectCountReturnsToItsReadingWhenEverythingIsReleased) {
    const std::uint32_t uiReading = NiRefObject::LiveObjectCount();
    {
        NiPointer<Tracked> spA = new Tracked();
        spA->m_spChild = new Tracked();
        Tracked kOnStack;
        Tracked kCopy(kOnStack);
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiReading + 4);
        EXPECT_EQ(kCopy.GetReferenceCount(), 0u);
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiReading);
}

// The first reference of a new object is stored plainly; an object that is already
// referenced is counted on top, so a maker that hands out an object it still holds keeps
// it alive.
TEST(NiRefObject, FirstReferenceCountsOnTopOfReferencesAlreadyHeld) {
    bool bDestroyed = false;
    auto* pObject = new Tracked(&bDestroyed);
    pObject->AddFirstReference();
    EXPECT_EQ(pObject->GetReferenceCount(), 1u);
    pObject->AddFirstReference();
    pObject->AddReference();
    EXPECT_EQ(pObject->GetReferenceCount(), 3u);
    EXPECT_EQ(pObject->DropReference(), 2u);
    EXPECT_EQ(pObject->DropReference(), 1u);
    EXPECT_FALSE(bDestroyed);
    EXPECT_EQ(pObject->DropReference(), 0u);
    EXPECT_TRUE(bDestroyed);
}

// Objects made on one thread and destroyed on another, by threads that have ended, count
// exactly; a later thread may take over an ended thread's share of the count.
TEST(NiRefObject, LiveObjectCountStaysExactAcrossThreadsThatMakeAndDestroyObjects) {
    const std::uint32_t uiReading = NiRefObject::LiveObjectCount();
    std::vector<Tracked*> kMade;
    std::thread([&kMade] {
        for (int i = 0; i < 5; ++i) kMade.push_back(new Tracked());
    }).join();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiReading + 5);

    std::thread([&kMade] {
        delete kMade[0];
        delete kMade[1];
        kMade[0] = new Tracked();
        kMade.erase(kMade.begin() + 1);
    }).join();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiReading + 4);

    std::vector<std::thread> kThreads;
    for (Tracked* pObject : kMade) kThreads.emplace_back([pObject] { delete pObject; });
    for (std::thread& kThread : kThreads) kThread.join();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiReading);
}

// Objects whose references are held on several threads, each thread taking more and
// dropping them again, over and over, before it drops its own, all at once: every object
// is destroyed exactly once, and only when the last reference anywhere goes.
TEST(NiRefObject, AnObjectSharedAcrossThreadsIsDestroyedOnceWhenItsLastReferenceGoes) {
    class Counted : public NiRefObject {
    public:
        explicit Counted(std::atomic<int>* piDestroyed) : m_piDestroyed(piDestroyed) {}
        ~Counted() override { m_piDestroyed->fetch_add(1, std::memory_order_relaxed); }

    private:
        std::atomic<int>* m_piDestroyed;
    };
    struct Case {
        int iThreads;
        int iTakesPerThread;
        int iPasses;
        bool bKeptHere;  // this thread holds one more reference until the others are done
    };
    constexpr std::size_t kObjects = 256;
    for (const Case& kCase : {Case{2, 0, 1, false}, Case{8, 0, 1, false}, Case{2, 1, 400, false},
                              Case{4, 2, 200, false}, Case{8, 1, 100, false}, Case{4, 1, 200, true},
                              Case{8, 0, 1, true}}) {
        SCOPED_TRACE(testing::Message() << kCase.iThreads << " threads, " << kCase.iTakesPerThread << " takes in each of "
                                        << kCase.iPasses << " passes, kept here " << kCase.bKeptHere);
        const std::uint32_t uiReading = NiRefObject::LiveObjectCount();
        const auto piDestroyed = std::make_unique<std::atomic<int>[]>(kObjects);
        std::vector<Counted*> kShared;
        for (std::size_t i = 0; i < kObjects; ++i) {
            kShared.push_back(new Counted(&piDestroyed[i]));
            for (int t = 0; t < kCase.iThreads + (kCase.bKeptHere ? 1 : 0); ++t) kShared.back()->AddReference();
        }
        std::latch kStart(kCase.iThreads);
        std::vector<std::thread> kThreads;
        for (int t = 0; t < kCase.iThreads; ++t) {
            kThreads.emplace_back([&kShared, &kStart, kCase] {
                kStart.arrive_and_wait();
                for (int iPass = 0; iPass < kCase.iPasses; ++iPass) {
                    for (Counted* pObject : kShared) {
                        for (int i = 0; i < kCase.iTakesPerThread; ++i) pObject->AddReference();
                        for (int i = 0; i < kCase.iTakesPerThread; ++i) pObject->DropReference();
                    }
                }
                for (Counted* pObject : kShared) pObject->DropReference();
            });
        }
        for (std::thread& kThread : kThreads) kThread.join();

        std::size_t uiWrong = 0;
        for (std::size_t i = 0; i < kObjects; ++i) {
            if (kCase.bKeptHere) {
                if (piDestroyed[i].load() != 0 || kShared[i]->GetReferenceCount() != 1) {
                    ++uiWrong;
                    continue;
                }
                kShared[i]->DropReference();
            }
            if (piDestroyed[i].load() != 1) ++uiWrong;
        }
        EXPECT_EQ(uiWrong, 0u);
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiReading);
    }
}

// A thread that asks for the count while others take and drop references reads a count
// that some moment had: never below the references held throughout, never above all of
// them together. The sanitizer build also checks that the reading is a synchronised one.
TEST(NiRefObject, TheCountReadWhileOtherThreadsTakeAndDropReferencesIsOneItHad) {
    constexpr int kThreadCount = 4;
    constexpr int kTakes = 2;
    Tracked* pObject = new Tracked();
    pObject->AddReference();
    std::atomic<bool> bDone{false};
    std::uint32_t uiLowest = ~0u;
    std::uint32_t uiHighest = 0;
    std::thread kReader([&] {
        while (!bDone.load(std::memory_order_acquire)) {
            const std::uint32_t uiCount = pObject->GetReferenceCount();
            uiLowest = std::min(uiLowest, uiCount);
            uiHighest = std::max(uiHighest, uiCount);
        }
    });
    std::latch kStart(kThreadCount);
    std::vector<std::thread> kThreads;
    for (int t = 0; t < kThreadCount; ++t) {
        kThreads.emplace_back([&] {
            kStart.arrive_and_wait();
            for (int iPass = 0; iPass < 20000; ++iPass) {
                for (int i = 0; i < kTakes; ++i) pObject->AddReference();
                for (int i = 0; i < kTakes; ++i) pObject->DropReference();
            }
        });
    }
    for (std::thread& kThread : kThreads) kThread.join();
    bDone.store(true, std::memory_order_release);
    kReader.join();
    EXPECT_GE(uiLowest, 1u);
    EXPECT_LE(uiHighest, 1u + kThreadCount * kTakes);
    EXPECT_EQ(pObject->GetReferenceCount(), 1u);
    EXPECT_EQ(pObject->DropReference(), 0u);
}

// The destructor finds the count at 0, as anything it calls to ask about the object would.
TEST(NiRefObject, TheLastDropLeavesACountOfZeroForTheDestructor) {
    class Asking : public NiRefObject {
    public:
        explicit Asking(std::uint32_t* puiSeen) : m_puiSeen(puiSeen) {}
        ~Asking() override { *m_puiSeen = GetReferenceCount(); }

    private:
        std::uint32_t* m_puiSeen;
    };
    for (std::uint32_t uiReferences : {1u, 2u, 5u}) {
        std::uint32_t uiSeen = 99;
        auto* pkObject = new Asking(&uiSeen);
        for (std::uint32_t i = 0; i < uiReferences; ++i) pkObject->AddReference();
        for (std::uint32_t i = 1; i < uiReferences; ++i) EXPECT_EQ(pkObject->DropReference(), uiReferences - i);
        EXPECT_EQ(pkObject->DropReference(), 0u);
        EXPECT_EQ(uiSeen, 0u) << uiReferences << " references";
    }
}

TEST(NiPointer, AssignmentMovesTheReferenceAndDestroysTheOldObjectAtZero) {
    bool bFirstGone = false;
    bool bSecondGone = false;
    auto* pFirst = new Tracked(&bFirstGone);
    auto* pSecond = new Tracked(&bSecondGone);
    NiPointer<Tracked> sp = pFirst;
    NiPointer<Tracked> spOther = sp;
    EXPECT_EQ(pFirst->GetReferenceCount(), 2u);

    sp = pFirst;  // the same object: nothing changes
    EXPECT_EQ(pFirst->GetReferenceCount(), 2u);

    sp = pSecond;
    EXPECT_EQ(pFirst->GetReferenceCount(), 1u);
    EXPECT_EQ(pSecond->GetReferenceCount(), 1u);
    spOther = nullptr;
    EXPECT_TRUE(bFirstGone);

    sp.Release();
    EXPECT_TRUE(bSecondGone);
    EXPECT_EQ(sp.Get(), nullptr);
}

TEST(NiPointer, TakingOverAnObjectOnlyTheOldObjectHeldKeepsItAlive) {
    bool bParentGone = false;
    bool bChildGone = false;
    NiPointer<Tracked> sp = new Tracked(&bParentGone);
    sp->m_spChild = new Tracked(&bChildGone);

    sp = sp->m_spChild;

    EXPECT_TRUE(bParentGone);
    EXPECT_FALSE(bChildGone);
    EXPECT_EQ(sp->GetReferenceCount(), 1u);
}

TEST(NiPointer, AssignAndReleaseFunctionsCountAPlainMember) {
    bool bGone = false;
    Tracked* pMember = nullptr;
    auto* pObject = new Tracked(&bGone);
    NiPointerAssign(pMember, pObject);
    NiPointerAssign(pMember, pObject);
    EXPECT_EQ(pObject->GetReferenceCount(), 1u);
    NiPointerRelease(pMember);
    EXPECT_EQ(pMember, nullptr);
    EXPECT_TRUE(bGone);
}

}  // namespace
