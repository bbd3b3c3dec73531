#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace keyrush {

// Prints the scores the desktop game has submitted, per leaderboard, from a data folder.
class LeaderboardPrinter {
public:
    LeaderboardPrinter(std::ostream& out, std::ostream& err);
    [[nodiscard]] int run(const std::vector<std::string>& args);

private:
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace keyrush
