/*
 * Turns recorded faults into one line of text: the song, then the key with its position, then the
 * message, leaving out the parts that are empty.
 */
#include "game/config/ConfigProblem.hpp"

namespace keyrush {

std::string ConfigProblem::toString() const {
    std::string text;
    if (!song.empty()) {
        text += std::string("song \"") + song + "\": ";
    }
    // A position is printed only along with a key; without one it is dropped.
    if (!key.empty()) {
        text += key;
        if (position && endPosition && *endPosition != *position) {
            text += " at positions " + std::to_string(*position) + " to " + std::to_string(*endPosition);
        } else if (position) {
            text += std::string(" at position ") + std::to_string(*position);
        }
        text += ": ";
    }
    return text + message;
}

std::string LoadResult::message() const {
    if (problems.empty()) {
        return {};
    }
    std::string text = problems.front().toString();
    // Three problems give the first one's text followed by "(and 2 more)".
    if (problems.size() > 1) {
        text += std::string(" (and ") + std::to_string(problems.size() - 1) + " more)";
    }
    return text;
}

} // namespace keyrush
