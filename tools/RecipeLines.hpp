#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace keyrush::tools {

// The lines of a recipe file split into words, without comments ("#" to the end of a
// line) and blank lines, each with its line number for error messages.
class RecipeLines {
public:
    struct Line {
        int number = 0;
        std::vector<std::string> words;
        std::string text; // the line as written, without its comment
    };

    // Throws RecipeError when the file cannot be read.
    [[nodiscard]] static std::string readText(const std::filesystem::path& file);
    [[nodiscard]] static std::vector<Line> parse(const std::string& text);

    // "<file>:<line>: <message>"
    [[nodiscard]] static std::string where(const std::filesystem::path& file, int line,
                                           const std::string& message);
    // Whole-word integer in [low, high]; false otherwise.
    [[nodiscard]] static bool toInt(const std::string& word, int low, int high, int& out);
    [[nodiscard]] static bool toNumber(const std::string& word, double low, double high, double& out);
    // Letters, digits, '-' and '_' only: safe as a file name.
    [[nodiscard]] static bool isName(const std::string& word);
};

} // namespace keyrush::tools
