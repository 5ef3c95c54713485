#include "remote/panel_content.h"

#include "export/export_options.h"
#include "export/export_run.h"
#include "status/format.h"
#include "status/status_bar.h"
#include "warnings/history_store.h"
#include "warnings/warning_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <sstream>

namespace halcyr::remote {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString colour_text(gfx::Color c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return QString::fromLatin1(text);
}

QJsonValue time_or_null(const std::optional<platform::LocalTime>& t)
{
    return t ? QJsonValue(q(warnings::journal_time_text(*t))) : QJsonValue(QJsonValue::Null);
}

std::string compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

}

PanelContent::PanelContent(const link::LinkState& link, const platform::PanelPaths& paths, const platform::Clock& clock, ScreenSource& screen)
    : m_link(link)
    , m_paths(paths)
    , m_clock(clock)
    , m_screen(screen)
    , m_journal(paths, clock)
{
}

std::string PanelContent::status_json()
{
    const link::StatusImage image = m_link.live_image();
    const bool metric = image.metric_units();
    const status::StatusMessage message = status::status_bar_message(image, metric);

    QJsonObject o;
    o["time"] = q(warnings::journal_time_text(m_clock.local_time()));
    o["link"] = QJsonObject { { "up", m_link.link_is_up() }, { "watchdog", static_cast<int>(m_link.link_watchdog_counter()) } };
    o["status_bar"] = QJsonObject { { "text", q(message.text) }, { "color", colour_text(message.color) }, { "blinks", message.blinks } };
    o["units"] = QJsonObject { { "metric", metric }, { "temperature", q(status::temperature_unit(metric)) } };

    QJsonArray plenums;
    for (int n = 1; n <= image.fan_heater_count(); ++n)
        plenums.append(QJsonObject {
            { "number", n },
            { "temperature", status::display_temperature(image.plenum_temperature(n), metric) },
            { "setpoint", status::display_temperature(image.plenum_setpoint(n), metric) },
        });
    o["plenums"] = plenums;
    o["grain_temperature"] = status::display_temperature(image.selected_grain_temp(), metric);
    o["grain_temperature_setpoint"] = status::display_temperature(image.grain_temp_setpoint(), metric);
    o["moisture"] = QJsonObject {
        { "incoming", q(status::format_tenths(static_cast<std::uint32_t>(image.incoming_moisture()))) },
        { "outgoing", q(status::format_tenths(static_cast<std::uint32_t>(image.discharge_moisture()))) },
        { "setpoint", q(status::format_tenths(static_cast<std::uint32_t>(image.moisture_setpoint()))) },
    };
    if (image.warning_present())
        o["warning"] = QJsonObject {
            { "code", q(warnings::warning_code(image.warning_node_id(), image.warning_id())) },
            { "text", q(warnings::warning_text(image.warning_node_id(), image.warning_id())) },
        };
    else
        o["warning"] = QJsonValue(QJsonValue::Null);
    return compact(o);
}

std::string PanelContent::history_json(std::size_t limit)
{
    const std::filesystem::path file = m_paths.resolve(warnings::HistoryStore::kPanelPath);
    const std::optional<std::uint32_t> version = warnings::history_file_version(file);
    if (version && !m_history.json.empty() && *version == m_history.version && limit == m_history.limit)
        return m_history.json;
    warnings::HistoryList list;
    if (version)
        list = warnings::read_history_file(file, warnings::HistoryOrder::ByTime);
    QJsonArray entries;
    // Newest first.
    for (std::size_t i = list.entries.size(); i-- > 0 && static_cast<std::size_t>(entries.size()) < limit;) {
        const warnings::HistoryEntry& e = list.entries[i];
        const std::string when = warnings::journal_time_text(e.time);
        entries.append(QJsonObject {
            { "date", q(when.substr(0, 10)) },
            { "time", q(when.substr(11)) },
            { "code", q(warnings::warning_code(e.node_id, e.warning_id)) },
            { "node", q(e.node_name) },
            { "text", q(e.text) },
        });
    }
    QJsonObject o { { "entries", entries } };
    if (!list.ok())
        o["error"] = q(list.error);
    std::string json = compact(o);
    if (version && list.ok())
        m_history = { *version, limit, json };
    return json;
}

std::string PanelContent::journal_json(std::size_t limit)
{
    warnings::JournalList list = m_journal.newest(limit);
    QJsonArray entries;
    for (const warnings::JournalEntry& e : list.entries)
        entries.append(QJsonObject {
            { "id", static_cast<qint64>(e.id) },
            { "parameter_id", e.parameter_id },
            { "parameter", q(e.parameter) },
            { "before", q(warnings::journal_value_text(e.parameter_id, e.before)) },
            { "requested", q(warnings::journal_value_text(e.parameter_id, e.requested)) },
            { "requested_at", q(warnings::journal_time_text(e.requested_at)) },
            { "first_sent_at", time_or_null(e.first_sent_at) },
            { "confirmed_at", time_or_null(e.confirmed_at) },
            { "link_lost_at", time_or_null(e.link_lost_at) },
            { "ended_at", time_or_null(e.ended_at) },
            { "outcome", QString::fromLatin1(warnings::outcome_name(e.outcome)) },
        });
    QJsonObject o { { "entries", entries } };
    if (!list.ok())
        o["error"] = q(list.error);
    return compact(o);
}

bool PanelContent::export_csv(const std::string& kind, std::string& csv, std::string& why)
{
    const std::string_view args[] = { kind, "--root", m_paths.root().native() };
    exporter::OptionsResult parsed = exporter::parse_options(args);
    if (!parsed.options) {
        why = parsed.error;
        return false;
    }
    parsed.options->absent_is_empty = true;
    std::ostringstream out;
    std::ostringstream messages;
    const int status = exporter::run_export(*parsed.options, out, messages);
    if (status != 0) {
        // Where the panel keeps its files is none of the browser's business.
        why = messages.str();
        const std::string& root = m_paths.root().native();
        for (std::size_t at; root.size() > 1 && (at = why.find(root)) != std::string::npos;)
            why.replace(at, root.size(), "the panel root");
        return false;
    }
    csv = out.str();
    return true;
}

bool PanelContent::screen_png(std::string& png)
{
    QByteArray bytes;
    if (!m_screen.png(bytes))
        return false;
    png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

}
