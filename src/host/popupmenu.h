// The pop-up menu on Qt: every action carries its command in the "MenuID" property.
#pragma once

#include <QMenu>

#include "core/menutree.h"

Q_DECLARE_METATYPE(MenuCommand)

// Appends an action with the command id to the menu.
QAction* AddMenuAction(QMenu* menu, const QString& text, MenuCommand id, bool checkable);
// Fills a menu from the tree (the root's items go straight into it).
void FillMenu(QMenu* menu, const MenuItem& root);
// The command of an action, or -1 for one without.
int MenuCommandOf(const QAction* action);
// Shows the menu at the pointer; the command chosen, or -1.
int ShowPopupMenuAtPointer(const MenuItem& root);
