/*
 * Builds the remote view from three parts made in order, each holding a reference to the one
 * before: a screen source over the main window, panel content that reads the link state, paths and
 * clock and is handed that screen source, and the web-server child process fed from that content.
 * The destructor undoes this: waiting askers for the screen are released first, then the process
 * stops. url() rebuilds the view's address from the stored settings.
 */
#include "remote/remote_view.h"

#include "remote/panel_content.h"
#include "remote/screen_source.h"
#include "remote/view_process.h"

#include <filesystem>
#include <system_error>

namespace halcyr::remote {

namespace {

constexpr const char* kViewProgram = "halcyr-remote-view";

}

std::unique_ptr<RemoteView> RemoteView::start(const Settings& settings, const link::LinkState& link, const platform::PanelPaths& paths,
    const platform::Clock& clock, QWidget* main_window, std::string& error)
{
    std::unique_ptr<RemoteView> view(new RemoteView);
    view->m_settings = settings;
    view->m_screen = std::make_unique<ScreenSource>(main_window);
    view->m_content = std::make_unique<PanelContent>(link, paths, clock, *view->m_screen);
    view->m_content->set_notices(settings.notices);

    std::error_code ec;
    // The child program is looked for beside this executable; if the link cannot be read, it is
    // looked for relative to the working directory instead.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    ViewProcess::Settings process;
    process.program = ((ec ? std::filesystem::path(".") : program.parent_path()) / kViewProgram).string();
    process.root = paths.root().string();
    process.address = settings.address;
    process.port = settings.port;
    process.cert_file = settings.cert_file;
    process.key_file = settings.key_file;
    process.names = settings.names;
    view->m_process = std::make_unique<ViewProcess>(*view->m_content, process);
    if (!view->m_process->start(error))
        return nullptr;
    // url() then names the port the process reports, not necessarily the one asked for.
    view->m_settings.port = view->m_process->port();
    return view;
}

RemoteView::~RemoteView()
{
    // An asker waiting for the screen lets go before the feed's thread ends.
    if (m_screen)
        m_screen->close();
    // Stops the process while the content and screen source it reads from still exist.
    m_process.reset();
}

std::string RemoteView::url() const
{
    const bool v6 = m_settings.address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + m_settings.address + "]" : m_settings.address;
    // Either file alone counts as HTTPS, as the child reads both whenever either is given.
    const bool https = !m_settings.cert_file.empty() || !m_settings.key_file.empty();
    return std::string(https ? "https" : "http") + "://" + host + ":" + std::to_string(m_settings.port) + "/";
}

}
