/*
 * Checks PollEvent: set() wakes a waiting thread or lets the next wait succeed, after which the
 * event clears itself. Several sets before a wait count as one.
 */
#include "platform/poll_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace halcyr::platform {
namespace {

using namespace std::chrono_literals;

TEST(PollEvent, ResetsItselfAfterOneWait)
{
    PollEvent event;
    EXPECT_FALSE(event.wait_for(0ms));
    event.set();
    event.set(); // two sets before a wait count as one
    EXPECT_TRUE(event.wait_for(0ms));
    EXPECT_FALSE(event.wait_for(10ms));
}

TEST(PollEvent, WakesAWaitingThread)
{
    PollEvent event;
    std::atomic<bool> woke { false };
    std::thread waiter([&] {
        event.wait();
        woke = true;
    });
    // The sleep gives the waiter time to block, so woke still being false shows wait() does not
    // return before set().
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke);
    event.set();
    waiter.join();
    EXPECT_TRUE(woke);
}

}
}
