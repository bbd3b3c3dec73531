#pragma once

namespace keyrush {

// Where the home screen leads, provided by the application object; a screen made without one
// uses a quiet stand-in.
class HomeEnvironment {
public:
    virtual ~HomeEnvironment() = default;
    // The selected song's samples are ready: the game opens.
    virtual void onGameOpen() = 0;
    // The song player dialog opens (not a second one).
    virtual void openSongPlayer() = 0;
};

} // namespace keyrush
