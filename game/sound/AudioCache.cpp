/*
 * Builds a note's sample path from the current instrument; with none set, the folder is empty and
 * the limit 2.
 */
#include "game/sound/AudioCache.hpp"

#include "game/music/Note.hpp"

namespace keyrush {

std::string AudioCache::getSoundURL(const Note& note) const {
    const int maxLength = instrument ? instrument->maxLength : 2;
    const std::string folder = instrument ? instrument->id : std::string();
    return "instruments/" + folder + "/" + note.getSoundName(maxLength) + ".mp3";
}

} // namespace keyrush
