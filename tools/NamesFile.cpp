/*
 * Reads a JSON object of instrument ids and sample names and accepts it only as a whole: one bad
 * id, list or entry throws RecipeError. load fetches the text, parse checks its structure, and
 * SampleName::parse judges each name.
 */
#include "tools/NamesFile.hpp"

#include "tools/RecipeError.hpp"
#include "tools/RecipeLines.hpp"

#include <nlohmann/json.hpp>

namespace keyrush::tools {

std::map<std::string, std::vector<SampleName>> NamesFile::load(const std::filesystem::path& file) {
    return parse(RecipeLines::readText(file), file);
}

std::map<std::string, std::vector<SampleName>> NamesFile::parse(const std::string& json,
                                                                const std::filesystem::path& file) {
    // With exceptions turned off, broken JSON comes back as a discarded value and is reported as a
    // RecipeError like other bad input.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        throw RecipeError(file.string() + ": expected a JSON object of instrument id to sample names");
    }
    std::map<std::string, std::vector<SampleName>> names;
    for (const auto& [instrument, list] : document.items()) {
        if (!RecipeLines::isName(instrument)) {
            throw RecipeError(file.string() + ": '" + instrument + "' is not an instrument id");
        }
        if (!list.is_array()) {
            throw RecipeError(file.string() + ": " + instrument + ": expected a list of sample names");
        }
        // Made before the loop, so an instrument with an empty list still gets an entry.
        auto& out = names[instrument];
        for (const auto& entry : list) {
            // The type is tested first because get would throw the library's own error on a number
            // or null.
            const auto name = entry.is_string() ? SampleName::parse(entry.get<std::string>()) : std::nullopt;
            if (!name) {
                throw RecipeError(file.string() + ": " + instrument + ": " + entry.dump() +
                                  " is not a sample name like \"l8-36\"");
            }
            out.push_back(*name);
        }
    }
    return names;
}

} // namespace keyrush::tools
