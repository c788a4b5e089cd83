// The groove player's files: reading standard MIDI files and the "mi4" form
// into the table being built (every length checked against the bytes that
// are really there), closing hanging notes, and writing the groove back as
// a one-track MIDI file.
#include "Source/Synth/MIDIPlayer_c.h"

#include "Source/Synth/SafeFile.h"
#include "base/Path_c.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t HeaderId[4] = {'M', 'T', 'h', 'd'};
constexpr uint8_t TrackId[4] = {'M', 'T', 'r', 'k'};
constexpr uint8_t Mi4Id[4] = {0x55, 0x55, 0x55, 0x55};
constexpr uint8_t Mi4StrictId[4] = {0x55, 0x55, 0x55, 0x51};
constexpr uint32_t StandardHeaderBytes = 6;
// A chunk's identifier and length.
constexpr size_t ChunkHeaderBytes = 8;

// Status bytes and meta event types.
constexpr uint8_t ChannelStatusLast = 0xEF;
constexpr uint8_t SysExStart = 0xF0;
constexpr uint8_t SysExContinue = 0xF7;
constexpr uint8_t MetaStatus = 0xFF;
constexpr uint8_t MetaNotice = 0x02;
constexpr uint8_t MetaTrackName = 0x03;
constexpr uint8_t MetaEndOfTrack = 0x2F;
constexpr uint8_t MetaTimeSignature = 0x58;

// SMPTE time: the division's high byte is minus the frames per second, of
// which -29 stands for 29.97 (30000 / 1001) frames; its low byte the ticks
// per frame. It is read at the standard's default tempo of 120 BPM.
constexpr uint32_t SmpteDivisionBit = 0x8000u;
constexpr int DropFrameCode = 29;
constexpr int64_t DropFrameRate = 30000;
constexpr int64_t DropFrameDivisor = 1001;
constexpr int64_t QuartersPerSecondAt120 = 2;
// File ticks beyond this lie past MaxTick at any SMPTE rate (at most 30 x
// 255 ticks a second) and at any division (at most 32767 ticks a quarter),
// and below it the exact products fit 64 bits.
constexpr int64_t MaxExactFileTicks = int64_t{1} << 40;

// A quantity of 32 bits takes at most five bytes.
constexpr int MaxVarLengthBytes = 5;

uint32_t bigEndian(const uint8_t* b, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Whether a track's identifier stands anywhere in the bytes.
bool holdsTrackId(const uint8_t* b, size_t n) {
    for (size_t i = 0; i + 4 <= n; ++i)
        if (std::memcmp(b + i, TrackId, 4) == 0)
            return true;
    return false;
}

void putBigEndian32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

} // namespace

bool MidiBytes_c::read(uint8_t* out, size_t n) {
    if (ended || n > size - pos) {
        endAs(Stop_t::Cut, pos);
        return false;
    }
    if (out != nullptr && n > 0)
        std::memcpy(out, data + pos, n);
    pos += n;
    return true;
}

MidiBytes_c MidiBytes_c::take(size_t n) {
    if (ended)
        return MidiBytes_c(nullptr, 0, origin + pos);
    const size_t got = std::min(n, size - pos);
    MidiBytes_c part(data + pos, got, origin + pos);
    pos += got;
    if (got < n)
        endAs(Stop_t::Cut, pos);
    return part;
}

// ---------------------------------------------------------------------------
// The table being built

void MIDIPlayer_c::initEvents() {
    for (int i = 0; i < spare->count; ++i)
        spare->events[i].init();
    spare->count = 0;
    runningStatus = 0;
}

