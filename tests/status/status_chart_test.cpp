// The status chart: what a paint draws from its state, and the scroll
// position over the short-term log, first on its own, then with the
// window's real scroll bar over a real log.

#include "status/qt/status_chart_window.h"
#include "status/status_chart.h"

#include "platform/recording_canvas.h"
#include "support/manual_clock.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace halcyr::status {
namespace {

using gfx::RecordingCanvas;
namespace colors = gfx::colors;

// Builds a record carrying only the time and date that chart_time_text and row placement read;
// every other field keeps its default.
logging::SampleRecord at(int hour, int minute, int month, int day)
{
    logging::SampleRecord r;
    r.hour = hour;
    r.minute = minute;
    r.month = month;
    r.day = day;
    return r;
}

TEST(StatusChartView, TimesInTwelveHourFormWithTheDate)
{
    struct Case {
        logging::SampleRecord record;
        const char* text;
    };
    // Hours map to a 12-hour clock with 0 and 12 both shown as 12. A single-digit hour gets a
    // leading space (" 1:07PM"), and the month and day have no padding.
    for (const Case& c : { Case { at(0, 5, 3, 10), "12:05AM 3/10" }, Case { at(12, 30, 3, 10), "12:30PM 3/10" },
             Case { at(13, 7, 12, 31), " 1:07PM 12/31" }, Case { at(11, 0, 1, 1), "11:00AM 1/1" } })
        EXPECT_EQ(chart_time_text(c.record), c.text);
}

TEST(StatusChartView, RowsOldestFirstInTheirColumnsAndUnits)
{
    // The newest record is second in rows, so it lands in the second row at top 56, below the
    // older one at 40, with 16 pixels per row.
    logging::SampleRecord r = at(13, 7, 3, 10);
    r.dryer_grain_temp = 112;
    // Moisture is stored in tenths: 221 prints as 22.1% and 155 as 15.5%.
    r.incoming_moisture = 221;
    r.discharge_moisture = 155;
    // The discharge temperature is in tenths of a degree: 1055 is 105.5 °F, printed as 105 with
    // the tenths dropped.
    r.discharge_grain_temp = 1055;
    r.mc_speed_value = 42;
    logging::SampleRecord older = at(12, 57, 3, 10);

    ChartState state;
    state.rows = { older, r };
    RecordingCanvas english;
    paint_status_chart(english, state);
    auto time = english.find_text(" 1:07PM 3/10");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->rect, (gfx::Rect { 0, 56, 100, 71 })) << "second row";
    EXPECT_EQ(time->style.color, colors::green);
    EXPECT_EQ(english.find_text("12:57PM 3/10")->rect.top, 40);
    EXPECT_EQ(english.find_text("112\u00B0F")->rect, (gfx::Rect { 100, 56, 150, 71 }));
    EXPECT_EQ(english.find_text("22.1%")->style.color, colors::magenta);
    EXPECT_EQ(english.find_text("15.5%")->rect.left, 200);
    EXPECT_EQ(english.find_text("105\u00B0F")->rect.left, 250) << "105.5 F drops its tenths";
    EXPECT_EQ(english.find_text("42 %")->style.color, colors::red);

    // Reuses the same rows with only the units flag flipped. 105.5 °F converts to 40 °C and 112 °F
    // to 44 °C, while the moisture text is unchanged.
    state.metric_units = true;
    RecordingCanvas si;
    paint_status_chart(si, state);
    EXPECT_TRUE(si.has_text("40\u00B0C")) << "105 F in SI units";
    EXPECT_TRUE(si.has_text("44\u00B0C")) << "112 F";
    EXPECT_TRUE(si.has_text("15.5%"));
}

TEST(StatusChartView, AFailedReadDrawsNoRowsButTheFrame)
{
    ChartState state;
    state.rows = { at(1, 0, 3, 10) };
    // With read_failed set, the rows are skipped but the frame still draws: the column heading and
    // eight lines.
    state.read_failed = true;
    RecordingCanvas canvas;
    paint_status_chart(canvas, state);
    EXPECT_FALSE(canvas.has_text(" 1:00AM 3/10"));
    EXPECT_TRUE(canvas.has_text("M.R.O."));
    EXPECT_EQ(canvas.all<RecordingCanvas::Line>().size(), 8u);
}

