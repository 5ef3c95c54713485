#pragma once

#include "platform/qt/panel_window.h"

#include <functional>

namespace halcyr::setup {

// A captioned child panel of a selection window whose client area is drawn
// by a function of state at every paint.
class PaintedPanel final : public ui::PanelWindow {
public:
    using Painter = std::function<void(gfx::Canvas&)>;

    PaintedPanel(const ui::PanelWindowSpec& spec, QWidget* parent, Painter painter)
        : PanelWindow(spec, parent)
        , m_painter(std::move(painter))
    {
    }

protected:
    void paint_client(gfx::Canvas& canvas) override
    {
        if (m_painter)
            m_painter(canvas);
    }

private:
    Painter m_painter;
};

}
