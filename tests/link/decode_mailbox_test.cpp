/*
 * Tests DecodeMailbox, which carries DecodeResults from the link thread to a reader. Changes
 * posted between two takes are merged into one: repaint sets are joined and flags are ORed. Record
 * warnings are kept apart in a bounded ring, in posting order, with a count of those a full ring
 * dropped. post returns true only when the reader must be woken, and take returns everything
 * waiting and clears it. The last test runs a writer thread against a reader that takes only after
 * a wake-up.
 */
#include "link/decode_mailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>
#include <thread>
#include <vector>

namespace halcyr::link {
namespace {

// A result whose only change is one warning pair.
DecodeResult warning(std::uint8_t node, std::uint8_t id)
{
    DecodeResult r;
    r.record_warning = WarningPair { node, id };
    return r;
}

// Only the first post with a change after a take returns true. Later posts merge into the same
// contents without another wake-up.
TEST(DecodeMailbox, PostsBetweenTwoTakesAreMergedAndWakeTheReaderOnce)
{
    DecodeMailbox box;
    DecodeResult a;
    a.repaint = { View::RightStatusBar };
    a.relayout = true;
    DecodeResult b;
    b.repaint = { View::DryerPic, View::CustomView };
    DecodeResult c;
    c.update_batch_buttons = true;
    DecodeResult d;
    d.deferred_command = true;

    // A result with no change returns false and does not count as the first post, so a's post
    // still wakes the reader.
    EXPECT_FALSE(box.post(DecodeResult {})) << "a decode that changed nothing is not posted";
    EXPECT_TRUE(box.post(a));
    EXPECT_FALSE(box.post(b)) << "the reader is already being woken";
    EXPECT_FALSE(box.post(c));
    EXPECT_FALSE(box.post(d));

    DecodeMailbox::Contents got = box.take();
    EXPECT_EQ(got.changes.repaint, (ViewSet { View::RightStatusBar, View::DryerPic, View::CustomView }));
    EXPECT_TRUE(got.changes.relayout);
    EXPECT_TRUE(got.changes.update_batch_buttons);
    EXPECT_EQ(got.warning_count, 0u);

    EXPECT_FALSE(box.take().changes.anything()) << "taken once";
    // deferred_command alone counts as a change, so it wakes the reader.
    EXPECT_TRUE(box.post(d)) << "after a take the next post wakes the reader again, a deferred command's too";
}

// Two more warnings than kWarningSlots keep the first kWarningSlots in order and report 2 lost.
// The lost count starts again from zero after a take.
TEST(DecodeMailbox, WarningsArriveInOrderAndAFullRingCountsWhatItDropped)
{
    DecodeMailbox box;
    const std::size_t posted = DecodeMailbox::kWarningSlots + 2;
    for (std::size_t i = 0; i < posted; ++i)
        box.post(warning(1, static_cast<std::uint8_t>(i + 1)));
    DecodeMailbox::Contents got = box.take();
    ASSERT_EQ(got.warning_count, DecodeMailbox::kWarningSlots);
    for (std::size_t i = 0; i < got.warning_count; ++i)
        EXPECT_EQ(got.warnings[i], (WarningPair { 1, static_cast<std::uint8_t>(i + 1) }));
    EXPECT_EQ(got.warnings_lost, 2u);
    // A warning moves into the warnings list and leaves no record_warning behind in the merged
    // changes.
    EXPECT_FALSE(got.changes.record_warning) << "warnings come in their own list";

    box.post(warning(2, 9));
    got = box.take();
    ASSERT_EQ(got.warning_count, 1u);
    EXPECT_EQ(got.warnings[0], (WarningPair { 2, 9 }));
    EXPECT_EQ(got.warnings_lost, 0u);
}

// A link thread posting while the reader takes: the reader only takes when
// woken, so a lost wake-up leaves posts behind and the reader waits in vain.
TEST(DecodeMailbox, NoPostIsLeftBehindWhenTheReaderTakesOnlyWhenWoken)
{
    // Each index i is split into node i >> 8 and warning i & 0xFF, so node << 8 | warning gives i
    // back. 19999 gives node 78, which fits a byte.
    constexpr int kPosts = 20000;
    DecodeMailbox box;
    std::counting_semaphore<> wake(0);
    // The writer releases the semaphore only when post asks for a wake-up. A post that returns
    // false must therefore be seen by a take that is already due.
    std::thread writer([&] {
        for (int i = 0; i < kPosts; ++i) {
            if (box.post(warning(static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 0xFF))))
                wake.release();
            if (i % 8 == 0)
                std::this_thread::yield(); // let the reader keep up
        }
    });
    int received = 0;
    int lost = 0;
    int next = 0;
    bool in_order = true;
    // The loop ends once every post is accounted for as received or lost, or after 5 seconds with
    // no wake-up, which is the failure this test looks for.
    while (received + lost < kPosts) {
        if (!wake.try_acquire_for(std::chrono::seconds(5)))
            break;
        DecodeMailbox::Contents got = box.take();
        for (std::size_t k = 0; k < got.warning_count; ++k) {
            int value = got.warnings[k].node_id << 8 | got.warnings[k].warning_id;
            // The values must never go back. Gaps are allowed because dropped warnings leave them.
            in_order &= value >= next;
            next = value + 1;
        }
        received += static_cast<int>(got.warning_count);
        lost += static_cast<int>(got.warnings_lost);
    }
    writer.join();
    EXPECT_EQ(received + lost, kPosts) << "a post was never followed by a wake-up";
    EXPECT_TRUE(in_order);
}

}
}
