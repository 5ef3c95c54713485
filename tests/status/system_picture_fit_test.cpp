// The system picture's texts on the real screen canvas: in the 236-pixel
// client area every text must read whole, the longest ones included.

#include "status/system_picture.h"

#include "fixtures.h"
#include "platform/qt/painter_canvas.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace halcyr::status {
namespace {

using testing::ImageBuilder;

// What the window shows of its 240 x 420 picture: the client area inside
// its 2-pixel edge.
constexpr QRect kVisible { 0, 0, 236, 416 };

// Draws each text alone with the screen's canvas and notes those whose ink
// reaches outside the visible area. Everything else is not drawn.
class InkProbe final : public gfx::Canvas {
public:
    std::vector<std::string> cut;

    void fill_rect(gfx::Rect, gfx::Color) override { }
    void draw_line(gfx::Point, gfx::Point, int, gfx::Color) override { }
    void draw_polyline(std::span<const gfx::Point>, int, gfx::Color) override { }
    void draw_dotted_line(gfx::Point, gfx::Point, gfx::Color) override { }
    void draw_frame(gfx::Rect, int, gfx::Color) override { }
    void set_pixel(gfx::Point, gfx::Color) override { }
    void draw_bitmap(int, gfx::Point) override { }
    void draw_text(gfx::Rect rect, std::string_view text, const gfx::TextStyle& style) override
    {
        // A margin of 100 pixels all round shows ink that runs off any side.
        constexpr int kMargin = 100;
        QImage image(kVisible.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(kMargin, kMargin);
            gfx::PainterCanvas canvas(painter);
            canvas.draw_text(rect, text, style);
        }
        const QRect visible = kVisible.translated(kMargin, kMargin);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 64 && !visible.contains(x, y)) {
                    cut.emplace_back(text);
                    return;
                }
    }
};

namespace off = link::offset;

// Every long line at once: the widest mode, state and figures the status
// list can show, the sampler cleaning.
ImageBuilder longest_lines()
{
    ImageBuilder b;
    b.byte(off::mc_scheme, 0x80 | 4).byte(off::mc_options, 0x80); // AUTO CENTER
    b.byte(off::mc_speed_value, 255);
    b.be16(off::meter_roll_speed, 65535);
    b.be16(off::bushels_per_hour, 65535);
    b.le16(off::total_bushels, 0xFFFF).byte(off::total_bushels + 2, 0xFF).byte(off::total_bushels + 3, 0xFF);
    b.be16(off::discharge_grain_temp, 9999);
    b.be16(off::discharge_moisture, 999);
    b.byte(off::sampler_options, 0x80).byte(off::sampler_state, 0x01); // CLEANING
    return b;
}

TEST(SystemPictureFit, EveryTextReadsWholeInTheVisibleArea)
{
    halcyr::testing::test_app();
    struct Case {
        const char* what;
        ImageBuilder image;
    };
    std::vector<Case> cases;
    cases.push_back({ "single module, continuous flow", longest_lines() });
    cases.push_back({ "single module, batch by time and temperature",
        longest_lines().byte(off::drying_mode, 1).byte(off::option_flags, 0x30) });
    cases.push_back({ "single module, unknown mode", longest_lines().byte(off::drying_mode, 2) });
    cases.push_back({ "KV series", longest_lines().byte(off::dryer_type_switch, 0x20) });
    cases.push_back({ "KV series, batch", longest_lines().byte(off::dryer_type_switch, 0x20).byte(off::drying_mode, 1).byte(off::option_flags, 0x30) });
    cases.push_back({ "two modules", longest_lines().byte(off::module_index, 1) });
    cases.push_back({ "three modules", longest_lines().byte(off::module_index, 2) });
    for (bool metric : { false, true })
        for (const Case& c : cases) {
            InkProbe probe;
            paint_system_picture(probe, c.image, {}, { metric });
            EXPECT_EQ(probe.cut, std::vector<std::string> {}) << c.what << (metric ? ", SI units" : "");
        }
}

}
}
