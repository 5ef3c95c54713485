/*
 * Tests control ids on widgets. `find_control` searches only widgets under the given root,
 * including dialogs it owns, and returns the first match in tree order. A new id replaces the old
 * one, and deleted widgets are no longer found.
 */
#include "platform/qt/controls.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include <memory>

namespace halcyr::ui {
namespace {

TEST(FindControl, FindsByIdUnderTheRootOnlyAndForgetsWhatIsGone)
{
    halcyr::testing::test_app();
    auto root = std::make_unique<QWidget>();
    auto other = std::make_unique<QWidget>();
    auto* panel = new QWidget(root.get());
    auto* first = new QPushButton(panel);
    auto* second = new QPushButton(root.get());
    auto* elsewhere = new QPushButton(other.get());
    set_control_id(first, 7);
    set_control_id(second, 7);
    set_control_id(elsewhere, 8);
    // A dialog owned by the root is its own window but still under it.
    auto* dialog = new QDialog(root.get());
    auto* in_dialog = new QPushButton(dialog);
    set_control_id(in_dialog, 9);

    // `first` and `second` both carry 7; `first` sits deeper, under `panel`, yet is created
    // earlier in the tree.
    EXPECT_EQ(find_control(root.get(), 7), first) << "two under the root: the first in the widget tree";
    EXPECT_EQ(find_control(panel, 7), first);
    EXPECT_EQ(find_control(root.get(), 8), nullptr) << "another window's control";
    EXPECT_EQ(find_control(root.get(), 9), in_dialog);
    EXPECT_EQ(control_id(in_dialog), 9);

    set_control_id(first, 11);
    // Retagging `first` removes its old id, so 7 now finds only `second`.
    EXPECT_EQ(find_control(root.get(), 7), second) << "a new id replaces the old";
    EXPECT_EQ(find_control(root.get(), 11), first);

    delete second;
    delete first;
    EXPECT_EQ(find_control(root.get(), 7), nullptr);
    EXPECT_EQ(find_control(root.get(), 11), nullptr);
    set_control_id(root.get(), 7);
    // The root itself is searched too, not only its descendants.
    EXPECT_EQ(find_control(root.get(), 7), root.get());
}

}
}
