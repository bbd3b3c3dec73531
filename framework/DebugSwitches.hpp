#pragma once

#include <map>
#include <string>

namespace halcyon {

// Build-time debug switches. A release build keeps every one at its default; a
// development build (KEYRUSH_DEV_SWITCHES) lets the runner's --switch NAME=VALUE set them.
class DebugSwitches {
public:
    struct Values {
        bool SHOULD_DUMP_TILE_SEQUENCE_INFO = false;
        bool SHOULD_DUMP_PERSISTENT_DATA = false;
        bool SHOULD_DUMP_SONG_PLAYER_DATA = false;
        bool SHOULD_DUMP_PRELOAD_DATA = false;
        bool SHOULD_IGNORE_PERSISTENCE = false;
        bool SHOULD_UNLOCK_ALL_SONGS = false;
        bool SHOULD_SKIP_PRELOAD = false;
        bool SHOULD_AUTO_PLAY_GAME = false;
        bool SHOULD_ALWAYS_SHOW_VIDEO_PROMPT = false;
        int AMOUNT_OF_NOTES = 0;
        int AMOUNT_OF_COINS = 0;
        int AUTO_SPEED_UPS = 0;
        // An auto-played game ends as lost after this many tiles (0: it never ends).
        int AUTO_PLAY_TILES_BEFORE_END = 0;
        // Start-up opens a game of the selected song instead of the home screen (runs that
        // test the game itself).
        bool SHOULD_START_IN_GAME = false;
        // The run kills itself with SIGKILL at the end of this frame (0: never), to test
        // what a stop at that moment leaves behind.
        int KILL_AT_FRAME = 0;
    };

#ifdef KEYRUSH_DEV_SWITCHES
    static constexpr bool settable = true;
#else
    static constexpr bool settable = false;
#endif

    DebugSwitches() = default;
    // Applies NAME=VALUE pairs (development builds only; ignored otherwise). Unknown names
    // and unreadable values are returned as text, one per line, for the caller to report.
    std::string apply(const std::map<std::string, std::string>& switches);

    [[nodiscard]] const Values& values() const {
        return values_;
    }

    // The start-up warnings for switches away from their defaults, in their fixed order.
    [[nodiscard]] std::string startupWarnings() const;

private:
    Values values_;
};

} // namespace halcyon
