#include "core/containers/BrListWalks.h"
#include "core/memory/BrPoolAllocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Three values 1, 2, 3 in a list whose nodes come from a pool of the test's own; a walk
// records each value it calls, an inner walk the value plus 10.
class ListWalksTest : public ::testing::Test {
protected:
    ListWalksTest() {
        for (int& iValue : m_aiValues) {
            m_kList.PushBack(&iValue);
        }
    }

    std::vector<int> ListValues() const {
        std::vector<int> kValues;
        for (auto* pkNode = m_kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            kValues.push_back(*pkNode->m_pkValue);
        }
        return kValues;
    }

    std::unique_ptr<unsigned char[]> m_pucBytes{new unsigned char[4096]};
    BrPoolAllocator m_kNodes{m_pucBytes.get() + 16, 4096 - 16, "Nodes"};
    BrList<int> m_kList{&m_kNodes};
    BrListWalks<int> m_kWalks;
    int m_aiValues[3] = {1, 2, 3};
    std::vector<int> m_kCalls;
};

TEST_F(ListWalksTest, AnOuterWalkFollowsRemovalsMadeDuringAndAfterAnInnerWalk) {
    // The outer walk's call of 1 runs an inner walk whose call of 1 removes 2, the node the
    // outer walk calls next; once the inner walk is over, the same call removes 3, which the
    // outer walk had moved on to. The outer walk then has nothing left to call.
    m_kWalks.ForEach(m_kList, [&](int* piValue) {
        m_kCalls.push_back(*piValue);
        if (*piValue != 1) {
            return;
        }
        m_kWalks.ForEach(m_kList, [&](int* piInner) {
            m_kCalls.push_back(*piInner + 10);
            if (*piInner == 1) {
                EXPECT_TRUE(m_kWalks.Remove(m_kList, &m_aiValues[1]));
            }
        });
        EXPECT_TRUE(m_kWalks.Remove(m_kList, &m_aiValues[2]));
    });
    EXPECT_EQ(m_kCalls, (std::vector<int>{1, 11, 13}));
    EXPECT_EQ(ListValues(), (std::vector<int>{1}));
}

TEST_F(ListWalksTest, AWalkReadingTheNextNodeAfterTheCallGoesOnFromThePlaceOfANodeAnInnerWalkRemoved) {
    // The outer walk is calling 1 when an inner walk's call of 2 removes 1: the outer walk
    // goes on from the head of the list, where 1 stood.
    m_kWalks.ForEachNextAfterCall(m_kList, [&](int* piValue) {
        m_kCalls.push_back(*piValue);
        if (*piValue != 1 || m_kCalls.size() > 1) {
            return;
        }
        m_kWalks.ForEachNextAfterCall(m_kList, [&](int* piInner) {
            m_kCalls.push_back(*piInner + 10);
            if (*piInner == 2) {
                EXPECT_TRUE(m_kWalks.Remove(m_kList, &m_aiValues[0]));
            }
        });
    });
    EXPECT_EQ(m_kCalls, (std::vector<int>{1, 11, 12, 13, 2, 3}));
    EXPECT_EQ(ListValues(), (std::vector<int>{2, 3}));
    int iAbsent = 9;
    EXPECT_FALSE(m_kWalks.Remove(m_kList, &iAbsent));
}

}  // namespace