TEST(StatusChartView, LoggerIndicator)
{
    struct Case {
        bool enabled;
        int used;
        std::vector<std::string> texts;
        gfx::Color color;
    };
    // The colour used for OFF, a darker red than any named colour in these tests.
    const gfx::Color off_red { 150, 0, 0 };
    // The indicator is "OFF" when logging is disabled, whatever the percentage. When enabled it
    // shows "ON" plus the percentage up to 99, and 100 shows "FULL" instead.
    for (const Case& c : { Case { false, 50, { "OFF" }, off_red }, Case { true, 37, { "ON", "37%" }, colors::blue },
             Case { true, 99, { "ON", "99%" }, colors::blue }, Case { true, 100, { "ON", "FULL" }, colors::blue } }) {
        ChartState state;
        state.log_write_enable = c.enabled;
        state.log_used_percent = c.used;
        RecordingCanvas canvas;
        paint_status_chart(canvas, state);
        std::vector<std::string> shown;
        // The indicator's texts are the only ones painted at left 363, so filtering on that column
        // isolates them.
        for (const auto& t : canvas.texts())
            if (t.rect.left == 363) {
                shown.push_back(t.text);
                EXPECT_EQ(t.style.color, c.color) << t.text;
            }
        EXPECT_EQ(shown, c.texts) << c.used;
    }
}

TEST(ChartScrollModel, TheLastPositionShowsTheNewestAndEachStepOneRecord)
{
    ChartScroll scroll;
    // With eight or fewer records every row fits, so there is no bar and nothing is skipped.
    EXPECT_EQ(scroll.sync(8, false), ChartScrollBar {}) << "eight records: no bar";
    EXPECT_EQ(scroll.skip(), 0u);

    // With 20 records and 8 rows, the bar is visible with maximum 20 - 8 = 12 and sits at position
    // 12, the newest.
    EXPECT_EQ(scroll.sync(20, false), (ChartScrollBar { true, 12, 12 }));
    EXPECT_EQ(scroll.skip(), 0u);
    // Moving off the end starts a hold; skip counts how many of the newest records are left out
    // below the view, here 12 - 11 = 1.
    EXPECT_EQ(scroll.scrolled_to(11), ChartScroll::kHoldSeconds);
    EXPECT_EQ(scroll.skip(), 1u);
    EXPECT_EQ(scroll.scrolled_to(0), ChartScroll::kHoldSeconds);
    EXPECT_EQ(scroll.skip(), 12u) << "the oldest eight";
    // Past the end is the end: no hold.
    EXPECT_EQ(scroll.scrolled_to(25), 0u);
    EXPECT_EQ(scroll.skip(), 0u);
    EXPECT_EQ(scroll.bar().position, 12);
}

// The window with its real scroll bar over a real short-term log; the
// M.R.O. column carries each record's number.
class ChartWindow : public ::testing::Test, public StatusChartHost {
protected:
    // The application object must exist before any widget is made, so test_app comes first.
    void SetUp() override
    {
        halcyr::testing::test_app();
        // The fixture is its own host, so the window reads its log, settings and hold through the
        // overrides below.
        m_window = std::make_unique<StatusChartWindow>(
            ui::PanelWindowShape { QStringLiteral("AVERAGE_VALUES_WINDOW"), QStringLiteral(" DRYER STATUS CHART"), QRect(0, 0, 400, 205), true }, *this, nullptr);
        m_window->show();
    }

    const logging::RollingLog& short_term_log() const override { return m_log; }
    int sample_time_minutes() const override { return m_sample_time; }
    bool log_write_enable() const override { return true; }
    int log_used_percent() const override { return m_used_percent; }
    bool metric_units() const override { return false; }
    // The hold lives in the fixture, not the window; the window sets it when scrolled, and
    // count_down plays the timer that lowers it.
    std::uint32_t chart_scroll_hold() const override { return m_hold; }
    void set_chart_scroll_hold(std::uint32_t seconds) override { m_hold = seconds; }
    void open_sample_time_dialog() override { ++m_dialogs_opened; }

