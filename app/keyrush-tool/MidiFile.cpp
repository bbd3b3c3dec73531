/*
 * Parses the bytes of a MIDI file into tracks of notes with absolute start and end ticks.
 * MidiFile::parse checks the header, walks the chunks and gives each MTrk chunk to a TrackReader,
 * which adds up delta times and pairs note-ons with note-offs. Notes go to the track, while
 * tempos, time signatures and the counters of odd notes go to the MidiFile shared by the tracks,
 * so parse sorts the first two by tick at the end. ByteReader checks the bounds of its reads and
 * throws MidiError, so a damaged file gives no partial result.
 */
#include "app/keyrush-tool/MidiFile.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>

namespace keyrush::midi {

namespace {

// No song lasts anywhere near this many ticks; a file that does is damaged or hostile.
constexpr std::int64_t MAX_TICK = std::int64_t{1} << 31;

// Takes digits from the lowest up and puts each in front: 26 gives "a", then "1a". The loop body
// runs at least once, so 0 gives "0x0".
std::string hex(std::size_t offset) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[offset % 16]);
        offset /= 16;
    } while (offset != 0);
    return "0x" + text;
}

// Reads big-endian numbers and variable-length quantities from a byte range, with the
// range's position in the whole file for messages.
class ByteReader {
public:
    // bytes is a view and is not copied, so the file's bytes must outlive the reader. fileOffset
    // is where that view begins in the file.
    ByteReader(std::string_view bytes, std::size_t fileOffset, std::string where)
        : bytes_(bytes)
        , fileOffset_(fileOffset)
        , where_(std::move(where)) {}

    [[nodiscard]] bool atEnd() const { return at_ >= bytes_.size(); }
    [[nodiscard]] std::size_t offset() const { return fileOffset_ + at_; }

    int byte() {
        need(1);
        // Without the cast, a byte such as 0xFF would become negative where char is signed, and
        // the status tests would fail.
        return static_cast<unsigned char>(bytes_[at_++]);
    }

    // At most 4 bytes fit the result. The bytes 01 E0 give 1 * 256 + 224 = 480.
    std::uint32_t bigEndian(int count) {
        need(static_cast<std::size_t>(count));
        std::uint32_t value = 0;
        for (int index = 0; index < count; ++index) {
            value = (value << 8) | static_cast<unsigned char>(bytes_[at_++]);
        }
        return value;
    }

    // Each byte carries seven bits, and a set top bit means another follows: 83 60 gives 3 * 128 +
    // 96 = 480. Four bytes hold at most 0x0FFFFFFF.
    std::uint32_t variableLength() {
        std::uint32_t value = 0;
        for (int index = 0; index < 4; ++index) {
            const int next = byte();
            value = (value << 7) | static_cast<std::uint32_t>(next & 0x7F);
            if ((next & 0x80) == 0) {
                return value;
            }
        }
        fail("a variable-length number runs over four bytes");
    }

    std::string_view take(std::size_t count) {
        need(count);
        const auto part = bytes_.substr(at_, count);
        at_ += count;
        return part;
    }

    // Never returns, which is why variableLength can end with it. The position is that of the next
    // unread byte.
    [[noreturn]] void fail(const std::string& message) const {
        throw MidiError(where_ + " at byte " + hex(offset()) + ": " + message);
    }

private:
    void need(std::size_t count) const {
        // Compares with what is left instead of adding count to at_, which could wrap for a huge
        // count. at_ never passes the size, so the subtraction cannot wrap either.
        if (bytes_.size() - at_ < count) {
            fail("ends in the middle of an event");
        }
    }

    std::string_view bytes_;
    std::size_t fileOffset_;
    std::size_t at_ = 0;
    std::string where_;
};

// Program change and channel pressure carry one data byte, the other channel events two. A wrong
// count would make the reader take data for the next delta time.
int dataBytesOf(int status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        return 2;
    }
}

class TrackReader {
public:
    TrackReader(MidiFile& file, MidiTrack& track, ByteReader& bytes)
        : file_(file)
        , track_(track)
        , bytes_(bytes) {}

