/*
 * Tests BrStringKey, a key holding text, a pointer or an integer, and BrStringMap, a chained hash
 * map that uses it. The key tests cover hashing, matching and the ownership of text bytes. Keys
 * and maps find allocators by number in the shared BrMemoryManager, so a test that registers a
 * heap or pool there sets the entry back to null before that allocator is destroyed. The map tests
 * share a fixture with one pool and use its count of live allocations to see that entries, key
 * copies and bucket arrays are given back.
 */
#include "core/containers/BrStringMap.h"
#include "core/memory/BrHeapAllocator.h"
#include "core/memory/BrPoolAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(BrStringKey, TextKeysHashAndMatchIgnoringTheCaseOfAToZOnly) {
    const BrStringKey kLower = BrStringKey::BorrowedText("reception");
    const BrStringKey kUpper = BrStringKey::BorrowedText("RECEPTION");
    const BrStringKey kLonger = BrStringKey::BorrowedText("receptions");
    EXPECT_EQ(kLower.HashValue(), kUpper.HashValue());
    EXPECT_EQ(kLower.Hash(31), kUpper.Hash(31));
    EXPECT_TRUE(kLower.Matches(kUpper));
    EXPECT_FALSE(kLower.Matches(kLonger));
    // Only A-Z fold: 0xC9 and 0xE9 stay different.
    EXPECT_FALSE(BrStringKey::BorrowedText("\xC9").Matches(BrStringKey::BorrowedText("\xE9")));
    // '[' (0x5B) and '{' (0x7B) are 32 apart like a letter's two cases, but '[' comes just after
    // 'Z' and must not fold.
    EXPECT_FALSE(BrStringKey::BorrowedText("[").Matches(BrStringKey::BorrowedText("{")));
}

TEST(BrStringKey, HashesTextWithTheDocumentedFunction) {
    // h = 0x11B049; per byte h ^= (h << 5) + c + (h >> 2); the terminator is hashed too.
    auto Reference = [](const char* pcText) {
        std::uint32_t h = 0x11B049;
        for (const char* pc = pcText;; ++pc) {
            // The cast makes bytes from 0x80 up negative whatever plain char is: 0xE9 becomes -23
            // and is added as 0xFFFFFFE9.
            int c = static_cast<signed char>(*pc);
            if (c >= 'A' && c <= 'Z') {
                c += 32;
            }
            h ^= (h << 5) + static_cast<std::uint32_t>(c) + (h >> 2);
            // The loop ends only after the zero byte has been mixed in, so even empty text goes
            // through one round.
            if (*pc == '\0') {
                break;
            }
        }
        return h & 0x7FFFFFFF;
    };
    // The letters' neighbours ('@', '[', '`', '{') and bytes from 0x80 up (which hash as
    // negative) must come out as the function gives them.
    for (const char* pcText : {"", "a", "Patient", "\xE9t\xE9", "GameData/Levels/Level_01", "Patient_",
                               "@AZ[`az{\xC1\xDA\xE9\xFF Caf\xC9 WARD\x80\x7F~_", "\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1ZzZ"}) {
        EXPECT_EQ(BrStringKey::BorrowedText(pcText).HashValue(), Reference(pcText)) << pcText;
    }
    // Every byte value, with each length of tail after the whole eight-byte steps.
    std::string kEveryByte;
    for (int i = 1; i < 256; ++i) {
        kEveryByte += static_cast<char>(i);
    }
    // Skipping 0 to 7 bytes leaves 255 down to 248 before the terminator, so each remainder modulo
    // 8 comes up once.
    for (std::size_t uiSkip = 0; uiSkip < 8; ++uiSkip) {
        const char* pcText = kEveryByte.c_str() + uiSkip;
        EXPECT_EQ(BrStringKey::BorrowedText(pcText).HashValue(), Reference(pcText)) << uiSkip;
    }
    EXPECT_EQ(BrStringKey::BorrowedText("").HashValue(), (0x11B049u ^ ((0x11B049u << 5) + (0x11B049u >> 2))) & 0x7FFFFFFF);
    for (std::uint32_t uiBuckets : {15u, 31u, 255u, 256u}) {
        EXPECT_EQ(BrStringKey::BorrowedText("Patient").Hash(uiBuckets), Reference("Patient") % uiBuckets) << uiBuckets;
    }
    // An integer is its own hash: 1000 = 32 * 31 + 8, so bucket 8.
    EXPECT_EQ(BrStringKey::Integer(1000).Hash(31), 1000u % 31);
    int iObject = 0;
    // A pointer hashes as its address shifted right by two and cut to 32 bits, without the 31-bit
    // mask used for text.
    EXPECT_EQ(BrStringKey::Pointer(&iObject).HashValue(),
              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&iObject) >> 2));
}

