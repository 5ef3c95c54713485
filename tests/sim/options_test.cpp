/*
 * Tests parse_options. The tests check that option values are read after a blank or an '=', that
 * flags take no value, and that configuration options become startup command strings. They also
 * check that failures carry a readable error, which the tests match by substring.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {
namespace {

// Takes the arguments as a vector of string views and passes them to parse_options.
OptionsResult parse(std::vector<std::string_view> args) { return parse_options(args); }

TEST(Options, LineAndConfigurationOptions)
{
    OptionsResult r = parse({ "--pty", "/tmp/link", "--control=/tmp/ctl", "--fans", "3", "--kv", "--mode", "batch", "--speed", "2.5", "--pace" });
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->pty_link, "/tmp/link");
    EXPECT_EQ(r.options->control_socket, "/tmp/ctl");
    EXPECT_DOUBLE_EQ(r.options->speed, 2.5);
    EXPECT_TRUE(r.options->pace);
    // Configuration options become commands in argument order: --kv becomes "config kv on", and
    // the others carry their value.
    EXPECT_EQ(r.options->startup_commands, (std::vector<std::string> { "config fans 3", "config kv on", "mode batch" }));
    // --help alone succeeds, without the --pty or --device choice.
    EXPECT_TRUE(parse({ "--help" }).options) << "--help needs no line";
}

TEST(Options, BadOptionsSayWhy)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* error;
    };
    const Case cases[] = {
        { {}, "give exactly one of --pty LINK and --device PATH" },
        { { "--pty", "a", "--device", "b" }, "give exactly one of" },
        { { "--pty" }, "--pty needs a value" },
        { { "--pty", "a", "--bogus" }, "unknown option \"--bogus\"" },
        { { "--pty", "a", "--fans", "5" }, "--fans: config fans takes 1, 2, 3, 4 or 6" },
        { { "--pty", "a", "--kv=yes" }, "--kv takes no value" },
        { { "--pty", "a", "--speed", "-1" }, "--speed takes a number 0..1000" },
        { { "--pty", "a", "--type-switch", "256" }, "out of range for dryer_type_switch" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OptionsResult r = parse(c.args);
        EXPECT_FALSE(r.options);
        // Matching by substring lets a case give only the start of a message, such as "give
        // exactly one of".
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

}
}
