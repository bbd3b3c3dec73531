/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. The
 * order is create, any number of appends, then commit; write does all three. An open descriptor
 * marks an object that still owns its temporary file, and once it is -1 further appends and
 * commits fail. The lock taken in create lets removeLeftovers tell a live writer's temporary from
 * an abandoned one.
 */
#include "platform/io/AtomicFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Reads errno, so it has to run before any cleanup call that could change it.
std::string describe(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

} // namespace

IoResult<AtomicFile> AtomicFile::create(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return IoResult<AtomicFile>::failure("cannot create folder " + folder.string() + ": " + ec.message());
    }
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a chain of string additions.
    std::string leaf = ".";
    // For scores.json the name is .scores.json.tmp- plus six characters. It lies in the target's
    // own folder because rename cannot cross file systems.
    leaf.append(target.filename().string()).append(".tmp-XXXXXX");
    const std::string pattern = (folder / leaf).string();
    // mkstemp writes the chosen characters over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return IoResult<AtomicFile>::failure(describe("cannot write in", folder));
    }
    // Held until the file is closed, also by a killed process: a temporary nobody holds is a left-over.
    (void)::flock(fd, LOCK_EX);
    return IoResult<AtomicFile>::success(AtomicFile(target, std::filesystem::path(name.data()), fd));
}

int AtomicFile::removeLeftovers(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    // Paths are collected first, so that files are not deleted from a folder still being iterated.
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The 6 is the number of X's in the pattern used by create; the two must change together.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            entry.is_regular_file(ec)) {
            candidates.push_back(entry.path());
        }
    }
    int removed = 0;
    for (const auto& path : candidates) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        // LOCK_NB makes the attempt fail at once while a writer holds the lock, and that file is
        // then left alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

IoStatus AtomicFile::write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    auto file = create(target);
    if (!file) {
        return IoStatus::failure(file.error());
    }
    if (auto appended = file.value().append(bytes); !appended) {
        // Returning early drops the uncommitted file, and its destructor removes the temporary;
        // the target is untouched.
        return appended;
    }
    return file.value().commit();
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target))
    , temp_(std::move(temp))
    , fd_(fd) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_))
    , temp_(std::move(other.temp_))
    , fd_(std::exchange(other.fd_, -1))
    , written_(other.written_) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this != &other) {
        // The temporary this object owned so far must go before its path and descriptor are
        // overwritten.
        discard();
        target_ = std::move(other.target_);
        temp_ = std::move(other.temp_);
        fd_ = std::exchange(other.fd_, -1);
        written_ = other.written_;
    }
    return *this;
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }
}

IoStatus AtomicFile::append(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        return IoStatus::failure("file already closed: " + target_.string());
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the data: of 10 bytes it may accept 4, and the next round
        // offers the other 6. A call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const auto message = describe("cannot write", target_);
            // One failed write gives up the whole file, so a half-filled temporary can no longer
            // be committed.
            discard();
            return IoStatus::failure(message);
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += done;
    return ioOk();
}

IoStatus AtomicFile::commit() {
    if (fd_ < 0) {
        return IoStatus::failure("file already closed: " + target_.string());
    }
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (::fsync(fd_) != 0) {
        const auto message = describe("cannot flush", target_);
        discard();
        return IoStatus::failure(message);
    }
    ::close(fd_);
    // From here the destructor no longer cleans up, which is why a failed rename removes the
    // temporary itself.
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const auto message = describe("cannot replace", target_);
        ::unlink(temp_.c_str());
        return IoStatus::failure(message);
    }
    // Make the rename itself durable.
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The target is already replaced, so a folder that cannot be opened does not turn the result
    // into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ioOk();
}

} // namespace platform
