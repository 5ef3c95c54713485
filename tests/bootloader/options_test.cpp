/*
 * Checks command-line parsing into options and the lookup of problem words for their explanations.
 */
#include "bootloader/bootloader_core.h"
#include "bootloader/options.h"

#include <gtest/gtest.h>

namespace halcyr::boot {
namespace {

TEST(Options, PortRootAndProblemWord)
{
    std::string error;
    // Flags and the bare problem word may come in any order; the one bare word becomes
    // problem_word.
    auto o = parse_options({ "--port", "/tmp/link", "INVALID_FH_ADDRESS", "--root", "/tmp/r" }, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->port, "/tmp/link");
    EXPECT_EQ(o->root, "/tmp/r");
    EXPECT_EQ(o->problem_word, "INVALID_FH_ADDRESS");
    EXPECT_FALSE(o->exit_only);
    // --exit-only alone parses and leaves problem_word empty.
    auto under_service = parse_options({ "--exit-only" }, error);
    ASSERT_TRUE(under_service) << error;
    EXPECT_TRUE(under_service->exit_only);
    EXPECT_TRUE(under_service->problem_word.empty());
}

TEST(Options, Refusals)
{
    // Each case must fail with a non-empty error: a flag without its value, an unknown flag, two
    // bare words, and a delay that is not a number.
    const std::vector<std::string> cases[] = {
        { "--port" },
        { "--bogus" },
        { "MAIN_IO_MISSING", "DISPLAY_IO_MISSING" },
        { "--screenshot-delay", "soon" },
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parse_options(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ProblemWords, OnlyExactWordsArm)
{
    // problem_explanation returns an optional text; only the exact upper-case word, with no
    // trailing space, gives one.
    EXPECT_EQ(problem_explanation("INVALID_FH_ADDRESS"), "A Fan/Heater address is set incorrectly.");
    EXPECT_EQ(problem_explanation("DIFFERING_SW_VERSIONS"), "Not all the nodes (boards) have same software version.");
    EXPECT_FALSE(problem_explanation("invalid_fh_address"));
    EXPECT_FALSE(problem_explanation("INVALID_FH_ADDRESS "));
}

}
}
