/*
 * Names each interface sound once as a compile-time path, so that code which caches an effect
 * ahead of time and code which plays it later hand over the same string. Nothing is opened or
 * checked here: a path that matches no file shows up only where it is used.
 */
#pragma once

namespace keyrush {

// The interface sound files, relative to the install directory.
struct UISounds {
    // These point at string literals, which last for the whole run, so a caller may keep the
    // pointer without copying the text.
    static constexpr const char* APPLAUSE = "assets/ui-sounds/applause.mp3";
    static constexpr const char* BONUS = "assets/ui-sounds/bonus.mp3";
    static constexpr const char* BRIGHT_REVEAL = "assets/ui-sounds/brightReveal.mp3";
    static constexpr const char* BUTTON_CLICK = "assets/ui-sounds/buttonClick.mp3";
    static constexpr const char* BUY = "assets/ui-sounds/buy.mp3";
    // NOTIFICATION_CAF repeats this path without the extension, so moving or renaming the file
    // means changing both.
    static constexpr const char* CUSTOMIZED_BONUS = "assets/ui-sounds/customizedBonus.mp3";
    static constexpr const char* DROP = "assets/ui-sounds/drop.mp3";
    static constexpr const char* FASTER = "assets/ui-sounds/faster.mp3";
    static constexpr const char* HIGHLIGHT = "assets/ui-sounds/highlight.mp3";
    static constexpr const char* LOCKED = "assets/ui-sounds/locked.mp3";
    static constexpr const char* LOSE = "assets/ui-sounds/lose.mp3";
    static constexpr const char* MENU_BONUS = "assets/ui-sounds/menuBonus.mp3";
    static constexpr const char* MINI_WOOSH = "assets/ui-sounds/miniWoosh.mp3";
    static constexpr const char* MAGICAL_DROP = "assets/ui-sounds/magicalDrop.mp3";
    // The notification sound is named without its extension; each platform adds its own.
    static constexpr const char* NOTIFICATION_CAF = "assets/ui-sounds/customizedBonus";
    static constexpr const char* NEW_BEST = "assets/ui-sounds/newBest.mp3";
    static constexpr const char* PING = "assets/ui-sounds/ping.mp3";
    static constexpr const char* PLAYFUL_NAVIGATION = "assets/ui-sounds/playfulNavigation.mp3";
    static constexpr const char* NEW_STAR = "assets/ui-sounds/newStar.mp3";
    static constexpr const char* SELECT = "assets/ui-sounds/select.mp3";
    static constexpr const char* SUCCESS_LIGHT = "assets/ui-sounds/successLight.mp3";
    static constexpr const char* WHEEL = "assets/ui-sounds/wheel.mp3";
};

} // namespace keyrush
