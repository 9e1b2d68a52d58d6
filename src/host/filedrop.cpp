// Files dropped on the emulator window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <deque>
#include <mutex>

#include "host/qthost.h"
#include "host/window.h"

namespace {
// Guards g_dropped, whose paths wait here in drop order because the event itself carries none.
std::mutex g_drop_lock;
std::deque<std::string> g_dropped;
}  // namespace

// The path goes in before its event, so whoever handles the event finds it. Each path gets its own
// event: three files dropped together queue three.
void QueueDroppedFile(const std::string& path) {
    {
        std::lock_guard<std::mutex> guard(g_drop_lock);
        g_dropped.push_back(path);
    }
    HostEvent ev;
    ev.type = EventFileDrop;
    QueueHostEvent(ev);
}

// Removes the oldest path; "" means that nothing is waiting.
std::string TakeDroppedFile() {
    std::lock_guard<std::mutex> guard(g_drop_lock);
    if (g_dropped.empty()) return std::string();
    std::string path = g_dropped.front();
    g_dropped.pop_front();
    return path;
}

// The leading :: picks the free function; without it the method would call itself.
std::string QtHost::TakeDroppedFile() { return ::TakeDroppedFile(); }

void HostWindow::dragEnterEvent(QDragEnterEvent* e) {
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) {
            // One local file is enough to accept the drag; without acceptance Qt delivers no drop.
            e->acceptProposedAction();
            return;
        }
}

void HostWindow::dropEvent(QDropEvent* e) {
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) QueueDroppedFile(url.toLocalFile().toUtf8().toStdString());
    e->acceptProposedAction();
}