    void append(int n)
    {
        // A zeroed record whose byte 11 carries n, the value the rows read back from the M.R.O.
        // column.
        logging::SampleBytes r {};
        r[11] = static_cast<std::uint8_t>(n);
        r[13] = 10;
        r[16] = 3;
        r[17] = 5;
        ASSERT_TRUE(m_log.append(r).result.ok);
        // Moves the manual clock on after each record so every append carries a later time.
        m_clock.advance(60);
    }
    void append_sample(int n)
    {
        append(n);
        // Tells the window, as a new sample would; plain append leaves the window to find the
        // change on its own.
        m_window->sample_appended();
    }
    // The numbers of the rows in view, top to bottom, after a paint.
    std::vector<int> rows()
    {
        // grab forces a paint, so drawn_texts holds what is in view now.
        m_window->grab();
        std::vector<int> out;
        for (const QString& t : m_window->drawn_texts())
            if (t.endsWith(QLatin1String(" %")))
                out.push_back(t.chopped(2).toInt());
        return out;
    }
    static std::vector<int> numbers(int first, int last)
    {
        std::vector<int> out;
        for (int n = first; n <= last; ++n)
            out.push_back(n % 256);
        return out;
    }
    // The 1 s timer's count-down of the hold, `seconds` times.
    void count_down(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            if (m_hold > 0)
                --m_hold;
    }

    halcyr::testing::TempFolder m_root;
    halcyr::testing::ManualClock m_clock;
    // The log lives in a temporary folder and is timed by the manual clock, so its files and time
    // stamps are under the test's control.
    logging::RollingLog m_log { m_root.path() / "ShortTermDataLog", logging::kShortTermLog, m_clock };
    std::uint32_t m_hold = 0;
    int m_sample_time = 10;
    int m_used_percent = 12;
    int m_dialogs_opened = 0;
    // Destroyed before the members above, which are declared earlier, so the window never outlives
    // the log it reads.
    std::unique_ptr<StatusChartWindow> m_window;
};

