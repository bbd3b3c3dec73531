#pragma once

#include "game/songlist/TextPictureCache.hpp"
#include "platform/display/Clip.hpp"

#include <memory>

namespace keyrush {

// A song's number on a round label (look 1), or a padlock while it is locked (look 2);
// centred on its position.
class SongNumberIndicator : public platform::Clip {
public:
    static constexpr int NUMBER = 1;
    static constexpr int LOCKED = 2;

    explicit SongNumberIndicator(
        std::shared_ptr<TextPictureCache> cache = std::make_shared<TextPictureCache>());

    void setup(bool locked, int number);

    std::shared_ptr<CachedTextLabel> label;
};

} // namespace keyrush
