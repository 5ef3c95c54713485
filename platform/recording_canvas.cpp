#include "platform/recording_canvas.h"

namespace halcyr::gfx {

std::optional<RecordingCanvas::Text> RecordingCanvas::find_text(std::string_view text) const
{
    for (const Call& c : m_calls)
        if (const Text* t = std::get_if<Text>(&c); t && t->text == text)
            return *t;
    return std::nullopt;
}

}
