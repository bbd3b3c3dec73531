#include "game/music/TileData.hpp"

#include <cmath>

namespace keyrush {

long long TileData::slotOf(double offset) {
    // Positions are sums of exact binary fractions for the base lengths in use; the
    // small margin keeps any other base length from falling a slot short.
    return static_cast<long long>(std::floor(offset * SLOTS_PER_TICK + 1e-6));
}

void TileData::addNote(const Note& note, double position) {
    const long long slot = slotOf(position - startsAt);
    if (slot < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(slot);
    if (index >= ticks.size()) {
        ticks.resize(index + 1);
    }
    ticks[index].push_back(&note);
}

std::span<const Note* const> TileData::getNotesInSlot(std::size_t slot) const {
    if (slot >= ticks.size()) {
        return {};
    }
    return ticks[slot];
}

std::span<const Note* const> TileData::getNotesAt(double offset) const {
    const long long slot = slotOf(offset);
    if (slot < 0) {
        return {};
    }
    return getNotesInSlot(static_cast<std::size_t>(slot));
}

void TileData::removeLostNotes() {
    const long long slot = slotOf(lengthInTicks);
    if (slot >= 0 && static_cast<std::size_t>(slot) < ticks.size()) {
        ticks[static_cast<std::size_t>(slot)].clear();
    }
}

} // namespace keyrush
