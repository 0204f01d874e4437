/*
 * Exercises the doubly linked pointer list from both ends, with raw pointers and with counted
 * ones. Raw items are addresses in a local array, so the expected order can be written down as
 * pointers. Walking backwards as well as forwards shows that both link directions were kept in
 * step.
 */
#include "engine/core/containers/NiTPointerList.h"
#include "engine/core/object/NiRefObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Item : public NiRefObject {};

template <class T>
std::vector<T> HeadToTail(const NiTPointerList<T>& kList) {
    std::vector<T> kOut;
    // GetNext returns the item at kPos and moves kPos on, to null after the tail, so the loop has
    // no step of its own.
    for (auto kPos = kList.GetHeadPos(); kPos;) kOut.push_back(kList.GetNext(kPos));
    return kOut;
}

TEST(NiTPointerList, WalksInTailAdditionOrderAndReverseHeadAdditionOrder) {
    int a[4];
    NiTPointerList<int*> kList;
    kList.AddTail(&a[1]);
    kList.AddTail(&a[2]);
    kList.AddHead(&a[0]);
    kList.AddHead(&a[3]);
    EXPECT_EQ(HeadToTail(kList), (std::vector<int*>{&a[3], &a[0], &a[1], &a[2]}));
    EXPECT_EQ(kList.GetSize(), 4u);

    std::vector<int*> kBackwards;
    for (auto kPos = kList.GetTailPos(); kPos;) kBackwards.push_back(kList.GetPrev(kPos));
    EXPECT_EQ(kBackwards, (std::vector<int*>{&a[2], &a[1], &a[0], &a[3]}));
}

TEST(NiTPointerList, RemoveTakesTheFirstNodeHoldingTheItem) {
    int a[3];
    NiTPointerList<int*> kList;
    for (int* p : {&a[0], &a[1], &a[0], &a[2]}) kList.AddTail(p);
    EXPECT_EQ(kList.Remove(&a[0]), &a[0]);
    // The second &a[0] stays, since one call unlinks one node.
    EXPECT_EQ(HeadToTail(kList), (std::vector<int*>{&a[1], &a[0], &a[2]}));
    EXPECT_EQ(kList.Remove(&a[2]), &a[2]);
    EXPECT_EQ(kList.Remove(&a[2]), nullptr);
    // Taking out the last node has to move the tail back to the one before it.
    EXPECT_EQ(kList.GetTail(), &a[0]);
    EXPECT_EQ(kList.GetSize(), 2u);
    kList.RemoveAll();
    EXPECT_TRUE(kList.IsEmpty());
    EXPECT_EQ(kList.GetHeadPos(), nullptr);
    EXPECT_EQ(kList.GetTailPos(), nullptr);
}

TEST(NiTPointerList, InsertBeforeLinksAtTheHeadInTheMiddleAndWithoutAPositionAtTheTail) {
    int a[4];
    NiTPointerList<int*> kList;
    // The list is empty, so this node becomes head and tail at once.
    kList.InsertBefore(nullptr, &a[1]);
    kList.InsertBefore(kList.GetHeadPos(), &a[0]);
    kList.InsertBefore(nullptr, &a[3]);
    kList.InsertBefore(kList.GetTailPos(), &a[2]);
    EXPECT_EQ(HeadToTail(kList), (std::vector<int*>{&a[0], &a[1], &a[2], &a[3]}));
    EXPECT_EQ(kList.GetSize(), 4u);
    std::vector<int*> kBackwards;
    for (auto kPos = kList.GetTailPos(); kPos;) kBackwards.push_back(kList.GetPrev(kPos));
    EXPECT_EQ(kBackwards, (std::vector<int*>{&a[3], &a[2], &a[1], &a[0]}));
}

TEST(NiTPointerList, CountedListDropsReferencesOnRemoval) {
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    {
        NiTPointerList<NiPointer<Item>> kList;
        NiPointer<Item> spKept = new Item();
        kList.AddTail(spKept);
        kList.AddHead(new Item());
        kList.AddTail(new Item());
        // One reference is spKept's and one the list's.
        EXPECT_EQ(spKept->GetReferenceCount(), 2u);
        kList.Remove(spKept);
        EXPECT_EQ(spKept->GetReferenceCount(), 1u);
        kList.RemoveAll();
        // Only the item spKept holds is left; the other two died with their nodes.
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 1);
        // Still in the list when the scope ends, so the list's destructor must release it.
        kList.AddTail(new Item());
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

}  // namespace
