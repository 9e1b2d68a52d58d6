#include "host/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

HostWindow* g_window = nullptr;

// The screen buffer the emulation thread draws on.
HostScreen g_screen;
std::vector<uint8_t> g_screen_pixels;

// The screen buffer contents a frame image was made from, so that the next flip converts
// only the rows that changed and the window repaints only the rows that differ from what it
// shows.
class FrameSource {
public:
    // Forgets the contents: every row counts as changed.
    void Invalidate() { width_ = 0; }
    // Same layout and palette as s: rows can be compared.
    bool Matches(const HostScreen* s) const {
        return width_ == s->width && height_ == s->height && bpp_ == s->bpp && pitch_ == s->pitch &&
               (bpp_ != 8 || std::memcmp(palette_, s->palette, sizeof palette_) == 0);
    }
    bool RowEquals(int y, const uint8_t* row) const {
        return std::memcmp(pixels_.data() + size_t(y) * pitch_, row, RowBytes()) == 0;
    }
    // Starts describing a frame of s's layout whose rows are all to be stored.
    void Reset(const HostScreen* s) {
        width_ = s->width;
        height_ = s->height;
        bpp_ = s->bpp;
        pitch_ = s->pitch;
        std::memcpy(palette_, s->palette, sizeof palette_);
        pixels_.resize(size_t(pitch_) * height_);
    }
    void StoreRow(int y, const uint8_t* row) { std::memcpy(pixels_.data() + size_t(y) * pitch_, row, RowBytes()); }

private:
    size_t RowBytes() const { return size_t(width_) * (bpp_ / 8); }
    int width_ = 0, height_ = 0, bpp_ = 0, pitch_ = 0;
    uint32_t palette_[256] = {};
    std::vector<uint8_t> pixels_;
};

// The last flipped frame, waiting for the GUI thread: the pending image and what it was made
// from, what the window's image was made from, and the rows where the two differ.
std::mutex g_frame_lock;
QImage g_pending_frame;
FrameSource g_pending_source;
FrameSource g_shown_source;
// Per row: the pending image differs from the window's (kept through swaps, which exchange
// the two), so that a row the flip did not change needs no second comparison.
std::vector<uint8_t> g_row_differs;
int g_dirty_top = 0, g_dirty_bottom = -1;
bool g_frame_ready = false;
std::atomic<bool> g_flip_posted{false};

// Window settings kept for a window created later.
std::mutex g_settings_lock;
QString g_caption;
bool g_cursor_shown = true;
QIcon g_icon;

bool PlatformHasX11Codes() {
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("xcb") || p == QLatin1String("wayland");
}

uint16_t Unicode(const QKeyEvent* e) {
    QString t = e->text();
    return t.isEmpty() ? 0 : t.at(0).unicode();
}

HostEvent KeyHostEvent(bool down, const KeyTranslator::Result& r, const QKeyEvent* e) {
    HostEvent ev;
    ev.type = down ? EventKeyDown : EventKeyUp;
    ev.pressed = down ? 1 : 0;
    ev.key = r.key;
    ev.mod = r.mod;
    ev.unicode = Unicode(e);
    return ev;
}

// One row of the screen buffer as opaque 0xAARRGGBB pixels, the format the window's backing
// store has, so that painting it is a plain copy. 16 bits are RGB565 (low byte first),
// widened the way Qt widens them; 24 bits are blue, green, red bytes.
void ToRgb32Row(const uint8_t* src, int bpp, int width, const uint32_t* palette, QRgb* dst) {
    if (bpp == 8) {
        for (int x = 0; x < width; ++x) dst[x] = 0xFF000000u | palette[src[x]];
    } else if (bpp == 16) {
        static const std::vector<QRgb> wide = [] {
            std::vector<QRgb> t(0x10000);
            for (uint32_t c = 0; c < 0x10000; ++c) {
                const uint32_t r = ((c >> 8) & 0xF8) | ((c >> 13) & 0x07);
                const uint32_t g = ((c >> 3) & 0xFC) | ((c >> 9) & 0x03);
                const uint32_t b = ((c << 3) & 0xF8) | ((c >> 2) & 0x07);
                t[c] = 0xFF000000u | r << 16 | g << 8 | b;
            }
            return t;
        }();
        for (int x = 0; x < width; ++x) dst[x] = wide[uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8];
    } else {
        for (int x = 0; x < width; ++x)
            dst[x] = 0xFF000000u | uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
    }
}

}  // namespace

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnGuiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (OnGuiThread())
        fn();
    else
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

