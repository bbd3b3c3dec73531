#pragma once

#include "tools/InstrumentRecipes.hpp"
#include "tools/SampleName.hpp"
#include "tools/UiSoundRecipes.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace keyrush::tools {

class ContentManifest;
class SynthRenderer;

// Makes the instrument samples (instruments/<id>/<name>.mp3) and the interface sounds
// (assets/ui-sounds/<name>.mp3) from their recipes, rendering only what is missing or
// whose recipe changed.
class ContentBuilder {
public:
    struct Options {
        std::filesystem::path installDir;
        std::filesystem::path recipesDir; // holds instruments.txt and ui-sounds.txt
        std::filesystem::path soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
        std::filesystem::path namesFile;              // empty: every instrument's full grid
        std::function<void(const std::string&)> note; // progress lines (verbose runs)
    };
    struct Summary {
        int rendered = 0;
        int upToDate = 0;
    };

    explicit ContentBuilder(Options options);
    // Throws RecipeError for a bad recipe or names file, std::runtime_error when
    // rendering or encoding fails. Whatever was finished stays recorded.
    Summary run();

    // Every class of the recipe for sample numbers 1 to 72 (0 to 72 for a set of the
    // eighth class only, whose names keep C1 as 00).
    [[nodiscard]] static std::vector<SampleName> fullGrid(const InstrumentRecipe& recipe);
    // Peak level of instrument samples: below -1 dBFS, the same gain for every pitch.
    static constexpr float kInstrumentPeak = 0.708f; // -3 dBFS at the loudest probe
    static constexpr float kCeiling = 0.891f;        // -1 dBFS
    static constexpr float kUiPeak = 0.708f;

private:
    struct Job {
        std::string output; // relative to the install directory
        std::uint64_t hash = 0;
        const InstrumentRecipe* instrument = nullptr;
        SampleName sample;
        const UiSoundRecipe* ui = nullptr;
    };

    std::vector<Job> plan(const std::vector<InstrumentRecipe>& instruments,
                          const std::vector<UiSoundRecipe>& ui) const;
    std::string fingerprint() const;
    float instrumentGain(SynthRenderer& synth, const InstrumentRecipe& recipe) const;
    std::vector<float> renderUi(SynthRenderer& synth, const UiSoundRecipe& recipe) const;

    Options options_;
};

} // namespace keyrush::tools
