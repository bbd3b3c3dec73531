#include "game/play/AutoPlayer.hpp"

#include "game/play/BonusTile.hpp"
#include "game/play/PianoScreen.hpp"
#include "game/play/Tile.hpp"

namespace keyrush {

void AutoPlayer::step() {
    auto& s = screen_;
    if (s.isBonusStage) {
        for (std::size_t i = 0; i < s.bonusStage().bonusTiles.size(); ++i) {
            const auto& bonus = s.bonusStage().bonusTiles[i];
            if (bonus->y() > TileGeometry::SCREEN_BOTTOM - s.geometry().tileHeight &&
                !bonus->hasBeenPressed) {
                s._onBonusTilePress(bonus);
            }
        }
        return;
    }
    // Pressed a frame ahead, as a player's finger lands just before the row arrives: the
    // crossing in the next frame then sounds the first note on the song's grid.
    const double reach = s.guidelineY_ - s.elapsedSpeed;
    if (!s.nextTile || s.nextTile->y() < reach) {
        return;
    }
    s._onTilePress(s.nextTile, 0);
    s.chooseNextTile();
    ++played_;
    // The other tile of a pair is due at the same moment.
    if (s.nextTile && s.nextTile->y() >= reach && !s.nextTile->hasBeenPressed) {
        s._onTilePress(s.nextTile, 0);
        s.chooseNextTile();
        ++played_;
    }
    // A development run may end the game here, to reach the results.
    const int limit = s.environment().switches().AUTO_PLAY_TILES_BEFORE_END;
    if (limit > 0 && played_ >= limit) {
        s.onGameLost();
    }
}

} // namespace keyrush
