/*
 * Checks how the voices of a song are cut into tiles for each instrument level. Notes of key
 * voices open new tiles, and notes of the other voices are filed into the open tile by their
 * offset from its start. The expected results are written as text: build runs a whole song through
 * TileSequence and describe prints each tile with its start, length and filled slots. Further
 * tests look at the clearing of a closed tile's end slot, the lifetime of notes, the dump, the
 * choice of key voices, and a single TileData filled by hand.
 */
#include "game/music/TileSequence.hpp"

#include "tests/unit/game_music/MusicTestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace keyrush {
namespace {

Instrument instrumentOfLevel(std::string_view level) {
    Instrument instrument("i", "I", 1, 1, 1, 8, 0);
    // Throws for a level other than the known ones, so a mistyped level in a table fails loudly.
    instrument.setLevelAndMultiplier(level, 1);
    return instrument;
}

// A tile as text: "start+length {slot:serial,serial slot:serial}".
std::string describe(const TileData& tile) {
    std::ostringstream text;
    text << tile.startsAt << "+" << tile.lengthInTicks << " {";
    bool firstSlot = true;
    for (std::size_t slot = 0; slot < tile.slotCount(); ++slot) {
        const auto notes = tile.getNotesInSlot(slot);
        if (notes.empty()) {
            // Unused slots are left out, so a tile without notes prints as "{}".
            continue;
        }
        text << (firstSlot ? "" : " ") << slot << ":";
        firstSlot = false;
        for (std::size_t at = 0; at < notes.size(); ++at) {
            text << (at == 0 ? "" : ",") << notes[at]->getSerial();
        }
    }
    text << "}";
    return text.str();
}

std::vector<std::string> build(const Song& song, std::string_view level) {
    TileSequence sequence;
    sequence.initWithSong(song, instrumentOfLevel(level));
    std::vector<std::string> tiles;
    for (const TileData& tile : sequence.tiles) {
        tiles.push_back(describe(tile));
    }
    return tiles;
}

struct SequenceCase {
    const char* label;
    std::shared_ptr<Song> song;
    const char* level;
    std::vector<std::string> tiles;
};

TEST(TileSequenceTest, BuildsTilesForEachLevel) {
    // At base length 8 a tile tick is 2 clock ticks, so c, d and e start at 0, 1 and 3 and the g's
    // at 0 and 2. On easy the second g is filed into d's tile at slot (2 - 1) * 8 = 8. On medium
    // the secondary voice is key, so that g opens its own tile and cuts d's tile to length 1.
    const auto workedExample = test::makeSong("l8 c d4 e", std::string("l4 g g"));
    // g and the support note e both start at 2. g comes first and is filed at the end of the open
    // tile; then e, which has the main type, closes that tile, and g has to move along with it.
    const auto carried =
        test::makeSong("l4 c r", std::nullopt, {"l4 r g"}, std::nullopt, std::vector<std::string>{"l4 r e"});
    // c and d start together at 1 and share a tile. The e at 2 goes into slot 8 of that tile on
    // medium and opens a tile of its own on hard.
    const auto threeKinds = test::makeSong("l8 c c", std::string("l8 r d"), {"l8 r r e"});
    // The last tile runs to the end of the longest voice, which is why the back vocal row has
    // length 2 with a main note of length 1. A tile is open from tick 0 even when the song begins
    // with a rest or has no notes, hence the rows with "{}". A key note only half a tile tick in
    // stays in that tile, at slot 0.5 * 8 = 4.
    const SequenceCase cases[] = {
        {"worked example, easy",
         workedExample,
         "easy",
         {"0+1 {0:l8o4c,l4o4g}", "1+2 {0:l4o4d 8:l4o4g}", "3+1 {0:l8o4e}"}},
        {"worked example, medium",
         workedExample,
         "medium",
         {"0+1 {0:l8o4c,l4o4g}", "1+1 {0:l4o4d}", "2+1 {0:l4o4g}", "3+1 {0:l8o4e}"}},
        {"worked example, hard",
         workedExample,
         "hard",
         {"0+1 {0:l8o4c,l4o4g}", "1+1 {0:l4o4d}", "2+1 {0:l4o4g}", "3+1 {0:l8o4e}"}},
        {"carried notes move to the new tile before the closing note",
         carried,
         "easy",
         {"0+2 {0:l4o4c}", "2+2 {0:l4o4g,l4o4e}"}},
        {"other voices are key only on hard",
         threeKinds,
         "medium",
         {"0+1 {0:l8o4c}", "1+2 {0:l8o4c,l8o4d 8:l8o4e}"}},
        {"other voices are key only on hard",
         threeKinds,
         "hard",
         {"0+1 {0:l8o4c}", "1+1 {0:l8o4c,l8o4d}", "2+1 {0:l8o4e}"}},
        {"back vocals never make tiles",
         test::makeSong("l8 c", std::nullopt, {}, std::string("l8 r e")),
         "hard",
         {"0+2 {0:l8o4c 8:l8o4e}"}},
        {"a leading rest gives a tile without notes",
         test::makeSong("l4 r c"),
         "easy",
         {"0+2 {}", "2+2 {0:l4o4c}"}},
        {"a sixteenth after a sixteenth rest joins the first tile",
         test::makeSong("l16 r c"),
         "easy",
         {"0+1 {4:l16o4c}"}},
        {"two key voices together give one tile",
         test::makeSong("l8 c", std::string("l8 e")),
         "medium",
         {"0+1 {0:l8o4c,l8o4e}"}},
        {"a whole note then a note gives a tile of length 8",
         test::makeSong("l1 c l8 d"),
         "easy",
         {"0+8 {0:l1o4c}", "8+1 {0:l8o4d}"}},
        {"an empty main track gives one empty tile", test::makeSong(""), "easy", {"0+0 {}"}},
        {"base length 16 makes a clock tick a tile tick",
         test::makeSong("l8 c d", std::nullopt, {}, std::nullopt, std::nullopt, 16),
         "easy",
         {"0+2 {0:l8o4c}", "2+2 {0:l8o4d}"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build(*c.song, c.level), c.tiles) << c.label << " (" << c.level << ")";
    }
}

TEST(TileSequenceTest, LongKeyRestsAndLongNotesLetOtherVoicesStartTiles) {
    // A non-key note after the open tile passed 8 tile ticks starts a tile; the key note
    // right after joins it when it comes within one tile tick, or starts another.
    const auto joins = test::makeSong("l8 c l1 r l8 r l16 r d", std::nullopt, {"l1 r l4 r g"});
    // g starts at clock tick 16 + 4 = 20, tile tick 10, and opens a tile. d follows at clock tick
    // 21, half a tile tick later, and joins it at slot 4.
    EXPECT_EQ(build(*joins, "easy"), (std::vector<std::string>{"0+10 {0:l8o4c}", "10+2 {0:l4o4g 4:l16o4d}"}));
    // With an eighth rest instead of a sixteenth, d comes at tile tick 11, a full tick after g,
    // and opens its own tile.
    const auto starts = test::makeSong("l8 c l1 r l8 r r d", std::nullopt, {"l1 r l4 r g"});
    EXPECT_EQ(build(*starts, "easy"),
              (std::vector<std::string>{"0+10 {0:l8o4c}", "10+1 {0:l4o4g}", "11+1 {0:l8o4d}"}));
    // The g's start every 2 tile ticks. The one at exactly 8 still belongs to the first tile, at
    // slot 64; the one at 10 is past the limit and opens a new tile. At 12 the key note d opens
    // the next tile and the last g goes with it.
    const auto longNote = test::makeSong("l1. c l8 d", std::nullopt, {"l4 g g g g g g g"});
    EXPECT_EQ(build(*longNote, "easy"),
              (std::vector<std::string>{"0+10 {0:l1.o4c,l4o4g 16:l4o4g 32:l4o4g 48:l4o4g 64:l4o4g}",
                                        "10+2 {0:l4o4g}", "12+2 {0:l8o4d,l4o4g}"}));
}

TEST(TileSequenceTest, TheClosedTileEndSlotIsCleared) {
    const auto song =
        test::makeSong("l4 c r", std::nullopt, {"l4 r g"}, std::nullopt, std::vector<std::string>{"l4 r e"});
    TileSequence sequence;
    sequence.initWithSong(*song, instrumentOfLevel("easy"));
    ASSERT_EQ(sequence.tiles.size(), 2u);
    // g was filed here, at offset 2, before the tile closed with length 2. Left behind, it would
    // be held by both tiles.
    EXPECT_TRUE(sequence.tiles[0].getNotesAt(2).empty());
    EXPECT_EQ(sequence.tiles[0].getNotesAt(0).size(), 1u);
    EXPECT_EQ(sequence.tiles[1].getNotesAt(0).size(), 2u);
    EXPECT_TRUE(sequence.tiles[1].getNotesAt(0.5).empty());
    // An offset past the last slot gives an empty result, just like an unused slot inside the
    // tile.
    EXPECT_TRUE(sequence.tiles[1].getNotesAt(100).empty());
}

TEST(TileSequenceTest, KeepsTheNotesAliveWhenTheSongIsRebuilt) {
    auto song = test::makeSong("l8 c d");
    TileSequence sequence;
    sequence.initWithSong(*song, instrumentOfLevel("easy"));
    // The song lets go of its tracks here, so the tiles have to keep their notes alive themselves.
    song->dropTracks();
    song->initWithRawData("l8 e", std::nullopt, {}, std::nullopt);
    ASSERT_EQ(sequence.tiles.size(), 2u);
    EXPECT_EQ(sequence.tiles[1].getNotesAt(0).front()->getSerial(), "l8o4d");
}

TEST(TileSequenceTest, DumpInfoListsTilesAndSlots) {
    const auto song = test::makeSong("l8 c", std::string("l16 r e"));
    TileSequence sequence;
    sequence.initWithSong(*song, instrumentOfLevel("easy"));
    const std::string rule(54, '-');
    // What the dump calls a tick is the slot number: e starts one clock tick in, which is half a
    // tile tick or slot 4.
    EXPECT_EQ(sequence.dumpInfo(), rule +
                                       "\n[TileSequence] Dump info: \n- Tile [0]: \n-- Starts At: 0\n"
                                       "-- Tick 0 / l8o4c [trackTypeMain]\n"
                                       "-- Tick 4 / l16o4e [trackTypeSecondary]\n" +
                                       rule + "\n");
}

struct KeyCase {
    std::string_view type;
    bool easy;
    bool medium;
    bool hard;
};

TEST(TileSequenceTest, KeyVoicesByLevel) {
    // Each level adds one kind of voice to those of the level before; back vocals are key at none.
    const KeyCase cases[] = {
        {Track::TYPE_MAIN, true, true, true},
        {Track::TYPE_SECONDARY, false, true, true},
        {Track::TYPE_OTHER, false, false, true},
        {Track::TYPE_BACK_VOCAL, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TileSequence::isKeyTrack(c.type, "easy"), c.easy) << c.type;
        EXPECT_EQ(TileSequence::isKeyTrack(c.type, "medium"), c.medium) << c.type;
        EXPECT_EQ(TileSequence::isKeyTrack(c.type, "hard"), c.hard) << c.type;
    }
}

TEST(TileDataTest, FilesNotesBySlotOfAnEighthTileTick) {
    const auto song = test::makeSong("l8 c d e");
    const auto& notes = song->tracks.front()->notes;
    TileData tile(3);
    // addNote takes the time from the start of the song and files by the offset from the tile's
    // start: 4.5 - 3 = 1.5 tile ticks is slot 12. That makes 13 slots, 0 to 12. getNotesAt takes
    // the offset instead.
    tile.addNote(notes[0], 3);
    tile.addNote(notes[1], 4.5);
    tile.addNote(notes[2], 4.5);
    EXPECT_EQ(tile.slotCount(), 13u);
    EXPECT_EQ(tile.getNotesAt(0).size(), 1u);
    EXPECT_EQ(tile.getNotesAt(1.5).size(), 2u);
    EXPECT_TRUE(tile.getNotesAt(1).empty());
    EXPECT_TRUE(tile.getNotesAt(2).empty());
    // An offset before the tile gives an empty result too.
    EXPECT_TRUE(tile.getNotesAt(-1).empty());
    tile.lengthInTicks = 1.5;
    // Clears slot 12, where the tile now ends; the note at its start stays.
    tile.removeLostNotes();
    EXPECT_TRUE(tile.getNotesAt(1.5).empty());
    EXPECT_EQ(tile.getNotesAt(0).size(), 1u);
    tile.lengthInTicks = 40;
    tile.removeLostNotes(); // past the last slot: nothing to clear
    EXPECT_EQ(tile.getNotesAt(0).size(), 1u);
}

} // namespace
} // namespace keyrush
