#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halcyr::exporter {

enum class TableFormat { Csv, JsonLines };

struct Column {
    const char* name; // the unit in the name: "incoming_moisture_pct"
    bool number;      // JSON writes it bare; an empty cell is null
};

// Writes rows of cells as CSV (a header line first, RFC 4180 quoting, CRLF
// free: lines end with a line feed) or as JSON lines, one object per row
// with the column names as keys.
class TableWriter {
public:
    TableWriter(std::ostream& out, TableFormat format, const std::vector<Column>& columns);
    void row(const std::vector<std::string>& cells);

private:
    void csv_cell(const std::string& cell);
    void json_string(const std::string& text);

    std::ostream& m_out;
    TableFormat m_format;
    const std::vector<Column>& m_columns;
};

// Tenths as a decimal: 155 -> "15.5", -5 -> "-0.5".
std::string tenths_text(int tenths);

}
