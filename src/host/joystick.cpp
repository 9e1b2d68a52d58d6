// Joysticks through SDL. A device SDL knows as a game controller is opened as one: its
// left stick is axes 0 and 1 (the direction pad pushes them too) and its buttons come in
// SDL's controller order (A, B, X, Y, ...).
#include <SDL.h>

#include <QCoreApplication>
#include <QTimer>

#include <mutex>
#include <vector>

#include "host/window.h"

// One open device. When pad is set, joy belongs to it and must not be closed separately. SDL's
// events name a device by id, while callers and host events use index.
struct HostJoystick {
    int index = -1;
    SDL_Joystick* joy = nullptr;
    SDL_GameController* pad = nullptr;
    SDL_JoystickID id = -1;
};

namespace {

// Guards g_open, which owns its entries: JoyOpen adds them and JoyClose deletes them.
std::mutex g_joy_lock;
std::vector<HostJoystick*> g_open;
QTimer* g_poll_timer = nullptr;

// False before SDL's joystick part is started and after it is shut down; counting, naming, opening
// and polling then do nothing.
bool JoystickReady() { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0; }

// The caller must hold g_joy_lock, and keep it while using the result, since JoyClose deletes the
// object.
HostJoystick* FindById(SDL_JoystickID id) {
    for (HostJoystick* j : g_open)
        if (j->id == id) return j;
    return nullptr;
}

// A pressed direction overrides the stick with full deflection: left gives -32768, right 32767.
// With neither or both of a pair pressed, the stick's own value counts.
int16_t PadAxis(HostJoystick* j, int axis) {
    if (axis == 0 || axis == 1) {
        bool neg = SDL_GameControllerGetButton(
            j->pad, axis == 0 ? SDL_CONTROLLER_BUTTON_DPAD_LEFT : SDL_CONTROLLER_BUTTON_DPAD_UP);
        bool pos = SDL_GameControllerGetButton(
            j->pad, axis == 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        if (neg != pos) return neg ? -32768 : 32767;
    }
    // SDL_CONTROLLER_AXIS_MAX is the number of axes, not the last one, so it is already out of
    // range.
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerGetAxis(j->pad, SDL_GameControllerAxis(axis));
}

// Drains SDL's event queue and turns joystick events into host events.
void PollJoysticks() {
    if (!JoystickReady()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        HostEvent ev;
        // Taken anew for each event; a "continue" below releases it through the destructor.
        std::unique_lock<std::mutex> guard(g_joy_lock);
        switch (e.type) {
        case SDL_JOYAXISMOTION: {
            HostJoystick* j = FindById(e.jaxis.which);
            // SDL reports a game controller's input twice, as joystick events and as controller
            // events. Raw events are dropped for devices with a pad, and controller events are
            // accepted only for those, so each input is queued once and in one numbering.
            if (!j || j->pad) continue;
            ev.type = EventJoyAxis;
            ev.joy = uint8_t(j->index);
            ev.axis = e.jaxis.axis;
            ev.value = e.jaxis.value;
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            HostJoystick* j = FindById(e.jbutton.which);
            if (!j || j->pad) continue;
            ev.type = e.type == SDL_JOYBUTTONDOWN ? EventJoyButtonDown : EventJoyButtonUp;
            ev.pressed = e.type == SDL_JOYBUTTONDOWN;
            ev.joy = uint8_t(j->index);
            ev.jbutton = e.jbutton.button;
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            HostJoystick* j = FindById(e.caxis.which);
            if (!j || !j->pad) continue;
            ev.type = EventJoyAxis;
            ev.joy = uint8_t(j->index);
            ev.axis = e.caxis.axis;
            ev.value = e.caxis.value;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            HostJoystick* j = FindById(e.cbutton.which);
            if (!j || !j->pad) continue;
            ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? EventJoyButtonDown : EventJoyButtonUp;
            ev.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
            ev.joy = uint8_t(j->index);
            ev.jbutton = e.cbutton.button;
            break;
        }
        // SDL's own quit request shares this queue and is passed on as the host's.
        case SDL_QUIT: ev.type = EventQuit; break;
        default: continue;  // hats, balls, devices coming and going
        }
        // Released before queueing, so that this lock is never held while the event queue's lock
        // is taken.
        guard.unlock();
        QueueHostEvent(ev);
    }
}

}  // namespace

// WaitEvent calls this before each sleep, so a joystick opened or closed elsewhere starts or stops
// the timer at the next pass. The timer is created and used on the GUI thread.
void UpdateJoystickPolling() {
    bool any;
    {
        std::lock_guard<std::mutex> guard(g_joy_lock);
        any = !g_open.empty();
    }
    if (!any) {
        if (g_poll_timer) g_poll_timer->stop();
        return;
    }
    if (!g_poll_timer) {
        g_poll_timer = new QTimer(QCoreApplication::instance());
        QObject::connect(g_poll_timer, &QTimer::timeout, [] { PollJoysticks(); });
        // The application object owns the timer and deletes it; clearing the pointer lets a later
        // call create a new one.
        QObject::connect(g_poll_timer, &QObject::destroyed, [] { g_poll_timer = nullptr; });
    }
    // Only an idle timer is started, since start() on a running one would begin its 10 ms anew at
    // each pass.
    if (!g_poll_timer->isActive()) g_poll_timer->start(10);
}

// SDL_NumJoysticks is negative on an error, which counts as no joysticks here.
int JoyCount() { return JoystickReady() ? std::max(0, SDL_NumJoysticks()) : 0; }

std::string JoyName(int index) {
    if (!JoystickReady() || index < 0 || index >= JoyCount()) return std::string();
    const char* name =
        SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index) : SDL_JoystickNameForIndex(index);
    // A controller without a name of its own falls back to the joystick name.
    if (!name) name = SDL_JoystickNameForIndex(index);
    return name ? std::string(name) : std::string();
}

