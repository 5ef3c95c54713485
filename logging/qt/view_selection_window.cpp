/*
 * Builds the view menu from the kButtons table, then wires each button by looking it up by its id,
 * so the table and the handlers are joined only through the ids. Most handlers hide the window
 * before acting. choose_view hides it only after a view is allowed and shown, and a refusal leaves
 * it open. Requests that belong to the rest of the panel go through the ViewSelectionActions given
 * to set_actions; each one is checked before it is called, so an action that was not set does
 * nothing.
 */
#include "logging/qt/view_selection_window.h"

#include "platform/qt/controls.h"

#include <cstdio>
#include <system_error>

namespace halcyr::logging {

namespace {

struct ViewButton {
    int id;
    const char* name; // the window text
    QRect place;
    int normal_bitmap;
    int pressed_bitmap;
};

// Each row gives the control id, the window text, the place in the client, and the faces shown
// normally and while pressed.
constexpr ViewButton kButtons[] = {
    { ViewSelectionWindow::kChartViewId, "CHART VIEW BUTTON", { 10, 10, 200, 50 }, 283, 282 },
    { ViewSelectionWindow::kGraphViewId, "GRAPH VIEW BUTTON", { 10, 70, 200, 50 }, 285, 284 },
    { ViewSelectionWindow::kManualsId, "MANUALS BUTTON", { 10, 130, 200, 50 }, 262, 261 },
    { ViewSelectionWindow::kHistoryId, "HISTORY BUTTON", { 230, 10, 200, 50 }, 279, 278 },
    { ViewSelectionWindow::kSystemInfoId, "HISTORY BUTTON", { 230, 70, 200, 50 }, 439, 438 },
    { ViewSelectionWindow::kSoftwareInfoId, "SOFTWARE INFO BUTTON", { 230, 130, 200, 50 }, 526, 525 },
    { ViewSelectionWindow::kExitId, "EXIT VIEW BUTTON", { 151, 190, 158, 41 }, 137, 136 },
};

}

ViewSelectionWindow::ViewSelectionWindow(const ui::PanelWindowShape& shape, ViewSelectionContext context, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_context(context)
{
    create_controls();
}

void ViewSelectionWindow::create_controls()
{
    for (const ViewButton& b : kButtons) {
        auto* button = new ui::BitmapButton(b.id, b.normal_bitmap, b.pressed_bitmap, client());
        button->setText(QString::fromLatin1(b.name));
        button->setGeometry(b.place);
    }
    // find_control has to find the buttons made in the loop above, so the wiring comes after it.
    auto on_click = [this](int id, std::function<void()> action) {
        connect(static_cast<QAbstractButton*>(ui::find_control(this, id)), &QAbstractButton::clicked, this, std::move(action));
    };
    on_click(kChartViewId, [this] { choose_view(MainView::StatusChart); });
    on_click(kGraphViewId, [this] { choose_view(MainView::Graph); });
    on_click(kManualsId, [this] { open_manuals(); });
    on_click(kHistoryId, [this] {
        hide();
        if (m_actions.open_history)
            m_actions.open_history();
    });
    on_click(kSystemInfoId, [this] {
        hide();
        if (m_actions.open_system_information)
            m_actions.open_system_information();
    });
    on_click(kSoftwareInfoId, [this] {
        hide();
        if (m_actions.open_release_information)
            m_actions.open_release_information();
    });
    on_click(kExitId, [this] { hide(); });
}

void ViewSelectionWindow::choose_view(MainView view)
{
    // choose_main_view returns refusal text, or null when the view may be chosen; on a refusal the
    // text is shown and nothing is saved.
    if (const char* refusal = choose_main_view(m_context.link_state, view)) {
        m_context.prompts.ask(refusal, kNotPermittedCaption, platform::PromptButtons::Ok, platform::PromptIcon::None);
        return;
    }
    const bool graph = view == MainView::Graph;
    // show_view runs before hide and before the choice is saved, so the home screen changes first.
    if (m_actions.show_view)
        m_actions.show_view(view);
    hide();
    m_context.settings.graph_view = graph;
    // Stored as 1 for the graph view and 0 for the status chart.
    save_panel_setting(m_context.settings_store, kScreenViewSelection, graph ? 1 : 0);
}

void ViewSelectionWindow::open_manuals()
{
    // The menu is hidden before the folder check, so any failure prompt appears with the menu
    // already gone.
    hide();
    const std::filesystem::path folder = m_context.paths.resolve(kManualsPanelPath);
    std::error_code ec;
    bool opened = false;
    // The error code keeps is_directory from throwing; an error reads as no folder.
    if (!std::filesystem::is_directory(folder, ec))
        std::fprintf(stderr, "manuals: no folder %s\n", folder.c_str());
    else if (!m_actions.open_folder || !(opened = m_actions.open_folder(folder)))
        std::fprintf(stderr, "manuals: no file browser could be started for %s\n", folder.c_str());
    // Covers every path that did not open the folder: no folder, no open_folder action, or an
    // action that returned false.
    if (!opened)
        m_context.prompts.ask(kManualsFailedText, kManualsFailedCaption, platform::PromptButtons::Ok, platform::PromptIcon::None);
}

}
