#pragma once

#include "platform/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace halcyr::shell {

// Where the remote view listens: --web [ADDRESS:]PORT.
struct WebListen {
    std::string address = "127.0.0.1"; // only this machine unless told otherwise
    unsigned port = 0;                  // 0: any free port
};

struct Options : platform::CommonOptions {
    std::optional<std::string> usb; // the flash card folder
    bool fullscreen = false;
    // Seconds without a good reply before the link counts as lost; shorter
    // only for tests and demos of the link-lost screen.
    unsigned link_watchdog_seconds = 10;
    // Set Time / Date sets only the panel's clock, never the machine's.
    bool keep_machine_clock = false;
    // Read a new remote view password from standard input, store its hash, end.
    bool set_web_password = false;
    std::optional<WebListen> web;
    std::string web_cert; // both given: the remote view serves HTTPS
    std::string web_key;
    // Publishing to an MQTT broker: --mqtt URL and what goes with it.
    std::string mqtt_url;
    std::string mqtt_ca;
    std::string dryer_id; // checked; the host name when not given
    std::string mqtt_prefix = "halcyr";
    bool mqtt_discovery = false;
    // Read the broker's user name and password from standard input, keep them, end.
    bool set_mqtt_password = false;
    // --web-name: host names the remote view also answers to.
    std::vector<std::string> web_names;
};

// Parses the command line (arguments after the program name). On a bad
// argument returns nullopt and says why in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

const char* usage_text();

}
