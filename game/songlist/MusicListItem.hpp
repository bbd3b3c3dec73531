#pragma once

#include "game/config/Instrument.hpp"
#include "game/play/StarHud.hpp"
#include "game/songlist/InstrumentIcon.hpp"
#include "game/songlist/LongButton.hpp"
#include "game/songlist/MusicIcon.hpp"
#include "game/songlist/SongNumberIndicator.hpp"
#include "game/songlist/TextPictureCache.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/Clip.hpp"

#include <memory>
#include <optional>
#include <string>

namespace keyrush {

class Song;
class SongStatus;

// What a row shows of one status, looked up once when the list is built so that scrolling
// only points rows at it.
struct MusicRowFacts {
    [[nodiscard]] static MusicRowFacts of(const std::shared_ptr<SongStatus>& status);
    // The song's price for the row's instrument, else its only price; none when it has none.
    [[nodiscard]] std::optional<Price> price() const;

    std::shared_ptr<SongStatus> status;
    std::shared_ptr<Song> song;
    // The status's instrument with one row per song and instrument; none otherwise.
    std::optional<Instrument> instrument;
    std::string title;
    const std::string* album = nullptr;
    int number = 0;
};

// One recycled row of the song list: background, record, number, title, album, stars or price
// on the button, and three notes that fly off when its song starts.
class MusicListItem : public platform::Clip {
public:
    static constexpr double LEFT = 24.0;
    static constexpr double WIDTH = 720.0;
    static constexpr double HEIGHT = 124.0;
    static constexpr double PITCH = 136.0;
    static constexpr double TITLE_X = 160.0;
    static constexpr double TITLE_Y = 14.0;
    static constexpr double SUBTITLE_Y = 70.0;
    static constexpr double BUTTON_X = 624.0;
    static constexpr double BUTTON_Y = 86.0;
    static constexpr double LOCKED_ALPHA = 0.5;
    // Titles and albums longer than these many characters take the smaller size.
    static constexpr std::size_t LONG_TITLE = 37;
    static constexpr std::size_t LONG_SUBTITLE = 25;
    static constexpr double TITLE_SIZE = 36.0;
    static constexpr double LONG_TITLE_SIZE = 34.0;
    static constexpr double SUBTITLE_SIZE = 24.0;
    static constexpr double LONG_SUBTITLE_SIZE = 22.0;
    static constexpr const char* IDLE_TITLE = "More songs coming soon...";
    static constexpr const char* IDLE_SUBTITLE = "Stay tuned!";

    explicit MusicListItem(std::shared_ptr<TextPictureCache> cache = std::make_shared<TextPictureCache>());

    void setSong(const std::shared_ptr<SongStatus>& status);
    void setSong(const MusicRowFacts& facts);
    void setIdle();
    void tweenMusicIcons();

    int id = 0;
    // The card: a rounded top, a one-colour middle and a rounded bottom with its shadow, so
    // that most of it is drawn as a fill.
    std::shared_ptr<platform::Container> bg;
    std::shared_ptr<platform::Bitmap> miniDisco;
    std::shared_ptr<CachedTextLabel> title;
    std::shared_ptr<CachedTextLabel> subtitle;
    std::shared_ptr<SongNumberIndicator> numberIcon;
    std::shared_ptr<InstrumentIcon> instrumentIcon;
    std::shared_ptr<StarHud> starHud;
    std::shared_ptr<LongButton> button;
    std::shared_ptr<MusicIcon> musicIcon1;
    std::shared_ptr<MusicIcon> musicIcon2;
    std::shared_ptr<MusicIcon> musicIcon3;

private:
    void setPartsAlpha(double alpha);
    void setTitle(std::string_view text);
    void setSubtitle(std::string_view text);
    void showStars(int stars);
};

} // namespace keyrush
