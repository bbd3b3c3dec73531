/*
 * Remembers, for each output path, the hash of what it was made from, so that a later run can tell
 * what is current. The constructor reads the file, record changes entries in memory only, and save
 * writes them all back. Each line holds a path, a tab and the hash in hexadecimal.
 */
#include "tools/ContentManifest.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace keyrush::tools {

// A missing file leaves no entries, so everything counts as out of date.
ContentManifest::ContentManifest(std::filesystem::path file)
    : file_(std::move(file)) {
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        try {
            entries_[line.substr(0, tab)] = std::stoull(line.substr(tab + 1), nullptr, 16);
        } catch (const std::exception&) {
            // A damaged line only means that output is made again.
        }
    }
}

bool ContentManifest::upToDate(const std::string& output, std::uint64_t hash,
                               const std::filesystem::path& installDir) const {
    const auto it = entries_.find(output);
    std::error_code ec;
    // A deleted or empty output is made again even if its hash matches. file_size returns a huge
    // value on error, hence the test of ec after it.
    return it != entries_.end() && it->second == hash &&
           std::filesystem::file_size(installDir / output, ec) > 0 && !ec;
}

void ContentManifest::record(const std::string& output, std::uint64_t hash) {
    entries_[output] = hash;
}

std::string ContentManifest::save() const {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const auto partial = file_.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        for (const auto& [output, hash] : entries_) {
            out << output << '\t' << std::hex << hash << '\n';
        }
        if (!out) {
            return "cannot write " + partial;
        }
    }
    // The rename comes last, so an interrupted write leaves the previous manifest in place.
    std::filesystem::rename(partial, file_, ec);
    return ec ? "cannot write " + file_.string() + ": " + ec.message() : std::string();
}

std::uint64_t ContentManifest::hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    // Unsigned bytes give the same hash whether or not char is signed.
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace keyrush::tools
