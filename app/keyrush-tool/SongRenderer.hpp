#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace keyrush {

// Renders a song to a WAV file with an instrument's samples, through the same note
// players and mixer the game uses, so a catalogue maintainer hears what a player would.
class SongRenderer {
public:
    SongRenderer(std::ostream& out, std::ostream& err);

    [[nodiscard]] int run(const std::vector<std::string>& args);

private:
    int fail(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace keyrush
