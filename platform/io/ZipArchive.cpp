/*
 * Reads ZIP archives held in memory through libzip and unpacks them into a folder. open() takes
 * over the bytes, opens them read-only and records the entries in entries_; read() and extractTo()
 * later reach the contents by entry index. The byte buffer must live as long as the libzip handle,
 * which reads from it on demand. Size limits are applied twice, first to the declared size and
 * then to the bytes that really arrive.
 */
#include "platform/io/ZipArchive.hpp"

#include "platform/core/SafePath.hpp"
#include "platform/io/AtomicFile.hpp"

#include <zip.h>

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, FileCloser>;

} // namespace

// Discarding closes the handle without writing anything back, and releases the source it took over
// in open().
void ZipArchive::Closer::operator()(zip* archive) const {
    zip_discard(archive);
}

ZipArchive::ZipArchive(std::unique_ptr<std::vector<std::uint8_t>> bytes, std::unique_ptr<zip, Closer> archive)
    : bytes_(std::move(bytes))
    , archive_(std::move(archive)) {}

ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

IoResult<ZipArchive> ZipArchive::open(std::vector<std::uint8_t> bytes) {
    using Result = IoResult<ZipArchive>;
    // libzip takes an empty buffer for a new, empty archive; a download of nothing is not one.
    constexpr std::size_t kSmallestArchive = 22; // the end-of-directory record alone
    if (bytes.size() < kSmallestArchive) {
        return Result::failure("not a ZIP archive: " + std::to_string(bytes.size()) + " bytes");
    }
    // Kept on the heap so the buffer stays at one address while libzip points into it, even when
    // the ZipArchive is moved.
    auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer; owned keeps that duty.
    zip_source_t* source = zip_source_buffer_create(owned->data(), owned->size(), 0, &error);
    if (source == nullptr) {
        // The text is copied first because zip_error_fini() may free the string it came from.
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Result::failure("cannot read archive: " + text);
    }
    // ZIP_CHECKCONS makes libzip compare the archive's records with each other and refuse it if
    // they disagree.
    zip_t* raw = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (raw == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        // Only a successful open hands the source to the archive; after a failure it must be freed
        // here.
        zip_source_free(source);
        return Result::failure("not a readable ZIP archive: " + text);
    }
    zip_error_fini(&error);
    // From here the handle has an owner, so the early return below closes it. raw is only
    // borrowed.
    ZipArchive archive(std::move(owned), std::unique_ptr<zip, Closer>(raw));

    const zip_int64_t count = zip_get_num_entries(raw, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // One unreadable entry fails the whole open, so entries_ in a returned archive is complete
        // and its positions match the libzip indexes.
        if (zip_stat_index(raw, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0) {
            return Result::failure("damaged archive entry " + std::to_string(i));
        }
        ZipEntry entry;
        entry.index = static_cast<std::uint64_t>(i);
        entry.name = stat.name;
        // An unknown size becomes 0 and passes the declared-size checks; the counting in the read
        // loops still limits it.
        entry.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
        // ZIP has no separate folder type: "songs/" is a folder, "songs/a.txt" a file.
        entry.directory = !entry.name.empty() && entry.name.back() == '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(raw, entry.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the file mode in the upper half of the external attributes.
            entry.symlink = ((attributes >> 16U) & S_IFMT) == S_IFLNK;
        }
        archive.entries_.push_back(std::move(entry));
    }
    return Result::success(std::move(archive));
}

// The whole file is loaded into memory, so it is not needed again afterwards. An empty file is
// refused by the size check in open().
IoResult<ZipArchive> ZipArchive::openFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return IoResult<ZipArchive>::failure("cannot read " + path.string());
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return open(std::move(bytes));
}

bool ZipArchive::isSafeEntryName(std::string_view name) {
    // A name that normalises to nothing would stand for the target folder itself, so it is refused
    // like an empty one.
    return !name.empty() && SafePath::normalise(name).has_value() && !SafePath::normalise(name)->empty();
}

