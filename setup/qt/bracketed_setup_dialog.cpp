/*
 * Lays out the five-row bracketed moisture control screen on a SetupDialog bound to
 * link::View::BracketedSetup. Every button, the state refresh and all painting go to a
 * BracketedSetup model built on the session's bracket pair. Rows are placed from the model's
 * kRowTop and kRowHeight. Each row gets a bracket box and an actual-speed box, and every row
 * except SETPOINT also gets a speed offset box.
 */
#include "setup/qt/bracketed_setup_dialog.h"

namespace halcyr::setup {

namespace {

using B = BracketedSetup;

// Boxes sit inside the red frames of their rows.
QRect row_box(int left, int row) { return { left, B::kRowTop[row] + 3, 80, B::kRowHeight - 6 }; }

}

BracketedSetupDialog::BracketedSetupDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("BRACKETED_SETUP_DIALOG"), B::kDialogId, QStringLiteral("BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23"),
                        kSize, kSetupDialogPlacement },
                      link::View::BracketedSetup },
          services, owner)
    , m_model(services.link_state, session().bracket_pair)
{
    add_group(B::kSchemeGroup, QStringLiteral("MOISTURE"), { 4, 2, 432, 178 });
    add_label(QStringLiteral("BRACKET"), { 155, 22, 80, 16 }, 11, Qt::AlignCenter);
    add_label(QStringLiteral("SPEED OFFSET"), { 238, 22, 94, 16 }, 11, Qt::AlignCenter);
    add_label(QStringLiteral("ACTUAL SPEED"), { 338, 22, 94, 16 }, 11, Qt::AlignCenter);
    // Rows run from the positive outer limit down to the negative outer limit. The three id arrays
    // below follow the same order, indexed by row.
    const char* rows[] = { "+ OUTER LIMIT", "+ INNER LIMIT", "SETPOINT", "- INNER LIMIT", "- OUTER LIMIT" };
    for (int row = 0; row < 5; ++row)
        add_label(QString::fromLatin1(rows[row]), { 12, B::kRowTop[row], 135, B::kRowHeight }, 12);

    const int bracket[] = { B::kPositiveOuterBox, B::kPositiveInnerBox, B::kSetpointBox, B::kNegativeInnerBox, B::kNegativeOuterBox };
    // The setpoint row has no speed offset; its 0 makes the loop skip that box.
    const int offsets[] = { B::kPositiveOuterOffsetBox, B::kPositiveInnerOffsetBox, 0, B::kNegativeInnerOffsetBox, B::kNegativeOuterOffsetBox };
    const int speeds[] = { B::kPositiveOuterSpeedBox, B::kPositiveInnerSpeedBox, B::kSpeedSetpointBox, B::kNegativeInnerSpeedBox,
        B::kNegativeOuterSpeedBox };
    for (int row = 0; row < 5; ++row) {
        // The boxes sit at columns 155, 245 and 345, each 80 wide, inside the row's frame.
        add_box(bracket[row], row_box(155, row), 12);
        if (offsets[row])
            add_box(offsets[row], row_box(245, row), 12);
        add_box(speeds[row], row_box(345, row), 12);
    }

    // The INC/DEC pairs carry no row of their own. Those under the bracket column call the limit
    // steps, and those under the offset column call the speed steps.
    add_button(B::kLimitUpId, QStringLiteral("INC"), { 155, 186, 80, 38 }, [this] { m_model.limit_up(); });
    add_button(B::kLimitDownId, QStringLiteral("DEC"), { 155, 230, 80, 38 }, [this] { m_model.limit_down(); });
    add_button(B::kSpeedUpId, QStringLiteral("INC"), { 245, 186, 80, 38 }, [this] { m_model.speed_up(); });
    add_button(B::kSpeedDownId, QStringLiteral("DEC"), { 245, 230, 80, 38 }, [this] { m_model.speed_down(); });
    add_button(B::kSelectId, QStringLiteral("SELECT"), { 450, 20, 140, 42 }, [this] { m_model.select(); });
    add_button(B::kDefaultsId, QStringLiteral("SELECT DEFAULTS"), { 450, 72, 140, 42 }, [this] { m_model.defaults(); }, 12);
    // The model commits before done(Accepted) closes the dialog.
    add_button(B::kAcceptId, QStringLiteral("ACCEPT / EXIT"), { 450, 222, 140, 46 }, [this] {
        m_model.accept();
        done(Accepted);
    });
}

// The QPainter goes unused; everything drawn comes from the model.
void BracketedSetupDialog::paint_client(gfx::Canvas& canvas, QPainter&) { m_model.paint(canvas); }

}
