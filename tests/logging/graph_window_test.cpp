// The graph window over a real graph log: trace buttons and the scale kept
// as panel settings, the hour scroll bar, and the setup dialog.

#include "log_fixture.h"
#include "logging/qt/graph_setup_dialog.h"
#include "logging/qt/graph_window.h"
#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/view_window.h"
#include "resources/bitmap_store.h"
#include "support/qt_app.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace halcyr::logging {
namespace {

namespace fs = std::filesystem;

// The window and the checks share one settings file and one graph log, both under the fixture's
// temporary root.
class GraphWindowTest : public LogFixture {
protected:
    GraphWindowTest()
    {
        // A Qt application must exist before any widget is built.
        halcyr::testing::test_app();
    }

    std::unique_ptr<GraphWindow> make_window()
    {
        // The settings are read from the store anew on each call, so a second window starts from
        // what the first one saved.
        m_settings = restore_panel_settings(m_store);
        auto w = std::make_unique<GraphWindow>(ui::PanelWindowShape { QStringLiteral("GRAPH_WINDOW"), QString(), QRect(0, 0, 400, 380), false,
                                                   { 192, 192, 192 } },
            GraphWindowContext { m_log, m_settings, m_store }, nullptr);
        w->show();
        return w;
    }

    // `hours` of records, 10 s apart, ending now.
    void write_hours(int hours)
    {
        const fs::path file = m_root.path() / "Hard Disk" / "GraphDataLog" / "GRAPH_DATA_LOG_24HR07_03_05_00_00_00.DAT";
        // Five hours give 1800 records, 360 to the hour.
        write_samples(file, 0, hours * 360);
    }

    static QStringList plot_texts(GraphWindow& w)
    {
        // Grabbing forces a paint, so the texts match the window's current state.
        w.plot_area()->grab();
        return w.plot_area()->drawn_texts();
    }
    static ui::BitmapButton* trace_button(GraphWindow& w, int id) { return static_cast<ui::BitmapButton*>(ui::find_control(&w, id)); }

    platform::SettingsStore m_store { m_root.path() / "panel-settings.ini" };
    PanelSettings m_settings;
    RollingLog m_log { m_paths, kGraphLog, m_clock };
};

TEST_F(GraphWindowTest, TraceButtonsToggleTheirCurvesAndAreRestored)
{
    auto window = make_window();
    for (const TraceButton& t : trace_buttons())
        EXPECT_EQ(trace_button(*window, t.id)->normal_bitmap(), t.off_bitmap) << "no traces without a stored value";

    trace_button(*window, 36872)->click(); // incoming moisture
    trace_button(*window, 36877)->click(); // metering-roll speed
    trace_button(*window, 36874)->click();
    trace_button(*window, 36874)->click(); // discharge moisture on and off again
    // Bit 0 is incoming moisture and bit 5 is metering-roll speed. Discharge moisture went on and
    // off, so its bit is clear.
    EXPECT_EQ(window->traces(), 0x21);
    EXPECT_EQ(trace_button(*window, 36872)->normal_bitmap(), 229);
    EXPECT_EQ(trace_button(*window, 36874)->normal_bitmap(), 234);
    EXPECT_EQ(trace_button(*window, 36877)->normal_bitmap(), 239);
    // The empty log plots zeros. The moisture label shows 0.0%, and no temperature curve is on to
    // print 0F.
    EXPECT_TRUE(plot_texts(*window).contains(QStringLiteral("0.0%")));
    EXPECT_FALSE(plot_texts(*window).contains(QStringLiteral("0F")));

    window.reset();
    auto again = make_window(); // restores from the file, as at start-up
    EXPECT_EQ(again->traces(), 0x21);
    EXPECT_EQ(trace_button(*again, 36872)->normal_bitmap(), 229);
    EXPECT_EQ(trace_button(*again, 36873)->normal_bitmap(), 232);
}

TEST_F(GraphWindowTest, TheScrollBarFollowsTheDataAndStopsAtTheLimit)
{
    auto window = make_window();
    QScrollBar* bar = window->scroll_bar();
    plot_texts(*window);
    EXPECT_EQ(bar->maximum(), 0) << "a fresh panel: no data yet";

    // Data arrives while the panel runs: the range grows with it.
    write_hours(5);
    EXPECT_EQ(bar->maximum(), 0) << "painting reads no files";
    // Files written straight to disk count only after sample_appended makes the window reload.
    window->sample_appended();
    EXPECT_TRUE(plot_texts(*window).contains(QStringLiteral("[-0 HR]")));
    EXPECT_EQ(bar->maximum(), 5);
    // The bar's value is the hours held less hours_back, so the newest data sits at the maximum: 5
    // − 0 = 5, then 5 − 3 = 2.
    EXPECT_EQ(bar->value(), 5);

    for (int i = 0; i < 3; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(window->hours_back(), 3);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_TRUE(plot_texts(*window).contains(QStringLiteral("[-3 HR]")));

    for (int i = 0; i < 5; ++i)
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(window->hours_back(), 4) << "five hours on the 1-hour scale reach back four";
    EXPECT_EQ(bar->value(), 1);
    EXPECT_TRUE(plot_texts(*window).contains(QStringLiteral("[END]")));

    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(window->hours_back(), 3);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(window->hours_back(), 3) << "other actions change nothing";
    EXPECT_EQ(bar->value(), 2);

    // A wider scale lowers the limit; the window keeps within it.
    window->set_scale(2);
    EXPECT_TRUE(plot_texts(*window).contains(QStringLiteral("[END]")));
    EXPECT_EQ(window->hours_back(), 1);
    EXPECT_EQ(bar->value(), 4);
}

TEST_F(GraphWindowTest, SetupDialogMarksTheScaleAndAcceptSavesIt)
{
    GraphSetupDialog dialog(2, nullptr);
    auto indicator = [&](int id) { return static_cast<ui::Indicator*>(ui::find_control(&dialog, id))->marked(); };
    // The indicator for the opening scale 2 is marked; button 1046 moves the mark to scale 3.
    EXPECT_TRUE(indicator(1051));
    EXPECT_FALSE(indicator(1049));
    static_cast<QPushButton*>(ui::find_control(&dialog, 1046))->click();
    EXPECT_TRUE(indicator(1052));
    EXPECT_FALSE(indicator(1051));
    EXPECT_EQ(dialog.chosen_scale(), 3);
    // The marks take no input, a click from code or the automation included.
    static_cast<QAbstractButton*>(ui::find_control(&dialog, 1049))->click();
    EXPECT_FALSE(indicator(1049));
    EXPECT_EQ(dialog.chosen_scale(), 3);
    EXPECT_EQ(GraphSetupDialog(9, nullptr).chosen_scale(), 0) << "a scale out of range opens on 1 hour";

    auto window = make_window();
    // The setup button's click returns only after the dialog closes. Choosing scale 2 and Accept
    // are therefore queued to run from the event loop while the dialog is showing.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<GraphSetupDialog*>(w); d && d->isVisible()) {
                static_cast<QPushButton*>(ui::find_control(d, 1045))->click();
                static_cast<QPushButton*>(ui::find_control(d, GraphSetupDialog::kAcceptId))->click();
            }
    });
    static_cast<QPushButton*>(ui::find_control(window.get(), GraphWindow::kSetupButtonId))->click();
    EXPECT_EQ(window->scale(), 2);
    // A fresh store on the same file shows that the scale reached the disk.
    platform::SettingsStore reread(m_store.file());
    EXPECT_EQ(restore_panel_settings(reread).graph_horizontal_scale, 2);
}

}
}
