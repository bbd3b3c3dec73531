#pragma once

#include "framework/utils/Object.hpp"
#include "framework/utils/Singleton.hpp"

#include <functional>
#include <memory>
#include <string>

namespace keyrush {

class NativeAudioCache;
class Song;
class TileSequence;

// The store model of this launch. For now it holds the sound switch, which the note
// players and the menu melody read and which switches the interface sounds.
class Store : public halcyon::Object, public halcyon::Singleton<Store> {
public:
    Store() = default;

    [[nodiscard]] bool audioEnabled() const { return audioEnabled_; }
    // Not saved: every launch starts with sound on.
    void setAudioEnabled(bool enabled);

    // Saves the selection, builds the song's voices and tile sequence for the selected
    // instrument and loads its samples; onLoaded runs when they are ready.
    void selectSong(const std::shared_ptr<Song>& song, const std::string& instrumentId = "",
                    std::function<void()> onLoaded = {});

    std::shared_ptr<Song> selectedSong;
    std::shared_ptr<TileSequence> tileSequence;
    std::shared_ptr<NativeAudioCache> nativeAudioCache;
    // The running (or last) game; the game screen zeroes them when a game starts.
    int gameScore = 0;
    int gameCoins = 0;
    int gameStars = 0;

private:
    bool audioEnabled_ = true;
};

} // namespace keyrush
