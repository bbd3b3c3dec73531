#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace keyrush::boundaries {

// The build's targets as the configure step writes them: one line each of
//   target NAME
//   source ABSOLUTE_PATH     (a source of the last target named)
//   dep NAME                 (a library the last target links)
// Names that are not targets of the file (external libraries) are ignored.
struct TargetMap {
    std::map<std::string, std::vector<std::filesystem::path>> sources;
    std::map<std::string, std::set<std::string>> deps;

    static TargetMap read(std::istream& in);
};

// One include that leaves what its file's target may see.
struct Violation {
    std::filesystem::path file;
    int line = 0;
    std::string include;
    std::string reason;

    [[nodiscard]] std::string describe(const std::filesystem::path& root) const;
};

// Checks every `#include "..."` of the C++ files under the given folders of root: the included file
// must belong to the including file's target or to a target it links, directly or through others.
// A file belongs to the target that compiles it, a header to the target compiling the source of the
// same name beside it, else to every target compiling a source in its folder (or the nearest folder
// above that has one). An include is looked up beside its file first, then from root; one that
// names no file of the tree (a system or external header) is not checked.
class IncludeBoundaries {
public:
    IncludeBoundaries(TargetMap targets, std::filesystem::path root);

    [[nodiscard]] std::vector<Violation> check(const std::vector<std::string>& folders) const;
    [[nodiscard]] std::vector<Violation> checkFile(const std::filesystem::path& file) const;
    // Every target the given one links, itself included.
    [[nodiscard]] std::set<std::string> reachable(const std::string& target) const;
    [[nodiscard]] std::set<std::string> owners(const std::filesystem::path& file) const;

private:
    TargetMap targets_;
    std::filesystem::path root_;
    std::map<std::filesystem::path, std::set<std::string>> bySource_;
    std::map<std::filesystem::path, std::set<std::string>> byFolder_;
    std::map<std::string, std::set<std::string>> reachable_;
};

} // namespace keyrush::boundaries
