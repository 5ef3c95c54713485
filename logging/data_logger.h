#pragma once

#include "link/status_image.h"
#include "logging/long_term_log.h"
#include "logging/panel_settings.h"
#include "logging/records.h"
#include "logging/rolling_log.h"
#include "platform/clock.h"
#include "platform/operator_notices.h"
#include "platform/panel_paths.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace halcyr::logging {

// True while the dryer unloads: unload_flags_b bit 0 or run_flags bit 6.
bool dryer_unloading(const link::StatusImage& image);

// What one second of the data logs did, for the user-interface thread to act on.
struct DataLogTick {
    bool long_term_cycle = false;      // the 12-second cycle ran
    bool repaint_day_logger = false;   // the day data logger setup shows new figures
    bool ask_size_warning = false;     // post the size question; true at most once per run
    bool short_term_appended = false;  // repaint the status chart
    bool graph_appended = false;       // repaint the graph
};

// The data logs' part of the 1 s timer, without Qt: the long-term log's
// 12-second cycle, `log write enable`, and the sampling of the short-term
// and graph logs. The status image is the live copy the caller took for
// this tick; while the link is down that copy is frozen, so nothing is
// logged or sampled and the countdowns stand still.
class DataLogger {
public:
    using Log = std::function<void(const std::string&)>;

    static constexpr unsigned kLongTermCycle = 12; // seconds
    static constexpr int kGraphInterval = 10;      // seconds of unloading
    static constexpr int kSizeWarningPercent = 70; // warn above this
    static constexpr const char* kSizeWarningText = "Data Logger close to full.  Do you wish to open Data Logger \n Setup Window?";
    static constexpr const char* kSizeWarningCaption = "DATA LOG FILE SIZE WARNING";

    // `log` gets one line when a log starts failing and one when it works
    // again; standard error when empty. A failing log is also told to
    // `notices`, for the operator, when given.
    DataLogger(const platform::PanelPaths& paths, const platform::Clock& clock, std::uint8_t sample_time_minutes, Log log = {},
        platform::OperatorNotices* notices = nullptr);

    DataLogTick tick(const link::StatusImage& image, bool link_up);

    bool log_write_enable() const { return m_log_write_enable; }
    int log_used_percent() const { return m_used_percent; }
    // After the day data logger setup deleted or copied the file.
    void refresh_used_percent() { m_used_percent = m_long_term.used_percent(); }

    std::uint8_t sample_time() const { return m_sample_time; }
    // The sample time dialog's ACCEPT: the next unloading second takes a sample.
    void set_sample_time(std::uint8_t minutes);

    LongTermLog& long_term() { return m_long_term; }
    RollingLog& short_term() { return m_short_term; }
    RollingLog& graph() { return m_graph; }

private:
    void long_term_cycle(const link::StatusImage& image, bool link_up, const platform::LocalTime& now, DataLogTick& out);
    void sample(const link::StatusImage& image, const platform::LocalTime& now, DataLogTick& out);
    void report(std::string& last_error, const std::string& name, const platform::FileResult& result);
    // Entries at a rolling log file's name that are not regular files, once each.
    void report_left_alone(const std::string& name, const std::vector<std::string>& left_alone);

    const platform::Clock& m_clock;
    Log m_log;
    platform::OperatorNotices* m_notices;
    LongTermLog m_long_term;
    RollingLog m_short_term;
    RollingLog m_graph;

    unsigned m_long_term_countdown = kLongTermCycle; // the first cycle comes at the first tick
    bool m_size_warning_armed = true;
    bool m_log_write_enable = false;
    int m_used_percent = 0;
    GrainTempCarry m_long_term_carry {};
    GrainTempCarry m_sample_carry {};

    std::uint8_t m_sample_time;
    int m_short_term_countdown = 0;
    int m_graph_countdown = kGraphInterval;

    std::string m_long_term_error;
    std::string m_short_term_error;
    std::string m_graph_error;
    std::set<std::string> m_left_alone;
};

}
