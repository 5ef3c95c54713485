#pragma once

#include "link/link_state.h"
#include "platform/clock.h"
#include "platform/operator_notices.h"
#include "platform/panel_paths.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halcyr::remote {

// The remote view's panel side lives in a part of its own, loaded only when
// it is asked for (--web, --set-web-password): a panel without it neither
// loads the PNG, export and crypto code nor pays for it at start-up. The web
// server itself is a process of its own that this part starts.

// A running remote view; stops when deleted.
class RunningView {
public:
    virtual ~RunningView() = default;
    // "http://127.0.0.1:8080/"
    virtual std::string url() const = 0;
};

struct ViewSettings {
    std::string address = "127.0.0.1";
    unsigned port = 0;
    std::string cert_file; // both given: HTTPS
    std::string key_file;
    // Failures that lost or set aside data, listed on the status page.
    const platform::OperatorNotices* notices = nullptr;
    std::vector<std::string> names; // host names it also answers to
};

// What the loaded part offers. The version changes whenever this table or
// anything handed across it changes.
struct ModuleCalls {
    static constexpr int kVersion = 3;
    int version;
    int (*set_web_password)(const std::filesystem::path& root);
    std::unique_ptr<RunningView> (*start)(const ViewSettings& settings, const link::LinkState& link, const platform::PanelPaths& paths,
        const platform::Clock& clock, QWidget* main_window, std::string& error);
};

// The loaded part's table, or nullptr with the reason in `error`. Loaded
// once, from beside the program, and kept for the rest of the run.
const ModuleCalls* load_remote_module(std::string& error);

}

// The one symbol the loaded part exports.
extern "C" const halcyr::remote::ModuleCalls* halcyr_remote_module_calls();
