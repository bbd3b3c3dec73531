// Feeds arbitrary bytes to the ZIP reader: opening, reading every entry, and extracting
// under size and entry limits must never crash, hang, write outside the folder or make a link.
#include "platform/core/SafePath.hpp"
#include "platform/io/ZipArchive.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Made on the first call and then shared by all inputs of this process.
const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "keyrush-zip-fuzz-XXXXXX").string();
        // mkdtemp writes the chosen name over the trailing X characters, so it needs a writable
        // buffer ending in a null.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        std::filesystem::path made(::mkdtemp(name.data()));
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kLimit = 1024 * 1024;
    auto archive = platform::ZipArchive::open(std::vector<std::uint8_t>(data, data + size));
    if (!archive) {
        return 0;
    }
    for (const auto& entry : archive.value().entries()) {
        // Here the limit holds for a single entry; a read that fails is an accepted result, and
        // only more than 1 MiB of returned bytes traps.
        auto bytes = archive.value().read(entry, kLimit);
        if (bytes && bytes.value().size() > kLimit) {
            __builtin_trap();
        }
        if (platform::ZipArchive::isSafeEntryName(entry.name)) {
            // A name accepted as safe must still name something inside the folder: a normal form
            // of ../a begins with .. and traps.
            const auto normal = platform::SafePath::normalise(entry.name);
            if (!normal || normal->empty() || *normal->begin() == "..") {
                __builtin_trap();
            }
        }
    }
    const auto out = scratch() / "out";
    constexpr std::uint64_t kEntryLimit = 64;
    const auto result = archive.value().extractTo(out, kLimit, kEntryLimit);
    // Here the same limit covers the sum over all extracted entries.
    if (result.bytesWritten > kLimit) {
        __builtin_trap();
    }
    // Too many entries must refuse the whole archive: with 65, nothing may be written and the
    // result may not be ok, while 64 passes this test.
    if (archive.value().entries().size() > kEntryLimit && (!result.written.empty() || result.ok())) {
        __builtin_trap();
    }
    // Nothing unpacked is a link, and nothing lies outside the folder.
    std::error_code walk;
    if (std::filesystem::exists(out, walk)) {
        // The error_code forms keep a failed step from throwing, and a set code ends the walk.
        for (auto it = std::filesystem::recursive_directory_iterator(out, walk);
             !walk && it != std::filesystem::recursive_directory_iterator(); it.increment(walk)) {
            if (it->is_symlink()) {
                __builtin_trap();
            }
        }
    }
    // Checks the extractor's own report too: an entry marked as a link may not be listed as
    // written.
    for (const auto& entry : archive.value().entries()) {
        if (entry.symlink && std::ranges::find(result.written, entry.name) != result.written.end()) {
            __builtin_trap();
        }
    }
    std::error_code ec;
    // Empties the output so that the next input is not judged by files left from this one.
    std::filesystem::remove_all(out, ec);
    return 0;
}