HostWindow::HostWindow() : keys_(PlatformHasX11Codes()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAcceptDrops(true);
    setMinimumSize(64, 48);
    repeat_timer_.setSingleShot(true);
    connect(&repeat_timer_, &QTimer::timeout, this, [this] { RepeatTick(); });
    std::lock_guard<std::mutex> guard(g_settings_lock);
    if (!g_caption.isNull()) setWindowTitle(g_caption);
    if (!g_cursor_shown) setCursor(Qt::BlankCursor);
    if (!g_icon.isNull()) setWindowIcon(g_icon);
}

HostWindow* HostWindow::Get(bool create) {
    if (!g_window && create && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        g_window = new HostWindow;
        QObject::connect(g_window, &QObject::destroyed, [] { g_window = nullptr; });
    }
    return g_window;
}

void HostWindow::ApplyMode(int width, int height, bool fullscreen) {
    mode_size_ = QSize(width, height);
    if (frame_.size() != mode_size_) {
        frame_ = QImage();  // a new mode starts black
        std::lock_guard<std::mutex> guard(g_frame_lock);
        g_shown_source.Invalidate();
    }
    // A window the user has given a size of their own keeps it through every later layout
    // (scan lines, 4:3, status bar, monitor mode); only the picture inside is laid out anew.
    if (isVisible() && !isFullScreen() && applied_size_.isValid() && size() != applied_size_) user_sized_ = true;
    if (fullscreen) {
        showFullScreen();
    } else {
        if (isFullScreen()) showNormal();
        if (!user_sized_) {
            resize(width, height);
            applied_size_ = QSize(width, height);
        }
        show();
    }
    activateWindow();
    setFocus();
    update();
}

void HostWindow::Present(QImage& frame, int top, int bottom) {
    const QSize old_size = frame_.size();
    frame_.swap(frame);
    if (frame_.size() != old_size || frame_.isNull()) {
        update();
        return;
    }
    if (bottom < top) return;
    // The changed rows in widget pixels, a pixel more on each side for a scaled picture.
    const QRect t = TargetRect();
    const int h = frame_.height();
    const int y0 = t.y() + top * t.height() / h, y1 = t.y() + (bottom + 1) * t.height() / h;
    update(QRect(t.x(), y0 - 1, t.width(), y1 - y0 + 2) & t);
}

QRect HostWindow::TargetRect() const {
    QSize src = frame_.isNull() ? mode_size_ : frame_.size();
    if (src.isEmpty()) return rect();
    QSize fit = src.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
}

QPoint HostWindow::ToScreen(QPoint p) const {
    QSize src = frame_.isNull() ? mode_size_ : frame_.size();
    QRect t = TargetRect();
    if (src.isEmpty() || t.width() <= 0 || t.height() <= 0) return p;
    int x = (p.x() - t.x()) * src.width() / t.width();
    int y = (p.y() - t.y()) * src.height() / t.height();
    return QPoint(x, y);
}

void HostWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect t = TargetRect();
    if (frame_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // Black bars around the picture only; the picture itself covers its rectangle.
    QRegion bars = QRegion(rect()) - QRegion(t);
    for (const QRect& r : bars) p.fillRect(r, Qt::black);
    if (t.size() == frame_.size())
        p.drawImage(t.topLeft(), frame_);  // 1:1, a plain copy
    else
        p.drawImage(t, frame_);
}

