#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace keyrush::tools {

// What was rendered from which recipe: one line per output file with the hash of
// everything that made it. An output is up to date when it exists and its hash matches.
class ContentManifest {
public:
    explicit ContentManifest(std::filesystem::path file);

    [[nodiscard]] bool upToDate(const std::string& output, std::uint64_t hash,
                                const std::filesystem::path& installDir) const;
    void record(const std::string& output, std::uint64_t hash);
    // Empty on success.
    [[nodiscard]] std::string save() const;

    [[nodiscard]] static std::uint64_t hash(const std::string& text);

private:
    std::filesystem::path file_;
    std::map<std::string, std::uint64_t> entries_;
};

} // namespace keyrush::tools
