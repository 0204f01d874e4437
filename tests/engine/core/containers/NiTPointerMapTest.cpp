/*
 * Exercises the hash map with integer, pointer and text keys. Keys that share a bucket are picked
 * on purpose, so replacing, removing and walking all have to work within a chain. Positions start
 * at FirstPosition and are moved on by NextEntry until they are null. The text map is tried both
 * with its own copies of the keys and with the caller's pointers.
 */
#include "engine/core/containers/NiTPointerMap.h"
#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

class Item : public NiRefObject {};

TEST(NiTPointerMap, StoresReplacesAndRemovesByKey) {
    NiTPointerMap<std::uint32_t, int> kMap;
    EXPECT_EQ(kMap.GetBucketCount(), 37u);
    kMap.SetAt(7, 70);
    // 44 - 37 = 7, so both keys land in bucket 7 of 37.
    kMap.SetAt(44, 440);  // same bucket as 7
    kMap.SetAt(7, 71);
    EXPECT_EQ(kMap.GetCount(), 2u);

    int iValue = 0;
    EXPECT_TRUE(kMap.GetAt(7, iValue));
    EXPECT_EQ(iValue, 71);
    EXPECT_FALSE(kMap.GetAt(8, iValue));

    EXPECT_TRUE(kMap.RemoveAt(7));
    EXPECT_FALSE(kMap.RemoveAt(7));
    // Unlinking 7 must leave the other entry of its chain reachable.
    EXPECT_TRUE(kMap.GetAt(44, iValue));
    EXPECT_EQ(iValue, 440);
    EXPECT_EQ(kMap.GetCount(), 1u);
    kMap.RemoveAll();
    EXPECT_TRUE(kMap.IsEmpty());
    EXPECT_EQ(kMap.FirstPosition(), nullptr);
}

TEST(NiTPointerMap, IteratesInBucketOrderNewestFirstWithinABucket) {
    NiTPointerMap<std::uint32_t, int> kMap(5);
    // With five buckets, 1, 6 and 11 share bucket 1, while 3 and 4 have their own. A new entry
    // goes to the front of its chain, which gives 11, 6, 1, then 3, then 4.
    for (std::uint32_t uiKey : {3u, 1u, 6u, 11u, 4u}) kMap.SetAt(uiKey, static_cast<int>(uiKey));

    std::vector<std::uint32_t> kOrder;
    for (auto kPos = kMap.FirstPosition(); kPos;) {
        std::uint32_t uiKey = 0;
        int iValue = 0;
        kMap.NextEntry(kPos, uiKey, iValue);
        EXPECT_EQ(iValue, static_cast<int>(uiKey));
        kOrder.push_back(uiKey);
    }
    EXPECT_EQ(kOrder, (std::vector<std::uint32_t>{11, 6, 1, 3, 4}));
}

TEST(NiTPointerMap, NegativeIntegerKeysHashAsTheirUnsignedValue) {
    NiTPointerMap<std::int32_t, int> kMap(37);
    kMap.SetAt(-1, 1);
    // -1 counts as 4294967295, whose remainder by 37 is 6, so key 6 is its neighbour. A signed
    // remainder would be -1, which is no bucket.
    kMap.SetAt(static_cast<std::int32_t>(0xFFFFFFFFu % 37), 2);
    std::int32_t iKey = 0;
    int iValue = 0;
    auto kPos = kMap.FirstPosition();
    kMap.NextEntry(kPos, iKey, iValue);
    EXPECT_EQ(iValue, 2);  // newest first: both share one bucket
    kMap.NextEntry(kPos, iKey, iValue);
    EXPECT_EQ(iKey, -1);
    EXPECT_EQ(kPos, nullptr);
}

TEST(NiTPointerMap, CountedValuesHoldAReferenceUntilReplacedOrRemoved) {
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    {
        NiTPointerMap<const void*, NiPointer<Item>> kMap;
        int aiKeys[2];
        kMap.SetAt(&aiKeys[0], new Item());
        kMap.SetAt(&aiKeys[1], new Item());
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 2);

        NiPointer<Item> spHeld;
        EXPECT_TRUE(kMap.GetAt(&aiKeys[0], spHeld));
        EXPECT_EQ(spHeld->GetReferenceCount(), 2u);
        kMap.SetAt(&aiKeys[0], new Item());  // drops the map's reference to the replaced one
        EXPECT_EQ(spHeld->GetReferenceCount(), 1u);
        kMap.RemoveAt(&aiKeys[1]);
        // Three items were made. The replaced one lives on through spHeld, its successor is in the
        // map, and the one just removed is gone.
        EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive + 2);
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

TEST(NiTStringPointerMap, TextOfAAndBHashesTo65Times33Plus66) {
    // The running hash is multiplied by 33 before each character is added: 65, then 65 * 33 + 66 =
    // 2211.
    EXPECT_EQ(NiTStringPointerMap<int>::HashText("AB"), 65u * 33u + 66u);
    // Bytes above 127 count as negative.
    EXPECT_EQ(NiTStringPointerMap<int>::HashText("\xE9"), static_cast<std::uint32_t>(-23));
    EXPECT_EQ(NiTStringPointerMap<int>::HashText(""), 0u);
}

TEST(NiTStringPointerMap, CopiedKeysOutliveTheCallersText) {
    NiTStringPointerMap<int> kMap(59, true);
    auto pcKey = std::make_unique<char[]>(8);
    std::strcpy(pcKey.get(), "NiNode");
    kMap.SetAt(pcKey.get(), 1);
    // The text is overwritten and then freed, so a map that had kept the pointer could not find
    // the key below.
    std::strcpy(pcKey.get(), "xxxxxx");
    pcKey.reset();

    int iValue = 0;
    EXPECT_TRUE(kMap.GetAt("NiNode", iValue));
    EXPECT_EQ(iValue, 1);
    EXPECT_FALSE(kMap.GetAt("ninode", iValue));  // case matters
    EXPECT_TRUE(kMap.RemoveAt("NiNode"));
}

TEST(NiTStringPointerMap, UncopiedKeysAreTheCallersText) {
    static const char s_acName[] = "NiCamera";
    NiTStringPointerMap<int> kMap(59, false);
    kMap.SetAt(s_acName, 3);
    auto kPos = kMap.FirstPosition();
    const char* pcKey = nullptr;
    int iValue = 0;
    kMap.NextEntry(kPos, pcKey, iValue);
    // Compares the addresses, not the characters: the map hands back the very pointer it was
    // given.
    EXPECT_EQ(pcKey, s_acName);
    int iFound = 0;
    // The literal is a different object from s_acName, so finding it shows that keys are matched
    // by their text.
    EXPECT_TRUE(kMap.GetAt("NiCamera", iFound));
}

}  // namespace
