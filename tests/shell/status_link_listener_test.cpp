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

}
}