TEST(BrStringKey, InternedKeysShareOneBlockAndBorrowedKeysCompareTheirBytes) {
    auto pucBytes = std::make_unique<unsigned char[]>(16 * 1024);
    BrHeapAllocator kHeap(pucBytes.get() + 16, 16 * 1024 - 16, "Shared");
    // The key constructor is given only the numbers 8 and 61, so the heap has to be registered
    // under them before the first key is made.
    BrMemoryManager::Get()->SetAllocator(8, 61, &kHeap);
    BrStringKey kA(8, 61, "Doctor");
    BrStringKey kB(8, 61, "DOCTOR");
    EXPECT_EQ(kA.GetText(), kB.GetText());  // interned: one block
    EXPECT_TRUE(kA.Matches(kB));

    BrStringKey kC = BrStringKey::Borrowed(kA.GetText(), kA.GetLength());
    char acOther[8] = "doctor";
    // The length 7 counts the terminator: six letters and the zero byte.
    BrStringKey kD = BrStringKey::Borrowed(acOther, 7);
    EXPECT_TRUE(kC.Matches(kD));  // borrowed keys compare bytes
    BrStringKey kOwned;
    // Copying kA inside the sharing heap yields the same block again, and each of the three keys
    // is then released separately.
    kOwned.Copy(kA);
    EXPECT_EQ(kOwned.GetText(), kA.GetText());
    kOwned.Release();
    kA.Release();
    kB.Release();
    // The entry is set to null after the last Release, while the heap is still there, and before
    // kHeap is destroyed at the end of the test.
    BrMemoryManager::Get()->SetAllocator(8, 61, nullptr);
}

TEST(BrStringKey, ZeroLengthTextKeysMatchWhereverTheirBytesLie) {
    // A text key whose copy could not be made keeps no bytes and length 0.
    char acEmpty[1] = {};
    const BrStringKey kNoBytes = BrStringKey::Borrowed(nullptr, 0);
    const BrStringKey kHere = BrStringKey::Borrowed(acEmpty, 0);
    // This address is one past the array: it may be formed but not read, so matching must not
    // touch the bytes of a zero-length key.
    const BrStringKey kThere = BrStringKey::Borrowed(acEmpty + 1, 0);
    const struct {
        const BrStringKey* pkA;
        const BrStringKey* pkB;
    } akCases[] = {{&kNoBytes, &kHere}, {&kHere, &kNoBytes}, {&kHere, &kThere}, {&kNoBytes, &kNoBytes}};
    for (const auto& kCase : akCases) {
        EXPECT_TRUE(kCase.pkA->Matches(*kCase.pkB));
        EXPECT_EQ(kCase.pkA->HashValue(), kCase.pkB->HashValue());
    }
    // Empty text still has its terminator and so a length of 1, unlike a key with no bytes.
    EXPECT_FALSE(kNoBytes.Matches(BrStringKey::BorrowedText("")));
}

