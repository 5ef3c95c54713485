// The printer and view choices without their widgets: the bin number's
// wrap, which edits become requests, and that they travel together.

#include "screen_link.h"
#include "logging/printer_setup.h"
#include "logging/view_selection.h"

#include <gtest/gtest.h>

namespace halcyr::logging {
namespace {

namespace off = link::offset;
using testing_support::ScreenLink;
using Item = ScreenLink::Item;

// Bin numbers run from 0 to 99 and wrap both ways; any value above 99 steps up to 0 and down to
// 99.
TEST(PrinterBin, WrapsAtBothEndsAndTakesAnOutOfRangeNumberAsTheEnd)
{
    struct Case {
        std::uint8_t from, up, down;
    };
    const Case cases[] = {
        { 0, 1, 99 },
        { 1, 2, 0 },
        { 98, 99, 97 },
        { 99, 0, 98 },
        { 100, 0, 99 },
        { 255, 0, 99 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_bin_number(c.from), c.up) << int(c.from);
        EXPECT_EQ(previous_bin_number(c.from), c.down) << int(c.from);
    }
}

class PrinterRequests : public ::testing::Test {
protected:
    PrinterRequests()
    {
        // Bin 7, wheat, printer enabled with another option bit set.
        board.report(off::printer_bin_number, { 7, 2 });
        // The second options byte is 0x05 while enabled; the tests use 0x45, with 0x40 added, for
        // disabled.
        board.report(off::printer_options, { 0x11, 0x05 });
        board.report(off::printer_commands, { 0x00, 0x01 });
    }
    ScreenLink board;
};

TEST_F(PrinterRequests, AcceptSendsOnlyWhatDiffersFromTheBoard)
{
    PrinterSetup edit(begin_printer_edit(board.state));
    // With nothing edited, accepting yields no items, and two SELECTs toggle the enable bit back
    // to what the board reports, so again there are none.
    EXPECT_TRUE(edit.accept_changes(board.state.live_image()).empty());
    // SELECT twice is no change.
    edit.select();
    edit.select();
    EXPECT_TRUE(edit.accept_changes(board.state.live_image()).empty());

    edit.select(); // disabled
    edit.choose_grain(3); // rice
    edit.decrease_bin();
    board.state.request_changes(edit.accept_changes(board.state.live_image()));
    // Only the three edited items go out, with no commands item, unlike print_changes below. Bin 7
    // stepped down gives 6, and disabling adds 0x40 to the options' second byte while 0x11 and the
    // other bits stay.
    EXPECT_EQ(board.next_frame(), (std::vector<Item> { { 202, { 6 } }, { 203, { 4 } }, { 216, { 0x11, 0x45 } } }));
}

TEST_F(PrinterRequests, PrintSendsTheEditsInTheSameFrameAsTheRequest)
{
    board.report(off::printer_options, { 0x11, 0x45 }); // disabled
    PrinterSetup edit(begin_printer_edit(board.state));
    EXPECT_TRUE(edit.print_needs_enabling());
    edit.mark_enabled();
    edit.increase_bin();
    // print_changes carries the bin and the re-enabled options together with the commands item,
    // all in one frame.
    board.state.request_changes(edit.print_changes(board.state.live_image()));
    EXPECT_EQ(board.next_frame(),
        (std::vector<Item> { { 202, { 8 } }, { 216, { 0x11, 0x05 } }, { 218, { 0x00, 0x21 } } }));
}

TEST_F(PrinterRequests, AnEditStartsFromAChangeStillOnItsWay)
{
    PrinterSetup first(begin_printer_edit(board.state));
    first.increase_bin();
    board.state.request_changes(first.accept_changes(board.state.live_image()));
    // The board has not echoed 8 yet.
    PrinterSetup second(begin_printer_edit(board.state));
    // The second edit starts from the requested bin 8 rather than the reported 7, while the
    // untouched grain still comes from the board's report.
    EXPECT_EQ(second.requested().bin_number, 8);
    EXPECT_EQ(second.requested().grain_type, 2);
}

TEST(ViewChoice, RequestsTheViewBitFromTheReportedByteAndRefusesInBatchDrying)
{
    struct Case {
        std::uint8_t drying_mode;
        MainView view;
        std::uint8_t reported;
        std::uint8_t requested;
        const char* refusal;
    };
    const Case cases[] = {
        { 0, MainView::Graph, 0x80, 0xC0, nullptr },
        { 0, MainView::StatusChart, 0xC8, 0x88, nullptr },
        { 1, MainView::Graph, 0x00, 0x40, kGraphNotInBatchText },
        { 3, MainView::StatusChart, 0x40, 0x00, kChartNotInBatchText },
    };
    for (const Case& c : cases) {
        // A fresh link for each case, so no request from an earlier case is left in the frame.
        ScreenLink board;
        board.report(off::drying_mode, { c.drying_mode });
        board.report(off::user_settings, { c.reported });
        EXPECT_STREQ(choose_main_view(board.state, c.view), c.refusal);
        EXPECT_EQ(board.next_frame(), (std::vector<Item> { { 266, { c.requested } } })) << int(c.drying_mode);
    }
}

}
}
