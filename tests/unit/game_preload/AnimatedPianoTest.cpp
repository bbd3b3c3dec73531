#include "game/titlescreen/AnimatedPiano.hpp"

#include "game/music/Note.hpp"
#include "game/sound/NativeAudioCache.hpp"
#include "platform/time/Timer.hpp"
#include "tests/unit/game_songplayer/PlayerHarness.hpp"

#include <map>

namespace keyrush::testing {
namespace {

// At tempo 104 and base length 8 a tick lasts 125 ms on the desktop.
constexpr double TICK = 0.125;

class AnimatedPianoTest : public PlayerHarness {
protected:
    void SetUp() override {
        PlayerHarness::SetUp();
        // The start song: d+ in octave 3 (4 ticks), a rest (4), e flat in octave 5 (4), c (8).
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        std::stringstream text;
        text << in.rdbuf();
        auto document = nlohmann::ordered_json::parse(text.str());
        document["settings"]["startSong"] = "Title Song";
        document["settings"]["startInstrument"] = "piano";
        document["songs"] = nlohmann::ordered_json{
            {"title",
             {{"name", "Title Song"},
              {"artist", "Test"},
              {"id", 1},
              {"tempo", 104},
              {"speedUpMultiplier", 1.05},
              {"baseLength", 8},
              {"octaveShift", 0},
              {"albumId", 1},
              {"backTrackVolumeAdjust", 1},
              {"price", nlohmann::ordered_json::array({{{"currency", "coins"}, {"value", 10}}})},
              {"allowParallelTiles", false},
              {"mainTrack", "o3 l4 d+ r o5 e- l2 c"},
              {"otherTracks", nlohmann::ordered_json::array()}}}};
        const auto result = AppData::getInstance().loadDocument(document);
        ASSERT_TRUE(result.ok()) << result.message();
        piano = std::make_shared<AnimatedPiano>();
        stage->addChild(piano);
    }
    void TearDown() override {
        piano.reset();
        PlayerHarness::TearDown();
    }

    // Sets the piano up, answers its sample loads and starts it at an arbitrary moment.
    void playing() {
        piano->setup([this] { ++ready; });
        loadSamples();
        ASSERT_EQ(ready, 1);
        clock.advance(0.0041);
        piano->setEnabled(true);
        ASSERT_TRUE(piano->timer);
        start = static_cast<double>(piano->timer->nextDueMs() - piano->timer->periodMs()) / 1000.0;
    }
    // Moves on to just after the given tick of the song (from 1) has fired.
    void toTick(int tick) {
        const double target = start + tick * TICK + 0.001;
        while (static_cast<double>(timers->nowMs()) / 1000.0 < target) {
            frames(1);
        }
    }
    // The keys shown with some light, by name.
    [[nodiscard]] std::map<std::string, double> litKeys() const {
        std::map<std::string, double> lit;
        for (const auto name : AnimatedPiano::KEY_NAMES) {
            const auto key = piano->highlight(name);
            if (key->visible() && key->alpha() > 0.02) {
                lit[std::string(name)] = key->alpha();
            }
        }
        return lit;
    }

