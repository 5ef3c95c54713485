#pragma once

#include "link/link_state.h"
#include "logging/panel_settings.h"
#include "logging/view_selection.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/panel_window.h"
#include "platform/settings_store.h"

#include <filesystem>
#include <functional>

namespace halcyr::logging {

struct ViewSelectionContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
    const platform::PanelPaths& paths;
    platform::SettingsStore& settings_store;
    PanelSettings& settings;
};

// What the view buttons ask of the rest of the panel.
struct ViewSelectionActions {
    // Switch the home screen to `view` now, before the board echoes it.
    std::function<void(MainView view)> show_view;
    std::function<void()> open_history;
    // Opens a folder in the desktop's file browser; false when none could
    // be started.
    std::function<bool(const std::filesystem::path& folder)> open_folder;
    // The system information and software release information dialogs.
    std::function<void()> open_system_information;
    std::function<void()> open_release_information;
};

// VIEW_SELECTION_WINDOW: the panel's menu of views, shown over the home
// screen by VIEW. Each button hides the window before it acts.
class ViewSelectionWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    static constexpr int kChartViewId = 36898;
    static constexpr int kGraphViewId = 36897;
    static constexpr int kManualsId = 36895;
    static constexpr int kHistoryId = 36901;
    static constexpr int kSystemInfoId = 36904;
    static constexpr int kSoftwareInfoId = 36995;
    static constexpr int kExitId = 36896;

    ViewSelectionWindow(const ui::PanelWindowShape& shape, ViewSelectionContext context, QWidget* parent);

    void set_actions(ViewSelectionActions actions) { m_actions = std::move(actions); }

private:
    void create_controls();
    void choose_view(MainView view);
    void open_manuals();

    ViewSelectionContext m_context;
    ViewSelectionActions m_actions;
};

}
