// Drives the panel's stores as the running panel does, for the power-cut
// check: every second a long-term and a short-term record, a graph record
// every other second, a warning into the shutdown history now and then, and
// changes through the change journal (requested, sent, confirmed, the link
// lost, runs ended and begun again). Each record is numbered: its number is
// in the record (the dryer grain temperature of a log record, the text of a
// history row, the requested value of a journal entry), and the driver marks
// in the trace when it starts writing a record and when the store returned
// it written, so that a state rebuilt at any point can be checked against
// exactly what had been written and synced before it.
//
//   powercut_driver run ROOT STEPS   the recorded run (under the trace library)
//   powercut_driver start ROOT       a start on a rebuilt state: the stores'
//                                    open paths, one more write to each,
//                                    SQLite's integrity check of both stores
//                                    and no journal entry left pending
#include "link/change_journal.h"
#include "link/parameters.h"
#include "logging/long_term_log.h"
#include "logging/records.h"
#include "logging/rolling_log.h"
#include "platform/clock.h"
#include "platform/panel_paths.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using namespace halcyr;

class StepClock final : public platform::Clock {
public:
    platform::LocalTime local_time() const override { return platform::from_naive_seconds(m_seconds); }
    void advance(int seconds) { m_seconds += seconds; }

private:
    std::int64_t m_seconds = platform::naive_seconds({ 2026, 10, 14, 9, 0, 0 });
};

// The trace library's mark; nothing when the driver runs without it.
void mark(const std::string& text)
{
    using Mark = void (*)(const char*);
    static const Mark f = reinterpret_cast<Mark>(::dlsym(RTLD_DEFAULT, "powercut_mark"));
    if (f)
        f(text.c_str());
}

logging::LongTermBytes long_term_bytes(int seq, const platform::LocalTime& t)
{
    logging::LongTermBytes b {};
    b[0] = static_cast<std::uint8_t>(seq >> 8);
    b[1] = static_cast<std::uint8_t>(seq);
    b[13] = static_cast<std::uint8_t>(t.hour);
    b[14] = static_cast<std::uint8_t>(t.minute);
    b[15] = static_cast<std::uint8_t>(t.second);
    return b;
}

logging::SampleBytes sample_bytes(int seq, const platform::LocalTime& t)
{
    logging::SampleBytes b {};
    b[0] = static_cast<std::uint8_t>(seq >> 8);
    b[1] = static_cast<std::uint8_t>(seq);
    b[13] = static_cast<std::uint8_t>(t.hour);
    b[14] = static_cast<std::uint8_t>(t.minute);
    b[15] = static_cast<std::uint8_t>(t.second);
    b[16] = static_cast<std::uint8_t>(t.month);
    b[17] = static_cast<std::uint8_t>(t.day);
    return b;
}

void say(const std::string& line) { std::fprintf(stderr, "powercut_driver: %s\n", line.c_str()); }

// One numbered write: marked before it starts and after it returned written.
template <typename Write> void numbered(const char* kind, int seq, Write write)
{
    const std::string id = std::string(kind) + " " + std::to_string(seq);
    mark("begin " + id);
    std::string error;
    if (write(error))
        mark("done " + id);
    else
        say(id + " failed: " + error);
}

link::JournalEvent journal_event(link::JournalEventKind kind, std::size_t row, int value, const platform::LocalTime& at)
{
    link::JournalEvent e;
    e.kind = kind;
    e.row = static_cast<std::uint8_t>(row);
    e.count = 2;
    e.value = { static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), 0, 0, 0 };
    e.at = at;
    return e;
}

