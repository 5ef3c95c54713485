// The change journal from the request to the stored entry: a LinkState with
// the journal's queue attached, a poll cycle over a fake Display I/O board,
// and the journal store the events are written to.

#include "link/link_state.h"
#include "link/poll_cycle.h"
#include "support/child_process.h"
#include "support/display_board.h"
#include "support/link_state_helpers.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "warnings/change_journal_store.h"
#include "warnings/change_journal_writer.h"
#include "warnings/history_store.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <thread>

namespace halcyr::warnings {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

// kStart is the clock's time when each test begins; expected time stamps are written as
// at_seconds(n), n seconds later.
constexpr std::size_t kPlenum1 = link::row::plenum_1_setpoint;
constexpr LocalTime kStart { 2024, 10, 3, 22, 15, 0 };

// Goes through naive seconds so minutes and hours carry over: at_seconds(63) is one minute and
// three seconds past kStart.
LocalTime at_seconds(int seconds) { return platform::from_naive_seconds(platform::naive_seconds(kStart) + seconds); }

// A change of plenum 1's setpoint as the link reports it to the journal.
link::JournalEvent plenum_1_requested(unsigned fahrenheit)
{
    // Builds the event straight, with no link or cycle, for tests that apply events to a journal
    // directly. The value is little endian, so 190 becomes {0xBE, 0x00}.
    link::JournalEvent e;
    e.kind = link::JournalEventKind::Requested;
    e.row = static_cast<std::uint8_t>(kPlenum1);
    e.count = 2;
    e.value = { static_cast<std::uint8_t>(fahrenheit & 0xFF), static_cast<std::uint8_t>(fahrenheit >> 8) };
    return e;
}

class Journal : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the clock exists before the queue and
    // journal that use it, and the link and port exist before the cycle. The journal and the
    // writer both log into m_logged.
    Journal()
        : m_clock(kStart)
        , m_queue(m_clock)
        , m_journal(m_folder / "ChangeJournalDB", m_clock, [this](const std::string& line) { m_logged.push_back(line); })
        , m_writer(m_queue, m_journal, [this](const std::string& line) { m_logged.push_back(line); })
        , m_cycle(m_link, m_port)
    {
        // Without the queue attached, the link posts no journal events and nothing is ever
        // written.
        m_link.attach_journal(&m_queue);
        m_board.image[link::offset::fan_heater_index] = 1;
        // Plenum 1's setpoint starts at 180 on the board, the "before" value every change of it in
        // these tests records.
        testing::put_le16(m_board.image, link::offset::plenum_setpoints + 10, 180); // plenum 1
        // Hooked to the port only once its image is set.
        m_board.attach(m_port);
    }

    void SetUp() override
    {
        // A failed open stops the test here, before any cycle runs.
        ASSERT_TRUE(m_journal.open_run().ok);
        // Two cycles: the first frame's reply is decoded by the second.
        cycle();
        // After these two cycles the clock stands at 2 s past kStart and the link holds the
        // board's 180, so the first request_plenum_1 lands at 3 s.
        cycle();
    }

    // One poll cycle a second later, and whatever it posted written down.
    void cycle()
    {
        // Advancing first stamps whatever this cycle sends or decodes one second after the step
        // before.
        m_clock.advance(1);
        m_cycle.run_once();
        // Written at once on this thread, so the entries read next already hold this cycle's
        // events.
        m_writer.write_waiting();
    }

    void request_plenum_1(unsigned fahrenheit)
    {
        m_clock.advance(1);
        // Low byte first: 190 becomes {0xBE, 0x00}, the same order plenum_1_requested uses.
        const std::array<std::uint8_t, 2> bytes { static_cast<std::uint8_t>(fahrenheit & 0xFF), static_cast<std::uint8_t>(fahrenheit >> 8) };
        // A refused request ends the test here.
        ASSERT_TRUE(m_link.request_change(kPlenum1, bytes));
        m_writer.write_waiting();
    }

    std::vector<JournalEntry> entries(std::size_t limit = 100)
    {
        // newest() lists the latest first, so index 0 is the most recent request.
        JournalList list = m_journal.newest(limit);
        // A failed read marks the test failed but still returns the entries it got.
        EXPECT_TRUE(list.ok()) << list.error;
        return list.entries;
    }

