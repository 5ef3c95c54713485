/*
 * Runs the data logs' share of each 1 s timer tick. Every twelfth tick the long-term log gets a
 * record, but only while the link is up and data_logger_flags bit 0 is set. On each tick with the
 * link up and the dryer unloading, one sample record is built and offered to the short-term and
 * graph logs, each on its own countdown. File results go through report, which keeps each log's
 * last error string.
 */
#include "logging/data_logger.h"

#include <cstdio>

namespace halcyr::logging {

namespace off = link::offset;

bool dryer_unloading(const link::StatusImage& image) { return image.bit(off::unload_flags_b, 0) || image.bit(off::run_flags, 6); }

DataLogger::DataLogger(const platform::PanelPaths& paths, const platform::Clock& clock, std::uint8_t sample_time_minutes, Log log,
    platform::OperatorNotices* notices)
    : m_clock(clock)
    , m_log(std::move(log))
    , m_notices(notices)
    , m_long_term(paths, clock)
    , m_short_term(paths, kShortTermLog, clock)
    , m_graph(paths, kGraphLog, clock)
    , m_sample_time(valid_sample_time(sample_time_minutes))
{
    // An empty callback is replaced here so that report can call m_log without checking it.
    if (!m_log)
        m_log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    m_used_percent = m_long_term.used_percent();
}

void DataLogger::set_sample_time(std::uint8_t minutes)
{
    m_sample_time = valid_sample_time(minutes);
    m_short_term_countdown = 0;
}

DataLogTick DataLogger::tick(const link::StatusImage& image, bool link_up)
{
    DataLogTick out;
    const platform::LocalTime now = m_clock.local_time();
    // The countdown starts at 12, so the first tick runs the cycle; after that it climbs from 0 to
    // 11 and the cycle runs on every twelfth tick.
    if (m_long_term_countdown >= kLongTermCycle - 1) {
        m_long_term_countdown = 0;
        // The cycle runs before m_log_write_enable is updated below, so the append sees the value
        // from the previous tick.
        long_term_cycle(image, link_up, now, out);
    } else {
        ++m_long_term_countdown;
    }

    m_log_write_enable = link_up && dryer_unloading(image);
    if (m_log_write_enable)
        sample(image, now, out);
    return out;
}

void DataLogger::long_term_cycle(const link::StatusImage& image, bool link_up, const platform::LocalTime& now, DataLogTick& out)
{
    out.long_term_cycle = true;
    const bool logging_on = image.bit(off::data_logger_flags, 0);
    // With nothing appended, only the used percentage is read again; there is no repaint and no
    // size question.
    if (!link_up || !logging_on) {
        m_used_percent = m_long_term.used_percent();
        return;
    }
    LongTermBytes record = long_term_record(image, now, m_long_term_carry);
    LongTermLog::AppendOutcome r = m_long_term.append(record, m_log_write_enable);
    m_used_percent = r.used_percent;
    // Only CannotOpen counts as a failure; any other append status reports as done, which also
    // clears a remembered error.
    report(m_long_term_error, "long-term data log",
        r.status == LongTermLog::Append::CannotOpen ? platform::FileResult::failed(r.error) : platform::FileResult::done());
    out.repaint_day_logger = true;
    // Nothing here sets m_size_warning_armed back to true, so the question is asked at most once
    // per DataLogger.
    if (m_used_percent > kSizeWarningPercent && m_size_warning_armed) {
        m_size_warning_armed = false;
        out.ask_size_warning = true;
    }
}

void DataLogger::sample(const link::StatusImage& image, const platform::LocalTime& now, DataLogTick& out)
{
    const SampleBytes record = sample_record(image, now, m_sample_carry);

    // One record per sample time of unloading, the first at once.
    const int taken = m_short_term_countdown;
    // These countdowns move only on unloading seconds with the link up. With a 5-minute sample
    // time the append resets the countdown to 299, so the next record comes 300 unloading seconds
    // later; the 0 that set_sample_time leaves makes the next unloading second append.
    if (taken <= 0) {
        m_short_term_countdown = m_sample_time * 60 - 1;
        RollingLog::Appended r = m_short_term.append(record);
        report_left_alone("short-term data log", r.left_alone);
        report(m_short_term_error, "short-term data log", r.result);
        out.short_term_appended = r.result.ok;
    } else {
        m_short_term_countdown = taken - 1;
    }

    // m_graph_countdown starts at 10, so the first graph record comes on the eleventh unloading
    // second and then every tenth one.
    if (m_graph_countdown == 0) {
        m_graph_countdown = kGraphInterval - 1;
        RollingLog::Appended r = m_graph.append(record);
        report_left_alone("graph data log", r.left_alone);
        report(m_graph_error, "graph data log", r.result);
        out.graph_appended = r.result.ok;
    } else {
        --m_graph_countdown;
    }
}

// A failing log is told once, and once more when it works again, not on
// every record.
void DataLogger::report(std::string& last_error, const std::string& name, const platform::FileResult& result)
{
    // An error string different from the remembered one is logged again.
    if (!result.ok && result.error != last_error) {
        m_log(name + ": " + result.error + "; records are lost until this is mended");
        if (m_notices)
            m_notices->report_not_kept(name, "its records", result.error, m_clock.local_time());
    } else if (result.ok && !last_error.empty()) {
        m_log(name + ": writing again");
    }
    last_error = result.ok ? std::string() : result.error;
}

void DataLogger::report_left_alone(const std::string& name, const std::vector<std::string>& left_alone)
{
    for (const std::string& what : left_alone)
        if (m_left_alone.insert(name + what).second)
            m_log(name + ": " + what + ", not a log file; left alone, records go to a file of their own");
}

}
