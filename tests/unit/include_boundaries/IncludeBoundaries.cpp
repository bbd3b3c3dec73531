/*
 * Decides whether the quoted includes of a C++ tree stay within what the including file's target
 * links. The text map is parsed first, and the constructor turns it into lookup tables: targets by
 * source path, targets by folder, and the full set of targets each target reaches. Checking a file
 * then only reads those tables, comparing the owners of the included file with everything the
 * file's own owners reach. Paths are matched as text, so both sides have to be absolute and
 * normalized in the same way.
 */
#include "tests/unit/include_boundaries/IncludeBoundaries.hpp"

#include <algorithm>
#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

namespace keyrush::boundaries {
namespace fs = std::filesystem;

namespace {

constexpr const char* CPP_EXTENSIONS[] = {".cpp", ".hpp", ".h", ".cc", ".c"};
constexpr const char* SOURCE_EXTENSIONS[] = {".cpp", ".cc", ".c"};

bool isCppFile(const fs::path& path) {
    const auto ext = path.extension().string();
    return std::find(std::begin(CPP_EXTENSIONS), std::end(CPP_EXTENSIONS), ext) != std::end(CPP_EXTENSIONS);
}

// Sets iterate in sorted order, so the same owners give the same text on every run, such as "one,
// two".
std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

TargetMap TargetMap::read(std::istream& in) {
    TargetMap map;
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        // Splitting at the first space only keeps a source path that contains spaces whole.
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        const std::string kind = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (kind == "target") {
            current = value;
            // Indexing creates empty entries, so a target without sources or deps is still known.
            // The constructor relies on this to tell targets from external libraries.
            map.sources[current];
            map.deps[current];
        } else if (kind == "source" && !current.empty()) {
            map.sources[current].push_back(fs::path(value).lexically_normal());
        } else if (kind == "dep" && !current.empty() && value != current) {
            map.deps[current].insert(value);
        }
    }
    return map;
}

std::string Violation::describe(const fs::path& root) const {
    std::ostringstream text;
    // The relative path is worked out from the text alone, so root must be absolute and normalized
    // like file. A violation without an include prints as "orphan/Stray.hpp:0: belongs to no
    // target ...".
    text << file.lexically_relative(root).string() << ":" << line << ": ";
    if (!include.empty()) {
        text << "#include \"" << include << "\": ";
    }
    text << reason;
    return text.str();
}

IncludeBoundaries::IncludeBoundaries(TargetMap targets, fs::path root)
    : targets_(std::move(targets))
    , root_(fs::absolute(std::move(root)).lexically_normal()) {
    for (const auto& [target, sources] : targets_.sources) {
        for (const auto& source : sources) {
            bySource_[source].insert(target);
            byFolder_[source.parent_path()].insert(target);
        }
    }
    // Walks the links breadth first from each target, which counts as seen from the start and so
    // may include its own files.
    for (const auto& [target, deps] : targets_.deps) {
        std::set<std::string> seen{target};
        std::deque<std::string> next(deps.begin(), deps.end());
        while (!next.empty()) {
            const std::string name = next.front();
            next.pop_front();
            const auto known = targets_.deps.find(name);
            // The unknown-name test comes first, so an external library never enters seen. A
            // failed insert means the name was already expanded, which ends cycles. With a linking
            // b, and b linking a and c, the walk from a takes b, skips a, takes c and stops.
            if (known == targets_.deps.end() || !seen.insert(name).second) {
                continue;
            }
            next.insert(next.end(), known->second.begin(), known->second.end());
        }
        reachable_[target] = std::move(seen);
    }
}

std::set<std::string> IncludeBoundaries::reachable(const std::string& target) const {
    const auto found = reachable_.find(target);
    return found == reachable_.end() ? std::set<std::string>{} : found->second;
}

std::set<std::string> IncludeBoundaries::owners(const fs::path& file) const {
    const fs::path path = file.lexically_normal();
    if (const auto compiled = bySource_.find(path); compiled != bySource_.end()) {
        return compiled->second;
    }
    // The first extension with a compiled source wins, so a .cpp beside the header is preferred to
    // a .c of the same name.
    for (const char* ext : SOURCE_EXTENSIONS) {
        fs::path source = path;
        source.replace_extension(ext);
        if (const auto compiled = bySource_.find(source); compiled != bySource_.end()) {
            return compiled->second;
        }
    }
    // Climbs one folder at a time and stops before root itself. With root /r, the file
    // /r/a/b/X.hpp tries /r/a/b and then /r/a.
    for (fs::path folder = path.parent_path(); folder.string().size() > root_.string().size();
         folder = folder.parent_path()) {
        if (const auto found = byFolder_.find(folder); found != byFolder_.end()) {
            return found->second;
        }
    }
    return {};
}

std::vector<Violation> IncludeBoundaries::checkFile(const fs::path& file) const {
    const fs::path path = fs::absolute(file).lexically_normal();
    const auto fileOwners = owners(path);
    if (fileOwners.empty()) {
        return {Violation{path, 0, "", "belongs to no target (no target compiles a source in its folder)"}};
    }
    // A file with several owners may include whatever at least one of them reaches.
    std::set<std::string> visible;
    for (const auto& owner : fileOwners) {
        const auto seen = reachable(owner);
        visible.insert(seen.begin(), seen.end());
    }

    // Anchored at the line start, so a directive behind // does not match, and neither does one
    // with angle brackets.
    static const std::regex INCLUDE(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Violation> violations;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, INCLUDE)) {
            continue;
        }
        const std::string include = match[1];
        // Normalizing folds "..", so "../mid/Mid.hpp" seen from lower/ becomes mid/Mid.hpp, the
        // form the tables use.
        fs::path included = (path.parent_path() / include).lexically_normal();
        if (!fs::is_regular_file(included)) {
            included = (root_ / include).lexically_normal();
            if (!fs::is_regular_file(included)) {
                continue;
            }
        }
        const auto includedOwners = owners(included);
        if (includedOwners.empty()) {
            violations.push_back({path, number, include, "names a file of no target"});
            continue;
        }
        const bool allowed = std::any_of(includedOwners.begin(), includedOwners.end(),
                                         [&](const std::string& owner) { return visible.count(owner) > 0; });
        if (!allowed) {
            violations.push_back({path, number, include,
                                  "belongs to " + joined(includedOwners) + ", which " + joined(fileOwners) +
                                      " does not link"});
        }
    }
    return violations;
}

std::vector<Violation> IncludeBoundaries::check(const std::vector<std::string>& folders) const {
    std::vector<fs::path> files;
    for (const auto& folder : folders) {
        const fs::path top = root_ / folder;
        if (!fs::is_directory(top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (entry.is_regular_file() && isCppFile(entry.path())) {
                files.push_back(entry.path().lexically_normal());
            }
        }
    }
    // Directory iteration has no specified order; sorting keeps the report the same between runs.
    std::sort(files.begin(), files.end());
    std::vector<Violation> violations;
    for (const auto& file : files) {
        auto found = checkFile(file);
        violations.insert(violations.end(), found.begin(), found.end());
    }
    return violations;
}

} // namespace keyrush::boundaries