TEST(BrStringKey, PointerAndIntegerKeysReadOnlyTheirOwnValue) {
    int iObject = 0;
    BrStringKey kPointer = BrStringKey::Pointer(&iObject);
    BrStringKey kInteger = BrStringKey::Integer(0xCAFE);
    EXPECT_EQ(kPointer.GetPointer(), &iObject);
    // Asking a key for a kind it does not hold gives zero or null, not the bits of its real value.
    EXPECT_EQ(kPointer.GetInteger(), 0u);
    EXPECT_EQ(kInteger.GetPointer(), nullptr);
    EXPECT_EQ(kInteger.GetInteger(), 0xCAFEu);
    EXPECT_FALSE(kInteger.Matches(BrStringKey::Integer(0xCAFF)));
    EXPECT_FALSE(kPointer.Matches(kInteger));
    kPointer.Release();
    kInteger.Release();
    EXPECT_EQ(kPointer.GetPointer(), nullptr);
    EXPECT_EQ(kInteger.GetInteger(), 0xCAFEu);
    EXPECT_EQ(BrStringKey().GetPointer(), nullptr);
    EXPECT_EQ(BrStringKey().GetInteger(), 0u);
}

TEST(BrStringKey, KeysMatchOnlyTheSameKindAndEveryByteOfTheirValue) {
    int aiObjects[2] = {};
    const char acAb[] = "ab";
    const char acAc[] = "ac";
    // The table's addresses 0x10 and 0x100000010 agree in their low 32 bits, so a shortened
    // comparison would wrongly match them. They are never dereferenced, and the braces around the
    // larger one refuse to compile where uintptr_t has 32 bits.
    const struct {
        const char* pcCase;
        BrStringKey kA;
        BrStringKey kB;
        bool bMatch;
    } akCases[] = {
        {"same pointer", BrStringKey::Pointer(&aiObjects[0]), BrStringKey::Pointer(&aiObjects[0]), true},
        {"other pointer", BrStringKey::Pointer(&aiObjects[0]), BrStringKey::Pointer(&aiObjects[1]), false},
        // Pointers are compared whole, not by their low 32 bits.
        {"pointers apart above bit 31", BrStringKey::Pointer(reinterpret_cast<const void*>(std::uintptr_t{0x10})),
         BrStringKey::Pointer(reinterpret_cast<const void*>(std::uintptr_t{0x100000010})), false},
        {"integer 0 and null pointer", BrStringKey::Integer(0), BrStringKey::Pointer(nullptr), false},
        {"pointer and text over its bytes", BrStringKey::Pointer(acAb), BrStringKey::Borrowed(acAb, 0), false},
        {"text and pointer over its bytes", BrStringKey::Borrowed(acAb, 0), BrStringKey::Pointer(acAb), false},
        // Raw blocks are compared up to their last byte.
        {"blocks differing in the last byte", BrStringKey::Borrowed(acAb, 2), BrStringKey::Borrowed(acAc, 2), false},
        {"keys of no kind", BrStringKey(), BrStringKey(), false},
    };
    for (const auto& kCase : akCases) {
        EXPECT_EQ(kCase.kA.Matches(kCase.kB), kCase.bMatch) << kCase.pcCase;
    }
    // A default key matches nothing, not even another default key, yet has a defined hash of 0.
    EXPECT_EQ(BrStringKey().HashValue(), 0u);
}

TEST(BrStringKey, CopiesFromOneSharingAllocatorMatchOnlyWhenTheyAreOneBlock) {
    auto pucBytes = std::make_unique<unsigned char[]>(16 * 1024);
    BrHeapAllocator kHeap(pucBytes.get() + 16, 16 * 1024 - 16, "Shared");
    BrMemoryManager::Get()->SetAllocator(8, 61, &kHeap);
    BrStringKey kDoctor(8, 61, "Doctor");
    // Both texts are six characters and a terminator, so a failed match below can't come from
    // their lengths, and seven bytes overwrite the block's text exactly.
    BrStringKey kNurse(8, 61, "Nurse!");
    // Against a borrowed text a shared copy compares its bytes as any text key does.
    EXPECT_TRUE(kDoctor.Matches(BrStringKey::BorrowedText("DOCTOR")));
    EXPECT_TRUE(BrStringKey::BorrowedText("doctor").Matches(kDoctor));
    // Equal contents would have been one block, so two blocks never match, whatever bytes
    // they hold now.
    char* pcNurse = const_cast<char*>(kNurse.GetText());
    std::memcpy(pcNurse, "DOCTOR", 7);
    // The bytes are now equal, yet the keys differ: two copies from one sharing heap are compared
    // by address.
    EXPECT_FALSE(kDoctor.Matches(kNurse));
    EXPECT_FALSE(kNurse.Matches(kDoctor));
    // The heap gets the block back with the text it was shared under.
    std::memcpy(pcNurse, "Nurse!", 7);
    kNurse.Release();
    kDoctor.Release();
    BrMemoryManager::Get()->SetAllocator(8, 61, nullptr);
}

