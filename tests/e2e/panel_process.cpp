/*
 * PanelProcess runs HalcyrDryer as a child process in a temporary folder and drives it through its
 * automation socket. start makes the folder once and launches; restart ends the running panel and
 * launches again in the same folder, so files under the root remain; stop ends the process and
 * drops the folder. windows, window_visible and texts parse the "ok ..." replies of automation
 * commands.
 */
#include "panel_process.h"

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace halcyr::testing {

// Creates the folder only once; later starts reuse it until stop resets m_temp.
void PanelProcess::make_folder()
{
    if (m_temp)
        return;
    m_temp.emplace("halcyr-panel");
    m_folder = m_temp->str();
}

void PanelProcess::write_root_file(const std::string& relative, const std::string& content, std::optional<unsigned> mode)
{
    make_folder();
    const std::filesystem::path file = m_temp->write(std::filesystem::path("root") / relative, content);
    // The mode is taken as raw permission bits, for example 0444 for read-only.
    if (mode)
        std::filesystem::permissions(file, static_cast<std::filesystem::perms>(*mode));
}

bool PanelProcess::start(const std::string& port, const std::vector<std::string>& extra_args)
{
    make_folder();
    return launch(port, extra_args);
}

// Needs a folder from an earlier start, since launch returns false when m_folder is empty.
bool PanelProcess::restart(const std::string& port, const std::vector<std::string>& extra_args)
{
    m_automation.close();
    if (m_pid > 0)
        end_program(m_pid);
    m_pid = -1;
    std::error_code ec;
    std::filesystem::remove(m_socket, ec);
    return launch(port, extra_args);
}

bool PanelProcess::launch(const std::string& port, const std::vector<std::string>& extra_args)
{
    if (m_folder.empty())
        return false;
    m_root = m_folder + "/root";
    m_socket = m_folder + "/automation.sock";
    std::vector<std::string> args = m_launcher;
    args.insert(args.end(), { HALCYR_DRYER_PATH, "--port", port, "--automation", m_socket });
    // A --root in extra_args becomes m_root and replaces the default root; the extra arguments are
    // appended after the fixed ones either way.
    if (auto root = std::find(extra_args.begin(), extra_args.end(), "--root"); root != extra_args.end() && root + 1 != extra_args.end())
        m_root = *(root + 1);
    else
        args.insert(args.end(), { "--root", m_root });
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    m_pid = spawn_program(args, m_folder + "/panel.log", { "QT_QPA_PLATFORM=offscreen" });
    if (m_pid < 0)
        return false;
    // The socket's file is there from its bind; it takes connections only
    // once the panel listens on it.
    bool exited = false;
    // exited is set inside the predicate, so a panel that dies early ends the wait at once instead
    // of after 15 seconds.
    if (!eventually([&] { return m_automation.connect(m_socket) || (exited = has_exited(m_pid)); }, std::chrono::seconds(15)))
        return false;
    if (exited) {
        m_pid = -1; // reaped: never signal that number again
        return false;
    }
    return true;
}

std::optional<int> PanelProcess::signal_and_wait(int signal_number, std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return std::nullopt;
    m_automation.close();
    ::kill(m_pid, signal_number);
    int status = 0;
    // On timeout m_pid is kept, so a later stop still ends the process.
    if (!eventually([&] { return has_exited(m_pid, &status); }, timeout))
        return std::nullopt;
    m_pid = -1;
    return status;
}

void PanelProcess::stop()
{
    m_automation.close();
    if (m_pid > 0)
        end_program(m_pid);
    m_pid = -1;
    m_temp.reset();
    m_folder.clear();
}

std::vector<std::string> PanelProcess::windows()
{
    std::string reply = command("windows");
    std::vector<std::string> out;
    if (reply.rfind("ok", 0) != 0)
        return out;
    // For "ok A | B" the rest is "A | B", which gives {"A", "B"}; a bare "ok" gives none.
    std::string rest = reply.size() > 3 ? reply.substr(3) : std::string();
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t bar = rest.find(" | ", start);
        out.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 3;
    }
    return out;
}

bool PanelProcess::window_visible(const std::string& object_name)
{
    for (const std::string& w : windows())
        if (w.rfind(object_name + " ", 0) == 0 || w == object_name)
            return true;
    return false;
}

std::string PanelProcess::texts(const std::string& object_name)
{
    std::string reply = command("texts " + object_name);
    return reply.rfind("ok", 0) == 0 && reply.size() > 3 ? reply.substr(3) : std::string();
}

}
