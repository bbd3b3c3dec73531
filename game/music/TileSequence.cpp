/*
 * Plays a song once through a SongController, without sound, to cut it into tiles. Each clock tick
 * calls back into the Builder, which files the notes that are not rests into the open tile and,
 * when a note qualifies, closes that tile and opens the next one at the same position. Finished
 * tiles go into the sequence's vector. They hold bare pointers to notes, so the sequence also
 * holds on to the song's tracks.
 */
#include "game/music/TileSequence.hpp"

#include "game/music/SongController.hpp"

#include <sstream>
#include <utility>

namespace keyrush {

namespace {

// The state of one walk over the clock: the open tile and where it started, counted
// in whole clock ticks so that positions stay exact.
class Builder {
public:
    // The factor is clock ticks per tile tick: a base length of 8 gives 16 / 8 = 2, so clock tick
    // 3 stands at position 1.5. The base length must not be zero.
    Builder(std::vector<TileData>& tiles, const Song& song, std::string_view level)
        : tiles_(tiles)
        , song_(song)
        , level_(level)
        , baseFactor_(static_cast<double>(TileSequence::STANDARD_TICK_LENGTH) / song.baseLength) {}

    void run() {
        SongController clock(song_);
        clock.setCallbacks([this](int trackIndex, const Note& note) { onNote(trackIndex, note); },
                           [this] { onEnd(); });
        while (!finished_) {
            clock.onTick();
            // Length is updated after the tick, so during the next onTick it already measures from
            // the tile's opening to the notes then starting.
            ++tick_;
            open_.lengthInTicks = static_cast<double>(tick_ - openedAt_) / baseFactor_;
        }
    }

private:
    [[nodiscard]] double position() const { return static_cast<double>(tick_) / baseFactor_; }

    void onNote(int trackIndex, const Note& note) {
        if (note.isRest()) {
            return;
        }
        const bool key =
            TileSequence::isKeyTrack(song_.tracks[static_cast<std::size_t>(trackIndex)]->trackType, level_);
        // A key note less than one tile tick after the opening joins the open tile, which keeps
        // chords together: with base length 8, one at 0.5 joins and one at 1.0 closes. Other notes
        // close a tile only once it is longer than 8.
        if ((key || open_.lengthInTicks > 8.0) && open_.lengthInTicks >= 1.0) {
            closeTile();
        }
        open_.addNote(note, position());
    }

    void onEnd() {
        finished_ = true;
        closeTile();
    }

    void closeTile() {
        tiles_.push_back(std::move(open_));
        TileData& closed = tiles_.back();
        // Notes of earlier tracks filed during this very tick sit in the closed tile's
        // end slot; they sound with the note that closed it, so they move along.
        std::vector<const Note*> carried;
        const long long endSlot = TileData::slotOf(closed.lengthInTicks);
        if (endSlot >= 0 && static_cast<std::size_t>(endSlot) < closed.ticks.size()) {
            carried = closed.ticks[static_cast<std::size_t>(endSlot)];
        }
        closed.removeLostNotes();
        // The new tile has length 0, so later key notes of this same tick join it instead of
        // closing it again.
        open_ = TileData(position());
        openedAt_ = tick_;
        for (const Note* note : carried) {
            open_.addNote(*note, position());
        }
    }

    std::vector<TileData>& tiles_;
    const Song& song_;
    std::string_view level_;
    double baseFactor_;
    TileData open_{0.0};
    long long tick_ = 0;
    long long openedAt_ = 0;
    bool finished_ = false;
};

} // namespace

bool TileSequence::isKeyTrack(std::string_view trackType, std::string_view level) {
    if (trackType == Track::TYPE_MAIN) {
        return true;
    }
    if (trackType == Track::TYPE_SECONDARY) {
        return level == Instrument::LEVEL_MEDIUM || level == Instrument::LEVEL_HARD;
    }
    if (trackType == Track::TYPE_OTHER) {
        return level == Instrument::LEVEL_HARD;
    }
    return false;
}

void TileSequence::initWithSong(const Song& song, const Instrument& instrument) {
    // Cleared before the tracks are replaced, because the old tiles point into the old tracks'
    // notes.
    tiles.clear();
    tracks_ = song.tracks;
    if (song.baseLength > 0) {
        Builder(tiles, song, instrument.level).run();
    }
    built_ = true;
}

std::string TileSequence::dumpInfo() const {
    const std::string rule(54, '-');
    std::ostringstream out;
    out << rule << '\n' << "[TileSequence] Dump info: " << '\n';
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        const TileData& tile = tiles[index];
        out << "- Tile [" << index << "]: " << '\n' << "-- Starts At: " << tile.startsAt << '\n';
        for (std::size_t slot = 0; slot < tile.ticks.size(); ++slot) {
            if (tile.ticks[slot].empty()) {
                continue;
            }
            // The number is a slot, so 4 means half a tile tick into the tile.
            out << "-- Tick " << slot;
            for (const Note* note : tile.ticks[slot]) {
                out << " / " << note->getSerial() << " [" << (note->track ? note->track->trackType : "")
                    << "]";
            }
            out << '\n';
        }
    }
    out << rule << '\n';
    return out.str();
}

} // namespace keyrush
