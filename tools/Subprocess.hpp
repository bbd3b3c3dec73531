#pragma once

#include <string>
#include <vector>

namespace keyrush::tools {

// Runs a program with an argument vector (never through a shell) and waits for it.
class Subprocess {
public:
    struct Result {
        int exitCode = -1; // -1: could not start or was killed
        std::string error; // why it failed, with the program's own error output
        [[nodiscard]] bool ok() const { return exitCode == 0; }
    };

    // argv[0] is looked up on PATH. Standard output is discarded, standard error kept.
    [[nodiscard]] static Result run(const std::vector<std::string>& argv);
};

} // namespace keyrush::tools