IoResult<std::vector<std::uint8_t>> ZipArchive::read(const ZipEntry& entry, std::uint64_t maxBytes) const {
    using Result = IoResult<std::vector<std::uint8_t>>;
    // Refuses an entry by its declared size before anything is decompressed. An entry of exactly
    // maxBytes is allowed.
    if (entry.size > maxBytes) {
        return Result::failure("entry " + entry.name + " is larger than " + std::to_string(maxBytes) +
                               " bytes");
    }
    ZipFile file(zip_fopen_index(archive_.get(), entry.index, 0));
    if (!file) {
        return Result::failure("cannot open entry " + entry.name + ": " + zip_strerror(archive_.get()));
    }
    std::vector<std::uint8_t> bytes;
    // Reserves at most 16 chunks, 1 MiB, so a huge declared size cannot force a huge allocation.
    // Larger entries grow the vector as data arrives.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, kChunk * 16)));
    std::array<std::uint8_t, kChunk> chunk{};
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
        if (n < 0) {
            return Result::failure("cannot read entry " + entry.name + ": " + zip_file_strerror(file.get()));
        }
        if (n == 0) {
            break;
        }
        // Tested before the chunk is added, so bytes never exceeds maxBytes. With a limit of
        // 100000 and full reads, the first 65536 bytes fit and a second full chunk is refused.
        if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes) {
            return Result::failure("entry " + entry.name + " is larger than " + std::to_string(maxBytes) +
                                   " bytes");
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    return Result::success(std::move(bytes));
}

// Unpacks the entries in archive order and stops at the first error. Files finished before that
// stay on disk and are listed in written, so a caller that wants all or nothing must clean up
// itself.
ZipExtraction ZipArchive::extractTo(const std::filesystem::path& folder, std::uint64_t sizeLimit,
                                    std::uint64_t entryLimit) const {
    ZipExtraction result;
    // Checked before the disk is touched. Entries that would be skipped count too.
    if (entries_.size() > entryLimit) {
        result.error = "archive has " + std::to_string(entries_.size()) +
                       " entries, more than the limit of " + std::to_string(entryLimit);
        return result;
    }
    // Only sets the message; the caller must still return.
    const auto overLimit = [&](const ZipEntry& entry) {
        result.error = "archive is larger than the limit of " + std::to_string(sizeLimit) +
                       " bytes; stopped at entry " + entry.name;
    };
    std::array<std::uint8_t, kChunk> chunk{};
    for (const auto& entry : entries_) {
        // Unsafe names and symbolic links are skipped and reported, not treated as errors. A link
        // on disk could lead a later entry's path out of the folder.
        const auto target = isSafeEntryName(entry.name) && !entry.symlink
                                ? SafePath::resolve(folder, entry.name)
                                : std::nullopt;
        if (!target) {
            result.skipped.push_back(entry.name);
            continue;
        }
        std::error_code ec;
        if (entry.directory) {
            std::filesystem::create_directories(*target, ec);
            if (ec) {
                result.error = "cannot create folder " + target->string() + ": " + ec.message();
                return result;
            }
            result.written.push_back(entry.name);
            continue;
        }
        // Cannot wrap below zero, because each file is held to the room left before it. With a
        // limit of 1000 and 700 written, room is 300: an entry declaring 400 stops here, and one
        // declaring 0 but delivering 400 stops in the loop.
        const std::uint64_t room = sizeLimit - result.bytesWritten;
        if (entry.size > room) {
            overLimit(entry);
            return result;
        }
        ZipFile file(zip_fopen_index(archive_.get(), entry.index, 0));
        if (!file) {
            result.error = "cannot open entry " + entry.name + ": " + zip_strerror(archive_.get());
            return result;
        }
        auto out = AtomicFile::create(*target);
        if (!out) {
            result.error = out.error();
            return result;
        }
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
            // libzip checks the checksum when it reaches the end of an entry, so damaged contents
            // show up here, before commit().
            if (n < 0) {
                result.error = "cannot read entry " + entry.name + ": " + zip_file_strerror(file.get());
                return result; // the unfinished file is dropped with `out`
            }
            if (n == 0) {
                break;
            }
            const auto count = static_cast<std::uint64_t>(n);
            // Declared sizes can lie: count what really arrives, and never write past the limit.
            if (out.value().size() + count > room) {
                overLimit(entry);
                return result;
            }
            if (auto appended = out.value().append(std::span(chunk.data(), count)); !appended) {
                result.error = appended.error();
                return result;
            }
        }
        const std::uint64_t size = out.value().size();
        if (auto committed = out.value().commit(); !committed) {
            result.error = committed.error();
            return result;
        }
        // Counted only after a successful commit(), so the totals describe finished files.
        result.bytesWritten += size;
        result.written.push_back(entry.name);
    }
    return result;
}

} // namespace platform
