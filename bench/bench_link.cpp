// One poll cycle's work on the link thread: read the reply, check its CRC,
// decode it, assemble the next request, write it and hand the decode to the
// user-interface thread, with the change journal attached as in the panel.
// The cycle must not touch the heap, so every benchmark reports the
// allocations it saw.
//
// As in the panel, the benchmarks run on a thread of their own (the link
// thread) while the main thread runs a Qt event loop that takes the decodes
// from the panel's own listener. Only the link thread's allocations count.

#include "common/crc16.h"
#include "link/change_journal.h"
#include "link/parameters.h"
#include "platform/panel_clock.h"
#include "link/poll_cycle.h"
#include "shell/status_link_listener.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<std::size_t> s_allocations { 0 };
thread_local bool t_link_thread = false;

}

void* operator new(std::size_t size)
{
    if (t_link_thread)
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace halcyr;
using namespace halcyr::link;

// A port that hands out one of two prepared replies in turn and swallows writes.
class BenchPort final : public platform::SerialTransport {
public:
    std::array<std::array<std::uint8_t, kReplySize>, 2> replies {};
    bool alternate = false;

    std::size_t read_available(std::span<std::uint8_t> buffer) override
    {
        const auto& r = replies[alternate ? (m_turn++ & 1) : 0];
        std::copy(r.begin(), r.end(), buffer.begin());
        return r.size();
    }
    void purge() override { }
    bool write(std::span<const std::uint8_t> bytes) override
    {
        benchmark::DoNotOptimize(bytes.data());
        return true;
    }

private:
    unsigned m_turn = 0;
};

std::array<std::uint8_t, kReplySize> make_reply(std::uint8_t seed)
{
    std::array<std::uint8_t, kReplySize> r {};
    for (std::size_t i = 0; i < kImageSize; ++i)
        r[i] = static_cast<std::uint8_t>(seed + i * 7);
    r[offset::fan_heater_index] = seed & 1 ? 4 : 1;
    append_crc16(r, kImageSize);
    return r;
}

// Two replies in turn that differ in every byte, except the warning when
// `keep_warning` (each new warning is a shutdown history entry).
void alternate_opposite_replies(BenchPort& port, bool keep_warning)
{
    port.replies[0] = make_reply(1);
    for (std::size_t i = 0; i < kImageSize; ++i)
        port.replies[1][i] = static_cast<std::uint8_t>(~port.replies[0][i]);
    if (keep_warning) {
        port.replies[1][offset::warning_id] = port.replies[0][offset::warning_id];
        port.replies[1][offset::warning_node_id] = port.replies[0][offset::warning_node_id];
    }
    append_crc16(port.replies[1], kImageSize);
    port.alternate = true;
}

void report_allocations(benchmark::State& state, std::size_t before)
{
    state.counters["allocs_per_cycle"] = benchmark::Counter(
        static_cast<double>(s_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// The change journal's queue as the panel attaches it. Its reader (the
// journal writer) is another thread in the panel; here the benchmark empties
// it between cycles so that posts go into the ring rather than past a full one.
class Journal {
public:
    explicit Journal(LinkState& link) { link.attach_journal(&m_queue); }

    void drain()
    {
        while (std::size_t n = m_queue.take(m_batch))
            m_events += n;
    }
    void report(benchmark::State& state)
    {
        drain();
        state.counters["journal_events_per_cycle"] = benchmark::Counter(static_cast<double>(m_events), benchmark::Counter::kAvgIterations);
    }

private:
    // The panel's own clock, as the panel stamps journal events with it.
    platform::HostSystemTime m_machine;
    platform::PanelClock m_clock { m_machine, nullptr, platform::PanelClock::SetMode::OffsetOnly };
    ChangeJournalQueue m_queue { m_clock };
    std::array<JournalEvent, 64> m_batch {};
    std::size_t m_events = 0;
};

void BM_PollCycleUnchangedImage(benchmark::State& state)
{
    LinkState link;
    Journal journal(link);
    BenchPort port;
    port.replies[0] = make_reply(1);
    PollCycle cycle(link, port);
    cycle.run_once(); // the first image changes everything; measure the steady state
    std::size_t before = s_allocations.load();
    for (auto _ : state)
        cycle.run_once();
    report_allocations(state, before);
}
BENCHMARK(BM_PollCycleUnchangedImage);

void BM_PollCycleEveryFieldChanged(benchmark::State& state)
{
    LinkState link;
    Journal journal(link);
    BenchPort port;
    alternate_opposite_replies(port, false);
    PollCycle cycle(link, port);
    std::size_t before = s_allocations.load();
    for (auto _ : state)
        cycle.run_once();
    report_allocations(state, before);
}
BENCHMARK(BM_PollCycleEveryFieldChanged);

// Every row requested anew, with a new value, before each cycle: each cycle
// journals 80 requests that replace the last ones and the first sending of
// the rows that fit into the frame.
void BM_PollCycleEveryRowPending(benchmark::State& state)
{
    LinkState link;
    Journal journal(link);
    BenchPort port;
    port.replies[0] = make_reply(1);
    PollCycle cycle(link, port);
    std::size_t before = s_allocations.load();
    std::uint8_t value = 0;
    for (auto _ : state) {
        // A new value each time, so each request is a change the journal records.
        const std::array<std::uint8_t, 5> bytes { ++value, value, value, value, value };
        for (std::size_t r = 0; r < kParameterRowCount; ++r) {
            const ParameterRow& row = parameter_rows()[r];
            std::size_t n = row.source == ValueSource::Requested ? row.count : 0;
            link.request_change(r, std::span<const std::uint8_t>(bytes.data(), n));
        }
        cycle.run_once();
        journal.drain();
    }
    report_allocations(state, before);
    journal.report(state);
}
BENCHMARK(BM_PollCycleEveryRowPending);

// The real listener, made on the main thread, whose event loop takes what it hands over.
halcyr::shell::StatusLinkListener* s_listener = nullptr;
std::atomic<std::size_t> s_deliveries { 0 };

// Every field but the warning changes every cycle, so every cycle posts to
// the listener and the user-interface thread is woken as often as it keeps
// up. (A warning that changed 80000 times a second would only measure the
// full warning ring.)
void BM_PollCycleWithThePanelListener(benchmark::State& state)
{
    LinkState link;
    Journal journal(link);
    BenchPort port;
    alternate_opposite_replies(port, true);
    PollCycle cycle(link, port, s_listener);
    std::size_t before = s_allocations.load();
    std::size_t delivered_before = s_deliveries.load();
    for (auto _ : state)
        cycle.run_once();
    report_allocations(state, before);
    state.counters["ui_wakeups"] = benchmark::Counter(static_cast<double>(s_deliveries.load() - delivered_before));
}
BENCHMARK(BM_PollCycleWithThePanelListener);

void BM_AssembleLargestFrame(benchmark::State& state)
{
    ParameterState params;
    params.pending.fill(1);
    ImageBytes live {};
    std::array<std::uint8_t, kRequestBufferSize> frame {};
    std::size_t before = s_allocations.load();
    for (auto _ : state) {
        AssembledRequest r = assemble_request(params, live, frame);
        benchmark::DoNotOptimize(r.length);
    }
    report_allocations(state, before);
}
BENCHMARK(BM_AssembleLargestFrame);

void BM_Crc16Reply(benchmark::State& state)
{
    auto reply = make_reply(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16(std::span<const std::uint8_t>(reply).first(kImageSize)));
}
BENCHMARK(BM_Crc16Reply);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    halcyr::shell::StatusLinkListener listener;
    listener.attach([](const halcyr::link::DecodeResult&) { s_deliveries.fetch_add(1); });
    s_listener = &listener;

    std::thread link_thread([&app] {
        t_link_thread = true;
        benchmark::RunSpecifiedBenchmarks();
        t_link_thread = false;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    link_thread.join();
    benchmark::Shutdown();
    return 0;
}
