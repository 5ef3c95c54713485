// The shutdown history and the data logs against dryer-sim: warnings the
// board raises end up in the exported history, oldest first; an unloading
// dryer with logging on fills the three logs with the board's values, and
// halcyr-export reads them back in the panel's units.

#include "panel_and_sim.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace halcyr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DataEndToEnd : public PanelAndSim {
protected:
    void start_panel()
    {
        m_card = m_sim.folder() + "/card";
        fs::create_directories(m_card);
        start_panel_and_wait({ "--usb", m_card });
    }

    // A warning up until the panel shows it, then cleared until it goes.
    void raise_and_clear(int node, int id)
    {
        sim("warning " + std::to_string(node) + " " + std::to_string(id));
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("WARNING_WINDOW"); }, 5s));
        sim("warning 0 0");
        ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("WARNING_WINDOW"); }, 5s));
    }

    fs::path panel_file(const std::string& relative) const { return fs::path(m_panel.root()) / "Hard Disk" / relative; }
    static std::vector<fs::path> files_in(const fs::path& folder)
    {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    // halcyr-export KIND --root ROOT --out FILE; the CSV it wrote.
    std::string export_csv(const std::string& kind)
    {
        const std::string out = m_sim.folder() + "/" + kind + ".csv";
        pid_t pid = spawn_program({ HALCYR_EXPORT_PATH, kind, "--root", m_panel.root(), "--out", out }, m_sim.folder() + "/export.log");
        int status = -1;
        EXPECT_TRUE(eventually([&] { return has_exited(pid, &status); }, 10s));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(m_sim.folder() + "/export.log");
        return read_file(out);
    }

    // The items of each request frame the board received, by parameter.
    std::vector<std::map<std::uint16_t, std::vector<std::uint8_t>>> received_frames()
    {
        std::vector<std::map<std::uint16_t, std::vector<std::uint8_t>>> out;
        for (const LoggedFrame& f : m_sim.frames()) {
            const std::vector<std::uint8_t>& b = f.bytes;
            if (b.size() < 4 || b[0] != b.size())
                continue;
            std::map<std::uint16_t, std::vector<std::uint8_t>> items;
            std::size_t at = 2;
            while (at + 3 <= b.size() - 2) {
                const std::size_t n = b[at + 2];
                if (at + 3 + n > b.size() - 2)
                    break;
                items[static_cast<std::uint16_t>(b[at] << 8 | b[at + 1])]
                    = std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at + 3), b.begin() + static_cast<std::ptrdiff_t>(at + 3 + n));
                at += 3 + n;
            }
            out.push_back(std::move(items));
        }
        return out;
    }

    std::string m_card;
};

TEST_F(DataEndToEnd, WarningsRaisedOnTheBoardAreExportedOldestFirst)
{
    ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    start_panel();
    // In the reverse of their texts' order, so that only their times put
    // them in this order: the second raised once the panel's clock (the
    // machine's, on a fresh root) has passed the second the first was taken in.
    raise_and_clear(15, 2);
    const std::time_t first_taken_by = std::time(nullptr);
    ASSERT_TRUE(eventually([&] { return std::time(nullptr) > first_taken_by; }, 5s));
    raise_and_clear(14, 5);

    click(0x8804); // VIEW
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("VIEW_SELECTION_WINDOW"); }, 5s));
    click(36901); // HISTORY
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SHUTDOWN_HISTORY_DIALOG"); }, 5s));
    const std::string rows = m_panel.command("text 1105");
    EXPECT_NE(rows.find("0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED\\n0F02 - MAX DRYING TIME EXCEEDED"), std::string::npos)
        << "newest on top: " << rows;

    click(1110); // COPY TO USB FLASH CARD
    ASSERT_TRUE(prompt_shows("SHUTDOWN HISTORY TO USB FLASH CARD"));
    answer("yes");
    ASSERT_TRUE(prompt_shows("Copied 2 warnings"));
    answer("ok");

    std::istringstream lines(read_file(m_card + "/DryerShutdownHistory.txt"));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].rfind("0F02 - MAX DRYING TIME EXCEEDED;MOISTURE CONT;", 0), 0u) << got[0];
    EXPECT_EQ(got[1].rfind("0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;", 0), 0u) << got[1];
    for (const std::string& line : got)
        EXPECT_TRUE(line.ends_with("M;")) << "time with AM or PM, then the last separator: " << line;
}

