/*
 * Changes the running game's totals in the shared Store, then passes the new value on to the
 * in-game display and the environment. The star row is the exception: it takes its value from a
 * delayed call, half a second after the star is counted.
 */
#include "game/play/GameScore.hpp"

#include "framework/tweens/Animations.hpp"
#include "game/config/UISounds.hpp"
#include "game/play/CoinBox.hpp"
#include "game/play/PianoScreen.hpp"
#include "game/play/ScoreDisplay.hpp"
#include "game/play/StarHud.hpp"
#include "game/sound/Store.hpp"

#include <algorithm>

namespace keyrush {

namespace {
using A = halcyon::Animations;
}

void GameScore::reset() {
    auto& store = Store::getInstance();
    store.gameScore = 0;
    store.gameCoins = 0;
    store.gameStars = 0;
}

void GameScore::addPoints(int points) {
    auto& store = Store::getInstance();
    store.gameScore += points;
    screen_.hud().scoreDisplay->setScore(store.gameScore);
    screen_.environment().onGameValuesChanged();
}

void GameScore::addCoins(int coins) {
    auto& store = Store::getInstance();
    store.gameCoins += coins;
    screen_.hud().coinBox->setValue(store.gameCoins);
    auto& env = screen_.environment();
    env.onBonusCoins(coins);
    env.onGameValuesChanged();
}

void GameScore::earnStar() {
    auto& store = Store::getInstance();
    // A sixth star leaves the count at five, yet the row still fades in.
    store.gameStars = std::min(store.gameStars + 1, PianoScreen::MAX_STARS);
    auto& env = screen_.environment();
    env.onStarEarned(store.gameStars);
    env.onGameValuesChanged();
    const auto& stars = screen_.hud().starHud;
    stars->setVisible(true);
    stars->setAlpha(0.0);
    auto hud = std::static_pointer_cast<platform::DisplayObject>(stars);
    // Ends an animation still running from an earlier star, whose fade-out would hide the row too
    // soon.
    A::engine().stopTarget(hud);
    // The animation may outlive the screen, so its call holds only a weak reference.
    auto self = screen_.weakSelf();
    A::engine()
        .sequence(hud)
        .to(0.5, {{A::alpha(), 1.0}})
        .call([self] {
            if (auto s = self.lock()) {
                s->updateStarHud();
            }
        })
        .to(0.5, {{A::alpha(), 0.0}}, platform::TweenOptions{.delay = 2.0})
        .start();
}

void GameScore::updateStarHud() {
    const int stars = Store::getInstance().gameStars;
    const auto& hud = screen_.hud().starHud;
    // Compared before setValue(), so the sound plays only when the shown number changes.
    if (hud->value() != stars) {
        screen_.playEffect(UISounds::NEW_STAR);
    }
    hud->setValue(stars);
}

} // namespace keyrush
