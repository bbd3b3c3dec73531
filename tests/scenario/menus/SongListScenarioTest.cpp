// The song list in the real program, run headless: its rows at a tablet and a phone size
// (screenshots pixel-checked and kept in screenshots/ for people to look at), a coin-priced
// song bought and played, and the scroll position kept across a restart.
#include "platform/display/ImageFile.hpp"
#include "platform/store/LocalStore.hpp"
#include "tests/support/ProgramRun.hpp"
#include "tests/support/ScreenshotPixels.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

using program_run::readJson;
using program_run::run;
using screenshot_pixels::Rgb;

const program_run::ScratchFolder scratch("kr-songlist");
const program_run::HeadlessGame runGame{.options = "--switch SHOULD_START_IN_GAME=true"};

using program_run::switchesAreFixed;
using program_run::writeScript;

std::string tapAt(int frame, double x, double y) {
    return std::to_string(frame) + " press " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " release " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The music tab of the home screen, where the results' menu button leads (the tab bar shows its
// home and music tabs).
// The second of the four tabs (home, music, bonus, settings).
std::string tapMusicTab(int frame) {
    return tapAt(frame, 293, 953);
}

// A drag of the list from one height to another over 32 frames; the finger then rests for a
// quarter of a second, so the list stops where it was put.
std::string dragAt(int frame, double fromY, double toY) {
    std::string s = std::to_string(frame) + " press 384 " + std::to_string(fromY) + "\n";
    for (int i = 1; i <= 8; ++i) {
        s += std::to_string(frame + 4 * i) + " move 384 " + std::to_string(fromY + (toY - fromY) * i / 8.0) +
             "\n";
    }
    for (int i = 1; i <= 3; ++i) {
        s += std::to_string(frame + 32 + 5 * i) + " move 384 " + std::to_string(toY) + "\n";
    }
    return s + std::to_string(frame + 50) + " release 384 " + std::to_string(toY) + "\n";
}

// A fresh saved record with these values, made by a first short start.
void seedRecord(const std::filesystem::path& data, const nlohmann::json& values) {
    ASSERT_EQ(runGame("--size 192x256 --frames 5", data).exitCode, 0);
    auto opened = platform::LocalStore::open(data / "AppData.db");
    for (const auto& [key, value] : values.items()) {
        opened.store->set(key, value);
    }
    ASSERT_TRUE(opened.store->save().ok());
}

nlohmann::json savedRecord(const std::filesystem::path& data) {
    auto opened = platform::LocalStore::open(data / "AppData.db");
    return opened.store->record();
}

nlohmann::json songStatus(const nlohmann::json& record, const std::string& song) {
    const auto statuses = nlohmann::json::parse(record.value("songStatuses", std::string("{}")));
    return statuses.contains(song) ? statuses[song] : nlohmann::json(nullptr);
}

// Where the results' apology and its menu button are, by screen size (design units).
struct ScreenSize {
    int width;
    int height;
    double okY;
    double menuY;
};

class SongListScreenshots : public ::testing::TestWithParam<ScreenSize> {};

// What a row's button shows: PLAY on coral, a price that can be paid on green, or the faded
// grey of a locked row that cannot be paid (stars, bonus, too little).
enum class Face { Play, Buy, Faded };

// The rows of the shipped catalogue in its order, as a player with these balances (and a video
// ready) sees them; only the start song is unlocked.
std::vector<std::pair<std::string, Face>> expectedRows(int coins, int notes) {
    std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
    const auto doc = nlohmann::ordered_json::parse(in);
    const std::string start = doc["settings"]["startSong"];
    std::vector<std::pair<std::string, Face>> rows;
    for (const auto& [key, song] : doc["songs"].items()) {
        const std::string name = song["name"];
        const auto& price = song["price"][0];
        const std::string currency = price["currency"];
        const int value = price["value"];
        Face face = Face::Faded;
        if (name == start) {
            face = Face::Play;
        } else if ((currency == "coins" && value <= coins) || (currency == "notes" && value <= notes) ||
                   currency == "video") {
            face = Face::Buy;
        }
        rows.emplace_back(name, face);
    }
    return rows;
}

TEST_P(SongListScreenshots, EveryKindOfRowShowsItsLook) {
    const auto [w, h, okY, menuY] = GetParam();
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const auto data = scratch("shots-" + size);
    // An interrupted game gets the program to its results at once (and books 1 note); their
    // menu button leads to the song list.
    constexpr int kCoins = 160;
    constexpr int kNotes = 101;
    seedRecord(data, {{"recGameScore", 1}, {"playerCoins", kCoins}, {"playerNotes", kNotes - 1}});
    const auto rows = expectedRows(kCoins, kNotes);
    int bonusRow = -1;
    {
        std::ifstream in(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
        const auto doc = nlohmann::ordered_json::parse(in);
        int i = 0;
        for (const auto& [key, song] : doc["songs"].items()) {
            if (bonusRow < 0 && song["price"][0]["currency"] == "bonus") {
                bonusRow = i;
            }
            ++i;
        }
    }
    ASSERT_GE(bonusRow, 1) << "the catalogue has a bonus-wheel song";
    // Three pictures: the list at rest, moved (slowly, so it stays put) until the bonus-wheel
    // song is the second row, and thrown to its end.
    const double toBonus = 136.0 * (bonusRow - 1);
    const auto top = scratch("top-" + size + ".png");
    const auto middle = scratch("middle-" + size + ".png");
    const auto end = scratch("end-" + size + ".png");
    const auto script = scratch("shots-" + size + ".script");
    std::string lines = tapAt(60, 384, okY) + tapAt(200, 188, menuY) + tapMusicTab(300);
    int frame = 400;
    for (double left = toBonus; left > 0.5; left -= 600.0, frame += 60) {
        lines += dragAt(frame, 800.0, 800.0 - std::min(600.0, left));
    }
    const int middleFrame = frame + 10;
    frame += 20;
    for (int i = 0; i < 4; ++i, frame += 90) {
        lines += "" + std::to_string(frame) + " press 384 850\n" + std::to_string(frame + 2) +
                 " move 384 600\n" + std::to_string(frame + 4) + " move 384 300\n" +
                 std::to_string(frame + 5) + " release 384 300\n";
    }
    writeScript(script, lines);
    const auto o = runGame("--size " + size + " --frames " + std::to_string(frame + 20) + " --script " +
                               script.string() + " --screenshot 390:" + top.string() + " --screenshot " +
                               std::to_string(middleFrame) + ":" + middle.string() + " --screenshot " +
                               std::to_string(frame + 10) + ":" + end.string(),
                           data);
    ASSERT_EQ(o.exitCode, 0) << o.output;

    const double s = w / 768.0;        // pixels per design unit
    const double extra = h / s - 1024; // the screen's height above the design area
    const int amount = static_cast<int>(rows.size()) + 1;
    const double overlap = amount * 136.0 + 126.0 - (874.0 + extra);
    // A row's button face (right of its text) and its card, the list moved up by `offset`.
    const auto faceAt = [&](int row, double offset) {
        return platform::Point{710.0 * s, (126.0 + 136.0 * row + 86.0 - offset) * s};
    };
    const auto cardAt = [&](int row, double offset) {
        return platform::Point{400.0 * s, (126.0 + 136.0 * row + 114.0 - offset) * s};
    };
    const auto count = [&](const platform::PixelImage& image, platform::Point p,
                           const std::function<bool(Rgb)>& test) {
        int n = 0;
        for (int y = int(p.y) - 4; y < int(p.y) + 4; ++y) {
            for (int x = int(p.x) - 4; x < int(p.x) + 4; ++x) {
                n += test(screenshot_pixels::at(image, x, y)) ? 1 : 0;
            }
        }
        return n;
    };
    const auto coral = [](Rgb p) {
        return screenshot_pixels::near(p, {0xFF, 0x6F, 0x61}, 24);
    };
    const auto green = [](Rgb p) {
        return screenshot_pixels::near(p, {0x2F, 0xB6, 0x7C}, 24);
    };
    // A locked row's parts at half opacity: pale, nearly grey, never white.
    const auto faded = [](Rgb p) {
        return p.r > 215 && p.g > 210 && p.b > 210 &&
               std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 24 &&
               !(p.r > 251 && p.g > 251 && p.b > 251);
    };
    const auto white = [](Rgb p) {
        return p.r > 251 && p.g > 251 && p.b > 251;
    };
    constexpr int all = 64;
    // The rows wholly between the top bar and the tab bar.
    const double tabBarTop = 1037.0 - 140.0 + extra;
    const auto checkRows = [&](const char* name, const std::filesystem::path& path,
                               double offset) -> std::set<Face> {
        SCOPED_TRACE(name);
        std::set<Face> seen;
        const auto image = platform::ImageFile::load(path.string());
        if (!image) {
            ADD_FAILURE() << "no screenshot " << path;
            return seen;
        }
        screenshot_pixels::keep(*image, std::string("songlist_") + name, w, h);
        int checked = 0;
        for (int row = 0; row <= amount - 1; ++row) {
            const double rowTop = 126.0 + 136.0 * row - offset;
            if (rowTop < 120.0 || rowTop + 136.0 > tabBarTop) {
                continue;
            }
            ++checked;
            const auto face = faceAt(row, offset);
            const auto card = cardAt(row, offset);
            if (row == amount - 1) {
                SCOPED_TRACE("the closing row: no button");
                EXPECT_GE(count(*image, face, faded), all * 3 / 4);
                EXPECT_EQ(count(*image, face, green) + count(*image, face, coral), 0);
                continue;
            }
            SCOPED_TRACE(rows[static_cast<std::size_t>(row)].first);
            const Face expected = rows[static_cast<std::size_t>(row)].second;
            seen.insert(expected);
            switch (expected) {
            case Face::Play:
                EXPECT_GE(count(*image, face, coral), all * 3 / 4);
                EXPECT_GE(count(*image, card, white), all * 3 / 4);
                break;
            case Face::Buy:
                EXPECT_GE(count(*image, face, green), all * 3 / 4);
                EXPECT_GE(count(*image, card, white), all * 3 / 4) << "an affordable row looks active";
                break;
            case Face::Faded:
                EXPECT_GE(count(*image, face, faded), all * 3 / 4);
                EXPECT_GE(count(*image, card, faded), all * 3 / 4);
                break;
            }
        }
        EXPECT_GE(checked, 4) << "rows in sight";
        return seen;
    };
    const auto atRest = checkRows("top", top, 0.0);
    EXPECT_EQ(atRest.count(Face::Play) + atRest.count(Face::Buy) + atRest.count(Face::Faded), 3U)
        << "PLAY, affordable and locked rows at the top";
    checkRows("bonus", middle, toBonus);
    // The bonus-wheel row itself, second from the top there.
    ASSERT_EQ(rows[static_cast<std::size_t>(bonusRow)].second, Face::Faded);
    checkRows("end", end, overlap);
    const double closingBottom = 126.0 + 136.0 * (amount - 1) + 124.0 - overlap;
    EXPECT_LT(closingBottom, tabBarTop) << "the closing row clears the tab bar";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SongListScreenshots,
                         ::testing::Values(ScreenSize{768, 1024, 688, 892}, ScreenSize{1080, 1920, 459, 721}),
                         [](const auto& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(SongListScenario, ACoinPricedSongIsBoughtFromTheListPlayedByAutoPlayAndBookedInTheResults) {
    const auto data = scratch("buy-data");
    // Coins for the song, seeded in the saved record (the debug grant of coins is not in yet).
    seedRecord(data, {{"playerCoins", 150}});
    const auto report = scratch("buy.json");
    const auto script = scratch("buy.script");
    const auto bought = scratch("bought.png");
    // The start song is auto-played to its results (40 tiles); their menu button leads home, whose
    // music tab opens the song list; Frere Jacques (third row, 150 coins) is bought, then played.
    constexpr double kFrereButtonY = 126.0 + 136.0 * 2 + 86.0;
    writeScript(script, tapAt(1700, 188, 892) + tapMusicTab(1740) + tapAt(1800, 628, kFrereButtonY) +
                            tapAt(1880, 628, kFrereButtonY));
    const auto o =
        runGame("--size 768x1024 --frames 3600 --seed 5 --switch SHOULD_AUTO_PLAY_GAME=true "
                "--switch AUTO_PLAY_TILES_BEFORE_END=40 --screenshot 1860:" +
                    bought.string() + " --script " + script.string() + " --report " + report.string(),
                data);
    if (switchesAreFixed(o)) {
        GTEST_SKIP() << "auto-play needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto doc = readJson(report);
    ASSERT_TRUE(doc.is_object()) << o.output;
    EXPECT_EQ(doc["screens"], nlohmann::json::array({"PlayablePianoScreen", "GameOverScreen", "HomeScreen",
                                                     "PlayablePianoScreen", "GameOverScreen"}));
    ASSERT_EQ(doc["games"].size(), 2U) << doc.dump();
    ASSERT_EQ(doc["results"].size(), 2U) << doc.dump();
    const int firstCoins = doc["results"][0]["coins"].get<int>();
    const auto& second = doc["results"][1];
    EXPECT_GT(second["score"].get<int>(), 40) << "the bought song was played by auto-play";
    EXPECT_GT(doc["games"][1]["frame"].get<int>(), 1880 + 60)
        << "the game came after the play tap and its second";
    // Bought for exactly its price: what is left is what the two games paid.
    EXPECT_EQ(second["playerCoins"].get<int>(), firstCoins + second["coins"].get<int>());

    // Just after the purchase the row shows PLAY on coral, fully opaque.
    const auto image = platform::ImageFile::load(bought.string());
    ASSERT_TRUE(image);
    screenshot_pixels::keep(*image, "songlist_bought", 768, 1024);
    int coral = 0;
    for (int y = int(kFrereButtonY) - 4; y < int(kFrereButtonY) + 4; ++y) {
        for (int x = 706; x < 714; ++x) {
            coral +=
                screenshot_pixels::near(screenshot_pixels::at(*image, x, y), {0xFF, 0x6F, 0x61}, 24) ? 1 : 0;
        }
    }
    EXPECT_GE(coral, 48);

    const auto record = savedRecord(data);
    EXPECT_EQ(record["selectedSongName"], "Frere Jacques");
    EXPECT_EQ(record["playerCoins"], second["playerCoins"]);
    const auto status = songStatus(record, "Frere Jacques");
    ASSERT_TRUE(status.is_object()) << record.dump();
    EXPECT_EQ(status["unlocked"], true);
    EXPECT_EQ(status["bestScore"], second["score"]);
}

TEST(SongListScenario, TheListReopensWhereItWasLeftAfterARestart) {
    const auto data = scratch("restart-data");
    seedRecord(data, {{"recGameScore", 1}});
    const auto script = scratch("restart.script");
    // Every song playable; to the song list, scrolled down 400 units, and the eighth row's
    // song (Greensleeves) played from where its button then is: leaving the list saves it.
    constexpr double kButtonY = 126.0 + 136.0 * 7 + 86.0 - 400.0;
    writeScript(script, tapAt(60, 384, 688) + tapAt(200, 188, 892) + tapMusicTab(240) +
                            dragAt(300, 700, 300) + tapAt(420, 628, kButtonY));
    const auto o = runGame("--size 768x1024 --frames 600 --switch SHOULD_UNLOCK_ALL_SONGS=true --script " +
                               script.string(),
                           data);
    if (switchesAreFixed(o)) {
        GTEST_SKIP() << "unlocking every song needs a development build (KEYRUSH_DEV_SWITCHES)";
    }
    ASSERT_EQ(o.exitCode, 0) << o.output;
    auto record = savedRecord(data);
    ASSERT_EQ(record["selectedSongName"], "Greensleeves") << record.dump();
    const auto& scroll = record["musicListScrollData"];
    ASSERT_TRUE(scroll.is_object()) << record.dump();
    const double y = scroll["y"].get<double>();
    EXPECT_NEAR(y, -400.0, 30.0);
    EXPECT_EQ(scroll["topLineTotal"], 2) << "two rows have gone by";
    EXPECT_EQ(scroll["card0"], 9) << "and their slots show the tenth and eleventh";
    EXPECT_EQ(scroll["card1"], 10);

    // Started again (the results of another interrupted game first): the same tap, without
    // scrolling, lands on the same song's button.
    {
        auto opened = platform::LocalStore::open(data / "AppData.db");
        opened.store->set("recGameScore", 1);
        opened.store->set("selectedSongName", "Ode to Joy");
        ASSERT_TRUE(opened.store->save().ok());
    }
    const auto again = scratch("restarted.png");
    writeScript(script,
                tapAt(60, 384, 688) + tapAt(200, 188, 892) + tapMusicTab(240) + tapAt(300, 628, kButtonY));
    ASSERT_EQ(runGame("--size 768x1024 --frames 420 --switch SHOULD_UNLOCK_ALL_SONGS=true --script " +
                          script.string() + " --screenshot 290:" + again.string(),
                      data)
                  .exitCode,
              0);
    const auto image = platform::ImageFile::load(again.string());
    ASSERT_TRUE(image);
    screenshot_pixels::keep(*image, "songlist_restarted", 768, 1024);
    record = savedRecord(data);
    EXPECT_EQ(record["selectedSongName"], "Greensleeves")
        << "a list reopened at its top would have played Minuet in G";
    EXPECT_DOUBLE_EQ(record["musicListScrollData"]["y"].get<double>(), y);
}

TEST(SongListScenario, AVideoPricedSongIsUnlockedByWatchingItsTwoVideosToTheEnd) {
    const auto data = scratch("video-data");
    seedRecord(data, {{"recGameScore", 1}});
    const auto script = scratch("video.script");
    const auto between = scratch("video-between.png");
    const auto after = scratch("video-after.png");
    // Jingle Bells (fourth row) costs two videos: its button asks, Yes shows the desktop's demo
    // video (6 s), the reward is told; twice.
    constexpr double kJingleButtonY = 126.0 + 136.0 * 3 + 86.0;
    constexpr double kDialogButtonsY = 688.0;
    constexpr double kYesX = 384.0 + 20.0 + 125.0;
    writeScript(script, tapAt(60, 384, kDialogButtonsY) + tapAt(200, 188, 892) + tapMusicTab(240) +
                            tapAt(300, 628, kJingleButtonY) + tapAt(360, kYesX, kDialogButtonsY) +
                            tapAt(860, 384, kDialogButtonsY) + tapAt(900, 628, kJingleButtonY) +
                            tapAt(960, kYesX, kDialogButtonsY) + tapAt(1460, 384, kDialogButtonsY));
    const auto o =
        runGame("--size 768x1024 --frames 1540 --script " + script.string() +
                    " --screenshot 880:" + between.string() + " --screenshot 1530:" + after.string(),
                data);
    ASSERT_EQ(o.exitCode, 0) << o.output;
    const auto record = savedRecord(data);
    const auto videos = nlohmann::json::parse(record.value("videoCurrencyStatuses", std::string("{}")));
    ASSERT_TRUE(videos.contains("Jingle Bells")) << record.dump();
    EXPECT_EQ(videos["Jingle Bells"]["videosWatched"], 2);
    EXPECT_EQ(songStatus(record, "Jingle Bells")["unlocked"], true);

    // After the first video the row asks for one more; after the second it plays.
    const auto face = [](const std::filesystem::path& path, screenshot_pixels::Rgb colour) {
        const auto image = platform::ImageFile::load(path.string());
        if (!image) {
            ADD_FAILURE() << "no screenshot " << path;
            return 0;
        }
        screenshot_pixels::keep(*image, "songlist_" + path.stem().string(), 768, 1024);
        int n = 0;
        for (int y = int(kJingleButtonY) - 4; y < int(kJingleButtonY) + 4; ++y) {
            for (int x = 706; x < 714; ++x) {
                n += screenshot_pixels::near(screenshot_pixels::at(*image, x, y), colour, 24) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GE(face(between, {0x2F, 0xB6, 0x7C}), 48) << "still a video price (another video is ready)";
    EXPECT_GE(face(after, {0xFF, 0x6F, 0x61}), 48) << "PLAY";
}

} // namespace