    testing::TempFolder m_folder;
    testing::ManualClock m_clock;
    link::LinkState m_link;
    link::ChangeJournalQueue m_queue;
    std::vector<std::string> m_logged;
    ChangeJournal m_journal;
    ChangeJournalWriter m_writer;
    testing::ScriptedSerialPort m_port;
    testing::DisplayBoard m_board;
    link::PollCycle m_cycle;
};

// One change traced from request through first send to echo, each stamp one cycle apart.
TEST_F(Journal, AChangeConfirmedByTheEcho)
{
    request_plenum_1(190);   // at 3 s
    cycle();                 // 4 s: the frame with the item goes out, the board takes it
    cycle();                 // 5 s: its echo is decoded

    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].parameter, "plenum_1_setpoint");
    // 69 is the id that journal_value_text reads as plenum 1's setpoint in whole degrees.
    EXPECT_EQ(e[0].parameter_id, 69);
    EXPECT_EQ(journal_value_text(e[0].parameter_id, e[0].before), "180");
    EXPECT_EQ(journal_value_text(e[0].parameter_id, e[0].requested), "190");
    EXPECT_EQ(e[0].requested_at, at_seconds(3));
    EXPECT_EQ(e[0].first_sent_at, at_seconds(4));
    EXPECT_EQ(e[0].confirmed_at, at_seconds(5));
    EXPECT_EQ(e[0].outcome, JournalOutcome::Confirmed);
    EXPECT_FALSE(e[0].link_lost_at);
    EXPECT_FALSE(e[0].ended_at);

    // Later frames keep carrying nothing new: no second "sent", no new entry.
    cycle();
    EXPECT_EQ(entries(), e);
}

// Two requests before any cycle: the second ends the first before it ever reaches the wire.
TEST_F(Journal, AChangeSupersededBeforeItWasSent)
{
    request_plenum_1(190); // 3 s
    request_plenum_1(200); // 4 s, before any frame carried 190
    cycle();               // 5 s: 200 goes out
    cycle();               // 6 s: echoed

    // Latest first: e[0] is the 200 request and e[1] the 190 it replaced.
    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(journal_value_text(69, e[0].requested), "200");
    EXPECT_EQ(e[0].outcome, JournalOutcome::Confirmed);
    EXPECT_EQ(e[0].first_sent_at, at_seconds(5));
    EXPECT_EQ(journal_value_text(69, e[1].requested), "190");
    EXPECT_EQ(e[1].outcome, JournalOutcome::Superseded);
    EXPECT_EQ(e[1].ended_at, at_seconds(4)) << "ended by the later request";
    EXPECT_FALSE(e[1].first_sent_at) << "never on the wire";
    EXPECT_FALSE(e[1].confirmed_at);
}

// A change sent to a silent board until the watchdog gives up, then the run closed.
TEST_F(Journal, AChangeNeverConfirmedAcrossALostLink)
{
    // The unpowered board gives no replies, so the watchdog can run out.
    m_board.powered = false;
    request_plenum_1(190); // 3 s
    cycle();               // 4 s: sent, no reply
    // Ten seconds on, so the loss lose_link causes is stamped at 14 s.
    m_clock.advance(10);   // 14 s
    testing::lose_link(m_link);
    // The loss reaches the journal only when the writer takes the queued event.
    m_writer.write_waiting();

    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].outcome, JournalOutcome::Unconfirmed);
    EXPECT_EQ(e[0].first_sent_at, at_seconds(4));
    EXPECT_EQ(e[0].link_lost_at, at_seconds(14));
    EXPECT_FALSE(e[0].confirmed_at);
    EXPECT_FALSE(e[0].ended_at) << "the panel keeps sending it";

    // The panel stops before the link is back: it stays never confirmed.
    m_clock.advance(5);
    // Closing the run at 19 s ends the still-open entry at that time, and it stays unconfirmed.
    ASSERT_TRUE(m_journal.close_run().ok);
    e = entries();
    EXPECT_EQ(e[0].outcome, JournalOutcome::Unconfirmed);
    EXPECT_EQ(e[0].ended_at, at_seconds(19));
}

TEST_F(Journal, AnEchoAfterTheLinkCameBackStillConfirms)
{
    m_board.powered = false;
    request_plenum_1(190);
    cycle();
    // No clock advance before the loss here, so the checks below only ask whether the stamps
    // exist, not what they are.
    testing::lose_link(m_link);
    m_writer.write_waiting();

    m_board.powered = true;
    cycle(); // sent again, the board takes it
    cycle(); // echo
    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].outcome, JournalOutcome::Confirmed);
    EXPECT_TRUE(e[0].link_lost_at) << "the loss stays on record";
    EXPECT_TRUE(e[0].confirmed_at);
}

