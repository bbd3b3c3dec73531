#pragma once

#include "framework/Core.hpp"
#include "framework/controllers/EventAdapter.hpp"
#include "platform/display/Container.hpp"

#include <memory>

namespace halcyon {

// Base of the application object, the container that holds the current screen. Its
// constructor starts the framework; the hooks, raised by the rest of the program through
// Core::game(), do nothing here.
class Game : public platform::Container {
public:
    explicit Game(CoreContext context);
    ~Game() override;

    virtual void onPause() {}
    virtual void onResume() {}
    virtual void onRestart() {}
    virtual void onBackButton() {}
    virtual void onApplicationDidEnterInForeground(Event&) {}
    virtual void onApplicationDidEnterInBackground(Event&) {}
    virtual void onRewardedVideoDidShow() {}
    virtual void onRewardedVideoDidCancel() {}
    virtual void onRewardedVideoDidFinish() {}
    virtual void onServerDateGot() {}
    virtual void onServerDateError() {}
    virtual void onSignIn() {}
    virtual void onNativeSoundLoadProgress(int /*percent*/) {}

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace halcyon
