/*
 * Checks, case by case, which home screen parts home_layout turns on for a drying mode and a
 * view-selection bit.
 */
#include "shell/layout.h"

#include <gtest/gtest.h>

namespace halcyr::shell {
namespace {

TEST(HomeLayout, ViewsByDryingModeAndViewSelection)
{
    struct Case {
        std::uint8_t mode;
        bool view_bit;
        HomeLayout expected;
    };
    // Mode 0 switches between the status chart with plenums and the graph alone; modes 1 and 3
    // show plenums with batch timers whatever the bit says.
    const Case cases[] = {
        { 0, false, { .status_chart = true, .plenums_view = true } },
        { 0, true, { .graph = true } },
        { 1, false, { .plenums_view = true, .batch_timers = true } },
        { 1, true, { .plenums_view = true, .batch_timers = true } }, // the graph never shows in batch
        { 3, false, { .plenums_view = true, .batch_timers = true } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(home_layout(c.mode, c.view_bit), c.expected) << int(c.mode) << " " << c.view_bit;
}

}
}
