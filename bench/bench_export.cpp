// halcyr-export on the largest inputs the panel makes: a full long-term log
// (5 MiB, 327,680 records) to a stream and with --out, and a shutdown
// history of 10,000 warnings; and the appends the 1 s timer makes, with
// the bytes each one reads (it must read none).
#include "export/export_options.h"
#include "export/export_run.h"
#include "logging/long_term_log.h"
#include "logging/rolling_log.h"
#include "platform/clock.h"
#include "platform/panel_paths.h"
#include "support/process_io.h"
#include "warnings/history_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include <unistd.h>

namespace {

using namespace halcyr;
namespace fs = std::filesystem;

constexpr int kHistoryWarnings = 10000;

// Takes the output and throws it away, counting it.
class CountingBuffer final : public std::streambuf {
public:
    std::uint64_t bytes = 0;

protected:
    int overflow(int c) override
    {
        ++bytes;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        bytes += static_cast<std::uint64_t>(n);
        return n;
    }
};

class FixedClock final : public platform::Clock {
public:
    platform::LocalTime local_time() const override { return { 2024, 5, 3, 14, 7, 42 }; }
};

// A panel root with a full long-term log and a long history, made once.
class Root {
public:
    Root()
    {
        std::string pattern = (fs::temp_directory_path() / "halcyr-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        platform::PanelPaths paths(m_path);

        logging::LongTermLog log(paths, m_clock);
        fs::create_directories(log.file().parent_path());
        std::ofstream out(log.file(), std::ios::binary);
        for (std::uint64_t i = 0; i < logging::LongTermLog::kCapacity / logging::kLongTermRecordSize; ++i) {
            const std::uint64_t second = i * 12;
            logging::LongTermBytes r { 0, 105, 0x02, 0xEE, 0x00, static_cast<std::uint8_t>(180 + i % 40), 0x04, 0x1F, 0x00, 0x9B, 0x01, 0x2C, 7,
                static_cast<std::uint8_t>(second / 3600 % 24), static_cast<std::uint8_t>(second / 60 % 60), static_cast<std::uint8_t>(second % 60) };
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        }

        std::vector<warnings::HistoryEntry> entries;
        for (int i = 0; i < kHistoryWarnings; ++i) {
            const unsigned node = 2 + static_cast<unsigned>(i % 14);
            const unsigned warning = 1 + static_cast<unsigned>(i % 19);
            entries.push_back({ "0" + std::to_string(node) + " - SOME WARNING " + std::to_string(warning), "FAN/HEATER #1",
                platform::from_naive_seconds(platform::naive_seconds({ 2020, 1, 1, 0, 0, 0 }) + i * 3677L), static_cast<std::uint8_t>(node),
                static_cast<std::uint8_t>(warning) });
        }
        warnings::HistoryStore(paths, m_clock).record(entries);
    }
    ~Root()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    const platform::Clock& clock() const { return m_clock; }

private:
    fs::path m_path;
    FixedClock m_clock;
};

Root& root()
{
    static Root r;
    return r;
}

void run_export(benchmark::State& state, exporter::Kind kind, bool json, bool to_file = false)
{
    exporter::Options options;
    options.kind = kind;
    options.root = root().path().string();
    options.json = json;
    // --out: a temporary file beside it, synced and renamed over it.
    if (to_file) {
        fs::create_directories(root().path() / "Hard Disk2");
        options.out = (root().path() / "Hard Disk2" / "export.out").string();
    }
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        CountingBuffer buffer;
        std::ostream out(&buffer);
        std::ostringstream messages;
        if (exporter::run_export(options, out, messages) != 0)
            state.SkipWithError(messages.str().c_str());
        bytes = to_file ? fs::file_size(options.out) : buffer.bytes;
    }
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ExportLongTermFullLogCsv(benchmark::State& state) { run_export(state, exporter::Kind::LongTerm, false); }
void BM_ExportLongTermFullLogJson(benchmark::State& state) { run_export(state, exporter::Kind::LongTerm, true); }
void BM_ExportLongTermFullLogJsonToFile(benchmark::State& state) { run_export(state, exporter::Kind::LongTerm, true, true); }
void BM_ExportHistory10000Csv(benchmark::State& state) { run_export(state, exporter::Kind::History, false); }
BENCHMARK(BM_ExportLongTermFullLogCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportLongTermFullLogJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportLongTermFullLogJsonToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHistory10000Csv)->Unit(benchmark::kMillisecond);

// One long-term record onto a 4 MiB log, synced. The log is cut back now
// and then outside the timing so that it never fills.
void BM_LongTermAppendTo4MiBLog(benchmark::State& state)
{
    logging::LongTermLog log(root().path() / "append" / "LongTermDataLog.dat", root().clock());
    const std::uint64_t start = 4 * 1024 * 1024;
    fs::create_directories(log.file().parent_path());
    std::ofstream(log.file(), std::ios::binary) << std::string(start, '\0');
    const logging::LongTermBytes record { 0, 105, 0x02, 0xEE, 0x00, 200, 0x04, 0x1F, 0x00, 0x9B, 0x01, 0x2C, 7, 14, 7, 42 };
    long long read_total = 0;
    std::int64_t appends = 0;
    for (auto _ : state) {
        const long long before = halcyr::testing::process_bytes_read().value_or(0);
        if (log.append(record, true).status != logging::LongTermLog::Append::Written)
            state.SkipWithError("append failed");
        read_total += halcyr::testing::process_bytes_read().value_or(0) - before;
        ++appends;
        if (appends % 1000 == 0) {
            state.PauseTiming();
            fs::resize_file(log.file(), start);
            state.ResumeTiming();
        }
    }
    // What reading /proc/self/io itself costs is part of this figure: a few
    // hundred bytes, against the 4 MiB a read of the log would show.
    state.counters["read_bytes_per_append"] = appends ? static_cast<double>(read_total) / static_cast<double>(appends) : 0;
}
BENCHMARK(BM_LongTermAppendTo4MiBLog)->Unit(benchmark::kMicrosecond);

// One graph record: the folder is listed, the newest file appended to.
void BM_GraphAppend(benchmark::State& state)
{
    logging::RollingLog log(root().path() / "graph", logging::kGraphLog, root().clock());
    const logging::SampleBytes record { 0, 105, 0x02, 0xEE, 0x00, 200, 0x04, 0x1F, 0x00, 0x9B, 0, 50, 0, 14, 7, 42, 5, 3 };
    for (auto _ : state)
        if (!log.append(record).result.ok)
            state.SkipWithError("append failed");
}
BENCHMARK(BM_GraphAppend)->Unit(benchmark::kMicrosecond);

// One warning into the 10,000-row history: a transaction with a full sync.
void BM_HistoryRecordWarning(benchmark::State& state)
{
    warnings::HistoryStore store(platform::PanelPaths(root().path()), root().clock());
    for (auto _ : state)
        if (!store.record_warning(14, 5).ok)
            state.SkipWithError("record failed");
}
BENCHMARK(BM_HistoryRecordWarning)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
