/*
 * Drives the plain and the counted array through holes, full storage, growth by a fixed step and
 * shrinking. The plain arrays store addresses of static ints, so entries can be told apart by
 * identity and need no freeing. The counted array is judged by the number of live NiRefObject
 * instances, read before the array is made and compared again after its scope has closed.
 */
#include "engine/core/containers/NiTArray.h"
#include "engine/core/object/NiRefObject.h"

#include <gtest/gtest.h>

namespace {

class Item : public NiRefObject {};

int g_aiSlots[8];
int* Slot(int i) { return &g_aiSlots[i]; }

TEST(NiTArray, SettingPastTheSizeRaisesItAndFirstEmptyFillsTheHoleBelow) {
    NiTPlainArray<int> kArray(8, 4);
    // Entries 0 to 4 become holes: the size is one past the highest index written, 6, while a
    // single entry is counted.
    kArray.SetAt(5, Slot(5));
    EXPECT_EQ(kArray.GetSize(), 6u);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 1u);

    EXPECT_EQ(kArray.AddFirstEmpty(Slot(0)), 0u);
    EXPECT_EQ(kArray.GetAt(0), Slot(0));
    EXPECT_EQ(kArray.GetNonEmptyCount(), 2u);
    EXPECT_EQ(kArray.GetSize(), 6u);
    // Null marks a hole, so it cannot be added as an entry even though holes 1 to 4 are free.
    EXPECT_EQ(kArray.AddFirstEmpty(nullptr), NiTPlainArray<int>::INVALID_INDEX);
}

TEST(NiTArray, NonEmptyCountFollowsEveryChangeBelowTheSize) {
    NiTPlainArray<int> kArray(4, 1);
    kArray.SetAt(3, nullptr);  // raises the size, counts nothing
    EXPECT_EQ(kArray.GetSize(), 4u);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 0u);
    kArray.SetAt(1, Slot(1));
    kArray.SetAt(1, Slot(2));
    EXPECT_EQ(kArray.GetNonEmptyCount(), 1u);
    kArray.SetAt(1, nullptr);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 0u);
    kArray.SetAt(4, Slot(4));  // at the capacity: ignored
    EXPECT_EQ(kArray.GetSize(), 4u);
}

TEST(NiTArray, RemovingTheLastEntryShrinksTheSizeByOneOnlyPastHoles) {
    NiTPlainArray<int> kArray(8, 1);
    kArray.SetAt(0, Slot(0));
    kArray.SetAt(5, Slot(5));
    EXPECT_EQ(kArray.RemoveAt(5), Slot(5));
    EXPECT_EQ(kArray.GetSize(), 5u);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 1u);
    // The size is now 5, so index 5 lies outside it and yields null. Slots 1 to 4 are empty too,
    // but the size does not fall back to 1.
    EXPECT_EQ(kArray.RemoveAt(5), nullptr);
    EXPECT_EQ(kArray.RemoveAt(2), nullptr);  // a hole: nothing to take, size stays
    EXPECT_EQ(kArray.GetSize(), 5u);
}

TEST(NiTArray, AddGrowsByTheGrowStepWhenFull) {
    NiTPlainArray<int> kArray(2, 3);
    EXPECT_EQ(kArray.Add(Slot(0)), 0u);
    EXPECT_EQ(kArray.Add(Slot(1)), 1u);
    EXPECT_EQ(kArray.GetCapacity(), 2u);
    // Both slots are used, so the capacity goes from 2 to 2 + 3 = 5 and the old entries have to
    // move along.
    EXPECT_EQ(kArray.Add(Slot(2)), 2u);
    EXPECT_EQ(kArray.GetCapacity(), 5u);
    EXPECT_EQ(kArray.GetAt(0), Slot(0));
    EXPECT_EQ(kArray.GetAt(2), Slot(2));
}

TEST(NiTArray, ArrayThatCannotGrowRefusesToAdd) {
    NiTPlainArray<int> kArray(1, 0);
    EXPECT_EQ(kArray.Add(Slot(0)), 0u);
    EXPECT_EQ(kArray.Add(Slot(1)), NiTPlainArray<int>::INVALID_INDEX);
    EXPECT_EQ(kArray.AddFirstEmpty(Slot(1)), NiTPlainArray<int>::INVALID_INDEX);
    EXPECT_EQ(kArray.GetSize(), 1u);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 1u);
}

TEST(NiTArray, ShrinkingTheCapacityDropsTheEntriesAboveIt) {
    NiTPlainArray<int> kArray(6, 1);
    for (int i = 0; i < 6; ++i) kArray.SetAt(i, i == 3 ? nullptr : Slot(i));
    kArray.SetCapacity(3);
    EXPECT_EQ(kArray.GetCapacity(), 3u);
    EXPECT_EQ(kArray.GetSize(), 3u);
    // Five entries were counted, with slot 3 a hole. Cutting slots 3 to 5 drops two of them,
    // leaving 3; taking one off for each slot cut would give 2.
    EXPECT_EQ(kArray.GetNonEmptyCount(), 3u);
    EXPECT_EQ(kArray.GetAt(2), Slot(2));
    kArray.SetCapacity(0);
    EXPECT_EQ(kArray.GetSize(), 0u);
    EXPECT_EQ(kArray.GetNonEmptyCount(), 0u);
    EXPECT_EQ(kArray.Add(Slot(7)), 0u);  // grows again from no storage
}

TEST(NiTArray, CountedArrayHoldsAReferenceForEveryEntry) {
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    {
        NiTCountedArray<Item> kArray(2, 2);
        NiPointer<Item> spKept = new Item();
        kArray.Add(spKept);
        kArray.Add(new Item());
        kArray.Add(new Item());  // grows: entries move, references stay one each
        EXPECT_EQ(spKept->GetReferenceCount(), 2u);
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 3);

        kArray.RemoveAt(1);  // the returned pointer is the last holder
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 2);
        // Slots 0 and 2 are still filled, so this releases the item in slot 2 and leaves spKept's.
        kArray.SetCapacity(1);
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 1);
        kArray.RemoveAll();
        EXPECT_EQ(spKept->GetReferenceCount(), 1u);
        EXPECT_EQ(kArray.GetCapacity(), 1u);
        // Left in place so that the array's destructor has an entry to release.
        kArray.Add(new Item());
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

}  // namespace
