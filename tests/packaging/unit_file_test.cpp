/*
 * Checks the unit-file reader and the environment and Exec-line expansion against small inline
 * inputs, with no systemd involved. Each test hands text straight to parse_unit_file,
 * add_environment_assignments, add_environment_file or expand_exec_line and compares the exact
 * values or words it gets back, error text included for lines that must fail.
 */
#include "packaging/unit_file.h"

#include <gtest/gtest.h>

namespace halcyr::testing {
namespace {

using Words = std::vector<std::string>;

TEST(UnitFile, SectionsContinuationsCommentsAndResets)
{
    const UnitFile unit = parse_unit_file("# head\n"
                                          "[Unit]\n"
                                          "Description=The panel\n"
                                          "[Service]\n"
                                          "; a comment\n"
                                          "Environment=A=1\n"
                                          "Environment=B=2\n"
                                          "ExecStart=/bin/prog \\\n"
                                          "    --flag value\n"
                                          "ReadWritePaths=/x\n"
                                          "ReadWritePaths=\n"
                                          "ReadWritePaths=/y\n");
    EXPECT_EQ(unit.value("Unit", "Description"), "The panel");
    EXPECT_EQ(unit.values("Service", "Environment"), (Words { "A=1", "B=2" }));
    // Two spaces follow prog: the one before the backslash and the one the continuation adds.
    EXPECT_EQ(unit.value("Service", "ExecStart"), "/bin/prog  --flag value");
    // The empty ReadWritePaths= clears /x, so only the later /y is left.
    EXPECT_EQ(unit.values("Service", "ReadWritePaths"), (Words { "/y" }));
    EXPECT_EQ(unit.value("Service", "Missing"), "");
    EXPECT_EQ(unit.value("Install", "WantedBy"), "");
}

TEST(UnitFile, EnvironmentAssignmentsAndFiles)
{
    Environment env;
    // %t stays literal in C because assignments take no specifiers.
    add_environment_assignments("A=1 \"B=two words\" C=%t/x", env);
    // A=override replaces A=1, the #F line is a comment, and G= sets G to an empty value rather
    // than leaving it out.
    add_environment_file("# comment\n; other comment\nD=/dev/ttyS0\n  E = \"quoted value\"\n#F=commented\nG=\nA=override\n", env);
    const Environment expected { { "A", "override" }, { "B", "two words" }, { "C", "%t/x" }, { "D", "/dev/ttyS0" },
        { "E", "quoted value" }, { "G", "" } };
    EXPECT_EQ(env, expected);
}

TEST(UnitFile, ExecLinesExpandAsTheServiceManagerDoes)
{
    const Environment env { { "PORT", "/dev/ttyS0" }, { "OPTIONS", "--web 0.0.0.0:8080  --fullscreen" }, { "SPACED", "a b" },
        { "EMPTY", "" } };
    const std::map<char, std::string> specifiers { { 'S', "/var/lib" }, { 't', "/run" } };
    // ${SPACED} keeps its blank inside one word, unlike $OPTIONS, which splits; ${UNSET} still
    // gives one empty word.
    const struct {
        const char* line;
        Words words;
    } cases[] = {
        { "/usr/bin/prog --root %S/panel --port ${PORT}", { "/usr/bin/prog", "--root", "/var/lib/panel", "--port", "/dev/ttyS0" } },
        { "/usr/bin/prog $OPTIONS", { "/usr/bin/prog", "--web", "0.0.0.0:8080", "--fullscreen" } },
        { "/usr/bin/prog $EMPTY --x", { "/usr/bin/prog", "--x" } },
        { "/usr/bin/prog ${SPACED}", { "/usr/bin/prog", "a b" } },
        { "/usr/bin/prog 'one word' \"two words\"", { "/usr/bin/prog", "one word", "two words" } },
        { "/usr/bin/prog --file=${PORT}.lock 100%%", { "/usr/bin/prog", "--file=/dev/ttyS0.lock", "100%" } },
        { "-/usr/bin/prog %t", { "/usr/bin/prog", "/run" } },
        { "/usr/bin/prog ${UNSET}", { "/usr/bin/prog", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        const auto words = expand_exec_line(c.line, env, specifiers, error);
        ASSERT_TRUE(words) << error;
        EXPECT_EQ(*words, c.words);
    }
    // These are an unknown specifier, an unclosed quote, an unclosed ${ and an empty line; each
    // must fail and set error.
    for (const char* bad : { "/usr/bin/prog %Q", "/usr/bin/prog \"open", "/usr/bin/prog ${PORT", "" }) {
        std::string error;
        EXPECT_FALSE(expand_exec_line(bad, env, specifiers, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}
}
