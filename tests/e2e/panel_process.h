#pragma once

#include "support/child_process.h"
#include "support/temp_folder.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace halcyr::testing {

// HalcyrDryer running offscreen as a separate process on a private panel
// root, driven through its automation socket.
class PanelProcess {
public:
    PanelProcess() = default;
    ~PanelProcess() { stop(); }
    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    // A program the panel is started through, with its arguments (e.g.
    // prlimit and the limits to start it with); set before start().
    void set_launcher(std::vector<std::string> launcher) { m_launcher = std::move(launcher); }
    // The panel root is a folder of its own unless `extra_args` name one with --root.
    bool start(const std::string& port, const std::vector<std::string>& extra_args = {});
    void stop();
    // Sends `signal_number` and waits for the panel to end: its wait
    // status, or nothing when it is still running after `timeout`.
    std::optional<int> signal_and_wait(int signal_number, std::chrono::milliseconds timeout);
    // Ends the program and starts it again on the same panel root, as after
    // a power cut.
    bool restart(const std::string& port, const std::vector<std::string>& extra_args = {});
    // A file under the panel root before the panel starts (e.g. its settings),
    // with its permission bits when given (a file its owner alone may read).
    void write_root_file(const std::string& relative, const std::string& content, std::optional<unsigned> mode = std::nullopt);

    std::string command(const std::string& line) { return m_automation.command(line); }
    // `windows` split into its entries (object-name "title").
    std::vector<std::string> windows();
    bool window_visible(const std::string& object_name);
    // The texts a window drew at its last paint, each in double quotes.
    std::string texts(const std::string& object_name);
    // Everything the panel wrote on stderr so far.
    std::string log() const { return read_file(m_folder + "/panel.log"); }

    const std::string& root() const { return m_root; }
    const std::string& automation_socket() const { return m_socket; }
    pid_t pid() const { return m_pid; }

private:
    void make_folder();
    bool launch(const std::string& port, const std::vector<std::string>& extra_args);

    pid_t m_pid = -1;
    std::vector<std::string> m_launcher;
    LineClient m_automation;
    std::optional<TempFolder> m_temp;
    std::string m_folder;
    std::string m_root;
    std::string m_socket;
};

}
