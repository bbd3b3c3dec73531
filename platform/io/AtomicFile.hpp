#pragma once

#include "platform/io/IoResult.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace platform {

// Writes a file so that readers see either the old contents or the whole new contents:
// the bytes go to a temporary file beside the target, are flushed to the disk, and only then
// renamed over it. A writer dropped without commit() removes its temporary file.
class AtomicFile {
public:
    [[nodiscard]] static IoResult<AtomicFile> create(const std::filesystem::path& target);
    // The whole operation at once.
    [[nodiscard]] static IoStatus write(const std::filesystem::path& target,
                                        std::span<const std::uint8_t> bytes);
    // Removes the temporary files of target that a killed writer left behind (one that a
    // live writer holds is kept). Returns how many went.
    static int removeLeftovers(const std::filesystem::path& target);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    [[nodiscard]] IoStatus append(std::span<const std::uint8_t> bytes);
    [[nodiscard]] IoStatus commit();
    [[nodiscard]] std::uint64_t size() const { return written_; }

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
};

} // namespace platform
