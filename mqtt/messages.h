#pragma once

#include "link/status_image.h"
#include "mqtt/names.h"
#include "mqtt/store_rows.h"

#include <cstdint>
#include <string>
#include <vector>

// The payloads a panel publishes, as JSON. Numbers are JSON numbers in the
// units the panel shows, the unit in the key: "grain_temp_F" or
// "grain_temp_C", "incoming_moisture_pct".
namespace halcyr::mqtt {

// The home screen's values without the clock, so that a change can be told
// from the clock's tick; status_json() adds the clock.
std::string status_members(const link::StatusImage& image, bool link_up);
std::string status_json(const std::string& members, const std::string& panel_time);

std::string warning_json(std::int64_t sequence, const WarningRow& row);
std::string journal_json(std::int64_t sequence, const JournalRow& row);

// Home Assistant's discovery: one retained config message per entity of
// the dryer, all reading the status topic, available while `online` is true.
struct Message {
    std::string topic;
    std::string payload;
};
std::vector<Message> discovery_messages(const Topics& topics, bool metric_units, int plenum_count);
// The config topics of plenums first..last, to clear those a dryer does not have.
std::vector<std::string> plenum_discovery_topics(const Topics& topics, int first, int last);

}
