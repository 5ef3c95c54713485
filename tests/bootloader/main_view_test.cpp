#include "bootloader/main_view.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

namespace halcyr::boot {
namespace {

using gfx::RecordingCanvas;

// The program row says which folder will be uploaded, or that one must be
// chosen; the folder name starts 150 pixels right of its label, which ends
// before it.
TEST(MainView, ProgramRowFollowsTheSelection)
{
    struct Case {
        const char* name;
        std::optional<std::string> program;
        std::vector<std::pair<std::string, int>> row; // text and left edge at y 180
    } cases[] = {
        { "none selected", std::nullopt, { { "(Must select PROGRAM prior to upload.)", 225 } } },
        { "one selected", "CAN_DRYER_P007", { { "PROGRAM TO UPLOAD -->", 225 }, { "CAN_DRYER_P007", 375 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        draw_main_window(canvas, c.program);
        std::vector<std::pair<std::string, int>> row;
        for (const RecordingCanvas::Text& t : canvas.texts())
            if (t.rect.top == 180)
                row.emplace_back(t.text, t.rect.left);
        EXPECT_EQ(row, c.row);
        // The same bands and the other texts either way.
        EXPECT_EQ(canvas.all<RecordingCanvas::FillRect>().size(), 7u);
        EXPECT_TRUE(canvas.has_text("Exit Bootloader and Start Dryer."));
    }
}

// Each band's texts are drawn in the colour that reads on it: black on the
// green and yellow bands, white on the blue and red ones.
TEST(MainView, TextsReadOnTheirBands)
{
    RecordingCanvas canvas;
    draw_main_window(canvas, "CAN_DRYER_P001");
    const auto fills = canvas.all<RecordingCanvas::FillRect>();
    for (const RecordingCanvas::Text& t : canvas.texts()) {
        SCOPED_TRACE(t.text);
        auto band = std::find_if(fills.begin(), fills.end(), [&](const RecordingCanvas::FillRect& f) {
            return f.rect.top <= t.rect.top && t.rect.bottom <= f.rect.bottom && f.rect.height() > 2;
        });
        ASSERT_NE(band, fills.end()) << "the text lies on a band";
        // Luma in thousandths: the green band is light, the red one dark.
        const int luma = 299 * band->color.r + 587 * band->color.g + 114 * band->color.b;
        EXPECT_EQ(t.style.color, luma > 120'000 ? gfx::colors::black : gfx::colors::white);
    }
}

}
}
