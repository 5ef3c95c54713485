// The graph's data: scales, the window over the two files, what one load
// reads, and the plot drawn from it.

#include "log_fixture.h"
#include "logging/graph_data.h"
#include "logging/graph_view.h"
#include "platform/recording_canvas.h"

#include <algorithm>
#include <vector>

namespace halcyr::logging {
namespace {

namespace fs = std::filesystem;
using gfx::RecordingCanvas;

// One row of the scale table: the smallest and largest value of a curve, and the step and lowest
// level that curve_scale must choose for them. The name becomes the test's suffix.
struct ScaleCase {
    const char* name;
    int min, max;
    int step, l0;
};

// Lets googletest print a failing row by its name rather than as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class CurveScales : public ::testing::TestWithParam<ScaleCase> { };

TEST_P(CurveScales, StepAndLowestLevelComeFromTheSpread)
{
    const ScaleCase& c = GetParam();
    // The extremes and a value between them, as a curve would hold them.
    const std::vector<int> values { c.max, (c.min + c.max) / 2, c.min };
    // Only the extremes should matter. The middle value lies between them, so adding it must not
    // change the step or the lowest level.
    CurveScale s = curve_scale(values);
    EXPECT_EQ(s.step, c.step);
    EXPECT_EQ(s.l0, c.l0);
    // The first label may never sit above the smallest value, so every value lies at or above it.
    EXPECT_LE(s.l0, c.min);
}

// In every row the lowest level is the smallest value floored to a multiple of the step, so -7
// with step 5 gives -10. Four steps above it reach at least the largest value: 40 + 4 × 5 = 60
// covers 52, and -300 + 4 × 150 = 300.
INSTANTIATE_TEST_SUITE_P(Table, CurveScales,
    ::testing::Values(ScaleCase { "forty_to_fifty_two", 40, 52, 5, 40 }, ScaleCase { "zero_to_230", 0, 230, 100, 0 },
        ScaleCase { "below_zero", -7, 3, 5, -10 }, ScaleCase { "flat_zero", 0, 0, 1, 0 }, ScaleCase { "flat_negative", -3, -3, 1, -3 },
        ScaleCase { "step_three", 4, 12, 3, 3 }, ScaleCase { "step_twenty_five", 100, 180, 25, 100 },
        // Beyond the top of the table the step widens to reach the highest value.
        ScaleCase { "wide", 0, 500, 125, 0 }, ScaleCase { "wide_negative", -250, 300, 150, -300 }),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(CurveScaleLevels, LabelsOfTheExamples)
{
    // Five labels, level(0) to level(4). Each example shows them as the lowest level plus n steps.
    auto levels = [](std::vector<int> values) {
        CurveScale s = curve_scale(values);
        return std::vector<int> { s.level(0), s.level(1), s.level(2), s.level(3), s.level(4) };
    };
    EXPECT_EQ(levels({ 40, 52 }), (std::vector<int> { 40, 45, 50, 55, 60 }));
    EXPECT_EQ(levels({ 0, 230 }), (std::vector<int> { 0, 100, 200, 300, 400 }));
    EXPECT_EQ(levels({ -7, 3 }), (std::vector<int> { -10, -5, 0, 5, 10 }));
}

// Rounds toward minus infinity, not toward zero: -1 with 100 gives -100, where truncating division
// would give 0.
TEST(GraphLimits, FloorRoundsTowardMinusInfinity)
{
    EXPECT_EQ(floor_to_multiple(-7, 5), -10);
    EXPECT_EQ(floor_to_multiple(-10, 5), -10);
    EXPECT_EQ(floor_to_multiple(-1, 100), -100);
    EXPECT_EQ(floor_to_multiple(7, 5), 5);
    EXPECT_EQ(floor_to_multiple(0, 3), 0);
}

TEST(GraphLimits, HoursAreCappedAndTheLimitNeverGoesNegative)
{
    // Records are 10 s apart, so 360 make an hour and 359 are still under one. 2 × 8640 records
    // would be 48 hours, but the count stops at 24.
    EXPECT_EQ(graph_hours(0), 0);
    EXPECT_EQ(graph_hours(359), 0);
    EXPECT_EQ(graph_hours(360), 1);
    EXPECT_EQ(graph_hours(2 * 8640), 24) << "two full files hold 48 hours";

    // The limit is the hours held, at most 24, less the window of the scale, and never below zero.
    // The rows imply windows of 1 hour for scale 0 and 8 hours for scale 3: 24 − 1 = 23 and 24 − 8
    // = 16. 3 hours against scale 2's 4-hour window give 0.
    EXPECT_EQ(graph_hours_back_limit(0, 0), 0);
    EXPECT_EQ(graph_hours_back_limit(24, 0), 23);
    EXPECT_EQ(graph_hours_back_limit(24, 3), 16);
    EXPECT_EQ(graph_hours_back_limit(3, 2), 0) << "less data than one 4-hour window";
    EXPECT_EQ(graph_hours_back_limit(48, 3), 16) << "hours beyond 24 do not count";
}

// The loader lives for the whole test, so what it remembers from one load carries into the next.
class Graph : public LogFixture {
protected:
    fs::path graph_folder() const { return m_root.path() / "Hard Disk" / "GraphDataLog"; }
    fs::path graph_file(const char* stamp) const { return graph_folder() / (std::string("GRAPH_DATA_LOG_24HR") + stamp + ".DAT"); }

    // Numbered records (incoming moisture = number) with a time 10 s apart,
    // starting at 00:00:00 on 3/05 for number 0.
    static void write_graph(const fs::path& file, int first, int count, std::size_t extra = 0)
    {
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (int i = first; i < first + count; ++i) {
            // numbered_sample puts the number in bytes 4 and 5 and the date 3/05 in bytes 16 and
            // 17; only the time bytes are rewritten here.
            SampleBytes r = numbered_sample(i);
            const int seconds = i * 10;
            r[13] = static_cast<std::uint8_t>(seconds / 3600 % 24);
            r[14] = static_cast<std::uint8_t>(seconds / 60 % 60);
            r[15] = static_cast<std::uint8_t>(seconds % 60);
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        }
        // Stray bytes after the last whole record stand for a record torn by a power cut.
        out << std::string(extra, '\x55');
    }

    const GraphData& load(int scale, int hours_back)
    {
        // A new log object on each call sees files written straight to disk since the last load.
        RollingLog log(m_paths, kGraphLog, m_clock);
        const std::vector<LogFile> found = log.files();
        return m_loader.load(found, scale, hours_back);
    }

    static const std::array<int, kGraphPoints>& moisture(const GraphData& d) { return d.values[static_cast<int>(GraphCurve::IncomingMoisture)]; }

    GraphLoader m_loader;
};

TEST_F(Graph, HalfAnHourOnTheOneHourScaleFillsTheRightHalf)
{
    // Records 1 to 180 make half an hour, fewer than the 360 that the 1-hour scale shows one per
    // point, so hours and the limit stay 0.
    write_graph(graph_file("07_03_05_00_00_00"), 1, 180);
    const GraphData& d = load(0, 0);
    EXPECT_EQ(d.hours, 0);
    EXPECT_EQ(d.limit, 0);
    // The data is aligned to the right: point i holds record i − 179, so point 180 is record 1,
    // point 359 is record 180, and the points before stay zero.
    for (int i = 0; i < 180; ++i)
        ASSERT_EQ(moisture(d)[i], 0) << i;
    for (int i = 180; i < 360; ++i)
        ASSERT_EQ(moisture(d)[i], i - 179) << i;

    RecordingCanvas canvas;
    paint_graph_plot(canvas, { d, trace_bit(GraphCurve::IncomingMoisture) });
    auto lines = canvas.all<RecordingCanvas::Polyline>();
    ASSERT_EQ(lines.size(), 1u);
    const auto& points = lines[0].points;
    ASSERT_EQ(points.size(), 360u);
    // Points are one pixel apart from x = 5, and y 184 is the zero level.
    EXPECT_EQ(points[0], (gfx::Point { 5, 184 }));
    EXPECT_EQ(points[179], (gfx::Point { 184, 184 })) << "the left half lies on the zero line";
    EXPECT_LT(points[359].y, points[180].y) << "the right half rises with the data";
    // The newest point stands above the zero line by the height that value 180 gets under the
    // curve's scale.
    EXPECT_EQ(points[359].y, 184 - graph_point_height(180, d.scales[0]));

    // No time over the empty start; the middle and the end have records.
    EXPECT_FALSE(d.time_records[0]);
    // The middle time is record 1 at 00:00:10, shown with the date. The end time is record 180 at
    // 1800 s, which is 00:30:00.
    ASSERT_TRUE(d.time_records[1]);
    EXPECT_EQ(graph_time_text(*d.time_records[1], true), "12:00AM 3/05");
    ASSERT_TRUE(d.time_records[2]);
    EXPECT_EQ(graph_time_text(*d.time_records[2], false), "12:30AM");
    // The empty start must not print the time of a zeroed record.
    EXPECT_FALSE(canvas.has_text("12:00AM 0/00"));
    EXPECT_TRUE(canvas.has_text("[END]"));
}

TEST_F(Graph, TornRecordsInEitherFileDoNotShiftTheValues)
{
    // Power cuts left part of a record at the end of both files.
    write_graph(graph_file("07_03_05_00_00_00"), 0, 300, 7);
    // There are 400 records in all. The 1-hour window keeps the newest 360, numbers 40 to 399.
    // They line up as 40 + i only if the 7- and 11-byte torn tails are left out rather than read
    // as records.
    write_graph(graph_file("07_03_05_01_00_00"), 300, 100, 11);
    const GraphData& d = load(0, 0);
    for (int i = 0; i < 360; ++i)
        ASSERT_EQ(moisture(d)[i], 40 + i) << i;
    EXPECT_TRUE(d.error.empty()) << d.error;
}

TEST_F(Graph, PointsAverageTheirRecordsAndTemperaturesDropTheTenths)
{
    write_graph(graph_file("07_03_05_00_00_00"), 0, 8640);
    const GraphData& d = load(1, 0); // two records per point
    // The window is the last 720 records, 7920 to 8639.
    EXPECT_EQ(moisture(d)[0], (7920 + 7921) / 2);
    EXPECT_EQ(moisture(d)[359], (8638 + 8639) / 2);

    RollingLog log(m_paths, kGraphLog, m_clock);
    // A record with only the incoming grain temperature, hour 1 and the date 3/06 set.
    SampleBytes hot {};
    hot[2] = 1055 >> 8; // incoming grain temperature 105.5 F
    hot[3] = 1055 & 0xFF;
    hot[13] = 1;
    hot[16] = 3;
    hot[17] = 6;
    ASSERT_TRUE(log.append(hot).result.ok);
    ASSERT_TRUE(log.append(hot).result.ok);
    const GraphData& later = load(1, 0);
    // 1055 tenths plot as 105. Point 358 averages records 8638 and 8639, whose temperature bytes
    // are zero.
    EXPECT_EQ(later.values[static_cast<int>(GraphCurve::IncomingGrainTemp)][359], 105);
    EXPECT_EQ(later.values[static_cast<int>(GraphCurve::IncomingGrainTemp)][358], 0);
}

TEST_F(Graph, ScrollingBackStopsAtTheLimitWhereItSaysEnd)
{
    // 48 hours in two full files: only the newest 24 count.
    write_graph(graph_file("07_03_04_00_00_00"), 0, 8640);
    write_graph(graph_file("07_03_05_00_00_00"), 8640, 8640);
    // The request for 100 hours back is cut to the limit, 24 − 8 = 16 on the 8-hour scale.
    const GraphData& d = load(3, 100);
    EXPECT_EQ(d.hours, 24);
    EXPECT_EQ(d.limit, 16);
    EXPECT_EQ(d.hours_back, 16);
    EXPECT_EQ(graph_hours_back_text(d), "[END]");
    // The window ends 16 hours before the newest record and spans 8 hours.
    EXPECT_EQ(moisture(d)[359], (17280 - 16 * 360 - 8 + 17280 - 16 * 360 - 1) / 2);

    const GraphData& back_three = load(3, 3);
    EXPECT_EQ(back_three.hours_back, 3);
    EXPECT_EQ(graph_hours_back_text(back_three), "[-3 HR]");
}

TEST_F(Graph, ALoadReadsAtMostTheWindowAndNothingWhenNothingChanged)
{
    write_graph(graph_file("07_03_05_00_00_00"), 0, 8640);
    load(3, 0);
    // The 8-hour window is 2880 records of 18 bytes, which is 51840 bytes, rather than the whole
    // file. bytes_read keeps counting across loads.
    EXPECT_EQ(m_loader.bytes_read(), kGraphLargestWindowBytes);
    EXPECT_EQ(kGraphLargestWindowBytes, 51840u);

    load(3, 0);
    load(3, 0);
    EXPECT_EQ(m_loader.bytes_read(), kGraphLargestWindowBytes) << "unchanged files, scale and hours back: no read";

    RollingLog log(m_paths, kGraphLog, m_clock);
    ASSERT_TRUE(log.append(numbered_sample(8640)).result.ok); // starts a second file
    load(3, 0);
    EXPECT_EQ(m_loader.bytes_read(), 2 * kGraphLargestWindowBytes);

    load(0, 0);
    // A change of scale alone reads again: 360 records × 18 bytes = 6480.
    EXPECT_EQ(m_loader.bytes_read(), 2 * kGraphLargestWindowBytes + 6480) << "the 1-hour window";
}

TEST_F(Graph, AnEmptyLogDrawsZerosAndNoTimes)
{
    const GraphData& d = load(0, 0);
    EXPECT_EQ(d.hours, 0);
    EXPECT_TRUE(d.at_end());
    RecordingCanvas canvas;
    paint_graph_plot(canvas, { d, kAllGraphTraces });
    // With every trace on, each of the six curves is drawn as a line of zeros.
    EXPECT_EQ(canvas.all<RecordingCanvas::Polyline>().size(), 6u);
    for (const auto& t : canvas.texts())
        EXPECT_EQ(t.text.find("AM"), std::string::npos) << t.text;
    EXPECT_TRUE(canvas.has_text("[END]"));
}

TEST(GraphView, OnlyVisibleCurvesDrawInTheirColoursWithTheirLabels)
{
    GraphData d;
    d.hours = 5;
    d.limit = 4;
    d.hours_back = 1;
    // Every curve runs from 40 at the first point to 52 at the last with zeros between, so its
    // scale covers 0 to 52.
    for (int c = 0; c < kGraphCurveCount; ++c) {
        d.values[c].fill(0);
        d.values[c][359] = 52;
        d.values[c][0] = 40;
        d.scales[c] = curve_scale(d.values[c]);
    }
    RecordingCanvas canvas;
    const std::uint8_t traces = trace_bit(GraphCurve::DischargeMoisture) | trace_bit(GraphCurve::MeterRollSpeed);
    paint_graph_plot(canvas, { d, traces });

    auto lines = canvas.all<RecordingCanvas::Polyline>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, (gfx::Color { 0, 255, 255 }));
    EXPECT_EQ(lines[1].color, (gfx::Color { 255, 0, 0 }));

    // Discharge moisture labels on the left, in tenths; the speed's on the right.
    auto top = canvas.find_text("8.0%");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->rect, (gfx::Rect { 60, 5, 90, 20 }));
    EXPECT_EQ(top->style.color, (gfx::Color { 0, 200, 200 }));
    auto speed = canvas.find_text("0%");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->rect, (gfx::Rect { 340, 170, 365, 190 }));
    EXPECT_EQ(speed->style.h_align, gfx::HAlign::Right);
    EXPECT_FALSE(canvas.has_text("0F")) << "temperature curves are off";
    EXPECT_TRUE(canvas.has_text("[-1 HR]"));
}

