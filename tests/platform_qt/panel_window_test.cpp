#include "platform/qt/view_window.h"

#include "platform/qt/painter_canvas.h"
#include "resources/bitmap_store.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <memory>
#include <string>
#include <vector>

namespace halcyr::ui {
namespace {

// What the test view draws: a picture with a turning sprite and a flow, a
// large figure, a label that blinks, and a list whose length changes, as
// the panel's views do.
struct Scene {
    int frame = 0;
    int flow = 0;
    std::string figure = "178\u00B0F";
    bool blink_on = true;
    std::vector<std::string> lines { "VARIABLE", "MED 41.0" };
    bool operator==(const Scene&) const = default;
};

constexpr QRect kGeometry { 20, 10, 300, 330 };
constexpr gfx::Color kGround { 192, 192, 192 };

void paint_scene(gfx::Canvas& canvas, const Scene& s)
{
    canvas.fill_rect({ 0, 0, 296, 326 }, gfx::colors::black);
    canvas.draw_bitmap(367, { 0, 0 });
    canvas.draw_bitmap(292 + s.frame % 3, { 48, 100 });
    canvas.draw_bitmap(s.flow % 2 ? 311 : 310, { 75, 35 });
    canvas.draw_text({ 0, 240, 200, 320 }, s.figure, { { 75, 900 }, gfx::colors::green, gfx::HAlign::Right });
    if (s.blink_on)
        canvas.draw_text({ 180, 10, 290, 30 }, "ALARM", { { 16, 700 }, gfx::colors::red });
    int top = 120;
    for (const std::string& line : s.lines) {
        canvas.draw_text({ 190, top, 290, top + 20 }, line, { { 12, 500 }, gfx::colors::white });
        top += 12;
    }
    canvas.draw_line({ 180, 100 }, { 290, 100 }, 1, { 175, 175, 175 });
}

// The window's client area as Qt's backing store holds it: what the screen shows.
QImage on_screen(const PanelWindow& window)
{
    const QWidget* client = window.client();
    const QPoint at = client->mapTo(client->window(), QPoint(0, 0));
    const QPixmap grabbed = client->screen()->grabWindow(client->window()->winId(), at.x(), at.y(), client->width(), client->height());
    return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
}

// The client area drawn whole from the scene, as a first paint draws it.
QImage drawn_whole(const Scene& scene, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    gfx::PainterCanvas canvas(p);
    canvas.fill_rect({ 0, 0, size.width(), size.height() }, kGround);
    paint_scene(canvas, scene);
    return image;
}

// Counts the client area's paints and keeps their regions.
class PaintWatch final : public QObject {
public:
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        halcyr::testing::test_app();
        m_main = std::make_unique<QWidget>();
        m_main->setGeometry(0, 0, 640, 480);
        window = new ViewWindow({ QStringLiteral("TEST_WINDOW"), {}, kGeometry, false, kGround }, m_main.get(),
            [this](gfx::Canvas& c) { paint_scene(c, scene); });
        window->client()->installEventFilter(&watch);
        m_main->show();
        ASSERT_TRUE(halcyr::testing::wait_until([&] { return watch.paints > 0; }));
    }

    // Changes the scene, asks for a repaint and lets Qt paint.
    void show_scene(const Scene& next)
    {
        scene = next;
        watch.painted = QRegion();
        window->repaint_client();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void expect_screen_matches(const char* step)
    {
        const QImage shown = on_screen(*window);
        const QImage expected = drawn_whole(scene, window->client()->size());
        ASSERT_EQ(shown.size(), expected.size());
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differ, 0) << step << ": pixels that differ from a whole paint";
    }

    std::unique_ptr<QWidget> m_main;
    ViewWindow* window = nullptr;
    PaintWatch watch;
    Scene scene;
};

TEST_F(PanelWindowTest, RepaintsOnlyWhatChangedAndTheScreenMatchesAWholePaint)
{
    expect_screen_matches("first paint");

    // An animation cycles, the figure and the list change, a label blinks;
    // the same states come back, as the panel's do.
    std::vector<Scene> steps;
    for (int round = 0; round < 3; ++round)
        for (int frame = 0; frame < 3; ++frame) {
            Scene s;
            s.frame = frame;
            s.flow = frame + round;
            s.blink_on = frame != 1;
            s.figure = round == 1 ? "20.1" : "178\u00B0F";
            if (frame == 2)
                s.lines.push_back("BPH 1153");
            steps.push_back(s);
        }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Scene before = scene;
        show_scene(steps[i]);
        const std::string step = "step " + std::to_string(i);
        expect_screen_matches(step.c_str());
        if (before.figure == steps[i].figure && before.lines == steps[i].lines) {
            // Nothing near the figure changed: the large figure's rows stay as they were.
            EXPECT_FALSE(watch.painted.intersects(QRect(0, 250, 120, 70))) << step;
        }
    }
}

TEST_F(PanelWindowTest, ARepaintThatDrawsTheSameAsBeforePaintsNothing)
{
    const int paints = watch.paints;
    show_scene(scene);
    EXPECT_EQ(watch.paints, paints);

    Scene moved = scene;
    moved.frame = 1;
    show_scene(moved);
    EXPECT_EQ(watch.paints, paints + 1);
    // Within the sprite's place, not the window, and only where its frames
    // differ: the blades turn, the housing stays.
    const QRect sprite(48, 100, 83, 85);
    const QRect painted = watch.painted.boundingRect();
    EXPECT_TRUE(sprite.contains(painted)) << "painted outside the sprite";
    EXPECT_LT(painted.width() * painted.height(), sprite.width() * sprite.height());
    expect_screen_matches("next frame");
}

