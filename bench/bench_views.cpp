// The cost of one paint of the status bar and of the plenums view into an
// off-screen image through the painter canvas, as a window's paint does it,
// and the same paints into a recording canvas to tell the views' own work
// from the rasterising.
#include "platform/qt/painter_canvas.h"
#include "platform/recording_canvas.h"
#include "status/plenums_view.h"
#include "status/status_bar.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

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

}

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no display is needed to paint off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