TEST(BrStringKey, ATextKeyWhoseCopyCouldNotBeMadeHoldsNoBytes) {
    unsigned char aucTiny[512];
    // Moves the start to a 16-byte boundary: if the array's address ends in hex 4, the pool starts
    // 12 bytes in. At most 16 bytes are skipped, and 16 + 480 = 496 still fits in 512.
    BrPoolAllocator kTiny(aucTiny + 16 - (reinterpret_cast<std::uintptr_t>(aucTiny) & 15), 480, "Tiny");
    std::vector<void*> kBlocks;
    // Drains the pool so that the copy of the text below must fail; the list of blocks lives
    // outside the pool.
    while (void* pvBlock = kTiny.Allocate(16)) {
        kBlocks.push_back(pvBlock);
    }
    BrMemoryManager::Get()->SetAllocator(8, 62, &kTiny);
    BrStringKey kKey(8, 62, "Doctor");
    EXPECT_EQ(kKey.GetKind(), BrStringKey::kText);
    EXPECT_EQ(kKey.GetText(), nullptr);
    EXPECT_EQ(kKey.GetLength(), 0u);
    // With no allocator recorded, Release has nothing to give back, though the key is still of the
    // text kind.
    EXPECT_EQ(kKey.GetAllocator(), nullptr);
    EXPECT_EQ(kKey.HashValue(), BrStringKey::Borrowed(nullptr, 0).HashValue());
    EXPECT_TRUE(kKey.Matches(BrStringKey::Borrowed(nullptr, 0)));
    EXPECT_FALSE(kKey.Matches(BrStringKey::BorrowedText("Doctor")));
    kKey.Release();
    BrMemoryManager::Get()->SetAllocator(8, 62, nullptr);
    for (void* pvBlock : kBlocks) {
        kTiny.Free(pvBlock);
    }
}

// Registers one pool as allocator (1, 2) for the length of a test. Members are built before the
// constructor body and destroyed after the destructor body, so the manager holds the pool's
// address only while the pool exists. The byte array is declared ahead of the pool built over it
// and so outlasts it.
class StringMapTest : public ::testing::Test {
protected:
    StringMapTest() {
        BrMemoryManager::Get()->SetAllocator(1, 2, &m_kPool);
    }
    ~StringMapTest() override { BrMemoryManager::Get()->SetAllocator(1, 2, nullptr); }

    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[1 << 20]};
    BrPoolAllocator m_kPool{m_pucBytes.get() + 16, (1 << 20) - 16, "Scratch"};
};

// The values of a map of integer keys in iteration order, checking on the way that the
// cursor stands on each value's own key and that the walk ends on the caller's end marker.
std::vector<std::uint32_t> IterationOrder(BrStringMap<std::uint32_t>& rkMap) {
    std::vector<std::uint32_t> kValues;
    // Only the address of uiEnd marks the end; its value 0 may also be a real value in the map.
    std::uint32_t uiEnd = 0;
    for (std::uint32_t* puiValue = rkMap.Begin(&uiEnd); puiValue != &uiEnd; puiValue = rkMap.Next(&uiEnd)) {
        // A null or more values than the map counts stops the loop, so a damaged chain fails the
        // test rather than hanging it.
        if (puiValue == nullptr || kValues.size() > rkMap.GetCount()) {
            ADD_FAILURE() << "the walk did not end on the end marker";
            break;
        }
        const BrStringKey* pkKey = rkMap.GetCursorKey();
        EXPECT_TRUE(pkKey != nullptr && pkKey->GetInteger() == *puiValue) << *puiValue;
        kValues.push_back(*puiValue);
    }
    EXPECT_EQ(rkMap.GetCursorKey(), nullptr);
    EXPECT_EQ(rkMap.Next(&uiEnd), &uiEnd);
    return kValues;
}

