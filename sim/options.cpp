/*
 * Turns the program's arguments into an Options value or an error message. Line and control
 * options fill string fields, and --pace and --speed set their own fields. Every dryer
 * configuration option is rewritten through kCommandOptions into the text of a start-up command.
 * That text is checked with parse_command at once but kept only as text in startup_commands.
 * --node options likewise become "node add" commands behind a single leading "nodes clear". The
 * first bad option ends parsing, and usage_text returns the help screen with both command help
 * texts appended.
 */
#include "sim/options.h"

#include "platform/command_line.h"
#include "sim/commands.h"
#include "sim/fields.h"
#include "sim/node_network.h"

namespace halcyr::sim {

namespace {

// Options that stand for a start-up command: --fans 3 is "config fans 3".
struct CommandOption {
    // Compared with the option word's name exactly, so each entry holds the leading dashes.
    std::string_view name;
    std::string_view command; // the value is appended, unless the option takes none
    // When false, an inline value on the option is an error rather than being ignored.
    bool takes_value;
};

// Searched by parse_options for any option it does not handle by name. Each entry's command, with
// its value appended, must pass parse_command, so an option accepts exactly the values its command
// accepts.
constexpr CommandOption kCommandOptions[] = {
    { "--fans", "config fans", true },
    { "--modules", "config modules", true },
    { "--scheme", "config scheme", true },
    { "--length", "config length", true },
    { "--fuel", "config fuel", true },
    { "--load", "config load", true },
    { "--mode", "mode", true },
    { "--type-switch", "set dryer_type_switch", true },
    { "--kv", "config kv on", false },
    { "--manual", "config auto off", false },
    { "--dual-plenum", "config dual-plenum on", false },
    { "--si", "config units si", false },
};

}

// Walks args left to right. For string fields and --speed a repeated option means the last one
// wins, while config options and --node add one command each time, in order.
OptionsResult parse_options(std::span<const std::string_view> args)
{
    Options o;
    bool has_node_option = false;
    // Every failure returns no Options, so a caller never gets a half-filled result.
    auto fail = [](std::string why) { return OptionsResult { std::nullopt, std::move(why) }; };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        const platform::OptionWord word = platform::split_option_word(arg);
        const std::string_view name = word.name;
        // Called only in branches for options that take a value, so flags never call option_value.
        auto value = [&] { return platform::option_value(word, args, i); };
        // Shared by the plain string options: a missing or empty value yields an error and leaves
        // the field untouched; otherwise the value is copied into the field.
        auto text_option = [&](std::string& into) -> std::optional<std::string> {
            auto v = value();
            if (!v || v->empty())
                return std::string(name) + " needs a value";
            into = std::string(*v);
            return std::nullopt;
        };

        std::optional<std::string> error;
        // Help only sets a flag and parsing goes on, so an unknown option after --help still
        // fails.
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--pty") {
            error = text_option(o.pty_link);
        } else if (name == "--device") {
            error = text_option(o.device);
        } else if (name == "--control") {
            error = text_option(o.control_socket);
        } else if (name == "--scenario") {
            error = text_option(o.scenario_file);
        } else if (name == "--log-frames") {
            error = text_option(o.log_frames);
        } else if (name == "--state") {
            error = text_option(o.state_file);
        } else if (name == "--node-images") {
            error = text_option(o.node_images);
        } else if (name == "--node") {
            // The first --node replaces the default network.
            auto v = value();
            if (!v || v->empty())
                return fail("--node needs a value");
            // has_node_option makes "nodes clear" appear once, before the first add; two --node
            // options give clear, add, add. The node text itself is not parsed here.
            if (!has_node_option) {
                o.startup_commands.push_back("nodes clear");
                has_node_option = true;
            }
            o.startup_commands.push_back("node add " + std::string(*v));
        } else if (name == "--pace") {
            o.pace = true;
        } else if (name == "--speed") {
            auto v = value();
            // A missing value leaves factor empty and so gives the same error as an unreadable
            // number.
            auto factor = v ? parse_decimal(*v) : std::nullopt;
            // Only the upper bound is tested here; what parse_decimal accepts decides the rest.
            if (!factor || *factor > kMaxSpeed)
                error = "--speed takes a number 0..1000";
            else
                o.speed = *factor;
        } else {
            const CommandOption* match = nullptr;
            for (const CommandOption& c : kCommandOptions)
                if (c.name == name)
                    match = &c;
            // The message quotes the argument as written, not just its name.
            if (!match)
                return fail("unknown option \"" + std::string(arg) + "\"");
            std::string command(match->command);
            // An empty value is not refused here as it is for text options; it is appended and
            // parse_command decides.
            if (match->takes_value) {
                auto v = value();
                if (!v)
                    return fail(std::string(name) + " needs a value");
                command += " " + std::string(*v);
            } else if (word.inline_value) {
                return fail(std::string(name) + " takes no value");
            }
            // Parsed only to validate: the Command is discarded and the text is stored, so a bad
            // value fails during option parsing.
            ParsedCommand parsed = parse_command(command);
            if (!parsed.command)
                return fail(std::string(name) + ": " + parsed.error);
            o.startup_commands.push_back(command);
        }
        // Only text_option and --speed report through error; the other branches return straight
        // away.
        if (error)
            return fail(*error);
    }
    // With --help the line check is skipped, so "--help" alone succeeds.
    if (o.help)
        return { o, {} };
    // Equal emptiness means both or neither were given, so --pty with --device fails, as does
    // giving no line at all.
    if (o.pty_link.empty() == o.device.empty())
        return fail("give exactly one of --pty LINK and --device PATH");
    return { o, {} };
}

