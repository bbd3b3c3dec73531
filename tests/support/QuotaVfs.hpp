#pragma once

#include <cstdint>
#include <string>

// An SQLite file system over the default one that answers "disk full" once the files it
// has seen would grow past a byte quota, so a full disk can be tested anywhere.
namespace test_support {

class QuotaVfs {
public:
    static constexpr const char* NAME = "keyrush-quota";

    // Registers the file system (once) and returns it.
    static QuotaVfs& install();

    // Bytes the tracked files may grow to in all; no limit until set.
    void setLimit(std::int64_t bytes);
    void removeLimit();
    // The bytes the tracked files hold now, and what is left under the limit.
    [[nodiscard]] std::int64_t used() const;
    [[nodiscard]] std::int64_t room() const;
    // Writes refused because of the quota since install.
    [[nodiscard]] int refusals() const;

    // Internal bookkeeping, called by the file system's hooks.
    [[nodiscard]] bool grow(const std::string& name, std::int64_t newSize);
    void resize(const std::string& name, std::int64_t newSize);
    void forget(const std::string& name);
};

} // namespace test_support
