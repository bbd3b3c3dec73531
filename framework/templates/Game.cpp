/*
 * Ties the application object to the framework: construction initialises the Core with this game
 * and forwards the platform's activate and deactivate events to the virtual hooks, and destruction
 * makes the Core forget the game. The other functions are thin static steps that hand over to the
 * framework's controllers and helpers.
 */
#include "framework/templates/Game.hpp"

#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/LoadingDialog.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Game, "halcyon.templates::Game")

namespace halcyon {

Game::Game(CoreContext context)
    : core_(Core::getShared()) {
    auto& core = Core::getInstance();
    // Runs before the constructor of a derived class, so a hook called from inside init would
    // reach the empty version in this class. The context is moved away here, which is why the
    // subscribe functions are read back from the Core.
    core.init(*this, std::move(context));
    const auto& subscribeActivate = core.context().subscribeActivate;
    const auto& subscribeDeactivate = core.context().subscribeDeactivate;
    // The platform may outlive this object; the guard keeps its events from reaching a gone game.
    if (subscribeActivate) {
        subscribeActivate(
            EventCallback::guarded(alive_, [this](Event& e) { onApplicationDidEnterInForeground(e); }));
    }
    if (subscribeDeactivate) {
        subscribeDeactivate(
            EventCallback::guarded(alive_, [this](Event& e) { onApplicationDidEnterInBackground(e); }));
    }
}

Game::~Game() {
    // The lock fails once the Core is being destroyed, and then there is nothing to deregister
    // from.
    if (auto core = core_.lock()) {
        core->forgetGame(*this);
    }
}

std::shared_ptr<Screen> Game::currentScreen() {
    return NavigationController::getInstance().currentScreen();
}

void Game::playButtonSound() {
    Core::getInstance().playButtonSound();
}

void Game::removeBackgroundLayer() {
    StageUIController::getInstance().removeBackground();
}

void Game::removeAllSubscriptions() {
    EventManager::getInstance().removeAllEventListeners();
}

void Game::stopAllAnimations() {
    Animations::stopAll();
}

void Game::removeLoadingDialog() {
    StageUIController::getInstance().removeComponentByClass<LoadingDialog>();
}

} // namespace halcyon