void HostWindow::keyPressEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    KeyTranslator::Result r = keys_.Press(e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey());
    const HostEvent ev = KeyHostEvent(true, r, e);
    QueueHostEvent(ev);

    // Our own repeat of the last held key; modifier and lock keys do not repeat.
    bool repeatable = !ModifierBitOfKey(r.key) && r.key != K_CAPSLOCK && r.key != K_NUMLOCK && r.key != K_SCROLLLOCK &&
                      e->key() != Qt::Key_AltGr;
    if (repeatable && KeyRepeatInterval() > 0) {
        repeat_event_ = ev;
        repeat_scan_ = e->nativeScanCode();
        repeat_qt_key_ = e->key();
        repeat_timer_.start(500);
    }
}

void HostWindow::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    KeyTranslator::Result r = keys_.Release(e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey());
    QueueHostEvent(KeyHostEvent(false, r, e));
    if (repeat_timer_.isActive() && r.key == repeat_event_.key &&
        (e->nativeScanCode() ? e->nativeScanCode() == repeat_scan_ : e->key() == repeat_qt_key_))
        repeat_timer_.stop();
}

void HostWindow::RepeatTick() {
    int interval = KeyRepeatInterval();
    if (interval <= 0) return;
    QueueHostEvent(repeat_event_);
    repeat_timer_.start(interval);
}

void HostWindow::focusOutEvent(QFocusEvent* e) {
    // Keys released while another window has the focus never report it: release them now,
    // so that none stays pressed in the emulated keyboard.
    repeat_timer_.stop();
    for (const auto& [scan, key] : keys_.HeldKeys()) {
        (void)scan;
        HostEvent ev;
        ev.type = EventKeyUp;
        ev.key = key;
        QueueHostEvent(ev);
    }
    keys_.Reset();
    QWidget::focusOutEvent(e);
}

void HostWindow::MouseEvent(QMouseEvent* e, bool pressed) {
    HostEvent ev;
    ev.type = pressed ? EventMouseDown : EventMouseUp;
    ev.pressed = pressed ? 1 : 0;
    switch (e->button()) {
    case Qt::LeftButton: ev.button = 1; break;
    case Qt::MiddleButton: ev.button = 2; break;
    case Qt::RightButton: ev.button = 3; break;
    default: ev.button = 0; break;
    }
    QPoint p = ToScreen(e->position().toPoint());
    ev.x = int16_t(qBound(-32768, p.x(), 32767));
    ev.y = int16_t(qBound(-32768, p.y(), 32767));
    QueueHostEvent(ev);
}

void HostWindow::mousePressEvent(QMouseEvent* e) { MouseEvent(e, true); }
void HostWindow::mouseReleaseEvent(QMouseEvent* e) { MouseEvent(e, false); }

void HostWindow::closeEvent(QCloseEvent* e) {
    // The program decides (it may ask first); the window stays until then.
    e->ignore();
    HostEvent ev;
    ev.type = EventQuit;
    QueueHostEvent(ev);
}

// ---------------------------------------------------------------------------------------------

HostScreen* SetVideoMode(int width, int height, int bpp, bool fullscreen) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) return nullptr;
    if (bpp != 8 && bpp != 16 && bpp != 24) return nullptr;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    int pitch = (width * (bpp / 8) + 3) & ~3;
    g_screen_pixels.assign(size_t(pitch) * height, 0);
    g_screen.width = width;
    g_screen.height = height;
    g_screen.bpp = bpp;
    g_screen.pitch = pitch;
    g_screen.fullscreen = fullscreen;
    g_screen.pixels = g_screen_pixels.data();
    std::memset(g_screen.palette, 0, sizeof g_screen.palette);
    RunOnGuiThread([width, height, fullscreen] {
        if (HostWindow* w = HostWindow::Get(true)) w->ApplyMode(width, height, fullscreen);
    });
    return &g_screen;
}

int SurfaceWidth(const HostScreen* s) { return s ? s->width : 0; }
int SurfaceHeight(const HostScreen* s) { return s ? s->height : 0; }
int SurfaceBpp(const HostScreen* s) { return s ? s->bpp : 0; }

