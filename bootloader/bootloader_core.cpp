/*
 * Runs the bootloader's logic apart from its windows. Each tick, driven by an injected millisecond
 * clock, runs the upload sequencer and then the protocol, which calls back here through the
 * ProtocolHost methods. A scan reply fills the node table, and the selected program folder
 * supplies the firmware list; node_wanted joins the two to decide which present nodes get a file.
 * start_upload prints the file list and gathers early problems, then the sequencer starts wanted
 * nodes one at a time in a fixed order. When every node is done and no problem was recorded, it
 * copies the three executables all-or-none and tells the output to close; otherwise it reports the
 * run as not complete.
 */
#include "bootloader/bootloader_core.h"

#include "common/nodes.h"
#include "platform/durable_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

namespace halcyr::boot {

namespace fs = std::filesystem;

// The callable reads the steady clock on every call, so pauses are unaffected by changes to the
// wall clock; only differences between readings matter.
MillisClock steady_millis()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

// The match is exact and case-sensitive: "MAIN_IO_MISSING" yields "Could not locate Main I/O.",
// while "main_io_missing" or the word with a trailing space yields nullopt.
std::optional<std::string> problem_explanation(const std::string& command_line)
{
    static constexpr std::pair<const char*, const char*> kWords[] = {
        { "MAIN_IO_MISSING", "Could not locate Main I/O." },
        { "DISPLAY_IO_MISSING", "Could not locate Display I/O." },
        { "NO_FAN_HEATER_PRESENT", "Could not locate any Fan/Heaters." },
        { "INVALID_FH_ADDRESS", "A Fan/Heater address is set incorrectly." },
        { "CONFLICTING_FH_ADDRESS", "More than one Fan/Heater has same address setting." },
        { "DIFFERING_SW_VERSIONS", "Not all the nodes (boards) have same software version." },
    };
    for (const auto& [word, explanation] : kWords)
        if (command_line == word)
            return explanation;
    return std::nullopt;
}

// m_protocol receives *this as its host, so its callbacks (add_line, pause, scan_reply,
// node_ended) come back into this core; it is declared after the references it uses, so they are
// set before it is built.
BootloaderCore::BootloaderCore(const platform::PanelPaths& paths, platform::Prompts& prompts, platform::Asker& asker,
    Launcher& launcher, BootloaderOutput& output, MillisClock clock)
    : m_paths(paths)
    , m_prompts(prompts)
    , m_asker(asker)
    , m_launcher(launcher)
    , m_output(output)
    , m_clock(std::move(clock))
    , m_protocol(*this)
{
}

void BootloaderCore::add_line(LogId log, const std::string& line) { m_output.add_line(log, line); }

// Sets an absolute deadline that replaces any earlier one rather than adding to it; pause(2000) at
// t=1000 makes every tick before t=3000 return at once.
void BootloaderCore::pause(int milliseconds) { m_pause_until = m_clock() + milliseconds; }

void BootloaderCore::tick()
{
    // A message box opened from inside a tick runs the event loop, and with
    // it this timer: those ticks do nothing.
    if (m_in_tick)
        return;
    // While paused, the whole tick waits, including a pending upload_finished.
    if (m_clock() < m_pause_until)
        return;
    m_in_tick = true;
    // The flag is set by the sequencer's final stage and acted on only at a later tick, so the
    // COMPLETE line is already in the log when the dialog is told it may close.
    if (m_close_next_tick) {
        m_close_next_tick = false;
        m_output.upload_finished();
    }
    upload_sequencer();
    // A node starts after the sequencer's pause, not before it.
    if (m_clock() >= m_pause_until)
        m_protocol.tick();
    m_in_tick = false;
}

// ---------------------------------------------------------------------------
// Scan

void BootloaderCore::start_scan()
{
    m_output.clear_log(LogId::Scan);
    // The armed explanation is printed only by the first scan after arming and then dropped, so a
    // rescan starts with a plain log.
    if (m_armed_explanation) {
        m_output.add_line(LogId::Scan, *m_armed_explanation);
        m_output.add_line(LogId::Scan, " ");
        m_output.add_line(LogId::Scan, "    Searching for it now...");
        m_output.add_line(LogId::Scan, " ");
        m_armed_explanation.reset();
    }
    m_protocol.begin_scan();
}

void BootloaderCore::scan_reply(std::span<const std::uint8_t> reply)
{
    // Each reply replaces the whole node table rather than merging into it, and sets m_scanned,
    // which start_upload checks.
    ScanReport report = make_scan_report(reply);
    m_nodes = report.nodes;
    m_scanned = true;
    for (const std::string& line : report.lines)
        m_output.add_line(LogId::Scan, line);
}

// ---------------------------------------------------------------------------
// Program selection

const std::vector<std::string>& BootloaderCore::refresh_program_folders()
{
    // Also rereads the firmware list of an already chosen program, so files added or removed since
    // selection are seen.
    m_folders = find_program_folders(m_paths);
    if (m_program)
        m_firmware = find_firmware_files(m_paths, *m_program);
    return m_folders;
}

void BootloaderCore::select_program(const std::string& folder)
{
    m_program = folder;
    m_firmware = find_firmware_files(m_paths, folder);
}

// A node is wanted when the last scan found it, a file name exists for it at the moisture-control
// generation, and that name is in the selected folder; anything above 15 is outside the 16-entry
// table.
bool BootloaderCore::node_wanted(unsigned node) const
{
    if (node > 15 || !m_nodes.present[node])
        return false;
    std::string file = firmware_file_for(node, m_nodes.mc_generation);
    return !file.empty() && has_firmware(m_firmware, file);
}

std::vector<std::string> BootloaderCore::missing_file_lines() const
{
    std::vector<std::string> lines;
    // Missing means present but not wanted, so absent nodes never produce a line.
    auto missing = [&](unsigned node) { return m_nodes.present[node] && !node_wanted(node); };
    if (missing(node::kDisplayIo))
        lines.push_back("Display IO Program File Not present... Display IO will not be programmed!");
    if (missing(node::kMainIo))
        lines.push_back("Main IO Program File Not present... Main IO will not be programmed!");
    if (missing(node::kMoistureControl)) {
        // Separates "no file exists for this generation" from "file not in the folder"; the
        // generation is printed one-based, so mc_generation 1 prints "generation 2".
        if (firmware_file_for(node::kMoistureControl, m_nodes.mc_generation).empty())
            lines.push_back("No Moisture Control Program File for generation " + std::to_string(m_nodes.mc_generation + 1)
                + "... M/C will not be programmed!");
        else
            lines.push_back("Moisture Control Program File not present... M/C will not be programmed!");
    }
    for (unsigned n = node::kFirstFanHeater; n <= node::kLastFanHeater; ++n) {
        if (missing(n)) {
            // The fan/heater label is the node number minus one.
            std::string name = "Fan/Heater #" + std::to_string(n - 1);
            lines.push_back(name + " Program File Not present... " + name + " will not be progammed!");
        }
    }
    return lines;
}

namespace {

// The order nodes are programmed in; the interface nodes never are.
constexpr unsigned kUploadOrder[] = { 1, 2, 3, 4, 5, 6, 7, 14, 15 };

}

std::vector<std::string> BootloaderCore::nodes_to_program_lines() const
{
    std::vector<std::string> lines;
    // This walks the same order and the same node_wanted test as the sequencer, so the i-th node
    // started selects the i-th line of this list, provided the scan and selection do not change in
    // between.
    for (unsigned n : kUploadOrder) {
        if (!node_wanted(n))
            continue;
        // Only the moisture-control node with mc_generation 1 is labelled Gen 2; every other node
        // is labelled Gen 1.
        std::string gen = n == node::kMoistureControl && m_nodes.mc_generation == 1 ? " (Gen 2)" : " (Gen 1)";
        lines.push_back(node_display_name(n) + gen);
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Upload

void BootloaderCore::start_upload()
{
    m_output.clear_log(LogId::Upload);
    m_output.add_line(LogId::Upload, "Starting Program Upload...  Please Wait.");
    m_output.add_line(LogId::Upload, "   ");
    m_output.add_line(LogId::Upload, "Program Selection is " + m_program.value_or(""));
    m_output.add_line(LogId::Upload, "   ");
    m_output.add_line(LogId::Upload, "  This Program File Contains:");
    // Each name is padded with dots to column 40, then a six-digit zero-padded size: "
    // A.hex" (14 characters) gets 26 dots, then e.g. "001234".
    for (const FirmwareFile& f : m_firmware.files) {
        std::string line = "         " + f.name;
        if (line.size() < 40)
            line.append(40 - line.size(), '.');
        char size[32];
        std::snprintf(size, sizeof size, "%06ju", f.size);
        m_output.add_line(LogId::Upload, line + size);
    }
    m_output.add_line(LogId::Upload, std::string(86, '-'));

    // Clearing m_done lets every wanted node be started again in this run.
    m_done = {};
    // A node left by an earlier run may still be closing its link; the
    // sequencer waits for it.
    if (!m_protocol.node_in_progress())
        m_protocol.reset();
    m_run_active = true;
    m_nodes_started = 0;
    m_finish_stage = 0;
    m_close_next_tick = false;
    m_problems.clear();
    // Problems found here do not stop any node from being programmed; they only keep the
    // executables from being copied at the end. With no scan, no node is wanted, so the run
    // reports at once.
    if (!m_scanned)
        m_problems.push_back("No scan result: the nodes of the dryer are not known. SCAN NETWORK first.");
    else if (std::none_of(m_nodes.present.begin(), m_nodes.present.end(), [](bool p) { return p; }))
        m_problems.push_back("The scan found no nodes: nothing was programmed.");
    // A node that keeps its old firmware under new panel programs makes a
    // dryer that does not run, as much as a node that failed.
    for (unsigned n : kUploadOrder) {
        // Only nodes that are present yet unwanted are listed here.
        if (!m_nodes.present[n] || node_wanted(n))
            continue;
        std::string file = firmware_file_for(n, m_nodes.mc_generation);
        m_problems.push_back(node_display_name(n) + " NOT PROGRAMMED: "
            + (file.empty() ? "there is no program file for generation " + std::to_string(m_nodes.mc_generation + 1) + "."
                            : file + " is not in " + m_program.value_or("") + "."));
    }
}

void BootloaderCore::stop_upload()
{
    // Clearing the close flag keeps a stopped run from closing the dialog on a later tick.
    m_run_active = false;
    m_close_next_tick = false;
    m_protocol.abandon_node();
}

bool BootloaderCore::leave_upload()
{
    // Asks only while a run is active and the node is erased but unfinished; any answer other than
    // Yes keeps the run going and returns false.
    if (m_run_active && m_protocol.node_erased_unfinished()) {
        std::string name = node_display_name(m_protocol.node());
        platform::PromptAnswer answer = m_prompts.ask(name + " is erased and not programmed yet: leaving now leaves it without a program, "
                "and the dryer will not run until it is programmed.\n\nLeave the upload anyway?",
            " UPLOAD NOT FINISHED", platform::PromptButtons::YesNo, platform::PromptIcon::Exclamation);
        if (answer != platform::PromptAnswer::Yes)
            return false;
    }
    stop_upload();
    return true;
}

void BootloaderCore::node_ended(std::uint8_t node, bool programmed)
{
    // Success adds nothing; a failure becomes a problem, which later blocks the copy of the
    // executables.
    if (!programmed)
        m_problems.push_back(node_display_name(node) + " NOT PROGRAMMED: upload it again before the dryer is run.");
}

void BootloaderCore::upload_sequencer()
{
    // Only one node at a time: nothing happens while a node or its link close is in progress, or
    // when no run is active.
    if (!m_run_active || m_protocol.node_in_progress())
        return;

    if (m_finish_stage == 0) {
        // Takes the first wanted node not yet done. It is marked done before its file is read, so
        // a refused file is not retried, and the pause is set even then, so the next node still
        // waits kNodeStartPauseMs.
        for (unsigned n : kUploadOrder) {
            if (m_done[n] || !node_wanted(n))
                continue;
            m_output.clear_log(LogId::Upload);
            m_protocol.reset();
            m_done[n] = true;
            m_output.select_node_line(m_nodes_started++);
            // A refused file has already logged its reason and added a problem, so the node is
            // skipped without begin_node.
            if (read_firmware_file(n))
                m_protocol.begin_node(static_cast<std::uint8_t>(n), m_image);
            pause(kNodeStartPauseMs);
            return;
        }
    }

    // New panel programs over old node firmware make a dryer that does not
    // run: the executables go only after every node was programmed.
    if (!m_problems.empty()) {
        report_not_complete();
        return;
    }
    // One stage per tick via the post-increment: 0 prints, 1 copies, 2 pauses, and the next one
    // completes. Problems are checked on every tick, so a copy failure in stage 1 is reported on
    // the next tick with m_finish_stage at 2.
    switch (m_finish_stage++) {
    case 0:
        m_output.add_line(LogId::Upload, "Copying Dryer.exe, HalcyrDryer.exe, StartDryer.exe to Hard Disk...  Please Wait.");
        break;
    case 1:
        copy_executables();
        break;
    case 2:
        pause(kFinishPauseMs);
        break;
    default:
        // The run ends here with the close flag set; tick calls upload_finished on a later tick.
        m_run_active = false;
        m_output.add_line(LogId::Upload, " ");
        m_output.add_line(LogId::Upload, "PROGRAM UPLOAD TO DRYER COMPLETE.");
        m_close_next_tick = true;
        break;
    }
}

// Said where the technician looks last; the dialog stays open to be read.
void BootloaderCore::report_not_complete()
{
    // Leaves the close flag clear, so the dialog stays open.
    m_run_active = false;
    m_output.add_line(LogId::Upload, " ");
    m_output.add_line(LogId::Upload, "PROGRAM UPLOAD TO DRYER NOT COMPLETE.");
    for (const std::string& problem : m_problems)
        m_output.add_line(LogId::Upload, problem);
    // For example, a node failure ends the run with m_finish_stage 0 and adds this line; after a
    // failed copy, m_finish_stage is 2 and copy_executables has already said what was not copied.
    if (m_finish_stage < 2) // the copy was not tried
        m_output.add_line(LogId::Upload, "Dryer.exe, StartDryer.exe and HalcyrDryer.exe were NOT copied.");
}

bool BootloaderCore::read_firmware_file(unsigned node)
{
    static constexpr const char* kHeadings[] = {
        "***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****",
        "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****",
        "***** UPLOADING PROGRAM TO MAIN I/O NODE *****",
        "***** UPLOADING PROGRAM TO MOISTURE CONTROL NODE *****",
    };
    // Any kind other than the first three gets the moisture-control heading.
    NodeKind kind = node_kind(node);
    const char* heading = kind == NodeKind::DisplayIo ? kHeadings[0]
        : kind == NodeKind::FanHeater                 ? kHeadings[1]
        : kind == NodeKind::MainIo                    ? kHeadings[2]
                                                      : kHeadings[3];
    std::string file = firmware_file_for(node, m_nodes.mc_generation);
    m_output.add_line(LogId::Upload, heading);
    m_output.add_line(LogId::Upload, "  ");
    m_output.add_line(LogId::Upload, " - Reading " + file + " File...");

    m_image.clear();
    // With no program selected, the path is built from an empty folder name.
    RawFile raw = read_raw_file(m_paths.resolve(program_file_path(m_paths, m_program.value_or(""), file)));
    // The byte count is logged even when the file is then refused.
    m_output.add_line(LogId::Upload, "     Number of Bytes Read:  " + std::to_string(raw.bytes.size()));
    m_output.add_line(LogId::Upload, "  ");

    // An empty reason means success. Only the first failure is kept, checked in order: cannot
    // open, too large, then hex parse error. A refusal goes to both the log and m_problems.
    std::string why;
    if (!raw.opened) {
        why = "the file cannot be opened";
    } else if (raw.too_large) {
        why = "the file is too long for a 512 KiB image (" + std::to_string(raw.size) + " bytes)";
    } else {
        // load_hex fills m_image, which was cleared above, so a failed parse cannot leave bytes
        // from the previous node.
        HexResult parsed = load_hex(raw.bytes, m_image);
        if (!parsed.ok)
            why = parsed.error;
    }
    if (why.empty())
        return true;
    std::string line = " !! " + file + " REFUSED: " + why + ". " + node_display_name(node) + " will not be programmed.";
    m_output.add_line(LogId::Upload, line);
    m_problems.push_back(line);
    return false;
}

// ---------------------------------------------------------------------------
// Executables and the way back

fs::path BootloaderCore::storage_file(const std::string& name) const { return m_paths.resolve(storage_root(m_paths) + name); }

namespace {

// The system's words at the end of a file error ("No space left on
// device"): the log line has no room for the temporary file's path.
std::string system_reason(const std::string& error)
{
    // Takes the text after the last ": ", so "open /a/b.tmp: No space left on device" gives "No
    // space left on device"; with no ": ", the whole error is returned.
    std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

}

// Temporary copies a run that was cut short (power lost, the process
// killed) left beside the panel programs.
void BootloaderCore::remove_leftover_copies(std::span<const char* const> names)
{
    // An empty resolved storage folder falls back to the panel root.
    fs::path folder = m_paths.resolve(storage_root(m_paths));
    if (folder.empty())
        folder = m_paths.root();
    for (const char* name : names)
        platform::remove_stale_temporaries(folder / name);
}

// The panel programs go in together or not at all: each is copied to a
// temporary name beside its destination and synced, and only when all three
// are there are they renamed over the old ones. A failure (a full disk, a
// missing source) removes the temporary copies and leaves every old program
// whole; so does a crash or power cut before the renames, which leaves at
// most a temporary file. The renames in one folder do not fail for want of
// space.
void BootloaderCore::copy_executables()
{
    // This order is also the order of the renames.
    static constexpr const char* kExecutables[] = { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" };
    struct Copy {
        std::string name, source_panel, destination_panel;
        fs::path destination, temporary;
        std::string error; // empty: copied to its temporary name
    };
    remove_leftover_copies(kExecutables);
    std::vector<Copy> copies;
    for (const char* name : kExecutables) {
        Copy c { name, program_file_path(m_paths, m_program.value_or(""), name), storage_root(m_paths) + name, {}, {}, {} };
        fs::path source = m_paths.resolve(c.source_panel);
        c.destination = m_paths.resolve(c.destination_panel);
        struct stat st {};
        // An empty resolved path is taken to mean it leads outside the panel root.
        if (source.empty() || c.destination.empty())
            c.error = "the path leads outside the panel root";
        else if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            c.error = "not in " + m_program.value_or("") + " as a plain file";
        else {
            c.temporary = platform::temporary_beside(c.destination);
            // Only the permission bits of the source mode are kept for the new file.
            platform::CopyResult copied = platform::copy_to_new_file(source, c.temporary, 1, st.st_mode & 0777);
            if (!copied.result.ok) {
                c.error = system_reason(copied.result.error);
                c.temporary.clear(); // removed by the copy
            }
        }
        copies.push_back(std::move(c));
    }

    auto all_done = [&copies] { return std::all_of(copies.begin(), copies.end(), [](const Copy& c) { return c.error.empty(); }); };
    bool all_copied = all_done();
    int renamed = 0;
    if (all_copied) {
        for (Copy& c : copies) {
            // Renames stop at the first failure; later copies keep their temporaries, which are
            // removed below, and renamed counts how many went over.
            if (::rename(c.temporary.c_str(), c.destination.c_str()) != 0) {
                c.error = std::string("cannot rename: ") + std::strerror(errno);
                break;
            }
            c.temporary.clear();
            ++renamed;
        }
        // Every destination is storage_root plus a name, so one sync of the first one's folder
        // covers all three renames.
        platform::sync_folder(copies.front().destination.parent_path());
        all_copied = all_done();
    }
    // Leftover temporaries are removed, success lines appear only when all three went over, and
    // each failed copy logs its reason and posts its boxes.
    for (Copy& c : copies) {
        if (!c.temporary.empty()) {
            std::error_code ec;
            fs::remove(c.temporary, ec);
        }
        if (all_copied)
            m_output.add_line(LogId::Upload, c.name + " successfully copied to Hard Disk.");
        if (c.error.empty())
            continue;
        m_output.add_line(LogId::Upload, " !! " + c.name + ": " + c.error);
        m_problems.push_back(c.name + " was NOT copied to Hard Disk.");
        // Called from the tick: the boxes wait until it has returned.
        if (c.name == "Dryer.exe")
            m_asker.post_ask("copy source " + c.name, { c.source_panel, c.destination_panel });
        m_asker.post_ask("copy failure " + c.name, { "Failure to copy " + c.name + " to Hard Disk!", " FILE COPY FAILURE" });
    }
    if (all_copied)
        return;
    // renamed == 0 means every old program is untouched; anything else means a mix of old and new.
    if (renamed == 0)
        m_problems.push_back("The old Dryer.exe, StartDryer.exe and HalcyrDryer.exe are kept: all three or none.");
    else
        m_problems.push_back("Dryer.exe, StartDryer.exe and HalcyrDryer.exe were partly replaced: upload again.");
}

// The launcher's result is ignored here.
void BootloaderCore::start_panel() { m_launcher.start(storage_file("HalcyrDryer.exe")); }

void BootloaderCore::exit_to_dryer()
{
    std::error_code ec;
    // An error while checking counts as no language being installed.
    bool languages = fs::is_directory(m_paths.resolve(storage_root(m_paths) + "Languages"), ec);
    if (languages) {
        // If StartDryer.exe cannot be started, the caption depends on hard_disk_present, and
        // HalcyrDryer.exe is not tried instead.
        if (!m_launcher.start(storage_file("StartDryer.exe"))) {
            std::string caption = hard_disk_present(m_paths) ? " Could not execute Dryer Program (ICOP)!       "
                                                              : " Could not execute Dryer Program (AB)!       ";
            m_prompts.ask("Make sure StartDryer.exe file is properly installed in directory \"Hard Disk\".", caption,
                platform::PromptButtons::Ok, platform::PromptIcon::None);
        }
        return;
    }
    // Without a Languages folder, the box is shown first and HalcyrDryer.exe is started once it is
    // answered.
    m_prompts.ask("A language must be installed first... Restarting system.  Select and install a language.",
        " MUST INSTALL LANGUAGE FIRST...", platform::PromptButtons::Ok, platform::PromptIcon::None);
    start_panel();
}

// Shows the box first and then starts HalcyrDryer.exe, the same way out as a missing language.
void BootloaderCore::leave_without_programs()
{
    m_prompts.ask("No Dryer Installations found... Starting Bootloader.", "NO DRYER FILES FOUND", platform::PromptButtons::Ok,
        platform::PromptIcon::None);
    start_panel();
}

}
