#pragma once

#include "link/link_state.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/asking.h"
#include "platform/qt/panel_dialog.h"
#include "warnings/help_files.h"

#include <QImage>
#include <QRect>

#include <map>
#include <optional>
#include <string>

class QListWidget;

namespace halcyr::warnings {

// What the help dialog reads while it is open; all of it outlives the dialog.
struct HelpContext {
    const link::LinkState& link; // the current warning, for the door animation
    const platform::PanelPaths& paths;
    platform::Prompts& prompts;
    const DoorAnimation& door;
};

// The help page of one warning: its picture above, its text file as a list
// below, and CLOSE. The picture is read when the page opens and when the
// one it is to show changes (the door's steps, the current warning); each
// file is decoded once while the page is open, and Retry on the
// missing-picture question reads them all again. The text is read once
// when the dialog opens.
//
// A page lives from its opening until it is closed (CLOSE, Cancel on the
// missing-picture question, the warning clearing): closing deletes it.
//
// The panel's 351 x 229 dialog units (about 527 x 372 pixels) cannot hold
// the 500 x 400 picture, so the page, caption bar included, takes the whole
// 640 x 480 screen: the picture at (10, 0), CLOSE in the column beside it,
// the list across the bottom.
class HelpDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kCloseId = 1224;
    static constexpr int kListId = 1225;
    static constexpr QSize kSize { 636, 458 }; // the client area
    static constexpr QRect kPictureRect { 10, 0, 500, 400 };
    // The part of the picture where the door moves; repainted every 100 ms.
    static constexpr QRect kDoorRect { QPoint(150, 20), QPoint(399, 149) };
    static constexpr QRect kCloseRect { 520, 10, 110, 50 };
    static constexpr QRect kListRect { 10, 404, 616, 52 };

    static constexpr const char* kMissingPictureText = "No help file available for this topic.";
    static constexpr const char* kMissingPictureCaption = " WARNING HELP FILE INFORMATION";

    // Pictures larger than this are refused, not decoded.
    static constexpr int kMaxPictureSide = 2048;

    // A modal page over `parent`; from_history keeps it open when the
    // warning clears.
    HelpDialog(HelpContext context, WarningPair help_warning, bool from_history, QWidget* parent);

    WarningPair help_warning() const { return m_help_warning; }
    bool from_history() const { return m_from_history; }
    bool picture_failed() const { return m_picture_failed; }

    // What CLOSE does; the 100 ms timer uses it too. The page is deleted
    // once the event loop comes round.
    void close_help();
    // The door has moved, or the current warning may have changed: takes
    // the picture that is to show now and repaints it if it is another.
    void refresh_picture();

    // Loads a help picture; nothing for a missing, unreadable, malformed or
    // oversized file.
    static std::optional<QImage> load_picture(const std::filesystem::path& file);

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;
    void showEvent(QShowEvent* event) override;

private:
    void create_controls();
    void load_text();
    void ask_about_missing_picture();
    // The picture of `panel_path`, decoded once; nothing when it is missing.
    const QImage* picture(const std::string& panel_path);

    HelpContext m_context;
    WarningPair m_help_warning;
    bool m_from_history;
    QListWidget* m_list = nullptr;
    bool m_picture_failed = false;
    // What the paint draws: null while there is nothing to show.
    const QImage* m_shown = nullptr;
    // At most the door's steps and the page's own picture.
    std::map<std::string, std::optional<QImage>> m_pictures;
    ui::Asking m_asking;
};

}