TEST_F(StringMapTest, KeepsTheFirstValueOfAKeyAndFindsItInAnyLetterCase) {
    // 31 buckets, and a load limit of -1, with which the bucket count stays fixed.
    BrStringMap<int> kMap(1, 2, 2, 31, -1);
    EXPECT_TRUE(kMap.Insert(BrStringKey(1, 2, "Doctor"), 1));
    EXPECT_FALSE(kMap.Insert(BrStringKey::BorrowedText("DOCTOR"), 2));
    ASSERT_NE(kMap.Find("doctor"), nullptr);
    EXPECT_EQ(*kMap.Find("doctor"), 1);
    int iEnd = -99;
    EXPECT_EQ(kMap.Find("Nurse", &iEnd), &iEnd);
    EXPECT_EQ(kMap.GetCount(), 1u);
}

TEST_F(StringMapTest, RemovesOnlyPresentKeysAndReleasesTheirCopies) {
    BrStringMap<int> kMap(1, 2, 2, 31, -1);
    kMap.Insert(BrStringKey::BorrowedText("Janitor"), 3);
    kMap.Insert(BrStringKey::Integer(7), 4);
    const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();
    kMap.Remove(BrStringKey::BorrowedText("Surgeon"));
    kMap.Remove(BrStringKey::Integer(8));
    EXPECT_EQ(kMap.GetCount(), 2u);
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
    kMap.Remove(BrStringKey::BorrowedText("JANITOR"));
    EXPECT_EQ(kMap.GetCount(), 1u);
    EXPECT_EQ(kMap.Find("Janitor"), nullptr);
    EXPECT_EQ(*kMap.Find(BrStringKey::Integer(7)), 4);
    EXPECT_FALSE(BrStringKey::Integer(7).Matches(BrStringKey::Pointer(nullptr)));
}

TEST_F(StringMapTest, GrowsToTwiceTheBucketsPlusOneOnlyWhenTheLoadLimitIsPassed) {
    BrStringMap<std::uint32_t> kMap(1, 2, 2, 31, 4);
    // The division is whole-number: the 154th insertion gives 154 / 31 = 4, not above the limit of
    // 4, while the next gives 155 / 31 = 5 and grows the map to 2 * 31 + 1 = 63.
    for (std::uint32_t i = 0; i < 154; ++i) {
        kMap.Insert(BrStringKey::Integer(i), i);
        ASSERT_EQ(kMap.GetBucketCount(), 31u) << i;
    }
    // The insertion that finds 154 entries present: 4 < 155 / 31.
    kMap.Insert(BrStringKey::Integer(154), 154);
    EXPECT_EQ(kMap.GetBucketCount(), 63u);
    for (std::uint32_t i = 0; i <= 154; ++i) {
        ASSERT_NE(kMap.Find(BrStringKey::Integer(i)), nullptr);
        EXPECT_EQ(*kMap.Find(BrStringKey::Integer(i)), i);
    }

    BrStringMap<std::uint32_t> kFixed(1, 2, 2, 15, -1);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        kFixed.Insert(BrStringKey::Integer(i), i);
    }
    EXPECT_EQ(kFixed.GetBucketCount(), 15u);
    EXPECT_EQ(kFixed.GetCount(), 1000u);
}