TEST_F(ChartWindow, FewRecordsShowWithoutABar)
{
    // An empty log shows no rows.
    EXPECT_TRUE(rows().empty());
    for (int n = 1; n <= 3; ++n)
        append_sample(n);
    EXPECT_EQ(rows(), numbers(1, 3));
    EXPECT_FALSE(m_window->scroll_bar()->isVisible());
    for (int n = 4; n <= 9; ++n)
        append_sample(n);
    // At nine records only the newest eight, 2 to 9, are in view, and the bar appears.
    EXPECT_EQ(rows(), numbers(2, 9));
    EXPECT_TRUE(m_window->scroll_bar()->isVisible());
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    // Returns false so every event still reaches the widget; the filter only counts paints.
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else.
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(ChartWindow, TheSecondsRepaintOnlyWhatChanged)
{
    for (int n = 1; n <= 12; ++n)
        append(n);
    PaintCounter counter(m_window->client());
    auto second = [&] {
        // One tick of the window's seconds timer. Events are processed twice so that updates
        // posted while handling the first pass are delivered too.
        m_window->refresh();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    second();
    EXPECT_GE(counter.paints, 1);
    // Whether a second painted; how many paint events Qt sends for what
    // changed (one under the scroll bar, one for the rest) is Qt's affair.
    auto painted = [&] {
        const int before = counter.paints;
        second();
        return counter.paints > before;
    };
    EXPECT_FALSE(painted()) << "nothing changed";
    EXPECT_FALSE(painted()) << "nothing changed";
    // Only the logger percentage changes, which must still trigger a repaint.
    m_used_percent = 13;
    EXPECT_TRUE(painted()) << "the logger indicator changed";
    append(13); // a sample, told or not
    EXPECT_TRUE(painted());
    // Thirteen records with eight rows in view leaves 6 to 13.
    EXPECT_EQ(rows(), numbers(6, 13));
}

// The seconds look at the log's files without listing the folder while
// nothing changes; what another program writes or removes still shows.
TEST_F(ChartWindow, ALogChangedByAnotherProgramShowsAtTheNextSecond)
{
    const std::filesystem::path folder = m_root.path() / "ShortTermDataLog";
    for (int n = 1; n <= 3; ++n)
        append(n);
    // Long enough ago for the time stamps to tell any later change.
    auto settle = [&] {
        // Backdates every file and the folder by a minute, so any change the case makes gets a
        // newer time stamp the window can notice.
        const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
        for (const auto& e : std::filesystem::directory_iterator(folder))
            std::filesystem::last_write_time(e.path(), before);
        std::filesystem::last_write_time(folder, before);
    };
    auto record = [](int n) {
        // Raw bytes of one record, written straight to disk past RollingLog, with the number in
        // byte 11 as append does.
        std::string bytes(logging::kSampleRecordSize, '\0');
        bytes[11] = static_cast<char>(n);
        return bytes;
    };
    struct Case {
        const char* change;
        std::function<void()> make;
        std::vector<int> rows;
    };
    const Case cases[] = {
        { "a record appended", [&] { std::ofstream(m_log.files().back().path, std::ios::binary | std::ios::app) << record(4); }, numbers(1, 4) },
        { "a newer file", [&] { std::ofstream(folder / "DATA_LOG_24HR07_03_06_00_00_00.DAT", std::ios::binary) << record(5) << record(6); },
            numbers(1, 6) },
        { "the older file removed", [&] { std::filesystem::remove(m_log.files().front().path); }, numbers(5, 6) },
        { "every file removed", [&] { std::filesystem::remove_all(folder); }, {} },
    };
    for (const Case& c : cases) {
        settle();
        // Refresh and paint before the change, so the window holds the settled state and must
        // detect the change itself.
        m_window->refresh();
        rows();
        c.make();
        m_window->refresh();
        EXPECT_EQ(rows(), c.rows) << c.change;
    }
}

TEST_F(ChartWindow, SampleTimeButton)
{
    auto* button = m_window->sample_time_button();
    // The label is built from sample_time_minutes on a second line.
    EXPECT_EQ(button->text(), QStringLiteral("SAMPLE TIME\n10 Min"));
    button->click();
    EXPECT_EQ(m_dialogs_opened, 1);
    m_sample_time = 1;
    // A paint picks up the new sample time; the button has no other way to learn it.
    rows();
    EXPECT_EQ(button->text(), QStringLiteral("SAMPLE TIME\n1 Min"));
}

struct HeldCase {
    const char* name;
    // Above 144 the chart counts only 144 records, so the bar range stops growing.
    int records;    // in the log at the start
    int newest;     // the last of the rows in view after a page back
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class ChartWindowHeld : public ChartWindow, public ::testing::WithParamInterface<HeldCase> { };

TEST_P(ChartWindowHeld, ScrolledBackTheRowsStayUntilTheHoldRunsOut)
{
    const HeldCase& c = GetParam();
    for (int n = 1; n <= c.records; ++n)
        append(n);
    // The chart's range is capped at 144 records: 30 gives a maximum of 22, and 200 gives 136.
    const int available = std::min(c.records, 144);
    QScrollBar* bar = m_window->scroll_bar();
    EXPECT_EQ(rows(), numbers(c.records - 7, c.records)) << "the end shows the newest eight";
    EXPECT_EQ(bar->maximum(), available - 8);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->pageStep(), 8);
    EXPECT_EQ(m_hold, 0u);

    // One page back moves 8 records, so the newest row in view becomes records - 8: 22 or 192.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(m_hold, ChartScroll::kHoldSeconds);
    EXPECT_EQ(rows(), numbers(c.newest - 7, c.newest));

    // While held, new samples leave the view in place.
    append_sample(c.records + 1);
    EXPECT_EQ(rows(), numbers(c.newest - 7, c.newest)) << "a new sample does not move the rows";
    // Fourteen timer seconds leave one second of hold, so the rows still stay.
    count_down(14);
    append_sample(c.records + 2);
    EXPECT_EQ(rows(), numbers(c.newest - 7, c.newest));

    // The hold reaches zero, and the view jumps to the end, now including the two new samples.
    count_down(1); // 15 s after the scroll
    EXPECT_EQ(rows(), numbers(c.records - 5, c.records + 2)) << "back to the newest";
    EXPECT_EQ(bar->value(), bar->maximum());
}

INSTANTIATE_TEST_SUITE_P(Logs, ChartWindowHeld,
    ::testing::Values(HeldCase { "one_file", 30, 22 },
        // Two files, more than the 144 records the chart counts: the range
        // stays, the rows still must not move.
        HeldCase { "beyond_the_count", 200, 192 }),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST_F(ChartWindow, ScrollingBackToTheEndEndsTheHold)
{
    for (int n = 1; n <= 20; ++n)
        append(n);
    rows();
    QScrollBar* bar = m_window->scroll_bar();
    // One step back from 20 records shows 12 to 19 and starts the hold.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(m_hold, ChartScroll::kHoldSeconds);
    EXPECT_EQ(rows(), numbers(12, 19));
    // Stepping back to the maximum clears the hold at once rather than waiting for it to run out.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(m_hold, 0u) << "the newest are in view again";
    EXPECT_EQ(rows(), numbers(13, 20));
    // Further down is still the end.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(m_hold, 0u);
    // The minimum shows the oldest eight, 1 to 8.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(rows(), numbers(1, 8));
}

}
}
