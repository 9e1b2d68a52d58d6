/*
 * Builds a QMenu from a MenuItem tree, shows it and turns the chosen action back into a command
 * number. FillMenu calls itself for submenus and tags each action through AddMenuAction;
 * MenuCommandOf reads that tag.
 */
#include "host/popupmenu.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QMetaType>

namespace {
void RegisterMenuCommand() {
    static const int id = qRegisterMetaType<MenuCommand>("MenuCommand");
    (void)id;
}
}  // namespace

QAction* AddMenuAction(QMenu* menu, const QString& text, MenuCommand id, bool checkable) {
    RegisterMenuCommand();
    QAction* action = menu->addAction(text);
    action->setProperty("MenuID", QVariant::fromValue(id));
    action->setCheckable(checkable);
    return action;
}

void FillMenu(QMenu* menu, const MenuItem& root) {
    QActionGroup* group = nullptr;
    if (root.exclusive) {
        // The menu owns the group and deletes it. Each submenu makes its own, so exclusivity
        // covers one level.
        group = new QActionGroup(menu);
        group->setExclusive(true);
    }
    for (const MenuItem& item : root.items) {
        switch (item.kind) {
        case MenuItem::Separator: menu->addSeparator(); break;
        case MenuItem::Submenu: {
            QMenu* sub = menu->addMenu(QString::fromUtf8(item.text.c_str()));
            sub->setEnabled(item.enabled);
            FillMenu(sub, item);
            break;
        }
        case MenuItem::Action: {
            QAction* a =
                AddMenuAction(menu, QString::fromUtf8(item.text.c_str()), MenuCommand(item.id), item.checkable);
            // Qt ignores this on an action that is not checkable, so AddMenuAction has to set that
            // first.
            a->setChecked(item.checked);
            a->setEnabled(item.enabled);
            if (group && item.checkable) group->addAction(a);
            break;
        }
        }
    }
}

int MenuCommandOf(const QAction* action) {
    if (!action) return -1;
    QVariant v = action->property("MenuID");
    if (!v.isValid()) return -1;
    int id = int(v.value<MenuCommand>());
    return id >= 0 && id <= MenuLastCommand ? id : -1;
}

int ShowPopupMenuAtPointer(const MenuItem& root) {
    QMenu menu;  // no parent window
    FillMenu(&menu, root);
    // A dismissed menu returns null, which becomes -1. The command is read while the menu, which
    // owns the action, still exists.
    int id = MenuCommandOf(menu.exec(QCursor::pos()));
    return id;
}