TEST_F(StringMapTest, IteratesEveryValueOnceInBucketOrderAndClears) {
    BrStringMap<std::uint32_t> kMap(1, 2, 2, 7, -1);
    for (std::uint32_t i = 0; i < 20; ++i) {
        kMap.Insert(BrStringKey::Integer(i), i);
    }
    std::set<std::uint32_t> kSeen;
    std::uint32_t uiLastBucket = 0;
    for (std::uint32_t* puiValue = kMap.Begin(); puiValue != nullptr; puiValue = kMap.Next()) {
        // Integers hash to themselves, so the value modulo 7 is its bucket.
        const std::uint32_t uiBucket = *puiValue % 7;
        EXPECT_GE(uiBucket, uiLastBucket);
        uiLastBucket = uiBucket;
        kSeen.insert(*puiValue);
    }
    EXPECT_EQ(kSeen.size(), 20u);
    const std::uint32_t uiBeforeClear = m_kPool.GetAllocationCount();
    kMap.Clear();
    EXPECT_EQ(kMap.GetCount(), 0u);
    EXPECT_EQ(kMap.Begin(), nullptr);
    // An integer entry is a single block with no text copy, so 20 blocks go back and the bucket
    // array stays.
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiBeforeClear - 20);
}

TEST_F(StringMapTest, IteratesBucketByBucketNewestFirstAndAResizeReversesEachChain) {
    BrStringMap<std::uint32_t> kMap(1, 2, 2, 7, -1);
    EXPECT_EQ(IterationOrder(kMap), std::vector<std::uint32_t>{});
    for (std::uint32_t i = 0; i < 10; ++i) {
        kMap.Insert(BrStringKey::Integer(i), i);
    }
    // New entries go to the front of their chain, so bucket 0 reads 7, 0; buckets 3 to 6 hold one
    // value each.
    EXPECT_EQ(IterationOrder(kMap), (std::vector<std::uint32_t>{7, 0, 8, 1, 9, 2, 3, 4, 5, 6}));

    // Chains 4 2 0 and 5 3 1, each pushed entry by entry onto the single new chain.
    BrStringMap<std::uint32_t> kPairs(1, 2, 2, 2, -1);
    for (std::uint32_t i = 0; i < 6; ++i) {
        kPairs.Insert(BrStringKey::Integer(i), i);
    }
    EXPECT_EQ(IterationOrder(kPairs), (std::vector<std::uint32_t>{4, 2, 0, 5, 3, 1}));
    ASSERT_TRUE(kPairs.Resize(1));
    // Pushing 4, 2, 0 to the front one at a time gives 0, 2, 4, and pushing 5, 3, 1 after them
    // gives 1, 3, 5, 0, 2, 4.
    EXPECT_EQ(IterationOrder(kPairs), (std::vector<std::uint32_t>{1, 3, 5, 0, 2, 4}));
}

TEST_F(StringMapTest, RemovingAnEntryFromTheMiddleOfAChainKeepsTheRestOfIt) {
    // One bucket puts all five in the chain 4, 3, 2, 1, 0, so removing 2 has to link 3 to 1.
    BrStringMap<std::uint32_t> kMap(1, 2, 2, 1, -1);
    for (std::uint32_t i = 0; i < 5; ++i) {
        kMap.Insert(BrStringKey::Integer(i), i);
    }
    kMap.Remove(BrStringKey::Integer(2));
    EXPECT_EQ(IterationOrder(kMap), (std::vector<std::uint32_t>{4, 3, 1, 0}));
    for (std::uint32_t i : {0u, 1u, 3u, 4u}) {
        ASSERT_NE(kMap.Find(BrStringKey::Integer(i)), nullptr) << i;
        EXPECT_EQ(*kMap.Find(BrStringKey::Integer(i)), i);
    }
    EXPECT_EQ(kMap.GetCount(), 4u);
}