bool JoyIsOpen(int index) {
    std::lock_guard<std::mutex> guard(g_joy_lock);
    for (HostJoystick* j : g_open)
        if (j->index == index) return true;
    return false;
}

// Opening an index that is already open returns the same handle. Opens are not counted, so a
// single JoyClose ends it for all its holders.
HostJoystick* JoyOpen(int index) {
    if (!JoystickReady() || index < 0 || index >= JoyCount()) return nullptr;
    std::lock_guard<std::mutex> guard(g_joy_lock);
    for (HostJoystick* j : g_open)
        if (j->index == index) return j;
    auto* j = new HostJoystick;
    j->index = index;
    if (SDL_IsGameController(index)) j->pad = SDL_GameControllerOpen(index);
    j->joy = j->pad ? SDL_GameControllerGetJoystick(j->pad) : SDL_JoystickOpen(index);
    if (!j->joy) {
        if (j->pad) SDL_GameControllerClose(j->pad);
        delete j;
        return nullptr;
    }
    // The instance id is known only once the device is open; FindById needs it to match events.
    j->id = SDL_JoystickInstanceID(j->joy);
    g_open.push_back(j);
    return j;
}

// The pointer is looked up in g_open before it is used, so a handle no longer in the list is
// ignored.
void JoyClose(HostJoystick* joy) {
    if (!joy) return;
    std::lock_guard<std::mutex> guard(g_joy_lock);
    for (size_t i = 0; i < g_open.size(); ++i) {
        if (g_open[i] != joy) continue;
        if (joy->pad)
            SDL_GameControllerClose(joy->pad);
        else
            SDL_JoystickClose(joy->joy);
        delete joy;
        g_open.erase(g_open.begin() + long(i));
        return;
    }
}

// Works on a copy, because JoyClose takes the same non-recursive lock and erases from g_open.
void CloseAllJoysticks() {
    std::vector<HostJoystick*> open;
    {
        std::lock_guard<std::mutex> guard(g_joy_lock);
        open = g_open;
    }
    for (HostJoystick* j : open) JoyClose(j);
}

// For a controller this is the size of SDL's button numbering, not the number of buttons the
// device really has.
int JoyButtonCount(HostJoystick* joy) {
    if (!joy) return 0;
    return joy->pad ? int(SDL_CONTROLLER_BUTTON_MAX) : SDL_JoystickNumButtons(joy->joy);
}

int16_t JoyAxis(HostJoystick* joy, int axis) {
    if (!joy) return 0;
    if (joy->pad) return PadAxis(joy, axis);
    // An axis the device lacks reads as centred.
    if (axis < 0 || axis >= SDL_JoystickNumAxes(joy->joy)) return 0;
    return SDL_JoystickGetAxis(joy->joy, axis);
}

// A button number out of range reads as not pressed, so callers may ask for more buttons than the
// device has.
bool JoyButton(HostJoystick* joy, int button) {
    if (!joy || button < 0) return false;
    if (joy->pad)
        return button < SDL_CONTROLLER_BUTTON_MAX &&
               SDL_GameControllerGetButton(joy->pad, SDL_GameControllerButton(button));
    return button < SDL_JoystickNumButtons(joy->joy) && SDL_JoystickGetButton(joy->joy, button);
}
