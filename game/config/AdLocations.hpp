#pragma once

namespace keyrush {

// Where a rewarded video was offered, which decides what it pays. The application object
// names them too; the models use these so that they need not know the application.
struct AdLocations {
    static constexpr const char* GAME = "adLocationGame";
    static constexpr const char* FREE_BUTTON = "adLocationFreeButton";
    static constexpr const char* BONUS_WHEEL = "adLocationBonusWheel";
    static constexpr const char* ITEM = "adLocationItem";
    static constexpr const char* GAME_OVER_NOTES = "adLocationGameOverNotes";
};

} // namespace keyrush
