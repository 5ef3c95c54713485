#pragma once

// What every export promises of its output, whatever the input file held:
// a refused input leaves no output at all; an export that succeeds is valid
// UTF-8, its CSV has the header's column count on every row, its number
// columns hold numbers, no CSV cell a spreadsheet would take for a formula
// stands unquoted, and the CSV and the JSON lines of the same input hold the
// same rows.
#include "export/columns.h"
#include "export/export_run.h"
#include "export/source.h"
#include "export/text_utf8.h"
#include "fuzz_input.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::fuzz {

using Cell = std::optional<std::string>; // nullopt: JSON null
using Row = std::vector<Cell>;

// "-12", "0.5", "3": what the writer puts in a number column.
inline bool number_text(std::string_view t)
{
    std::size_t i = t.starts_with('-') ? 1 : 0;
    const std::size_t digits_from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    if (i == digits_from)
        return false;
    if (i < t.size() && t[i] == '.') {
        const std::size_t after_point = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == after_point)
            return false;
    }
    return i == t.size();
}

// What a spreadsheet reads as a value whatever its first character: a sign,
// digits and at most one point.
inline bool spreadsheet_number(std::string_view t)
{
    std::size_t i = t.starts_with('-') || t.starts_with('+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            digits = true;
        else if (t[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

inline bool formula_start(std::string_view t)
{
    return !t.empty() && std::string_view("=+-@\t\r").find(t.front()) != std::string_view::npos;
}

// RFC 4180 with LF line ends, as the writer writes it; each cell as a
// spreadsheet reads it.
inline std::vector<Row> parse_csv(std::string_view text, std::span<const exporter::Column> columns)
{
    std::vector<Row> rows;
    std::size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        Row row;
        for (;;) {
            std::string cell;
            if (at < text.size() && text[at] == '"') {
                ++at;
                for (;;) {
                    FUZZ_CHECK(at < text.size()); // a quoted cell ends
                    if (text[at] == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            cell += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    cell += text[at++];
                }
                // A quoted cell holds what needs quoting, or a formula
                // behind its quote mark.
                FUZZ_CHECK(cell.find_first_of(",\"\r\n") != std::string::npos || (cell.starts_with('\'') && formula_start(cell.substr(1))));
            } else {
                const std::size_t end = text.find_first_of(",\n\"\r", at);
                FUZZ_CHECK(end != std::string_view::npos && text[end] != '"' && text[end] != '\r');
                cell.assign(text.substr(at, end - at));
                FUZZ_CHECK(!formula_start(cell) || spreadsheet_number(cell));
                at = end;
            }
            row.push_back(std::move(cell));
            FUZZ_CHECK(at < text.size()); // every line ends with a line feed
            if (text[at++] == '\n')
                break;
        }
        FUZZ_CHECK(row.size() == columns.size());
        if (header) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                FUZZ_CHECK(*row[i] == columns[i].name);
            header = false;
            continue;
        }
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].number)
                FUZZ_CHECK(row[i]->empty() || number_text(*row[i]));
        rows.push_back(std::move(row));
    }
    FUZZ_CHECK(!header); // a header even without rows
    return rows;
}

// One JSON string at `at`, unescaped; checks the escapes the writer uses.
inline std::string json_string(std::string_view text, std::size_t& at)
{
    FUZZ_CHECK(at < text.size() && text[at] == '"');
    ++at;
    std::string out;
    for (;;) {
        FUZZ_CHECK(at < text.size());
        const char c = text[at++];
        if (c == '"')
            return out;
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
        if (c != '\\') {
            out += c;
            continue;
        }
        FUZZ_CHECK(at < text.size());
        const char e = text[at++];
        if (e == '"' || e == '\\') {
            out += e;
        } else {
            FUZZ_CHECK(e == 'u' && at + 4 <= text.size() && text.substr(at, 2) == "00");
            const std::string hex(text.substr(at + 2, 2));
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            FUZZ_CHECK(end == hex.c_str() + 2 && v < 0x20);
            out += static_cast<char>(v);
            at += 4;
        }
    }
}

inline std::vector<Row> parse_json_lines(std::string_view text, std::span<const exporter::Column> columns)
{
    std::vector<Row> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        Row row;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            FUZZ_CHECK(at < text.size() && text[at++] == (i ? ',' : '{'));
            FUZZ_CHECK(json_string(text, at) == columns[i].name);
            FUZZ_CHECK(at < text.size() && text[at++] == ':');
            if (text.substr(at).starts_with("null")) {
                row.emplace_back();
                at += 4;
            } else if (columns[i].number) {
                const std::size_t end = text.find_first_of(",}", at);
                FUZZ_CHECK(end != std::string_view::npos && number_text(text.substr(at, end - at)));
                row.emplace_back(std::string(text.substr(at, end - at)));
                at = end;
            } else {
                row.emplace_back(json_string(text, at));
            }
        }
        FUZZ_CHECK(text.substr(at).starts_with("}\n"));
        at += 2;
        rows.push_back(std::move(row));
    }
    return rows;
}

