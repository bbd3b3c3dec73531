/*
 * Splits recipe text into numbered lines of words and holds the strict word checks that the recipe
 * parsers share. toInt, toNumber and isName report only true or false; the caller adds the reason
 * and can place it with where.
 */
#include "tools/RecipeLines.hpp"

#include "tools/RecipeError.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace keyrush::tools {

std::string RecipeLines::readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw RecipeError("cannot read " + file.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<RecipeLines::Line> RecipeLines::parse(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank lines are skipped, so the number matches the line in the file.
        ++number;
        // A '#' inside a word cuts too: 'piano#x' leaves 'piano'.
        if (const auto hash = raw.find('#'); hash != std::string::npos) {
            raw.erase(hash);
        }
        std::istringstream words(raw);
        Line line{number, {}, {}};
        for (std::string word; words >> word;) {
            line.words.push_back(word);
        }
        if (line.words.empty()) {
            continue;
        }
        // Joined with single spaces, so a change of spacing or comment does not alter text: 'piano
        // 0 # x' becomes 'piano 0'.
        for (const auto& word : line.words) {
            line.text += (line.text.empty() ? "" : " ") + word;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string RecipeLines::where(const std::filesystem::path& file, int line, const std::string& message) {
    return file.string() + ":" + std::to_string(line) + ": " + message;
}

bool RecipeLines::toInt(const std::string& word, int low, int high, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too: '12x'
    // fails. On failure out keeps its old value.
    if (ec != std::errc() || end != word.data() + word.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool RecipeLines::toNumber(const std::string& word, double low, double high, double& out) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also reads 'inf' and 'nan', and a NaN would slip through both range comparisons.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || value < low ||
        value > high) {
        return false;
    }
    out = value;
    return true;
}

bool RecipeLines::isName(const std::string& word) {
    if (word.empty() || word.size() > 64) {
        return false;
    }
    for (const char c : word) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace keyrush::tools
