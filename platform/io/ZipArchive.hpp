#pragma once

#include "platform/io/IoResult.hpp"
#include "platform/io/ZipEntry.hpp"
#include "platform/io/ZipExtraction.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace platform {

// A ZIP archive read from memory or a file: each entry's name and bytes, and extraction into
// a folder that refuses entry names reaching outside it and stops at a total size limit.
class ZipArchive {
public:
    static constexpr std::uint64_t kDefaultSizeLimit = 256ULL * 1024 * 1024;
    static constexpr std::uint64_t kDefaultEntryLimit = 100000;

    [[nodiscard]] static IoResult<ZipArchive> open(std::vector<std::uint8_t> bytes);
    [[nodiscard]] static IoResult<ZipArchive> openFile(const std::filesystem::path& path);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    [[nodiscard]] const std::vector<ZipEntry>& entries() const { return entries_; }
    // The entry's bytes, refused when they come to more than maxBytes (whatever it declares).
    [[nodiscard]] IoResult<std::vector<std::uint8_t>> read(const ZipEntry& entry,
                                                           std::uint64_t maxBytes = kDefaultSizeLimit) const;

    // Writes every entry with a safe name under folder; symbolic links are skipped like unsafe
    // names. Stops, with an error, before the total written would pass sizeLimit, counting
    // both declared and real sizes, and refuses an archive of more than entryLimit entries
    // before writing anything; entries written before stay, the entry being written is not
    // left half-written.
    [[nodiscard]] ZipExtraction extractTo(const std::filesystem::path& folder,
                                          std::uint64_t sizeLimit = kDefaultSizeLimit,
                                          std::uint64_t entryLimit = kDefaultEntryLimit) const;

    // False for absolute names and names that climb out of the folder they are unpacked in.
    [[nodiscard]] static bool isSafeEntryName(std::string_view name);

private:
    struct Closer {
        void operator()(zip* archive) const;
    };

    ZipArchive(std::unique_ptr<std::vector<std::uint8_t>> bytes, std::unique_ptr<zip, Closer> archive);

    std::unique_ptr<std::vector<std::uint8_t>> bytes_; // the archive reads from these
    std::unique_ptr<zip, Closer> archive_;
    std::vector<ZipEntry> entries_;
};

} // namespace platform
