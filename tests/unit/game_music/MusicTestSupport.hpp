/*
 * Helpers that build a Song straight from note text and turn a track back into plain strings, so a
 * test can feed text in and compare serials coming out.
 */
#pragma once

#include "game/music/Song.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keyrush::test {

// A song with the given base length and voices, tracks built.
inline std::shared_ptr<Song> makeSong(const std::string& main,
                                      std::optional<std::string> secondary = std::nullopt,
                                      std::vector<std::string> others = {},
                                      std::optional<std::string> backVocal = std::nullopt,
                                      std::optional<std::vector<std::string>> support = std::nullopt,
                                      int baseLength = 8, int octaveShift = 0) {
    auto song = std::make_shared<Song>("Test", "", 1, "test", 120, 1.05, baseLength, octaveShift, 1, 1.0);
    // An unset optional adds no track, while an empty string adds a track without notes, so
    // std::nullopt and "" are not interchangeable.
    song->initWithRawData(main, secondary, others, backVocal, support);
    return song;
}

// The serials of a track's notes, in order.
inline std::vector<std::string> serials(const Track& track) {
    std::vector<std::string> result;
    for (const Note& note : track.notes) {
        result.push_back(note.getSerial());
    }
    return result;
}

} // namespace keyrush::test
