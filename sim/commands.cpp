/*
 * Turns one line of the simulator's command language into a Command, or into an error text that
 * names the usage, and holds the two help texts. parse_command splits the line into words and
 * tests the first word against each verb in turn. Each verb checks its own argument count and
 * ranges; field names and values go to resolve_target and parse_value, and config lines to
 * parse_config. is_blank_line picks out the lines that are whitespace or comments. The help texts
 * are plain strings and must be changed by hand whenever a verb or the board's behaviour changes.
 */
#include "sim/commands.h"

#include <array>
#include <vector>

namespace halcyr::sim {

namespace {

// Every result built here is either a command with an empty error or no command with an error
// text.
ParsedCommand fail(std::string error) { return { std::nullopt, std::move(error) }; }
ParsedCommand ok(Command c) { return { c, {} }; }

// Only the exact lowercase words: "On" or "1" gives nullopt and so the verb's usage error.
std::optional<bool> on_off(std::string_view word)
{
    if (word == "on")
        return true;
    if (word == "off")
        return false;
    return std::nullopt;
}

// A name from a fixed list, as its index.
template <std::size_t N>
std::optional<std::int64_t> pick(std::string_view word, const std::array<std::string_view, N>& names)
{
    // Returns the first matching name's index, and that index is the value the command carries:
    // "vapor" in kFuels gives 2.
    for (std::size_t i = 0; i < N; ++i)
        if (word == names[i])
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

// Lists the names for an error text, joined by |: kLoadSystems gives "end|center|dual".
template <std::size_t N>
std::string choices(const std::array<std::string_view, N>& names)
{
    std::string s;
    for (std::string_view n : names)
        s += (s.empty() ? "" : "|") + std::string(n);
    return s;
}

// Each word's index is the fuel_type or load_system value the command carries, so the order of the
// words matters.
constexpr std::array<std::string_view, 4> kFuels { "lp", "natural-gas", "vapor", "diesel" };
constexpr std::array<std::string_view, 3> kLoadSystems { "end", "center", "dual" };
// config fans and config length carry a position in these lists, not the number typed: 6 fans is
// carried as 4 and 34 feet as 11. A number not listed, such as 5 fans or 30 feet, is refused.
constexpr std::array<int, 5> kFanCounts { 1, 2, 3, 4, 6 };
constexpr std::array<int, 15> kLengths { 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 34, 36, 38, 40 };

ParsedCommand parse_config(const std::vector<std::string_view>& w)
{
    const char* usage = "usage: config fans|modules|kv|scheme|auto|length|fuel|load|dual-plenum|units VALUE";
    // Always exactly three words: config, the setting and its value.
    if (w.size() != 3)
        return fail(usage);
    Command c;
    c.kind = CommandKind::Config;
    std::string_view what = w[1];
    std::string_view arg = w[2];
    // Parsed once for every setting; the word-valued ones ignore it, and a nullopt here fails the
    // numeric checks below.
    auto number = parse_integer(arg);

    // Shared by kv, auto and dual-plenum: the value must be on or off and goes into c.on.
    auto switch_key = [&](ConfigKey key) -> ParsedCommand {
        auto on = on_off(arg);
        if (!on)
            return fail("config " + std::string(what) + " takes on or off");
        c.key = key;
        c.on = *on;
        return ok(c);
    };

    if (what == "fans") {
        for (std::size_t i = 0; i < kFanCounts.size(); ++i) {
            if (number && *number == kFanCounts[i]) {
                c.key = ConfigKey::Fans;
                c.value = static_cast<std::int64_t>(i);
                return ok(c);
            }
        }
        return fail("config fans takes 1, 2, 3, 4 or 6");
    }
    if (what == "modules") {
        if (!number || *number < 1 || *number > 3)
            return fail("config modules takes 1, 2 or 3");
        c.key = ConfigKey::Modules;
        // Modules are carried zero-based: config modules 3 carries 2.
        c.value = *number - 1;
        return ok(c);
    }
    if (what == "scheme") {
        if (!number || *number < 0 || *number > 7)
            return fail("config scheme takes 0..7");
        c.key = ConfigKey::Scheme;
        // The scheme number is carried as typed, 0 to 7.
        c.value = *number;
        return ok(c);
    }
    if (what == "length") {
        for (std::size_t i = 0; i < kLengths.size(); ++i) {
            if (number && *number == kLengths[i]) {
                c.key = ConfigKey::Length;
                c.value = static_cast<std::int64_t>(i);
                return ok(c);
            }
        }
        return fail("config length takes 8, 10, 12, ... 28, 34, 36, 38 or 40 (feet)");
    }
    if (what == "fuel") {
        auto v = pick(arg, kFuels);
        if (!v)
            return fail("config fuel takes " + choices(kFuels));
        c.key = ConfigKey::Fuel;
        c.value = *v;
        return ok(c);
    }
    if (what == "load") {
        auto v = pick(arg, kLoadSystems);
        if (!v)
            return fail("config load takes " + choices(kLoadSystems));
        c.key = ConfigKey::Load;
        c.value = *v;
        return ok(c);
    }
    if (what == "kv")
        return switch_key(ConfigKey::Kv);
    if (what == "auto")
        return switch_key(ConfigKey::Auto);
    if (what == "dual-plenum")
        return switch_key(ConfigKey::DualPlenum);
    if (what == "units") {
        if (arg != "si" && arg != "english")
            return fail("config units takes si or english");
        c.key = ConfigKey::Units;
        // si carries on = true and english false; any other word has already failed.
        c.on = arg == "si";
        return ok(c);
    }
    // An unknown setting name gets the general usage line.
    return fail(usage);
}

// A count argument: absent means 1.
std::optional<std::int64_t> count_arg(const std::vector<std::string_view>& w, std::int64_t absent, std::int64_t max)
{
    // Only the verb gives absent, with no range check. One integer argument within 0..max gives
    // that number; a bad number, a negative one, one above max or extra words give nullopt.
    // Callers add their own lower bounds: unload-start and frames both turn 0 away.
    if (w.size() == 1)
        return absent;
    auto n = parse_integer(w[1]);
    if (w.size() != 2 || !n || *n < 0 || *n > max)
        return std::nullopt;
    return n;
}

}

// A line is blank when only spaces, tabs or carriage returns come before its end or a #: "" and "
// # note" are blank, "set # x" is not.
bool is_blank_line(std::string_view line)
{
    for (char ch : line) {
        if (ch == '#')
            return true;
        if (ch != ' ' && ch != '\t' && ch != '\r')
            return false;
    }
    return true;
}

ParsedCommand parse_command(std::string_view line)
{
    std::vector<std::string_view> w = split_words(line);
    // A line with no words is an error here; only is_blank_line treats it as blank.
    if (w.empty())
        return fail("empty command");
    // Verbs are matched exactly and case-sensitively, in the order below.
    std::string_view verb = w[0];
    Command c;
    std::string error;

    // For the verbs that take no arguments: any extra word gives "VERB takes no arguments".
    auto no_args = [&](CommandKind kind) -> ParsedCommand {
        if (w.size() != 1)
            return fail(std::string(verb) + " takes no arguments");
        c.kind = kind;
        return ok(c);
    };

    // set and hold parse alike and differ only in kind. The value is parsed against the resolved
    // target, so its range and units are the field's.
    if (verb == "set" || verb == "hold") {
        if (w.size() != 3)
            return fail("usage: " + std::string(verb) + " FIELD VALUE");
        // resolve_target and parse_value leave their message in error, and it becomes the reply as
        // it stands.
        auto target = resolve_target(w[1], &error);
        if (!target)
            return fail(error);
        auto value = parse_value(w[2], *target, &error);
        if (!value)
            return fail(error);
        c.kind = verb == "set" ? CommandKind::Set : CommandKind::Hold;
        c.target = *target;
        c.value = *value;
        return ok(c);
    }
    if (verb == "get") {
        // get takes exactly one field and carries no value.
        if (w.size() != 2)
            return fail("usage: get FIELD");
        auto target = resolve_target(w[1], &error);
        if (!target)
            return fail(error);
        c.kind = CommandKind::Get;
        c.target = *target;
        return ok(c);
    }
    if (verb == "release") {
        // release takes one word: all, or a field resolved as for set.
        if (w.size() != 2)
            return fail("usage: release FIELD|all");
        c.kind = CommandKind::Release;
        // all is taken as the keyword before any field lookup, so release all never reaches
        // resolve_target.
        if (w[1] == "all") {
            c.all = true;
            return ok(c);
        }
        auto target = resolve_target(w[1], &error);
        if (!target)
            return fail(error);
        c.target = *target;
        return ok(c);
    }
    if (verb == "warning") {
        // Node and id are carried as given; 0 0, which the help text says clears the warning,
        // passes here like any other pair.
        if (w.size() != 3)
            return fail("usage: warning NODE ID");
        auto node = parse_integer(w[1]);
        auto id = parse_integer(w[2]);
        // Both numbers must be 0..255; the node goes into value and the id into id.
        if (!node || !id || *node < 0 || *node > 255 || *id < 0 || *id > 255)
            return fail("warning takes a node and an id of 0..255");
        c.kind = CommandKind::Warning;
        c.value = *node;
        c.id = *id;
        return ok(c);
    }
    if (verb == "clear-warning")
        return no_args(CommandKind::ClearWarning);
    if (verb == "start")
        return no_args(CommandKind::Start);
    if (verb == "stop")
        return no_args(CommandKind::Stop);
    if (verb == "unload-start") {
        // Default 2 and upper bound 2 come from count_arg, lower bound 1 from here: only 1 or 2
        // pass, and no argument gives 2.
        auto position = count_arg(w, 2, 2);
        if (!position || *position < 1)
            return fail("usage: unload-start [1|2] (the unload switch position, 2 by default)");
        c.kind = CommandKind::UnloadStart;
        c.value = *position;
        return ok(c);
    }
    if (verb == "unload-stop")
        return no_args(CommandKind::UnloadStop);
    if (verb == "mode") {
        // Exactly one of the two words; batch carries 1 and continuous 0.
        if (w.size() != 2 || (w[1] != "continuous" && w[1] != "batch"))
            return fail("usage: mode continuous|batch");
        c.kind = CommandKind::Mode;
        c.value = w[1] == "batch" ? 1 : 0;
        return ok(c);
    }
    if (verb == "cool-down")
        return no_args(CommandKind::CoolDown);
    if (verb == "emergency-cooling" || verb == "defaults" || verb == "sampler-fault") {
        // Exactly one on/off argument; none, two or a wrong word give the usage line.
        auto on = w.size() == 2 ? on_off(w[1]) : std::nullopt;
        if (!on)
            return fail("usage: " + std::string(verb) + " on|off");
        // The three verbs share their parsing and differ in kind only.
        c.kind = verb == "defaults" ? CommandKind::Defaults
            : verb == "sampler-fault" ? CommandKind::SamplerFault
                                      : CommandKind::EmergencyCooling;
        c.on = *on;
        return ok(c);
    }
    if (verb == "link-down") {
        auto seconds = w.size() == 2 ? parse_decimal(w[1]) : std::nullopt;
        // Accepts up to 86400 seconds; 0 is a valid value and, per the usage text, brings the link
        // back.
        if (!seconds || *seconds > 86400)
            return fail("usage: link-down SECONDS (0..86400; 0 brings the link back)");
        c.kind = CommandKind::LinkDown;
        // The seconds go into c.seconds, which also carries the speed factor below.
        c.seconds = *seconds;
        return ok(c);
    }
    if (verb == "corrupt" || verb == "short") {
        // The default of -1 fails the check below, so N is required; 0 passes and cancels.
        auto n = count_arg(w, -1, 1000000);
        if (!n || *n < 0)
            return fail("usage: " + std::string(verb) + " N (the next N replies)");
        c.kind = verb == "corrupt" ? CommandKind::Corrupt : CommandKind::Short;
        // The count goes into c.value, with the same cap for both verbs.
        c.value = *n;
        return ok(c);
    }
    if (verb == "knob-push")
        return no_args(CommandKind::KnobPush);
    if (verb == "knob") {
        // Two or three words, with left or right second; right sets c.on, and the steps default to
        // 1.
        if (w.size() < 2 || w.size() > 3 || (w[1] != "left" && w[1] != "right"))
            return fail("usage: knob left|right [STEPS]");
        std::int64_t steps = 1;
        if (w.size() == 3) {
            auto n = parse_integer(w[2]);
            // Steps outside 1..100 are refused, not clamped.
            if (!n || *n < 1 || *n > 100)
                return fail("knob takes 1..100 steps");
            steps = *n;
        }
        c.kind = CommandKind::Knob;
        c.on = w[1] == "right";
        // c.value holds the step count and c.on the direction.
        c.value = steps;
        return ok(c);
    }
    // The whole word list is passed on, so parse_config sees the verb at w[0].
    if (verb == "config")
        return parse_config(w);
    if (verb == "speed") {
        auto factor = w.size() == 2 ? parse_decimal(w[1]) : std::nullopt;
        // kMaxSpeed bounds the factor; 0 is allowed and freezes the model.
        if (!factor || *factor > kMaxSpeed)
            return fail("usage: speed N (model time runs N times real time, 0..1000; 0 freezes the model)");
        c.kind = CommandKind::Speed;
        // The factor shares c.seconds with link-down.
        c.seconds = *factor;
        return ok(c);
    }
    if (verb == "frames") {
        // No argument gives 10; an argument must be 1 to 1000.
        auto n = count_arg(w, 10, 1000);
        if (!n || *n < 1)
            return fail("usage: frames [N] (the last N frames received, 10 by default)");
        c.kind = CommandKind::Frames;
        c.value = *n;
        return ok(c);
    }
    // The report verbs from dump to quit take no arguments and carry only their kind.
    if (verb == "dump")
        return no_args(CommandKind::Dump);
    if (verb == "clock")
        return no_args(CommandKind::Clock);
    if (verb == "stats")
        return no_args(CommandKind::Stats);
    if (verb == "help")
        return no_args(CommandKind::Help);
    if (verb == "quit")
        return no_args(CommandKind::Quit);
    // Any other first word, including uppercase forms of the verbs, is an unknown command.
    return fail("unknown command \"" + std::string(verb) + "\" (try help)");
}

// The one-line list for help; nothing derives it from the parser, so a new verb must be added here
// by hand.
std::string help_reply()
{
    return "commands: set FIELD VALUE | get FIELD | hold FIELD VALUE | release FIELD|all | warning NODE ID | clear-warning"
           " | start | stop | unload-start [1|2] | unload-stop | mode continuous|batch | cool-down | emergency-cooling on|off"
           " | sampler-fault on|off"
           " | link-down SECONDS | corrupt N | short N | knob-push | knob left|right [STEPS] | defaults on|off"
           " | config fans|modules|kv|scheme|auto|length|fuel|load|dual-plenum|units VALUE | speed N | dump | clock | stats"
           " | frames [N] | help | quit (dryer-sim --help explains them)";
}

// The long text, which also describes what the board and model do with the image bytes. Its board
// notes mirror Board::apply_item and must change with it: 236 and 237 are kept within 165..255 and
// 0..64, and bit 3 of 238 zeroes total_bushels.
std::string command_help()
{
    // Three sections follow: the commands, then what the board does with parameter items by byte
    // offset, then what the dryer model does with the mode, moisture control, hardware, burner and
    // unload settings.
    return R"(Commands (stdin, the control socket and scenario files; one reply line each,
beginning "ok" or "error"; blank lines and lines starting with # get no reply):

  set FIELD VALUE      Write VALUE into the status image once. FIELD is a field
                       name, NAME[n] for an array (fan/heater arrays such as
                       burner_output[1] are numbered 1..6 as the fan/heater, other
                       arrays such as switch_inputs[0] from 0), or a byte offset
                       0..299 (then VALUE is one byte 0..255). VALUE is decimal,
                       negative where the field is signed, or 0xHEX; min:sec fields
                       take seconds or M:SS; tenths fields take tenths (155 = 15.5).
                       The dryer model carries on from the value written.
  get FIELD            Reply "ok VALUE" in the same units.
  hold FIELD VALUE     Like set, and keep the field at VALUE against the model and
                       the panel until released.
  release FIELD|all    End a hold.
  warning NODE ID      Raise a warning (warning_node_id, warning_id). A running
                       dryer shuts down into its cool-down. 0 0 clears it.
  clear-warning        Clear the warning.
  start                The START button: clears a warning and starts the dryer; with
                       a grain overheat warning (id 5 of node 2..7) up, it starts
                       emergency cooling instead.
  stop                 The STOP button: clears a warning or emergency cooling if one
                       is up; otherwise a running dryer cools down for
                       cool_down_timer and a cooling dryer stops at once.
  unload-start [1|2]   Turn the unload switch on: position 2 (UNLOAD 2 SPEED, the
                       moisture control's automatic position, default) or 1. A
                       running continuous-flow dryer unloads.
  unload-stop          Turn the unload switch off; the augers clean out for
                       unload_cleanout_delay.
  mode continuous|batch   drying_mode 0 or 1.
  cool-down            Start a cool-down now.
  emergency-cooling on|off   Fans on, burners off (dryer_flags bit 4).
  sampler-fault on|off The cycled moisture sampler is blocked (sampler_state bit
                       0). With the sampler enabled (sampler_options bit 7) and the
                       dryer running, after the action delay of sampler_options the
                       dryer shuts down (warning 14 25), or with bit 5 set runs on
                       grain temperature 5 speed control (mc_scheme 0x85, the
                       grain temperature of then as setpoint) for the time bits 1-2
                       allow, then shuts down. off ends the fault and the fallback.
  link-down SECONDS    Send no replies for that long; frames are still received,
                       applied and logged. 0 ends it.
  corrupt N            The next N replies carry a wrong CRC (0 cancels).
  short N              The next N replies are 301 bytes long (0 cancels).
  knob-push            Push the metering roll knob: toggles bit 7 of byte 159 and
                       closes the MR PUSH BUTON contact (byte 183 bit 4) briefly.
  knob left|right [STEPS]   Turn the knob: the speed byte 159 selects (160 high,
                       161 medium, 162 low) goes down or up by STEPS (1..100, default
                       1; speeds stay within 0..100), and
                       MR LEFT or MR RIGHT (byte 183 bit 5 or 6) closes briefly.
  defaults on|off      The RESET DEFAULTS switch: dryer_flags bit 5 and the
                       DEFAULTS position (byte 183 bit 3).
  config fans 1|2|3|4|6      fan_heater_index
  config modules 1|2|3       module_index
  config kv on|off           KV SERIES (dryer_type_switch bit 5; PORT bit 7 is
                             cleared with it on and set with it off)
  config scheme 0..7         bits 0-2 of mc_scheme
  config auto on|off         bit 7 of mc_scheme (automatic moisture control)
  config length FEET         dryer_length_index (8 .. 28, 34, 36, 38, 40 feet)
  config fuel lp|natural-gas|vapor|diesel    fuel_type
  config load end|center|dual                load_system
  config dual-plenum on|off  option_flags bit 1
  config units si|english    user_settings bit 7
  speed N              Model time runs N times real time (0..1000, fractions
                       allowed); 0 freezes the model, replies still go out.
  dump                 "ok" and the 300 image bytes as hex.
  clock                "ok YYYY-MM-DD HH:MM", the clock the panel last sent, or
                       "ok none".
  stats                Frames received (requests, idle, reconnect), malformed
                       frames, replies sent, suppressed, corrupted and shortened.
  frames [N]           The last N frames received (10 by default), oldest first,
                       each "SECONDS HEX...", separated by " | ".
  help                 The command list on one line.
  quit                 Stop the simulator.

What the board does with the panel's parameter items: each item is written at
the offset its id names and reported back from then on; items for bytes that
are no parameter are ignored and logged. Besides:
  53 (5 bytes)         the panel clock; kept, shown by clock and dump.
  218/219              bit 5 of byte 219 prints the moisture control summary
                       (logged "printing moisture control summary"); the
                       reply to the request still shows the bit, the next
                       one shows it clear.
  289, 216/217, 203, 202
                       the data logger switch (byte 289 bit 0), printer
                       disabled (byte 217 bit 6), grain type and bin number:
                       taken as sent, each change logged ("data logger on").
  266                  bit 1 saves all settings (not the running timers, the
                       knob block or the command bytes), bit 0 restores them;
                       neither bit is kept. Before any save, a restore brings
                       back the settings the simulator started with.
  238                  bit 3 zeroes total_bushels and holds it at 0 while set;
                       bits 0-1 are the meter rolls output test: 1 drives the
                       running rolls at the maximum output (byte 236), 2 at
                       the minimum (byte 237), 0 ends it (each change logged).
                       The byte is reported as sent.
  49                   bit 5 turns the metering roll sensor failure shutdown
                       off (speed and bushels per hour then read 0); logged.
  236, 237             the metering roll outputs at maximum and minimum speed,
                       kept within 165..255 and 0..64 (changes logged).
  101..106             bit 2 of an installed fan/heater's burner mode disables
                       air switch testing: byte 118 bit 5 reports it in effect,
                       unless byte 148 bit 3 (the airflow test time ran out;
                       set burner_sequence[1] 8) refuses it. Logged.
  159..162             bit 7 of byte 159 (the knob push toggle) stays as the
                       knob left it and bit 6 is cleared.
  157                  in schemes 4 and 5 also the 5 speed setpoint (byte 230).
  3..7, 95..106, 156..158, 163, 206..209, 293
                       the hardware, burner, metering and unload settings:
                       each change logged ("max_unload_rate 85").
  9, 14, 19, 252       a batch timer reload: the running timer goes on from
                       the value sent.

What the dryer model does with the drying mode and moisture control settings:
  8, 257               drying_mode 1 runs staged batches; option_flags bit 1
                       adds the lo-heat stage; bits 4-6 end the dry stage:
                       TIME the dry timer, TEMPERATURE grain_temp_1 at
                       grain_temp_setpoint (both when both are set), MOISTURE
                       discharge_moisture at moisture_setpoint; none: the timer.
  187, 226..230        schemes 4 and 5 with the unload switch at UNLOAD 2 SPEED
                       run the rolls at speed_offset plus the bracketed offset
                       (bytes 228, 229) for the deviation of discharge_moisture
                       (4, tenths) or grain_temp_1 (5, degrees) from its
                       setpoint against the limits (bytes 226, 227), and show
                       the step in mc_speed_step.
  224                  bit 0: the upper (incoming) moisture sensor reads 0;
                       bits 5, 6: a MOISTURE batch dries on 2/3 or 1/2 of the
                       plenum setpoints' rise and takes that much longer; bit 7
                       runs the auto centering cycle.
  266, 274, 277        with bit 5 set, bit 4 shuts a running dryer down with
                       warning 15 3 when a grain temperature passes
                       max_grain_temp, bit 3 with 15 2 when a batch's grain has
                       not reached its setpoint within max_drying_time.
  232..235, 241..244   calibration offsets, added to the sensors' readings.
  50                   the plenum temperature manager: while the unload rate
                       stays at max_unload_rate for the time between steps
                       the plenum setpoints go down a step; off it they come
                       back up a step at a time; off, all at once.
  293                  the cycled sampler: see sampler-fault.

What it does with the hardware, burner and unload settings:
  3, 7                 the fan/heaters that run; the length (or KV model),
                       with the meter roll size switch (byte 183 bit 1), sets
                       what 100 % unloads.
  95..100, 101..106    each burner holds its plenum within the differential;
                       ON / OFF burners (mode 1) go out where HI / LO and AUTO
                       ones drop to low fire.
  163, 206..209        the bushel calibration scales the count; the unload
                       rate limits bound the variable (3) scheme's speed.
  155..158, 187        schemes 1 and 2 running with the unload switch at
                       UNLOAD 2 SPEED choose the running speed: 2 speed high
                       while grain_temp_1 is at its setpoint, else low (off
                       in ON / OFF operation, bit 6); 3 speed by mc_type
                       (5 high, 6 low, 7 normal). UNLOAD 1 SPEED runs normal.
)";
}

}
