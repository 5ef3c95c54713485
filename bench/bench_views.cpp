// The cost of one paint of the status bar and of the plenums view into an
// off-screen image through the painter canvas, as a window's paint does it,
// and the same paints into a recording canvas to tell the views' own work
// from the rasterising. The status chart and the graph's plot area read
// their logs as their windows do: the chart its eight rows of a full
// short-term log, the graph its window of a full 24-hour graph log. Then
// one tick of the animated system picture in its window, as the running
// panel does it: the view runs into the window's display list and Qt
// repaints what changed into its backing store.
#include "logging/graph_data.h"
#include "logging/graph_view.h"
#include "logging/rolling_log.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/view_window.h"
#include "platform/recording_canvas.h"
#include "status/plenums_view.h"
#include "status/status_chart.h"
#include "status/status_bar.h"
#include "status/system_picture.h"
#include "resources/bitmap_store.h"
#include "support/process_io.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace halcyr;
namespace off = link::offset;

void put_le16(link::StatusImage& s, std::size_t at, int v)
{
    s.bytes()[at] = static_cast<std::uint8_t>(v & 0xFF);
    s.bytes()[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// The longest steady message: air switch disabled, drawn in the on phase.
link::StatusImage status_bar_image()
{
    link::StatusImage s(link::initial_live_copy());
    s.bytes()[link::per_unit_offset(off::fan_heater_flags, 1)] = 0x20;
    return s;
}

// Six plenums with a mix of burner states and two sensor faults.
link::StatusImage six_plenums_image()
{
    link::StatusImage s(link::initial_live_copy());
    s.bytes()[off::fan_heater_index] = 4;
    s.bytes()[off::user_settings] = 0x80;
    for (int n = 1; n <= 6; ++n) {
        put_le16(s, link::per_unit_offset(off::plenum_temperatures, n, 2), 175 + n);
        put_le16(s, link::per_unit_offset(off::plenum_setpoints, n, 2), 180 + n);
        s.bytes()[link::per_unit_offset(off::burner_output, n)] = n % 2 ? 0x06 : 0x02;
    }
    put_le16(s, link::per_unit_offset(off::plenum_temperatures, 5, 2), -40);
    put_le16(s, link::per_unit_offset(off::plenum_temperatures, 6, 2), 300);
    s.bytes()[link::per_unit_offset(off::burner_sequence, 3)] = 0x01;
    return s;
}

template<typename Paint>
void paint_into_image(benchmark::State& state, QSize client, Paint paint)
{
    QImage buffer(client, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&buffer);
        gfx::PainterCanvas canvas(painter);
        paint(canvas);
        painter.end();
        benchmark::DoNotOptimize(buffer.constBits());
    }
}

void BM_StatusBarPaint(benchmark::State& state)
{
    const link::StatusImage image = status_bar_image();
    paint_into_image(state, { 396, 36 }, [&](gfx::Canvas& c) { status::paint_status_bar(c, image, { false, true }); });
}
BENCHMARK(BM_StatusBarPaint);

void BM_PlenumsViewSixSiPaint(benchmark::State& state)
{
    const link::StatusImage image = six_plenums_image();
    paint_into_image(state, { 396, 153 }, [&](gfx::Canvas& c) { status::paint_plenums_view(c, image, { true }); });
}
BENCHMARK(BM_PlenumsViewSixSiPaint);

void BM_StatusBarRecorded(benchmark::State& state)
{
    const link::StatusImage image = status_bar_image();
    for (auto _ : state) {
        gfx::RecordingCanvas canvas;
        status::paint_status_bar(canvas, image, { false, true });
        benchmark::DoNotOptimize(canvas.calls().data());
    }
}
BENCHMARK(BM_StatusBarRecorded);

void BM_PlenumsViewSixSiRecorded(benchmark::State& state)
{
    const link::StatusImage image = six_plenums_image();
    for (auto _ : state) {
        gfx::RecordingCanvas canvas;
        status::paint_plenums_view(canvas, image, { true });
        benchmark::DoNotOptimize(canvas.calls().data());
    }
}
BENCHMARK(BM_PlenumsViewSixSiRecorded);

// A panel root with a full short-term log (two files, 288 records) and a
// full 24-hour graph log (one file of 8640 records), made once.
class LogRoot {
public:
    LogRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halcyr-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        write(m_path / "ShortTermDataLog" / "DATA_LOG_24HR07_03_04_00_00_00.DAT", 144, 600);
        write(m_path / "ShortTermDataLog" / "DATA_LOG_24HR07_03_05_00_00_00.DAT", 144, 600);
        write(m_path / "GraphDataLog" / "GRAPH_DATA_LOG_24HR07_03_05_00_00_00.DAT", 8640, 10);
        // Written a while ago, as a log is between its samples.
        std::error_code ec;
        const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
            std::filesystem::last_write_time(e.path(), before, ec);
        for (const char* folder : { "ShortTermDataLog", "GraphDataLog" })
            std::filesystem::last_write_time(m_path / folder, before, ec);
    }
    ~LogRoot()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    std::filesystem::path folder(const char* name) const { return m_path / name; }
    const platform::Clock& clock() const { return m_clock; }

private:
    static void write(const std::filesystem::path& file, int count, int seconds_apart)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < count; ++i) {
            const int second = i * seconds_apart;
            auto be = [](int v) { return std::pair<std::uint8_t, std::uint8_t>(static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)); };
            auto [g0, g1] = be(110 + static_cast<int>(6 * std::sin(i / 300.0)));
            auto [t0, t1] = be(550 + static_cast<int>(50 * std::sin(i / 500.0)));
            auto [m0, m1] = be(220 - static_cast<int>(30 * std::sin(i / 700.0)));
            auto [o0, o1] = be(980 + static_cast<int>(80 * std::sin(i / 250.0)));
            auto [d0, d1] = be(155 + static_cast<int>(8 * std::sin(i / 400.0)));
            const logging::SampleBytes r { g0, g1, t0, t1, m0, m1, o0, o1, d0, d1, 0, static_cast<std::uint8_t>(40 + i % 30), 0,
                static_cast<std::uint8_t>(second / 3600 % 24), static_cast<std::uint8_t>(second / 60 % 60), static_cast<std::uint8_t>(second % 60),
                3, 5 };
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        }
    }

    class FixedClock final : public platform::Clock {
    public:
        platform::LocalTime local_time() const override { return { 2007, 3, 6, 0, 0, 0 }; }
    };
    std::filesystem::path m_path;
    FixedClock m_clock;
};

