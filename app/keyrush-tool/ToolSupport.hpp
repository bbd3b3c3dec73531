#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace keyrush {
class Song;
}

// What the tool's commands share: reading files, their --name VALUE options and the catalogue.
namespace keyrush::tool {

[[nodiscard]] std::optional<std::string> readFile(const std::string& path);

// Options of the form --name VALUE after the command; every required one must be given,
// optional ones may be; anything else is an error.
[[nodiscard]] std::optional<std::map<std::string, std::string>>
readOptions(const std::vector<std::string>& args, const std::set<std::string>& required, std::string& error,
            const std::set<std::string>& optional = {});

// Loads a configuration into the models, reporting every problem; one that check-config
// rejects is refused.
[[nodiscard]] bool loadCatalogue(const std::string& path, std::ostream& err);

// A loaded song by its name (any case) or its key in the document; when none matches, says so
// and lists the songs.
[[nodiscard]] std::shared_ptr<Song> findSong(std::string_view nameOrSlug, std::ostream& err);

} // namespace keyrush::tool
