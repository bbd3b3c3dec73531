// keyrush-include-boundaries TARGET_MAP ROOT FOLDER...: lists every include that leaves what its
// file's target links; exits 1 when there is one, 2 when the map cannot be read.
#include "tests/unit/include_boundaries/IncludeBoundaries.hpp"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: keyrush-include-boundaries TARGET_MAP ROOT FOLDER...\n";
        return 2;
    }
    std::ifstream map(argv[1]);
    if (!map) {
        std::cerr << "cannot read the target map " << argv[1] << "\n";
        return 2;
    }
    const std::filesystem::path root = argv[2];
    keyrush::boundaries::IncludeBoundaries boundaries(keyrush::boundaries::TargetMap::read(map), root);
    const auto violations = boundaries.check(std::vector<std::string>(argv + 3, argv + argc));
    for (const auto& violation : violations) {
        std::cout << violation.describe(std::filesystem::absolute(root).lexically_normal()) << "\n";
    }
    if (!violations.empty()) {
        std::cout << violations.size() << " include(s) outside their target's dependencies\n";
        return 1;
    }
    std::cout << "every include stays within its target and what it links\n";
    return 0;
}
