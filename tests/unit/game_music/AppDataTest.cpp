/*
 * Checks how AppData turns a JSON document into settings, instruments, items and songs, hands keys
 * and sounds to the services, and later builds a song's note tracks on demand. AppData is a
 * singleton shared through the registry, so the fixture resets the registry around each test, and
 * some tests reset it again between cases. The usual path sets the platform and a recording
 * service setup first and then loads small.json, because the load itself picks the platform's keys
 * and calls the services. Other tests change a parsed copy of that document before loading it, to
 * check duplicate names, promo links and error messages. Track tests compare the built voices with
 * ones made straight from the JSON entry.
 */
#include "game/appdata/AppData.hpp"

#include "platform/core/SingletonRegistry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace keyrush {
namespace {

using Json = AppData::Json;

// Reads a fixture from the source tree, so the tests do not depend on the working directory. A
// file that cannot be opened gives an empty string, which then shows up as a failed parse in the
// caller.
std::string fixtureText(const std::string& name) {
    std::ifstream file(std::string(KEYRUSH_SOURCE_DIR) + "/tests/unit/game_music/fixtures/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Parses the file anew on each call, so a test may change the returned value without affecting
// another. Text that is not valid JSON throws here and fails the test.
Json fixture(const std::string& name) {
    return Json::parse(fixtureText(name));
}

// Records every call the model makes into the services, in order.
class RecordingServices : public ServiceSetup {
public:
    void addSampleCache(const std::string& id) override { calls.push_back(std::string("cache ") + id); }
    // Records the number of tracks along with the name, which shows that the melody's tracks were
    // already built when the service received it.
    void setupMenuMelody(const std::shared_ptr<Song>& melody) override {
        calls.push_back(std::string("melody ") + melody->name + " " + std::to_string(melody->tracks.size()));
    }
    void setupSharing(const std::string& nexus, const std::string& store, const std::string& twitter,
                      const std::string& storeId) override {
        calls.push_back(std::string("sharing ") + nexus + " " + store + " " + twitter + " " + storeId);
    }
    void setupNotifications(const std::string& nexus) override {
        calls.push_back(std::string("notifications ") + nexus);
    }
    void setupLeaderboards(const std::string& nexus, const std::string& play) override {
        calls.push_back(std::string("leaderboards ") + nexus + " " + play);
    }
    void setupCloudBackup(const std::string& app, const std::string& key) override {
        calls.push_back(std::string("backup ") + app + " " + key);
    }
    void registerChartboost(const std::string& app, const std::string& signature) override {
        calls.push_back(std::string("chartboost ") + app + " " + signature);
    }
    void registerAdMob(const std::string& app, const std::string& interstitial,
                       const std::string& video) override {
        calls.push_back(std::string("admob ") + app + " " + interstitial + " " + video);
    }
    void registerAppLovin(const std::string& key) override {
        calls.push_back(std::string("applovin ") + key);
    }
    void registerAdColony(const std::string& app, const std::string& zone) override {
        calls.push_back(std::string("adcolony ") + app + " " + zone);
    }
    void scheduleNotification(int id, double delay, const std::string& title, const std::string& body,
                              bool important) override {
        // A stream is used because std::to_string would write the delay as 129600.000000. The
        // default stream precision is six significant digits, so delays up to 999999 print in
        // full, while 1000000 would come out as 1e+06.
        std::ostringstream text;
        text << "notify " << id << " " << delay << " " << title << " | " << body << (important ? " !" : "");
        calls.push_back(text.str());
    }
    // Grows over every load made within a test. A test that looks only at later calls has to clear
    // it first.
    std::vector<std::string> calls;
};

// Gives each test a clean registry and one recorder. Resetting on both sides keeps out an instance
// left by an earlier test and leaves none for the next.
class AppDataTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SingletonRegistry::instance().resetAll(); }
    void TearDown() override { platform::SingletonRegistry::instance().resetAll(); }

    // Platform and services are set before the load, which uses both. A failed load is reported
    // but does not stop the test. The returned reference belongs to the current instance, so after
    // a registry reset this has to be called again.
    AppData& loaded(std::string_view platform = PlatformId::DESKTOP) {
        AppData& appData = AppData::getInstance();
        appData.setPlatform(platform);
        appData.setServiceSetup(services);
        const LoadResult result = appData.loadDocumentText(fixtureText("small.json"));
        EXPECT_TRUE(result.ok()) << result.message();
        return appData;
    }

    // Held by the test as well as given to AppData, so the recorded calls can be read whatever
    // happens to the instance.
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
};

// Building a second AppData while one exists must throw. FAIL is reached only if the constructor
// returns, and it ends the test there.
TEST_F(AppDataTest, IsASingleton) {
    AppData& first = AppData::getInstance();
    EXPECT_EQ(&first, &AppData::getInstance());
    try {
        AppData second;
        FAIL() << "a second AppData was built";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Object is a singleton!");
    }
    first.gameName = "changed";
    platform::SingletonRegistry::instance().resetAll();
    // Asks for the instance again, because the reference taken before the reset belongs to the old
    // one.
    EXPECT_EQ(AppData::getInstance().gameName, "") << "a reset gives a fresh instance";
}

TEST_F(AppDataTest, BuildsTheModelsFromTheDocument) {
    const AppData& appData = loaded();
    EXPECT_EQ(appData.versionNumber, 3);
    // The size checks are ASSERTs because the lines after them index into the lists.
    ASSERT_EQ(appData.instruments.size(), 3u);
    EXPECT_EQ(appData.instruments[1].id, "musicbox");
    // The numeric id follows the place in the list, counted from 0: musicbox is second and has 1,
    // harp is third and has 2.
    EXPECT_EQ(appData.instruments[1].numericId, 1);
    EXPECT_EQ(appData.instruments[1].level, "easy");
    // Exact comparison works for this double, because the JSON text and the literal round to the
    // same nearest value.
    EXPECT_EQ(appData.instruments[1].multiplier, 0.9);
    EXPECT_EQ(appData.instruments[2].maxLength, 16);
    EXPECT_EQ(appData.albums, (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(appData.dailyBonus, Price(Price::CURRENCY_TYPE_COIN, 50));
    EXPECT_EQ(appData.wheelIntervalInMilliseconds, 3600000.0);
    ASSERT_EQ(appData.items.size(), 1u);
    EXPECT_EQ(appData.items[0].price, Price(Price::CURRENCY_TYPE_NOTE, 100));
    EXPECT_FALSE(appData.promo.has_value());
    EXPECT_EQ(appData.remoteUrl, "http://127.0.0.1:8642/config.json");
    EXPECT_EQ(appData.giftsUrl, "http://127.0.0.1:8642/gifts.json");
    ASSERT_EQ(appData.songs.size(), 2u);
    EXPECT_EQ(appData.songs[0]->slug, "scale") << "songs keep the document's order";
    EXPECT_EQ(appData.songs[1]->slug, "carry");
    EXPECT_TRUE(appData.songs[1]->allowParallelTiles);
    EXPECT_FALSE(appData.songs[0]->allowParallelTiles);
    EXPECT_EQ(appData.songs[1]->price.front(), Price(3, 4)) << "a currency number is kept";
    EXPECT_TRUE(appData.songs[0]->tracks.empty()) << "tracks are built on demand";
    ASSERT_TRUE(appData.uiSong);
    EXPECT_EQ(appData.uiSong->name, "UISoung");
    EXPECT_EQ(appData.uiSong->slug, "uiSong");
    EXPECT_EQ(appData.uiSong->tracks.size(), 3u) << "main, empty secondary, empty back vocal";
    EXPECT_EQ(appData.uiSong->tracks[0]->notes.size(), 3u);
}

TEST_F(AppDataTest, SetsUpTheServicesInOrderWithTheDesktopKeys) {
    loaded();
    // Comparing the whole list pins the order and also rules out extra calls. Sample caches come
    // first, in instrument order, then the menu melody, then the keyed services. Desktop takes the
    // iOS values.
    const std::vector<std::string> expected{
        "cache piano",
        "cache musicbox",
        "cache harp",
        "melody UISoung 3",
        "sharing placeholder-nexus http://127.0.0.1:8642/store/ios keyrush_example 000000000",
        "notifications placeholder-nexus",
        "leaderboards placeholder-nexus placeholder-play",
        "backup placeholder-app placeholder-rest",
        "chartboost cb-ios cb-ios-sig",
        "admob am-ios am-ios-int am-ios-rv",
        "applovin al-key",
        "adcolony ac-ios ac-ios-zone",
    };
    EXPECT_EQ(services->calls, expected);
    EXPECT_EQ(AppData::getInstance().leaderboards.front(), "ios.stars");
}

// The same document now yields the Android values, both in the leaderboard list and in the service
// keys kept on AppData.
TEST_F(AppDataTest, AndroidTakesTheAndroidKeys) {
    const AppData& appData = loaded(PlatformId::ANDROID);
    EXPECT_EQ(appData.leaderboards.front(), "and.stars");
    EXPECT_EQ(appData.serviceKeys.storeUrl, "http://127.0.0.1:8642/store/android");
    EXPECT_EQ(appData.serviceKeys.storeId, "org.example.keyrush");
    EXPECT_EQ(appData.serviceKeys.admobRewardedVideoId, "am-and-rv");
    EXPECT_EQ(appData.serviceKeys.adColonyVideoZone, "ac-and-zone");
}

// Only the song lookup ignores case, and it still needs the whole name: "sCALE" finds Scale but
// "Scal" does not. A song that is not found gives a null pointer, while instruments and items give
// an empty optional.
TEST_F(AppDataTest, FindsSongsIgnoringCaseAndInstrumentsAndItemsExactly) {
    const AppData& appData = loaded();
    EXPECT_EQ(appData.findSongByName("sCALE"), appData.songs[0]);
    EXPECT_EQ(appData.findSongByName(std::nullopt), nullptr);
    EXPECT_EQ(appData.findSongByName("Scal"), nullptr);
    EXPECT_EQ(appData.findInstrumentById("harp")->numericId, 2);
    EXPECT_FALSE(appData.findInstrumentById("Harp").has_value());
    EXPECT_EQ(appData.findItemById("double")->name, "Double Coins");
    EXPECT_FALSE(appData.findItemById("triple").has_value());
}

TEST_F(AppDataTest, BuildsOneSongsTracksAtATime) {
    AppData& appData = loaded();
    const auto scale = appData.songs[0];
    const auto carry = appData.songs[1];
    appData.buildSongTracks(scale);
    ASSERT_EQ(scale->tracks.size(), 2u);
    // The raw address is kept to tell a reused track from a rebuilt one, since a rebuilt track
    // would have equal notes and a value comparison could not show the difference.
    const Track* first = scale->tracks[0].get();
    appData.buildSongTracks(scale);
    EXPECT_EQ(scale->tracks[0].get(), first) << "the same song is built once";
    // Only one song holds tracks at a time, with lastSong remembering which. Anything needed from
    // a song's tracks has to be read before another song is built.
    appData.buildSongTracks(carry);
    EXPECT_TRUE(scale->tracks.empty()) << "building another song drops the first one's tracks";
    EXPECT_EQ(appData.lastSong, carry);
    ASSERT_EQ(carry->tracks.size(), 4u);
    // The back vocal sits third and the supporting main voice last. That last voice also has
    // TYPE_MAIN, so the type alone does not single out the first track.
    EXPECT_EQ(carry->tracks[2]->trackType, Track::TYPE_BACK_VOCAL);
    EXPECT_EQ(carry->tracks[3]->trackType, Track::TYPE_MAIN);
    EXPECT_TRUE(carry->hasBackVocal);
}

TEST_F(AppDataTest, TheLastEntryWithTheNameGivesTheTracks) {
    AppData& appData = AppData::getInstance();
    Json document = fixture("small.json");
    // The twin copies the scale entry, name included, and changes only its id and main track, so
    // the document holds two songs with one name. Building the first of them must play the twin's
    // text.
    document["songs"]["twin"] = document["songs"]["scale"];
    document["songs"]["twin"]["id"] = 3;
    document["songs"]["twin"]["mainTrack"] = "l16 b";
    ASSERT_TRUE(appData.loadDocument(document).ok());
    appData.buildSongTracks(appData.songs[0]);
    // The text "l16 b" gives a length and a note but no octave; the serial fills in octave 4,
    // making "l16o4b".
    EXPECT_EQ(appData.songs[0]->tracks[0]->notes.front().getSerial(), "l16o4b");
}

// Each voice as its type and the serials of its notes, in track order.
using Voices = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Copies the voices out as plain values, so they can be compared between different songs and stay
// valid after the song's tracks are dropped. A song without tracks gives an empty list, whereas a
// silent voice gives a pair with no notes.
Voices voicesOf(const Song& song) {
    Voices voices;
    for (const auto& track : song.tracks) {
        std::vector<std::string> notes;
        for (const Note& note : track->notes) {
            notes.push_back(note.getSerial());
        }
        voices.emplace_back(track->trackType, std::move(notes));
    }
    return voices;
}

// The voices a song with exactly these catalogue keys plays, built straight from the entry.
Voices voicesOfEntry(const Json& entry) {
    // Keeps an absent key apart from a present one by returning nullopt, so the optional tracks
    // reach the song just as the entry has them.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        return entry.contains(key) ? std::optional(entry[key].get<std::string>()) : std::nullopt;
    };
    const auto texts = [&](const char* key) -> std::optional<std::vector<std::string>> {
        return entry.contains(key) ? std::optional(entry[key].get<std::vector<std::string>>()) : std::nullopt;
    };
    Song song("Entry", "", 1, "entry", 120, 1.0, 8, 0, 1);
    // The main and other tracks must be in the entry, as they are unwrapped here; the remaining
    // texts may be absent and are passed on as optionals.
    song.initWithRawData(*text("mainTrack"), text("secondaryTrack"), texts("otherTracks").value(),
                         text("backVocalTracks"), texts("supportMainTracks"));
    return voicesOf(song);
}

TEST_F(AppDataTest, TracksAreBuiltFromTheSongsOwnTextsWithTheDocumentGone) {
    const Json document = fixture("small.json");
    AppData& appData = loaded();
    // Drops the raw songs block after loading, so the tracks can only come from texts kept
    // elsewhere. The expected voices use the separately parsed copy above.
    appData.songData.reset();
    const struct {
        const char* label;
        std::size_t song;
        const char* slug;
        std::size_t voices;
    } cases[] = {
        {"main and secondary", 0, "scale", 2},
        {"main, other, back vocal and support main", 1, "carry", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& song = appData.songs.at(c.song);
        appData.buildSongTracks(song);
        // Taken right after the build, because the next round builds another song and empties this
        // one's tracks.
        const Voices voices = voicesOf(*song);
        // The count is checked on its own so that two equally empty results cannot pass as a
        // match.
        EXPECT_EQ(voices.size(), c.voices);
        EXPECT_EQ(voices, voicesOfEntry(document["songs"][c.slug]));
    }
    // This song was made by hand and does not come from the document. Building it must not fail:
    // it ends with a single main voice that has no notes.
    const auto stranger = std::make_shared<Song>("Stranger", "", 9, "stranger", 120, 1.0, 8, 0, 1);
    appData.buildSongTracks(stranger);
    EXPECT_EQ(voicesOf(*stranger), (Voices{{std::string(Track::TYPE_MAIN), {}}}))
        << "a song the catalogue does not hold plays an empty main voice";
}

TEST_F(AppDataTest, EveryEntryWithOneNameBuildsTheLastOnesTracks) {
    Json document = fixture("small.json");
    // The twin starts from carry and not from scale, so under the name Scale it has four voices
    // where the real scale has two. Tracks taken from the wrong entry, or mixed from both, would
    // show.
    Json twin = document["songs"]["carry"];
    twin["name"] = "Scale";
    twin["id"] = 3;
    twin["mainTrack"] = "l16 b";
    document["songs"]["twin"] = twin;
    // Runs the same checks for both ways of loading, each on a new instance, so the rule about
    // shared names cannot hold for one path only.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "a whole document" : "a songs block on its own");
        platform::SingletonRegistry::instance().resetAll();
        AppData& appData = AppData::getInstance();
        if (whole) {
            ASSERT_TRUE(appData.loadDocument(document).ok());
        } else {
            ASSERT_TRUE(appData.setAppSettings(document["settings"]).ok());
            ASSERT_TRUE(appData.setSongData(document["songs"]).ok());
        }
        appData.songData.reset();
        ASSERT_EQ(appData.songs.size(), 3u);
        const auto first = appData.songs[0];
        const auto last = appData.songs[2];
        ASSERT_EQ(first->name, "Scale");
        EXPECT_EQ(first->id, 1) << "the first entry keeps its own id";
        appData.buildSongTracks(first);
        // The shared name decides the tracks and nothing else: the first entry keeps id 1 yet
        // plays the voices of the last.
        EXPECT_EQ(voicesOf(*first), voicesOfEntry(twin)) << "the first entry";
        appData.buildSongTracks(last);
        EXPECT_EQ(voicesOf(*last), voicesOfEntry(twin)) << "the last entry";
        EXPECT_TRUE(first->tracks.empty());
        appData.buildSongTracks(appData.songs[1]);
        EXPECT_EQ(voicesOf(*appData.songs[1]), voicesOfEntry(document["songs"]["carry"]))
            << "a song of another name keeps its own";
    }
}

// One row of the position table; an empty position means that the song has no leaderboard.
struct BoardCase {
    bool combined;
    int instruments;
    int songNumber;
    std::optional<int> position;
};

// Positions 0 and 1 belong to the two totals, so songs start at 2. Without combining, the position
// is the song number plus 1: song 9 gives 10. Combined, each run of songs as long as the
// instrument list shares a board: with 4 instruments, songs 1 to 4 give 2, song 5 gives 3, and
// song 9 gives 2 + 8 / 4 = 4. Song number 0, or combining with no instruments, gives none.
TEST_F(AppDataTest, LeaderboardPositions) {
    AppData& appData = AppData::getInstance();
    const BoardCase cases[] = {
        {true, 4, 9, 4},
        {false, 4, 9, 10},
        {true, 4, 1, 2},
        {true, 4, 4, 2},
        {true, 4, 5, 3},
        {false, 3, 1, 2},
        {true, 0, 1, std::nullopt},
        {false, 3, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        appData.combinedLeaderboards = c.combined;
        // The list is rebuilt to the case's length, since it is the number of instruments that
        // enters the position.
        appData.instruments.clear();
        for (int i = 0; i < c.instruments; ++i) {
            appData.instruments.emplace_back("i", "I", 1, 1, 1, 4, i);
        }
        EXPECT_EQ(appData.getSongLeaderboardPosition(c.songNumber), c.position)
            << c.combined << " " << c.instruments << " " << c.songNumber;
    }
    appData.leaderboards = {"stars", "games", "s1", "s2", "s3"};
    appData.combinedLeaderboards = false;
    EXPECT_EQ(appData.getTotalStarsLeaderboardId(), "stars");
    EXPECT_EQ(appData.getTotalGamesPlayedLeaderboardId(), "games");
    // Song 3 maps to position 4, the last of the five ids. Song 4 would need position 5, which is
    // outside the list, and so gives nullopt.
    EXPECT_EQ(appData.getSongLeaderboardId(3), "s3");
    EXPECT_EQ(appData.getSongLeaderboardId(4), std::nullopt) << "a board past the list is none";
}

TEST_F(AppDataTest, RemindersAtEachStart) {
    AppData& appData = loaded();
    // Removes the calls recorded during the load, leaving only the reminders to compare.
    services->calls.clear();
    appData.registerDailyNotifications(0);
    // The delays are 36, 48, 72 and 96 times 3600. Only the first reminder is flagged as
    // important, which the recorder shows as a trailing " !".
    const std::vector<std::string> releaseCalls{
        "notify 1 129600 Come get your daily bonuses and play your favourite songs. | KeyRush !",
        "notify 2 172800 Been a while ehh? Time to relax and play your favourite songs. | KeyRush",
        "notify 3 259200 Come get your daily bonuses and play your favourite songs! | KeyRush",
        "notify 4 345600 Come get your daily bonuses and play your favourite songs. | KeyRush",
    };
    EXPECT_EQ(services->calls, releaseCalls);
    services->calls.clear();
    // An argument of 1 puts one more reminder, id 9 with a delay of 6, ahead of the others, which
    // makes five. Only the count and this first entry are checked.
    appData.registerDailyNotifications(1);
    ASSERT_EQ(services->calls.size(), 5u);
    EXPECT_EQ(services->calls.front(),
              "notify 9 6 Come get your daily bonuses and play your favourite songs. | KeyRush !");
}

TEST_F(AppDataTest, PromoTakesThePlatformLink) {
    Json document = fixture("small.json");
    // The fixture has no promo of its own, so the block is added here with a link for each
    // platform.
    document["settings"]["promo"] = {{"title", "T"},
                                     {"description", "D"},
                                     {"label", "L"},
                                     {"linkIOS", "http://127.0.0.1:8642/ios"},
                                     {"linkAndroid", "http://127.0.0.1:8642/android"}};
    AppData& appData = AppData::getInstance();
    ASSERT_TRUE(appData.loadDocument(document).ok());
    ASSERT_TRUE(appData.promo.has_value());
    // No platform was set on this new instance, and the iOS link is what it picks by default.
    EXPECT_EQ(appData.promo->link, "http://127.0.0.1:8642/ios");
    appData.setPlatform(PlatformId::ANDROID);
    // The document is loaded again because the link is chosen during a load; the second load
    // replaces the promo from the first.
    ASSERT_TRUE(appData.loadDocument(document).ok());
    EXPECT_EQ(appData.promo->link, "http://127.0.0.1:8642/android");
}

// One way to break a good document: spoil changes a fresh copy in place, and the message must
// match in full, path included.
struct FailureCase {
    const char* label;
    std::function<void(Json&)> spoil;
    const char* expectedMessage;
};

TEST_F(AppDataTest, ADocumentThatFailsLeavesTheLoadedModelsAlone) {
    // Problems in settings begin with their path, while song problems first name the song, or its
    // key when the entry is not an object. Loading gathers problems instead of stopping at the
    // first: with per-instrument prices both songs are short, so the message shows Scale's and
    // adds "(and 1 more)". The huge integer, 99999999999, is beyond a 32-bit int.
    const FailureCase cases[] = {
        {"invalid level", [](Json& d) { d["settings"]["instruments"][0]["level"] = "expert"; },
         "settings.instruments[0].level: Invalid level: expert"},
        {"missing settings", [](Json& d) { d.erase("settings"); }, "settings: missing required key"},
        {"missing main track", [](Json& d) { d["songs"]["scale"].erase("mainTrack"); },
         "song \"Scale\": songs.scale.mainTrack: missing required key"},
        {"missing other tracks", [](Json& d) { d["songs"]["carry"].erase("otherTracks"); },
         "song \"Carry\": songs.carry.otherTracks: missing required key"},
        {"missing price", [](Json& d) { d["songs"]["carry"].erase("price"); },
         "song \"Carry\": songs.carry.price: missing required key"},
        {"empty price list", [](Json& d) { d["songs"]["carry"]["price"] = Json::array(); },
         "song \"Carry\": songs.carry.price: needs at least one price"},
        {"per-instrument prices short",
         [](Json& d) { d["settings"]["shouldGenerateSongsForEachInstrument"] = true; },
         "song \"Scale\": songs.scale.price: has 1 prices for 3 instruments (and 1 more)"},
        {"wrong type", [](Json& d) { d["settings"]["coinsPerVideo"] = "25"; },
         "settings.coinsPerVideo: expected an integer, found string"},
        {"fraction for an int", [](Json& d) { d["songs"]["scale"]["tempo"] = 120.5; },
         "song \"Scale\": songs.scale.tempo: expected an integer, found number"},
        {"zero tempo", [](Json& d) { d["songs"]["scale"]["tempo"] = 0; },
         "song \"Scale\": songs.scale.tempo: must be positive"},
        {"zero base length", [](Json& d) { d["songs"]["scale"]["baseLength"] = 0; },
         "song \"Scale\": songs.scale.baseLength: must be positive"},
        {"unknown currency", [](Json& d) { d["settings"]["dailyBonus"]["currency"] = "gems"; },
         "settings.dailyBonus.currency: unknown currency \"gems\" (coins, notes, stars, bonus or video)"},
        {"start song missing", [](Json& d) { d["settings"]["startSong"] = "Nothing"; },
         "settings.startSong: no song is named \"Nothing\""},
        {"start instrument missing", [](Json& d) { d["settings"]["startInstrument"] = "tuba"; },
         "settings.startInstrument: no instrument has the id \"tuba\""},
        {"song not an object", [](Json& d) { d["songs"]["scale"] = 3; },
         "song \"scale\": songs.scale: expected an object, found integer"},
        {"huge integer", [](Json& d) { d["settings"]["versionNumber"] = 99999999999LL; },
         "settings.versionNumber: integer out of range"},
    };
    for (const auto& c : cases) {
        platform::SingletonRegistry::instance().resetAll();
        // Each case starts from a good load on a new instance, so the checks below compare against
        // known models and not against what an earlier case left.
        AppData& appData = loaded();
        Json document = fixture("small.json");
        c.spoil(document);
        const LoadResult result = appData.loadDocument(document);
        EXPECT_FALSE(result.ok()) << c.label;
        EXPECT_EQ(result.message(), c.expectedMessage) << c.label;
        EXPECT_EQ(appData.songs.size(), 2u) << c.label << ": the loaded songs stay";
        EXPECT_EQ(appData.instruments.size(), 3u) << c.label;
        // This matters most for the invalid level case, which changes this very instrument: the
        // level must still be the one from the good load and not "expert".
        EXPECT_EQ(appData.instruments[0].level, "medium") << c.label;
    }
}

TEST_F(AppDataTest, BadTextNeverThrows) {
    AppData& appData = AppData::getInstance();
    // Covers empty and cut-off text, a wrong root type, a broken literal, blocks of the wrong type
    // and bytes that are not valid UTF-8. One instance takes them all in turn, so leftovers from a
    // failure would disturb the later loads.
    const char* texts[] = {
        "", "{", "[]", "nul", "{\"settings\": 1}", "{\"settings\": {}, \"songs\": []}", "\xff\xfe"};
    for (const char* text : texts) {
        const LoadResult result = appData.loadDocumentText(text);
        EXPECT_FALSE(result.ok()) << text;
        EXPECT_FALSE(result.message().empty()) << text;
    }
    EXPECT_TRUE(appData.loadDocumentText(fixtureText("small.json")).ok())
        << "a failed load leaves nothing behind that stops the shipped copy";
    const LoadResult invalid = appData.loadDocumentText("{\"a\": tru}");
    // An ASSERT, because the next lines read the first problem and a successful load would have
    // none.
    ASSERT_FALSE(invalid.ok());
    EXPECT_NE(invalid.problems.front().message.find("invalid JSON"), std::string::npos);
    // A syntax error carries a position in the text, so the reader can be pointed to the broken
    // spot.
    EXPECT_TRUE(invalid.problems.front().position.has_value());
}

TEST_F(AppDataTest, SettingsAndSongsLoadOnTheirOwn) {
    AppData& appData = AppData::getInstance();
    const Json document = fixture("small.json");
    ASSERT_TRUE(appData.setAppSettings(document["settings"]).ok());
    ASSERT_TRUE(appData.setSongData(document["songs"]).ok());
    EXPECT_EQ(appData.songs.size(), 2u);
    ASSERT_NE(appData.songData, nullptr);
    // The catalogue keeps the songs block as it was given, and a later failed load must not
    // replace it.
    EXPECT_EQ(*appData.songData, document["songs"]);
    Json spoiled = document["songs"];
    // The first price is well formed and the second is a bare number, so the whole block has to be
    // refused even though part of it is valid.
    spoiled["scale"]["price"] = Json::array({{{"currency", "coins"}, {"value", 1}}, 2});
    EXPECT_FALSE(appData.setSongData(spoiled).ok());
    EXPECT_EQ(*appData.songData, document["songs"]);
}

TEST_F(AppDataTest, SongPriceFollowsTheCatalogueFlag) {
    AppData& appData = loaded();
    const auto song = appData.songs[0];
    // With the flag off, the first price serves every instrument. With it on, the third
    // instrument, numeric id 2, takes the third price. The flag changes between the two calls
    // without setting prices again, so it is read when the price is asked for.
    song->setPrice({Price(1, 5), Price(2, 6), Price(3, 7)});
    EXPECT_EQ(song->getPrice(appData.instruments[2]), Price(1, 5));
    appData.shouldGenerateSongsForEachInstrument = true;
    EXPECT_EQ(song->getPrice(appData.instruments[2]), Price(3, 7));
}

// A song held past its catalogue (a screen still showing it while the catalogue is rebuilt) asks a
// catalogue that is gone: it falls back to one price for every instrument instead of reading freed
// settings, and a song no catalogue loaded does the same.
TEST_F(AppDataTest, ASongPastItsCatalogueHasOnePriceForEveryInstrument) {
    AppData& appData = loaded();
    appData.shouldGenerateSongsForEachInstrument = true;
    // A shared pointer and a copied instrument, so both outlive the reset below; references into
    // the catalogue would not.
    const auto song = appData.songs[0];
    const Instrument third = appData.instruments[2];
    song->setPrice({Price(1, 5), Price(2, 6), Price(3, 7)});
    // Confirms that the per-instrument price applies while the catalogue lives, so the different
    // price after the reset can only come from losing it.
    ASSERT_EQ(song->getPrice(third), Price(3, 7));
    platform::SingletonRegistry::instance().resetAll();
    EXPECT_EQ(song->getPrice(third), Price(1, 5));

    // This song was never part of a catalogue, so it has no flag to ask and falls back to the
    // first price in the same way.
    Song unloaded("Free", "", 1, "free", 120, 1.0, 8, 0, 0);
    unloaded.setPrice({Price(1, 5), Price(2, 6), Price(3, 7)});
    EXPECT_EQ(unloaded.getPrice(third), Price(1, 5));
}

} // namespace
} // namespace keyrush