TEST_F(Journal, AChangeAskedForWhileTheLinkIsLostCarriesTheTimeItWasLost)
{
    m_board.powered = false;
    // 12 s: two from SetUp and these ten.
    m_clock.advance(10); // 12 s
    testing::lose_link(m_link);
    m_writer.write_waiting();
    m_clock.advance(20);
    // The clock stands at 32 s; request_plenum_1 adds the one more second.
    request_plenum_1(190); // 33 s, the link still lost
    cycle();

    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].requested_at, at_seconds(33));
    EXPECT_EQ(e[0].link_lost_at, at_seconds(12)) << "when the link was lost, as for the changes it found on their way";
    EXPECT_EQ(e[0].outcome, JournalOutcome::Unconfirmed);
    EXPECT_FALSE(e[0].ended_at) << "the panel keeps sending it";

    // The link comes back and the board echoes it.
    m_board.powered = true;
    // Powered again: the first cycle sends, the second decodes the echo.
    cycle();
    cycle();
    e = entries();
    EXPECT_EQ(e[0].outcome, JournalOutcome::Confirmed);
    EXPECT_EQ(e[0].link_lost_at, at_seconds(12));

    // Once the link is back a change waits as usual.
    m_link.refresh_watchdog();
    request_plenum_1(200);
    e = entries();
    // Index 0 is now the 200 request: pending, with no loss time, since the link is up.
    EXPECT_EQ(e[0].outcome, JournalOutcome::Pending);
    EXPECT_FALSE(e[0].link_lost_at);
}

TEST_F(Journal, SaveAndRestoreSettingsAreSentNeverConfirmedNorUnconfirmed)
{
    // All cases share one fixture, so each counts its entries against the number there before it.
    struct Case {
        const char* what;
        int bit; // of user_settings
        bool link_lost_first;
        JournalOutcome outcome;
    };
    const Case cases[] = {
        { "SAVE SETTINGS", 1, false, JournalOutcome::Sent },
        { "SAVE SETTINGS with the link lost", 1, true, JournalOutcome::Sent },
        { "RESTORE SETTINGS", 0, false, JournalOutcome::Sent },
        { "the metric units, a setting the board echoes", 7, false, JournalOutcome::Confirmed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = entries().size();
        m_board.powered = true;
        // Each case starts with the board answering and the link up, whatever the case before left
        // behind.
        m_link.refresh_watchdog();
        if (c.link_lost_first) {
            testing::lose_link(m_link);
            m_writer.write_waiting();
        }
        // Sets one bit of user_settings on top of the reported byte; the bit numbers come from the
        // cases above.
        ASSERT_TRUE(m_link.request_reported_with_bit(link::row::user_settings, c.bit, true));
        m_writer.write_waiting();
        cycle(); // sent, taken by the board
        cycle(); // the board reports the byte back
        // Losing the link after the board reported the byte checks that a Sent outcome does not
        // turn into Unconfirmed later.
        testing::lose_link(m_link); // and later the link is lost
        m_writer.write_waiting();
        cycle();

        std::vector<JournalEntry> e = entries();
        ASSERT_EQ(e.size(), before + 1);
        EXPECT_EQ(e[0].parameter, "user_settings");
        EXPECT_EQ(e[0].outcome, c.outcome);
        EXPECT_TRUE(e[0].first_sent_at);
        EXPECT_EQ(e[0].confirmed_at.has_value(), c.outcome == JournalOutcome::Confirmed);
        // Clears the board's byte so the next case's bit is not added to the last one's.
        m_board.image[link::offset::user_settings] = 0;
    }
}

TEST_F(Journal, WhatIsNoNewChange)
{
    request_plenum_1(190);
    // Asking again for the same value while the first request is on its way must make no second
    // entry.
    request_plenum_1(190); // the same value again while on its way
    for (int i = 0; i < 3; ++i) {
        m_clock.advance(1);
        // Each second sends the panel clock, which the journal must not record as a change.
        m_link.one_second_tick(m_clock.local_time()); // the panel clock goes out every second
        cycle();
    }
    // An ACCEPT that changed nothing sends nothing.
    const std::array<std::uint8_t, 2> reported { 190, 0 };
    // The board already reports 190 ({190, 0} little endian), so nothing is requested.
    EXPECT_FALSE(m_link.request_change_if_different(kPlenum1, reported));
    m_writer.write_waiting();

    std::vector<JournalEntry> e = entries();
    // One entry only: the repeated request, the clock frames and the accept that changed nothing
    // made none.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].parameter, "plenum_1_setpoint");
    EXPECT_EQ(e[0].outcome, JournalOutcome::Confirmed);
}

TEST_F(Journal, ACommandSentOnceEndsAsSent)
{
    // Print the summary: the board never echoes the command.
    const std::array<std::uint8_t, 2> print { 0x00, 0x20 };
    // printer_commands is never echoed, so after the two cycles the entry ends as Sent instead of
    // waiting for a confirmation.
    ASSERT_TRUE(m_link.request_change(link::row::printer_commands, print));
    cycle();
    cycle();
    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].parameter, "printer_commands");
    // The bytes come back as hex pairs, in the order they were sent.
    EXPECT_EQ(journal_value_text(e[0].parameter_id, e[0].requested), "00 20");
    EXPECT_EQ(e[0].outcome, JournalOutcome::Sent);
    EXPECT_TRUE(e[0].first_sent_at);
}

