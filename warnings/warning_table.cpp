/*
 * Builds, on first use, a 16 by 30 table of warning display texts indexed by node id and then
 * warning id, each prefixed with its hexadecimal code. warning_text looks a pair up and falls back
 * to its code plus "UNKNOWN WARNING". build_table fills each row from a fixed list whose positions
 * are the warning ids. All fan/heaters share one list with '@' replaced by the unit number. Slots
 * no list reaches stay empty strings, and lookups treat them as unknown.
 */
#include "warnings/warning_table.h"

#include "common/nodes.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace halcyr::warnings {

namespace {

using Table = std::array<std::array<std::string, kWarningSlots>, kWarningNodes>;

// A text's position in each of these lists is its warning id; reordering entries changes which
// text a board code shows.
constexpr std::string_view kDisplayIo[] = {
    "BEGIN DISPLAY I/O ERROR",
    "DISPLAY I/O NETWORK CONNECTION FAILED",
    "NETWORK CABLE FAILED BETWEEN F/H #4 AND F/H #5",
    "NETWORK CABLE FAILED BETWEEN F/H #3 AND F/H #4",
    "NETWORK CABLE FAILED BETWEEN F/H #2 AND F/H #3",
    "NETWORK CABLE FAILED BETWEEN F/H #1 AND F/H #2",
    "NETWORK CABLE FAILED BETWEEN MAIN IO AND F/H #1",
    "NETWORK CABLE FAILED BETWEEN MC AND MAIN IO",
    "LOST COMMUNICATIONS TO DISPLAY IO",
    "DRYER SELECTION IS INVALID",
    "STAGED BATCH DRY AND COOL SHUTDOWN",
};

// The twenty warnings every fan/heater raises; '@' stands for its number 1..6.
constexpr std::string_view kFanHeater[] = {
    "BEGIN FAN/HEATER #@ WARNINGS",
    "FAN #@ MOTOR OVERLOAD",
    "BURNER #@ HOUSING TEMP HI LIMIT",
    "BURNER #@ VAPOR TEMP HI LIMIT",
    "BURNER #@ PLENUM OVERHEAT",
    "BURNER #@ GRAIN OVERHEAT",
    "BURNER #@ GAS PRESSURE HI LIMIT",
    "FAN #@ LOST AIRFLOW",
    "FAN #@ NO AIRFLOW",
    "BURNER #@ IGNITION FAILURE",
    "BURNER #@ LOST FLAME DETECTION",
    "BURNER #@ PLENUM OVERHEAT (THERMISTOR)",
    "BURNER #@ GRAIN OVERHEAT (THERMISTOR)",
    "PLENUM #@ TEMPERATURE SENSOR SHORTED",
    "PLENUM #@ TEMPERATURE SENSOR OPEN",
    "GRAIN #@ TEMPERATURE SENSOR SHORTED",
    "GRAIN #@ TEMPERATURE SENSOR OPEN",
    "FAN #@ CONTACTOR DID NOT CLOSE",
    "FAN #@ HAD AIRLFOW BEFORE FAN POWER",
    "FAN #@ NETWORK CONNECTION FAILED",
};
// Only Fan/Heater #1 has a gas pressure low limit input.
constexpr std::string_view kFanHeater1Extra = "J4-02 GAS PRESSURE LOW LIMIT";

constexpr std::string_view kMainIo[] = {
    "BEGIN MAIN I/O WARNINGS",
    "MAIN I/O - PRIMARY UNLOAD MOTOR OVERLOAD",
    "MAIN I/O - PRIMARY LOAD MOTOR OVERLOAD",
    "MAIN I/O - AUXILIARY UNLOAD MOTOR OVERLOAD",
    "MAIN I/O - AUXILIARY LOAD MOTOR OVERLOAD",
    "MAIN I/O - REAR DISCHARGE DOOR OPENED",
    "MAIN I/O - AIR SYSTEM FAILURE",
    "MAIN I/O - J2-03 - HARDWARE SAFETY SYSTEM FAILED",
    "MAIN I/O - OUT OF GRAIN TIMER EXPIRED",
    "MAIN I/O - NETWORK CONNECTION FAILED",
    "MAIN I/O FUSE BLOWN ON J6-03 (PRI-UNLOAD)",
    "MAIN I/O FUSE BLOWN ON J6-05 (PRI-LOAD)",
    "MAIN I/O FUSE BLOWN ON J6-07 (AUX-UNLOAD)",
    "MAIN I/O FUSE BLOWN ON J6-09 (AUX-LOAD)",
    "MAIN I/O FUSE BLOWN ON J7-01 (MAIN GAS VALVE)",
    "MAIN I/O FUSE BLOWN ON J6-03 (METER ROLL DRIVE)",
    "MAIN I/O FUSE BLOWN ON J6-05 (METER ROLL REVERSE)",
    "MAIN I/O FUSE BLOWN ON J6-07 (EXTRA #1)",
    "MAIN I/O FUSE BLOWN ON J6-09 (EXTRA #2)",
    "MAIN I/O METERING ROLL DRIVE FAILURE",
    "MAIN I/O USER SAFETY 1 OPEN",
    "MAIN I/O VALVE PROVING SYSTEM FAILURE",
    "MAIN I/O J2-04 - USER SAFETY 2 OPEN",
    "MAIN I/O J2-05 - USER SAFETY 3 OPEN",
    "MAIN I/O J2-02 - METERING ROLL DRIVE FAILURE (VFD)",
    "MAIN I/O CYCLED SAMPLER BLOWER OVERLOAD",
};

constexpr std::string_view kMoistureControl[] = {
    "BEGIN MOISTURE CONTROL WARNINGS",
    "MC - NETWORK CONNECTION FAILED",
    "MAX DRYING TIME EXCEEDED",
    "MAX GRAIN TEMPERATURE EXCEEDED",
};

// Example: node 14, warning 5, "MAIN I/O - REAR DISCHARGE DOOR OPENED" gives "0E05 - MAIN I/O -
// REAR DISCHARGE DOOR OPENED".
std::string with_code(unsigned node_id, unsigned warning_id, std::string_view text)
{
    return warning_code(node_id, warning_id) + " - " + std::string(text);
}

template<std::size_t N>
void fill(Table& table, unsigned node_id, const std::string_view (&texts)[N])
{
    // A list longer than a row fails to compile instead of writing past the row.
    static_assert(N <= kWarningSlots);
    for (unsigned id = 0; id < N; ++id)
        table[node_id][id] = with_code(node_id, id, texts[id]);
}

Table build_table()
{
    Table t;
    // The kNone row holds a single text with no code prefix.
    t[node::kNone][0] = "PLACE HOLDER MESSAGE";
    fill(t, node::kDisplayIo, kDisplayIo);
    for (unsigned n = node::kFirstFanHeater; n <= node::kLastFanHeater; ++n) {
        // A single character, so the substitution is correct only for unit numbers 0..9.
        const char number = static_cast<char>('0' + node_unit_number(n));
        for (unsigned id = 0; id < std::size(kFanHeater); ++id) {
            std::string text(kFanHeater[id]);
            for (char& c : text)
                if (c == '@')
                    c = number;
            t[n][id] = with_code(n, id, text);
        }
    }
    // This text goes in slot 20, just after the shared list and on the first fan/heater only. Slot
    // 20 of any other fan/heater stays empty and reads as an unknown warning.
    t[node::kFirstFanHeater][std::size(kFanHeater)] = with_code(node::kFirstFanHeater, std::size(kFanHeater), kFanHeater1Extra);
    // Interface nodes get only their slot 0 heading; every other slot of these rows stays empty.
    for (unsigned n = node::kFirstFanHeaterInterface; n <= node::kLastFanHeaterInterface; ++n)
        t[n][0] = with_code(n, 0, "BEGIN FH #" + std::to_string(node_unit_number(n)) + " INTERFACE WARNINGS");
    fill(t, node::kMainIo, kMainIo);
    fill(t, node::kMoistureControl, kMoistureControl);
    return t;
}

const Table& table()
{
    // Built by the first call, then shared by every later lookup; C++ initialises a function-local
    // static once, even with concurrent first calls.
    static const Table s_table = build_table();
    return s_table;
}

}

std::string warning_code(unsigned node_id, unsigned warning_id)
{
    char buffer[24];
    // Each field is at least two hex digits: node 14 and warning 5 give "0E05". Values above 255
    // print more digits, which the buffer still holds.
    std::snprintf(buffer, sizeof buffer, "%02X%02X", node_id, warning_id);
    return buffer;
}

std::string warning_text(unsigned node_id, unsigned warning_id)
{
    // The range check comes first, so the table is indexed only inside its 16 by 30 bounds. Node
    // 14 with warning 40 falls through to "0E28 - UNKNOWN WARNING".
    if (in_warning_table(node_id, warning_id) && !table()[node_id][warning_id].empty())
        return table()[node_id][warning_id];
    return with_code(node_id, warning_id, "UNKNOWN WARNING");
}

}
