// The damage a read of a MIDI file met, put into words for a user.
#include "Source/Synth/MidiFileDamage.h"

#include <cstdio>

namespace {

// Decimal text of n, for the byte places, lengths and counts in the damage sentences.
std::string number(uint64_t n) { return std::to_string(n); }

// Writes "0x" and two uppercase hex digits; eight chars hold the longest result, "0xFF", with its
// terminator.
std::string hexByte(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

} // namespace

// Picks one sentence by kind: the four cut kinds open with "truncated", the three event kinds with
// "damaged". The chunk phrase names the track when track is above 0 and says "a chunk" otherwise,
// e.g. track 2 found at byte 58 gives "track 2 (from byte 58)".
std::string MidiDamage_t::text() const {
    const std::string truncated = "the MIDI file is truncated: ";
    const std::string damaged = "the MIDI file is damaged: ";
    const std::string chunk =
        (track > 0 ? "track " + number(static_cast<uint64_t>(track)) : std::string("a chunk")) + " (from byte " +
        number(chunkAt) + ")";
    switch (kind) {
    case Kind_t::HeaderCut:
        return truncated + "it ends at byte " + number(at) + ", inside its header";
    case Kind_t::HeaderLength:
        return truncated + "its header claims " + number(claimed) + " bytes, but the file ends at byte " + number(at);
    case Kind_t::TrackHeaderCut:
        return truncated + "it ends at byte " + number(at) + ", inside the header of track " +
               number(static_cast<uint64_t>(track));
    case Kind_t::ChunkCut:
        return truncated + chunk + " claims " + number(claimed) + " bytes, but the file ends " + number(held) +
               " bytes into it";
    case Kind_t::EventCut:
        return damaged + chunk + " runs past the end of its " + number(claimed) + " bytes: its event at byte " +
               number(at) + " is cut off";
    case Kind_t::StrayData:
        return damaged + chunk + " stops at byte " + number(at) + ": " + hexByte(byte) +
               " is a data byte with no status byte before it";
    case Kind_t::StatusAmongData:
        return damaged + chunk + " stops at byte " + number(at) + ": " + hexByte(byte) +
               " is a status byte where a data byte of the event at byte " + number(eventAt) + " belongs";
    // One trailing byte reads "byte", any other count "bytes". A track number above 0 puts the
    // bytes after the last track, 0 after the header.
    case Kind_t::TrailingBytes:
        return "the MIDI file has " + number(held) + (held == 1 ? " byte" : " bytes") + " after its " +
               (track > 0 ? "last track" : "header") + " (from byte " + number(at) + ") that make no chunk";
    }
    // Reached only by a kind value outside the listed enumerators.
    return damaged + chunk;
}

// One slot more than kept for the line that counts the damages beyond MaxKept.
std::vector<std::string> MidiFileDamage_c::texts() const {
    std::vector<std::string> out;
    out.reserve(kept.size() + 1);
    for (const MidiDamage_t& d : kept)
        out.push_back(d.text());
    if (more > 0)
        out.push_back("the MIDI file is damaged in " + number(more) + " more " + (more == 1 ? "place" : "places"));
    return out;
}

// The separator goes only between texts, so one damage gives its sentence alone, and no damage
// gives an empty string.
std::string MidiFileDamage_c::joined() const {
    std::string out;
    for (const std::string& t : texts())
        out += (out.empty() ? "" : "; ") + t;
    return out;
}
