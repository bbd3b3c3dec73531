#pragma once

#include <string>
#include <utility>
#include <vector>

namespace keyrush::server {

// Builds a ZIP archive in memory, every entry at its root under the name given.
class ArchiveBuilder {
public:
    void add(std::string name, std::string bytes);
    // Throws std::runtime_error when libzip fails.
    [[nodiscard]] std::string build() const;
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

} // namespace keyrush::server
