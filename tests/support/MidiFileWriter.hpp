/*
 * Builds the bytes of a MIDI file in a string and leaves saving them to the caller. Calls on a
 * TrackBuilder collect events at absolute ticks in any order; chunk() then sorts a copy, turns the
 * ticks into distances and adds the end marker, and file() joins the chunks behind the header.
 * Values are not range-checked, so the caller keeps pitches and velocities within 0 to 127 and
 * channels within 0 to 15.
 */
#pragma once

// Writes small Standard MIDI Files for tests and benchmarks: events at absolute ticks,
// optionally with running status, in format 0 or 1.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace midi_writer {

struct Event {
    std::int64_t tick = 0;
    std::vector<std::uint8_t> bytes; // status and data, or FF type length data
};

class TrackBuilder {
public:
    // The length must be at least 1: at equal ticks chunk() puts ends before starts, so a
    // zero-length note would end before it begins.
    TrackBuilder& note(std::int64_t start, std::int64_t length, int pitch, int velocity = 80,
                       int channel = 0) {
        events_.push_back({start,
                           {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(pitch),
                            static_cast<std::uint8_t>(velocity)}});
        // Note-offs as note-ons of velocity 0 unless asked otherwise, as many writers do.
        if (noteOffs_) {
            events_.push_back(
                {start + length,
                 {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(pitch), 64}});
        } else {
            // Sharing the 0x90 status with the starts lets running status drop the byte on ends
            // too.
            events_.push_back(
                {start + length,
                 {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(pitch), 0}});
        }
        return *this;
    }
    // The tempo is three bytes, highest first: 500000 (120 quarters a minute) becomes 07 A1 20.
    TrackBuilder& tempo(std::int64_t tick, int microsecondsPerQuarter) {
        events_.push_back({tick,
                           {0xFF, 0x51, 3, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                            static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                            static_cast<std::uint8_t>(microsecondsPerQuarter)}});
        return *this;
    }
    // The denominator is given as a power of two: 6/8 is 6 and 3.
    TrackBuilder& timeSignature(std::int64_t tick, int numerator, int denominatorPower) {
        events_.push_back({tick,
                           {0xFF, 0x58, 4, static_cast<std::uint8_t>(numerator),
                            static_cast<std::uint8_t>(denominatorPower), 24, 8}});
        return *this;
    }
    // The length takes a single byte, so the text may have at most 127 bytes.
    TrackBuilder& name(const std::string& text) {
        Event event{0, {0xFF, 0x03, static_cast<std::uint8_t>(text.size())}};
        event.bytes.insert(event.bytes.end(), text.begin(), text.end());
        events_.push_back(event);
        return *this;
    }
    TrackBuilder& program(std::int64_t tick, int number, int channel = 0) {
        events_.push_back(
            {tick, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(number)}});
        return *this;
    }
    // Holds for notes added after this call; earlier ones keep the form they got.
    TrackBuilder& useNoteOffs(bool on) {
        noteOffs_ = on;
        return *this;
    }

    // The chunk's bytes; with running status a channel event repeating the last status
    // leaves it out.
    [[nodiscard]] std::string chunk(bool runningStatus) const {
        std::vector<Event> sorted = events_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
            if (a.tick != b.tick) {
                return a.tick < b.tick;
            }
            // Ends before starts at one tick, so a repeated pitch is not cut by its own end.
            const auto isEnd = [](const Event& e) {
                // bytes[2] is read for 0x90 alone, since a program change has just two bytes.
                return (e.bytes[0] & 0xF0) == 0x80 || ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] == 0);
            };
            return isEnd(a) && !isEnd(b);
        });
        std::string data;
        std::int64_t at = 0;
        int last = 0;
        for (const Event& event : sorted) {
            appendLength(data, static_cast<std::uint32_t>(event.tick - at));
            at = event.tick;
            const int status = event.bytes[0];
            std::size_t from = 0;
            if (status < 0xF0) {
                if (runningStatus && status == last) {
                    from = 1;
                }
                last = status;
            } else {
                // A meta event ends running status. No status is 0, so the next channel event
                // writes its own in full.
                last = 0;
            }
            data.append(event.bytes.begin() + static_cast<std::ptrdiff_t>(from), event.bytes.end());
        }
        // The length is passed because the text begins with a zero byte, the delta, which would
        // otherwise end it at once.
        data += std::string("\x00\xFF\x2F\x00", 4);
        return "MTrk" + bigEndian(static_cast<std::uint32_t>(data.size()), 4) + data;
    }

    // Seven bits go in each byte, the highest group first, with the top bit set on all but the
    // last: 200 becomes 81 48, and 0 is the single byte 00.
    static void appendLength(std::string& out, std::uint32_t value) {
        std::string bytes(1, static_cast<char>(value & 0x7F));
        while ((value >>= 7) != 0) {
            bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
        }
        out += bytes;
    }
    static std::string bigEndian(std::uint32_t value, int count) {
        std::string out;
        for (int index = count - 1; index >= 0; --index) {
            out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
        }
        return out;
    }

private:
    std::vector<Event> events_;
    bool noteOffs_ = false;
};

inline std::string file(int format, int ticksPerQuarter, const std::vector<TrackBuilder>& tracks,
                        bool runningStatus = false) {
    // The 6 counts the bytes of the three two-byte fields that follow it.
    std::string out = "MThd" + TrackBuilder::bigEndian(6, 4) + TrackBuilder::bigEndian(format, 2) +
                      TrackBuilder::bigEndian(static_cast<std::uint32_t>(tracks.size()), 2) +
                      TrackBuilder::bigEndian(static_cast<std::uint32_t>(ticksPerQuarter), 2);
    for (const TrackBuilder& track : tracks) {
        out += track.chunk(runningStatus);
    }
    return out;
}

} // namespace midi_writer
