/*
 * Builds the RESET DEFAULTS dipswitch prompt: four fixed lines of instruction, the dipswitch
 * bitmap painted under them and a single EXIT button. EXIT only closes the dialog; the exit rule
 * is what tells the link state the prompt was seen.
 */
#include "setup/qt/defaults_switch_dialog.h"

namespace halcyr::setup {

namespace {

constexpr const char* kLines[] = {
    "Located on the back of the Control Switch Input/Output Board",
    "is a dipswitch labelled \"RESET DEFAULTS\".  This needs to be",
    "switched back to the left (red light should be off).",
    "Below is a picture of the dipswitch.",
};
constexpr gfx::Point kPicture { 110, 104 };

}

DefaultsSwitchDialog::DefaultsSwitchDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("DEFAULTS_SWITCH_DIALOG"), kDialogId, QStringLiteral("Please turn off DEFAULTS dipswitch! - 33"), kSize } },
          services, owner)
{
    // Each line takes 22 pixels, so the four lines start at 8, 30, 52 and 74 and end above the
    // picture at y 104.
    int top = 8;
    for (const char* line : kLines) {
        add_label(QString::fromLatin1(line), { 12, top, 496, 20 }, 15);
        top += 22;
    }
    add_button(kExitId, QStringLiteral("EXIT"), { 200, 272, 120, 48 }, [this] { done(Accepted); }, 18);
}

void DefaultsSwitchDialog::paint_client(gfx::Canvas& canvas, QPainter&) { canvas.draw_bitmap(kDipswitchBitmap, kPicture); }

// The result is ignored: EXIT, Escape or the close box all dismiss the prompt in the same way.
void DefaultsSwitchDialog::exit_rule(int) { services().link_state.dismiss_defaults_switch_prompt(); }

}