LogRoot& log_root()
{
    static LogRoot r;
    return r;
}

// One paint of the status chart as its window does it: the eight rows read
// from the short-term log, then drawn.
void BM_StatusChartPaint(benchmark::State& state)
{
    const logging::RollingLog log(log_root().folder("ShortTermDataLog"), logging::kShortTermLog, log_root().clock());
    paint_into_image(state, { 396, 183 }, [&](gfx::Canvas& c) {
        status::ChartRows rows = status::read_chart_rows(log.files(), 0);
        status::ChartState s;
        s.rows = std::move(rows.rows);
        s.log_write_enable = true;
        s.log_used_percent = 42;
        status::paint_status_chart(c, s);
    });
}
BENCHMARK(BM_StatusChartPaint)->Unit(benchmark::kMicrosecond);

// What a second costs the chart when nothing changed: a look at the log's
// folder and its two files, which finds them as they were, so nothing is
// read and nothing painted. `listed`: the folder listed and the eight rows
// read anyway, as the chart did before it looked first.
void BM_StatusChartQuietSecond(benchmark::State& state)
{
    const logging::RollingLog log(log_root().folder("ShortTermDataLog"), logging::kShortTermLog, log_root().clock());
    const bool listed = state.range(0) != 0;
    logging::LogFilesWatch watch(log);
    const std::vector<logging::SampleRecord> painted = status::read_chart_rows(watch.files(), 0).rows;
    const std::uint64_t generation = watch.generation();
    for (auto _ : state) {
        if (listed) {
            const std::vector<logging::SampleRecord> now = status::read_chart_rows(log.files(), 0).rows;
            if (now != painted)
                state.SkipWithError("the log changed");
        } else {
            benchmark::DoNotOptimize(watch.files().data());
            if (watch.generation() != generation)
                state.SkipWithError("the log changed");
        }
    }
    state.counters["listings"] = benchmark::Counter(static_cast<double>(watch.generation() - generation), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StatusChartQuietSecond)->ArgName("listed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One paint of the graph's plot area with all six curves over a full
// 24-hour log, by horizontal scale. `changed`: the log grew since the last
// paint, so the window is read again (as after each graph record); otherwise
// the files are only looked at. Counters: sample bytes the loader read per
// paint, and all bytes the process read per paint (which includes reading
// its own /proc/self/io, a few hundred bytes).
void BM_GraphPaint(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    const bool changed = state.range(1) != 0;
    const logging::RollingLog log(log_root().folder("GraphDataLog"), logging::kGraphLog, log_root().clock());
    logging::GraphLoader loader;
    loader.load(log.files(), scale, 0);
    const std::uint64_t loader_before = loader.bytes_read();
    long long process_read = 0;
    std::int64_t paints = 0;
    paint_into_image(state, { 380, 220 }, [&](gfx::Canvas& c) {
        const long long before = halcyr::testing::process_bytes_read().value_or(0);
        if (changed)
            loader.invalidate();
        const std::vector<logging::LogFile> found = log.files();
        const logging::GraphData& data = loader.load(found, scale, 0);
        logging::paint_graph_plot(c, { data, logging::kAllGraphTraces });
        process_read += halcyr::testing::process_bytes_read().value_or(0) - before;
        ++paints;
    });
    state.counters["sample_bytes_read_per_paint"] = paints ? static_cast<double>(loader.bytes_read() - loader_before) / static_cast<double>(paints) : 0;
    state.counters["process_bytes_read_per_paint"] = paints ? static_cast<double>(process_read) / static_cast<double>(paints) : 0;
}
BENCHMARK(BM_GraphPaint)
    ->ArgNames({ "scale", "changed" })
    ->Args({ 0, 1 })
    ->Args({ 3, 1 })
    ->Args({ 0, 0 })
    ->Args({ 3, 0 })
    ->Unit(benchmark::kMicrosecond);

// A running dryer for the system picture: fans and burners in several
// states, grain moving, a temperature scheme with the sampler fitted (the
// longest status list), in the given configuration.
link::StatusImage system_picture_image(std::uint8_t modules, std::uint8_t fans, std::uint8_t type_switch)
{
    link::StatusImage s(link::initial_live_copy());
    s.bytes()[off::module_index] = modules;
    s.bytes()[off::fan_heater_index] = fans;
    s.bytes()[off::dryer_type_switch] = type_switch;
    s.bytes()[off::mc_scheme] = 0x81;
    s.bytes()[off::run_flags] = 0x40;
    s.bytes()[off::output_flags] = 0x0C;
    s.bytes()[off::sampler_options] = 0x80;
    s.bytes()[off::dryer_flags] = 0x80;
    for (int n = 1; n <= 6; ++n) {
        s.bytes()[link::per_unit_offset(off::burner_output, n)] = n % 2 ? 0x05 : 0x01;
        s.bytes()[link::per_unit_offset(off::plenum_sensor_flags, n)] = n % 3 ? 0x03 : 0x01;
    }
    put_le16(s, off::grain_temp_1, 112);
    put_le16(s, off::grain_temp_setpoint, 115);
    return s;
}

// One paint of the system picture as its window does it, animation included.
void BM_SystemPicturePaint(benchmark::State& state)
{
    const link::StatusImage image = system_picture_image(static_cast<std::uint8_t>(state.range(0)),
        static_cast<std::uint8_t>(state.range(1)), static_cast<std::uint8_t>(state.range(2)));
    status::SystemPicture picture;
    // The bitmaps are rendered from their SVGs once, at the first paint.
    QImage warm(236, 416, QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i) {
        QPainter painter(&warm);
        gfx::PainterCanvas canvas(painter);
        picture.paint(canvas, image, { false });
        picture.step(image);
    }
    paint_into_image(state, { 236, 416 }, [&](gfx::Canvas& c) {
        picture.step(image);
        picture.paint(c, image, { false });
    });
}
// Arguments: module index, fan/heater index, dryer type switch.
BENCHMARK(BM_SystemPicturePaint)
    ->ArgNames({ "modules", "fans", "type" })
    ->Args({ 0, 1, 0x80 })  // single module, two fan/heaters
    ->Args({ 0, 2, 0x80 })  // single module, three
    ->Args({ 1, 3, 0 })     // two modules, four
    ->Args({ 2, 4, 0 })     // three modules, six
    ->Args({ 0, 0, 0x20 }); // KV series


// A large figure that changes at every paint, as a plenum temperature does
// while the dryer heats: each is laid out and drawn anew.
void BM_LargeTextChange(benchmark::State& state)
{
    QImage buffer(400, 175, QImage::Format_RGB32);
    int value = 0;
    const gfx::TextStyle large { { 80, 900 }, gfx::colors::red, gfx::HAlign::Center, gfx::VAlign::Center, false };
    for (auto _ : state) {
        QPainter painter(&buffer);
        gfx::PainterCanvas canvas(painter);
        canvas.draw_text({ 150, 0, 400, 70 }, std::to_string(100000 + value++ % 900000) + "\u00B0F", large);
    }
}
BENCHMARK(BM_LargeTextChange);

// The picture's window as the panel lays it out, on its own on the screen.
struct PictureWindow {
    explicit PictureWindow(const link::StatusImage& image)
        : m_image(image)
        , window({ QStringLiteral("DRYER_PIC_WINDOW"), {}, QRect(0, 0, 240, 420), false, { 192, 192, 192 } }, nullptr,
              [this](gfx::Canvas& c) { picture.paint(c, m_image, { false }); })
    {
        window.show();
        settle();
    }
    // Runs what is pending (the update request): the paint into the backing
    // store and its flush.
    static void settle() { QCoreApplication::processEvents(); }

    link::StatusImage m_image;
    status::SystemPicture picture;
    ui::ViewWindow window;
};

// One 100 ms tick of the picture: what the panel does ten times a second.
void BM_SystemPictureTick(benchmark::State& state)
{
    PictureWindow w(system_picture_image(0, 1, 0x80));
    for (auto _ : state) {
        w.picture.step(w.m_image);
        w.window.repaint_client();
        PictureWindow::settle();
    }
}
BENCHMARK(BM_SystemPictureTick);

// The same tick with the whole client area repainted, for comparison.
void BM_SystemPictureTickWholeWindow(benchmark::State& state)
{
    PictureWindow w(system_picture_image(0, 1, 0x80));
    for (auto _ : state) {
        w.picture.step(w.m_image);
        w.window.repaint_client();
        w.window.client()->update();
        PictureWindow::settle();
    }
}
BENCHMARK(BM_SystemPictureTickWholeWindow);

}

int main(int argc, char** argv)
{
    // Fonts and windows need an application; no display is needed off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
