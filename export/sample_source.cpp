/*
 * Exports a short-term or graph log file, whose records carry month and day but no year. check()
 * validates the records with check_records while feeding each month and day to SampleYears. It
 * then anchors at the start moment in the file's name when that is plausible, and otherwise at the
 * modification time as the end. write() reads the records again and takes each year from m_years
 * in the same order, so both passes must see the same records.
 */
#include "export/columns.h"
#include "export/data_log_source.h"
#include "export/record_dates.h"
#include "logging/records.h"
#include "logging/rolling_log.h"

namespace halcyr::exporter {

namespace {

using logging::kSampleRecordSize;

std::optional<logging::SampleRecord> decode(const std::uint8_t* bytes, std::string& why)
{
    return decode_record<kSampleRecordSize>(bytes, why, [](auto record, std::string* reason) { return logging::decode_sample(record, reason); });
}

// A file of the short-term or the graph data log, named after the moment
// it was started.
class SampleSource final : public Source {
public:
    SampleSource(InputFile file, Kind kind, bool found_by_name)
        : Source(std::move(file))
        , m_kind(kind)
        , m_found_by_name(found_by_name)
    {
    }

    bool check(std::string& why) override
    {
        auto count = [&](const logging::SampleRecord& r) { m_years.count(r.month, r.day); };
        if (!check_records<kSampleRecordSize>(m_file, m_kind, m_found_by_name, m_left_out, why, decode, count))
            return false;
        // Any kind but Graph is read with the short-term log's name prefix.
        const logging::RollingLogKind& log = m_kind == Kind::Graph ? logging::kGraphLog : logging::kShortTermLog;
        const std::optional<platform::LocalTime> named = logging::rolling_name_time(m_file.path().filename().string(), log.prefix);
        const platform::LocalTime modified = modification_time(m_file);
        // A file is written after it is started: a name more than a day
        // after its last write was not taken from the clock that wrote it.
        constexpr std::int64_t kDay = 86400;
        // A name at Mar 3 10:00 with a last write at Mar 2 09:00 is 25 hours later, so the
        // modification time anchors; a name any time before the write is accepted.
        if (named && platform::naive_seconds(*named) <= platform::naive_seconds(modified) + kDay)
            m_years.anchor_start(*named);
        else
            m_years.anchor_end(modified);
        return true;
    }

    bool write(TableWriter& writer, std::string& why) override
    {
        return write_records<kSampleRecordSize>(m_file, why, decode, [&](const logging::SampleRecord& r) {
            // Only the year is derived; month, day and time come from the record as stored.
            write_date_time(writer, platform::LocalTime { m_years.year(r.month, r.day), r.month, r.day, r.hour, r.minute, r.second });
            write_grain(writer, r);
            // The machine speed value comes after the grain columns.
            writer.number(r.mc_speed_value);
            writer.end_row();
        });
    }

private:
    Kind m_kind;
    bool m_found_by_name;
    SampleYears m_years;
};

}

std::unique_ptr<Source> sample_source(InputFile file, Kind kind, bool found_by_name)
{
    return std::make_unique<SampleSource>(std::move(file), kind, found_by_name);
}

}
