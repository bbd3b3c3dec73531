/*
 * Turns configuration problems into readable text, either one problem with its place or a whole
 * load result as a single line.
 */
#include "game/models/appdata/ConfigProblem.hpp"

namespace keyrush {

std::string ConfigProblem::toString() const {
    std::string text;
    if (!song.empty()) {
        text += "song \"" + song + "\": ";
    }
    if (!key.empty()) {
        text += key;
        // A position is shown only together with a key.
        if (position) {
            text += " at position " + std::to_string(*position);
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
    // The first problem is already in the text, so three problems give "(and 2 more)".
    if (problems.size() > 1) {
        text += " (and " + std::to_string(problems.size() - 1) + " more)";
    }
    return text;
}

} // namespace keyrush
