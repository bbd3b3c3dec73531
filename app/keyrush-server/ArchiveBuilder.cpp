/*
 * Collects named byte strings and packs them into one ZIP held in memory through libzip. Entries
 * pile up through add, and build can run repeatedly because it only reads them. Within build, a
 * growable buffer source receives the finished archive when zip_close writes it, and the same
 * source is then reopened and copied into the returned string. Each failure ends in a
 * std::runtime_error.
 */
#include "app/keyrush-server/ArchiveBuilder.hpp"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace keyrush::server {
namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// The text is copied into message before zip_error_fini, since libzip may keep the string inside
// the error it is about to release.
[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    const std::string message = what + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

} // namespace

void ArchiveBuilder::add(std::string name, std::string bytes) {
    entries_.emplace_back(std::move(name), std::move(bytes));
}

// Names come back in the order they were added, and a name added twice is listed twice, although
// build keeps one entry for it.
std::vector<std::string> ArchiveBuilder::names() const {
    std::vector<std::string> list;
    for (const auto& entry : entries_) {
        list.push_back(entry.first);
    }
    return list;
}

std::string ArchiveBuilder::build() const {
    zip_error_t error;
    zip_error_init(&error);
    Source target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) {
        fail("cannot start an archive", &error);
    }
    // The archive must not free the buffer on close: we read it back afterwards.
    zip_source_keep(target.get());
    zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        fail("cannot start an archive", &error);
    }
    for (const auto& [name, bytes] : entries_) {
        // The entries' bytes live in this builder until zip_close has read them.
        zip_source_t* data = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // The archive owns the data source only once zip_file_add succeeds, so a failure has to
        // free it here. ZIP_FL_OVERWRITE lets a later entry replace an earlier one of the same
        // name instead of failing.
        if (data == nullptr ||
            zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(data);
            const std::string message = std::string("cannot add ") + name + ": " + zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error(message);
        }
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so its error text is copied first and
        // zip_discard then releases it without writing.
        const std::string message = std::string("cannot write the archive: ") + zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error(message);
    }
    if (zip_source_open(target.get()) != 0) {
        throw std::runtime_error("cannot read the archive back");
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const zip_int64_t read = zip_source_read(target.get(), chunk, sizeof chunk);
        if (read < 0) {
            zip_source_close(target.get());
            throw std::runtime_error("cannot read the archive back");
        }
        if (read == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(read));
    }
    zip_source_close(target.get());
    zip_error_fini(&error);
    return bytes;
}

} // namespace keyrush::server