// A display list replayed into an image by the regions that changed, as
// paints come, gives the pixels of a whole paint in both formats a backing
// store comes in; areas drawn for the second time come from kept pictures,
// copied in without the painter.
TEST(DisplayListReplay, ChangedRegionsGiveThePixelsOfAWholePaintInEitherFormat)
{
    halcyr::testing::test_app();
    const QSize size(296, 326);
    const QPoint at(20, 10); // where the area lies in the image, as a window in its backing store
    for (const QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied }) {
        QImage target(size + QSize(at.x(), at.y()), format);
        target.fill(Qt::magenta);
        DisplayList list;
        auto replay = [&](const QRegion& region) {
            QPainter p(&target);
            p.translate(at);
            p.setClipRegion(region);
            list.replay(p, region);
        };
        auto whole = [&](const Scene& s) {
            QImage image(size, format);
            QPainter p(&image);
            gfx::PainterCanvas canvas(p);
            canvas.set_text_origin({ 0, 0 });
            paint_scene(canvas, s);
            return image;
        };
        Scene s;
        list.record([&](gfx::Canvas& c) { paint_scene(c, s); });
        replay(QRect(QPoint(0, 0), size));
        for (int step = 0; step < 9; ++step) {
            s.frame = step;
            s.flow = step / 2;
            s.blink_on = step % 3 != 1;
            const QRegion changed = list.record([&](gfx::Canvas& c) { paint_scene(c, s); });
            replay(changed);
            const QImage shown = target.copy(QRect(at, size));
            const QImage expected = whole(s);
            int differ = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    differ += shown.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differ, 0) << "format " << format << ", step " << step;
        }
    }
}

TEST_F(PanelWindowTest, AHiddenWindowShowsItsStateWhenShownAgain)
{
    window->hide();
    Scene changed = scene;
    changed.figure = "61\u00B0F";
    changed.lines = { "MANUAL" };
    show_scene(changed);
    EXPECT_TRUE(window->drawn_texts().contains(QStringLiteral("178\u00B0F"))) << "a hidden window's view waits";

    window->show();
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return window->drawn_texts().contains(QStringLiteral("MANUAL")); }));
    QCoreApplication::processEvents();
    expect_screen_matches("shown again");
    EXPECT_EQ(window->drawn_texts(), (QStringList { "61\u00B0F", "ALARM", "MANUAL" }));
}

}
}

namespace halcyr::ui {
namespace {

TEST_F(PanelWindowTest, AViewToldItsInputsRunsOnlyWhenTheyChange)
{
    // The inputs leave out the blink on purpose: a change of it alone goes
    // unseen, which shows the run was skipped.
    int runs = 0;
    window->set_painter([&](gfx::Canvas& c) {
        ++runs;
        paint_scene(c, scene);
    });
    window->set_inputs([&] {
        ViewInputs inputs;
        inputs.add(static_cast<std::uint8_t>(scene.frame)).add(static_cast<std::uint8_t>(scene.flow));
        for (const std::string& line : scene.lines)
            inputs.add(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())).add(0);
        return inputs;
    });
    show_scene(scene);
    const int after_first = runs;
    const int paints = watch.paints;

    show_scene(scene);
    Scene unseen = scene;
    unseen.blink_on = false;
    show_scene(unseen);
    EXPECT_EQ(runs, after_first) << "the same inputs run the view again";
    EXPECT_EQ(watch.paints, paints);
    EXPECT_TRUE(window->drawn_texts().contains(QStringLiteral("ALARM")));

    // Every input the key holds brings the new state to the screen.
    Scene moved = unseen;
    moved.frame = 1;
    show_scene(moved);
    EXPECT_EQ(runs, after_first + 1);
    expect_screen_matches("frame moved");
    Scene listed = moved;
    listed.lines = { "VARIABLE", "MED 41.5" };
    show_scene(listed);
    EXPECT_EQ(window->drawn_texts().back(), QStringLiteral("MED 41.5"));
    expect_screen_matches("line changed");
}

TEST_F(PanelWindowTest, AWindowCoveredByAnotherShowsItsStateWhenUncovered)
{
    int runs = 0;
    window->set_painter([&](gfx::Canvas& c) {
        ++runs;
        paint_scene(c, scene);
    });
    // An opaque sibling above the whole window, as the warning window lies
    // over the picture.
    QWidget cover(m_main.get());
    cover.setAttribute(Qt::WA_OpaquePaintEvent);
    cover.setGeometry(kGeometry.adjusted(-5, -5, 5, 5));
    cover.show();
    cover.raise();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    const int runs_before = runs;
    Scene changed = scene;
    changed.frame = 2;
    changed.figure = "61\u00B0F";
    show_scene(changed);
    EXPECT_EQ(runs, runs_before) << "a covered window's view waits";

    cover.hide();
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return watch.painted.boundingRect().contains(QRect(48, 100, 83, 85)); }));
    QCoreApplication::processEvents();
    expect_screen_matches("uncovered");
    EXPECT_TRUE(window->drawn_texts().contains(QStringLiteral("61\u00B0F")));
}

TEST_F(PanelWindowTest, ACoveredWindowTellsTheTextsOfTheStateAsItIsNow)
{
    QWidget cover(m_main.get());
    cover.setAttribute(Qt::WA_OpaquePaintEvent);
    cover.setGeometry(kGeometry);
    cover.show();
    cover.raise();
    QCoreApplication::processEvents();
    Scene changed = scene;
    changed.lines = { "MANUAL" };
    show_scene(changed);
    EXPECT_EQ(window->drawn_texts(), (QStringList { "178\u00B0F", "ALARM", "MANUAL" }));
}

}
}
