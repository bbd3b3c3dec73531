/*
 * Unpacks an archive in two stages: everything is extracted into a staging folder, then each entry
 * is moved to its final place. The public calls wrap this work with the completion and hand it to
 * the timers when there are any, or run it at once. Names are resolved against their base folder
 * before use, both for the archive itself and for each entry moved. Errors travel as text in the
 * outcome, where an empty string means success.
 */
#include "framework/controllers/Zip.hpp"

#include "framework/Core.hpp"
#include "framework/utils/ClassRegistry.hpp"
#include "platform/core/SafePath.hpp"
#include "platform/io/ZipArchive.hpp"
#include "platform/time/TimerScheduler.hpp"

#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

HALCYON_REGISTER_CLASS(halcyon::Zip, "halcyon.controllers::Zip")

namespace halcyon {
namespace {

namespace fs = std::filesystem;

void log(std::string_view message) {
    Core::getInstance().logFromClass(typeid(Zip), message);
}

// A folder beside the target that is removed with everything in it when the unpack ends.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& parent) {
        // Lies inside the target folder, so the later renames normally stay on one file system,
        // which rename needs. mkdtemp fills in the X characters in place; on failure the path
        // stays empty, and the caller checks for that.
        std::string pattern = (parent / ".unpack-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder() {
        if (!path_.empty()) {
            // The error code form keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Moves one unpacked entry from the staging folder to its place; a rename within one folder
// tree replaces a file in one step, so a reader sees the old picture or the new one.
std::string moveIntoPlace(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::is_directory(from, ec)) {
        fs::create_directories(to, ec);
        return ec ? "cannot create folder " + to.string() + ": " + ec.message() : std::string();
    }
    if (!fs::exists(from, ec)) {
        return {}; // a later entry of the same name was moved already
    }
    // An archive may name a file without an entry for its folder.
    fs::create_directories(to.parent_path(), ec);
    if (ec) {
        return "cannot create folder " + to.parent_path().string() + ": " + ec.message();
    }
    // symlink_status does not follow links, so a link to a folder is replaced by the rename and
    // the folder it points to is left alone. A failed removal shows up as the rename's error.
    if (fs::is_directory(fs::symlink_status(to, ec))) {
        fs::remove_all(to, ec); // a file of the archive takes the place of an old folder
    }
    fs::rename(from, to, ec);
    return ec ? "cannot move " + to.string() + " into place: " + ec.message() : std::string();
}

} // namespace

Zip::Outcome Zip::uncompressNow(const fs::path& folder, const std::string& archiveName, Limits limits) {
    Outcome outcome;
    const auto archivePath = platform::SafePath::resolve(folder, archiveName);
    if (!archivePath) {
        outcome.error = "archive name outside the folder: " + archiveName;
        return outcome;
    }
    auto archive = platform::ZipArchive::openFile(*archivePath);
    if (!archive) {
        outcome.error = archive.error();
        log("Cannot unpack " + archivePath->string() + ": " + outcome.error);
        return outcome;
    }
    // Must outlive the moves below; its destructor clears the staging folder on each return from
    // here on.
    const StagingFolder staging(folder);
    if (staging.path().empty()) {
        outcome.error = "cannot make a temporary folder in " + folder.string();
        log(outcome.error);
        return outcome;
    }
    const auto extraction = archive.value().extractTo(staging.path(), limits.totalBytes, limits.entries);
    outcome.skipped = extraction.skipped;
    for (const auto& name : extraction.skipped) {
        log("Skipped (absolute, outside the folder or a link): " + name);
    }
    if (!extraction.ok()) {
        outcome.error = extraction.error;
        log("Cannot unpack " + archivePath->string() + ": " + outcome.error + "; nothing was changed");
        return outcome;
    }
    for (const auto& name : extraction.written) {
        const auto from = platform::SafePath::resolve(staging.path(), name);
        const auto to = platform::SafePath::resolve(folder, name);
        if (!from || !to) {
            continue; // refused above already
        }
        // The first failed move stops the work, and written then lists just the entries handled
        // before it.
        if (auto error = moveIntoPlace(*from, *to); !error.empty()) {
            outcome.error = error;
            log(error);
            return outcome;
        }
        outcome.written.push_back(*to);
        log("Uncompressed: " + to->string());
    }
    return outcome;
}

void Zip::uncompress(const fs::path& folder, const std::string& archiveName, Completion onComplete) {
    uncompress(folder, archiveName, std::move(onComplete), Limits{});
}

void Zip::uncompress(const fs::path& folder, const std::string& archiveName, Completion onComplete,
                     Limits limits) {
    // Captures copies, because the work may run after the caller's path and name are gone.
    auto work = [folder, archiveName, limits, done = std::move(onComplete)] {
        (void)uncompressNow(folder, archiveName, limits);
        // An empty std::function would throw when called.
        if (done) {
            done();
        }
    };
    if (auto* timers = Core::getInstance().timers()) {
        timers->callLater(0, std::move(work));
        return;
    }
    // Without timers the completion runs before this call returns.
    work();
}

} // namespace halcyon
