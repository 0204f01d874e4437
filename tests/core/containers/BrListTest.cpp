/*
 * Tests three containers: a linked list of pointers, an array of packed bit fields and an array of
 * fixed capacity. The list tests compare whole sequences through a helper that walks the nodes
 * from the front, and check the end and back links separately. The array tests concentrate on the
 * edges: word boundaries, full capacity, indices past the end and absent values.
 */
#include "core/containers/BrBitArray.h"
#include "core/containers/BrCountedArray.h"
#include "core/containers/BrList.h"
#include "core/memory/BrPoolAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int> Values(const BrList<int>& kList) {
    std::vector<int> kValues;
    for (auto* pkNode = kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        kValues.push_back(*pkNode->m_pkValue);
    }
    return kValues;
}

TEST(BrList, KeepsInsertionOrderAndRemovesTheFirstNodeHoldingAValue) {
    int aiValues[] = {1, 2, 3};
    BrList<int> kList(1, 1);
    for (int& iValue : aiValues) {
        kList.PushBack(&iValue);
    }
    // The same address is listed a second time, so RemoveValue has two candidates and must take
    // the one nearer the front.
    kList.PushBack(&aiValues[0]);
    EXPECT_EQ(Values(kList), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_TRUE(kList.RemoveValue(&aiValues[0]));
    EXPECT_EQ(Values(kList), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(*kList.GetFirst()->m_pkValue, 2);
    int iAbsent = 9;
    EXPECT_FALSE(kList.RemoveValue(&iAbsent));
    EXPECT_FALSE(kList.Contains(&iAbsent));
    EXPECT_EQ(kList.GetCount(), 3u);
}

TEST(BrList, RemovingTheOnlyNodeEmptiesFirstAndLast) {
    int iValue = 5;
    BrList<int> kList(1, 1);
    // The single node is both first and last, so removing it has to reset both ends.
    kList.Remove(kList.PushBack(&iValue));
    EXPECT_EQ(kList.GetFirst(), nullptr);
    EXPECT_EQ(kList.GetLast(), nullptr);
    EXPECT_TRUE(kList.IsEmpty());
}

TEST(BrList, PushFrontPutsNewestFirstAndKeepsBothEndsLinked) {
    int aiValues[] = {1, 2, 3};
    BrList<int> kList(1, 1);
    kList.PushFront(&aiValues[0]);
    // The first push into an empty list must set the last node as well, even though it enters at
    // the front.
    EXPECT_EQ(kList.GetLast()->m_pkValue, &aiValues[0]);
    kList.PushFront(&aiValues[1]);
    kList.PushBack(&aiValues[2]);
    EXPECT_EQ(Values(kList), (std::vector<int>{2, 1, 3}));
    // Walking forward would not notice a broken back link, so it is checked by stepping on and
    // back again.
    EXPECT_EQ(kList.GetFirst()->m_pkNext->m_pkPrevious, kList.GetFirst());
    kList.Remove(kList.GetFirst());
    kList.Remove(kList.GetLast());
    EXPECT_EQ(kList.GetFirst(), kList.GetLast());
    EXPECT_EQ(Values(kList), (std::vector<int>{1}));
}

TEST(BrList, ClearGivesEveryNodeBackAndTheListStartsAfresh) {
    // Locals are destroyed in reverse order, so the buffer and the pool must be declared before
    // the list that takes its nodes from them.
    auto pucBytes = std::make_unique<unsigned char[]>(4096);
    BrPoolAllocator kNodes(pucBytes.get() + 16, 4096 - 16, "Nodes");
    int aiValues[] = {1, 2, 3, 4};
    BrList<int> kList(&kNodes);
    kList.PushBack(&aiValues[0]);
    EXPECT_FALSE(kList.IsEmpty());
    kList.PushBack(&aiValues[1]);
    kList.PushFront(&aiValues[2]);
    // Three nodes make three allocations; the values live in the local array and take nothing from
    // the pool.
    EXPECT_EQ(kNodes.GetAllocationCount(), 3u);
    kList.Clear();
    EXPECT_EQ(kNodes.GetAllocationCount(), 0u);
    EXPECT_TRUE(kList.IsEmpty());
    EXPECT_EQ(kList.GetCount(), 0u);
    EXPECT_EQ(kList.GetFirst(), nullptr);
    EXPECT_EQ(kList.GetLast(), nullptr);
    // A push after Clear would show any stale end pointer: the new node must be first and last,
    // with nothing before it.
    kList.PushBack(&aiValues[3]);
    EXPECT_EQ(Values(kList), (std::vector<int>{4}));
    EXPECT_EQ(kList.GetFirst(), kList.GetLast());
    EXPECT_EQ(kList.GetLast()->m_pkPrevious, nullptr);
    EXPECT_EQ(kList.GetCount(), 1u);
    EXPECT_FALSE(kList.IsEmpty());
}

TEST(BrBitArray, PacksElementsFromTheTopBitAcrossWordBoundaries) {
    BrBitArray kBits(1, 2, 5, 12);
    // Both neighbours are filled with ones first, so that a write to element 6 that clears too
    // much shows up in them.
    kBits.Set(5, 0x1F);
    kBits.Set(7, 0x1F);
    kBits.Set(6, 0b10110);
    // Element 6 spans bits 30-34: the two low bits of word 0 and the three top bits of word 1.
    EXPECT_EQ(kBits.GetWords()[0] & 0x3u, 0b10u);
    EXPECT_EQ(kBits.GetWords()[1] >> 29, 0b110u);
    EXPECT_EQ(kBits.Get(6), 0b10110u);
    EXPECT_EQ(kBits.Get(5), 0x1Fu);
    EXPECT_EQ(kBits.Get(7), 0x1Fu);
    kBits.Set(6, 0xFFFFFFE0);  // only the low five bits count
    EXPECT_EQ(kBits.Get(6), 0u);
    EXPECT_EQ(kBits.Get(5), 0x1Fu);
    EXPECT_EQ(kBits.Get(12), 0u);  // past the end
    // Now the opposite case: the neighbours are zero, so stray ones would show.
    kBits.Set(5, 0);
    kBits.Set(7, 0);
    kBits.Set(6, 0xFFFFFFFF);  // the bits above the low five reach neither neighbour
    EXPECT_EQ(kBits.Get(6), 0x1Fu);
    EXPECT_EQ(kBits.Get(5), 0u);
    EXPECT_EQ(kBits.Get(7), 0u);
    kBits.Clear();
    EXPECT_EQ(kBits.Get(5), 0u);
}

TEST(BrBitArray, AllocatesOneSpareWord) {
    // The count is the whole words filled plus one: 4 * 8 = 32 bits give 1 + 1 = 2, and 100 bits
    // give 3 + 1 = 4, where the last word also holds the 4 bits left over.
    EXPECT_EQ(BrBitArray(1, 2, 4, 8).GetWordCount(), 2u);
    EXPECT_EQ(BrBitArray(1, 2, 1, 100).GetWordCount(), 4u);
}

TEST(BrCountedArray, RemovesKeepingOrderOrByMovingTheLastValue) {
    BrCountedArray<4> kArray;
    for (std::uint32_t i : {10u, 20u, 30u, 40u}) {
        EXPECT_TRUE(kArray.Add(i));
    }
    // The capacity of 4 is used up, so a fifth value is refused.
    EXPECT_FALSE(kArray.Add(50));
    kArray.RemoveAt(0, true);
    EXPECT_EQ(kArray.m_auiValues[0], 20u);
    EXPECT_EQ(kArray.m_auiValues[2], 40u);
    // The array holds 20, 30, 40 here. RemoveValue does not keep the order: 40 moves into the
    // first place, leaving 40, 30.
    kArray.RemoveValue(20);
    EXPECT_EQ(kArray.m_auiValues[0], 40u);
    EXPECT_EQ(kArray.GetCount(), 2u);
    kArray.RemoveValue(99);
    EXPECT_EQ(kArray.GetCount(), 2u);
}

TEST(BrCountedArray, RemovalsLeaveTheValuesInTheirStatedPlaces) {
    // Each row gives the starting values, one removal and the exact result. An index at or past
    // the count must change nothing, and of two equal values only the first goes: in 7, 5, 8, 5, 9
    // the 9 takes the place of the first 5.
    const struct {
        const char* pcCase;
        std::vector<std::uint32_t> kStart;
        int iRemoveAt;  // -1: remove the value instead
        bool bKeepOrder;
        std::uint32_t uiValue;
        std::vector<std::uint32_t> kAfter;
    } akCases[] = {
        {"keep order, middle", {10, 20, 30, 40}, 1, true, 0, {10, 30, 40}},
        {"keep order, last", {10, 20, 30, 40}, 3, true, 0, {10, 20, 30}},
        {"last moves in, first", {10, 20, 30, 40}, 0, false, 0, {40, 20, 30}},
        {"last moves in, last", {10, 20, 30, 40}, 3, false, 0, {10, 20, 30}},
        {"index at the count", {10, 20, 30}, 3, true, 0, {10, 20, 30}},
        {"index past the count", {10, 20}, 5, false, 0, {10, 20}},
        {"first of two equal values", {7, 5, 8, 5, 9}, -1, false, 5, {7, 9, 8, 5}},
        {"absent value", {7, 8}, -1, false, 5, {7, 8}},
    };
    for (const auto& kCase : akCases) {
        BrCountedArray<5> kArray;
        for (std::uint32_t uiValue : kCase.kStart) {
            // A failed Add stops the test, since the removal would then start from the wrong
            // values.
            ASSERT_TRUE(kArray.Add(uiValue));
        }
        if (kCase.iRemoveAt >= 0) {
            kArray.RemoveAt(static_cast<std::uint32_t>(kCase.iRemoveAt), kCase.bKeepOrder);
        } else {
            kArray.RemoveValue(kCase.uiValue);
        }
        // Only the places below the count are compared; what a removal leaves behind them is not
        // part of the contract tested here.
        EXPECT_EQ(std::vector<std::uint32_t>(kArray.m_auiValues, kArray.m_auiValues + kArray.GetCount()), kCase.kAfter)
            << kCase.pcCase;
    }
}

}  // namespace
