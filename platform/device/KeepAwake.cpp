/*
 * Maps staying awake onto SDL's screen saver switch, inverted; SDL holds the only state.
 */
#include "platform/device/KeepAwake.hpp"

#include <SDL.h>

namespace platform {

void KeepAwake::set(bool awake) {
    if (awake) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

bool KeepAwake::isAwake() {
    return SDL_IsScreenSaverEnabled() == SDL_FALSE;
}

} // namespace platform
