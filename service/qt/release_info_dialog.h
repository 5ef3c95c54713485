#pragma once

#include "platform/qt/panel_dialog.h"

#include <string_view>
#include <vector>

namespace halcyr::service {

// One line of the notes where the dialog draws it: a version line as a
// heading, a note ("- ...") wrapped and indented under it.
struct ReleaseNoteLine {
    QRect place;
    std::string_view text;
    bool heading = false;
};
// The notes laid out from the top of `area`, each line as high as its
// wrapped text needs. What does not fit lies below the area's bottom.
std::vector<ReleaseNoteLine> lay_out_release_notes(const QRect& area);

// Software release information (dialog 524): the release notes of this
// program, newest version first.
class ReleaseInfoDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 524;
    static constexpr int kExitId = 1332;
    static constexpr QSize kSize { 600, 390 }; // the client area
    static constexpr QRect kNotesArea { 14, 10, 572, 316 };

    explicit ReleaseInfoDialog(QWidget* owner);

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;
};

}
