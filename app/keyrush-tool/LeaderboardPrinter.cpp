/*
 * Takes the single option --data-dir, lets platform::LeaderboardBook read that folder and prints
 * the result as JSON; a bad command line returns 1 with a message.
 */
#include "app/keyrush-tool/LeaderboardPrinter.hpp"

#include "app/keyrush-tool/ToolSupport.hpp"
#include "platform/ext/LeaderboardBook.hpp"
#include "platform/io/JsonFile.hpp"

#include <ostream>

namespace keyrush {

LeaderboardPrinter::LeaderboardPrinter(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err) {}

int LeaderboardPrinter::run(const std::vector<std::string>& args) {
    std::string error;
    const auto options = tool::readOptions(args, {"--data-dir"}, error);
    if (!options) {
        err_ << "keyrush-tool: " << error << "\n";
        return 1;
    }
    const std::filesystem::path dataDir = options->at("--data-dir");
    // is_directory is false for a missing path as well as for a plain file, so both are reported
    // by name here.
    if (!std::filesystem::is_directory(dataDir)) {
        err_ << "keyrush-tool: " << dataDir.string() << " is not a folder\n";
        return 1;
    }
    out_ << platform::JsonFile::text(platform::LeaderboardBook(dataDir).read(), 2) << "\n";
    return 0;
}

} // namespace keyrush