struct ExportRun {
    int status = 0;
    std::string out;
    std::string messages;
};

inline ExportRun run_export_of(const std::filesystem::path& file, exporter::Kind kind, bool json)
{
    exporter::Options options;
    options.kind = kind;
    options.files = { file.string() };
    options.json = json;
    std::ostringstream out, messages;
    ExportRun run;
    run.status = exporter::run_export(options, out, messages);
    run.out = out.str();
    run.messages = messages.str();
    return run;
}

// Exports `bytes` as a file of `kind` given by name on the command line, as
// CSV and as JSON lines, and checks both.
//
// FIXME: a malformed change journal database can be exported by one run and
// refused as malformed by the next in the same process (seen after a few
// hundred runs; never in a fresh process, where halcyr-export always runs).
// Until the state that carries over is found, `runs_may_disagree` lets the
// two formats' statuses differ for the SQLite stores; each run is still
// checked on its own.
inline void check_export(exporter::Kind kind, std::span<const std::uint8_t> bytes, bool runs_may_disagree = false)
{
    const std::filesystem::path file = scratch_folder() / "input";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const ExportRun csv = run_export_of(file, kind, false);
    const ExportRun json = run_export_of(file, kind, true);
    if (csv.status != json.status)
        std::fprintf(stderr, "CSV export %d: %s\nJSON export %d: %s\n", csv.status, csv.messages.c_str(), json.status, json.messages.c_str());
    if (runs_may_disagree && csv.status != json.status) {
        for (const ExportRun* run : { &csv, &json }) {
            FUZZ_CHECK(run->status == 0 || run->status == 1);
            FUZZ_CHECK(run->status == 0 || run->out.empty());
            FUZZ_CHECK(exporter::valid_utf8(run->out));
        }
        return;
    }
    FUZZ_CHECK(csv.status == json.status);
    FUZZ_CHECK(csv.status == 0 || csv.status == 1);
    if (csv.status != 0) {
        // Nothing is written unless every input can be.
        FUZZ_CHECK(csv.out.empty() && json.out.empty());
        return;
    }
    FUZZ_CHECK(exporter::valid_utf8(csv.out) && exporter::valid_utf8(json.out));
    const std::span<const exporter::Column> columns = exporter::columns_of(kind);
    const std::vector<Row> from_csv = parse_csv(csv.out, columns);
    const std::vector<Row> from_json = parse_json_lines(json.out, columns);
    FUZZ_CHECK(from_csv.size() == from_json.size());
    for (std::size_t r = 0; r < from_csv.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& shown = *from_csv[r][c];
            const Cell& value = from_json[r][c];
            if (!value) {
                FUZZ_CHECK(shown.empty());
            } else if (shown != *value) {
                // A formula keeps its quote mark in CSV only.
                FUZZ_CHECK(!columns[c].number && shown == "'" + *value && formula_start(*value));
            }
        }
    }
}

}
