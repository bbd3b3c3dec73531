/*
 * Loads the catalogue from the source tree into the AppData singleton and checks that its content
 * holds together: instruments, currencies, service addresses, and songs that turn into tiles. The
 * fixture resets the singletons, loads the text and resets them again after each test, so no test
 * sees another's changes. The last test goes furthest: it builds every song's tracks, then a tile
 * sequence for each instrument, and walks the tiles from start to end.
 */
#include "game/appdata/AppData.hpp"
#include "game/appdata/ConfigChecker.hpp"
#include "game/music/TileSequence.hpp"
#include "platform/core/SingletonRegistry.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace keyrush {
namespace {

std::string catalogueText() {
    // KEYRUSH_SOURCE_DIR has to be defined by the build as a string. A file that cannot be opened
    // gives an empty text here, not an error.
    std::ifstream file(std::string(KEYRUSH_SOURCE_DIR) + "/assets/config.json");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ShippedCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SingletonRegistry::instance().resetAll();
        const LoadResult result = AppData::getInstance().loadDocumentText(catalogueText());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // catalogue that did not load.
        ASSERT_TRUE(result.ok()) << result.message();
    }
    void TearDown() override { platform::SingletonRegistry::instance().resetAll(); }
};

TEST_F(ShippedCatalogueTest, HasNoProblems) {
    // Each problem becomes a failure of its own, so one run lists them all.
    for (const ConfigProblem& problem : ConfigChecker::checkText(catalogueText())) {
        ADD_FAILURE() << problem.toString();
    }
}

TEST_F(ShippedCatalogueTest, HasTheInstrumentsOfEveryLevel) {
    const AppData& appData = AppData::getInstance();
    const std::pair<const char*, const char*> expected[] = {{"piano", "medium"},
                                                            {"musicbox", "easy"},
                                                            {"guitar", "easy"},
                                                            {"marimba", "medium"},
                                                            {"harp", "hard"}};
    // Must stop the test on a mismatch, because the loop indexes both lists by the same position;
    // the order of instruments counts too.
    ASSERT_EQ(appData.instruments.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        EXPECT_EQ(appData.instruments[index].id, expected[index].first);
        EXPECT_EQ(appData.instruments[index].level, expected[index].second);
    }
    // The back vocal instrument is named separately and is not one of the five listed above.
    EXPECT_EQ(appData.backVocalInstrumentId, "vocals");
    EXPECT_EQ(appData.startInstrument, "piano");
    EXPECT_TRUE(appData.findSongByName(appData.startSong));
}

TEST_F(ShippedCatalogueTest, PricesUseEveryCurrency) {
    const AppData& appData = AppData::getInstance();
    std::set<int> currencies{appData.dailyBonus.currency};
    for (const Item& item : appData.items) {
        currencies.insert(item.price.currency);
    }
    for (const auto& song : appData.songs) {
        for (const Price& price : song->price) {
            currencies.insert(price.currency);
        }
    }
    // Comparing whole sets catches both a currency that nothing uses and a number outside 1 to 5.
    EXPECT_EQ(currencies, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(ShippedCatalogueTest, ServicesPointAtTheLocalReferenceServer) {
    const AppData& appData = AppData::getInstance();
    for (const std::string& url :
         {appData.remoteUrl, appData.metadataUrl, appData.dateEndpointUrl, appData.giftsUrl}) {
        // With start position 0, rfind can only match at the beginning, so this is a prefix test.
        EXPECT_EQ(url.rfind("http://127.0.0.1:8642/", 0), 0u) << url;
    }
}

// Every song has several voices of one length, and its tiles cover it without gaps
// for every instrument.
TEST_F(ShippedCatalogueTest, EverySongHasVoicesAndPlayableTiles) {
    AppData& appData = AppData::getInstance();
    ASSERT_GE(appData.songs.size(), 8u);
    for (const auto& song : appData.songs) {
        // Tracks are built per song on request, and the tile sequence below reads them, so this
        // has to come first.
        appData.buildSongTracks(song);
        ASSERT_GE(song->tracks.size(), 2u) << song->name;
        for (const auto& track : song->tracks) {
            EXPECT_EQ(track->lengthInTicks, song->lengthInTicks) << song->name << " track " << track->id;
        }
        for (const Instrument& instrument : appData.instruments) {
            TileSequence sequence;
            sequence.initWithSong(*song, instrument);
            double next = 0;
            for (const TileData& tile : sequence.tiles) {
                // Exact comparison of doubles works because tile lengths are multiples of one
                // half, which add up without rounding.
                EXPECT_EQ(tile.startsAt, next) << song->name << " / " << instrument.id;
                EXPECT_GE(tile.lengthInTicks, 0.5) << song->name << " / " << instrument.id;
                // Twice the length must be whole: 1.5 gives 3 and passes, while 1.25 gives 2.5
                // against 2 and fails.
                EXPECT_EQ(tile.lengthInTicks * 2, static_cast<int>(tile.lengthInTicks * 2)) << song->name;
                next = tile.startsAt + tile.lengthInTicks;
            }
            // Converts tile ticks to clock ticks. With base length 8 a tile tick is 16 / 8 = 2
            // clock ticks, so tiles ending at 24 need a song of 48.
            EXPECT_EQ(next * (16.0 / song->baseLength), song->lengthInTicks)
                << song->name << " / " << instrument.id;
        }
    }
}

} // namespace
} // namespace keyrush
