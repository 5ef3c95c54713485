#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace halcyr::gfx {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    constexpr bool operator==(const Color&) const = default;
};

// The panel's named colours.
namespace colors {
constexpr Color green { 0, 255, 0 };
constexpr Color red { 255, 0, 0 };
constexpr Color blue { 0, 0, 255 };
constexpr Color yellow { 255, 255, 0 };
constexpr Color cyan { 0, 255, 255 };
constexpr Color magenta { 255, 0, 255 };
constexpr Color white { 255, 255, 255 };
constexpr Color black { 0, 0, 0 };
constexpr Color orange { 200, 100, 0 };
constexpr Color olive { 200, 200, 0 };
constexpr Color violet { 50, 0, 250 };
constexpr Color light_green { 100, 255, 0 };
constexpr Color dark_green { 0, 200, 0 };
constexpr Color dark_red { 200, 0, 0 };
constexpr Color grey_teal { 115, 185, 185 };
constexpr Color pale_cyan { 100, 250, 250 };
constexpr Color teal { 80, 200, 200 };
constexpr Color light_grey { 192, 192, 192 };
constexpr Color menu_grey { 212, 208, 200 };
constexpr Color line_grey { 150, 150, 150 };
}

struct Point {
    int x = 0, y = 0;
    constexpr bool operator==(const Point&) const = default;
};

// Left, top, right, bottom; right and bottom are outside the rectangle.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool operator==(const Rect&) const = default;
};

// A font is a cell height in pixels (ascent plus descent) and a weight
// from 100 (thin) to 900 (black); the face is the panel's one face.
struct Font {
    int height = 16;
    int weight = 400;
    constexpr bool operator==(const Font&) const = default;
};

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Center, Bottom };

struct TextStyle {
    Font font;
    Color color = colors::white;
    HAlign h_align = HAlign::Left;
    VAlign v_align = VAlign::Top;
    bool wrap = false; // break at word boundaries inside the rectangle
    // A one-line text wider than its rectangle is narrowed to fit, down to
    // this percentage of its width; below that it runs over.
    int narrowest_percent = 85;
    constexpr bool operator==(const TextStyle&) const = default;
};

// What every view draws on: the screen's off-screen buffer in the program,
// a recording in tests. Text is UTF-8; the degree sign is U+00B0.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void fill_rect(Rect rect, Color color) = 0;
    virtual void draw_line(Point from, Point to, int width, Color color) = 0;
    virtual void draw_polyline(std::span<const Point> points, int width, Color color) = 0;
    virtual void draw_dotted_line(Point from, Point to, Color color) = 0;
    // The outline of a rectangle, drawn inside it.
    virtual void draw_frame(Rect rect, int width, Color color) = 0;
    virtual void set_pixel(Point at, Color color) = 0;
    // A bitmap resource by its id, top-left corner at `at`.
    virtual void draw_bitmap(int bitmap_id, Point at) = 0;
    virtual void draw_text(Rect rect, std::string_view text, const TextStyle& style) = 0;
};

// The degree sign as the views print it.
inline constexpr std::string_view kDegree = "\u00B0";

}
