#pragma once

#include "framework/controllers/EventAdapter.hpp"
#include "framework/display/Relayout.hpp"
#include "platform/display/Clip.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halcyon {

class Shadow;

// Base of the pop-up windows. Construction starts the entry animation (up from 200 units
// below, fading in over 0.2 s); activate() runs when it ends, so a dialog takes no taps
// while it enters. Show one with StageUIController::addComponent, which puts its shadow
// beneath it.
class Dialog : public platform::Clip, public Relayout {
public:
    static constexpr double ENTRY_TIME = 0.2;
    static constexpr double ENTRY_DISTANCE = 200.0;

    Dialog();

    // Starts the entry animation; StageUIController calls it when the dialog is shown.
    void startEntry();
    // Takes taps, and keys as desktop players expect: Enter or Space press the default button,
    // Escape the other.
    virtual void activate();
    // Closes: drops everything registered for this dialog's class and removes it with its shadow.
    virtual void dispose();
    // After every subscription and animation has been dropped (a game opening), a dialog still
    // shown ends its entry and takes taps and keys again.
    void resumeInput();
    // Moves to its resting place for the viewport as it is now (an entry under way ends there).
    void relayout() override;

    std::shared_ptr<Shadow> shadow; // filled by StageUIController
    bool isActive = false;

protected:
    [[nodiscard]] double restingY() const { return restingY_; }
    virtual void pressDefaultButton() {}
    virtual void pressOtherButton() {}
    void onKeyDown(Event& event);
    // Hears `type` on the dialog itself for as long as it lives, once however often asked.
    void listenOnSelf(const char* type, void (Dialog::*handler)(Event&));

private:
    [[nodiscard]] static double restingPlace();
    std::vector<std::pair<std::string, platform::Listener>> heard_;
    double restingY_ = 0.0;
    bool entryStarted_ = false;
};

} // namespace halcyon
