/*
 * Feeds a LinkState status images that differ only in the reported warning node and id, and checks
 * which appearances the decoder passes on for the shutdown history. WarningFeed keeps one image
 * and a seconds counter. wait_until runs the one-second tick until the counter reaches an event's
 * time. show then writes the pair, decodes it and reports whether a record_warning came back. Each
 * case gets a fresh feed, so hold-off state never carries from one case to the next. The table
 * sets the rules: a pair is recorded when it newly appears, id 0 is never recorded, and a return
 * of the last recorded pair waits until 100 ticks after that recording.
 */
#include "link/decoder.h"
#include "link/link_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace halcyr::link {
namespace {

// Warnings reach the shutdown history through the decoder; the panel's
// 1 s tick counts the history hold-off down.
class WarningFeed {
public:
    // The next image reports the pair. True when it is to be recorded.
    bool show(std::uint8_t node, std::uint8_t id)
    {
        // Only these two bytes change between calls; the rest stays as initial_live_copy left it,
        // so each decode sees a change in the warning fields alone.
        m_reported[offset::warning_node_id] = node;
        m_reported[offset::warning_id] = id;
        DecodeResult result = m_link.decode(m_reported);
        if (result.record_warning) {
            // A recording must name exactly the pair just shown.
            EXPECT_EQ(*result.record_warning, (WarningPair { node, id }));
        }
        return result.record_warning.has_value();
    }
    void wait_until(int second)
    {
        // Asking for a second already reached runs no tick, so two events at 99 s share one
        // moment.
        for (; m_now < second; ++m_now)
            m_link.one_second_tick(platform::LocalTime {});
    }

private:
    LinkState m_link;
    ImageBytes m_reported = initial_live_copy();
    int m_now = 0;
};

TEST(WarningHistory, RecordsEachNewWarningOnceWithin100Seconds)
{
    struct Event {
        int second;
        std::uint8_t node, id;
        bool recorded;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    // Pair A is node 14, id 5; the id-0 cases reuse node 14 so that only the id differs.
    constexpr std::uint8_t A_node = 14, A_id = 5, B_node = 2, B_id = 7;
    const Case cases[] = {
        { "present across many images", { { 0, A_node, A_id, true }, { 1, A_node, A_id, false }, { 150, A_node, A_id, false } } },
        { "back after 60 s", { { 0, A_node, A_id, true }, { 10, 0, 0, false }, { 60, A_node, A_id, false } } },
        { "back after 120 s", { { 0, A_node, A_id, true }, { 10, 0, 0, false }, { 120, A_node, A_id, true } } },
        { "back at 99 s and at 100 s",
            { { 0, A_node, A_id, true }, { 10, 0, 0, false }, { 99, A_node, A_id, false }, { 99, 0, 0, false },
                { 100, A_node, A_id, true } } },
        { "the 100 s run from the recording, not from the last return",
            { { 0, A_node, A_id, true }, { 10, 0, 0, false }, { 60, A_node, A_id, false }, { 70, 0, 0, false },
                { 105, A_node, A_id, true } } },
        { "A, B, A within a few seconds", { { 0, A_node, A_id, true }, { 1, B_node, B_id, true }, { 2, A_node, A_id, true } } },
        { "same node, other warning", { { 0, A_node, A_id, true }, { 1, A_node, 6, true } } },
        { "node 14 with warning id 0", { { 0, 14, 0, false }, { 1, 0, 0, false }, { 2, A_node, A_id, true } } },
        { "an id-0 pair in between is not a recording",
            { { 0, A_node, A_id, true }, { 1, 14, 0, false }, { 2, A_node, A_id, false } } },
    };
    for (const Case& c : cases) {
        WarningFeed fresh;
        for (const Event& e : c.events) {
            fresh.wait_until(e.second);
            EXPECT_EQ(fresh.show(e.node, e.id), e.recorded)
                << c.what << ": " << int(e.node) << "/" << int(e.id) << " at " << e.second << " s";
        }
    }
}

}
}
