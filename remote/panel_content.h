#pragma once

#include "link/link_state.h"
#include "platform/clock.h"
#include "platform/operator_notices.h"
#include "platform/panel_paths.h"
#include "remote/remote_site.h"
#include "remote/screen_source.h"
#include "warnings/change_journal_store.h"

namespace halcyr::remote {

// The remote view's content, read from what the panel itself reads: the
// live image under the link lock, the stores' files (read-only), the
// screen. Everything here is safe on the server's thread and never waits
// on the user-interface thread longer than ScreenSource allows.
class PanelContent final : public SiteContent {
public:
    PanelContent(const link::LinkState& link, const platform::PanelPaths& paths, const platform::Clock& clock, ScreenSource& screen);

    // Listed in the status, when given.
    void set_notices(const platform::OperatorNotices* notices) { m_notices = notices; }

    std::string status_json() override;
    std::string history_json(std::size_t limit) override;
    std::string journal_json(std::size_t limit) override;
    bool export_csv(const std::string& kind, std::string& csv, std::string& why) override;
    bool screen_png(std::string& png) override;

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
