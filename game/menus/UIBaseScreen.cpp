/*
 * Gives a menu screen its shared overlays and routes the taps on them. The constructor finds or
 * creates the top bar and registers its elements with the screen's selection controller;
 * addBottomBar() does likewise for the tabs. activate() connects the controller's callbacks, after
 * which press, release and select each sort an element into tab, free-coins button or other. The
 * bars are held by the stage controller as well as by the screen, so successive screens work on
 * the same objects and must refresh what an earlier one left behind.
 */
#include "game/menus/UIBaseScreen.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/NavigationController.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "framework/utils/Snippets.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/menus/CurrencyInfoDialog.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/menus/SimpleTopBar.hpp"
#include "game/sound/Store.hpp"
#include "platform/display/Stage.hpp"

#include <algorithm>

HALCYON_REGISTER_CLASS(keyrush::UIBaseScreen, "keyrush.display.screens.generics::UIBaseScreen")

namespace keyrush {

namespace {
using halcyon::StageUIController;

void installBackground() {
    auto& overlays = StageUIController::getInstance();
    const auto type = halcyon::ClassRegistry::instance().classFromName(UIBaseScreen::ANIMATED_BACKGROUND);
    // A background of the right class stays in place, so going from one menu screen to the next
    // does not replace it. While the class is not registered, nothing is added.
    if (!type || overlays.getBackgroundClass() == *type) {
        return;
    }
    if (auto background = halcyon::ClassRegistry::instance().create<platform::DisplayObject>(*type)) {
        overlays.addBackground(background);
    }
}

// The overlay of exactly that class, if one is shown.
std::shared_ptr<TopBar> shownTopBar(std::type_index type) {
    for (const auto& component : StageUIController::getInstance().components()) {
        // Compares the exact dynamic type: when TopBar itself is asked for, a SimpleTopBar does
        // not match, although the cast alone would accept it.
        if (std::type_index(typeid(*component)) == type) {
            return std::dynamic_pointer_cast<TopBar>(component);
        }
    }
    return nullptr;
}

// Never returns null: a name that yields no bar is logged where Core exists and answered with a
// SimpleTopBar.
std::shared_ptr<TopBar> makeTopBar(std::string_view name) {
    if (auto bar = halcyon::Snippets::getNewClassInstanceFromClassName<TopBar>(name)) {
        return bar;
    }
    if (halcyon::Core::exists()) {
        halcyon::Core::getInstance().print("[UIBaseScreen] Unknown top bar \"" + std::string(name) +
                                           "\", using " + std::string(UIBaseScreen::DEFAULT_TOP_BAR));
    }
    // Made directly, not by name: this also keeps the default bar (and its registration) in
    // every program that has menu screens.
    return std::make_shared<SimpleTopBar>();
}
} // namespace

UIBaseScreen::UIBaseScreen() {
    installBackground();

    const std::string& name = AppData::getInstance().topBarClassName;
    auto type = halcyon::ClassRegistry::instance().classFromName(name);
    // An unknown name leaves topBar null here, which leads to the fallback below.
    if (type) {
        topBar = shownTopBar(*type);
    }
    if (!topBar) {
        auto made = makeTopBar(name);
        // Searches again by the class actually made, which can differ from the configured one. If
        // the name is unknown and a SimpleTopBar is already shown from an earlier screen, that one
        // is reused and the new one is dropped, so the bars do not pile up.
        topBar = shownTopBar(typeid(*made));
        if (!topBar) {
            topBar = made;
            StageUIController::getInstance().addComponent(topBar);
        }
    }
    // A reused bar may still carry the values of the previous screen, so it is refreshed as well.
    topBar->updateAllValues(false);

    uiSelectionController = std::make_shared<halcyon::UISelectionController>();
    // The controller belongs to this screen alone, so the shared bar's elements are registered
    // anew for each screen.
    for (const auto& element : topBar->getButtonList()) {
        uiSelectionController->append(element);
    }
}

// Takes over a tab bar that is still shown from an earlier screen. Screens that never call this
// keep bottomBar null, a case tabOf() allows for.
void UIBaseScreen::addBottomBar() {
    auto& overlays = StageUIController::getInstance();
    bottomBar = overlays.findComponentByClass<BottomBar>();
    if (!bottomBar) {
        bottomBar = std::make_shared<BottomBar>();
        overlays.addComponent(bottomBar);
    }
    for (const auto& tab : bottomBar->tabs) {
        uiSelectionController->append(tab);
    }
}

// activate() uses shared_from_this(), which needs a shared_ptr to own the screen already, so this
// work cannot move into the constructor.
void UIBaseScreen::onEnter() {
    activate();
}

void UIBaseScreen::activate() {
    Screen::activate();
    auto self = std::static_pointer_cast<UIBaseScreen>(shared_from_this());
    // The screen owns the controller and the controller holds these callbacks. A strong pointer in
    // them would close a cycle and keep the screen alive.
    std::weak_ptr<UIBaseScreen> weak = self;
    uiSelectionController->onPress = [weak](const Element& e) {
        if (auto s = weak.lock()) {
            s->onButtonPress(e);
        }
    };
    uiSelectionController->onRelease = [weak](const Element& e) {
        if (auto s = weak.lock()) {
            s->onButtonRelease(e);
        }
    };
    uiSelectionController->onSelect = [weak](const Element& e) {
        if (auto s = weak.lock()) {
            s->onButtonSelect(e);
        }
    };
    // Where the pointer went down or up, for the tab rule of very tall screens; subscribed
    // before the controller so it is known when the controller acts.
    if (const auto& stage = halcyon::Core::getInstance().stage()) {
        auto& events = halcyon::EventManager::getInstance();
        const auto cb = halcyon::EventCallback::bind(self, &UIBaseScreen::onPointer);
        events.addEventListener(stage, halcyon::Event::MOUSE_DOWN, cb, self);
        events.addEventListener(stage, halcyon::Event::MOUSE_UP, cb, self);
    }
    uiSelectionController->activate(self);
}

void UIBaseScreen::deactivate() {
    Screen::deactivate();
    auto self = std::static_pointer_cast<UIBaseScreen>(shared_from_this());
    uiSelectionController->deactivate(self);
    if (const auto& stage = halcyon::Core::getInstance().stage()) {
        auto& events = halcyon::EventManager::getInstance();
        // Names the same object and method as the binding in activate(); the two places have to
        // stay in step for the pointer listeners to be removed.
        const auto cb = halcyon::EventCallback::bind(self, &UIBaseScreen::onPointer);
        events.removeEventListener(stage, halcyon::Event::MOUSE_DOWN, cb);
        events.removeEventListener(stage, halcyon::Event::MOUSE_UP, cb);
    }
}

void UIBaseScreen::onPointer(halcyon::Event& event) {
    lastPointerY_ = event.stageY;
}

// Identifies a tab by object identity. Null means the element is something else, or that this
// screen has no tab bar.
std::shared_ptr<BottomBarTab> UIBaseScreen::tabOf(const Element& element) const {
    if (!bottomBar) {
        return nullptr;
    }
    for (const auto& tab : bottomBar->tabs) {
        if (tab == element) {
            return tab;
        }
    }
    return nullptr;
}

bool UIBaseScreen::isTopBarElement(const Element& element) const {
    const auto list = topBar->getButtonList();
    return std::find(list.begin(), list.end(), element) != list.end();
}

bool UIBaseScreen::ignoresTabTap() const {
    // Both conditions must hold. With an offset height of 40, a pointer at y = 1060 is refused
    // while one at exactly 1054 still counts; with no offset height no row is refused.
    return halcyon::ViewPort::getInstance().getOffsetHeight() > 0.0 && lastPointerY_ > TAB_TAP_LIMIT_Y;
}

void UIBaseScreen::onButtonPress(const Element& element) {
    if (auto tab = tabOf(element)) {
        // The bar's target tab is left alone here and in onButtonRelease(), so a tap on it does
        // not disturb its look.
        if (!ignoresTabTap() && tab != bottomBar->targetTab) {
            tab->gotoAndStop(BottomBarTab::LOOK_CURRENT);
        }
        return;
    }
    // Matches part of the name, so a derived screen's own button with "Free" in its name comes
    // here too and needs a pressed picture at look 2.
    if (element->name().find("Free") != std::string::npos) {
        if (auto* clip = dynamic_cast<platform::Clip*>(element.get())) {
            clip->gotoAndStop(2);
        }
        return;
    }
    halcyon::UISelectionController::standardPress(*element, 0.1);
}

void UIBaseScreen::onButtonRelease(const Element& element) {
    if (auto tab = tabOf(element)) {
        // The pointer row is not checked here, unlike on press: a tab lit by a press goes back to
        // normal even if the pointer has since moved below the limit.
        if (tab != bottomBar->targetTab) {
            tab->gotoAndStop(BottomBarTab::LOOK_NORMAL);
        }
        return;
    }
    if (element->name().find("Free") != std::string::npos) {
        // A tap that found no video left disables the button; the release keeps that look.
        auto* button = dynamic_cast<FreeCoinsButton*>(element.get());
        // A "Free" element of another class has no active state to respect and simply returns to
        // look 1.
        if (button == nullptr || button->isActive()) {
            if (auto* clip = dynamic_cast<platform::Clip*>(element.get())) {
                clip->gotoAndStop(1);
            }
        }
        return;
    }
    halcyon::UISelectionController::standardRelease(*element);
}

// Acts only on elements of the two bars. A derived screen handles its own buttons in an override
// and must pass the others on to this method, or tabs and balances stop responding.
void UIBaseScreen::onButtonSelect(const Element& element) {
    if (auto tab = tabOf(element)) {
        if (ignoresTabTap() || tab == bottomBar->targetTab) {
            return;
        }
        // Resolved before the note is played, so a tab whose screen class cannot be found stays
        // silent and changes nothing.
        auto screen = BottomBar::screenClassOf(tab->screenClassName);
        if (!screen) {
            return;
        }
        MenuBarLinks::getInstance().playMenuNote();
        halcyon::NavigationController::getInstance().switchScreen(*screen);
        return;
    }
    if (!isTopBarElement(element)) {
        return;
    }
    MenuBarLinks::getInstance().playMenuNote();
    const std::string& name = element->name();
    // These names come from SimpleTopBar's constructor. Renaming an item there would still
    // compile, but its tap would then play the note and open nothing.
    if (name == "starItem" || name == "coinItem" || name == "noteItem") {
        openCurrencyInfo(name);
    } else if (name == "btnFreeCoins") {
        offerFreeCoins();
    }
}

// Any name but the first two counts as notes, so the caller has to filter, as onButtonSelect()
// does.
void UIBaseScreen::openCurrencyInfo(const std::string& name) {
    auto dialog = std::make_shared<CurrencyInfoDialog>();
    if (name == "starItem") {
        dialog->setAsStarInfoDialog();
    } else if (name == "coinItem") {
        dialog->setAsCoinInfoDialog();
    } else {
        dialog->setAsNoteInfoDialog();
    }
    StageUIController::getInstance().addComponent(dialog);
}

void UIBaseScreen::offerFreeCoins() {
    auto& ads = halcyon::AdManager::getInstance();
    // Set ahead of the availability query, and still in force when the dialog's callback shows the
    // video, unless other code changes it meanwhile.
    ads.videoAdLocation = AdLocations::FREE_BUTTON;
    // Asked again at the tap because the button's look dates from the last refresh and the video
    // or the allowance may be gone since. The refresh in this branch brings the button up to date.
    if (!ads.hasCachedRewardedVideo() || Store::getInstance().videoWatchesAllowed() <= 0) {
        topBar->updateAllValues(false);
        return;
    }
    const auto& config = AppData::getInstance();
    const std::string message = "Watch a video to get <font color='" + config.specialColorHighlight + "'>" +
                                std::to_string(config.coinsPerVideo) + "</font>\nfree coins?";
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    dialog->setup("Bonus", message, std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_VIDEO)
        ->setCallbacks([] { halcyon::AdManager::getInstance().showRewardedVideo(); });
    StageUIController::getInstance().addComponent(dialog);
}

void UIBaseScreen::updateTopBarOfCurrentScreen(bool animate) {
    if (!halcyon::NavigationController::exists()) {
        return;
    }
    auto screen =
        std::dynamic_pointer_cast<UIBaseScreen>(halcyon::NavigationController::getInstance().currentScreen());
    // A current screen that is not a menu screen fails the cast and is skipped, so callers need
    // not know what is showing.
    if (screen && screen->topBar) {
        screen->topBar->updateAllValues(animate);
    }
}

platform::Rect UIBaseScreen::listWindow(double bottomMargin) {
    // The last value is a height measured from the raised top. With an extra height of 50 and a
    // margin of 100, the window starts at -50 and is originalY - 50 high, so it ends at originalY
    // - 100.
    const double extra = halcyon::ViewPort::getInstance().getExtraHeight();
    return {0.0, -extra, static_cast<double>(halcyon::ViewPort::originalX),
            halcyon::ViewPort::originalY + extra - bottomMargin};
}

// Takes the bars off the overlays only; a screen that still holds topBar or bottomBar keeps those
// objects alive.
void UIBaseScreen::removeMenuBars() {
    auto& overlays = StageUIController::getInstance();
    overlays.removeComponentByClass<TopBar>();
    overlays.removeComponentByClass<BottomBar>();
}

} // namespace keyrush
