/*
 * Exports the shutdown history from either form the panel leaves. history_source picks the SQLite
 * database when the file starts with that header, and the semicolon text copy otherwise. Both
 * sources write the same row through write_history_row: date and time, a code made from the two
 * ids, the ids themselves, the node name and the text. The text source reads the file twice
 * through for_each_line. Its check counts good and bad lines and records the first bad one, and
 * its write emits only lines that parse, so check must run first for the left-out counts to be
 * filled.
 */
#include "export/columns.h"
#include "export/file_kind.h"
#include "export/history_text.h"
#include "export/source.h"
#include "export/text_utf8.h"
#include "warnings/history_store.h"
#include "warnings/warning_table.h"

namespace halcyr::exporter {

namespace {

// check refuses a text copy larger than this before reading any line.
constexpr std::uint64_t kLargestHistoryText = 64 * 1024 * 1024;
constexpr std::size_t kLongestLine = 64 * 1024; // the panel's lines are under 200 bytes

void write_history_row(TableWriter& writer, const std::optional<platform::LocalTime>& when, std::optional<std::int64_t> node_id,
    std::optional<std::int64_t> warning_id, std::string_view node_name, std::string_view text)
{
    // Only ids in 0..255 count as bytes; a missing id becomes a null cell, not 0.
    auto byte = [](std::optional<std::int64_t> id) { return id && *id >= 0 && *id <= 255; };
    write_date_time(writer, when);
    // The code is two bytes in hex: ids that do not fit have none, and are
    // written as stored, never cut to fit.
    writer.cell(byte(node_id) && byte(warning_id) ? warnings::warning_code(static_cast<unsigned>(*node_id), static_cast<unsigned>(*warning_id)) : "");
    // The node id column comes before the warning id column.
    for (std::optional<std::int64_t> id : { node_id, warning_id }) {
        if (id)
            writer.number(*id);
        else
            writer.null();
    }
    writer.cell(node_name);
    writer.cell(text);
    writer.end_row();
}

// The panel's ShutdownHistoryDB, oldest first.
class HistoryDatabaseSource final : public Source {
public:
    using Source::Source;

    bool check(std::string& why) override
    {
        // Opening it and reading its first row tells whether it is a history.
        why = warnings::visit_history_file(m_file.path(), [](const warnings::StoredHistoryRow&) { return false; });
        return why.empty();
    }

    bool write(TableWriter& writer, std::string& why) override
    {
        why = warnings::visit_history_file(m_file.path(), [&](const warnings::StoredHistoryRow& r) {
            // A row whose time cannot be read is still written, and it is counted for the
            // "exported empty" message.
            if (!r.time)
                ++m_left_out.unreadable_times;
            write_history_row(writer, r.time, r.node_id, r.warning_id, text_as_utf8(r.node_name), text_as_utf8(r.text));
            return true;
        });
        return why.empty();
    }
};

// Hands `line` each line of the file without its line end, with its
// number; a line longer than kLongestLine comes as nothing.
template <typename Line>
bool for_each_line(const InputFile& file, std::string& why, Line&& line)
{
    // No larger than the file: most are a few kilobytes.
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(256 * 1024, file.size())), '\0');
    // Holds the start of a line whose end has not been read yet, across chunks.
    std::string carry;
    // Marks the current line to be handed on as nothing; end_line clears it.
    bool too_long = false;
    std::uint64_t number = 0;
    auto end_line = [&](std::string_view text) {
        ++number;
        // A CRLF line end loses its CR too.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        line(number, too_long ? std::nullopt : std::optional<std::string_view>(text));
        too_long = false;
    };
    for (std::uint64_t at = 0; at < file.size();) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), file.size() - at));
        std::optional<std::size_t> got = file.read_at(at, buffer.data(), want);
        // The size is the one taken at open, so a file that has shrunk since gives a short read
        // and a refusal rather than a partial export.
        if (!got || *got != want) {
            why = "cannot read " + file.path().string() + (got ? ": it became shorter" : "");
            return false;
        }
        at += want;
        std::string_view chunk(buffer.data(), want);
        // Each newline ends a line. A line with no carried start is handed on as it stands; one
        // with a carried start is joined to it, taking at most kLongestLine more bytes.
        for (std::size_t end; (end = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(end + 1)) {
            if (carry.empty()) {
                end_line(chunk.substr(0, end));
            } else {
                carry.append(chunk.substr(0, std::min(end, kLongestLine)));
                too_long = too_long || carry.size() > kLongestLine;
                end_line(carry);
                carry.clear();
            }
        }
        // The rest of the chunk, after its last newline, starts or extends the carried line. If
        // that would pass kLongestLine, the text is dropped and the line is marked too long. For
        // example, a 40 KiB carry plus 30 KiB more marks it.
        if (!too_long && carry.size() + chunk.size() <= kLongestLine) {
            carry.append(chunk);
        } else {
            too_long = true;
            carry.clear();
        }
    }
    // A last line without a newline is still handed on; a file ending in a newline gives no extra
    // empty line.
    if (!carry.empty() || too_long)
        end_line(carry);
    return true;
}

// The DryerShutdownHistory.txt the panel copies to the card.
class HistoryTextSource final : public Source {
public:
    HistoryTextSource(InputFile file, bool found_by_name)
        : Source(std::move(file))
        , m_found_by_name(found_by_name)
    {
    }

    bool check(std::string& why) override
    {
        if (m_file.size() > kLargestHistoryText) {
            why = m_file.path().string() + ": too large to be one shutdown history";
            return false;
        }
        std::uint64_t good = 0;
        m_left_out.unit = "line";
        const bool read = for_each_line(m_file, why, [&](std::uint64_t number, std::optional<std::string_view> line) {
            // Empty lines count as neither good nor bad.
            if (line && line->empty())
                return;
            if (line && parse_history_line(*line)) {
                ++good;
            } else if (m_left_out.bad_records++ == 0) {
                m_left_out.first_bad = "line " + std::to_string(number) + " is not \"WARNING;NODE;Mon dd, yyyy;h:mm AM;\"";
            }
        });
        if (!read)
            return false;
        // A file found under the panel root is taken even with no good line, with its lines left
        // out; a named file is refused instead. A file of only empty lines passes and writes no
        // rows.
        if (good == 0 && m_left_out.bad_records > 0 && !m_found_by_name) {
            why = m_file.path().string() + " is not a shutdown history: " + m_left_out.first_bad;
            return false;
        }
        return true;
    }

    bool write(TableWriter& writer, std::string& why) override
    {
        return for_each_line(m_file, why, [&](std::uint64_t, std::optional<std::string_view> line) {
            // Bad lines were counted in check, so write just skips them.
            std::optional<HistoryTextRow> row = line ? parse_history_line(*line) : std::nullopt;
            if (!row)
                return;
            auto id = [](std::optional<std::uint8_t> v) { return v ? std::optional<std::int64_t>(*v) : std::nullopt; };
            write_history_row(writer, row->time, id(row->node_id), id(row->warning_id), row->node_name, row->text);
        });
    }

private:
    bool m_found_by_name;
};

}

std::unique_ptr<Source> history_source(InputFile file, bool found_by_name)
{
    if (is_sqlite_file(file))
        return std::make_unique<HistoryDatabaseSource>(std::move(file));
    return std::make_unique<HistoryTextSource>(std::move(file), found_by_name);
}

}