TEST_F(Journal, EntriesLeftOpenByTheLastRunEndUnconfirmedAtTheNextStart)
{
    m_board.powered = false;
    request_plenum_1(190); // 3 s; the panel loses power before any echo

    m_clock.advance(60);
    // A second journal on the same file stands for the next start after a power cut; m_journal
    // never closed its run.
    ChangeJournal next_run(m_folder / "ChangeJournalDB", m_clock);
    ASSERT_TRUE(next_run.open_run().ok);
    JournalList list = next_run.newest(10);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].outcome, JournalOutcome::Unconfirmed);
    // The entry ends at the next start's time: 3 s plus the 60 skipped, 63 s.
    EXPECT_EQ(list.entries[0].ended_at, at_seconds(63));
}

TEST_F(Journal, NothingIsMadeBeforeTheFirstChange)
{
    // With no change made yet, closing the run leaves the folder empty: no journal file exists.
    ASSERT_TRUE(m_journal.close_run().ok);
    EXPECT_TRUE(fs::is_empty(m_folder.path()));
    request_plenum_1(190);
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(Journal, AStartAfterARunThatEndedCleanlyLeavesTheFileUnopened)
{
    request_plenum_1(190);
    ASSERT_TRUE(m_journal.close_run().ok);
    const fs::path file = m_folder / "ChangeJournalDB";
    // Opened, a file that is no journal would be moved aside at once.
    std::ofstream(file, std::ios::trunc) << "a note, not a journal\n";

    // After the clean close this start does not read the file, so the junk in it is found only at
    // the first write.
    ChangeJournal next_run(file, m_clock, [this](const std::string& line) { m_logged.push_back(line); });
    std::vector<std::string> told;
    next_run.on_set_aside([&](const std::string& line) { told.push_back(line); });
    ASSERT_TRUE(next_run.open_run().ok);
    ASSERT_TRUE(next_run.close_run().ok);
    // No log line: the file was never opened.
    EXPECT_TRUE(m_logged.empty());
    EXPECT_EQ(testing::read_file(file.string()), "a note, not a journal\n");

    const link::JournalEvent change = plenum_1_requested(190);
    // The first write opens the file, finds it is not a journal and moves it aside before writing.
    ASSERT_TRUE(next_run.apply(std::span(&change, 1)).ok);
    EXPECT_EQ(m_logged.size(), 1u) << "moved aside at the first write";
    EXPECT_EQ(told, m_logged) << "the operator is told of the move aside too";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("The change journal could not be read"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("set aside as ChangeJournalDB.unreadable-"), std::string::npos) << told[0];
    // The new journal holds only this one change.
    EXPECT_EQ(next_run.newest(10).entries.size(), 1u);
}

TEST_F(Journal, ChangesOfARunThatStartedWithoutOpeningStillEndAtTheStartAfterAPowerCut)
{
    request_plenum_1(190);
    ASSERT_TRUE(m_journal.close_run().ok);
    const fs::path file = m_folder / "ChangeJournalDB";
    {
        // This run starts without reading the cleanly closed file, then writes a change 5 s later.
        ChangeJournal run(file, m_clock);
        ASSERT_TRUE(run.open_run().ok);
        m_clock.advance(5);
        const link::JournalEvent change = plenum_1_requested(200);
        ASSERT_TRUE(run.apply(std::span(&change, 1)).ok);
        // The power goes: no close_run().
    }
    m_clock.advance(60);
    ChangeJournal after(file, m_clock);
    // The next start still closes the entry left open, at its own time.
    ASSERT_TRUE(after.open_run().ok);
    JournalList list = after.newest(10);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].outcome, JournalOutcome::Unconfirmed);
    // Index 0 is the 200 change, ended at this start's time after the 60 s gap.
    EXPECT_EQ(list.entries[0].ended_at, m_clock.local_time());
}

