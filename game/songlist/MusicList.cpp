/*
 * Lists the songs in a fixed set of reused rows and acts on taps on their buttons. setup turns the
 * saved song statuses into facts_, and onItemDidSet fills a slot from the entry its id points at.
 * A tap reaches _onSelect, which uses the same id to either start an unlocked song through
 * chooseSong or send a locked one to unlockByPrice, where it is unlocked, offered for a video or
 * explained. The scroll place is kept both in a shared holder and in the saved data.
 */
#include "game/songlist/MusicList.hpp"

#include "framework/Core.hpp"
#include "framework/controllers/EventManager.hpp"
#include "framework/controllers/StageUIController.hpp"
#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/display/ui/AlertIcon.hpp"
#include "framework/natives/ads/AdManager.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/AdLocations.hpp"
#include "game/config/UISounds.hpp"
#include "game/menus/MenuBarLinks.hpp"
#include "game/menus/UIBaseScreen.hpp"
#include "game/music/Song.hpp"
#include "game/progress/PersistentData.hpp"
#include "game/progress/SongStatus.hpp"
#include "game/results/ResultsEnvironment.hpp"
#include "game/sound/Store.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <nlohmann/json.hpp>

#include <string>

HALCYON_REGISTER_CLASS(keyrush::MusicList, "keyrush.display.ui.music::MusicList")