void MIDIPlayer_c::storeNote(int time, uint8_t type, uint8_t channel, uint8_t data1, uint8_t data2) {
    MIDIEventTable_c& t = *spare;
    if (t.count >= MaxEvents)
        return;
    if (type == MIDIEvent_c::NoteOnType && data2 == 0)
        type = MIDIEvent_c::NoteOffType;
    // After every event of the same time: events of one time keep the order
    // of the file (a note-off before a note-on of the same note must not
    // swap with it, or the new note would be cut at once).
    int at = t.count;
    while (at > 0 && t.events[at - 1].time > time)
        --at;
    for (int i = t.count; i > at; --i)
        t.events[i] = t.events[i - 1];
    t.events[at].init();
    t.events[at].store(time, type, channel, data1, data2);
    ++t.count;
}

void MIDIPlayer_c::trimEvents() {
    MIDIEventTable_c& t = *spare;
    if (t.count == 0)
        return;
    const int first = t.events[0].time;
    for (int i = 0; i < t.count; ++i)
        t.events[i].time -= first;
    LockGuard_c hold(lock);  // for the frames per tick, which the audio thread sets
    frameEventsOf(t);
}

void MIDIPlayer_c::checkNoteOff() {
    MIDIEventTable_c& t = *spare;
    for (Flags128_c& f : noteFlags)
        f.clearAll();
    for (int i = 0; i < t.count; ++i) {
        const MIDIEvent_c& e = t.events[i];
        const int note = std::min<int>(e.data1, 127);
        if (e.isNoteOn() && e.data2 > 0)
            noteFlags[e.channel & 15].set(note);
        else if (e.isNoteOn() || e.isNoteOff())
            noteFlags[e.channel & 15].clear(note);
    }
    if (t.count == 0)
        return;
    const int lastTime = t.events[t.count - 1].time;
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n)
            if (noteFlags[c].isSet(n) && t.count < MaxEvents) {
                MIDIEvent_c& e = t.events[t.count++];
                e.init();
                e.store(lastTime, MIDIEvent_c::NoteOffType, static_cast<uint8_t>(c), static_cast<uint8_t>(n), 0);
            }
}

// ---------------------------------------------------------------------------
// Reading

