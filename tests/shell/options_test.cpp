#include "shell/options.h"

#include <gtest/gtest.h>

namespace halcyr::shell {
namespace {

TEST(Options, DefaultsAndEveryOption)
{
    std::string error;
    auto none = parse_options({}, error);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->port, "/dev/ttyS0");
    EXPECT_FALSE(none->automation_socket);

    auto all = parse_options({ "--port", "/tmp/link", "--root", "/tmp/r", "--usb", "/tmp/u", "--fullscreen", "--automation", "/tmp/a.sock",
                                 "--screenshot", "/tmp/s.png", "--screenshot-delay", "1.5", "--link-watchdog", "3", "--keep-machine-clock" },
        error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->port, "/tmp/link");
    EXPECT_EQ(all->root, "/tmp/r");
    EXPECT_EQ(all->usb, "/tmp/u");
    EXPECT_TRUE(all->fullscreen);
    EXPECT_EQ(all->automation_socket, "/tmp/a.sock");
    EXPECT_EQ(all->screenshot, "/tmp/s.png");
    EXPECT_EQ(all->screenshot_delay_ms, 1500);
    EXPECT_EQ(all->link_watchdog_seconds, 3u);
    EXPECT_EQ(none->link_watchdog_seconds, 10u);
    EXPECT_TRUE(all->keep_machine_clock);
    EXPECT_FALSE(none->keep_machine_clock);
}

TEST(Options, BadArgumentsAreRefusedWithAReason)
{
    const std::vector<std::vector<std::string>> bad {
        { "--port" },
        { "--bogus" },
        { "--screenshot-delay", "soon" },
        { "--screenshot-delay", "-1" },
        { "--screenshot-delay", "nan" },
        { "--screenshot-delay", "" },
        { "--root", "" },
        { "--link-watchdog" },
        { "--link-watchdog", "0" },
        { "--link-watchdog", "2.5" },
        { "--link-watchdog", "99999999999" },
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse_options(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}
}
