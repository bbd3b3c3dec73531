#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace keyrush::tools {

// How one instrument's samples are made: a General MIDI program (and bank) of the
// soundfont, the velocity every note is struck with, and the length classes its full
// grid holds (8 only for sets named without length, such as back vocals).
struct InstrumentRecipe {
    std::string id;
    int bank = 0;
    int program = 0;
    int velocity = 100;
    std::vector<int> classes; // e.g. 16, 8, 4, 2
    std::string text;         // the recipe line, for change detection
};

class InstrumentRecipes {
public:
    // Line format: id bank program velocity classes (e.g. "piano 0 0 100 16,8,4,2").
    // Throws RecipeError naming the file and line of the first bad line.
    [[nodiscard]] static std::vector<InstrumentRecipe> load(const std::filesystem::path& file);
    [[nodiscard]] static std::vector<InstrumentRecipe> parse(const std::string& text,
                                                             const std::filesystem::path& file);
};

} // namespace keyrush::tools
