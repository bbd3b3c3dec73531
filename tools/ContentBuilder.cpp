/*
 * Turns recipes into MP3 files under the install directory and leaves alone the outputs that are
 * still current. run loads the recipes, has plan list one job per output, and drops the jobs the
 * manifest finds up to date. The rest are rendered one after another by a single synth on the
 * calling thread, levelled, and handed to background encoders. Their results come back to the
 * calling thread, the only one that touches the manifest. Jobs point into the recipe lists, so
 * those lists must outlive them.
 */
#include "tools/ContentBuilder.hpp"

#include "tools/ContentManifest.hpp"
#include "tools/LameEncoder.hpp"
#include "tools/NamesFile.hpp"
#include "tools/RecipeError.hpp"
#include "tools/SynthRenderer.hpp"

#include "platform/audio/AudioFormat.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <stdexcept>

namespace keyrush::tools {

namespace {

// Bump when the rendering itself changes, so every output is made again.
constexpr const char* kRenderVersion = "render-2";
// Once this many encodes are pending, run waits for the oldest before it renders again, which also
// bounds the audio held in memory.
constexpr int kEncoders = 2;

// Takes the absolute value so that a negative swing counts too. No samples gives 0, the same as
// silence.
float peakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (const float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

void scale(std::vector<float>& samples, float gain) {
    for (float& s : samples) {
        s *= gain;
    }
}

} // namespace

ContentBuilder::ContentBuilder(Options options)
    : options_(std::move(options)) {
    if (options_.recipesDir.empty()) {
        options_.recipesDir = options_.installDir / "tools";
    }
}

std::vector<SampleName> ContentBuilder::fullGrid(const InstrumentRecipe& recipe) {
    std::vector<SampleName> names;
    // Holds only when 8 is the sole class and gives 73 names. A recipe with class 8 and one other
    // starts both at 1 and gives 144.
    const bool withoutLength = recipe.classes.size() == 1 && recipe.classes.front() == 8;
    for (const int lengthClass : recipe.classes) {
        for (int number = withoutLength ? 0 : 1; number <= 72; ++number) {
            names.push_back(SampleName{lengthClass, number});
        }
    }
    return names;
}

// Goes into the hash of every job, so another soundfont path or size makes every output again. An
// unreadable size counts as 0 here; the synth reports a bad soundfont later.
std::string ContentBuilder::fingerprint() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(options_.soundfont, ec);
    return std::string(kRenderVersion) + "|" + options_.soundfont.string() + "|" +
           std::to_string(ec ? 0 : size);
}

std::vector<ContentBuilder::Job> ContentBuilder::plan(const std::vector<InstrumentRecipe>& instruments,
                                                      const std::vector<UiSoundRecipe>& ui) const {
    const std::string base = fingerprint();
    std::vector<Job> jobs;
    std::map<std::string, std::vector<SampleName>> wanted;
    if (!options_.namesFile.empty()) {
        wanted = NamesFile::load(options_.namesFile);
        for (const auto& entry : wanted) {
            const std::string& id = entry.first;
            // Checked for the whole names file before any job is made, because the loop below goes
            // by recipe and would pass over an unknown id in silence.
            if (std::none_of(instruments.begin(), instruments.end(),
                             [&](const auto& r) { return r.id == id; })) {
                throw RecipeError(options_.namesFile.string() + ": instrument '" + id +
                                  "' has no recipe in " + (options_.recipesDir / "instruments.txt").string());
            }
        }
    }
    for (const auto& recipe : instruments) {
        std::vector<SampleName> names;
        if (options_.namesFile.empty()) {
            names = fullGrid(recipe);
        } else if (const auto it = wanted.find(recipe.id); it != wanted.end()) {
            names = it->second;
        }
        for (const auto& name : names) {
            const std::string output = "instruments/" + recipe.id + "/" + name.text() + ".mp3";
            // A name listed twice gives one job; two would encode to the same path, possibly at
            // the same time.
            if (std::any_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.output == output; })) {
                continue;
            }
            jobs.push_back(Job{output, ContentManifest::hash(base + "|" + recipe.text + "|" + name.text()),
                               &recipe, name, nullptr});
        }
    }
    // Interface sounds are planned in full even when a names file narrows the instruments.
    for (const auto& recipe : ui) {
        jobs.push_back(Job{"assets/ui-sounds/" + recipe.name + ".mp3",
                           ContentManifest::hash(base + "|ui|" + recipe.text), nullptr, SampleName{},
                           &recipe});
    }
    return jobs;
}