int run(const std::filesystem::path& root, int steps)
{
    StepClock clock;
    platform::PanelPaths paths(root);
    std::filesystem::create_directories(paths.resolve("\\Hard Disk\\DataLog"));
    logging::LongTermLog long_term(paths, clock);
    logging::RollingLog short_term(paths, logging::kShortTermLog, clock);
    logging::RollingLog graph(paths, logging::kGraphLog, clock);
    // A short history, so that dropping the oldest row is part of the run.
    warnings::HistoryStore history(paths, clock, say, 40);
    auto journal = std::make_unique<warnings::ChangeJournal>(paths, clock, say, 60);
    mark("begin start 0");
    if (!history.create().ok || !journal->open_run().ok)
        return 1;
    mark("done start 0");

    constexpr std::size_t kRows[] = { link::row::dry_timer_setpoint, link::row::plenum_1_setpoint, link::row::cool_timer_setpoint };
    int journal_seq = 0;
    for (int step = 1; step <= steps; ++step) {
        clock.advance(37);
        const platform::LocalTime now = clock.local_time();
        numbered("long-term", step, [&](std::string& error) {
            const auto out = long_term.append(long_term_bytes(step, now), true);
            error = out.error;
            return out.status == logging::LongTermLog::Append::Written;
        });
        numbered("short-term", step, [&](std::string& error) {
            const auto out = short_term.append(sample_bytes(step, now));
            error = out.result.error;
            return out.result.ok;
        });
        if (step % 2 == 0)
            numbered("graph", step / 2, [&](std::string& error) {
                const auto out = graph.append(sample_bytes(step / 2, now));
                error = out.result.error;
                return out.result.ok;
            });
        if (step % 3 == 0)
            numbered("history", step / 3, [&](std::string& error) {
                warnings::HistoryEntry e { "POWER CUT ROW " + std::to_string(step / 3), "MAIN I/O", now, 14, 5 };
                const auto out = history.record(std::span(&e, 1));
                error = out.error;
                return out.ok;
            });
        // A change requested, sent the next step and confirmed two steps on,
        // unless the link drops first; a row asked again supersedes.
        if (step % 2 == 1) {
            const std::size_t row = kRows[(step / 2) % 3];
            ++journal_seq;
            std::vector<link::JournalEvent> events { journal_event(link::JournalEventKind::Requested, row, journal_seq, now) };
            if (step % 4 == 1)
                events.push_back(journal_event(link::JournalEventKind::Sent, row, journal_seq, now));
            numbered("journal", journal_seq, [&](std::string& error) {
                const auto out = journal->apply(events);
                error = out.error;
                return out.ok;
            });
        } else {
            const std::size_t row = kRows[((step - 1) / 2) % 3];
            const link::JournalEventKind kind = step % 14 == 0 ? link::JournalEventKind::LinkLost
                : step % 6 == 0                                ? link::JournalEventKind::Confirmed
                                                               : link::JournalEventKind::Sent;
            const link::JournalEvent e = journal_event(kind, row, journal_seq, now);
            mark("begin journal-event " + std::to_string(step));
            if (journal->apply(std::span(&e, 1)).ok)
                mark("done journal-event " + std::to_string(step));
        }
        // Now and then the panel stops cleanly and starts again.
        if (step % 45 == 0) {
            mark("begin restart " + std::to_string(step));
            journal->close_run();
            journal = std::make_unique<warnings::ChangeJournal>(paths, clock, say, 60);
            if (journal->open_run().ok)
                mark("done restart " + std::to_string(step));
        }
    }
    return 0;
}

bool integrity_ok(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true; // made by its first write
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            ok = text && std::string(text) == "ok";
            if (!ok)
                say(file.string() + ": integrity_check: " + (text ? text : "(null)"));
        } else {
            say(file.string() + ": integrity_check: " + sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
    } else {
        say(file.string() + ": cannot open: " + sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    return ok;
}

// A start on a rebuilt state, as the panel's: the history checked when first
// written, open journal entries ended (by the start alone: the run is not
// closed), one more record in every store.
int start(const std::filesystem::path& root)
{
    StepClock clock;
    clock.advance(86400 * 30);
    platform::PanelPaths paths(root);
    bool ok = true;
    auto check = [&](const char* what, const platform::FileResult& r) {
        if (!r.ok) {
            say(std::string(what) + ": " + r.error);
            ok = false;
        }
    };
    warnings::HistoryStore history(paths, clock, say, 40);
    warnings::ChangeJournal journal(paths, clock, say, 60);
    check("history create", history.create());
    check("journal open_run", journal.open_run());
    const platform::LocalTime now = clock.local_time();
    const auto long_term = logging::LongTermLog(paths, clock).append(long_term_bytes(30000, now), true);
    check("long-term append",
        long_term.status == logging::LongTermLog::Append::Written ? platform::FileResult::done() : platform::FileResult::failed(long_term.error));
    check("short-term append", logging::RollingLog(paths, logging::kShortTermLog, clock).append(sample_bytes(30000, now)).result);
    check("graph append", logging::RollingLog(paths, logging::kGraphLog, clock).append(sample_bytes(30000, now)).result);
    warnings::HistoryEntry e { "POWER CUT ROW AFTER START", "MAIN I/O", now, 14, 5 };
    check("history record", history.record(std::span(&e, 1)));
    for (const char* p : { warnings::HistoryStore::kPanelPath, warnings::ChangeJournal::kPanelPath })
        ok = integrity_ok(paths.resolve(p)) && ok;
    std::error_code ec;
    if (std::filesystem::exists(journal.file(), ec)) {
        const warnings::JournalList entries = warnings::read_journal_file(journal.file());
        if (!entries.ok()) {
            say("journal after the start: " + entries.error);
            ok = false;
        }
        for (const warnings::JournalEntry& e : entries.entries)
            if (e.outcome == warnings::JournalOutcome::Pending) {
                say("journal entry " + std::to_string(e.id) + " left pending after the start");
                ok = false;
            }
    }
    return ok ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "run")
        return run(args[1], std::atoi(args[2].c_str()));
    if (args.size() == 2 && args[0] == "start")
        return start(args[1]);
    std::fputs("usage: powercut_driver run ROOT STEPS | start ROOT\n", stderr);
    return 2;
}