TEST_F(StringMapTest, KeysOfOneHashButOtherKindOrValueAreSeparateEntries) {
    BrStringMap<std::uint32_t> kMap(1, 2, 2, 31, -1);
    int aiObjects[2] = {};
    // Hashes as 80 >> 2 = 20, as the integer 20 does.
    const BrStringKey kPointer80 = BrStringKey::Pointer(reinterpret_cast<const void*>(std::uintptr_t{80}));
    std::uint32_t uiEnd = 0;
    EXPECT_TRUE(kMap.Insert(BrStringKey::Integer(20), 1));
    EXPECT_EQ(kMap.Find(kPointer80, &uiEnd), &uiEnd);
    EXPECT_TRUE(kMap.Insert(kPointer80, 2));
    EXPECT_TRUE(kMap.Insert(BrStringKey::Pointer(&aiObjects[0]), 3));
    EXPECT_TRUE(kMap.Insert(BrStringKey::Pointer(&aiObjects[1]), 4));
    EXPECT_FALSE(kMap.Insert(BrStringKey::Pointer(&aiObjects[0]), 5));
    const struct {
        BrStringKey kKey;
        std::uint32_t uiValue;
    } akFound[] = {{BrStringKey::Integer(20), 1}, {kPointer80, 2}, {BrStringKey::Pointer(&aiObjects[0]), 3},
                   {BrStringKey::Pointer(&aiObjects[1]), 4}};
    for (const auto& kCase : akFound) {
        ASSERT_NE(kMap.Find(kCase.kKey), nullptr) << kCase.uiValue;
        EXPECT_EQ(*kMap.Find(kCase.kKey), kCase.uiValue);
    }
    // Both keys share a bucket and a hash, so Remove has to compare kind and value to leave the
    // integer.
    kMap.Remove(kPointer80);
    EXPECT_EQ(kMap.Find(kPointer80, &uiEnd), &uiEnd);
    ASSERT_NE(kMap.Find(BrStringKey::Integer(20)), nullptr);
    EXPECT_EQ(*kMap.Find(BrStringKey::Integer(20)), 1u);
    EXPECT_EQ(kMap.GetCount(), 3u);
}

TEST_F(StringMapTest, KeepsItsOwnCopyOfEachKeyAndGivesEveryBlockBack) {
    // The inner scope below ends the map before the last count, which must be back at this one.
    const std::uint32_t uiStart = m_kPool.GetAllocationCount();
    {
        BrStringMap<std::uint32_t> kMap(1, 2, 2, 3, 1);
        BrStringKey kSource(1, 2, "Doctor");
        ASSERT_TRUE(kMap.Insert(kSource, 0));
        ASSERT_NE(kMap.Begin(), nullptr);
        // The map's text lies at another address than the caller's, so kSource can be released
        // straight after.
        EXPECT_NE(kMap.GetCursorKey()->GetText(), kSource.GetText());
        EXPECT_EQ(kMap.GetCursorKey()->GetAllocator(), &m_kPool);
        kSource.Release();
        // A separate copy in other letter cases from the same (not sharing) pool is the same key.
        BrStringKey kUpper(1, 2, "DOCTOR");
        EXPECT_FALSE(kMap.Insert(kUpper, 1));
        kUpper.Release();
        ASSERT_NE(kMap.Find("doctor"), nullptr);
        EXPECT_EQ(*kMap.Find("doctor"), 0u);
        // The bucket array, the entry and its copy of the text.
        EXPECT_EQ(m_kPool.GetAllocationCount(), uiStart + 3);

        const char* apcNames[] = {"Nurse", "Janitor", "Surgeon", "Handyman", "Receptionist"};
        for (std::uint32_t i = 0; i < 5; ++i) {
            BrStringKey kKey(1, 2, apcNames[i]);
            EXPECT_TRUE(kMap.Insert(kKey, i + 1));
            kKey.Release();
        }
        // The last insertion found 5 entries present (1 < 6 / 3) and moved them to 7 chains;
        // the old bucket array went back.
        EXPECT_EQ(kMap.GetBucketCount(), 7u);
        // One bucket array, and an entry and a text block for each of six names: 13 blocks.
        EXPECT_EQ(m_kPool.GetAllocationCount(), uiStart + 1 + 2 * 6);
        kMap.Remove(BrStringKey::BorrowedText("JANITOR"));
        EXPECT_EQ(m_kPool.GetAllocationCount(), uiStart + 1 + 2 * 5);
    }
    EXPECT_EQ(m_kPool.GetAllocationCount(), uiStart);
}

