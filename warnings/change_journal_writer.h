#pragma once

#include "link/change_journal.h"
#include "platform/wake_fd.h"
#include "warnings/change_journal_store.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace halcyr::warnings {

// Writes what the link posts to the change journal's queue into the journal
// on a thread of its own, so neither the link thread nor the user-interface
// thread ever waits on the disk. Events that arrive together go in one
// transaction.
class ChangeJournalWriter {
public:
    using Log = std::function<void(const std::string&)>;

    ChangeJournalWriter(link::ChangeJournalQueue& queue, ChangeJournal& journal, Log log = {});
    ~ChangeJournalWriter();

    ChangeJournalWriter(const ChangeJournalWriter&) = delete;
    ChangeJournalWriter& operator=(const ChangeJournalWriter&) = delete;

    // Opens the run (entries the last run left open end as never confirmed)
    // and starts the thread.
    void start();
    // Writes what still waits, ends the run and joins the thread.
    void stop();

    // Writes everything waiting now on the calling thread; tests call it
    // instead of starting the thread. Returns the number of events taken.
    std::size_t write_waiting();

private:
    void run();

    link::ChangeJournalQueue& m_queue;
    ChangeJournal& m_journal;
    Log m_log;
    std::vector<link::JournalEvent> m_batch;
    platform::WakeFd m_stop;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

}