// command_help and NodeNetwork::command_help are inserted between the option text and the
// exit-status paragraph.
std::string usage_text()
{
    return R"(Usage: dryer-sim (--pty LINK | --device PATH) [options]

A simulated Display I/O board: answers the panel's poll frames with a live
300-byte status image from a small dryer model.

The line (one of the two is required):
  --pty LINK          Make a pseudo-terminal set to 38400 8E1 raw and a symlink
                      LINK to its slave end (a stale symlink is replaced, any
                      other file is left alone and refused); removed on exit.
                      The panel opens LINK as its serial port.
  --device PATH       Use a real serial port instead.
  --pace              Write replies at the wire speed of 38400 baud 8E1 (about
                      87 ms per reply) instead of all at once.

Control:
  --control PATH      Also take commands on a Unix socket (mode 0600), several
                      clients at once. A stale socket file is replaced.
  --scenario FILE     Run timed commands: lines "at 5s COMMAND", "at 1.5s ...",
                      "at 250ms ...", times from the start; # comments and blank
                      lines allowed. The whole file is checked before start.
  --log-frames FILE   Append one line per good frame received: seconds since the
                      start with milliseconds, then the bytes in hex.
  --state FILE        Keep the settings saved by the panel's SAVE SETTINGS
                      command in FILE as well, and read them back at start.
  --speed N           Model time runs N times faster than real time (0..1000,
                      default 1; 0 freezes the model).

Dryer configuration (the same as the config commands):
  --fans 1|2|3|4|6    fan/heaters (default 2)
  --modules 1|2|3     dryer modules (default 1)
  --length FEET       dryer length (default 20)
  --fuel lp|natural-gas|vapor|diesel        (default lp)
  --load end|center|dual                    load system (default end)
  --mode continuous|batch                   drying mode (default continuous)
  --scheme 0..7       moisture control scheme (default 3, automatic)
  --manual            moisture control not automatic
  --kv                KV series dryer
  --type-switch BYTE  the dryer type DIP switch byte as a whole (default 0x80,
                      PORT; bits AUX 2, AUX 1, COMP, M/C, TOWER, KV SERIES, AF,
                      PORT from bit 0), e.g. 0x90 for a tower dryer
  --dual-plenum       dual plenum option
  --si                SI units selected on the panel

Node network (for the bootloader):
  --node "ADDRESS TYPE [boot N] [version N] [gen G] [invalid] [conflict]"
                      A node the scan reports, as "node add"; the first --node
                      replaces the default network, the others are added.
  --node-images DIR   Write the program each node received to DIR/node-NN.bin
                      (NN its node number) when its link is closed.

  --help              This text.

Commands are read from stdin (end of input does not stop the simulator) and
from the control socket. Replies go to stdout or the socket; messages go to
stderr. SIGINT and SIGTERM stop the simulator cleanly.

)" + command_help() + "\n" + NodeNetwork::command_help() + R"(
Exit status: 0 after quit or a signal, 1 when the line or the socket cannot be
set up or the serial port goes away, 2 for a bad option or file.
)";
}

}