TEST_F(StringMapTest, RefusesAnEntryWhenItsAllocatorIsExhausted) {
    unsigned char aucTiny[512];
    BrPoolAllocator kTiny(aucTiny + 16 - (reinterpret_cast<std::uintptr_t>(aucTiny) & 15), 480, "Tiny");
    // This constructor takes the allocators themselves: the bucket array comes from m_kPool and
    // the entries from kTiny, so only entries run out.
    BrStringMap<int> kMap(&m_kPool, &kTiny, 7, -1);
    int iInserted = 0;
    for (int i = 0; i < 100; ++i) {
        iInserted += kMap.Insert(BrStringKey::Integer(static_cast<std::uint32_t>(i)), i) ? 1 : 0;
    }
    EXPECT_GT(iInserted, 0);
    EXPECT_LT(iInserted, 100);
    EXPECT_EQ(kMap.GetCount(), static_cast<std::uint32_t>(iInserted));
}

TEST_F(StringMapTest, ResizingToNoBucketsIsRefusedAndKeepsEveryEntry) {
    for (std::uint32_t uiEntries : {0u, 1u, 20u}) {
        BrStringMap<std::uint32_t> kMap(1, 2, 2, 7, -1);
        for (std::uint32_t i = 0; i < uiEntries; ++i) {
            kMap.Insert(BrStringKey::Integer(i), i);
        }
        const std::uint32_t uiAllocations = m_kPool.GetAllocationCount();
        // With no buckets there would be nothing to take a hash modulo of, so the request is
        // refused; the allocation count below shows that nothing was freed.
        EXPECT_FALSE(kMap.Resize(0)) << uiEntries;
        EXPECT_EQ(kMap.GetBucketCount(), 7u);
        EXPECT_EQ(kMap.GetCount(), uiEntries);
        EXPECT_EQ(m_kPool.GetAllocationCount(), uiAllocations);
        for (std::uint32_t i = 0; i < uiEntries; ++i) {
            ASSERT_NE(kMap.Find(BrStringKey::Integer(i)), nullptr) << i;
            EXPECT_EQ(*kMap.Find(BrStringKey::Integer(i)), i);
        }
        EXPECT_TRUE(kMap.Insert(BrStringKey::Integer(100), 100));
    }
}

TEST_F(StringMapTest, AMapThatGotNoBucketArrayHoldsNothingUntilItIsResized) {
    unsigned char aucTiny[512];
    BrPoolAllocator kTiny(aucTiny + 16 - (reinterpret_cast<std::uintptr_t>(aucTiny) & 15), 480, "Tiny");
    // 255 chain heads need at least 1020 bytes even with four-byte pointers, more than the 480
    // here, so the array can't be made.
    BrStringMap<int> kMap(&kTiny, &m_kPool, 255, -1);
    // With 0 buckets, the calls below must give their answer without computing a hash modulo the
    // bucket count.
    EXPECT_EQ(kMap.GetBucketCount(), 0u);
    EXPECT_EQ(kMap.Find("Doctor"), nullptr);
    int iEnd = -1;
    EXPECT_EQ(kMap.Find("Doctor", &iEnd), &iEnd);
    EXPECT_EQ(kMap.Begin(&iEnd), &iEnd);
    EXPECT_FALSE(kMap.Insert(BrStringKey::BorrowedText("Doctor"), 1));
    kMap.Remove(BrStringKey::Integer(7));
    EXPECT_EQ(kMap.GetCount(), 0u);
    EXPECT_EQ(kMap.Begin(), nullptr);

    ASSERT_TRUE(kMap.Resize(7));
    EXPECT_TRUE(kMap.Insert(BrStringKey::BorrowedText("Doctor"), 1));
    ASSERT_NE(kMap.Find("DOCTOR"), nullptr);
    EXPECT_EQ(*kMap.Find("DOCTOR"), 1);
}

}  // namespace