float ContentBuilder::instrumentGain(SynthRenderer& synth, const InstrumentRecipe& recipe) const {
    // One gain for the whole instrument, from its loudest note across the range, so
    // the set keeps the instrument's own balance between low and high notes.
    float loudest = 0.0f;
    // 29 probes, every third number from 0 to 84, at the velocity the samples use. If the loudest
    // peaks at 0.354, the gain is 0.708 / 0.354 = 2.
    for (int number = 0; number <= 84; number += 3) {
        const SampleName probe{8, number};
        loudest = std::max(
            loudest,
            peakOf(synth.render(recipe.bank, recipe.program,
                                {NoteEvent{probe.midiKey(), 0.0, probe.holdSeconds(), recipe.velocity}})));
    }
    if (loudest <= 0.0f) {
        throw std::runtime_error("program " + std::to_string(recipe.program) + " of bank " +
                                 std::to_string(recipe.bank) + " makes no sound (instrument " + recipe.id +
                                 ")");
    }
    return kInstrumentPeak / loudest;
}

std::vector<float> ContentBuilder::renderUi(SynthRenderer& synth, const UiSoundRecipe& recipe) const {
    std::vector<float> mix;
    for (const auto& layer : recipe.layers) {
        auto part = synth.render(layer.bank, layer.program, layer.notes);
        // Decibels to an amplitude factor: 0 dB leaves the layer as it is, -20 dB makes it a
        // tenth.
        const auto gain = static_cast<float>(std::pow(10.0, layer.gainDb / 20.0));
        // Layers all start together and may differ in length, so the mix grows to the longest and
        // the missing part counts as silence.
        if (part.size() > mix.size()) {
            mix.resize(part.size(), 0.0f);
        }
        for (std::size_t i = 0; i < part.size(); ++i) {
            mix[i] += part[i] * gain;
        }
    }
    const float peak = peakOf(mix);
    if (peak <= 0.0f) {
        throw std::runtime_error("interface sound " + recipe.name + " is silent");
    }
    scale(mix, kUiPeak / peak);
    // Interface sounds stay short: the ringing tail is cut 40 dB below the peak with a fade.
    std::size_t last = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        // Samples are interleaved left and right, so i / 2 is the frame. Sample 7 lies in frame 3
        // and makes last 4, a count of frames up to the last audible one.
        if (std::fabs(mix[i]) > kUiPeak * 0.01f) {
            last = i / 2 + 1;
        }
    }
    const std::size_t fade = platform::AudioFormat::kSampleRate / 8;
    // The fade lasts an eighth of a second and is centred on the last audible frame. With a fade
    // of 6000 frames and last at 20000, a long enough mix ends at 23000 and fades from 17000. The
    // min keeps a shorter mix at its own length.
    const std::size_t frames = std::min(mix.size() / 2, last + fade / 2);
    mix.resize(frames * 2);
    const std::size_t fadeStart = frames > fade ? frames - fade : 0;
    for (std::size_t i = fadeStart; i < frames; ++i) {
        // Runs from 1 at fadeStart down to just above 0 at the last frame; squaring it makes the
        // level drop faster at first and flatten out towards the end.
        const float g = static_cast<float>(frames - i) / static_cast<float>(frames - fadeStart);
        mix[i * 2] *= g * g;
        mix[i * 2 + 1] *= g * g;
    }
    return mix;
}