bool MIDIPlayer_c::importMIDI() {
    damage.clear();
    if (paraSet == nullptr)
        return false;
    Kel::String_c text;
    getParaString(0, pFilename, &text);
    if (text.empty())
        return true;
    const Tool::Disk::Path_c path(text);
    Kel::String_c ext = path.getExt();
    const Form_t form = ext.toLower() == "mi4" ? Form_t::Mi4 : Form_t::MIDI;

    // Regular files only: opening a FIFO or a device would wait for a
    // writer, holding the user-interface thread.
    SafeFile::File_t in = SafeFile::openRegular(path.c_str());
    if (!in)
        return false;
    std::FILE* f = in.get();
    if (std::fseek(f, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(f);
    if (end < 0 || static_cast<uint64_t>(end) > MaxFileBytes || std::fseek(f, 0, SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(end));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        return false;
    return importMIDIData(bytes.data(), bytes.size(), form);
}

bool MIDIPlayer_c::importMIDIData(const uint8_t* bytes, size_t size, Form_t form) {
    damage.clear();
    const size_t fileSize = bytes != nullptr ? size : 0;
    MidiBytes_c file(bytes, fileSize);
    uint8_t id[4];
    if (!file.read(id, 4))
        return false;
    uint32_t headerBytes = StandardHeaderBytes;
    if (form == Form_t::MIDI) {
        if (std::memcmp(id, HeaderId, 4) != 0)
            return false;
        uint8_t length[4];
        if (file.read(length, 4))
            headerBytes = std::max(bigEndian(length, 4), StandardHeaderBytes);
    } else {
        // The strict identifier is the one written; the loose one is read
        // unless the owner asked for the strict one only.
        const bool strictMatch = std::memcmp(id, Mi4StrictId, 4) == 0;
        const bool looseMatch = std::memcmp(id, Mi4Id, 4) == 0;
        if (!strictMatch && (strictMi4 || !looseMatch))
            return false;
    }
    lastForm = form;
    // Format (not used) and track count, then the division; header bytes
    // beyond the standard six are passed over. A header that claims more
    // than the file holds is taken as the standard six.
    uint8_t fields[StandardHeaderBytes];
    MidiDamage_t told;
    told.at = fileSize;
    if (!file.read(fields, StandardHeaderBytes)) {
        told.kind = MidiDamage_t::Kind_t::HeaderCut;
        damage.add(told);
        return true;
    }
    if (headerBytes - StandardHeaderBytes <= file.left()) {
        file.skip(headerBytes - StandardHeaderBytes);
    } else {
        told.kind = MidiDamage_t::Kind_t::HeaderLength;
        told.claimed = headerBytes;
        damage.add(told);
    }
    MidiBytes_c header(fields, StandardHeaderBytes);
    header.skip(4);
    importTimeDivision(header);
    const uint32_t tracksDeclared = bigEndian(fields + 2, 2);

    // Chunks: an identifier and a length, then that many bytes. A track is
    // read from its own bytes only, and the next chunk starts where the
    // length says, whatever the track held; other chunks are passed over.
    int tracks = 0;
    // A track whose events run past its length was given a wrong length:
    // what follows it is no chunk, and its "length" is not told.
    bool lengthsTrusted = true;
    while (!file.atEnd()) {
        const size_t chunkAt = file.offset();
        if (file.left() < ChunkHeaderBytes) {
            // Bytes after the last chunk too few for a chunk's header (a pad
            // byte, a few stray ones) are passed over; the start of a
            // track's header is a cut.
            uint8_t rest[ChunkHeaderBytes] = {};
            const size_t n = file.left();
            file.read(rest, n);
            if (std::memcmp(rest, TrackId, std::min<size_t>(n, 4)) == 0) {
                told.kind = MidiDamage_t::Kind_t::TrackHeaderCut;
                told.track = tracks + 1;
                damage.add(told);
            }
            break;
        }
        uint8_t chunk[4];
        uint8_t length[4];
        file.read(chunk, 4);
        file.read(length, 4);
        MidiDamage_t where;
        where.chunkAt = chunkAt;
        where.claimed = bigEndian(length, 4);
        const bool isTrack = std::memcmp(chunk, TrackId, 4) == 0;
        if (!isTrack && where.claimed > file.left() && static_cast<uint32_t>(tracks) >= tracksDeclared &&
            !holdsTrackId(bytes + chunkAt, fileSize - chunkAt)) {
            // Bytes after every track the header declares, no track, that
            // claim more than the file holds and hide no track: whatever
            // they are, every note of the file is there. They are passed
            // over and told as bytes after the last track, not as a chunk
            // cut short.
            if (lengthsTrusted) {
                MidiDamage_t trailing;
                trailing.kind = MidiDamage_t::Kind_t::TrailingBytes;
                trailing.track = tracks;
                trailing.at = chunkAt;
                trailing.held = fileSize - chunkAt;
                damage.add(trailing);
            }
            break;
        }
        MidiBytes_c body = file.take(where.claimed);
        where.held = body.left();
        if (isTrack) {
            where.track = ++tracks;
            importTrack(body);
            lengthsTrusted = !noteTrackStop(body, where) && lengthsTrusted;
        }
        if (where.held < where.claimed && (where.track > 0 || lengthsTrusted)) {
            where.kind = MidiDamage_t::Kind_t::ChunkCut;
            damage.add(where);
        }
    }
    return true;
}

bool MIDIPlayer_c::noteTrackStop(const MidiBytes_c& track, MidiDamage_t where) {
    where.at = track.stopOffset();
    switch (track.stopReason()) {
    case MidiBytes_c::Stop_t::None:
        return false;
    case MidiBytes_c::Stop_t::Cut:
        // A track the end of the file cuts off is told as that cut.
        if (where.held < where.claimed)
            return false;
        where.kind = MidiDamage_t::Kind_t::EventCut;
        where.at = eventOffset;
        break;
    case MidiBytes_c::Stop_t::StrayData:
        where.kind = MidiDamage_t::Kind_t::StrayData;
        where.byte = track.byteAt(where.at);
        break;
    case MidiBytes_c::Stop_t::StatusAmongData:
        where.kind = MidiDamage_t::Kind_t::StatusAmongData;
        where.byte = track.byteAt(where.at);
        where.eventAt = eventOffset;
        break;
    }
    damage.add(where);
    return where.kind == MidiDamage_t::Kind_t::EventCut;
}

void MIDIPlayer_c::importTimeDivision(MidiBytes_c& file) {
    uint8_t b[2];
    if (!file.read(b, 2))
        return;
    const uint32_t d = bigEndian(b, 2);
    smpteTicks = 0;
    smpteTicksDivisor = 1;
    quarterTicks = 0;
    if ((d & SmpteDivisionBit) != 0) {
        // Frames per second times ticks per frame; no ticks per frame
        // leaves the guard factor of a division of 0.
        const int frames = -static_cast<int8_t>(b[0]);
        const int64_t perFrame = b[1];
        if (frames == DropFrameCode) {
            smpteTicks = DropFrameRate * perFrame;
            smpteTicksDivisor = DropFrameDivisor;
        } else {
            smpteTicks = frames * perFrame;
        }
        const double perSecond = static_cast<double>(smpteTicks) / static_cast<double>(smpteTicksDivisor);
        tickFactor = smpteTicks > 0 ? static_cast<float>(QuartersPerSecondAt120 * TicksPerQuarter / perSecond)
                                    : so_fdiv(static_cast<float>(TicksPerQuarter), 0.0f);
        return;
    }
    const uint32_t ticks = d & 0x7FFFu;
    // The factor is for those who ask; the ticks themselves are scaled in
    // integers (grooveTicksOf).
    quarterTicks = ticks;
    tickFactor = so_fdiv(static_cast<float>(TicksPerQuarter), static_cast<float>(ticks));
}

int MIDIPlayer_c::grooveTicksOf(int64_t fileTicks) const {
    if (fileTicks <= 0)
        return 0;
    if (fileTicks > MaxExactFileTicks && (smpteTicks > 0 || quarterTicks > 0))
        return MaxTick;
    // Rounded to the nearest tick in exact integers: a division that does
    // not divide 960 (1000, 7) puts every beat on its tick all the same.
    const auto nearest = [](int64_t scaled, int64_t divisor) {
        const int64_t ticks = (2 * scaled + divisor) / (2 * divisor);
        return ticks < MaxTick ? static_cast<int>(ticks) : MaxTick;
    };
    // fileTicks / (smpteTicks / divisor) seconds, two quarters each.
    if (smpteTicks > 0)
        return nearest(fileTicks * QuartersPerSecondAt120 * TicksPerQuarter * smpteTicksDivisor, smpteTicks);
    if (quarterTicks > 0)
        return nearest(fileTicks * TicksPerQuarter, quarterTicks);
    // A division of 0: the guard factor puts everything far out.
    const double x = static_cast<double>(fileTicks) * static_cast<double>(tickFactor);
    return x < double{MaxTick} ? static_cast<int>(x) : MaxTick;
}

bool MIDIPlayer_c::readVarLength(MidiBytes_c& file, uint32_t* value) {
    uint32_t v = 0;
    uint8_t b = 0;
    do {
        if (!file.readByte(b))
            return false;
        v = (v << 7) | (b & 0x7Fu);
    } while ((b & 0x80u) != 0);
    if (value != nullptr)
        *value = v;
    return true;
}

void MIDIPlayer_c::importTrack(MidiBytes_c& file) {
    // The reader holds the track's bytes: the track ends at its end-of-track
    // event, at the end of its bytes, or at a byte that cannot belong where
    // it stands (a status byte in place of a data byte, a data byte with no
    // status to run on), past which nothing can be trusted; the reader then
    // says where and why. Running status holds within a track only: each
    // track starts without one. A system-exclusive or meta event between
    // leaves it as it was, as the files of many sequencers expect (their
    // notes after a marker or a text event run on the status before it).
    runningStatus = 0;
    int64_t counter = 0;
    bool endOfTrack = false;
    while (!endOfTrack && !file.atEnd()) {
        eventOffset = file.offset();
        uint32_t delta = 0;
        uint8_t b = 0;
        if (!readVarLength(file, &delta) || !file.readByte(b))
            return;
        const int64_t time = counter + delta;
        eventTicks = time;
        if (b < 0x80) {
            if (runningStatus == 0) {
                file.stopAtLastByte(MidiBytes_c::Stop_t::StrayData);
                return;
            }
            importChannelEvent(file, time, runningStatus, b);
        } else if (b <= ChannelStatusLast) {
            uint8_t data1 = 0;
            if (!file.readByte(data1))
                return;
            if (data1 >= 0x80) {
                file.stopAtLastByte(MidiBytes_c::Stop_t::StatusAmongData);
                return;
            }
            runningStatus = b;
            importChannelEvent(file, time, b, data1);
        } else if (b == MetaStatus) {
            importMetaEvent(file, &endOfTrack);
        } else if (b == SysExStart || b == SysExContinue) {
            skipSysEx(file);
        }
        counter = time;
    }
}

void MIDIPlayer_c::importMetaEvent(MidiBytes_c& file, bool* endOfTrack) {
    uint8_t type = 0;
    uint32_t length = 0;
    // Every meta event is passed over by its declared length; a length
    // beyond the bytes left ends the file.
    if (!file.readByte(type) || !readVarLength(file, &length) || length > file.left()) {
        file.stop();
        return;
    }
    switch (type) {
    case MetaNotice: {
        std::string text(length, '\0');
        file.read(reinterpret_cast<uint8_t*>(text.data()), length);
        notice = Kel::String_c(text);
        break;
    }
    case MetaEndOfTrack:
        file.skip(length);
        if (endOfTrack != nullptr)
            *endOfTrack = true;
        break;
    case MetaTimeSignature:
        if (length >= 4) {
            file.read(timeSignature, 4);
            file.skip(length - 4);
        } else {
            file.skip(length);
        }
        break;
    default:
        file.skip(length);
        break;
    }
}

void MIDIPlayer_c::skipSysEx(MidiBytes_c& file) {
    uint32_t length = 0;
    if (!readVarLength(file, &length) || length > file.left()) {
        file.stop();
        return;
    }
    file.skip(length);
}

void MIDIPlayer_c::importChannelEvent(MidiBytes_c& file, int64_t ticks, uint8_t status, uint8_t data1) {
    uint8_t data2 = 0;
    // The second data byte of a message that has one: a status byte in its
    // place ends the track.
    auto readData2 = [&]() {
        if (!file.readByte(data2))
            return false;
        if (data2 < 0x80)
            return true;
        file.stopAtLastByte(MidiBytes_c::Stop_t::StatusAmongData);
        return false;
    };
    switch (status & 0xF0) {
    case 0x80:
    case 0x90: {
        if (!readData2())
            return;
        if (spare->count >= MaxEvents)
            return;
        storeNote(grooveTicksOf(ticks), static_cast<uint8_t>(status & 0xF0), static_cast<uint8_t>(status & 0x0F), data1, data2);
        break;
    }
    case 0xA0:
    case 0xB0:
    case 0xE0:
        readData2();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Writing

void MIDIPlayer_c::codeVarLength(uint8_t* buffer, int* position, int value) {
    if (value < 0 || buffer == nullptr || position == nullptr)
        return;
    uint8_t scratch[MaxVarLengthBytes];
    int count = 0;
    codeVarLengthRev(scratch, value, false, &count);
    for (int i = count - 1; i >= 0; --i)
        buffer[(*position)++] = scratch[i];
}

int MIDIPlayer_c::codeVarLengthRev(uint8_t* buffer, int value, bool continuation, int* count) {
    // Seven bits a group, least significant first; every group but the
    // first produced carries the continuation bit.
    auto v = static_cast<uint32_t>(value);
    int n = 0;
    do {
        const bool more = continuation || n > 0;
        buffer[n++] = static_cast<uint8_t>((v & 0x7Fu) | (more ? 0x80u : 0u));
        v >>= 7;
    } while (v != 0 && n < MaxVarLengthBytes);
    if (count != nullptr)
        *count = n;
    return n;
}

bool MIDIPlayer_c::getMIDIDataPtr(uint8_t** out, int* length, bool mi4) {
    if (out != nullptr)
        *out = nullptr;
    if (length != nullptr)
        *length = 0;
    const MIDIEventTable_c& t = *live;
    if (paraSet == nullptr || t.count == 0 || out == nullptr || length == nullptr)
        return false;

    const Kel::String_c text = noNotice ? Kel::String_c() : notice;
    Kel::String_c fileName;
    getParaString(0, pFilename, &fileName);
    Kel::String_c name;
    if (!fileName.empty())
        name = Tool::Disk::Path_c(fileName).getLeaf().getExtStripped();
    // Texts longer than a quantity can say are cut.
    const size_t maxText = 0x0FFFFFFF;
    const size_t noticeBytes = std::min(text.size(), maxText);
    const size_t nameBytes = std::min(name.size(), maxText);

    // Everything the file can hold: header, time signature, two texts with
    // their meta headers, events of at most 5 + 3 bytes, end of track.
    const size_t capacity = 22 + 8 + (4 + MaxVarLengthBytes + noticeBytes) + (4 + MaxVarLengthBytes + nameBytes) +
                            static_cast<size_t>(t.count) * (MaxVarLengthBytes + 3) + 4;
    auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
    if (buffer == nullptr)
        return false;

    int at = 0;
    auto put = [&](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            buffer[at++] = b;
    };
    if (mi4) {
        std::memcpy(buffer, strictMi4 ? Mi4StrictId : Mi4Id, 4);
        at = 4;
    } else {
        std::memcpy(buffer, HeaderId, 4);
        at = 4;
        put({0, 0, 0, 6});
    }
    put({0, 0, 0, 1});
    put({static_cast<uint8_t>(TicksPerQuarter >> 8), static_cast<uint8_t>(TicksPerQuarter & 0xFF)});
    std::memcpy(buffer + at, TrackId, 4);
    at += 4;
    const int lengthAt = at;
    at += 4;
    const int trackStart = at;

    put({0, MetaStatus, MetaTimeSignature, 4});
    put({timeSignature[0], timeSignature[1], timeSignature[2], timeSignature[3]});
    auto putText = [&](uint8_t type, const Kel::String_c& s, size_t n) {
        put({0, MetaStatus, type});
        codeVarLength(buffer, &at, static_cast<int>(n));
        std::memcpy(buffer + at, s.data(), n);
        at += static_cast<int>(n);
    };
    if (noticeBytes > 0)
        putText(MetaNotice, text, noticeBytes);
    if (nameBytes > 0)
        putText(MetaTrackName, name, nameBytes);

    const int locked = lockChannel.load();
    int previous = 0;
    for (int i = 0; i < t.count; ++i) {
        const MIDIEvent_c& e = t.events[i];
        codeVarLength(buffer, &at, e.time - previous);
        previous = e.time;
        uint8_t status = e.status;
        if (!channelLess)
            status = static_cast<uint8_t>(status + (locked >= 0 ? locked : (e.channel & 15)));
        put({status, e.data1, e.data2});
    }
    put({0, MetaStatus, MetaEndOfTrack, 0});
    putBigEndian32(buffer + lengthAt, static_cast<uint32_t>(at - trackStart));
    *out = buffer;
    *length = at;
    return true;
}
