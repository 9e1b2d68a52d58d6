// The Qt form of the pop-up menu: actions carry their command in "MenuID".
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QMenu>

#include "host/popupmenu.h"

namespace {

TEST(QtPopupMenu, ActionsCarryTheirCommand) {
    MenuItem port = MenuItem::Sub("1", {MenuItem::Command("pad", MenuJoy1First, true, false),
                                        MenuItem::Command("なし", MenuJoy1None, true, true)});
    // Makes the entries exclude each other: the checks below expect a shared action group, where
    // checking one clears the other.
    port.exclusive = true;
    MenuItem disabled = MenuItem::Command("取出", MenuTapeEject);
    disabled.enabled = false;
    MenuItem root = MenuItem::Sub(
        "", {MenuItem::Sub("TAPE", {MenuItem::Command("挿入...", MenuTapeInsert), disabled}), MenuItem::Line(), port});
    QMenu menu;
    FillMenu(&menu, root);
    QList<QAction*> top = menu.actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_TRUE(top[1]->isSeparator());
    // Indexes follow the order of the items in root: 0 is TAPE, 1 the separator, 2 the port
    // submenu.
    EXPECT_EQ(MenuCommandOf(top[0]), -1);  // a submenu entry carries none
    QList<QAction*> tape = top[0]->menu()->actions();
    EXPECT_EQ(MenuCommandOf(tape[0]), MenuTapeInsert);
    // The property holds the enum type itself, not a plain int, so its registered type name is
    // part of what is checked.
    EXPECT_EQ(tape[0]->property("MenuID").typeName(), std::string("MenuCommand"));
    EXPECT_FALSE(tape[1]->isEnabled());
    QList<QAction*> joy = top[2]->menu()->actions();
    ASSERT_NE(joy[0]->actionGroup(), nullptr);
    EXPECT_EQ(joy[0]->actionGroup(), joy[1]->actionGroup());
    EXPECT_TRUE(joy[1]->isChecked());
    joy[0]->setChecked(true);
    EXPECT_FALSE(joy[1]->isChecked());

    QAction outside("x");
    // The type is right but the value is not accepted as a command, so the lookup must give -1, as
    // it does for a null action.
    outside.setProperty("MenuID", QVariant::fromValue(MenuCommand(99)));
    EXPECT_EQ(MenuCommandOf(&outside), -1);
    EXPECT_EQ(MenuCommandOf(nullptr), -1);
}

}  // namespace
