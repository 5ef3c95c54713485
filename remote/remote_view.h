#pragma once

#include "link/link_state.h"
#include "platform/clock.h"
#include "platform/operator_notices.h"
#include "platform/panel_paths.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace halcyr::remote {

class PanelContent;
class ScreenSource;
class ViewProcess;

// The remote view of a running panel: its web server runs as a process of
// its own (halcyr-remote-view, beside the program), fed by the panel through
// a narrow channel (see view_process.h). Made on the user-interface thread.
class RemoteView {
public:
    struct Settings {
        std::string address = "127.0.0.1";
        unsigned port = 0;
        std::string cert_file; // both given: HTTPS
        std::string key_file;
        const platform::OperatorNotices* notices = nullptr;
        std::vector<std::string> names; // host names it also answers to
    };

    // Starts the view; nullptr with the reason in `error` when it cannot
    // (no password stored, the address taken, a bad certificate). The panel
    // runs on either way.
    static std::unique_ptr<RemoteView> start(const Settings& settings, const link::LinkState& link, const platform::PanelPaths& paths,
        const platform::Clock& clock, QWidget* main_window, std::string& error);

    ~RemoteView();

    // "http://127.0.0.1:8080/"
    std::string url() const;

private:
    RemoteView() = default;

    Settings m_settings;
    std::unique_ptr<ScreenSource> m_screen;
    std::unique_ptr<PanelContent> m_content;
    std::unique_ptr<ViewProcess> m_process;
};

}
