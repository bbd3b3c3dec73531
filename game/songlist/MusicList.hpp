#pragma once

#include "framework/display/prototypes/ScrollList.hpp"
#include "game/songlist/MusicListItem.hpp"
#include "game/songlist/TextPictureCache.hpp"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace keyrush {

class SongStatus;

// The song list: one row per status of the saved progress (songs, or songs by instrument, in
// the catalogue's order) and a closing row, shown by nine recycled rows. Tapping a row's button
// plays, unlocks, buys, offers a video or says why the song stays locked. The scroll position
// is kept in the saved progress, so the list reopens where it was left.
class MusicList : public halcyon::ScrollList {
public:
    static constexpr int SLOTS = 9;
    static constexpr double ROWS_TOP = 126.0;
    // How long the notes fly before the chosen song is loaded.
    static constexpr int SELECT_DELAY_MS = 1000;

    MusicList();

    void setup();
    void saveDisplayState() override;
    void loadDisplayState() override;

    [[nodiscard]] const std::vector<std::shared_ptr<SongStatus>>& statuses() const {
        return arrayfiedSongStatuses;
    }
    [[nodiscard]] std::shared_ptr<MusicListItem> slot(int index) const {
        return items_.at(static_cast<std::size_t>(index));
    }
    // The slot now showing a data row, or null when that row is out of sight.
    [[nodiscard]] std::shared_ptr<MusicListItem> slotShowing(int row) const;
    [[nodiscard]] const TextPictureCache& textCache() const { return *cache_; }

    // What selecting an unlocked row finally does (Store::selectSong, then the game); tests
    // and tools may look at it instead.
    std::function<void(const std::shared_ptr<Song>&, const std::string& instrumentId)> onSongChosen;

    std::shared_ptr<MusicListItem> item0, item1, item2, item3, item4, item5, item6, item7, item8;
    std::vector<std::shared_ptr<SongStatus>> arrayfiedSongStatuses;

protected:
    void _onPress(const Slot& element) override;
    void _onRelease(const Slot& element) override;
    void _onSelect(const Slot& element) override;
    void onItemDidSet(int slot, int id) override;

private:
    void chooseSong(const MusicListItem& row, const MusicRowFacts& facts);
    void unlockByPrice(const MusicRowFacts& facts);
    void offerVideo(const MusicRowFacts& facts);
    static void explainLocked(int currency, int value);

    std::shared_ptr<TextPictureCache> cache_;
    std::array<std::shared_ptr<MusicListItem>, SLOTS> items_;
    std::vector<MusicRowFacts> facts_;
};

} // namespace keyrush