TEST_F(Journal, KeepsOnlyTheNewestEntries)
{
    // A journal limited to 5 entries, with no log sink.
    ChangeJournal small(m_folder / "small", m_clock, {}, 5);
    ASSERT_TRUE(small.open_run().ok);
    // Eight requests, for 100 up to 107; each new one supersedes the one before.
    for (unsigned v = 0; v < 8; ++v) {
        const link::JournalEvent e = plenum_1_requested(100 + v);
        ASSERT_TRUE(small.apply(std::span(&e, 1)).ok);
    }
    JournalList list = small.newest(100);
    ASSERT_EQ(list.entries.size(), 5u);
    // Only the five latest remain, 107 down to 103: 103 was superseded by 104, and 107 is still
    // pending.
    EXPECT_EQ(journal_value_text(69, list.entries.front().requested), "107");
    EXPECT_EQ(journal_value_text(69, list.entries.back().requested), "103");
    EXPECT_EQ(list.entries.front().outcome, JournalOutcome::Pending);
    EXPECT_EQ(list.entries.back().outcome, JournalOutcome::Superseded);
}

TEST_F(Journal, TheWriterThreadTakesEventsWithoutBeingAsked)
{
    m_writer.start();
    request_plenum_1(190);
    // eventually() keeps checking for up to 5 s, since the thread writes at its own pace.
    EXPECT_TRUE(testing::eventually([&] { return m_journal.newest(10).entries.size() == 1; }, std::chrono::seconds(5)));
    m_writer.stop();
    std::vector<JournalEntry> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].outcome, JournalOutcome::Unconfirmed) << "still open when the panel stopped";
}

TEST_F(Journal, AHistoryAtTheJournalsPlaceIsMovedAsideNotWrittenInto)
{
    const fs::path file = m_folder / "taken";
    // A history store's file, with one warning recorded, sits at the journal's path.
    HistoryStore history(file, m_clock);
    ASSERT_TRUE(history.record_warning(14, 5).ok);

    ChangeJournal journal(file, m_clock, [this](const std::string& line) { m_logged.push_back(line); });
    // Opening finds a history instead of a journal: one log line, the file moved aside and a new
    // journal made in its place.
    ASSERT_TRUE(journal.open_run().ok);
    ASSERT_EQ(m_logged.size(), 1u);
    EXPECT_NE(m_logged[0].find("is not a change journal"), std::string::npos) << m_logged[0];
    EXPECT_TRUE(read_journal_file(file).ok()) << "a new journal in its place";
    EXPECT_FALSE(read_history_file(file, HistoryOrder::ByTime).ok());
    // The aside name carries the time the file was set aside, 2 s past kStart, where the clock
    // stood after SetUp.
    const fs::path aside = file.string() + ".unreadable-2024-10-03_22-15-02";
    EXPECT_EQ(read_history_file(aside, HistoryOrder::ByTime).entries.size(), 1u) << "the history kept whole";
}

TEST(JournalValueText, ReadsTheBytesAsTheirStatusField)
{
    struct Case {
        std::uint16_t id;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        { 69, { 0xBE, 0x00 }, "190" },       // plenum 1 setpoint, whole degrees F
        { 69, { 0xFF, 0xFF }, "-1" },
        { 199, { 0x00, 0x9B }, "155" },      // moisture setpoint in tenths, high byte first
        { 11, { 2, 5 }, "2:05" },            // dry timer setpoint, minutes and seconds
        { 266, { 0x80 }, "0x80" },           // user settings flags
        { 100, { 12 }, "12" },               // burner differential of plenum 1
        { 159, { 1, 2, 3, 4 }, "01 02 03 04" }, // the knob block is not one field
        { 69, { 0xBE }, "BE" },              // too short for the field
    };
    // Each failure names the id that gave it.
    for (const Case& c : cases)
        EXPECT_EQ(journal_value_text(c.id, c.bytes), c.text) << c.id;
}

}
}