namespace keyrush {

namespace {
constexpr double kPressScale = 0.85;

void playSound(const char* path) {
    halcyon::Core::getInstance().soundEffects().play(path);
}

std::string highlighted(const std::string& colour, const std::string& text) {
    return "<font color='" + colour + "'>" + text + "</font>";
}

void alert(const std::string& title, const std::string& message, bool withIcon) {
    auto dialog = std::make_shared<halcyon::AlertDialog>();
    if (withIcon) {
        dialog->setup(title, message, std::make_shared<halcyon::AlertIcon>(),
                      halcyon::AlertIcon::TYPE_EXCLAMATION_MARK);
    } else {
        dialog->setup(title, message);
    }
    halcyon::StageUIController::getInstance().addComponent(dialog);
}
} // namespace

MusicList::MusicList()
    : cache_(std::make_shared<TextPictureCache>()) {
    // The named members and items_ point at the same row objects, so a change made through one is
    // seen through the other.
    std::shared_ptr<MusicListItem>* named[SLOTS] = {&item0, &item1, &item2, &item3, &item4,
                                                    &item5, &item6, &item7, &item8};
    for (int i = 0; i < SLOTS; ++i) {
        auto row = std::make_shared<MusicListItem>(cache_);
        row->setName("item" + std::to_string(i));
        row->setY(ROWS_TOP + MusicListItem::PITCH * i);
        addChild(row);
        items_[static_cast<std::size_t>(i)] = row;
        *named[i] = row;
    }
}

void MusicList::setup() {
    arrayfiedSongStatuses = PersistentData::getInstance().getArrayfiedSongStatuses();
    // Entry i of facts_ describes entry i of arrayfiedSongStatuses. Clearing first lets setup run
    // again without doubling the list.
    facts_.clear();
    facts_.reserve(arrayfiedSongStatuses.size());
    for (const auto& status : arrayfiedSongStatuses) {
        facts_.push_back(MusicRowFacts::of(status));
    }
    // Asks for one row more than there are songs. With 40 songs the ids 0 to 39 have facts, and id
    // 40 falls past the end and is shown idle.
    init(static_cast<int>(arrayfiedSongStatuses.size()) + 1);
    addSelectable("button");
}

// Gives null when the row is in no visible slot, so callers must check the result.
std::shared_ptr<MusicListItem> MusicList::slotShowing(int row) const {
    for (int i = 0; i < SLOTS; ++i) {
        if (slotId(i) == row && items_[static_cast<std::size_t>(i)]->visible()) {
            return items_[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

void MusicList::onItemDidSet(int slot, int id) {
    auto& row = *items_.at(static_cast<std::size_t>(slot));
    // The id is stored even for an idle row, which lets _onSelect recognise it as out of range and
    // ignore the tap.
    row.id = id;
    if (id >= 0 && static_cast<std::size_t>(id) < facts_.size()) {
        row.setSong(facts_[static_cast<std::size_t>(id)]);
    } else {
        row.setIdle();
    }
}

// Works from the original scale, not the current one, so two presses in a row do not shrink the
// button twice: 2.5 * 0.85 = 2.125 each time. Elements that are not a LongButton are left alone.
void MusicList::_onPress(const Slot& element) {
    if (auto* button = dynamic_cast<LongButton*>(element.get())) {
        button->setScaleX(button->originalScaleX * kPressScale);
        button->setScaleY(button->originalScaleY * kPressScale);
    }
}

void MusicList::_onRelease(const Slot& element) {
    if (auto* button = dynamic_cast<LongButton*>(element.get())) {
        button->setScaleX(button->originalScaleX);
        button->setScaleY(button->originalScaleY);
    }
}

// The tapped element is the button, so the song is found through its parent row. Idle rows and
// entries without a song end here.
void MusicList::_onSelect(const Slot& element) {
    auto* row = dynamic_cast<MusicListItem*>(element->parent());
    if (row == nullptr || row->id < 0 || static_cast<std::size_t>(row->id) >= facts_.size()) {
        return;
    }
    const MusicRowFacts& facts = facts_[static_cast<std::size_t>(row->id)];
    if (!facts.song) {
        return;
    }
    if (facts.status->unlocked) {
        chooseSong(*row, facts);
    } else {
        unlockByPrice(facts);
    }
}

void MusicList::chooseSong(const MusicListItem& row, const MusicRowFacts& facts) {
    playSound(UISounds::SELECT);
    // Input stops before the delay starts, so another tap cannot choose a second song while the
    // notes fly off.
    deactivate();
    // Nothing of the menus takes input any more: the game is on its way.
    halcyon::EventManager::getInstance().removeAllEventListeners();
    for (const auto& slot : items_) {
        if (slot.get() == &row) {
            slot->tweenMusicIcons();
        }
    }
    // The song, instrument and callback are copied for the delayed call, which then needs neither
    // this list nor facts_, whose entries a new setup would replace.
    auto song = facts.song;
    const std::string instrumentId = facts.status->instrumentId.value_or("");
    auto chosen = onSongChosen;
    auto* timers = halcyon::Core::getInstance().timers();
    if (timers == nullptr) {
        return;
    }
    timers->callLater(
        SELECT_DELAY_MS, std::static_pointer_cast<MusicList>(shared_from_this()),
        [song, instrumentId, chosen] {
            // A set onSongChosen replaces the usual path entirely: the store is not asked to
            // select the song and the game is not opened from here.
            if (chosen) {
                chosen(song, instrumentId);
                return;
            }
            Store::getInstance().selectSong(song, instrumentId, [] {
                // The application object opens the game once the samples are in.
                if (auto* app = dynamic_cast<ResultsEnvironment*>(halcyon::Core::getInstance().game())) {
                    app->onGameOpen();
                }
            });
        });
}

void MusicList::unlockByPrice(const MusicRowFacts& facts) {
    auto& progress = PersistentData::getInstance();
    const std::optional<Price> price = facts.price();
    const std::string instrumentId = facts.status->instrumentId.value_or("");
    // Reaching the price exactly is enough: 30 stars open a song priced at 30. Nothing is
    // deducted, so the top bar needs no update and no sound plays.
    if (price && price->currency == Price::CURRENCY_TYPE_STAR &&
        progress.getAmountOfUnlockedStars() >= price->value) {
        // Stars are earned, never spent: enough of them unlock the song quietly.
        progress.unlockSong(facts.song->name, instrumentId);
        refreshAllItems();
        return;
    }
    if (price && price->canPurchase(progress)) {
        // A video price unlocks nothing at this point, since offerVideo only opens a dialog. Other
        // prices are paid and the song unlocked at once, before the top bar and rows are refreshed
        // to show it.
        if (price->currency == Price::CURRENCY_TYPE_VIDEO) {
            offerVideo(facts);
        } else {
            playSound(UISounds::BUY);
            price->purchase(progress);
            progress.unlockSong(facts.song->name, instrumentId);
        }
        UIBaseScreen::updateTopBarOfCurrentScreen(true);
        refreshAllItems();
        return;
    }
    playSound(UISounds::LOCKED);
    explainLocked(price ? price->currency : 0, price ? price->value : 0);
}

void MusicList::offerVideo(const MusicRowFacts& facts) {
    MenuBarLinks::getInstance().playMenuNote();
    // The store is told which song is meant before the dialog opens, because the callback that
    // shows the video carries no song of its own.
    Store::getInstance().targetVideoCurrencyStatus =
        PersistentData::getInstance().getVideoCurrencyStatus(facts.song->name);
    auto& ads = halcyon::AdManager::getInstance();
    ads.videoAdLocation = AdLocations::ITEM;
    if (!ads.hasCachedRewardedVideo()) {
        return;
    }
    const auto& appData = AppData::getInstance();
    auto dialog = std::make_shared<halcyon::TwoWayChoiceDialog>();
    dialog
        ->setup("Video",
                "Watch a video to unlock \nthis song for " +
                    highlighted(appData.specialColorHighlight, "free?") + "\n",
                std::make_shared<halcyon::AlertIcon>(), halcyon::AlertIcon::TYPE_VIDEO)
        ->setCallbacks([] {
            auto& manager = halcyon::AdManager::getInstance();
            manager.showRewardedVideo();
            // Asks for the next video straight after showing this one, so that a later offer can
            // find one cached.
            manager.cacheRewardedVideo();
        });
    halcyon::StageUIController::getInstance().addComponent(dialog);
}

// The value appears only in the star message; the other currencies are explained without an
// amount. A currency that matches no case, or a song without a price, is meant to end in the plain
// message.
void MusicList::explainLocked(int currency, int value) {
    const std::string& normal = AppData::getInstance().normalColorHighlight;
    switch (currency) {
    case Price::CURRENCY_TYPE_STAR:
        alert("Locked!", "Get " + highlighted(normal, std::to_string(value) + " stars") + " to unlock it!",
              true);
        break;
    case Price::CURRENCY_TYPE_BONUS:
        alert("Locked!", "You can unlock this song on the bonus wheel!", true);
        break;
    case Price::CURRENCY_TYPE_NOTE:
        alert("Not Enough!",
              "You haven\u00B4t got enough " + highlighted(normal, "notes") + " to purchase this song!",
              true);
        break;
    case Price::CURRENCY_TYPE_COIN:
        alert("Not Enough!",
              "You haven\u00B4t got enough " + highlighted(normal, "coins") + " to purchase this song!",
              true);
        break;
    case Price::CURRENCY_TYPE_VIDEO:
        alert("No Video!", "There are no videos available at this time. Try again\nlater!", true);
        break;
    default:
        alert("Locked", "This song is locked!", false);
        break;
    }
}

void MusicList::saveDisplayState() {
    // The base class goes first because the holder's state is read right after it. With no state
    // there, the saved record stays as it was.
    ScrollList::saveDisplayState();
    const auto& state = halcyon::ScrollListStateHolder::getInstance().displayState;
    if (state) {
        nlohmann::json record = nlohmann::json::object();
        for (const auto& [key, value] : state->toKeyValues()) {
            // Counters and rows are whole numbers in the saved record.
            if (key == "y") {
                // The scroll offset keeps its fraction, so -120.5 is stored as it is, while a
                // value of 3.0 under another key is stored as 3.
                record[key] = value;
            } else {
                record[key] = static_cast<int>(value);
            }
        }
        PersistentData::getInstance().setMusicListScrollData(std::move(record));
    }
}

void MusicList::loadDisplayState() {
    auto& holder = halcyon::ScrollListStateHolder::getInstance();
    const nlohmann::json& saved = PersistentData::getInstance().musicListScrollData();
    // A state already in the holder wins over the saved record, which only fills an empty holder.
    // This has to happen before the base class call that follows.
    if (!holder.displayState && saved.is_object() && !saved.empty()) {
        std::map<std::string, double> values;
        for (const auto& [key, value] : saved.items()) {
            // Entries that are not numbers are skipped, since get<double> would throw on a text.
            if (value.is_number()) {
                values[key] = value.get<double>();
            }
        }
        holder.displayState = halcyon::ScrollListDisplayState::fromKeyValues(values);
    }
    ScrollList::loadDisplayState();
}

} // namespace keyrush
