// The emulator window and the pieces of the host layer that share it.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "host/host.h"
#include "host/keytable.h"

// Adds an event to the host event queue (any thread) and wakes the GUI event loop.
void QueueHostEvent(const HostEvent& ev);
// Drops every queued event (tests).
void ClearHostEvents();
// Called by WaitEvent before it sleeps: keeps the joystick polling timer running while a
// joystick is open.
void UpdateJoystickPolling();
void CloseAllJoysticks();  // HostCleanup
// Files dropped on the window, oldest first: each queued one also queues an EventFileDrop.
void QueueDroppedFile(const std::string& path);
std::string TakeDroppedFile();
void CloseAudio();
void RemoveAllTimers();
bool OnGuiThread();
// Current key repeat interval in ms (0: off).
int KeyRepeatInterval();
// Runs fn on the GUI thread: at once when called there, else queued.
void RunOnGuiThread(std::function<void()> fn);
// Loads a built-in image; the resources are registered on first use.
QImage LoadResourceImage(const char* name);

class HostWindow : public QWidget {
    Q_OBJECT
public:
    HostWindow();

    // GUI thread only.
    static HostWindow* Get(bool create);
    // Shows the window for a screen of width x height: full screen, or windowed at that
    // size unless the user has resized the window (then it keeps the user's size).
    void ApplyMode(int width, int height, bool fullscreen);
    // Swaps the frame in and repaints its rows top..bottom (none when bottom < top; all
    // when the frame's size changed).
    void Present(QImage& frame, int top, int bottom);
    // Widget pixels to screen-buffer pixels.
    QPoint ToScreen(QPoint p) const;
    QRect TargetRect() const;
    const QImage& Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void MouseEvent(QMouseEvent* e, bool pressed);
    void RepeatTick();

    KeyTranslator keys_;
    QImage frame_;
    QSize mode_size_;
    QSize applied_size_;       // the windowed size the program last set
    bool user_sized_ = false;  // the user resized the window since
    QTimer repeat_timer_;
    HostEvent repeat_event_;
    quint32 repeat_scan_ = 0;
    int repeat_qt_key_ = 0;
};
