#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace keyrush {

// keyrush-tool import-midi FILE.mid [options]: prints a song entry made from a MIDI file on
// the output stream and what was changed on the way on the error stream.
class ImportMidiCommand {
public:
    ImportMidiCommand(std::ostream& out, std::ostream& err);

    [[nodiscard]] int run(const std::vector<std::string>& args);

private:
    int usage(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};

} // namespace keyrush
