#pragma once

#include "platform/canvas.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace halcyr::gfx {

// A canvas that keeps the list of calls, so tests say what was drawn where
// instead of sampling pixels.
class RecordingCanvas final : public Canvas {
public:
    struct FillRect {
        Rect rect;
        Color color;
        bool operator==(const FillRect&) const = default;
    };
    struct Line {
        Point from, to;
        int width;
        Color color;
        bool operator==(const Line&) const = default;
    };
    struct Polyline {
        std::vector<Point> points;
        int width;
        Color color;
        bool operator==(const Polyline&) const = default;
    };
    struct DottedLine {
        Point from, to;
        Color color;
        bool operator==(const DottedLine&) const = default;
    };
    struct Frame {
        Rect rect;
        int width;
        Color color;
        bool operator==(const Frame&) const = default;
    };
    struct Pixel {
        Point at;
        Color color;
        bool operator==(const Pixel&) const = default;
    };
    struct Bitmap {
        int id;
        Point at;
        bool operator==(const Bitmap&) const = default;
    };
    struct Text {
        Rect rect;
        std::string text;
        TextStyle style;
        bool operator==(const Text&) const = default;
    };
    using Call = std::variant<FillRect, Line, Polyline, DottedLine, Frame, Pixel, Bitmap, Text>;

    void fill_rect(Rect rect, Color color) override { m_calls.emplace_back(FillRect { rect, color }); }
    void draw_line(Point from, Point to, int width, Color color) override { m_calls.emplace_back(Line { from, to, width, color }); }
    void draw_polyline(std::span<const Point> points, int width, Color color) override
    {
        m_calls.emplace_back(Polyline { { points.begin(), points.end() }, width, color });
    }
    void draw_dotted_line(Point from, Point to, Color color) override { m_calls.emplace_back(DottedLine { from, to, color }); }
    void draw_frame(Rect rect, int width, Color color) override { m_calls.emplace_back(Frame { rect, width, color }); }
    void set_pixel(Point at, Color color) override { m_calls.emplace_back(Pixel { at, color }); }
    void draw_bitmap(int bitmap_id, Point at) override { m_calls.emplace_back(Bitmap { bitmap_id, at }); }
    void draw_text(Rect rect, std::string_view text, const TextStyle& style) override
    {
        m_calls.emplace_back(Text { rect, std::string(text), style });
    }

    const std::vector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    void reserve(std::size_t calls) { m_calls.reserve(calls); }

    // Draws one recorded call on another canvas.
    static void draw(Canvas& canvas, const Call& call);
    // Draws every call, in order, on another canvas.
    void replay(Canvas& canvas) const;

    // Every call of one kind, in order.
    template<typename T>
    std::vector<T> all() const
    {
        std::vector<T> out;
        for (const Call& c : m_calls)
            if (const T* t = std::get_if<T>(&c))
                out.push_back(*t);
        return out;
    }
    std::vector<Text> texts() const { return all<Text>(); }
    // The first text drawn with exactly these characters.
    std::optional<Text> find_text(std::string_view text) const;
    bool has_text(std::string_view text) const { return find_text(text).has_value(); }

private:
    std::vector<Call> m_calls;
};

// A part of a view that reads less than the whole view reads: while what
// it reads stays as it was, the calls it made last time are drawn again
// instead of running it. A picture that runs ten times a second for its
// animation formats its texts only when their values change.
class KeptDrawing {
public:
    // Draws `part` on `canvas`, or what it drew the last time when `inputs`
    // are what they were then. `inputs` must take in everything `part` reads.
    template<typename Part>
    void draw(Canvas& canvas, std::span<const std::uint8_t> inputs, Part&& part)
    {
        if (!m_kept || !std::ranges::equal(inputs, m_inputs)) {
            m_calls.clear();
            part(static_cast<Canvas&>(m_calls));
            m_inputs.assign(inputs.begin(), inputs.end());
            m_kept = true;
        }
        m_calls.replay(canvas);
    }

private:
    bool m_kept = false;
    std::vector<std::uint8_t> m_inputs;
    RecordingCanvas m_calls;
};

}
