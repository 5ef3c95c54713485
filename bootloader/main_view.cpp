/*
 * Draws the bootloader's main window: four coloured bands, one behind each button, thin black
 * separators between them, and each band's text. Only the second band depends on the argument. It
 * shows the chosen folder after its label, or a note that a program must be chosen first.
 */
#include "bootloader/main_view.h"

namespace halcyr::boot {

namespace {

// A horizontal strip spanning the given rows, drawn from x 10 to 630.
struct Band {
    int top, bottom;
    gfx::Color colour;
};

constexpr Band kBands[] = {
    { 5, 105, { 20, 220, 20 } },
    { 125, 225, gfx::colors::yellow },
    { 248, 348, { 50, 50, 220 } },
    { 373, 470, { 255, 25, 50 } },
};
// Each separator is drawn 2 pixels tall around its y, inside the gap between two bands: 112 lies
// between 105 and 125.
constexpr int kSeparators[] = { 112, 237, 362 };

constexpr int kTextLeft = 225;
constexpr int kTextRight = 630;
constexpr int kTextHeight = 22;
// The folder name starts 150 pixels to the right of its label.
constexpr int kProgramNameLeft = kTextLeft + 150;

constexpr gfx::Font kHeading { 17, 700 };
constexpr gfx::Font kNote { 15, 400 };
constexpr gfx::Font kLabel { 14, 400 }; // ends before the folder name

// Each line gets a box 22 pixels high from its left edge to x 630 and is centred vertically in it,
// so `top` is the top of the box, not the baseline.
void text(gfx::Canvas& canvas, int left, int top, std::string_view line, gfx::Font font, gfx::Color colour)
{
    gfx::TextStyle style { .font = font, .color = colour, .v_align = gfx::VAlign::Center, .narrowest_percent = 100 };
    canvas.draw_text({ left, top, kTextRight, top + kTextHeight }, line, style);
}

}

void draw_main_window(gfx::Canvas& canvas, const std::optional<std::string>& selected_program)
{
    for (const Band& b : kBands)
        canvas.fill_rect({ 10, b.top, 630, b.bottom }, b.colour);
    for (int y : kSeparators)
        canvas.fill_rect({ 10, y - 1, 630, y + 1 }, gfx::colors::black);

    using gfx::colors::black;
    using gfx::colors::white;
    text(canvas, kTextLeft, 30, "Scan the network for all nodes present.", kHeading, black);
    text(canvas, kTextLeft, 55, "(This will also report address conflicts for Fan/Heaters.)", kNote, black);
    text(canvas, kTextLeft, 155, "Select program to upload.", kHeading, black);
    if (selected_program) {
        text(canvas, kTextLeft, 180, "PROGRAM TO UPLOAD -->", kLabel, black);
        text(canvas, kProgramNameLeft, 180, *selected_program, kHeading, black);
    } else {
        text(canvas, kTextLeft, 180, "(Must select PROGRAM prior to upload.)", kNote, black);
    }
    // The last two bands take white text; the first two take black.
    text(canvas, kTextLeft, 280, "Start uploading new program to dryer.", kHeading, white);
    text(canvas, kTextLeft, 305, "(Once started this cannot be cancelled!)", kNote, white);
    text(canvas, kTextLeft, 405, "Exit Bootloader and Start Dryer.", kHeading, white);
}

}
