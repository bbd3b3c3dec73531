/*
 * Posts closures to a CompletionQueue and drains it on the test's thread, checking order, thread
 * and count. A drain takes only the work that was queued when it began.
 */
#include "platform/core/CompletionQueue.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CompletionQueueTest, WorkPostedFromOtherThreadsRunsOnTheDrainingThreadInOrder) {
    platform::CompletionQueue queue;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            // The index is captured by value, because the closure runs after the loop has ended.
            // The vectors need no lock: only the draining thread touches them.
            queue.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    worker.join();
    EXPECT_EQ(queue.drain(), 100U);
    ASSERT_EQ(order.size(), 100U);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
    }
}

TEST(CompletionQueueTest, WorkPostedWhileDrainingWaitsForTheNextDrain) {
    platform::CompletionQueue queue;
    int runs = 0;
    queue.post([&] {
        ++runs;
        queue.post([&] { ++runs; });
    });
    // The inner closure is queued mid-drain, so it isn't counted here; otherwise work that reposts
    // itself could keep a drain from ending.
    EXPECT_EQ(queue.drain(), 1U);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(queue.empty());
    EXPECT_EQ(queue.drain(), 1U);
    EXPECT_EQ(runs, 2);
}

} // namespace
