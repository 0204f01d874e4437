/*
 * Checks the recursive lock's bookkeeping and its exclusion of other threads, the thread ids it
 * reports as owner, and the atomic counters. Results from other threads are read only after join,
 * which makes the plain variables fine to share.
 */
#include "platform/PlatformLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(RecursiveLock, TracksOwnerAndNestingAcrossNestedHolds) {
    platform::RecursiveLock lock;
    // Owner 0 means that nobody holds the lock, which is why no thread may have the id 0.
    EXPECT_EQ(lock.Owner(), 0u);
    lock.Lock();
    {
        platform::ScopedLock inner(lock);
        EXPECT_EQ(lock.Owner(), platform::CurrentThreadId());
        EXPECT_EQ(lock.NestingCount(), 2u);
    }
    // Leaving the inner hold takes the count from 2 to 1 and must not give up ownership.
    EXPECT_EQ(lock.NestingCount(), 1u);
    EXPECT_EQ(lock.Owner(), platform::CurrentThreadId());
    lock.Unlock();
    EXPECT_EQ(lock.NestingCount(), 0u);
    EXPECT_EQ(lock.Owner(), 0u);
}

TEST(RecursiveLock, KeepsOtherThreadsOutWhileHeld) {
    platform::RecursiveLock lock;
    lock.Lock();
    // Starts as true, so the false below can only come from TryLock.
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = lock.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    EXPECT_TRUE(lock.TryLock());  // re-entrant for the owner
    lock.Unlock();
    lock.Unlock();
}

TEST(CurrentThreadId, DiffersBetweenThreadsAndIsNeverZero) {
    const auto mine = platform::CurrentThreadId();
    std::uint64_t theirs = 0;
    std::thread other([&] { theirs = platform::CurrentThreadId(); });
    other.join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(theirs, 0u);
    EXPECT_NE(mine, theirs);
}

TEST(AtomicCounters, ReturnTheNewValueAndLoseNoUpdateUnderContention) {
    std::int32_t count = 0;
    EXPECT_EQ(platform::AtomicIncrement(count), 1);
    EXPECT_EQ(platform::AtomicDecrement(count), 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Four threads of 10000 steps must give exactly 40000; a plain ++ could lose some.
            for (int i = 0; i < 10000; ++i) platform::AtomicIncrement(count);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(count, 40000);
}

}  // namespace
