/*
 * Moves the link's journal events from the queue into the change journal on a thread of its own.
 * start opens the run and launches run, which sleeps in poll until a post or a stop and then
 * empties the queue through write_waiting, one apply per batch. stop sets the flag, signals,
 * joins, writes what came after the thread's last pass and only then closes the run, so late
 * events are stored before the run ends.
 */
#include "warnings/change_journal_writer.h"

#include <cstdio>

#include <poll.h>
#include <pthread.h>

namespace halcyr::warnings {

namespace {

// Events per apply call, so one transaction holds at most 256; m_batch is sized to it once.
constexpr std::size_t kBatch = 256;

}

ChangeJournalWriter::ChangeJournalWriter(link::ChangeJournalQueue& queue, ChangeJournal& journal, Log log)
    : m_queue(queue)
    , m_journal(journal)
    , m_log(std::move(log))
    , m_batch(kBatch)
{
    if (!m_log)
        m_log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

ChangeJournalWriter::~ChangeJournalWriter() { stop(); }

void ChangeJournalWriter::start()
{
    // A second start while the thread runs does nothing, so open_run is not repeated within a run.
    if (m_thread.joinable())
        return;
    // A failed open is only logged; the thread still starts.
    if (platform::FileResult r = m_journal.open_run(); !r.ok)
        m_log("change journal: " + r.error);
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void ChangeJournalWriter::stop()
{
    if (!m_thread.joinable())
        return;
    // Set before the signal, so the woken thread sees it when its loop tests again.
    m_stopping = true;
    m_stop.signal();
    m_thread.join();
    // Runs here after the join, so it never shares m_batch with the writer thread.
    write_waiting();
    if (platform::FileResult r = m_journal.close_run(); !r.ok)
        m_log("change journal: " + r.error);
}

std::size_t ChangeJournalWriter::write_waiting()
{
    std::size_t total = 0;
    for (;;) {
        const std::size_t n = m_queue.take(m_batch);
        if (n == 0)
            break;
        total += n;
        // Apply stores nothing of a failed batch; it is logged and the loop goes on with the next.
        if (platform::FileResult r = m_journal.apply(std::span(m_batch.data(), n)); !r.ok)
            m_log("change journal: " + std::to_string(n) + " events not written: " + r.error);
    }
    if (const std::uint32_t lost = m_queue.take_lost(); lost > 0)
        m_log("change journal: " + std::to_string(lost) + " events came faster than they could be written and were dropped");
    return total;
}

void ChangeJournalWriter::run()
{
    ::pthread_setname_np(::pthread_self(), "halcyr-journal");
    pollfd fds[2] = { { m_queue.wake_fd(), POLLIN, 0 }, { m_stop.fd(), POLLIN, 0 } };
    // Without eventfds (never seen on Linux) the thread looks every second.
    const int timeout_ms = m_queue.wake_fd() >= 0 && m_stop.valid() ? -1 : 1000;
    while (!m_stopping) {
        ::poll(fds, 2, timeout_ms);
        // Done before writing, so a post that lands during the write still wakes the next poll.
        m_queue.drain_wake();
        write_waiting();
    }
}

}