TEST(GraphView, TimesInTwelveHourForm)
{
    struct Case {
        int hour, minute;
        const char* plain;
    };
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM; minutes keep two digits.
    for (const Case& c : { Case { 0, 5, "12:05AM" }, Case { 12, 30, "12:30PM" }, Case { 13, 7, "1:07PM" }, Case { 11, 59, "11:59AM" } }) {
        SampleRecord r;
        r.hour = c.hour;
        r.minute = c.minute;
        r.month = 3;
        r.day = 5;
        EXPECT_EQ(graph_time_text(r, false), c.plain);
        EXPECT_EQ(graph_time_text(r, true), std::string(c.plain) + " 3/05");
    }
}

TEST(GraphView, LabelPatterns)
{
    // Moisture is tenths shown with one decimal and %. Temperatures are whole degrees with F and
    // keep their sign. Speed is a plain percent.
    EXPECT_EQ(graph_value_text(GraphCurve::IncomingMoisture, 155), "15.5%");
    EXPECT_EQ(graph_value_text(GraphCurve::DischargeGrainTemp, 105), "105F");
    EXPECT_EQ(graph_value_text(GraphCurve::DryerGrainTemp, -10), "-10F");
    EXPECT_EQ(graph_value_text(GraphCurve::MeterRollSpeed, 42), "42%");
}

}
}