bool SetScreenPalette(HostScreen* s, const HostPalette& pal) {
    if (!s || s->bpp != 8 || !pal.entries || pal.count <= 0) return false;
    int n = pal.count < 256 ? pal.count : 256;
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = pal.entries + i * 4;
        s->palette[i] = uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
    }
    return pal.count <= 256;
}

void ClearScreen(HostScreen* s) {
    if (s && s->pixels) std::memset(s->pixels, 0, size_t(s->pitch) * s->height);
}

void FlipScreen(HostScreen* s) {
    if (!s || !s->pixels || s->width <= 0 || s->height <= 0) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    {
        std::lock_guard<std::mutex> guard(g_frame_lock);
        if (g_pending_frame.width() != s->width || g_pending_frame.height() != s->height ||
            g_pending_frame.format() != QImage::Format_RGB32) {
            g_pending_frame = QImage(s->width, s->height, QImage::Format_RGB32);
            g_pending_source.Invalidate();
        }
        const bool pending_known = g_pending_source.Matches(s);
        const bool shown_known = g_shown_source.Matches(s);
        if (!pending_known) g_pending_source.Reset(s);
        if (g_row_differs.size() != size_t(s->height)) g_row_differs.assign(size_t(s->height), 1);
        int top = s->height, bottom = -1;
        for (int y = 0; y < s->height; ++y) {
            const uint8_t* row = s->pixels + size_t(y) * s->pitch;
            if (!pending_known || !g_pending_source.RowEquals(y, row)) {
                ToRgb32Row(row, s->bpp, s->width, s->palette, reinterpret_cast<QRgb*>(g_pending_frame.scanLine(y)));
                g_pending_source.StoreRow(y, row);
                g_row_differs[y] = !shown_known || !g_shown_source.RowEquals(y, row);
            } else if (!shown_known) {
                g_row_differs[y] = 1;
            }
            if (g_row_differs[y]) {
                top = std::min(top, y);
                bottom = y;
            }
        }
        g_dirty_top = top;
        g_dirty_bottom = bottom;
        // The window shows this picture already.
        if (bottom < 0 && !g_frame_ready) return;
        g_frame_ready = true;
    }
    if (g_flip_posted.exchange(true)) return;  // the GUI thread will take the latest frame
    QMetaObject::invokeMethod(
        app,
        [] {
            g_flip_posted = false;
            std::lock_guard<std::mutex> guard(g_frame_lock);
            if (!g_frame_ready) return;
            g_frame_ready = false;
            if (HostWindow* w = HostWindow::Get(false)) {
                w->Present(g_pending_frame, g_dirty_top, g_dirty_bottom);
                std::swap(g_pending_source, g_shown_source);
            }
        },
        Qt::QueuedConnection);
}

void SetCaption(HostScreen*, const char* text) {
    if (!text) return;
    QString caption = QString::fromUtf8(text);
    {
        std::lock_guard<std::mutex> guard(g_settings_lock);
        g_caption = caption;
    }
    RunOnGuiThread([caption] {
        if (HostWindow* w = HostWindow::Get(false)) w->setWindowTitle(caption);
    });
}

void ShowMouseCursor(bool show) {
    {
        std::lock_guard<std::mutex> guard(g_settings_lock);
        g_cursor_shown = show;
    }
    RunOnGuiThread([show] {
        if (HostWindow* w = HostWindow::Get(false)) {
            if (show)
                w->unsetCursor();
            else
                w->setCursor(Qt::BlankCursor);
        }
    });
}

void SetWindowIcon(int model) {
    const char* name = model == 62 ? ":/res/PC-6001mk2.ico" : model == 66 ? ":/res/PC-6601.ico" : ":/res/PC-6001.ico";
    RunOnGuiThread([name] {
        QImage img = LoadResourceImage(name);
        if (img.isNull()) return;
        QIcon icon(QPixmap::fromImage(img));
        {
            std::lock_guard<std::mutex> guard(g_settings_lock);
            g_icon = icon;
        }
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setWindowIcon(icon);
        if (HostWindow* w = HostWindow::Get(false)) w->setWindowIcon(icon);
    });
}
