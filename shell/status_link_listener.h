#pragma once

#include "link/poll_cycle.h"
#include "shell/main_window.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

namespace halcyr::shell {

// Hands each decode from the link thread to the main window on its own
// thread; the decoder never touches a widget.
class StatusLinkListener final : public link::LinkListener {
public:
    void attach(MainWindow* window) { m_window.store(window); }

    void status_decoded(const link::DecodeResult& result) override
    {
        MainWindow* window = m_window.load();
        if (!window || !result.anything())
            return;
        // Queued with the window as context: dropped if the window is gone.
        QMetaObject::invokeMethod(window, [window, result] { window->take_decode(result); }, Qt::QueuedConnection);
    }

private:
    std::atomic<MainWindow*> m_window { nullptr };
};

}
