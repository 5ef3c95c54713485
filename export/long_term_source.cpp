/*
 * Exports the long-term log, whose records hold only a time of day. check() validates the records
 * with check_records while feeding each record's time of day to LongTermDays. It then anchors the
 * last day at the moment in a card copy's name, or else at the file's modification time. write()
 * reads the records again and asks m_days for each date in the same order, so both passes must see
 * the same records.
 */
#include "export/columns.h"
#include "export/data_log_source.h"
#include "export/record_dates.h"
#include "logging/long_term_log.h"
#include "logging/records.h"
#include "logging/rolling_log.h"

namespace halcyr::exporter {

namespace {

using logging::kLongTermRecordSize;

std::optional<logging::LongTermRecord> decode(const std::uint8_t* bytes, std::string& why)
{
    return decode_record<kLongTermRecordSize>(bytes, why, [](auto record, std::string* reason) { return logging::decode_long_term(record, reason); });
}

// The long-term data log: the panel's own, dated by its modification time,
// or a card copy, dated by the moment in its name.
class LongTermSource final : public Source {
public:
    LongTermSource(InputFile file, bool found_by_name)
        : Source(std::move(file))
        , m_found_by_name(found_by_name)
    {
    }

    bool check(std::string& why) override
    {
        // Seconds since midnight: 13:05:20 counts as 47120.
        auto count = [&](const logging::LongTermRecord& r) { m_days.count(r.hour * 3600 + r.minute * 60 + r.second); };
        if (!check_records<kLongTermRecordSize>(m_file, Kind::LongTerm, m_found_by_name, m_left_out, why, decode, count))
            return false;
        // A name that does not carry the copy prefix and a moment gives nothing, and the
        // modification time anchors instead.
        std::optional<platform::LocalTime> copied = logging::rolling_name_time(m_file.path().filename().string(), logging::LongTermLog::kCopyPrefix);
        m_days.anchor_end(copied ? *copied : modification_time(m_file));
        return true;
    }

    bool write(TableWriter& writer, std::string& why) override
    {
        return write_records<kLongTermRecordSize>(m_file, why, decode, [&](const logging::LongTermRecord& r) {
            write_date_time(writer, m_days.date(r.hour, r.minute, r.second));
            // After the date come the grain columns, the roll speed in tenths and the bin number.
            write_grain(writer, r);
            writer.tenths(r.meter_roll_speed);
            writer.number(r.printer_bin_number);
            writer.end_row();
        });
    }

private:
    bool m_found_by_name;
    LongTermDays m_days;
};

}

std::unique_ptr<Source> long_term_source(InputFile file, bool found_by_name) { return std::make_unique<LongTermSource>(std::move(file), found_by_name); }

}
