/*
 * Runs the bonus wheel screen as a small state machine driven by the server date. Entering calls
 * setup, which asks for the date; the answer opens the wheel, starts a countdown or reports no
 * connection. A tap draws the segment and starts the turn, and the wheel calls back into
 * onWheelSpin, which pays the prize, stamps the spin and may offer an extra one. The state decides
 * which late answers are ignored, and the wheel's option data and randOption together say what is
 * paid.
 */
#include "game/bonus/BonusScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/ServerDate.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/Notifications.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/tweens/Animations.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Countdown.hpp"
#include "framework/utils/Snippets.hpp"
#include "framework/utils/TimeSpan.hpp"
#include "game/appdata/AppData.hpp"
#include "game/bonus/BonusArt.hpp"
#include "game/bonus/BonusInfoBox.hpp"
#include "game/bonus/BonusItem.hpp"
#include "game/bonus/BonusWheel.hpp"
#include "game/bonus/WheelDraw.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/progress/PersistentData.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Container.hpp"
#include "platform/display/TextLabel.hpp"
#include "platform/time/Random.hpp"

#include <random>

HALCYON_REGISTER_CREATABLE_CLASS(keyrush::BonusScreen, halcyon::Screen,
                                 "keyrush.display.screens.menus::BonusScreen")

