#pragma once

#include "platform/qt/panel_window.h"

#include <functional>

namespace halcyr::ui {

// A layout window whose client area is one view: a function of state drawn
// on the canvas at every paint.
class ViewWindow final : public PanelWindow {
public:
    using Painter = std::function<void(gfx::Canvas&)>;

    ViewWindow(const PanelWindowShape& shape, QWidget* parent, Painter painter = {})
        : PanelWindow(shape, parent)
        , m_painter(std::move(painter))
    {
    }

    void set_painter(Painter painter) { m_painter = std::move(painter); }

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
