/*
 * Turns what the panel shows into the remote view's answers: a compact JSON status built from one
 * snapshot of the live link image, JSON rows from the warning history and the change journal, a
 * CSV export, and the screen as PNG bytes. Each feed's answer is one JSON object a line, after a
 * first line that holds the read's error as a JSON string, or is empty when the read worked. The
 * history answer is cached and reused while the file's version and the asked limit stay the same.
 * The status, the journal and the export are read anew on each call.
 */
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

// Formats a colour as "#rrggbb"; the seven characters and the terminating NUL fill the eight-byte
// buffer, e.g. r=255, g=128, b=0 gives "#ff8000".
QString colour_text(gfx::Color c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return QString::fromLatin1(text);
}

// An absent time becomes JSON null rather than an empty string, so a browser can tell a step that
// has not happened from text.
QJsonValue time_or_null(const std::optional<platform::LocalTime>& t)
{
    return t ? QJsonValue(q(warnings::journal_time_text(*t))) : QJsonValue(QJsonValue::Null);
}

// Serialises without whitespace or line breaks, which keeps each row on the single line the feeds
// need.
std::string compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// The first line of a feed's rows: the read's error as a JSON string, or nothing.
std::string error_line(const std::string& error)
{
    // With no error the first line is left empty rather than left out, so a reader can always skip
    // exactly one line before the rows.
    if (error.empty())
        return "\n";
    // Wrapping the error in a one-element array lets Qt quote and escape it; cutting the first and
    // last byte removes the brackets and leaves only the JSON string, e.g. the array ["a\"b"]
    // becomes "a\"b".
    const std::string array = QJsonDocument(QJsonArray { q(error) }).toJson(QJsonDocument::Compact).toStdString();
    return array.substr(1, array.size() - 2) + "\n";
}

}

// Only references are kept, so the link state, paths, clock and screen source must outlive this
// object; the journal reader is built from the same paths and clock.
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
    // One snapshot of the live image feeds every field below, so the units, plenums, moisture and
    // warning all describe the same moment.
    const link::StatusImage image = m_link.live_image();
    const bool metric = image.metric_units();
    const status::StatusMessage message = status::status_bar_message(image, metric);

    QJsonObject o;
    o["time"] = q(warnings::journal_time_text(m_clock.local_time()));
    o["link"] = QJsonObject { { "up", m_link.link_is_up() }, { "watchdog", static_cast<int>(m_link.link_watchdog_counter()) } };
    o["status_bar"] = QJsonObject { { "text", q(message.text) }, { "color", colour_text(message.color) }, { "blinks", message.blinks } };
    o["units"] = QJsonObject { { "metric", metric }, { "temperature", q(status::temperature_unit(metric)) } };

    QJsonArray plenums;
    // Plenums are numbered from 1 up to fan_heater_count(); with a count of zero the array is
    // empty.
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
    // The warning key is always present: an object with code and text, or null when the image
    // holds no warning.
    if (image.warning_present())
        o["warning"] = QJsonObject {
            { "code", q(warnings::warning_code(image.warning_node_id(), image.warning_id())) },
            { "text", q(warnings::warning_text(image.warning_node_id(), image.warning_id())) },
        };
    else
        o["warning"] = QJsonValue(QJsonValue::Null);
    QJsonArray notices;
    // Without set_notices() the key still appears, as an empty array.
    if (m_notices)
        for (const platform::OperatorNotices::Notice& n : m_notices->all())
            notices.append(QJsonObject { { "store", q(n.store) }, { "time", q(warnings::journal_time_text(n.at)) }, { "text", q(n.text) } });
    o["notices"] = notices;
    return compact(o);
}

std::string PanelContent::history_rows(std::size_t limit)
{
    // The file's version is read before the file itself, so the whole history is parsed only when
    // it changed.
    const std::filesystem::path file = m_paths.resolve(warnings::HistoryStore::kPanelPath);
    const std::optional<std::uint32_t> version = warnings::history_file_version(file);
    // The cached answer is reused only when the version matches, the limit is the same and
    // something was cached; asking for 50 rows after 20 reads the file again.
    if (version && !m_history.json.empty() && *version == m_history.version && limit == m_history.limit)
        return m_history.json;
    warnings::HistoryList list;
    // With no version the file is not read and list keeps its default value.
    if (version)
        list = warnings::read_history_file(file, warnings::HistoryOrder::ByTime);
    std::string rows = error_line(list.ok() ? std::string() : list.error);
    // Newest first.
    std::size_t n = 0;
    // Entries come in time order, so walking from the end gives the newest first; n stops the walk
    // after limit rows, and a limit of 0 leaves only the error line.
    for (std::size_t i = list.entries.size(); i-- > 0 && n < limit; ++n) {
        const warnings::HistoryEntry& e = list.entries[i];
        const std::string when = warnings::journal_time_text(e.time);
        // The time text is split at fixed positions: its first ten characters become date, and
        // everything after the eleventh becomes time.
        rows += compact(QJsonObject {
            { "date", q(when.substr(0, 10)) },
            { "time", q(when.substr(11)) },
            { "code", q(warnings::warning_code(e.node_id, e.warning_id)) },
            { "node", q(e.node_name) },
            { "text", q(e.text) },
        }) + "\n";
    }
    // Only a good read with a known version is cached, so an answer that carries an error is read
    // again on the next call.
    if (version && list.ok())
        m_history = { *version, limit, rows };
    return rows;
}

std::string PanelContent::journal_rows(std::size_t limit)
{
    // The journal reader picks the newest limit entries, and they are written out in the order it
    // returns them.
    warnings::JournalList list = m_journal.newest(limit);
    std::string rows = error_line(list.ok() ? std::string() : list.error);
    for (const warnings::JournalEntry& e : list.entries)
        rows += compact(QJsonObject {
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
        }) + "\n";
    return rows;
}

// kind must name an exporter kind; otherwise why names it and csv is left untouched.
bool PanelContent::export_csv(const std::string& kind, std::string& csv, std::string& why)
{
    const std::optional<exporter::Kind> data = exporter::kind_from_name(kind);
    if (!data) {
        why = "unknown data \"" + kind + "\"";
        return false;
    }
    std::ostringstream out;
    std::ostringstream messages;
    // The exporter writes the CSV to out and its complaints to messages; a non-zero result is a
    // failure, and csv is then left untouched.
    if (exporter::export_panel_data(*data, m_paths.root(), exporter::TableFormat::Csv, out, messages) != 0) {
        // Where the panel keeps its files is none of the browser's business.
        why = messages.str();
        const std::string& root = m_paths.root().native();
        // Every occurrence of the root path is replaced; a root of one character such as / is left
        // alone, so single slashes in the text are not rewritten. E.g. root /srv/panel turns
        // "cannot open /srv/panel/db" into "cannot open the panel root/db".
        for (std::size_t at; root.size() > 1 && (at = why.find(root)) != std::string::npos;)
            why.replace(at, root.size(), "the panel root");
        return false;
    }
    csv = out.str();
    return true;
}

// False when the screen source gives no image; otherwise the PNG bytes are copied whole into png.
bool PanelContent::screen_png(std::string& png)
{
    QByteArray bytes;
    if (!m_screen.png(bytes))
        return false;
    png.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

}
