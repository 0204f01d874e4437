/*
 * Checks the bounded message queue from both ends: arrival order, refusal at capacity from either
 * end, and that a refusal leaves what is queued untouched. Each message carries its sequence
 * number in the field read back as m_uiFirst, so a lost or misplaced message shows up as a wrong
 * number.
 */
#include "platform/window/MessageQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageQueue, AFullQueueRefusesNewMessagesAndKeepsTheOldOnes) {
    platform::MessageQueue queue;
    for (std::size_t i = 0; i < platform::MessageQueue::kCapacity; ++i) {
        ASSERT_TRUE(queue.Push({{}, 0x0400, i, 0}));
    }
    EXPECT_FALSE(queue.Push({{}, 0x0400, 99999, 0}));
    EXPECT_EQ(queue.Front().m_uiFirst, 0u);
    queue.PopFront();
    EXPECT_TRUE(queue.Push({{}, 0x0400, 12345, 0})) << "room again after one is taken";
    // Message 0 is gone, so 1 to kCapacity - 1 must follow in order; 12345, which took the freed
    // place, comes last.
    for (std::size_t i = 1; i < platform::MessageQueue::kCapacity; ++i) {
        ASSERT_EQ(queue.Front().m_uiFirst, i);
        queue.PopFront();
    }
    EXPECT_EQ(queue.Front().m_uiFirst, 12345u);
}

TEST(MessageQueue, AMessagePutFirstComesOutBeforeThoseWaitingAndAFullQueueRefusesIt) {
    platform::MessageQueue queue;
    ASSERT_TRUE(queue.PushFront({{}, 0x0400, 1, 0}));  // into an empty queue, across the ring's start
    ASSERT_TRUE(queue.Push({{}, 0x0400, 2, 0}));
    ASSERT_TRUE(queue.PushFront({{}, 0x0400, 0, 0}));
    for (platform::MessageFirst expected : {0u, 1u, 2u}) {
        ASSERT_FALSE(queue.IsEmpty());
        EXPECT_EQ(queue.Front().m_uiFirst, expected);
        queue.PopFront();
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Filling after the traffic above checks that the full capacity is there again wherever the
    // front now stands.
    for (std::size_t i = 0; i < platform::MessageQueue::kCapacity; ++i) ASSERT_TRUE(queue.Push({{}, 0x0400, i, 0}));
    EXPECT_FALSE(queue.PushFront({{}, 0x0400, 99999, 0}));
    EXPECT_EQ(queue.Front().m_uiFirst, 0u);
    EXPECT_EQ(queue.Count(), platform::MessageQueue::kCapacity);
}

}  // namespace
