#pragma once

#include "framework/Core.hpp"
#include "framework/controllers/EventAdapter.hpp"
#include "framework/utils/Object.hpp"

#include <memory>

namespace halcyon {

// Base of the application object: starts the framework and declares the hooks that
// the rest of the program raises through Core::game(). Every hook does nothing here.
class Game : public Object {
public:
    explicit Game(CoreContext context);
    ~Game() override;

    virtual void onPause() {}
    virtual void onResume() {}
    virtual void onRestart() {}
    virtual void onBackButton() {}
    virtual void onApplicationDidEnterInForeground(const Event&) {}
    virtual void onApplicationDidEnterInBackground(const Event&) {}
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