namespace keyrush {

using Anim = halcyon::Animations;

namespace {

BonusEnvironment* environmentOfGame() {
    if (!halcyon::Core::exists()) {
        return nullptr;
    }
    // Gives null when the game object does not implement BonusEnvironment, and the constructor
    // then falls back to QuietBonus.
    return dynamic_cast<BonusEnvironment*>(halcyon::Core::getInstance().game());
}

// A screen made outside the application (tools, tests without one) draws from its own source.
class QuietBonus : public BonusEnvironment {
public:
    double nextWheelDraw() override { return random_.nextDouble(); }

private:
    platform::Random random_{std::random_device{}()};
};

constexpr double WHEEL_X = 384.0;
constexpr double INFO_BOX_Y = 830.0;
constexpr double EXTRA_SPIN_SIZE = 150.0;

std::string upper(const std::string& text) {
    return halcyon::AlertDialog::toUpper(text);
}

} // namespace

BonusScreen::BonusScreen()
    : env_(environmentOfGame()) {
    if (env_ == nullptr) {
        // ownEnvironment_ keeps the fallback alive as long as the screen, since env_ is a plain
        // pointer. An environment handed to the other constructor is not owned and has to outlive
        // the screen.
        ownEnvironment_ = std::make_unique<QuietBonus>();
        env_ = ownEnvironment_.get();
    }
    build();
}

BonusScreen::BonusScreen(BonusEnvironment& environment)
    : env_(&environment) {
    build();
}

BonusScreen::~BonusScreen() {
    stopCountdown();
}

void BonusScreen::build() {
    addBottomBar();
    bottomBar->setTargetTab(bottomBar->bonusButton);

    wheel = std::make_shared<BonusWheel>();
    wheel->setName("wheel");
    auto& progress = PersistentData::getInstance();
    // The saved progress shapes the options: whether a locked bonus song is left, how many spins
    // were made, and whether this one is an extra spin. They are drawn once, when the screen is
    // built.
    const WheelDraw::SpinRecord record{progress.getBonusLockedSong() != nullptr, progress.totalWheelSpins(),
                                       progress.isCurrentSpinExtra()};
    wheel->setOptions(WheelDraw::build(record, [this] { return env_->nextWheelDraw(); }));
    addChild(wheel);

    infoBox = std::make_shared<BonusInfoBox>();
    infoBox->setName("infoBox");
    addChild(infoBox);

    extraSpinButton = std::make_shared<platform::Container>();
    extraSpinButton->setName("extraSpinButton");
    auto art = std::make_shared<platform::Bitmap>("keyrush.display.ui.BonusExtraSpinButton");
    art->setPosition(-EXTRA_SPIN_SIZE / 2.0, -EXTRA_SPIN_SIZE / 2.0);
    extraSpinButton->addChild(art);
    auto text = std::make_shared<platform::TextLabel>(
        platform::TextStyle::boldCentred(BonusArt::DISPLAY_FACE, 21.0, BonusArt::WHITE, 120.0),
        "EXTRA\nSPIN");
    text->setPosition(-60.0, -8.0);
    extraSpinButton->addChild(text);
    extraSpinButton->setMouseChildren(false);
    extraSpinButton->setVisible(false);
    addChild(extraSpinButton);

    layout();
    // The inner disc is registered rather than the whole BonusWheel, and onButtonSelect compares
    // against that same object.
    uiSelectionController->append(wheel->wheel);
    uiSelectionController->append(extraSpinButton);

    state_ = State::Loading;
    wheel->setAlpha(DIMMED_ALPHA);
    infoBox->showFrame(BonusInfoBox::FRAME_TIMER_WITH_MESSAGE, LOADING);
}

void BonusScreen::layout() {
    placeWheel();
    infoBoxY_ = INFO_BOX_Y;
    infoBox->setPosition(WHEEL_X, infoBoxY_);
}

void BonusScreen::relayout() {
    // Only the wheel and its button move. The info box may be in the middle of a slide measured
    // from infoBoxY_, so its position is left alone.
    placeWheel();
}

void BonusScreen::placeWheel() {
    // The wheel takes the middle of what shows between the top bar and the info box, so taller
    // screens get it lower in their extra height rather than under the top bar.
    const double top = halcyon::ViewPort::getInstance().getScreenTop() + TopBar::BAR_HEIGHT;
    // The lower limit is the info box's top edge less a gap of 16: 830 - 65 - 16 = 749.
    const double bottom = INFO_BOX_Y - BonusInfoBox::HEIGHT / 2.0 - 16.0;
    // The middle is used unless the frame would then reach below the limit. With top at 100 the
    // middle is 424.5, and a frame radius above 324.5 pushes the wheel up instead.
    const double centre = std::min((top + bottom) / 2.0, bottom - BonusWheel::FRAME_RADIUS);
    wheel->setPosition(WHEEL_X, centre);
    extraSpinButton->setPosition(WHEEL_X, centre);
}

void BonusScreen::onEnter() {
    UIBaseScreen::onEnter();
    setup();
}

void BonusScreen::setup() {
    // A running countdown writes into the same message label that is about to show the loading
    // text, so it is stopped first.
    stopCountdown();
    // This is the way out of Paid: onDateGot and onDateError ignore answers in that state, so
    // another spin needs setup to run before the date is judged again.
    state_ = State::Loading;
    canSpin = false;
    wheel->setAlpha(DIMMED_ALPHA);
    infoBox->setAlpha(1.0);
    infoBox->showFrame(BonusInfoBox::FRAME_TIMER_WITH_MESSAGE, LOADING);
    halcyon::ServerDate::getInstance().fetch();
}

void BonusScreen::onDateGot() {
    if (state_ == State::Spinning || state_ == State::Paid) {
        return; // a date answer never undoes a spin in progress or its prize
    }
    const auto trusted = halcyon::ServerDate::getInstance().dateMilliseconds();
    if (!trusted) {
        showNoConnection();
        return;
    }
    // An answer can arrive while an earlier countdown still runs. Stopping it here keeps two
    // countdowns from sharing the label.
    stopCountdown();
    auto& progress = PersistentData::getInstance();
    infoBox->setAlpha(1.0);
    if (progress.isWheelBonusAvailable(trusted)) {
        state_ = State::Ready;
        canSpin = true;
        wheel->setAlpha(1.0);
        infoBox->showFrame(BonusInfoBox::FRAME_HOW_TO, HOW_TO);
        return;
    }
    state_ = State::Waiting;
    canSpin = false;
    wheel->setAlpha(DIMMED_ALPHA);
    // The dots hold the place until the countdown writes its time into the message.
    infoBox->showFrame(BonusInfoBox::FRAME_TIMER, "...");
    const auto remaining = progress.getWheelBonusRemainingMs(trusted).value_or(0);
    // The screen owns the countdown, so a strong pointer in its callback would keep both alive for
    // good. shared_from_this also means the screen must already be held by a shared_ptr, which
    // rules out calling this from the constructor.
    std::weak_ptr<BonusScreen> weak = std::static_pointer_cast<BonusScreen>(shared_from_this());
    countdown = std::make_shared<halcyon::Countdown>(
        infoBox->message, halcyon::TimeSpan(static_cast<double>(remaining)), [weak] {
            if (auto screen = weak.lock()) {
                screen->onCountdownEnd();
            }
        });
    countdown->start();
}

void BonusScreen::onDateError() {
    if (state_ == State::Spinning || state_ == State::Paid) {
        return;
    }
    showNoConnection();
}

void BonusScreen::showNoConnection() {
    stopCountdown();
    state_ = State::NoConnection;
    canSpin = false;
    wheel->setAlpha(DIMMED_ALPHA);
    infoBox->showFrame(BonusInfoBox::FRAME_TIMER_WITH_MESSAGE, NO_CONNECTION);
    infoBox->setAlpha(NO_CONNECTION_ALPHA);
}

void BonusScreen::onCountdownEnd() {
    // The end of the countdown does not open the wheel by itself. The date is fetched again and
    // onDateGot decides.
    setup();
}

void BonusScreen::stopCountdown() {
    if (countdown) {
        countdown->stop();
        countdown.reset();
    }
}

void BonusScreen::onButtonSelect(const Element& element) {
    if (element == wheel->wheel) {
        // Both the flag and the how-to look are required. A tap at another time is swallowed here
        // and does not reach the base class.
        if (canSpin && infoBox->frame() == BonusInfoBox::FRAME_HOW_TO) {
            spin();
        }
        return;
    }
    if (element == extraSpinButton) {
        if (extraSpinButton->visible()) {
            offerExtraSpin();
        }
        return;
    }
    UIBaseScreen::onButtonSelect(element);
}

void BonusScreen::spin() {
    // Navigation stays locked until onWheelSpin has paid, so the player cannot leave through the
    // bottom bar with a prize still due.
    bottomBar->setNavigationLocked(true);
    play(UISounds::BUTTON_CLICK);
    play(UISounds::WHEEL);
    canSpin = false;
    state_ = State::Spinning;
    // Brings the held date up to now (answers are not heard while spinning), so the spin is
    // stamped with when it happened rather than with when the screen was entered.
    halcyon::ServerDate::getInstance().fetch(false);
    // The result is fixed before the disc moves; the animation only turns to the chosen segment.
    randOption = WheelDraw::choose([this] { return env_->nextWheelDraw(); });
    std::weak_ptr<BonusScreen> weak = std::static_pointer_cast<BonusScreen>(shared_from_this());
    wheel->onWheelSpin = [weak] {
        if (auto screen = weak.lock()) {
            screen->onWheelSpin();
        }
    };
    wheel->rotateToTarget(randOption);
    // Slides the box from 830 down to 1330 during the turn. onWheelSpin brings it back with the
    // prize.
    Anim::engine().to<platform::DisplayObject>(infoBox, INFO_SLIDE_TIME,
                                               {{Anim::y(), infoBoxY_ + INFO_SLIDE}});
}

void BonusScreen::onWheelSpin() {
    // The prize is paid only from Spinning, and the state changes at once, so a second call pays
    // nothing.
    if (state_ != State::Spinning) {
        return;
    }
    state_ = State::Paid;
    Anim::engine().to<platform::DisplayObject>(infoBox, INFO_SLIDE_TIME, {{Anim::y(), infoBoxY_}});
    play(UISounds::CUSTOMIZED_BONUS);
    const WheelOption& option = wheel->optionData.at(static_cast<std::size_t>(randOption));
    infoBox->showFrame(BonusInfoBox::FRAME_REWARD, "");
    infoBox->icon->gotoAndStop(option.pictureFrame());
    // The message names the prize, so the icon's own label stays empty. That is why the look is
    // set directly instead of through BonusItem::show, which would write the value.
    infoBox->icon->label->setText("");
    double sizeOffset = 0.0;
    const std::string message = pay(option, sizeOffset);
    infoBox->setMessage(message);
    // This has to follow showFrame, which sets the offset back to zero. It is 0 for coins and
    // notes and -5 for a song, giving a text size of 23 instead of 28.
    infoBox->setMessageSizeOffset(sizeOffset);
    updateTopBarOfCurrentScreen(true);

    auto& progress = PersistentData::getInstance();
    progress.setLastWheelSpinDate(
        halcyon::ServerDate::millisecondsOf(halcyon::ServerDate::getInstance().clone()));
    const auto& config = AppData::getInstance();
    // The interval is kept in milliseconds and scheduled in seconds: 3600000 becomes 3600.
    halcyon::Notifications::getInstance().schedule(AppData::NOTIFICATION_ID_WHEEL,
                                                   config.wheelIntervalInMilliseconds / 1000.0,
                                                   WHEEL_NOTIFICATION, config.gameName, true);
    bottomBar->setBonusEnabled(false);
    bottomBar->setNavigationLocked(false);
    progress.setTotalWheelSpins(progress.totalWheelSpins() + 1);
    // An extra spin never leads to another: it takes the else branch, which clears the flag so
    // that the next spin counts as a normal one.
    if (halcyon::AdManager::getInstance().hasCachedRewardedVideo() && !progress.isCurrentSpinExtra()) {
        showExtraSpinButton();
    } else {
        progress.setIsCurrentSpinExtra(false);
    }
    // The option reported is the one on the wheel. If pay replaced a song with the segment's own
    // prize, only the message tells so.
    env_->onWheelPaid(randOption, option, message);
}

std::string BonusScreen::pay(const WheelOption& option, double& sizeOffset) {
    auto& progress = PersistentData::getInstance();
    WheelOption prize = option;
    if (prize.kind == WheelOption::Kind::Song) {
        // The locked song is looked up again at payment, because the options were built earlier
        // and it may have been unlocked since.
        if (const auto status = progress.getBonusLockedSong()) {
            std::string text = "You've unlocked: " + status->songName;
            if (status->instrumentId) {
                if (const auto instrument =
                        AppData::getInstance().findInstrumentById(*status->instrumentId)) {
                    text += " (" + instrument->name + ")";
                }
            }
            // A song without an instrument is unlocked with an empty instrument id.
            progress.unlockSong(status->songName, status->instrumentId.value_or(""));
            sizeOffset = SONG_MESSAGE_SIZE_OFFSET;
            return upper(text);
        }
        // The song went some other way since the wheel was built: the segment's own prize is paid.
        prize = WHEEL_OPTION_TABLE.at(static_cast<std::size_t>(randOption));
        infoBox->icon->gotoAndStop(prize.pictureFrame());
    }
    if (prize.kind == WheelOption::Kind::Coins) {
        progress.earnCoins(prize.value);
        return upper("You've just unlocked a new prize: " + std::to_string(prize.value) + " coins!");
    }
    progress.earnNotes(prize.value);
    return upper("You've just unlocked a new prize: " + std::to_string(prize.value) + " notes!");
}

void BonusScreen::showExtraSpinButton() {
    extraSpinButton->setVisible(true);
    extraSpinButton->setAlpha(0.0);
    // The pulse may have been stopped at any size between 1.0 and 1.1, so the scale is set back
    // before it starts anew.
    extraSpinButton->setScale(1.0);
    std::weak_ptr<platform::Container> weak = extraSpinButton;
    Anim::engine().to<platform::DisplayObject>(
        extraSpinButton, EXTRA_FADE_TIME, {{Anim::alpha(), 1.0}},
        platform::TweenOptions{.delay = EXTRA_FADE_TIME, .onComplete = [weak] {
                                   if (auto button = weak.lock()) {
                                       Anim::engine().to<platform::DisplayObject>(
                                           button, EXTRA_PULSE_TIME,
                                           {{Anim::scaleX(), 1.0 + EXTRA_PULSE},
                                            {Anim::scaleY(), 1.0 + EXTRA_PULSE}},
                                           platform::TweenOptions{.ease = platform::Ease::SineInOut,
                                                                  .repeat = platform::TweenOptions::kForever,
                                                                  .yoyo = true});
                                   }
                               }});
}

void BonusScreen::hideExtraSpinButton() {
    Anim::stop(extraSpinButton);
    extraSpinButton->setVisible(false);
}

void BonusScreen::offerExtraSpin() {
    auto& ads = halcyon::AdManager::getInstance();
    ads.videoAdLocation = AdLocations::BONUS_WHEEL;
    Anim::engine().to<platform::DisplayObject>(
        extraSpinButton, EXTRA_TURN_TIME, {{platform::prop::rotation<platform::DisplayObject>(), 360.0}},
        platform::TweenOptions{.onComplete = [weak = std::weak_ptr<platform::Container>(extraSpinButton)] {
            if (auto button = weak.lock()) {
                // Returns to 0 after the full turn, which looks the same. Left at 360, the next
                // tap would have nothing to animate.
                button->setRotation(0.0);
            }
        }});
    // The cached video may be gone since the button appeared. The button still turns as an answer
    // to the tap, but no dialog opens.
    if (!ads.hasCachedRewardedVideo()) {
        return;
    }
    if (MenuBarLinks::getInstance().playMenuNote) {
        MenuBarLinks::getInstance().playMenuNote();
    }
    const std::string message = "Watch a video to get an\n<font color='" +
                                AppData::getInstance().specialColorHighlight + "'>extra spin?</font>\n";
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    dialog->setup("Bonus", message, std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_VIDEO)
        ->setCallbacks([] { halcyon::AdManager::getInstance().showRewardedVideo(); });
    halcyon::StageUIController::getInstance().addComponent(dialog);
}

void BonusScreen::play(const char* sound) {
    // Without an application object there are no sound effects to play through, so the call does
    // nothing.
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().soundEffects().play(sound);
    }
}

} // namespace keyrush
