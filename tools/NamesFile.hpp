#pragma once

#include "tools/SampleName.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace keyrush::tools {

// The sample names the catalogue needs, as printed by `keyrush-tool sample-names`:
// {"piano": ["l8-36", ...], ...}. Throws RecipeError on anything else.
class NamesFile {
public:
    [[nodiscard]] static std::map<std::string, std::vector<SampleName>>
    load(const std::filesystem::path& file);
    [[nodiscard]] static std::map<std::string, std::vector<SampleName>>
    parse(const std::string& json, const std::filesystem::path& file);
};

} // namespace keyrush::tools
