#pragma once

#include "framework/Core.hpp"
#include "framework/controllers/EventAdapter.hpp"
#include "platform/display/Container.hpp"

#include <memory>

namespace halcyon {

class Screen;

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

protected:
    // Building blocks of the application object's hooks and of opening a game.
    // The current screen as T (T or a class derived from it), or null.
    template <class T> [[nodiscard]] static std::shared_ptr<T> currentScreenAs() {
        return std::dynamic_pointer_cast<T>(currentScreen());
    }
    [[nodiscard]] static std::shared_ptr<Screen> currentScreen();
    static void playButtonSound();
    // The framework half of opening a game, each a step of its own so the game can put its
    // bars' removal between them: the background layer; every subscription and frame task;
    // every running value animation; the loading dialog.
    static void removeBackgroundLayer();
    static void removeAllSubscriptions();
    static void stopAllAnimations();
    static void removeLoadingDialog();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Held weakly: at exit the game may go while the Core is being destroyed, or after it.
    std::weak_ptr<Core> core_;
};

} // namespace halcyon
