// The desktop host's pop-up menu and dialogs.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "config/config.h"
#include "host/aboutdialog.h"
#include "host/configdialog.h"
#include "host/host.h"
#include "host/popupmenu.h"
#include "host/qthost.h"

namespace {

// With HARUNOKI_TEST_MENU set, the menu is not shown: its item texts go to stderr and the
// variable's value is the command chosen ("" or "none": dismissed).
void PrintMenu(const MenuItem& m, int depth) {
    for (const MenuItem& item : m.items) {
        if (item.kind == MenuItem::Separator) {
            std::fprintf(stderr, "HARUNOKI-MENU: %*s----\n", depth * 2, "");
            continue;
        }
        std::fprintf(stderr, "HARUNOKI-MENU: %*s%s%s%s", depth * 2, "", item.text.c_str(), item.checked ? " [x]" : "",
                     item.enabled ? "" : " (disabled)");
        if (item.kind == MenuItem::Action) std::fprintf(stderr, " #%d", item.id);
        std::fprintf(stderr, "\n");
        if (item.kind == MenuItem::Submenu) PrintMenu(item, depth + 1);
    }
}

}  // namespace

std::string QtHost::ChooseFile(int kind, const std::string& start) {
    std::string full, folder = start;
    if (::SelectFile(kind, &full, &folder).empty()) return std::string();
    return full;
}

int QtHost::PopupMenu(const MenuItem& root) {
    if (const char* scripted = std::getenv("HARUNOKI_TEST_MENU")) {
        PrintMenu(root, 0);
        std::fflush(stderr);
        char* end = nullptr;
        long id = std::strtol(scripted, &end, 10);
        return end != scripted && id >= 0 && id <= MenuLastCommand ? int(id) : -1;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
    int id = ShowPopupMenuAtPointer(root);
    QCoreApplication::processEvents();
    return id;
}

int QtHost::RunConfigDialog() {
    CFG6 store;
    if (!store.Init()) {
        store.SetSaveQuit(false);  // nothing of it may reach the file
        Error::SetError(Error::ErrIniRead);
        return -1;
    }
    int result = 0;
    {
        ConfigDialog dialog(&store);
        if (dialog.exec() == QDialog::Accepted) {
            store.Write();
            result = 1;
        }
    }
    store.SetSaveQuit(false);  // the file holds what was accepted; the destructor adds nothing
    return result;
}

void QtHost::ShowAbout(int model) {
    AboutDialog about(model);
    about.exec();
}
