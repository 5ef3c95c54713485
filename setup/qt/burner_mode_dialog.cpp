/*
 * Builds two SetupDialogs over models from burner_setup.h. The burner mode screen has a
 * three-column grid of fan/heater groups, each with a SELECT button and one indicator per mode
 * option, plus buttons that set every group to one mode. The differential screen has a PLENUM
 * button per fan/heater and five degree buttons. Every button calls its model, and ACCEPT runs the
 * model's accept before closing with Accepted.
 */
#include "setup/qt/burner_mode_dialog.h"

namespace halcyr::setup {

namespace {

using B = BurnerModeSetup;
using D = BurnerDifferentialSetup;

constexpr QSize kGroupSize { 195, 132 };
constexpr int kGroupGap = 5;

}

BurnerModeDialog::BurnerModeDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("BURNER_MODE_DIALOG"), B::kDialogId, QStringLiteral("Select Burner Mode - 10"), kSize } }, services, owner)
    , m_model(services.link_state)
{
    for (int n = 1; n <= kFanHeaters; ++n) {
        // Groups fill three columns per row, 200 and 137 pixels apart including the gap. For n =
        // 5, column 1 and row 1 put the group at x 210, y 141.
        const int column = (n - 1) % 3;
        const int row = (n - 1) / 3;
        const QPoint at { 10 + column * (kGroupSize.width() + kGroupGap), 4 + row * (kGroupSize.height() + kGroupGap) };
        add_group(0, QStringLiteral("Fan/Heater #%1").arg(n), QRect(at, kGroupSize));
        const B::Group& g = BurnerModeSetup::group(n);
        add_button(g.select, QStringLiteral("SELECT"), { at.x() + 10, at.y() + 46, 80, 40 }, [this, n] { m_model.select(n); });
        int i = 0;
        // The indicators stack 32 pixels apart in table order, taking ids and labels from the
        // fan/heater's mode options.
        for (const Option& o : BurnerModeSetup::modes(n).options()) {
            // The label is a string_view with no terminator, so its size is passed explicitly.
            add_indicator(o.indicator, QString::fromUtf8(o.label.data(), static_cast<int>(o.label.size())),
                { at.x() + 100, at.y() + 28 + i * 32, 92, 24 });
            ++i;
        }
    }
    // Each ALL button hands one mode constant to select_all for every fan/heater at once.
    add_button(B::kAllHiLoId, QStringLiteral("ALL HI/LO"), { 10, 278, 190, 44 }, [this] { m_model.select_all(B::HiLo); }, 16);
    add_button(B::kAllOnOffId, QStringLiteral("ALL ON/OFF"), { 210, 278, 190, 44 }, [this] { m_model.select_all(B::OnOff); }, 16);
    add_button(B::kAllAutoId, QStringLiteral("ALL AUTO"), { 410, 278, 190, 44 }, [this] { m_model.select_all(B::Auto); }, 16);
    add_button(B::kAcceptId, QStringLiteral("ACCEPT"), { 110, 334, 180, 48 }, [this] {
        m_model.accept();
        done(Accepted);
    }, 18);
    // CANCEL closes with Rejected and never calls the model's accept.
    add_button(B::kCancelId, QStringLiteral("CANCEL"), { 320, 334, 180, 48 }, [this] { done(Rejected); }, 18);
}

BurnerDifferentialDialog::BurnerDifferentialDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("BURNER_DIFFERENTIAL_DIALOG"), D::kDialogId, QStringLiteral("MODIFYING BURNER DIFFERENTIAL SETTINGS - 15"),
                      kSize } },
          services, owner)
    , m_model(services.link_state)
{
    // Each PLENUM button sits under its plenum's line: 3, 2, 1 down the left, 6, 5, 4 down the right.
    static constexpr QPoint kButtonPlaces[kFanHeaters] = { { 15, 227 }, { 15, 134 }, { 15, 42 }, { 197, 227 }, { 197, 134 }, { 197, 42 } };
    // The button index is n - 1, while the model is told the 1-based plenum number.
    for (int n = 1; n <= kFanHeaters; ++n)
        add_button(D::kPlenumIds[static_cast<std::size_t>(n - 1)], QStringLiteral("PLENUM #%1").arg(n),
            QRect(kButtonPlaces[n - 1], QSize(165, 50)), [this, n] { m_model.select_plenum(n); }, 16);
    // The degree buttons stack 56 pixels apart from y 10, so "+/- 5 DEGREES" sits at y 234 and
    // passes 5 to set_degrees.
    for (int degrees = 1; degrees <= 5; ++degrees)
        add_button(D::kDegreeIds[static_cast<std::size_t>(degrees - 1)], QStringLiteral("+/- %1 DEGREES").arg(degrees),
            { 385, 10 + (degrees - 1) * 56, 205, 48 }, [this, degrees] { m_model.set_degrees(degrees); }, 16);
    add_button(D::kAcceptId, QStringLiteral("ACCEPT / EXIT"), { 15, 290, 165, 48 }, [this] {
        m_model.accept();
        done(Accepted);
    }, 16);
    // HELP shows the model's static question through ask.
    add_button(D::kHelpId, QStringLiteral("HELP"), { 197, 290, 165, 48 }, [this] { ask(BurnerDifferentialSetup::help()); }, 16);
}

void BurnerDifferentialDialog::paint_client(gfx::Canvas& canvas, QPainter&) { m_model.paint(canvas); }

}
