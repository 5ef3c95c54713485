#pragma once

#include "link_fixture.h"

#include "setup/qt/setup_dialog.h"
#include "setup/setup_session.h"
#include "support/dialog_checks.h"

#include <QWidget>

#include <memory>

namespace halcyr::setup::testing {

// Setup dialogs over the 640 x 480 main window, on the fixture's link, with
// the session that finds them for the decoder's repaints.
class SetupDialogFixture : public LinkFixture {
protected:
    void SetUp() override { m_main = halcyr::testing::panel_main_window(); }
    void TearDown() override { m_main.reset(); }

    SetupContext services() { return { m_link, m_prompts, &m_session }; }

    SetupSession m_session;
    std::unique_ptr<QWidget> m_main;
};

}
