/*
 * Keeps the scores in one JSON file: a submission reads the whole book, changes one player's entry
 * and writes the whole book back. Nothing is cached between calls, so each submission builds on
 * what the file holds at that moment. The new text replaces the file through AtomicFile.
 */
#include "platform/ext/LeaderboardBook.hpp"

#include "platform/io/AtomicFile.hpp"
#include "platform/io/JsonFile.hpp"
#include "platform/io/JsonNumber.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace platform {

LeaderboardBook::LeaderboardBook(std::filesystem::path dataDir)
    : file_(std::move(dataDir) / FILE_NAME) {
    (void)AtomicFile::removeLeftovers(file_);
}

nlohmann::json LeaderboardBook::read() const {
    std::ifstream in(file_);
    if (!in) {
        return nlohmann::json::object();
    }
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = JsonFile::parse(text.str());
    // Text that does not parse, or whose root is not an object, gives an empty book, just as a
    // missing file does.
    return parsed && parsed.value().is_object() ? std::move(parsed).value() : nlohmann::json::object();
}

IoStatus LeaderboardBook::submit(const std::string& leaderboardId, const std::string& playerId, int score,
                                 std::int64_t atMs) {
    nlohmann::json book = read();
    auto& entry = book[leaderboardId][playerId];
    if (!entry.is_object()) {
        entry = {{"best", score}, {"submissions", 0}};
    }
    const int best = wholeNumberOr<int>(entry, "best", score);
    // With a best of 50, a score of 40 leaves best at 50 and sets last to 40.
    entry["best"] = std::max(best, score);
    entry["last"] = score;
    const int submissions = std::max(0, wholeNumberOr<int>(entry, "submissions", 0));
    // The count stays at the largest int, since adding one there would overflow.
    entry["submissions"] = submissions < std::numeric_limits<int>::max() ? submissions + 1 : submissions;
    entry["lastSubmittedAt"] = atMs;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const std::string text = JsonFile::text(book, 2) + "\n";
    return AtomicFile::write(file_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

} // namespace platform
