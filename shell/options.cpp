/*
 * Turns the panel's command-line arguments into an Options value, with usage_text as the matching
 * help. parse_options walks the arguments once. Each is first offered to
 * platform::take_common_option, and only arguments it does not claim are matched against the
 * panel's own flags; options that take a value consume the next argument. Once every argument is
 * read, cross-checks reject options given without the one they depend on, and a missing dryer id
 * is filled from the host name when MQTT is on. Any failure returns nullopt with a one-line reason
 * in `error`, and parse_web_listen splits and checks the --web value.
 */
#include "shell/options.h"

#include "mqtt/names.h"

#include <charconv>

#include <unistd.h>

#include <arpa/inet.h>

namespace halcyr::shell {

const char* usage_text()
{
    return "Usage: HalcyrDryer [options]\n"
           "\n"
           "The operator panel of the grain dryer.\n"
           "\n"
           "  --port PATH           serial device of the Display I/O board (default /dev/ttyS0)\n"
           "  --root DIR            panel root folder holding \"Hard Disk\" (default\n"
           "                        $XDG_DATA_HOME/halcyr-dryer or ~/.local/share/halcyr-dryer)\n"
           "  --usb DIR             folder of the USB flash card (default ROOT/Hard Disk2)\n"
           "  --fullscreen          fill the screen (also on the eglfs and linuxfb platforms)\n"
           "  --automation SOCKET   accept test and demo commands on this Unix socket (mode 0600)\n"
           "  --screenshot FILE     save a PNG of the screen after start-up, then quit\n"
           "  --screenshot-delay S  seconds to wait before the screenshot (default 4)\n"
           "  --report-first-paint  print \"first paint\" once the screen is first drawn\n"
           "  --link-watchdog S     seconds without a reply before the link shows as lost\n"
           "                        (default 10; shorter only for tests and demos)\n"
           "  --keep-machine-clock  Set Time / Date sets only the panel's own clock (kept\n"
           "                        as an offset in the panel settings), never the machine's\n"
           "  --web [ADDRESS:]PORT  serve the read-only remote view (ADDRESS defaults to\n"
           "                        127.0.0.1, this machine only; 0.0.0.0 for the farm's\n"
           "                        network). Needs a password set with --set-web-password.\n"
           "  --web-cert FILE       with --web-key: serve the remote view over HTTPS with this\n"
           "  --web-key FILE        PEM certificate (chain) and unencrypted PEM private key\n"
           "  --web-name NAME       a name the farm's network gives the panel (e.g.\n"
           "                        dryer.farm.lan): the remote view answers to it as to\n"
           "                        its address; may be given more than once\n"
           "  --set-web-password    read a new remote view password from standard input,\n"
           "                        store only its salted hash under the root, and end\n"
           "  --mqtt URL            publish status, warnings and changes to an MQTT broker:\n"
           "                        mqtt://HOST[:PORT] or mqtts://HOST[:PORT]\n"
           "  --mqtt-ca FILE        the CA certificate (PEM) of an mqtts:// broker\n"
           "  --dryer-id NAME       this dryer's name in the topics (letters, digits, - and _;\n"
           "                        default: the machine's host name)\n"
           "  --mqtt-prefix PREFIX  the topics' first levels (default halcyr)\n"
           "  --mqtt-discovery      publish Home Assistant discovery messages\n"
           "  --set-mqtt-password   read the broker's user name and password (one line\n"
           "                        each) from standard input, keep them under the root\n"
           "                        readable by this user only, and end\n"
           "  --help                this text\n"
           "\n"
           "SIGTERM and SIGINT end the panel cleanly. A root where no lock file can be\n"
           "made does not stop the start; settings changes then last for that run only.\n"
           "Set Time / Date sets the machine's clock where the panel may; where it may not\n"
           "the panel keeps its own time apart from the machine's.\n";
}

namespace {

// "8080", "0.0.0.0:8080", "[::1]:8080".
std::optional<WebListen> parse_web_listen(const std::string& text)
{
    // Starting from WebListen's defaults means a bare port such as "8080" keeps the address
    // 127.0.0.1.
    WebListen listen;
    std::string port = text;
    // The last colon splits address from port, so IPv6 works: "[::1]:8080" gives "[::1]" and
    // "8080", and "::1:8080" gives "::1" and "8080".
    if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        std::string address = text.substr(0, colon);
        port = text.substr(colon + 1);
        // Brackets are stripped only when both are present; "[::1" stays as it is and then fails
        // inet_pton.
        if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
            address = address.substr(1, address.size() - 2);
        // Sixteen bytes hold either an IPv4 or an IPv6 address. Only numeric addresses pass, so a
        // host name such as "localhost" is rejected.
        unsigned char binary[16];
        if (inet_pton(AF_INET, address.c_str(), binary) != 1 && inet_pton(AF_INET6, address.c_str(), binary) != 1)
            return std::nullopt;
        listen.address = address;
    }
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), listen.port);
    if (port.empty() || ec != std::errc {} || end != port.data() + port.size() || listen.port > 65535)
        return std::nullopt;
    return listen;
}

}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error)
{
    // Fields not set by an argument keep their defaults from Options. A repeated panel option
    // overwrites the earlier value, except --web-name, which appends.
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Common options come first: Error ends the parse, and Yes means the argument was handled
        // there and is skipped here.
        const platform::OptionTaken taken = platform::take_common_option(args, i, o, error);
        if (taken == platform::OptionTaken::Error)
            return std::nullopt;
        if (taken == platform::OptionTaken::Yes)
            continue;
        const std::string& a = args[i];
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--keep-machine-clock") {
            o.keep_machine_clock = true;
        } else if (a == "--link-watchdog") {
            int seconds = 0;
            // A missing value becomes an empty string, so "--link-watchdog" at the end reports the
            // range message rather than "needs a value".
            const std::string v = i + 1 < args.size() ? args[i + 1] : std::string();
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            // The int parse accepts a sign, so "-5" parses and the lower bound rejects it; "0" and
            // "3601" fail too, and "3600" passes.
            if (v.empty() || ec != std::errc {} || end != v.data() + v.size() || seconds < 1 || seconds > 3600) {
                error = "--link-watchdog takes whole seconds from 1 to 3600";
                return std::nullopt;
            }
            o.link_watchdog_seconds = static_cast<unsigned>(seconds);
            ++i;
        } else if (a == "--mqtt-discovery") {
            o.mqtt_discovery = true;
        } else if (a == "--set-mqtt-password") {
            o.set_mqtt_password = true;
        } else if (a == "--mqtt" || a == "--mqtt-ca" || a == "--dryer-id" || a == "--mqtt-prefix") {
            // An empty next argument counts as missing, but one starting with -- is taken as the
            // value: "--mqtt-ca --help" stores "--help" as the CA path.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            const std::string& v = args[++i];
            if (a == "--mqtt") {
                if (!mqtt::parse_broker_url(v)) {
                    error = "--mqtt takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not \"" + v + "\"";
                    return std::nullopt;
                }
                // The URL is kept as typed; parse_broker_url's result serves only as the check.
                o.mqtt_url = v;
            } else if (a == "--mqtt-ca") {
                o.mqtt_ca = v;
            } else if (a == "--dryer-id") {
                if (!mqtt::valid_dryer_id(v)) {
                    error = "--dryer-id takes 1 to 64 letters, digits, - and _, not \"" + v + "\"";
                    return std::nullopt;
                }
                o.dryer_id = v;
            } else {
                if (!mqtt::valid_prefix(v)) {
                    error = "--mqtt-prefix takes levels of letters, digits, - and _ joined by /, not \"" + v + "\"";
                    return std::nullopt;
                }
                o.mqtt_prefix = v;
            }
        } else if (a == "--set-web-password") {
            o.set_web_password = true;
        } else if (a == "--web" || a == "--web-cert" || a == "--web-key" || a == "--web-name") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            const std::string& v = args[++i];
            if (a == "--web-cert") {
                o.web_cert = v;
            } else if (a == "--web-key") {
                o.web_key = v;
            } else if (a == "--web-name") {
                o.web_names.push_back(v);
            } else if (!(o.web = parse_web_listen(v))) {
                error = "--web takes [ADDRESS:]PORT, e.g. 8080 or 0.0.0.0:8080, with a port from 0 to 65535";
                return std::nullopt;
            }
        } else if (a == "--usb") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            o.usb = args[++i];
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    // The cross-checks run only after the loop, so option order does not matter: "--web-cert c
    // --web 8080 --web-key k" passes. Giving only one of cert and key fails here.
    if (o.web_cert.empty() != o.web_key.empty()) {
        error = "--web-cert and --web-key go together";
        return std::nullopt;
    }
    if (!o.web_cert.empty() && !o.web) {
        error = "--web-cert and --web-key need --web";
        return std::nullopt;
    }
    // Without --mqtt the URL is empty and fails the prefix test too, so --mqtt-ca alone gets this
    // message rather than a "needs --mqtt" one.
    if (!o.mqtt_ca.empty() && !o.mqtt_url.starts_with("mqtts://")) {
        error = "--mqtt-ca needs --mqtt mqtts://...";
        return std::nullopt;
    }
    if ((o.mqtt_discovery || !o.dryer_id.empty()) && o.mqtt_url.empty()) {
        // When both --mqtt-discovery and --dryer-id lack --mqtt, only --mqtt-discovery is named.
        error = std::string(o.mqtt_discovery ? "--mqtt-discovery" : "--dryer-id") + " needs --mqtt";
        return std::nullopt;
    }
    // The host name default applies only when MQTT is on and no --dryer-id was given. It is
    // checked with the same rule as a typed id, and a host name that fails it stops the start
    // rather than being altered.
    if (!o.mqtt_url.empty() && o.dryer_id.empty()) {
        // The buffer starts zeroed and gethostname gets one byte less, so the last byte stays zero
        // and the name is terminated even when truncated.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        if (!mqtt::valid_dryer_id(host)) {
            error = "the host name \"" + std::string(host) + "\" cannot name this dryer in MQTT topics (letters, digits, - and _ only): give --dryer-id NAME";
            return std::nullopt;
        }
        o.dryer_id = host;
    }
    if (!o.web_names.empty() && !o.web) {
        error = "--web-name needs --web";
        return std::nullopt;
    }
    return o;
}

}
