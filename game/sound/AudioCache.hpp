#pragma once

#include "game/config/Instrument.hpp"

#include <optional>
#include <string>

namespace keyrush {

class Note;

// Base of the note players: the instrument and where a note's sample file lies.
class AudioCache {
public:
    virtual ~AudioCache() = default;

    // "instruments/" + instrument id + "/" + sample name + ".mp3", for the instrument's longest sample.
    [[nodiscard]] std::string getSoundURL(const Note& note) const;

    std::optional<Instrument> instrument;
};

} // namespace keyrush
