#include "export/table_writer.h"

#include <cstdio>
#include <cstdlib>

namespace halcyr::exporter {

TableWriter::TableWriter(std::ostream& out, TableFormat format, const std::vector<Column>& columns)
    : m_out(out)
    , m_format(format)
    , m_columns(columns)
{
    if (m_format != TableFormat::Csv)
        return;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (i)
            m_out << ',';
        csv_cell(m_columns[i].name);
    }
    m_out << '\n';
}

void TableWriter::csv_cell(const std::string& cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        m_out << cell;
        return;
    }
    m_out << '"';
    for (char c : cell) {
        if (c == '"')
            m_out << '"';
        m_out << c;
    }
    m_out << '"';
}

void TableWriter::json_string(const std::string& text)
{
    m_out << '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            m_out << '\\' << c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            m_out << escaped;
        } else {
            m_out << c;
        }
    }
    m_out << '"';
}

void TableWriter::row(const std::vector<std::string>& cells)
{
    if (m_format == TableFormat::Csv) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                m_out << ',';
            csv_cell(cells[i]);
        }
        m_out << '\n';
        return;
    }
    m_out << '{';
    for (std::size_t i = 0; i < cells.size() && i < m_columns.size(); ++i) {
        if (i)
            m_out << ',';
        json_string(m_columns[i].name);
        m_out << ':';
        if (!m_columns[i].number)
            json_string(cells[i]);
        else if (cells[i].empty())
            m_out << "null";
        else
            m_out << cells[i];
    }
    m_out << "}\n";
}

std::string tenths_text(int tenths)
{
    char text[24];
    std::snprintf(text, sizeof text, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10, std::abs(tenths) % 10);
    return text;
}

}