TEST_F(DataEndToEnd, AnUnloadingDryerFillsTheThreeLogsWithTheBoardsValues)
{
    ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    // Unloading with the logger on; values that tell the fields apart.
    for (const char* line : { "hold unload_flags_b 1", "hold data_logger_flags 1", "hold grain_temp_select 1", "hold grain_temp_2 97",
             "hold incoming_grain_temp 652", "hold incoming_moisture 215", "hold discharge_grain_temp 801", "hold discharge_moisture 155",
             "hold meter_roll_speed 123", "hold printer_bin_number 7", "hold mc_speed_value 42" })
        sim(line);
    start_panel();

    // The first long-term cycle comes before the panel has seen the dryer
    // unload; the second, twelve seconds later, writes. The graph's first
    // record follows ten seconds of unloading.
    const fs::path long_term = panel_file("DataLog/LongTermDataLog.dat");
    ASSERT_TRUE(eventually([&] { return fs::exists(long_term) && fs::file_size(long_term) >= 16; }, 30s));
    ASSERT_TRUE(eventually([&] { return !files_in(panel_file("GraphDataLog")).empty(); }, 10s));
    const std::vector<fs::path> short_term = files_in(panel_file("ShortTermDataLog"));
    const std::vector<fs::path> graph = files_in(panel_file("GraphDataLog"));
    ASSERT_EQ(short_term.size(), 1u);
    ASSERT_EQ(graph.size(), 1u);

    const std::vector<std::uint8_t> image = m_sim.image();
    ASSERT_EQ(image.size(), 300u);
    // grain_temp_2 (bytes 92 high, 91 low), then the big-endian fields.
    const std::vector<std::uint8_t> shared { image[92], image[91], image[195], image[196], image[191], image[192], image[193], image[194],
        image[189], image[190] };
    ASSERT_EQ(shared, (std::vector<std::uint8_t> { 0, 97, 0x02, 0x8C, 0, 215, 0x03, 0x21, 0, 155 })) << hex(image);

    const std::vector<std::uint8_t> lt = read_bytes(long_term.string());
    ASSERT_EQ(lt.size() % 16, 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(lt.begin(), lt.begin() + 10), shared);
    EXPECT_EQ(std::vector<std::uint8_t>(lt.begin() + 10, lt.begin() + 13), (std::vector<std::uint8_t> { image[197], image[198], image[202] }));
    for (const fs::path& file : { short_term[0], graph[0] }) {
        const std::vector<std::uint8_t> s = read_bytes(file.string());
        ASSERT_GE(s.size(), 18u) << file;
        EXPECT_EQ(std::vector<std::uint8_t>(s.begin(), s.begin() + 10), shared) << file;
        EXPECT_EQ(std::vector<std::uint8_t>(s.begin() + 10, s.begin() + 13), (std::vector<std::uint8_t> { 0, image[245], 0 })) << file;
    }

    // The same values in the panel's units.
    const std::string lt_csv = export_csv("long-term");
    EXPECT_NE(lt_csv.find(",97,65.2,21.5,80.1,15.5,12.3,7\n"), std::string::npos) << lt_csv;
    for (const char* kind : { "short-term", "graph" }) {
        const std::string csv = export_csv(kind);
        EXPECT_NE(csv.find(",97,65.2,21.5,80.1,15.5,42\n"), std::string::npos) << kind << ":\n" << csv;
    }
}

TEST_F(DataEndToEnd, PrintGoesOutWithTheEditsInOneFrameAndTheViewSwitchSticks)
{
    ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    sim("set printer_bin_number 99");
    sim("set 217 0x40"); // printer disabled: printer_options, byte 217 bit 6
    sim("set incoming_moisture 187");
    start_panel();
    // The dialog starts from what the board reported: wait for a report.
    ASSERT_TRUE(eventually([&] { return m_panel.texts("DRYER_PIC_WINDOW").find("18.7") != std::string::npos; }, 10s))
        << m_panel.texts("DRYER_PIC_WINDOW");

    click(0x8803); // SETUP
    click(36977);  // Extended Setup
    click(36981);  // Printer Setup
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("PRINTER_SETUP_DIALOG"); }, 5s));
    ASSERT_EQ(m_panel.command("text 1146"), "ok \"99\"");
    click(1054); // INCREASE: 99 wraps to 0
    EXPECT_EQ(m_panel.command("text 1146"), "ok \"0\"");
    click(1059); // RICE
    click(1053); // PRINT
    ASSERT_TRUE(prompt_shows("PRINTER IS NOT ENABLED"));
    answer("yes");
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("PRINTER_SETUP_DIALOG"); }, 5s));

    // One frame carries the bin, the grain, the enable and the print request.
    ASSERT_TRUE(eventually([&] {
        for (const auto& items : received_frames())
            if (items.contains(218))
                return true;
        return false;
    }, 5s));
    for (const auto& items : received_frames()) {
        if (!items.contains(218))
            continue;
        EXPECT_EQ(items.at(218).at(1) & 0x20, 0x20);
        EXPECT_EQ(items.count(202) ? items.at(202) : std::vector<std::uint8_t> {}, std::vector<std::uint8_t> { 0 });
        EXPECT_EQ(items.count(203) ? items.at(203) : std::vector<std::uint8_t> {}, std::vector<std::uint8_t> { 4 });
        ASSERT_TRUE(items.contains(216));
        EXPECT_EQ(items.at(216).at(1) & 0x40, 0);
        break;
    }
    EXPECT_TRUE(eventually([&] { return read_file(m_sim.folder() + "/sim.log").find("printing moisture control summary") != std::string::npos; }, 5s))
        << read_file(m_sim.folder() + "/sim.log");

    // Back on the home screen, the graph view: shown at once and still
    // there once the board has echoed the view bit.
    click(36980); // Extended menu Exit
    click(34879); // Setup menu Exit
    click(0x8804); // VIEW
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("VIEW_SELECTION_WINDOW"); }, 5s));
    click(36897); // GRAPH VIEW
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("GRAPH_WINDOW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("AVERAGE_VALUES_WINDOW"));
    EXPECT_TRUE(eventually([&] { return (m_sim.image().at(266) & 0x40) != 0; }, 5s));
    ASSERT_TRUE(m_sim.wait_for_frames(4));
    EXPECT_TRUE(m_panel.window_visible("GRAPH_WINDOW"));
    EXPECT_FALSE(m_panel.window_visible("CUSTOM_VIEW_WINDOW"));
}

}
}