    void read() {
        std::int64_t tick = 0;
        int runningStatus = 0;
        bool ended = false;
        while (!bytes_.atEnd() && !ended) {
            tick += bytes_.variableLength();
            // Tested at every event; one delta is below 2^28, so the 64-bit sum cannot overflow
            // before the test.
            if (tick > MAX_TICK) {
                bytes_.fail("the track runs past " + std::to_string(MAX_TICK) + " ticks, an absurd length");
            }
            int status = bytes_.byte();
            int firstData = -1;
            // A byte below 0x80 is already the first data byte of an event that repeats the last
            // status. After 90 3C 40, the bytes 10 3C 00 mean 16 ticks later, 0x90 again with
            // pitch 60 and velocity 0, which ends the note.
            if (status < 0x80) {
                if (runningStatus == 0) {
                    bytes_.fail("a data byte comes where an event should start (no running status)");
                }
                firstData = status;
                status = runningStatus;
            }
            if (status < 0xF0) {
                runningStatus = status;
                channelEvent(tick, status, firstData);
            } else if (status == 0xFF) {
                // A meta event cancels running status, so the next event must bring its own status
                // byte.
                runningStatus = 0;
                ended = metaEvent(tick);
            } else if (status == 0xF0 || status == 0xF7) {
                // System exclusive data cancels running status too; its payload is stepped over
                // unread.
                runningStatus = 0;
                (void)bytes_.take(bytes_.variableLength());
            } else {
                bytes_.fail("status byte " + hex(static_cast<std::size_t>(status)) +
                            " has no place in a file");
            }
        }
        // The loop also stops when the bytes run out, which is an error without an end-of-track
        // event. Bytes after that event are ignored.
        if (!ended) {
            bytes_.fail("the track has no end-of-track event");
        }
        track_.endTick = tick;
        // Notes never switched off end with the track and are counted.
        for (const auto& [key, open] : sounding_) {
            track_.notes.push_back(finish(open, key, tick));
            ++file_.readNotes.unendedNotes;
        }
        sounding_.clear();
        // Notes were added in the order they ended, so they are put in order of start, then pitch.
        std::stable_sort(track_.notes.begin(), track_.notes.end(), [](const MidiNote& a, const MidiNote& b) {
            return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
        });
    }

private:
    // What a sounding note must remember; channel and pitch are in its key.
    struct Open {
        std::int64_t start = 0;
        int velocity = 0;
    };
    using Key = std::pair<int, int>; // channel, pitch

    static MidiNote finish(const Open& open, const Key& key, std::int64_t end) {
        return MidiNote{open.start, end, key.second, open.velocity, key.first};
    }

    int dataByte() {
        const int value = bytes_.byte();
        if (value >= 0x80) {
            bytes_.fail("a channel event's data byte has its top bit set");
        }
        return value;
    }

    void channelEvent(std::int64_t tick, int status, int firstData) {
        std::array<int, 2> data{0, 0};
        const int count = dataBytesOf(status);
        for (int index = 0; index < count; ++index) {
            // firstData is the byte already consumed under running status, or -1. It can stand
            // only for the first data byte; the rest are read.
            data[static_cast<std::size_t>(index)] = index == 0 && firstData >= 0 ? firstData : dataByte();
        }
        const int kind = status & 0xF0;
        const Key key{status & 0x0F, data[0]};
        const bool on = kind == 0x90 && data[1] > 0;
        // A note-on with velocity 0 counts as a note-off.
        const bool off = kind == 0x80 || (kind == 0x90 && data[1] == 0);
        // Other channel events are dropped only after their data bytes are read, so the reader
        // stands at the next delta time.
        if (!on && !off) {
            return;
        }
        // A sounding note is ended by its note-off or by being struck again. Struck at 0 and again
        // at 96, it yields a note from 0 to 96 and a new one from 96, counted as restruck. A
        // note-off with nothing sounding is only counted.
        const auto open = sounding_.find(key);
        if (open != sounding_.end()) {
            track_.notes.push_back(finish(open->second, key, tick));
            sounding_.erase(open);
            if (on) {
                ++file_.readNotes.restruckNotes;
            }
        } else if (off) {
            ++file_.readNotes.strayNoteOffs;
        }
        if (on) {
            sounding_[key] = Open{tick, data[1]};
        }
    }

    // Returns true at the end of the track.
    bool metaEvent(std::int64_t tick) {
        const int type = bytes_.byte();
        // The data is taken whole before the type is examined, so types not handled below are
        // skipped correctly.
        const std::string_view data = bytes_.take(bytes_.variableLength());
        const auto at = [&data](std::size_t index) {
            return static_cast<unsigned char>(data[index]);
        };
        switch (type) {
        case 0x03:
            // The first name that is not empty wins.
            if (track_.name.empty()) {
                track_.name = std::string(data);
            }
            break;
        case 0x51:
            if (data.size() != 3) {
                bytes_.fail("a tempo event needs 3 bytes, not " + std::to_string(data.size()));
            } else {
                // Three big-endian bytes: 07 A1 20 gives 500000 microseconds per quarter note, or
                // 120 beats per minute.
                const int micros = (at(0) << 16) | (at(1) << 8) | at(2);
                if (micros == 0) {
                    bytes_.fail("a tempo of 0 microseconds per quarter note");
                }
                file_.tempos.push_back(TempoChange{tick, micros});
            }
            break;
        case 0x58:
            if (data.size() < 2) {
                bytes_.fail("a time signature needs at least 2 bytes");
            } else if (at(0) == 0 || at(1) > 6) {
                bytes_.fail("a time signature of " + std::to_string(at(0)) + " over 2^" +
                            std::to_string(at(1)));
            } else {
                // The second byte is a power of two: 6 and 3 mean 6/8. The limit of 6 above allows
                // denominators up to 64.
                file_.timeSignatures.push_back(TimeSignature{tick, at(0), 1 << at(1)});
            }
            break;
        case 0x2F:
            return true;
        default:
            break;
        }
        return false;
    }

