/*
 * Turns the text of an instrument recipe file into checked InstrumentRecipe values. load reads the
 * file and hands its text to parse, which gets numbered words from RecipeLines and checks them
 * from left to right, so the first bad word on a line decides the message. The result is all or
 * nothing: one bad line throws RecipeError and drops the recipes read before it.
 */
#include "tools/InstrumentRecipes.hpp"

#include "tools/RecipeError.hpp"
#include "tools/RecipeLines.hpp"

#include <algorithm>
#include <sstream>

namespace keyrush::tools {

namespace {

// An empty result means the word is bad: '16,5' gives nothing, though 16 alone would pass.
std::vector<int> parseClasses(const std::string& word) {
    std::vector<int> classes;
    std::istringstream in(word);
    for (std::string part; std::getline(in, part, ',');) {
        int value = 0;
        if (!RecipeLines::toInt(part, 2, 16, value) ||
            (value != 2 && value != 4 && value != 8 && value != 16)) {
            return {};
        }
        // Repeats are dropped and the written order is kept, so '8,4,8' gives 8, 4.
        if (std::find(classes.begin(), classes.end(), value) == classes.end()) {
            classes.push_back(value);
        }
    }
    return classes;
}

} // namespace

std::vector<InstrumentRecipe> InstrumentRecipes::load(const std::filesystem::path& file) {
    return parse(RecipeLines::readText(file), file);
}

std::vector<InstrumentRecipe> InstrumentRecipes::parse(const std::string& text,
                                                       const std::filesystem::path& file) {
    std::vector<InstrumentRecipe> recipes;
    for (const auto& line : RecipeLines::parse(text)) {
        // Throws every time, so the code after each check can rely on the word it tested.
        const auto fail = [&](const std::string& why) {
            throw RecipeError(RecipeLines::where(file, line.number, why));
        };
        if (line.words.size() != 5) {
            fail("expected 'id bank program velocity classes', e.g. 'piano 0 0 100 16,8,4,2'");
        }
        InstrumentRecipe recipe;
        recipe.id = line.words[0];
        recipe.text = line.text;
        if (!RecipeLines::isName(recipe.id)) {
            fail("instrument id '" + recipe.id + "' must be letters, digits, '-' or '_'");
        }
        if (!RecipeLines::toInt(line.words[1], 0, 128, recipe.bank)) {
            fail("bank '" + line.words[1] + "' is not a number from 0 to 128");
        }
        if (!RecipeLines::toInt(line.words[2], 0, 127, recipe.program)) {
            fail("program '" + line.words[2] + "' is not a number from 0 to 127");
        }
        if (!RecipeLines::toInt(line.words[3], 1, 127, recipe.velocity)) {
            fail("velocity '" + line.words[3] + "' is not a number from 1 to 127");
        }
        recipe.classes = parseClasses(line.words[4]);
        if (recipe.classes.empty()) {
            fail("classes '" + line.words[4] + "' must be a comma list of 16, 8, 4 and 2");
        }
        // Ids are compared letter by letter, so 'Piano' and 'piano' count as two instruments.
        if (std::any_of(recipes.begin(), recipes.end(), [&](const auto& r) { return r.id == recipe.id; })) {
            fail("instrument '" + recipe.id + "' has a recipe already");
        }
        recipes.push_back(std::move(recipe));
    }
    // A file of comments and blank lines ends up here; there is no line number to report.
    if (recipes.empty()) {
        throw RecipeError(file.string() + ": no instrument recipes");
    }
    return recipes;
}

} // namespace keyrush::tools
