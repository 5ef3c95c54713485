// Opens the shutdown history dialog over a history of N rows, offscreen, and
// prints how long the opening took and how much the process's resident
// memory grew (peak, VmHWM). One size per process, so that the peak is this
// opening's alone:
//
//     build-release/bench/bench_history_dialog 100000
//
// The history is made in a temporary root first (recorded in one
// transaction, which takes a few seconds for 300,000 rows, and kept whole as
// a panel without the history's bound left it) and removed after.
#include "platform/clock.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "warnings/history_store.h"
#include "warnings/qt/history_dialog.h"

#include <QAbstractItemView>
#include <QTreeWidget>
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using namespace halcyr;
namespace fs = std::filesystem;

class FixedClock final : public platform::Clock {
public:
    platform::LocalTime local_time() const override { return { 2024, 5, 3, 14, 7, 42 }; }
};

class NoPrompts final : public platform::Prompts {
public:
    platform::PromptAnswer ask(std::string_view, std::string_view, platform::PromptButtons, platform::PromptIcon) override
    {
        return platform::PromptAnswer::Cancel;
    }
};

// kB of a /proc/self/status line ("VmHWM:", "VmRSS:").
long status_kb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::char_traits<char>::length(key));
    return 0;
}

}

int main(int argc, char** argv)
{
    // Other arguments (scripts/bench.sh passes its own) leave the default size.
    const long rows = argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9' ? std::atol(argv[1]) : 100000;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);

    std::string pattern = (fs::temp_directory_path() / "halcyr-bench-history-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path root = pattern;
    FixedClock clock;
    platform::PanelPaths paths(root);
    warnings::HistoryStore store(paths, clock);
    {
        // Two warnings alternating every 350 ms, as a flapping sensor records them.
        std::vector<warnings::HistoryEntry> entries;
        entries.reserve(static_cast<std::size_t>(rows));
        const long start = platform::naive_seconds({ 2024, 1, 1, 0, 0, 0 });
        for (long i = 0; i < rows; ++i) {
            const bool odd = i % 2;
            entries.push_back({ odd ? "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED" : "0204 - FAN/HEATER #1 - BURNER #1 PLENUM OVERHEAT",
                odd ? "MAIN I/O" : "FAN/HEATER #1", platform::from_naive_seconds(start + i * 350 / 1000), static_cast<std::uint8_t>(odd ? 14 : 2),
                static_cast<std::uint8_t>(odd ? 5 : 4) });
        }
        // Kept whole, as a panel before the bound left it.
        if (platform::FileResult r = warnings::HistoryStore(paths, clock, {}, static_cast<std::size_t>(rows)).record(entries); !r.ok) {
            std::fprintf(stderr, "cannot make the history: %s\n", r.error.c_str());
            return 1;
        }
    }
    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    app.processEvents();
    const long resident_before = status_kb("VmRSS:");

    NoPrompts prompts;
    const auto started = std::chrono::steady_clock::now();
    {
        warnings::HistoryDialog dialog({ store, paths, prompts, {} }, &owner);
        dialog.show();
        app.processEvents(); // the first paint of the list
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const long peak = status_kb("VmHWM:");
        std::printf("history of %ld rows: dialog open and painted in %.0f ms, peak resident memory %.1f MB above the %.1f MB before it "
                    "(list rows %d)\n",
            rows, ms, static_cast<double>(peak - resident_before) / 1024.0, static_cast<double>(resident_before) / 1024.0,
            dialog.list_view()->model()->rowCount());
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
