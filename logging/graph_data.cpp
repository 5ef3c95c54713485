/*
 * Turns graph log sample records into the window the graph draws. GraphLoader counts the hours
 * held by the readable files and works out how far back the window may go. It reads again only
 * when its key of file stamps, scale and hours back has changed, and it passes the records to
 * graph_data. graph_data averages groups of records into 360 points per curve, and curve_scale
 * gives each curve its own scale, with a step taken from a table according to the curve's spread.
 */
#include "logging/graph_data.h"

#include <algorithm>

namespace halcyr::logging {

namespace {

// Two big-endian bytes at `at` are read as a signed 16-bit value: 0xFF 0xF6 gives -10.
int be16_signed(const SampleBytes& r, std::size_t at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(r[at] << 8 | r[at + 1]));
}

struct CurveSource {
    std::size_t offset;  // in the record
    bool tenths_to_whole; // temperatures kept in tenths are plotted in whole degrees
};

// In the order of GraphCurve.
constexpr CurveSource kSources[kGraphCurveCount] = {
    { 4, false },  // incoming moisture, tenths of a percent
    { 2, true },   // incoming grain temperature
    { 8, false },  // discharge moisture
    { 6, true },   // discharge grain temperature
    { 0, false },  // dryer grain temperature, whole degrees
    { 10, false }, // metering-roll output, percent
};

struct StepRow {
    int range_up_to;
    int step;
};
// Each row's range_up_to is four times its step; a range above 200 falls through to kLargestStep.
constexpr StepRow kSteps[] = {
    { 4, 1 }, { 8, 2 }, { 12, 3 }, { 20, 5 }, { 40, 10 }, { 80, 20 }, { 100, 25 }, { 120, 30 }, { 160, 40 }, { 200, 50 },
};
constexpr int kLargestStep = 100;

}

int graph_hours_across(int scale)
{
    if (scale < 0 || scale >= kGraphScaleCount)
        scale = 0;
    return 1 << scale;
}

int graph_hours(std::uint64_t records)
{
    // For example, 1000 records give 2 hours; 8640 records or more give 24.
    return static_cast<int>(std::min<std::uint64_t>(records / kGraphRecordsPerHour, kGraphHoursKept));
}

int graph_hours_back_limit(int hours, int scale)
{
    hours = std::clamp(hours, 0, kGraphHoursKept);
    // With 24 hours at scale 3 (8 hours across) the limit is 16; with 5 hours at scale 3 it is 0.
    return std::max(0, hours - graph_hours_across(scale));
}

int floor_to_multiple(int value, int step)
{
    int q = value / step;
    // Integer division truncates toward zero, so a negative value with a remainder needs one more
    // step down.
    if (value % step != 0 && value < 0)
        --q;
    return q * step;
}

CurveScale curve_scale(std::span<const int> values)
{
    CurveScale s;
    if (values.empty())
        return s;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    s.min = *lo;
    s.max = *hi;
    // With min 14 and max 31 the range is 20, so the step is 5 and l0 is 10, with the top level at
    // 30. The widening below adds (31 - 10 - 20) / 4 = 0, so 31 stays above the top. With min 0
    // and max 1000 the step of 100 widens by 150 to 250, and the top level is 1000.
    const int range = s.max - s.min + 3;
    s.step = kLargestStep;
    for (const StepRow& row : kSteps)
        if (range <= row.range_up_to) {
            s.step = row.step;
            break;
        }
    s.l0 = floor_to_multiple(s.min, s.step);
    // A wide spread of values above a low start widens the step; the
    // division truncates, so the top level can still end a little short.
    if (s.l0 + 4 * s.step < s.max)
        s.step += (s.max - s.l0 - 4 * s.step) / 4;
    return s;
}

GraphData graph_data(std::span<const SampleBytes> records, int scale, int hours_back, int hours, int limit)
{
    GraphData w;
    w.scale = std::clamp(scale, 0, kGraphScaleCount - 1);
    w.hours = hours;
    w.limit = limit;
    w.hours_back = std::clamp(hours_back, 0, limit);

    const int k = graph_hours_across(w.scale);
    // At scale 3 the window is 360 × 8 = 2880 records, of which the newest are kept.
    const std::size_t window = static_cast<std::size_t>(kGraphPoints) * static_cast<std::size_t>(k);
    if (records.size() > window)
        records = records.last(window);
    // Window index j holds records[j - empty]; the first `empty` are zero.
    const std::size_t empty = window - records.size();

    for (int c = 0; c < kGraphCurveCount; ++c) {
        const CurveSource& source = kSources[c];
        for (int i = 0; i < kGraphPoints; ++i) {
            int sum = 0;
            for (int n = 0; n < k; ++n) {
                const std::size_t j = static_cast<std::size_t>(i) * static_cast<std::size_t>(k) + static_cast<std::size_t>(n);
                if (j >= empty)
                    sum += be16_signed(records[j - empty], source.offset);
            }
            // Empty slots add nothing, but the sum is still divided by k. At scale 1, temperatures
            // of 1052 and 1048 tenths sum to 2100 and plot as 105.
            w.values[c][i] = source.tenths_to_whole ? sum / 10 / k : sum / k;
        }
        w.scales[c] = curve_scale(w.values[c]);
    }

    // These are window positions, so a label that falls in the empty start of a short log stays
    // unset.
    const std::size_t label_at[3] = { 0, window / 2, window - 1 };
    for (int l = 0; l < 3; ++l)
        if (label_at[l] >= empty)
            w.time_records[l] = sample_fields(records[label_at[l] - empty]);
    return w;
}

const GraphData& GraphLoader::load(std::span<const LogFile> found, int scale, int hours_back)
{
    // The hours and the limit come from the records of every readable file, not only from those in
    // the window.
    const std::span<const LogFile> files = RollingLog::readable(found);
    Key key;
    key.scale = std::clamp(scale, 0, kGraphScaleCount - 1);
    std::uint64_t records = 0;
    for (const LogFile& f : files) {
        key.files.push_back({ f.path, f.size, f.modified_ns });
        records += f.records();
    }
    const int hours = graph_hours(records);
    const int limit = graph_hours_back_limit(hours, key.scale);
    key.hours_back = std::clamp(hours_back, 0, limit);
    // A matching key returns the kept window without reading, even if the last read's error is
    // still in it.
    if (m_key && *m_key == key)
        return m_window;

    const std::size_t window = static_cast<std::size_t>(kGraphPoints) * static_cast<std::size_t>(graph_hours_across(key.scale));
    // The hours back go to read as a count of records, 360 per hour.
    RollingLog::Records read = RollingLog::read(files, window, static_cast<std::size_t>(key.hours_back) * kGraphRecordsPerHour);
    m_bytes_read += read.records.size() * kSampleRecordSize;
    m_window = graph_data(read.records, key.scale, key.hours_back, hours, limit);
    m_window.error = read.error;
    // A failed read is tried again at the next paint.
    if (read.ok())
        m_key = std::move(key);
    else
        m_key.reset();
    return m_window;
}

}