ContentBuilder::Summary ContentBuilder::run() {
    const auto instruments = InstrumentRecipes::load(options_.recipesDir / "instruments.txt");
    const auto ui = UiSoundRecipes::load(options_.recipesDir / "ui-sounds.txt");
    const auto jobs = plan(instruments, ui);

    ContentManifest manifest(options_.installDir / "instruments" / ".content-manifest");
    Summary summary;
    std::vector<const Job*> todo;
    for (const auto& job : jobs) {
        if (manifest.upToDate(job.output, job.hash, options_.installDir)) {
            ++summary.upToDate;
        } else {
            todo.push_back(&job);
        }
    }
    if (todo.empty()) {
        return summary;
    }

    // Created only when there is work, so a run with everything up to date never loads the
    // soundfont.
    SynthRenderer synth(options_.soundfont);
    if (!synth.error().empty()) {
        throw std::runtime_error(synth.error());
    }
    // Gains are worked out at an instrument's first job and kept by id, so the probes are rendered
    // once per instrument and not at all for one with nothing to do.
    std::map<std::string, float> gains;
    struct Pending {
        const Job* job;
        std::future<std::string> result;
    };
    std::deque<Pending> pending;
    std::string failure;
    // Waits for the encode to finish. Only a success is recorded, so a failed output is tried
    // again on the next run.
    const auto collect = [&](Pending& p) {
        const std::string error = p.result.get();
        if (!error.empty()) {
            if (failure.empty()) { // the first failure is the one to tell
                failure = p.job->output + ": " + error;
            }
            return;
        }
        manifest.record(p.job->output, p.job->hash);
        ++summary.rendered;
        if (summary.rendered % 100 == 0) {
            (void)manifest.save(); // an interrupted run keeps what it finished
        }
    };
    for (const Job* job : todo) {
        std::vector<float> audio;
        if (job->instrument != nullptr) {
            const auto& recipe = *job->instrument;
            auto gain = gains.find(recipe.id);
            if (gain == gains.end()) {
                gain = gains.emplace(recipe.id, instrumentGain(synth, recipe)).first;
            }
            audio = synth.render(
                recipe.bank, recipe.program,
                {NoteEvent{job->sample.midiKey(), 0.0, job->sample.holdSeconds(), recipe.velocity}});
            scale(audio, gain->second);
            // Turns down this note alone. With a gain of 2, a note peaking at 0.5 would reach 1.0
            // and is brought back to 0.891.
            if (const float peak = peakOf(audio); peak > kCeiling) {
                scale(audio, kCeiling / peak); // a rare note louder than every probe
            }
            if (audio.empty()) {
                failure = job->output + ": the note makes no sound";
                break;
            }
        } else {
            audio = renderUi(synth, *job->ui);
        }
        if (options_.note) {
            options_.note("render " + job->output);
        }
        // Encoding runs beside the next render; lame is the slower half.
        pending.push_back(
            Pending{job, std::async(std::launch::async,
                                    [audio = std::move(audio), path = options_.installDir / job->output] {
                                        return LameEncoder::encode(audio, path);
                                    })});
        // After the second push this collects the oldest, so one encode is left running beside the
        // next render.
        while (static_cast<int>(pending.size()) >= kEncoders) {
            collect(pending.front());
            pending.pop_front();
        }
        if (!failure.empty()) {
            break;
        }
    }
    // Encodes still running when the loop ends are collected too, so those that succeed reach the
    // manifest before it is saved and a failure is thrown.
    while (!pending.empty()) {
        collect(pending.front());
        pending.pop_front();
    }
    const std::string saved = manifest.save();
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    if (!saved.empty()) {
        throw std::runtime_error(saved);
    }
    return summary;
}

} // namespace keyrush::tools
