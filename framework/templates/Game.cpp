#include "framework/templates/Game.hpp"

#include "framework/utils/ClassRegistry.hpp"

HALCYON_REGISTER_CLASS(halcyon::Game, "halcyon.templates::Game")

namespace halcyon {

Game::Game(CoreContext context) {
    auto& core = Core::getInstance();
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
    if (Core::exists()) {
        Core::getInstance().forgetGame(*this);
    }
}

} // namespace halcyon
