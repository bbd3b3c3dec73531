// How long the game waits behind its loading dialog: every sample of the largest shipped
// song decoded and handed to the note player, as NativeAudioCache does before a game.
#include "framework/natives/media/NativeSounds.hpp"
#include "framework/natives/media/PlatformSoundAdapters.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/appdata/AppData.hpp"
#include "game/music/Song.hpp"
#include "game/music/Track.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "platform/audio/AudioSystem.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/CompletionQueue.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

// Times the loading of one song's samples through the real-time audio path and prints the total
// and the time per sample as JSON. The catalogue is read first and its songs are compared by
// distinct notes to pick the heaviest. An audio system is then installed as the player behind the
// game's sound layer, and the game's own cache is asked for that song with the chosen instrument.
// The main thread drains completions and updates the audio until the cache reports that it is
// done.
int main(int argc, char** argv) {
    const std::filesystem::path install = argc > 1 ? argv[1] : KEYRUSH_SOURCE_DIR;
    const std::string instrumentId = argc > 2 ? argv[2] : "piano";
    std::ifstream in(install / "assets/config.json");
    std::stringstream text;
    text << in.rdbuf();
    auto& appData = keyrush::AppData::getInstance();
    if (!appData.loadDocumentText(text.str()).ok()) {
        std::fprintf(stderr, "cannot load %s\n", (install / "assets/config.json").c_str());
        return 1;
    }
    // The largest song: the one whose voices use the most distinct notes.
    std::shared_ptr<keyrush::Song> largest;
    std::size_t most = 0;
    for (const auto& song : appData.songs) {
        appData.buildSongTracks(song);
        // A set counts a serial once however often it recurs, even across tracks: C, E, C in one
        // voice and E in another would make two samples.
        std::set<std::string> serials;
        for (const auto& track : song->tracks) {
            // Backing vocals are left out of the count, as are rests below.
            if (track->trackType == keyrush::Track::TYPE_BACK_VOCAL) {
                continue;
            }
            for (const auto& note : track->notes) {
                if (!note.isRest()) {
                    serials.insert(note.getSerial());
                }
            }
        }
        // The strict comparison keeps the earlier song when two have equally many notes.
        if (serials.size() > most) {
            most = serials.size();
            largest = song;
        }
    }
    appData.buildSongTracks(largest);

    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::SteadyClock clock;
    platform::CompletionQueue completions;
    platform::AudioSystem::Options options;
    options.installDir = install; // the real-time path: decoding on worker threads
    platform::AudioSystem audio(completions, clock, options);
    halcyon::NativeSounds::setPlayer(std::make_shared<halcyon::MixerSoundPlayer>(audio));
    // A cache is registered for each instrument before the song is requested.
    for (const auto& instrument : appData.instruments) {
        halcyon::NativeSounds::getInstance().addCache(instrument.id);
    }
    keyrush::NativeAudioCache cache;
    bool done = false;
    // The clock starts before the request, so work done inside cacheSong itself is counted too.
    const auto start = std::chrono::steady_clock::now();
    cache.cacheSong(largest, appData.findInstrumentById(instrumentId), [&done] { done = true; });
    // The callback sets the flag, and this loop keeps completions moving until it does. The 200
    // microsecond sleep avoids spinning, at the price of a slightly coarser end time.
    while (!done) {
        completions.drain();
        audio.update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double totalMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The average is taken over what the cache holds, not over the notes counted above, and falls
    // back to 0.0 when it holds nothing.
    const auto loaded = halcyon::NativeSounds::getInstance().targetCache->size;
    std::printf(
        "{\"song\": \"%s\", \"instrument\": \"%s\", \"samples\": %zu, \"loaded\": %d, \"total_ms\": %.1f, "
        "\"per_sample_ms\": %.2f}\n",
        largest->name.c_str(), instrumentId.c_str(), most, loaded, totalMs,
        loaded > 0 ? totalMs / loaded : 0.0);
    // The singletons and the static player outlive main's locals, so they are cleared while the
    // audio system that the player was built on still exists.
    halcyon::SingletonRegistry::instance().resetAll();
    halcyon::NativeSounds::setPlayer(nullptr);
    return 0;
}
