#pragma once

#include "sim/fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halcyr::sim {

enum class CommandKind : std::uint8_t {
    Set,
    Get,
    Hold,
    Release,
    Warning,
    ClearWarning,
    Start,
    Stop,
    UnloadStart,
    UnloadStop,
    Mode,
    CoolDown,
    EmergencyCooling,
    SamplerFault,
    LinkDown,
    Corrupt,
    Short,
    KnobPush,
    Knob,
    Defaults,
    Config,
    Speed,
    Dump,
    Clock,
    Stats,
    Frames,
    Help,
    Quit,
};

enum class ConfigKey : std::uint8_t {
    Fans,       // value: fan_heater_index
    Modules,    // value: module_index
    Kv,         // on
    Scheme,     // value: bits 0-2 of mc_scheme
    Auto,       // on: bit 7 of mc_scheme
    Length,     // value: dryer_length_index
    Fuel,       // value: fuel_type
    Load,       // value: load_system
    DualPlenum, // on: bit 1 of option_flags
    Units,      // on: SI units, bit 7 of user_settings
};

// One parsed control command. Which members matter depends on the kind;
// values are already checked and converted to what goes into the image.
struct Command {
    CommandKind kind = CommandKind::Help;
    FieldTarget target;     // set, get, hold, release
    bool all = false;       // release all
    std::int64_t value = 0; // set and hold value; warning node; mode; unload switch position;
                            // corrupt, short and frames count; knob steps; config value
    std::int64_t id = 0;    // warning id
    double seconds = 0;     // link-down time; speed factor
    bool on = false;        // emergency-cooling, defaults, config switches; knob: turned right
    ConfigKey key = ConfigKey::Fans;
};

struct ParsedCommand {
    std::optional<Command> command; // nullopt: see error
    std::string error;
};

// Parses one command line (without its newline). Blank lines and comments
// are not commands: check is_blank_line() first.
ParsedCommand parse_command(std::string_view line);

bool is_blank_line(std::string_view line);

// The one-line answer to `help`.
std::string help_reply();

// The command list for --help, one command per line.
std::string command_help();

constexpr double kMaxSpeed = 1000;

}
