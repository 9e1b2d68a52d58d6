// Every test program runs without a display or a sound card: the toolkit draws offscreen
// and SDL uses its dummy drivers, unless the environment already says otherwise.
#include <cstdlib>

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    }
} headless_environment;
}  // namespace
