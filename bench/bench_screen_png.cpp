// The PNG of the remote view's screen: a whole new picture, a picture in
// which a small part changed (two fans turning and a value, about what the
// running dryer changes in a second) and a picture that did not change, as
// the remote view's encoder makes them; then, as the yardstick, the whole
// picture as one zlib stream at the fastest level, which is what the
// screen's PNG cost before.
#include "remote/png_writer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <zlib.h>

#include <vector>

namespace {

using halcyr::remote::IncrementalPng;

constexpr QSize kScreen(640, 480);

// Flat panels, a gradient, rows of text and a round picture: the panel's
// screen in kind.
QImage screen(int seed)
{
    QImage image(kScreen, QImage::Format_RGB32);
    image.fill(QColor(8, 16, 64));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 40);
    gradient.setColorAt(0, QColor(30, 60, 160));
    gradient.setColorAt(1, QColor(10, 20, 80));
    p.fillRect(0, 0, kScreen.width(), 40, gradient);
    p.setPen(Qt::green);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 22, QFont::Bold));
    p.drawText(180, 30, QStringLiteral("AUTO MODE: 10 Minutes"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.setPen(Qt::white);
    for (int y = 70; y < 400; y += 22)
        p.drawText(250, y, QStringLiteral("PLENUM %1   SP: 190 °F   MOIST 20.%2%").arg(y / 22).arg(seed % 10));
    p.setBrush(QColor(200, 150, 60));
    p.setPen(QPen(Qt::black, 2));
    p.drawRoundedRect(30, 50, 130, 300, 12, 12);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
    p.setPen(Qt::green);
    p.drawText(20, 440, QStringLiteral("20.%1").arg(seed % 10));
    for (const int top : { 90, 200 }) {
        const QRect fan(55, top, 80, 80);
        p.setBrush(QColor(120, 40, 30));
        p.drawEllipse(fan);
        p.setBrush(Qt::lightGray);
        for (int blade = 0; blade < 3; ++blade)
            p.drawPie(fan.adjusted(6, 6, -6, -6), (seed * 17 + blade * 120) * 16, 50 * 16);
    }
    return image;
}

void BM_WholeNewPicture(benchmark::State& state)
{
    const QImage pictures[] = { screen(1), screen(2) };
    std::size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        IncrementalPng encoder;
        bytes = static_cast<std::size_t>(encoder.encode(pictures[++i % 2]).size());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeNewPicture)->Unit(benchmark::kMicrosecond);

void BM_SmallChange(benchmark::State& state)
{
    // Consecutive pictures differ in the fans and a value; the encoder is
    // told where (the parts drawn since the last picture), as the screen
    // source tells it.
    std::vector<QImage> pictures;
    for (int seed = 0; seed < 8; ++seed)
        pictures.push_back(screen(seed));
    const QRegion drawn = QRegion(55, 90, 80, 190) + QRegion(20, 380, 200, 70) + QRegion(250, 50, 380, 360);
    IncrementalPng encoder;
    encoder.encode(pictures[0]);
    std::size_t i = 0;
    double coded = 0;
    for (auto _ : state) {
        encoder.update(pictures[++i % pictures.size()], drawn);
        benchmark::DoNotOptimize(encoder.png());
        coded += encoder.coded_last();
    }
    state.counters["pieces_coded"] = benchmark::Counter(coded, benchmark::Counter::kAvgIterations);
    state.counters["pieces"] = encoder.pieces();
}
BENCHMARK(BM_SmallChange)->Unit(benchmark::kMicrosecond);

void BM_Unchanged(benchmark::State& state)
{
    const QImage picture = screen(3);
    const QRegion drawn(250, 50, 380, 360); // drawn again with the same pixels
    IncrementalPng encoder;
    encoder.encode(picture);
    for (auto _ : state) {
        encoder.update(picture, drawn);
        benchmark::DoNotOptimize(encoder.png());
    }
}
BENCHMARK(BM_Unchanged)->Unit(benchmark::kMicrosecond);

// The yardstick: the rows unfiltered as one zlib stream at level 1.
void BM_WholePictureOneZlibStream(benchmark::State& state)
{
    const QImage picture = screen(4);
    std::vector<unsigned char> raw;
    for (int y = 0; y < picture.height(); ++y) {
        raw.push_back(0);
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            raw.push_back(static_cast<unsigned char>(qRed(row[x])));
            raw.push_back(static_cast<unsigned char>(qGreen(row[x])));
            raw.push_back(static_cast<unsigned char>(qBlue(row[x])));
        }
    }
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(raw.size())));
    uLongf length = 0;
    for (auto _ : state) {
        length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 1);
    }
    state.counters["zlib_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_WholePictureOneZlibStream)->Unit(benchmark::kMicrosecond);

}

// Text needs a QGuiApplication; the offscreen platform needs no display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