    MidiFile& file_;
    MidiTrack& track_;
    ByteReader& bytes_;
    std::map<Key, Open> sounding_;
};

} // namespace

MidiFile MidiFile::parse(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "MThd") {
        throw MidiError("not a MIDI file (it does not begin with \"MThd\")");
    }
    ByteReader file(bytes, 0, "the file");
    (void)file.take(4);
    const std::uint32_t headerLength = file.bigEndian(4);
    if (headerLength < 6) {
        file.fail("the header chunk is " + std::to_string(headerLength) + " bytes long, 6 are needed");
    }
    // Eight bytes have been read by now, so the subtraction cannot wrap.
    if (headerLength > bytes.size() - 8) {
        file.fail("the header chunk is truncated");
    }
    // The header has its own reader, so extra bytes in a longer header are skipped along with it.
    ByteReader header(file.take(headerLength), 8, "the header");
    MidiFile result;
    result.format = static_cast<int>(header.bigEndian(2));
    const std::uint32_t trackCount = header.bigEndian(2);
    const std::uint32_t division = header.bigEndian(2);
    if (result.format > 1) {
        throw MidiError("format " + std::to_string(result.format) +
                        " files (independent sequences) cannot be imported, only formats 0 and 1");
    }
    // With the top bit set, the field holds a frame rate instead of ticks per quarter note.
    if ((division & 0x8000U) != 0) {
        throw MidiError("the file counts time in SMPTE frames; only files counted in beats can be imported");
    }
    if (division == 0) {
        throw MidiError("the header gives 0 ticks per quarter note");
    }
    if (trackCount == 0) {
        throw MidiError("the header announces no tracks");
    }
    if (result.format == 0 && trackCount != 1) {
        throw MidiError("a format 0 file must have one track, this one announces " +
                        std::to_string(trackCount));
    }
    result.ticksPerQuarter = static_cast<int>(division);

    // Stops at the announced number of tracks; whatever follows is not read.
    while (!file.atEnd() && result.tracks.size() < trackCount) {
        const std::size_t chunkStart = file.offset();
        if (bytes.size() - chunkStart < 8) {
            file.fail("a chunk header is truncated");
        }
        const std::string_view type = file.take(4);
        const std::uint32_t length = file.bigEndian(4);
        // Checked before take so that the message can name the chunk and both sizes.
        if (length > bytes.size() - file.offset()) {
            file.fail("chunk \"" + std::string(type) + "\" announces " + std::to_string(length) +
                      " bytes but only " + std::to_string(bytes.size() - file.offset()) +
                      " are left: the chunk is truncated");
        }
        const std::size_t dataStart = file.offset();
        const std::string_view data = file.take(length);
        if (type != "MTrk") {
            continue; // unknown chunks are skipped, as the format asks
        }
        ByteReader trackBytes(data, dataStart, "track " + std::to_string(result.tracks.size() + 1));
        // The reference holds only until the next emplace_back may move the tracks, so the reader
        // using it lives for this statement pair alone.
        MidiTrack& track = result.tracks.emplace_back();
        TrackReader(result, track, trackBytes).read();
    }
    if (result.tracks.size() < trackCount) {
        throw MidiError("the header announces " + std::to_string(trackCount) + " tracks but the file holds " +
                        std::to_string(result.tracks.size()) + ": it is truncated");
    }
    const auto byTick = [](const auto& a, const auto& b) {
        return a.tick < b.tick;
    };
    // Changes were appended track by track, so ticks can run backwards where one track ends and
    // the next begins. The stable sort keeps file order for changes on the same tick.
    std::stable_sort(result.tempos.begin(), result.tempos.end(), byTick);
    std::stable_sort(result.timeSignatures.begin(), result.timeSignatures.end(), byTick);
    return result;
}

} // namespace keyrush::midi
