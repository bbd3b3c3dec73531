/*
 * Builds interface sounds from recipe lines: each line becomes one layer, and lines with the same
 * name are gathered into one sound even when others stand between them. parse checks a whole line,
 * using parseNote for its notes, before it adds anything to the result. Sounds keep the order in
 * which their names first appear, and layers the order of their lines.
 */
#include "tools/UiSoundRecipes.hpp"

#include "tools/RecipeError.hpp"
#include "tools/RecipeLines.hpp"

#include <algorithm>
#include <sstream>

namespace keyrush::tools {

namespace {

// Reads '60:0:250:90' as key 60, start 0 s, hold 0.25 s and velocity 90. On false, note may be
// partly filled, so the caller must not use it.
bool parseNote(const std::string& word, NoteEvent& note) {
    std::vector<std::string> parts;
    std::istringstream in(word);
    for (std::string part; std::getline(in, part, ':');) {
        parts.push_back(part);
    }
    if (parts.size() < 3 || parts.size() > 4) {
        return false;
    }
    double startMs = 0.0;
    double holdMs = 0.0;
    if (!RecipeLines::toInt(parts[0], 0, 127, note.key) ||
        !RecipeLines::toNumber(parts[1], 0.0, 10000.0, startMs) ||
        !RecipeLines::toNumber(parts[2], 1.0, 10000.0, holdMs)) {
        return false;
    }
    // Stands when the fourth part is left out.
    note.velocity = 100;
    if (parts.size() == 4 && !RecipeLines::toInt(parts[3], 1, 127, note.velocity)) {
        return false;
    }
    note.start = startMs / 1000.0;
    note.hold = holdMs / 1000.0;
    return true;
}

} // namespace

std::vector<UiSoundRecipe> UiSoundRecipes::load(const std::filesystem::path& file) {
    return parse(RecipeLines::readText(file), file);
}

std::vector<UiSoundRecipe> UiSoundRecipes::parse(const std::string& text, const std::filesystem::path& file) {
    std::vector<UiSoundRecipe> recipes;
    for (const auto& line : RecipeLines::parse(text)) {
        const auto fail = [&](const std::string& why) {
            throw RecipeError(RecipeLines::where(file, line.number, why));
        };
        // Four fixed words and at least one note, so no layer is empty.
        if (line.words.size() < 5) {
            fail("expected 'name bank program gainDb key:startMs:holdMs[:velocity] ...'");
        }
        const std::string& name = line.words[0];
        if (!RecipeLines::isName(name)) {
            fail("sound name '" + name + "' must be letters, digits, '-' or '_'");
        }
        UiSoundLayer layer;
        if (!RecipeLines::toInt(line.words[1], 0, 128, layer.bank)) {
            fail("bank '" + line.words[1] + "' is not a number from 0 to 128");
        }
        if (!RecipeLines::toInt(line.words[2], 0, 127, layer.program)) {
            fail("program '" + line.words[2] + "' is not a number from 0 to 127");
        }
        if (!RecipeLines::toNumber(line.words[3], -60.0, 12.0, layer.gainDb)) {
            fail("gain '" + line.words[3] + "' is not a number of dB from -60 to 12");
        }
        for (std::size_t i = 4; i < line.words.size(); ++i) {
            NoteEvent note;
            if (!parseNote(line.words[i], note)) {
                fail("note '" + line.words[i] + "' is not key:startMs:holdMs[:velocity]");
            }
            // Notes are kept as written and need not be in time order; SynthRenderer::render sorts
            // their changes.
            layer.notes.push_back(note);
        }
        auto it = std::find_if(recipes.begin(), recipes.end(), [&](const auto& r) { return r.name == name; });
        if (it == recipes.end()) {
            recipes.push_back(UiSoundRecipe{name, {}, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            it = std::prev(recipes.end());
        }
        it->layers.push_back(std::move(layer));
        // Grows by one line for each layer, so adding, removing or editing a layer changes the
        // text.
        it->text += line.text + "\n";
    }
    // Reached when the file holds only comments and blank lines.
    if (recipes.empty()) {
        throw RecipeError(file.string() + ": no interface sound recipes");
    }
    return recipes;
}

} // namespace keyrush::tools
