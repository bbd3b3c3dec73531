/*
 * Plays one song through the song controller on a virtual clock and has the audio system write the
 * mixed sound to a WAV file. The run settles its options, catalogue, song and instrument first,
 * then opens a session holding the clock, the completion queue, the frame loop and the audio
 * system. The other work happens in frames: some until the samples are loaded, then some that tick
 * the controller, then a few for the last notes to fade. A JSON summary goes to the output stream,
 * and failures go to the error stream with exit code 1.
 */
#include "app/keyrush-tool/SongRenderer.hpp"

#include "app/keyrush-tool/ToolSupport.hpp"
#include "framework/Core.hpp"
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/config/PlatformId.hpp"
#include "game/music/Song.hpp"
#include "game/music/SongController.hpp"
#include "game/music/Track.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"
#include "platform/core/FrameLoop.hpp"
#include "platform/io/JsonFile.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <set>

namespace keyrush {

namespace {

// Seconds of virtual time per frame; the clock moves by this much however long the frame takes to
// compute.
constexpr double FRAME = 1.0 / 60.0;
constexpr double LEAD_IN_SECONDS = 0.1;
constexpr double TAIL_SECONDS = 2.0;
// 7200 frames, which at 1/60 s each is 120 s on the virtual clock; it bounds the wait for samples
// that never report back.
constexpr int LOAD_FRAMES_LIMIT = 60 * 120;

// A variable that is set but empty counts as not set, so the current directory is used then too.
std::filesystem::path defaultInstallDir() {
    const char* dir = std::getenv("KEYRUSH_INSTALL_DIR");
    return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::current_path();
}

// The note players and the audio system of one render, torn down in the right order:
// the players refer to the audio system, so they go first.
class RenderSession {
public:
    // Completions are drained only by the frame loop, so a result queued there reaches its
    // callback only while frames are being run.
    RenderSession(const std::filesystem::path& installDir, const std::filesystem::path& wav) {
        platform::AudioSystem::Options options;
        options.headless = true;
        options.installDir = installDir;
        options.audioOut = wav;
        audio_ = std::make_unique<platform::AudioSystem>(completions_, clock_, options);
        audio_->install(loop_);
        loop_.add(platform::FramePhase::Completions, [this](double) { completions_.drain(); });
        halcyon::NativeSounds::setPlayer(std::make_shared<halcyon::MixerSoundPlayer>(*audio_));
        // Standard output carries the render's JSON summary; the program's log goes with the errors.
        halcyon::Core::getInstance().setLogSink([](const std::string& line) { std::cerr << line << "\n"; });
    }
    ~RenderSession() {
        // The singletons, the installed player and the last cache are reached through statics and
        // would outlive this object, so each is let go here while the audio system still exists.
        halcyon::SingletonRegistry::instance().resetAll();
        halcyon::NativeSounds::setPlayer(nullptr);
        NativeAudioCache::lastCached = nullptr;
        audio_.reset();
    }
    // The loop's callback captures this, and the audio system was built on this object's clock and
    // queue, so a copy would still be tied to the first session.
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // The clock moves first; notes found due up to its new time land exactly when the frame renders.
    template <class DueWork> void frame(DueWork&& playDue) {
        clock_.advance(FRAME);
        playDue(clock_.nowSeconds());
        loop_.runFrame(FRAME);
    }
    [[nodiscard]] double now() const { return clock_.nowSeconds(); }
    [[nodiscard]] platform::AudioSystem& audio() { return *audio_; }

private:
    platform::VirtualClock clock_;
    platform::CompletionQueue completions_;
    platform::FrameLoop loop_;
    // Declared last, so it is destroyed before the clock, queue and loop it was given, even when
    // the constructor throws and the destructor body never runs.
    std::unique_ptr<platform::AudioSystem> audio_;
};

} // namespace

SongRenderer::SongRenderer(std::ostream& out, std::ostream& err)
    : out_(out)
    , err_(err) {}

// Returns the exit code, so a caller can report and leave in one statement.
int SongRenderer::fail(const std::string& message) {
    err_ << "keyrush-tool: " << message << "\n";
    return 1;
}

int SongRenderer::run(const std::vector<std::string>& args) {
    std::string error;
    const auto options = tool::readOptions(args, {"--config", "--song", "--instrument", "--out"}, error,
                                           {"--install-dir", "--voices"});
    if (!options) {
        return fail(error);
    }
    // The melody is what the tiles play at full volume (the main, support and secondary voices), the
    // accompaniment the other voices, played at the song's backTrackVolumeAdjust: rendered apart,
    // their levels can be compared.
    const std::string voices = options->count("--voices") != 0 ? options->at("--voices") : "all";
    // Checked before the catalogue is loaded, so a mistyped value costs no work and creates no
    // file.
    if (voices != "all" && voices != "melody" && voices != "accompaniment") {
        return fail("--voices is all, melody or accompaniment, not \"" + voices + "\"");
    }
    // The loader and the song search below write their own messages, hence the bare return instead
    // of fail.
    if (!tool::loadCatalogue(options->at("--config"), err_)) {
        return 1;
    }
    AppData& appData = AppData::getInstance();
    const auto song = tool::findSong(options->at("--song"), err_);
    if (!song) {
        return 1;
    }
    const auto instrument = appData.findInstrumentById(options->at("--instrument"));
    if (!instrument) {
        return fail("no instrument has the id \"" + options->at("--instrument") + "\"");
    }
    // The option wins over the environment variable, which wins over the current directory.
    const std::filesystem::path installDir = options->count("--install-dir") != 0
                                                 ? std::filesystem::path(options->at("--install-dir"))
                                                 : defaultInstallDir();
    appData.buildSongTracks(song);

    RenderSession session(installDir, options->at("--out"));
    auto& sounds = halcyon::NativeSounds::getInstance();
    for (const auto& each : appData.instruments) {
        sounds.addCache(each.id);
    }
    // Declared after the session, so it is destroyed before the session takes the players and the
    // audio system away.
    NativeAudioCache cache;
    bool loaded = false;
    cache.cacheSong(song, instrument, [&loaded] { loaded = true; });
    // The callback sets loaded from inside a frame; if it was already called by cacheSong, no
    // frame is run here.
    for (int i = 0; i < LOAD_FRAMES_LIMIT && !loaded; ++i) {
        session.frame([](double) {});
    }
    if (!loaded) {
        return fail("the samples did not finish loading");
    }
    // A sample counts as missing when it has no entry in the cache or its entry is negative. The
    // set names a file once even if it was queued several times, and sorts the list.
    std::set<std::string> missing;
    for (const auto& entry : sounds.targetCache->queue) {
        const auto held = sounds.targetCache->cache.find(entry.id);
        if (held == sounds.targetCache->cache.end() || held->second < 0) {
            missing.insert(entry.url);
        }
    }
    if (!missing.empty()) {
        // A render with holes would sound like a song with wrong notes: nothing is written.
        session.audio().closeAudioOut();
        std::error_code ignored;
        // The output is closed before it is removed, and the error_code overload keeps a failed
        // removal from throwing, so the list of samples is still printed.
        std::filesystem::remove(options->at("--out"), ignored);
        err_ << "keyrush-tool: " << missing.size() << (missing.size() == 1 ? " sample" : " samples") << " of "
             << instrument->id << " for \"" << song->name
             << "\" cannot be read or decoded (run ./setup to make them):\n";
        for (const auto& url : missing) {
            err_ << "  " << (installDir / url).string() << "\n";
        }
        return 1;
    }

    const double secondsPerTick = song->getMillisecondsPerTick(PlatformId::DESKTOP) / 1000.0;
    // Loading has already moved the clock by an unknown number of frames, so the start is counted
    // from now: if the clock reads 0.05 s here, the first tick is due at 0.15 s.
    const double firstTickAt = session.now() + LEAD_IN_SECONDS;
    SongController controller(*song);
    bool ended = false;
    long long ticks = 0;
    int notes = 0;
    // Shared with the note callback, which runs inside onTick: the loop sets it before each tick,
    // so a note is played for its tick's own time.
    double due = firstTickAt;
    controller.setCallbacks(
        [&](int, const Note& note) {
            // A note without a track counts as melody, so it is left out only when the
            // accompaniment is rendered alone.
            const bool accompaniment = note.track != nullptr && note.track->trackType == Track::TYPE_OTHER;
            if ((voices == "melody" && accompaniment) || (voices == "accompaniment" && !accompaniment)) {
                return;
            }
            // Rests are handed on to playNote like other notes but are not counted in the summary.
            if (!note.isRest()) {
                ++notes;
            }
            cache.playNote(note, due);
        },
        [&ended] { ended = true; });
    while (!ended) {
        session.frame([&](double now) {
            // Each due time is multiplied out from the tick number, so rounding does not add up
            // over a long song. With ticks of 0.125 s, tick 1 is due 0.225 s after loading,
            // between frames 13 and 14; frame 14 finds it and passes 0.225, not its own 0.2333.
            // Ticks shorter than a frame run several to a frame, and ended is tested again because
            // any of them may finish the song.
            while (!ended && firstTickAt + static_cast<double>(ticks) * secondsPerTick <= now) {
                due = firstTickAt + static_cast<double>(ticks) * secondsPerTick;
                ++ticks;
                controller.onTick();
            }
        });
    }
    // About 120 more frames let the last notes ring; whatever still sounds after that is cut off.
    const double endAt = session.now() + TAIL_SECONDS;
    while (session.now() < endAt) {
        session.frame([](double) {});
    }
    session.audio().closeAudioOut();
    // Asked for after closing, so an error met while finishing the file can be reported too.
    if (const auto wavError = session.audio().audioOutError(); !wavError.empty()) {
        return fail("cannot write " + options->at("--out") + ": " + wavError);
    }
    // The list of missing samples is empty whenever this is reached, since a run with missing
    // samples has already returned 1.
    out_ << platform::JsonFile::text(
                nlohmann::ordered_json{{"wav", options->at("--out")},
                                       {"song", song->name},
                                       {"instrument", instrument->id},
                                       {"voices", voices},
                                       {"ticks", ticks - 1}, // the last call only reported the end
                                       {"notes", notes},
                                       {"secondsPerTick", secondsPerTick},
                                       {"firstTickAt", firstTickAt},
                                       {"missingSamples", nlohmann::json::array()}},
                2)
         << "\n";
    return 0;
}

} // namespace keyrush