    std::shared_ptr<AnimatedPiano> piano;
    int ready = 0;
    double start = 0.0;
};

TEST_F(AnimatedPianoTest, EveryHighlightStartsHiddenAndTheKeyNamesFollowTheNotes) {
    for (const auto name : AnimatedPiano::KEY_NAMES) {
        ASSERT_TRUE(piano->highlight(name)) << name;
        EXPECT_FALSE(piano->highlight(name)->visible()) << name;
    }
    EXPECT_FALSE(piano->visible());
    EXPECT_DOUBLE_EQ(piano->alpha(), 1.0);
    struct Case {
        const char* pitch;
        int octave;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"d+", 3, "dplus"}, {"d+", 6, "dplus"}, {"e-", 5, "dplus"}, {"b-", 4, "aplus"},
        {"c", 2, "c"},      {"f+", 4, "fplus"}, {"r", 4, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnimatedPiano::keyNameOf(Note("4", c.octave, c.pitch)), c.key) << c.pitch << c.octave;
    }
}

TEST_F(AnimatedPianoTest, EachNoteLightsItsKeyForItsDurationAndARestLightsNothing) {
    playing();
    // d+ (octave 3) at tick 1, the rest at 5, e flat (octave 5) at 9, c at 13.
    toTick(1);
    EXPECT_EQ(litKeys().size(), 1U);
    EXPECT_GT(litKeys()["dplus"], 0.9) << "lit a frame ago";
    EXPECT_GT(piano->highlight("dplus")->scaleX(), 1.0) << "a sharp key is stretched as it lights";
    toTick(3);
    ASSERT_TRUE(litKeys().contains("dplus")) << "still sounding half way through its four ticks";
    EXPECT_LT(litKeys()["dplus"], 1.0);
    EXPECT_DOUBLE_EQ(piano->highlight("dplus")->scaleX(), 1.0) << "settled after 0.2 s";
    toTick(5); // the rest: the d+ has faded out over its duration and nothing new is lit
    EXPECT_TRUE(litKeys().empty()) << "lit during the rest: " << litKeys().size();
    toTick(8);
    EXPECT_TRUE(litKeys().empty());
    toTick(9); // e flat five octaves up lights the same key
    EXPECT_EQ(litKeys().size(), 1U);
    EXPECT_GT(litKeys()["dplus"], 0.9) << "lit a frame ago";
    toTick(13);
    ASSERT_TRUE(litKeys().contains("c"));
    EXPECT_GT(litKeys()["c"], 0.9);
    EXPECT_DOUBLE_EQ(piano->highlight("c")->scaleX(), 1.0) << "a white key is not stretched";

    // Three notes sounded, each at the song's start plus its tick times the period, to the sample.
    ASSERT_EQ(player->plays.size(), 3U);
    const std::vector<int> onsetTicks = {1, 9, 13};
    for (std::size_t n = 0; n < onsetTicks.size(); ++n) {
        ASSERT_TRUE(player->plays[n].startSeconds) << "note " << n << " without its moment";
        EXPECT_NEAR(*player->plays[n].startSeconds, start + onsetTicks[n] * TICK, 1e-9) << "note " << n;
    }
    // The song plays once and falls silent.
    seconds(5.0);
    EXPECT_EQ(player->plays.size(), 3U);
}

TEST_F(AnimatedPianoTest, GoingToTheBackgroundStopsThePianoForGood) {
    playing();
    toTick(1);
    ASSERT_EQ(player->plays.size(), 1U);
    piano->stopForGood();
    EXPECT_FALSE(piano->playerEnabled());
    piano->setEnabled(true); // what the title screen does when the piano has slid in
    EXPECT_FALSE(piano->playerEnabled());
    seconds(3.0);
    EXPECT_EQ(player->plays.size(), 1U) << "played on after the background switch";
    EXPECT_FALSE(piano->timer->running());
}

TEST_F(AnimatedPianoTest, SetUpOnceLoadsTheStartSongForTheStartInstrument) {
    piano->setup([this] { ++ready; });
    const auto loadsAfterFirst = player->loads.size();
    piano->setup([this] { ++ready; });
    EXPECT_EQ(player->loads.size(), loadsAfterFirst);
    loadSamples();
    EXPECT_EQ(ready, 1);
    ASSERT_TRUE(piano->song);
    EXPECT_EQ(piano->song->name, "Title Song");
    ASSERT_TRUE(piano->instrument);
    EXPECT_EQ(piano->instrument->id, "piano");
    EXPECT_EQ(piano->millisecondsPerTick, 125);
    ASSERT_FALSE(player->loads.empty());
    for (const auto& path : player->loads) {
        EXPECT_NE(path.find("instruments/piano/"), std::string::npos) << path;
    }
    // Nothing plays before the title screen enables it.
    seconds(2.0);
    EXPECT_TRUE(player->plays.empty());
}

} // namespace
} // namespace keyrush::testing
