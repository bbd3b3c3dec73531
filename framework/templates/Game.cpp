#include "framework/templates/Game.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Game, "halcyon.templates::Game")

namespace halcyon {

Game::Game(CoreContext context) {
    auto subscribeActivate = context.subscribeActivate;
    auto subscribeDeactivate = context.subscribeDeactivate;
    Core::getInstance().init(*this, std::move(context));
    // The platform may outlive this object; the guard keeps its events from reaching a gone game.
    if (subscribeActivate) {
        subscribeActivate(
            EventCallback::guarded(alive_, [this](const Event& e) { onApplicationDidEnterInForeground(e); }));
    }
    if (subscribeDeactivate) {
        subscribeDeactivate(
            EventCallback::guarded(alive_, [this](const Event& e) { onApplicationDidEnterInBackground(e); }));
    }
}

Game::~Game() {
    if (Core::exists()) {
        Core::getInstance().forgetGame(*this);
    }
}

} // namespace halcyon
