/*
 * Drives parse_options with argument lists and checks the options it returns: defaults, every
 * flag, the web view's address forms, the broker settings, and refusal with a message. A failed
 * parse returns an empty result and fills the error string, which the tests print.
 */
#include "mqtt/names.h"
#include "shell/options.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace halcyr::shell {
namespace {

TEST(Options, DefaultsAndEveryOption)
{
    std::string error;
    // With no arguments, the port defaults to /dev/ttyS0, the watchdog to 10 seconds, and the
    // automation socket, first-paint report and machine-clock flag stay off.
    auto none = parse_options({}, error);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->port, "/dev/ttyS0");
    EXPECT_FALSE(none->automation_socket);

    // Every option at once, so that no flag's value spills into another flag's field.
    auto all = parse_options({ "--port", "/tmp/link", "--root", "/tmp/r", "--usb", "/tmp/u", "--fullscreen", "--automation", "/tmp/a.sock",
                                 "--screenshot", "/tmp/s.png", "--screenshot-delay", "1.5", "--link-watchdog", "3", "--keep-machine-clock",
                                 "--report-first-paint" },
        error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->port, "/tmp/link");
    EXPECT_EQ(all->root, "/tmp/r");
    EXPECT_EQ(all->usb, "/tmp/u");
    EXPECT_TRUE(all->fullscreen);
    EXPECT_EQ(all->automation_socket, "/tmp/a.sock");
    EXPECT_EQ(all->screenshot, "/tmp/s.png");
    // The delay is given in seconds and kept in milliseconds: 1.5 becomes 1500.
    EXPECT_EQ(all->screenshot_delay_ms, 1500);
    EXPECT_EQ(all->link_watchdog_seconds, 3u);
    EXPECT_TRUE(all->report_first_paint);
    EXPECT_FALSE(none->report_first_paint);
    EXPECT_EQ(none->link_watchdog_seconds, 10u);
    EXPECT_TRUE(all->keep_machine_clock);
    EXPECT_FALSE(none->keep_machine_clock);
}

TEST(Options, TheRemoteView)
{
    struct Case {
        std::vector<std::string> args;
        std::string address;
        unsigned port;
    };
    const Case cases[] = {
        { { "--web", "8080" }, "127.0.0.1", 8080 },
        { { "--web", "0.0.0.0:80" }, "0.0.0.0", 80 },
        { { "--web", "[::1]:0" }, "::1", 0 },
        { { "--web", "192.168.1.20:8443", "--web-cert", "c.pem", "--web-key", "k.pem" }, "192.168.1.20", 8443 },
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = parse_options(c.args, error);
        ASSERT_TRUE(o && o->web) << c.args[1] << ": " << error;
        EXPECT_EQ(o->web->address, c.address);
        EXPECT_EQ(o->web->port, c.port);
    }
    std::string error;
    // Asking to set the web password does not turn the web view on.
    auto o = parse_options({ "--set-web-password", "--root", "/r" }, error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->set_web_password);
    EXPECT_FALSE(o->web) << "off unless asked for";

    // --web-name may repeat, and the names are kept in the order given.
    o = parse_options({ "--web", "0.0.0.0:8080", "--web-name", "dryer.farm.lan", "--web-name", "dryer" }, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->web_names, (std::vector<std::string> { "dryer.farm.lan", "dryer" }));
}

TEST(Options, PublishingToABroker)
{
    std::string error;
    auto o = parse_options({ "--mqtt", "mqtts://broker.farm", "--mqtt-ca", "ca.pem", "--dryer-id", "north_1", "--mqtt-prefix", "farm/halcyr",
                               "--mqtt-discovery" },
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->mqtt_url, "mqtts://broker.farm");
    EXPECT_EQ(o->mqtt_ca, "ca.pem");
    EXPECT_EQ(o->dryer_id, "north_1");
    EXPECT_EQ(o->mqtt_prefix, "farm/halcyr");
    EXPECT_TRUE(o->mqtt_discovery);

    // Without --dryer-id the host name names the dryer, when it can.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    o = parse_options({ "--mqtt", "mqtt://broker" }, error);
    // A host name that is a valid dryer id becomes the id, with prefix halcyr and discovery off;
    // otherwise the parse fails and the error names --dryer-id.
    if (halcyr::mqtt::valid_dryer_id(host)) {
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->dryer_id, host);
        EXPECT_EQ(o->mqtt_prefix, "halcyr");
        EXPECT_FALSE(o->mqtt_discovery);
    } else {
        EXPECT_FALSE(o);
        EXPECT_NE(error.find("--dryer-id"), std::string::npos) << error;
    }
    o = parse_options({}, error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->mqtt_url.empty()) << "off unless asked for";
}

TEST(Options, BadArgumentsAreRefusedWithAReason)
{
    // Refused: options missing their values, unknown flags, bad or empty numbers, a zero,
    // fractional or overflowing watchdog, web ports or addresses out of form, half a certificate
    // pair, web or broker options without --web or --mqtt, a scheme other than mqtt, dryer ids
    // with a slash, space or nothing, a prefix holding a wildcard, and a CA with a plain mqtt URL.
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
        { "--web" },
        { "--web", "65536" },
        { "--web", "farm:8080" },
        { "--web", "8080x" },
        { "--web", "1.2.3:80" },
        { "--web", "8080", "--web-cert", "c.pem" },
        { "--web-cert", "c.pem", "--web-key", "k.pem" },
        { "--mqtt" },
        { "--mqtt", "tcp://broker" },
        { "--mqtt", "mqtt://broker:99999" },
        { "--mqtt", "mqtt://b", "--dryer-id", "north/1" },
        { "--mqtt", "mqtt://b", "--dryer-id", "north 1" },
        { "--mqtt", "mqtt://b", "--dryer-id", "" },
        { "--mqtt", "mqtt://b", "--dryer-id", "n1", "--mqtt-prefix", "a/+/b" },
        { "--mqtt", "mqtt://b", "--dryer-id", "n1", "--mqtt-ca", "ca.pem" },
        { "--dryer-id", "n1" },
        { "--mqtt-discovery" },
        { "--web-name", "dryer.farm.lan" },
        { "--web", "8080", "--web-name" },
    };
    for (const auto& args : bad) {
        std::string error;
        // Each refusal must come with a reason; the message shows the first argument so a failing
        // case can be found.
        EXPECT_FALSE(parse_options(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}
}
