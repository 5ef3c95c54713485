#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace halcyr::exporter {

enum class TableFormat { Csv, JsonLines };

// Appends `text` (UTF-8) as a JSON string: quotes, backslashes and control
// characters escaped.
void append_json_string(std::string& out, std::string_view text);

struct Column {
    const char* name; // the unit in the name: "incoming_moisture_pct"
    bool number;      // JSON writes it bare; an empty cell is null
};

// Where the rows go: false once the bytes could not be written.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual bool write(std::string_view bytes) = 0;
};

// Standard output, or any stream.
class StreamSink final : public OutputSink {
public:
    explicit StreamSink(std::ostream& out)
        : m_out(out)
    {
    }
    bool write(std::string_view bytes) override;

private:
    std::ostream& m_out;
};

// Writes rows as CSV (a header line first, RFC 4180 quoting, lines ending
// with a line feed) or as JSON lines, one object per row with the column
// names as keys, as they come: a row at a time, through a small buffer.
// A CSV text cell that a spreadsheet would take for a formula (it begins
// with =, +, -, @, a tab or a CR and is not a plain number) is written
// with a single quote before it, inside quotes: "'=HYPERLINK(...)".
class TableWriter {
public:
    TableWriter(OutputSink& out, TableFormat format, std::span<const Column> columns);

    // The cells of one row in column order, then end_row().
    void cell(std::string_view text); // as the column is: number or text
    void number(std::int64_t value);
    void tenths(int tenths);          // 155 -> 15.5, -5 -> -0.5
    void null();                      // CSV: an empty cell; JSON: null
    void end_row();

    // Writes out what is buffered; false once the output failed.
    bool flush();

private:
    void next_cell();
    void csv_text(std::string_view text);
    void json_string(std::string_view text);

    OutputSink& m_out;
    TableFormat m_format;
    std::span<const Column> m_columns;
    std::size_t m_column = 0;
    std::string m_buffer;
    bool m_failed = false;
};

}
