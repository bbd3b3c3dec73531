#pragma once

// The menu frame with the real song list screen: the shipped catalogue (or a changed one),
// recorded interface sounds and helpers to find rows, buttons and alerts.
#include "MenuHarness.hpp"

#include "framework/display/dialogs/AlertDialog.hpp"
#include "framework/display/dialogs/TwoWayChoiceDialog.hpp"
#include "framework/natives/SoundEffects.hpp"
#include "game/music/Song.hpp"
#include "game/progress/SongStatus.hpp"
#include "game/songlist/MusicScreen.hpp"
#include "game/sound/Store.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace keyrush::testing {

class RecordedSounds : public halcyon::SoundEffects {
public:
    void play(std::string_view path) override { played.emplace_back(path); }
    [[nodiscard]] int count(const std::string& path) const {
        return static_cast<int>(std::count(played.begin(), played.end(), path));
    }
    std::vector<std::string> played;
};

class SongListHarness : public MenuHarness {
protected:
    void SetUp() override {
        MenuHarness::SetUp();
        sounds = std::make_shared<RecordedSounds>();
        halcyon::Core::getInstance().setSoundEffects(sounds);
        (void)Store::getInstance(); // wires the saved progress to the ad layer's video check
    }

    // Replaces the catalogue's songs and settings, then rebuilds the statuses from the saved record.
    template <class Change> void reloadCatalogue(Change change) {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        auto document = nlohmann::ordered_json::parse(text.str());
        change(document);
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
        progress().loadGameState();
    }

    std::shared_ptr<MusicScreen> openList() {
        auto screen = open<MusicScreen>();
        EXPECT_NE(screen, nullptr);
        return screen;
    }

    static std::shared_ptr<Song> song(const std::string& name) {
        auto found = AppData::getInstance().findSongByName(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static int rowIndexOf(const std::string& songName) {
        const auto& statuses = PersistentData::getInstance().getArrayfiedSongStatuses();
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            if (statuses[i]->songName == songName) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    std::shared_ptr<MusicListItem> row(const MusicScreen& screen, const std::string& songName) const {
        return screen.list->slotShowing(rowIndexOf(songName));
    }

    template <class T> std::shared_ptr<T> shownDialog() const {
        for (const auto& c : halcyon::StageUIController::getInstance().components()) {
            if (std::type_index(typeid(*c)) == std::type_index(typeid(T))) {
                return std::dynamic_pointer_cast<T>(c);
            }
        }
        return nullptr;
    }

    // Drags the list by dy design units over a second, finger starting mid-screen.
    void drag(double dy, int steps = 20) {
        platform::Point p{384.0, 500.0};
        input->mouseDown(p);
        for (int i = 1; i <= steps; ++i) {
            frames(3);
            input->mouseMove({p.x, p.y + dy * i / steps});
        }
        frames(3);
        input->mouseUp({p.x, p.y + dy});
        frames(90); // the throw settles
    }

    std::shared_ptr<RecordedSounds> sounds;
};

} // namespace keyrush::testing
