#pragma once

#include "export/table_writer.h"
#include "platform/clock.h"

#include <optional>

namespace halcyr::exporter {

// The date and time columns every kind starts with; empty (null in JSON)
// for a time that is not known.
void write_date_time(TableWriter& writer, const std::optional<platform::LocalTime>& when);

// "2024-10-03 22:15:02" in one cell; empty for none.
void write_moment(TableWriter& writer, const std::optional<platform::LocalTime>& when);

// The grain columns the long-term and the sample records share.
template <typename Record>
void write_grain(TableWriter& writer, const Record& r)
{
    writer.number(r.dryer_grain_temp);
    writer.tenths(r.incoming_grain_temp);
    writer.tenths(r.incoming_moisture);
    writer.tenths(r.discharge_grain_temp);
    writer.tenths(r.discharge_moisture);
}

}
