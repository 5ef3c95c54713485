#pragma once

#include "link/link_state.h"
#include "platform/prompts.h"
#include "platform/qt/controls.h"
#include "platform/qt/panel_dialog.h"

#include <QPushButton>
#include <QRect>
#include <QString>

// What the setup dialogs share: the services they work with, where they
// open, and their push buttons. A setup dialog is a ui::PanelDialog.
namespace halcyr::setup {

struct SetupContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
};

// Setup dialogs open centred over their owner and raised by 20 pixels.
inline constexpr ui::DialogPlacement kSetupDialogPlacement { .raise = 20 };

// A push button of a setup dialog, found by its template id.
using ui::add_dialog_button;

}
