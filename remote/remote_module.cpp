// The loaded part's entry: the remote view behind the table of calls.
#include "remote/remote_module.h"

#include "remote/remote_view.h"
#include "remote/set_password.h"

namespace halcyr::remote {

namespace {

// Owns the RemoteView and hands only its url() across the table; deleting a Running deletes the
// view with it.
class Running final : public RunningView {
public:
    explicit Running(std::unique_ptr<RemoteView> view)
        : m_view(std::move(view))
    {
    }
    std::string url() const override { return m_view->url(); }

private:
    std::unique_ptr<RemoteView> m_view;
};

int set_password(const std::filesystem::path& root) { return set_web_password(root); }

// Copies the shared ViewSettings into RemoteView's own Settings field by field; when
// RemoteView::start returns null, null goes back with the same `error` string passed through.
std::unique_ptr<RunningView> start(const ViewSettings& settings, const link::LinkState& link, const platform::PanelPaths& paths,
    const platform::Clock& clock, QWidget* main_window, std::string& error)
{
    const RemoteView::Settings s { settings.address, settings.port, settings.cert_file, settings.key_file, settings.notices, settings.names };
    std::unique_ptr<RemoteView> view = RemoteView::start(s, link, paths, clock, main_window, error);
    if (!view)
        return nullptr;
    return std::make_unique<Running>(std::move(view));
}

// A namespace-level constant, so the address the entry returns stays valid for as long as the
// library is loaded.
const ModuleCalls kCalls { ModuleCalls::kVersion, &set_password, &start };

}

}

// extern "C" keeps the name unmangled so that dlsym finds it by that exact string, and default
// visibility exports it from the library.
extern "C" __attribute__((visibility("default"))) const halcyr::remote::ModuleCalls* halcyr_remote_module_calls()
{
    return &halcyr::remote::kCalls;
}
