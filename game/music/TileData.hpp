#pragma once

#include "game/music/Note.hpp"

#include <span>
#include <vector>

namespace keyrush {

// One tile of a sequence: where it starts, how long it is (in tile ticks) and the
// notes to sound while it is played, filed by slot (an eighth of a tile tick).
// The notes belong to the song's tracks, which the owning sequence keeps alive.
class TileData {
public:
    static constexpr int SLOTS_PER_TICK = 8;

    explicit TileData(double start = 0.0)
        : startsAt(start) {}

    void addNote(const Note& note, double position);
    // The notes at an offset in tile ticks (0, 0.5, 1, ...); empty when the slot was
    // never filled or was cleared, or lies past the last filled slot.
    [[nodiscard]] std::span<const Note* const> getNotesAt(double offset) const;
    // Clears the tile's end slot (notes that belong to the next tile).
    void removeLostNotes();
    [[nodiscard]] std::size_t slotCount() const { return ticks.size(); }
    [[nodiscard]] std::span<const Note* const> getNotesInSlot(std::size_t slot) const;
    [[nodiscard]] static long long slotOf(double offset);

    double startsAt = 0.0;
    double lengthInTicks = 0.0;
    std::vector<std::vector<const Note*>> ticks;
};

} // namespace keyrush
