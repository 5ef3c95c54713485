#pragma once

#include "logging/records.h"
#include "logging/rolling_log.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the graph window shows of the graph data log: 360 points per curve
// over 1, 2, 4 or 8 hours, a window moved back through the last 24 hours an
// hour at a time, and each curve's vertical scale. No Qt, no drawing.
namespace halcyr::logging {

inline constexpr int kGraphPoints = 360;
inline constexpr std::uint64_t kGraphRecordsPerHour = 360; // one record each 10 s
inline constexpr int kGraphHoursKept = 24;
inline constexpr int kGraphScaleCount = 4;
// The largest window: 8 hours of records.
inline constexpr std::uint64_t kGraphLargestWindowBytes = 8 * kGraphRecordsPerHour * kSampleRecordSize;

// The six curves, in drawing order; curve c is visible when bit c of the
// trace flags is set.
enum class GraphCurve : std::uint8_t {
    IncomingMoisture,
    IncomingGrainTemp,
    DischargeMoisture,
    DischargeGrainTemp,
    DryerGrainTemp,
    MeterRollSpeed,
};
inline constexpr int kGraphCurveCount = 6;
inline constexpr std::uint8_t kAllGraphTraces = 0x3F;

constexpr std::uint8_t trace_bit(GraphCurve curve) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(curve)); }

// Hours across the window for horizontal scale 0 to 3 (1, 2, 4, 8), which
// is also the number of records averaged into one point. A scale out of
// range counts as 0.
int graph_hours_across(int scale);

// Whole hours of data in `records`, at most 24: two full files hold 48
// hours, but the window never moves back further than 24.
int graph_hours(std::uint64_t records);

// The largest hours back: the window's left edge then reaches the oldest of
// those hours. 0 with less data than one window.
int graph_hours_back_limit(int hours, int scale);

// `value` rounded down to a multiple of `step` (toward minus infinity:
// -7 with step 5 gives -10).
int floor_to_multiple(int value, int step);

// One curve's vertical scale: five levels from l0 in steps of `step`,
// chosen so that the lowest value is at or above l0 and, as far as the
// step table allows, the highest at or below the top level.
struct CurveScale {
    int min = 0;
    int max = 0;
    int step = 1;
    int l0 = 0;
    int level(int n) const { return l0 + n * step; } // n 0..4
    bool operator==(const CurveScale&) const = default;
};
CurveScale curve_scale(std::span<const int> values);

// The three records the time labels name: the window's first, its middle
// and its last. A place without a record (the empty start of a short log)
// has none.
enum class GraphTimeLabel : std::uint8_t { First, Middle, Last };

// One window of the graph as the plot area draws it.
struct GraphData {
    int scale = 0;
    int hours_back = 0; // as asked, within 0..limit
    int hours = 0;      // whole hours of data, at most 24
    int limit = 0;      // the largest hours back
    std::array<std::array<int, kGraphPoints>, kGraphCurveCount> values {};
    std::array<CurveScale, kGraphCurveCount> scales {};
    std::array<std::optional<SampleRecord>, 3> time_records {};
    std::string error; // a file could not be read: the window shows zeros
    bool at_end() const { return hours_back >= limit; }
};

// The window of `scale` over `records` (oldest first, at most one window's
// worth, the newest at the right edge; a shorter run leaves the left part
// at zero).
GraphData graph_data(std::span<const SampleBytes> records, int scale, int hours_back, int hours, int limit);

// Reads the graph log's window and keeps it: the window loads on every
// sample (10 seconds) and every scroll or scale change, and the files are
// read again only when they, the scale or the hours back changed. One read takes at most the
// window (8 hours, 51,840 bytes).
class GraphLoader {
public:
    // `found` is the log's files as found now (RollingLog::files()).
    const GraphData& load(std::span<const LogFile> found, int scale, int hours_back);

    // The window the last load gave (empty before the first).
    const GraphData& window() const { return m_window; }

    // Sample bytes read from files since this loader was made.
    std::uint64_t bytes_read() const { return m_bytes_read; }
    // Forget the kept window: the next load reads.
    void invalidate() { m_key.reset(); }

private:
    struct FileStamp {
        std::filesystem::path path;
        std::uint64_t size = 0;
        std::int64_t modified_ns = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Key {
        std::vector<FileStamp> files;
        int scale = 0;
        int hours_back = 0;
        bool operator==(const Key&) const = default;
    };

    std::optional<Key> m_key;
    GraphData m_window;
    std::uint64_t m_bytes_read = 0;
};

}
