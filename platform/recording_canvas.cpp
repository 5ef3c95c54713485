/*
 * Plays recorded calls back: draw maps each variant alternative to the Canvas method taking the
 * same arguments, replay draws the whole list in recording order, and find_text scans that list
 * for a text call.
 */
#include "platform/recording_canvas.h"

#include <type_traits>

namespace halcyr::gfx {

void RecordingCanvas::draw(Canvas& canvas, const Call& call)
{
    std::visit(
        [&canvas](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // The chain is chosen at compile time per alternative; the final else handles Text,
            // the only alternative not named before it.
            if constexpr (std::is_same_v<T, FillRect>)
                canvas.fill_rect(c.rect, c.color);
            else if constexpr (std::is_same_v<T, Line>)
                canvas.draw_line(c.from, c.to, c.width, c.color);
            else if constexpr (std::is_same_v<T, Polyline>)
                canvas.draw_polyline(c.points, c.width, c.color);
            else if constexpr (std::is_same_v<T, DottedLine>)
                canvas.draw_dotted_line(c.from, c.to, c.color);
            else if constexpr (std::is_same_v<T, Frame>)
                canvas.draw_frame(c.rect, c.width, c.color);
            else if constexpr (std::is_same_v<T, Pixel>)
                canvas.set_pixel(c.at, c.color);
            else if constexpr (std::is_same_v<T, Bitmap>)
                canvas.draw_bitmap(c.id, c.at);
            else
                canvas.draw_text(c.rect, c.text, c.style);
        },
        call);
}

void RecordingCanvas::replay(Canvas& canvas) const
{
    for (const Call& c : m_calls)
        draw(canvas, c);
}

std::optional<RecordingCanvas::Text> RecordingCanvas::find_text(std::string_view text) const
{
    // A linear search in drawing order where only an exact, case-sensitive match counts; the same
    // string drawn twice returns the earlier call's rectangle and style.
    for (const Call& c : m_calls)
        if (const Text* t = std::get_if<Text>(&c); t && t->text == text)
            return *t;
    return std::nullopt;
}

}
