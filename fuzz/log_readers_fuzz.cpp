// The short-term and graph data logs as the status chart and the graph
// window read them, whatever the files hold: two files of 18-byte records
// (each may end in a partial record) read as one. The chart's rows are the
// last eight records before `skip`, field for field; a window read is the
// records it names; the graph's hours, hours back and scales stay in range
// and its last time label is the window's newest record; a second load of
// unchanged files reads nothing.
//
// Input: flags, repeat, skip, count (two bytes), scale, hours back, split
// point, then the record bytes: those before the split make the older file
// (repeated up to 64 times, for logs long enough to move back through),
// the rest the newer.
#include "fuzz_input.h"
#include "logging/graph_data.h"
#include "logging/rolling_log.h"
#include "status/status_chart.h"

#include <fstream>
#include <vector>

using namespace halcyr;
using logging::SampleBytes;

namespace {

void write_file(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

logging::LogFile log_file(const std::filesystem::path& path, std::size_t size, int n)
{
    logging::LogFile f;
    f.path = path;
    f.named_time = { 2024, 10, 3, 22, 15, n };
    f.modified_ns = n;
    f.size = size;
    return f;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::uint8_t flags = in.byte();
    const int repeat = in.byte() % 64 + 1;
    const std::size_t skip = static_cast<std::size_t>(in.byte()) * (flags & 2 ? 37 : 1);
    const std::size_t count = static_cast<std::size_t>(in.byte()) << 4 | in.byte() >> 4;
    const int scale = static_cast<std::int8_t>(in.byte());
    const int hours_back = static_cast<std::int8_t>(in.byte());
    const std::size_t split = in.byte();
    const std::string_view bytes = fuzz::as_text(in.rest());
    const std::string_view older_part = bytes.substr(0, std::min(split * 3, bytes.size()));
    std::string older;
    for (int i = 0; i < repeat; ++i)
        older += older_part;
    const std::string newer(bytes.substr(older_part.size()));

    const auto& kind = flags & 1 ? logging::kGraphLog : logging::kShortTermLog;
    std::vector<logging::LogFile> found;
    // A third, oldest file that no reader looks at: it is not there, so
    // a read of it fails.
    if (flags & 4)
        found.push_back(log_file(fuzz::scratch_folder() / "oldest.DAT", kind.full_size, 0));
    write_file(fuzz::scratch_folder() / "older.DAT", older);
    write_file(fuzz::scratch_folder() / "newer.DAT", newer);
    found.push_back(log_file(fuzz::scratch_folder() / "older.DAT", older.size(), 1));
    found.push_back(log_file(fuzz::scratch_folder() / "newer.DAT", newer.size(), 2));

    // The two files as one, in whole records.
    std::vector<SampleBytes> all;
    for (std::string_view file : { std::string_view(older), std::string_view(newer) })
        for (std::size_t at = 0; at + logging::kSampleRecordSize <= file.size(); at += logging::kSampleRecordSize) {
            SampleBytes r;
            std::copy_n(file.data() + at, r.size(), r.begin());
            all.push_back(r);
        }
    // The first of `n` records ending `skip` before the newest, or the oldest.
    auto first_of = [&](std::size_t n, std::size_t before) {
        const std::size_t end = all.size() > before ? all.size() - before : 0;
        return end >= n ? end - n : 0;
    };

    const status::ChartRows chart = status::read_chart_rows(found, skip);
    FUZZ_CHECK(chart.error.empty());
    FUZZ_CHECK(chart.rows.size() == std::min<std::size_t>(status::kChartRows, all.size()));
    for (std::size_t i = 0, first = first_of(status::kChartRows, skip); i < chart.rows.size(); ++i) {
        FUZZ_CHECK(chart.rows[i] == logging::sample_fields(all[first + i]));
        FUZZ_CHECK(status::chart_time_text(chart.rows[i]).size() < 40);
        // A record that passes the export's check is what the chart shows.
        if (const auto decoded = logging::decode_sample(all[first + i]))
            FUZZ_CHECK(*decoded == chart.rows[i]);
    }

    const logging::RollingLog::Records window = logging::RollingLog::read(found, count, skip);
    FUZZ_CHECK(window.ok());
    FUZZ_CHECK(window.records.size() == (count == 0 ? 0 : std::min(count, all.size())));
    for (std::size_t i = 0, first = first_of(count, skip); i < window.records.size(); ++i)
        FUZZ_CHECK(window.records[i] == all[first + i]);

    logging::GraphLoader loader;
    const logging::GraphData graph = loader.load(found, scale, hours_back);
    FUZZ_CHECK(graph.error.empty());
    FUZZ_CHECK(graph.scale >= 0 && graph.scale < logging::kGraphScaleCount);
    FUZZ_CHECK(graph.hours == logging::graph_hours(all.size()) && graph.hours >= 0 && graph.hours <= logging::kGraphHoursKept);
    FUZZ_CHECK(graph.hours_back >= 0 && graph.hours_back <= graph.limit);
    for (int c = 0; c < logging::kGraphCurveCount; ++c) {
        const logging::CurveScale& s = graph.scales[static_cast<std::size_t>(c)];
        const auto& values = graph.values[static_cast<std::size_t>(c)];
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        FUZZ_CHECK(s.step > 0 && s.min == *lo && s.max == *hi && s.l0 <= s.min && s.l0 % s.step == 0 || s.step > 0 && s.l0 <= s.min);
    }
    const std::size_t back = static_cast<std::size_t>(graph.hours_back) * logging::kGraphRecordsPerHour;
    if (back < all.size())
        FUZZ_CHECK(graph.time_records[2] == logging::sample_fields(all[all.size() - 1 - back]));
    else
        FUZZ_CHECK(all.empty() || graph.hours_back == 0);

    const std::uint64_t read_once = loader.bytes_read();
    loader.load(found, scale, hours_back);
    FUZZ_CHECK(loader.bytes_read() == read_once);
    return 0;
}
