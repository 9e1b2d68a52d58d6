// SIGINT and SIGTERM end the program the way the close button does: the handler only writes
// a byte into a pipe, and the GUI thread turns it into a quit event that asks nothing. An
// open message box or dialog is closed as if cancelled, so start-up stops waiting on it. A
// second signal before the first has been handled ends the process at once.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <atomic>

#include "host/host.h"
#include "host/window.h"

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_pending = 0;
std::atomic<bool> g_received{false};
QSocketNotifier* g_notifier = nullptr;

void OnQuitSignal(int sig) {
    if (g_pending) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_pending = 1;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
}

void HandleQuitSignal() {
    char buf[16];
    while (read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    g_received = true;
    HostEvent ev;
    ev.type = EventQuit;
    ev.count = 1;
    QueueHostEvent(ev);
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    g_pending = 0;
}

}  // namespace

bool QuitOnSignals() {
    if (g_notifier) return true;
    if (!QCoreApplication::instance()) return false;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] { HandleQuitSignal(); });
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    return true;
}

bool QuitSignalReceived() { return g_received; }
