#pragma once

#include "tools/NoteEvent.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace keyrush::tools {

// One layer of an interface sound: notes of one General MIDI program.
struct UiSoundLayer {
    int bank = 0;
    int program = 0;
    double gainDb = 0.0;
    std::vector<NoteEvent> notes;
};

// An interface sound: its file name (without ".mp3") and its layers, mixed and then
// brought to a common peak level.
struct UiSoundRecipe {
    std::string name;
    std::vector<UiSoundLayer> layers;
    std::string text; // every line of the sound, for change detection
};

class UiSoundRecipes {
public:
    // Line format: name bank program gainDb key:startMs:holdMs[:velocity] ...
    // Lines with the same name are layers of one sound. Throws RecipeError naming the
    // file and line of the first bad line.
    [[nodiscard]] static std::vector<UiSoundRecipe> load(const std::filesystem::path& file);
    [[nodiscard]] static std::vector<UiSoundRecipe> parse(const std::string& text,
                                                          const std::filesystem::path& file);
};

} // namespace keyrush::tools
