#pragma once

#include "link/link_state.h"
#include "platform/clock.h"
#include "platform/operator_notices.h"
#include "platform/panel_paths.h"
#include "remote/screen_source.h"
#include "warnings/change_journal_store.h"

namespace halcyr::remote {

// What the panel sends its remote view, read from what the panel itself
// reads: the live image under the link lock, the stores' files (read-only,
// each read a short transaction that the stores' writers wait out), the
// screen. Called on the feed's thread; never waits on the user-interface
// thread longer than ScreenSource allows.
class PanelContent final {
public:
    PanelContent(const link::LinkState& link, const platform::PanelPaths& paths, const platform::Clock& clock, ScreenSource& screen);

    // Listed in the status, when given.
    void set_notices(const platform::OperatorNotices* notices) { m_notices = notices; }

    std::string status_json();
    // The newest `limit` rows, one JSON object a line after a line with the
    // read's error (see feed::entries_json).
    std::string history_rows(std::size_t limit);
    std::string journal_rows(std::size_t limit);
    bool export_csv(const std::string& kind, std::string& csv, std::string& why);
    bool screen_png(std::string& png);

private:
    const link::LinkState& m_link;
    const platform::PanelPaths& m_paths;
    const platform::Clock& m_clock;
    ScreenSource& m_screen;
    const platform::OperatorNotices* m_notices = nullptr;
    warnings::ChangeJournal m_journal; // read only
    // The history is read whole; its answer is kept until the file changes.
    struct HistoryCache {
        std::uint32_t version = 0;
        std::size_t limit = 0;
        std::string json;
    } m_history;
};

}
