/*
 * Gives the game play tests a complete game without a real clock, real chance or a running loop. A
 * test selects a hand-made tile sequence, calls open() to build the screen and enter it, and then
 * moves time on with frames(). The screen asks TestGame for the time and the random draws and
 * reports to it what was played or lost, so a test scripts the one side and reads the other. The
 * selection must come before open().
 */
#pragma once

#include "framework/Core.hpp"
#include "framework/display/ViewPort.hpp"
#include "framework/templates/Game.hpp"
#include "framework/utils/SingletonRegistry.hpp"
#include "game/music/Note.hpp"
#include "game/music/Song.hpp"
#include "game/music/TileSequence.hpp"
#include "game/play/GameEnvironment.hpp"
#include "game/play/PlayablePianoScreen.hpp"
#include "game/sound/ChosenGame.hpp"
#include "game/sound/Store.hpp"

#include "tests/support/GameHarness.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace keyrush::test {

// The application object of the tests: a fixed clock, scripted random draws, the notes heard.
class TestGame : public halcyon::Game, public GameEnvironment {
public:
    explicit TestGame(halcyon::CoreContext context)
        : halcyon::Game(std::move(context)) {}

    [[nodiscard]] std::shared_ptr<const ChosenGame> chosenGame() const override { return chosen; }
    [[nodiscard]] double nowMilliseconds() const override { return nowMs; }
    [[nodiscard]] double nextRandom() override {
        // With no scripted draw left the answer is 0.5, which keeps runs repeatable and lets a
        // test script just the first few draws.
        if (draws.empty()) {
            return 0.5;
        }
        const double r = draws.front();
        draws.pop_front();
        return r;
    }
    [[nodiscard]] const halcyon::DebugSwitches::Values& switches() const override { return values; }
    // Seconds, while the clock counts milliseconds: at nowMs 1000, a quarter of a second ago is
    // 0.75.
    [[nodiscard]] std::optional<double> dueTimeBefore(double secondsAgo) const override {
        return nowMs / 1000.0 - secondsAgo;
    }
    void onNotePlayed(const Note& note, std::optional<double> due, double rowTick,
                      const AudioCache* /*player*/) override {
        // The three lists grow together, so the same index in heard, dues and ticks means the same
        // note.
        heard.push_back(note.getSerial());
        dues.push_back(due);
        ticks.push_back(rowTick);
    }
    void onGameLost() override { ++lost; }
    void debugLine(const std::string& line) override { lines.push_back(line); }

    std::shared_ptr<ChosenGame> chosen;
    double nowMs = 0.0;
    std::deque<double> draws;
    halcyon::DebugSwitches::Values values;
    std::vector<std::string> heard;
    std::vector<std::optional<double>> dues;
    std::vector<double> ticks;
    std::vector<std::string> lines;
    int lost = 0;
};

// A tile of a test sequence: start and length in tile ticks, and the notes by offset.
struct TileShape {
    double start = 0.0;
    double length = 1.0;
    // Offsets count from the tile's own start: a tile at 4 with an offset of 0.5 has that note at
    // tick 4.5. The default is a single note at the very start.
    std::vector<double> noteOffsets{0.0};
};

// A framework with a stage and a game, a selected song with a hand-made tile sequence.
class GamePlayTest : public testing::GameHarness<TestGame> {
protected:
    void SetUp() override {
        // A 4:3 screen, an unsized stage and no timers; the frames are stepped by hand.
        testing::FrameOptions options;
        options.osDescription = "Linux 6.1";
        options.runtimeVersion = "SDL 2.26";
        options.stage.reset();
        options.timers = false;
        startFrame(options);
    }

    void TearDown() override {
        // The screen was built with a reference to the game, so the fixture lets go of it before
        // the harness takes the game down.
        screen.reset();
        GameHarness::TearDown();
    }

    // 4:3 (TILE_HEIGHT 256) unless told.
    void useProportion(double proportion) { halcyon::ViewPort::getInstance().setProportion(proportion); }

    // Can be called again within a test. Notes are added to those already made, so the pitches go
    // on from where the last sequence stopped unless notes is cleared.
    void selectSequence(const std::vector<TileShape>& shapes, bool parallel = false, double speedUp = 1.1) {
        auto song = std::make_shared<Song>("Test Song", "", 1, "test", 120, speedUp, 8, 0, 1, 1.0);
        song->allowParallelTiles = parallel;
        auto sequence = std::make_shared<TileSequence>();
        for (const auto& shape : shapes) {
            TileData data(shape.start);
            data.lengthInTicks = shape.length;
            for (double offset : shape.noteOffsets) {
                // The size is read before the new note is in, so the first note gets pitch 0, a c.
                notes.emplace_back("l8", 4, pitchFor(notes.size()));
                data.addNote(notes.back(), shape.start + offset);
            }
            sequence->tiles.push_back(std::move(data));
        }
        auto& store = Store::getInstance();
        auto chosen = std::make_shared<ChosenGame>(ChosenGame{song, sequence, std::nullopt, nullptr});
        // The selection goes to both places it can be read from, the store and the game's
        // chosenGame(), and both must hold the same object.
        store.setChosenGame(chosen);
        game->chosen = chosen;
    }

    // n one-row tiles in a row, one note each.
    void selectRun(int n, bool parallel = false) {
        std::vector<TileShape> shapes;
        for (int i = 0; i < n; ++i) {
            shapes.push_back({static_cast<double>(i), 1.0, {0.0}});
        }
        selectSequence(shapes, parallel);
    }

    std::shared_ptr<PlayablePianoScreen> open() {
        screen = std::make_shared<PlayablePianoScreen>(*game);
        // The game now shares ownership of the screen. Resetting the fixture's pointer alone does
        // not destroy it; a test that needs it gone must remove the child too.
        game->addChild(screen);
        screen->onEnter();
        return screen;
    }

    // Frames of the loop with the animations, as the runner orders them.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the step, so due times reported during a frame carry that
            // frame's time. Sixty calls make one second.
            game->nowMs += 1000.0 / 60.0;
            // Without a screen, or with a disabled one, the clock and the tweens still run on, so
            // animations can finish after a game has stopped.
            if (screen && screen->isEnabled) {
                screen->step();
            }
            tweens->advance(1.0 / 60.0);
        }
    }

    static std::string pitchFor(std::size_t i) {
        static const char* pitches[] = {"c", "d", "e", "f", "g", "a", "b"};
        return pitches[i % 7];
    }

    // A deque leaves its elements in place when it grows at the end, so references to earlier
    // notes stay valid, which a vector would not promise.
    std::deque<Note> notes;
    std::shared_ptr<PlayablePianoScreen> screen;
};

} // namespace keyrush::test
