/*
 * Forwards the joystick reader's calls to the host layer's Joy functions, and catches null handles
 * on the way, so that closing one does nothing and reading one gives 0 or false.
 */
#include "host/joyhost.h"

#include "host/host.h"

namespace {
// Valid only for handles that came from Open.
HostJoystick* H(IJoyHost::Handle joy) { return static_cast<HostJoystick*>(joy); }
}  // namespace

int HostJoyAdapter::Count() { return JoyCount(); }
std::string HostJoyAdapter::Name(int index) { return JoyName(index); }
bool HostJoyAdapter::IsOpen(int index) { return JoyIsOpen(index); }
IJoyHost::Handle HostJoyAdapter::Open(int index) { return JoyOpen(index); }
void HostJoyAdapter::Close(Handle joy) {
    if (joy) JoyClose(H(joy));
}
int HostJoyAdapter::ButtonCount(Handle joy) { return joy ? JoyButtonCount(H(joy)) : 0; }
int HostJoyAdapter::Axis(Handle joy, int axis) { return joy ? JoyAxis(H(joy), axis) : 0; }
bool HostJoyAdapter::Button(Handle joy, int button) { return joy && JoyButton(H(joy), button); }
