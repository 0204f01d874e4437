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
    for (std::size_t i = 1; i < platform::MessageQueue::kCapacity; ++i) {
        ASSERT_EQ(queue.Front().m_uiFirst, i);
        queue.PopFront();
    }
    EXPECT_EQ(queue.Front().m_uiFirst, 12345u);
}

}  // namespace
