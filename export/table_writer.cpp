/*
 * Builds CSV or JSON-lines output in one string buffer. The buffer goes to the OutputSink when a
 * row ends with at least 64 KiB buffered, or when flush() is called. Each cell goes through
 * next_cell, which adds the separator and, for JSON, the column's key, then advances m_column;
 * end_row closes the row and resets the column. Because m_columns[m_column] supplies each cell's
 * name and type, cells must come in column order, no more than there are columns.
 */
#include "export/table_writer.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace halcyr::exporter {

namespace {

// The reserve adds 4096 more, so a row that crosses this mark usually fits without the buffer
// growing.
constexpr std::size_t kFlushAt = 64 * 1024;

// "-12", "0.5": a value, not a formula, whatever its first character.
bool plain_number(std::string_view text)
{
    // The sign is optional, but a sign alone has no digits and so is not a number: "-" counts as a
    // formula start, as do "1.2.3" and ".".
    std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

bool looks_like_formula(std::string_view text)
{
    // "-12" is a plain number and passes, while "-x", "=1" and "@a" count as formulas; an empty
    // cell never does.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos && !plain_number(text);
}

}

bool StreamSink::write(std::string_view bytes)
{
    m_out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write; once it has failed it stays false.
    return static_cast<bool>(m_out);
}

TableWriter::TableWriter(OutputSink& out, TableFormat format, std::span<const Column> columns)
    : m_out(out)
    , m_format(format)
    , m_columns(columns)
{
    m_buffer.reserve(kFlushAt + 4096);
    // JSON lines carry no header; the CSV header writes the column names as they are, unquoted.
    if (m_format != TableFormat::Csv)
        return;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (i)
            m_buffer += ',';
        m_buffer += m_columns[i].name;
    }
    m_buffer += '\n';
}

void TableWriter::next_cell()
{
    if (m_format == TableFormat::Csv) {
        if (m_column)
            m_buffer += ',';
    } else {
        // The first cell opens the object: {"a":1,"b":"x"}.
        m_buffer += m_column ? ',' : '{';
        m_buffer += '"';
        m_buffer += m_columns[m_column].name;
        m_buffer += "\":";
    }
    ++m_column;
}

void TableWriter::cell(std::string_view text)
{
    // Read before next_cell advances m_column.
    const bool number = m_columns[m_column].number;
    next_cell();
    if (m_format == TableFormat::Csv) {
        if (number)
            m_buffer += text;
        else
            csv_text(text);
    } else if (!number) {
        json_string(text);
    } else {
        // A number column's text goes in verbatim; an empty one is null in JSON and an empty cell
        // in CSV.
        m_buffer += text.empty() ? std::string_view("null") : text;
    }
}

void TableWriter::number(std::int64_t value)
{
    next_cell();
    char text[24];
    // Any int64 fits in 20 characters with its sign, so 24 is enough.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    m_buffer.append(text, end);
}

void TableWriter::tenths(int value)
{
    next_cell();
    char text[24];
    char* at = text;
    if (value < 0)
        *at++ = '-';
    // The sign is written apart from the digits: -5 gives "-", "0", ".", "5", which is "-0.5", and
    // 155 gives "15.5".
    const int magnitude = std::abs(value);
    at = std::to_chars(at, text + sizeof text, magnitude / 10).ptr;
    *at++ = '.';
    *at++ = static_cast<char>('0' + magnitude % 10);
    m_buffer.append(text, at);
}

void TableWriter::null()
{
    next_cell();
    // In CSV a null is nothing between the separators.
    if (m_format == TableFormat::JsonLines)
        m_buffer += "null";
}

void TableWriter::end_row()
{
    m_buffer += m_format == TableFormat::Csv ? "\n" : "}\n";
    m_column = 0;
    // The sink gets whole rows, apart from what a final flush() sends.
    if (m_buffer.size() >= kFlushAt)
        flush();
}

bool TableWriter::flush()
{
    // After a failure nothing more is sent, but the buffer is still cleared so that it does not
    // grow.
    if (!m_failed && !m_buffer.empty())
        m_failed = !m_out.write(m_buffer);
    m_buffer.clear();
    return !m_failed;
}

void TableWriter::csv_text(std::string_view cell)
{
    const bool formula = looks_like_formula(cell);
    // The cell is quoted when it is a formula or holds a comma, a quote, a CR or an LF; inner
    // quotes are doubled, so a"b becomes "a""b" and =1+1 becomes "'=1+1".
    if (!formula && cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        m_buffer += cell;
        return;
    }
    m_buffer += '"';
    if (formula)
        m_buffer += '\'';
    for (char c : cell) {
        if (c == '"')
            m_buffer += '"';
        m_buffer += c;
    }
    m_buffer += '"';
}

void TableWriter::json_string(std::string_view text) { append_json_string(m_buffer, text); }

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

}
