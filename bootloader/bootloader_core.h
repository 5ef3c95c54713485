#pragma once

#include "bootloader/firmware_files.h"
#include "bootloader/hex_image.h"
#include "bootloader/protocol.h"
#include "bootloader/scan_report.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halcyr::boot {

// What the core shows: the two logs, the node list of the upload dialog.
class BootloaderOutput {
public:
    virtual ~BootloaderOutput() = default;
    virtual void add_line(LogId log, const std::string& line) = 0;
    virtual void replace_last_line(LogId log, const std::string& line) = 0;
    virtual void clear_log(LogId log) = 0;
    // Line `index` of the list of nodes to program.
    virtual void select_node_line(int index) = 0;
    // The run is over and the upload dialog may close.
    virtual void upload_finished() = 0;
};

// Starts another program, detached, with an empty argument list.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool start(const std::filesystem::path& program) = 0;
};

// Milliseconds from any fixed start; tests pass their own.
using MillisClock = std::function<std::int64_t()>;
MillisClock steady_millis();

// The six words the bootloader may be started with, and the first line each
// puts in the scan log. Nullopt for anything else.
std::optional<std::string> problem_explanation(const std::string& command_line);

// The bootloader without its windows: the 50 ms tick with the protocol and
// the upload sequencer, the node table of the last scan, the program
// folders, the copy of the executables and the way back to the dryer.
class BootloaderCore final : private ProtocolHost {
public:
    static constexpr int kNodeStartPauseMs = 2000;
    static constexpr int kFinishPauseMs = 2000;

    // `prompts` asks from the buttons; `asker` holds what the tick finds
    // worth a box (the copy failures) until the tick has returned.
    BootloaderCore(const platform::PanelPaths& paths, platform::Prompts& prompts, platform::Asker& asker,
        Launcher& launcher, BootloaderOutput& output, MillisClock clock = steady_millis());

    void set_transport(platform::SerialTransport* transport) { m_protocol.set_transport(transport); }

    // One 50 ms tick: receiver, upload sequencer, node steps, scan step,
    // reply handler, transmitter.
    void tick();

    // Scan dialog: clears the scan log and starts a scan; with a problem
    // word armed, first explains it (once).
    void arm_problem_word(std::string explanation) { m_armed_explanation = std::move(explanation); }
    bool problem_word_armed() const { return m_armed_explanation.has_value(); }
    void start_scan();
    // The scan dialog closed: its scan ends with it.
    void end_scan() { m_protocol.end_scan(); }
    const NodeTable& nodes() const { return m_nodes; }

    // Program selection.
    const std::vector<std::string>& refresh_program_folders();
    const std::vector<std::string>& program_folders() const { return m_folders; }
    void select_program(const std::string& folder);
    const std::optional<std::string>& selected_program() const { return m_program; }
    const FirmwareSet& firmware() const { return m_firmware; }

    // Upload: the lines of dialog 108 (empty when every present node has
    // its file) and of the node list of dialog 107, then the run.
    std::vector<std::string> missing_file_lines() const;
    std::vector<std::string> nodes_to_program_lines() const;
    void start_upload();
    // Ends the run; a node in the middle of its work has its link closed.
    void stop_upload();
    // EXIT of the upload dialog: asks first when a node is erased and not
    // programmed yet. True when the run was stopped and the dialog may close.
    bool leave_upload();
    bool upload_active() const { return m_run_active; }
    // A node is being worked on (or its link closed): the program does not
    // end before this is over.
    bool node_in_progress() const { return m_protocol.node_in_progress(); }

    // "EXIT TO DRYER", after the port is closed and the pause: starts
    // StartDryer.exe, or HalcyrDryer when no language is installed.
    void exit_to_dryer();
    // "SELECT PROGRAM" with no program folders.
    void leave_without_programs();

    // For tests: the image the node in progress is sent from.
    const MemoryImage& image() const { return m_image; }

private:
    // ProtocolHost
    void add_line(LogId log, const std::string& line) override;
    void replace_last_line(LogId log, const std::string& line) override { m_output.replace_last_line(log, line); }
    void pause(int milliseconds) override;
    void scan_reply(std::span<const std::uint8_t> reply) override;
    void node_ended(std::uint8_t node, bool programmed) override;

    void upload_sequencer();
    void report_not_complete();
    bool node_wanted(unsigned node) const;
    bool read_firmware_file(unsigned node);
    void copy_executables();
    void remove_leftover_copies(std::span<const char* const> names);
    void start_panel();
    std::filesystem::path storage_file(const std::string& name) const;

    const platform::PanelPaths& m_paths;
    platform::Prompts& m_prompts;
    platform::Asker& m_asker;
    Launcher& m_launcher;
    BootloaderOutput& m_output;
    MillisClock m_clock;
    Protocol m_protocol;

    std::int64_t m_pause_until = 0;
    bool m_in_tick = false;

    std::optional<std::string> m_armed_explanation;
    NodeTable m_nodes;
    bool m_scanned = false; // a scan reply came in this session
    std::vector<std::string> m_folders;
    std::optional<std::string> m_program;
    FirmwareSet m_firmware;

    MemoryImage m_image;
    bool m_run_active = false;
    std::array<bool, 16> m_done {};
    int m_nodes_started = 0;
    int m_finish_stage = 0;
    bool m_close_next_tick = false;
    std::vector<std::string> m_problems; // what keeps this run from being complete
};

}
