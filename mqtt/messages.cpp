/*
 * Builds the MQTT payloads for the dryer: the status object taken from the board's status image,
 * one object per warning row and per change-journal row, and discovery config messages that
 * describe sensors reading the status topic. status_members returns bare members so that
 * status_json can put panel_time first. Temperature keys carry a _C or _F suffix from the unit
 * setting. Discovery must be built with the same metric flag and plenum count, so that its value
 * templates name keys the status really holds.
 */
#include "mqtt/messages.h"

#include "export/table_writer.h"
#include "export/text_utf8.h"
#include "mqtt/json.h"
#include "status/format.h"
#include "status/status_bar.h"
#include "status/system_picture.h"
#include "warnings/change_journal_store.h"
#include "warnings/warning_table.h"

namespace halcyr::mqtt {

namespace {

// Example: component "sensor", id "7" and object "grain_temp" give
// "homeassistant/sensor/7/grain_temp/config".
std::string config_topic(const char* component, const std::string& id, const std::string& object)
{
    return "homeassistant/" + std::string(component) + "/" + id + "/" + object + "/config";
}

std::string plenum_object(int n) { return "plenum_" + std::to_string(n) + "_temp"; }

const char* temperature_suffix(bool metric) { return metric ? "_C" : "_F"; }

// key("grain_temp", true) gives "grain_temp_C"; the status keys and the discovery templates both
// take their suffix from temperature_suffix.
std::string key(const std::string& name, bool metric) { return name + temperature_suffix(metric); }

// An empty time string is published as JSON null rather than as "".
void time_or_null(JsonObject& o, const char* name, const std::string& time)
{
    if (time.empty())
        o.null(name);
    else
        o.text(name, time);
}

}

std::string status_members(const link::StatusImage& image, bool link_up)
{
    const bool metric = image.metric_units();
    JsonObject o;
    o.text("link", link_up ? "up" : "lost");
    o.boolean("running", image.bit(link::offset::dryer_flags, 6));
    o.text("state", status::status_bar_message(image, metric).text);
    // Staged batch is tested before continuous flow; when neither flag is set the mode reads
    // "unknown".
    o.text("drying_mode", image.staged_batch() ? "staged batch" : image.continuous_flow() ? "continuous flow" : "unknown");
    o.number("moisture_scheme", image.mc_scheme_number());
    o.text("moisture_control", status::mode_name(image));
    o.text("temperature_unit", metric ? "C" : "F");
    o.tenths("incoming_moisture_pct", image.incoming_moisture());
    o.tenths("outgoing_moisture_pct", image.discharge_moisture());
    o.tenths("moisture_setpoint_pct", image.moisture_setpoint());
    // Temperatures go out as whole numbers from display_temperature, while the moisture values are
    // tenths printed as decimals, for example 155 -> 15.5.
    o.number(key("grain_temp", metric), status::display_temperature(image.selected_grain_temp(), metric));
    o.number(key("grain_temp_setpoint", metric), status::display_temperature(image.grain_temp_setpoint(), metric));
    // One temperature and setpoint pair per fan heater, numbered from 1: a count of 2 in
    // Fahrenheit gives plenum_1_temp_F, plenum_1_setpoint_F, plenum_2_temp_F and
    // plenum_2_setpoint_F.
    for (int n = 1; n <= image.fan_heater_count(); ++n) {
        const std::string plenum = "plenum_" + std::to_string(n);
        o.number(key(plenum + "_temp", metric), status::display_temperature(image.plenum_temperature(n), metric));
        o.number(key(plenum + "_setpoint", metric), status::display_temperature(image.plenum_setpoint(n), metric));
    }
    // Hundredths on a KV series dryer, else tenths, as the screen shows it.
    if (image.kv_series())
        o.hundredths("meter_roll_speed_rpm", image.meter_roll_speed());
    else
        o.tenths("meter_roll_speed_rpm", image.meter_roll_speed());
    // With no warning both keys are still sent, as null, and the warning sensor's template then
    // shows 'none'.
    if (image.warning_present()) {
        o.text("warning_code", warnings::warning_code(image.warning_node_id(), image.warning_id()));
        o.text("warning_text", exporter::text_as_utf8(warnings::warning_text(image.warning_node_id(), image.warning_id())));
    } else {
        o.null("warning_code");
        o.null("warning_text");
    }
    // For {"link":"up"} this returns "link":"up".
    std::string members = o.str();
    // Without its braces, to go on after the clock.
    return members.substr(1, members.size() - 2);
}

std::string status_json(const std::string& members, const std::string& panel_time)
{
    std::string out = "{\"panel_time\":";
    exporter::append_json_string(out, panel_time);
    // Empty members leave just the panel_time member, with no stray comma.
    if (!members.empty())
        out += "," + members;
    return out + "}";
}

std::string warning_json(std::int64_t sequence, const WarningRow& row)
{
    JsonObject o;
    o.number("seq", sequence);
    o.number("node_id", row.node_id);
    o.text("node", exporter::text_as_utf8(row.node_name));
    // Only the low byte of each id goes into the code, while node_id itself is published whole.
    o.text("code", warnings::warning_code(static_cast<unsigned>(row.node_id) & 0xFF, static_cast<unsigned>(row.warning_id) & 0xFF));
    o.text("text", exporter::text_as_utf8(row.text));
    o.text("time", row.time);
    return o.str();
}

std::string journal_json(std::int64_t sequence, const JournalRow& row)
{
    // The id is cut to 16 bits only to format the before and requested values; parameter_id is
    // published as stored.
    const auto id = static_cast<std::uint16_t>(row.parameter_id);
    JsonObject o;
    o.number("seq", sequence);
    o.text("parameter", exporter::text_as_utf8(row.parameter));
    o.number("parameter_id", row.parameter_id);
    o.text("before", warnings::journal_value_text(id, row.before));
    o.text("requested", warnings::journal_value_text(id, row.requested));
    o.text("outcome", exporter::text_as_utf8(row.outcome));
    time_or_null(o, "requested_at", row.requested_at);
    time_or_null(o, "first_sent_at", row.first_sent_at);
    time_or_null(o, "confirmed_at", row.confirmed_at);
    time_or_null(o, "link_lost_at", row.link_lost_at);
    time_or_null(o, "ended_at", row.ended_at);
    return o.str();
}

std::vector<Message> discovery_messages(const Topics& topics, bool metric_units, int plenum_count)
{
    const std::string& id = topics.dryer_id();
    // The device block is built once and embedded raw in every entity, so each entity names the
    // same device, identified by the dryer id.
    JsonObject device;
    device.raw("identifiers", "[\"halcyr_" + id + "\"]");
    device.text("name", "Grain dryer " + id);
    device.text("manufacturer", "Halcyr");
    device.text("model", "Dryer panel");
    const std::string device_json = device.str();
    const std::string unit = metric_units ? "\u00B0C" : "\u00B0F";

    std::vector<Message> out;
    // Every entity reads the one status topic through a value template, and its unique_id and
    // object_id both come from the dryer id and the object name. Availability follows the online
    // topic with the payloads "true" and "false". Binary sensors get the payloads ON and OFF,
    // which their templates produce.
    auto entity = [&](const char* component, const std::string& object, const std::string& name, const std::string& value, const char* unit_text,
                      const char* device_class, bool binary) {
        JsonObject o;
        o.text("name", name);
        o.text("unique_id", "halcyr_" + id + "_" + object);
        o.text("object_id", "halcyr_" + id + "_" + object);
        o.text("state_topic", topics.status());
        o.text("value_template", "{{ " + value + " }}");
        if (binary) {
            o.text("payload_on", "ON");
            o.text("payload_off", "OFF");
        }
        if (unit_text)
            o.text("unit_of_measurement", unit_text);
        if (device_class)
            o.text("device_class", device_class);
        o.text("availability_topic", topics.online());
        o.text("payload_available", "true");
        o.text("payload_not_available", "false");
        o.raw("device", device_json);
        out.push_back({ config_topic(component, id, object), o.str() });
    };
    const std::string t = temperature_suffix(metric_units);
    entity("sensor", "incoming_moisture", "Incoming moisture", "value_json.incoming_moisture_pct", "%", "moisture", false);
    entity("sensor", "outgoing_moisture", "Outgoing moisture", "value_json.outgoing_moisture_pct", "%", "moisture", false);
    entity("sensor", "grain_temp", "Grain temperature", "value_json.grain_temp" + t, unit.c_str(), "temperature", false);
    // plenum_object names the object here and in plenum_discovery_topics, so a range given there
    // covers exactly these sensors' topics.
    for (int n = 1; n <= plenum_count; ++n) {
        entity("sensor", plenum_object(n), "Plenum " + std::to_string(n) + " temperature", "value_json." + plenum_object(n) + t, unit.c_str(),
            "temperature", false);
    }
    entity("binary_sensor", "running", "Running", "'ON' if value_json.running else 'OFF'", nullptr, "running", true);
    entity("binary_sensor", "link", "Link", "'ON' if value_json.link == 'up' else 'OFF'", nullptr, "connectivity", true);
    entity("sensor", "warning", "Active warning", "value_json.warning_text if value_json.warning_text else 'none'", nullptr, nullptr, false);
    return out;
}

std::vector<std::string> plenum_discovery_topics(const Topics& topics, int first, int last)
{
    std::vector<std::string> out;
    // first 3 and last 4 give the config topics of plenum_3_temp and plenum_4_temp; a first above
    // last gives none.
    for (int n = first; n <= last; ++n)
        out.push_back(config_topic("sensor", topics.dryer_id(), plenum_object(n)));
    return out;
}

}
