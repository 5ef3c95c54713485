#include "shell/status_link_listener.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace halcyr::shell {
namespace {

using link::DecodeResult;
using link::View;
using link::WarningPair;

// Decodes posted from a second thread reach the handler on the
// user-interface thread, merged into one call per wake-up, each warning
// once and in order.
TEST(StatusLinkListener, DecodesFromTheLinkThreadArriveMergedOnTheUserInterfaceThread)
{
    halcyr::testing::test_app();
    StatusLinkListener listener;
    std::vector<DecodeResult> delivered;
    std::vector<std::thread::id> threads;
    listener.attach([&](const DecodeResult& r) {
        delivered.push_back(r);
        threads.push_back(std::this_thread::get_id());
    });

    std::thread link_thread([&] {
        DecodeResult a;
        a.repaint = { View::RightStatusBar };
        a.record_warning = WarningPair { 14, 5 };
        DecodeResult b;
        b.repaint = { View::DryerPic };
        b.relayout = true;
        b.record_warning = WarningPair { 2, 3 };
        listener.status_decoded(a);
        listener.status_decoded(b);
        listener.status_decoded(DecodeResult {});
    });
    link_thread.join();
    EXPECT_TRUE(delivered.empty()) << "nothing is handled on the link thread";

    ASSERT_TRUE(halcyr::testing::wait_until([&] { return delivered.size() >= 2; }));
    halcyr::testing::wait_until([] { return false; }, 50); // nothing more comes
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].repaint, (link::ViewSet { View::RightStatusBar, View::DryerPic }));
    EXPECT_TRUE(delivered[0].relayout);
    EXPECT_EQ(delivered[0].record_warning, (WarningPair { 14, 5 }));
    EXPECT_TRUE(delivered[1].repaint.empty());
    EXPECT_EQ(delivered[1].record_warning, (WarningPair { 2, 3 }));
    for (std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // The next decode wakes the user-interface thread again.
    DecodeResult c;
    c.update_batch_buttons = true;
    std::thread([&] { listener.status_decoded(c); }).join();
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return delivered.size() == 3; }));
    EXPECT_TRUE(delivered[2].update_batch_buttons);
}

// The user-interface thread stalls (a long write, a slow disk) while the
// link thread goes on decoding new warnings; once it runs again every
// warning reaches the handler in order, and what the hand-over had no room
// for arrives as a count after them, for the history to show.
TEST(StatusLinkListener, WarningsThatCameWhileTheUserInterfaceStalledAreAllHandedOverInOrder)
{
    halcyr::testing::test_app();
    struct Case {
        std::size_t posted;
        std::size_t delivered;
        std::uint32_t lost;
    };
    const Case cases[] = {
        { 40, 40, 0 },
        { link::DecodeMailbox::kWarningSlots, link::DecodeMailbox::kWarningSlots, 0 },
        { link::DecodeMailbox::kWarningSlots + 7, link::DecodeMailbox::kWarningSlots, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        StatusLinkListener listener;
        std::vector<WarningPair> warnings;
        std::vector<std::uint32_t> lost_after; // warnings delivered before each count
        std::uint32_t lost = 0;
        listener.attach([&](const DecodeResult& r) {
            if (r.record_warning)
                warnings.push_back(*r.record_warning);
            if (r.warnings_lost > 0) {
                lost += r.warnings_lost;
                lost_after.push_back(static_cast<std::uint32_t>(warnings.size()));
            }
        });
        // No event is processed while the link thread posts: the stall.
        std::thread link_thread([&] {
            for (std::size_t i = 0; i < c.posted; ++i) {
                DecodeResult r;
                r.record_warning = WarningPair { static_cast<std::uint8_t>(1 + i / 30 % 15), static_cast<std::uint8_t>(1 + i % 30) };
                listener.status_decoded(r);
            }
        });
        link_thread.join();
        ASSERT_TRUE(warnings.empty());

        ASSERT_TRUE(halcyr::testing::wait_until([&] { return warnings.size() >= c.delivered && (c.lost == 0 || lost > 0); }));
        halcyr::testing::wait_until([] { return false; }, 20);
        ASSERT_EQ(warnings.size(), c.delivered);
        for (std::size_t i = 0; i < warnings.size(); ++i)
            ASSERT_EQ(warnings[i], (WarningPair { static_cast<std::uint8_t>(1 + i / 30 % 15), static_cast<std::uint8_t>(1 + i % 30) })) << i;
        EXPECT_EQ(lost, c.lost);
        if (c.lost > 0) {
            EXPECT_EQ(lost_after, std::vector<std::uint32_t> { static_cast<std::uint32_t>(c.delivered) }) << "the count comes after the kept warnings";
        }
    }
}

}
}
