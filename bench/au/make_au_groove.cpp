// qdv-au-groove: turns a kit folder and a MIDI file into what qdv-auhost
// plays to QDV-AU as qdv-render plays them to QDV-VST.so: a state file
// whose "vstdata" is the kit's bank chunk (made as qdv-render makes it) and
// a script that restores it, gives the host's time callbacks the song's
// first tempo, initialises the unit and renders FRAMES frames in blocks of
// 256, each note at its exact frame.
//
//   qdv-au-groove KIT_DIR MIDI_FILE FRAMES OUT_DIR
//
// OUT_DIR/groove.austate and OUT_DIR/groove.txt are written; renders without
// notes are run together as "blocks" lines.
#include "platform/au/AUTypes.h"
#include "platform/au/AUValues.h"
#include "tools/auhost/StateFile.h"
#include "tools/host/OutputFile.h"
#include "tools/kit/KitChunk.h"
#include "tools/kit/KitFolder.h"
#include "tools/render/MidiSong.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;
constexpr int64_t kBlock = 256;
// The most blocks one "blocks" line of qdv-auhost renders.
constexpr int64_t kMostBlocksALine = 100000;

int fail(const std::string& text) {
    std::cerr << "qdv-au-groove: " << text << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: qdv-au-groove KIT_DIR MIDI_FILE FRAMES OUT_DIR\n"
                                  "writes OUT_DIR/groove.austate (the kit's state) and OUT_DIR/groove.txt (a\n"
                                  "qdv-auhost script that plays MIDI_FILE for FRAMES frames at 44100 Hz)\n";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-h" || std::string(argv[i]) == "--help") {
            std::cout << usage;
            std::cout.flush();
            return std::cout ? 0 : 1;
        }
    if (argc != 5) {
        std::cerr << "qdv-au-groove: " << usage;
        return 1;
    }
    const std::string kitDir = argv[1], midiFile = argv[2], out = argv[4];
    char* end = nullptr;
    const long long frames = std::strtoll(argv[3], &end, 10);
    if (*end != 0 || frames < 1)
        return fail("FRAMES is a whole number of frames, not " + std::string(argv[3]));
    std::string error;
    qdvkit::Kit kit;
    std::vector<uint8_t> chunk;
    if (!qdvkit::readKit(kitDir, kit, &error) || !qdvkit::makeKitChunk(kit, {}, chunk, &error))
        return fail(error);
    qdvrender::Song song;
    if (!qdvrender::readSong(midiFile, kRate, song, &error))
        return fail(error);

    AURef<AUDictionary> state(AUDictionary::Create());
    const std::pair<const char*, int64_t> numbers[] = {{"version", 0},
                                                       {"type", fourCharCode("aumu")},
                                                       {"subtype", fourCharCode("QdV5")},
                                                       {"manufacturer", fourCharCode("Klvr")}};
    for (const auto& [key, value] : numbers)
        state->set(key, AURef<AUNumber>(AUNumber::CreateInteger(value)).get());
    state->set("vstdata", AURef<AUData>(AUData::Create(chunk.data(), chunk.size())).get());
    const std::vector<uint8_t> stateBytes = auhost::writeState(*state);
    const std::string statePath = out + "/groove.austate";

    std::string script = "max-frames 256\nrestore-state " + statePath + "\ncallbacks all\ntempo " +
                         std::to_string(song.tempoAt(0)) + "\nsignature 4 4\ntransport play\ninitialize\n";
    size_t next = 0;
    int64_t quiet = 0;  // full blocks without notes, not yet written
    auto flushQuiet = [&] {
        while (quiet > 0) {
            const int64_t n = std::min(quiet, kMostBlocksALine);
            script += "blocks " + std::to_string(n) + " 256\n";
            quiet -= n;
        }
    };
    for (int64_t start = 0; start < frames; start += kBlock) {
        const int64_t n = std::min<int64_t>(kBlock, frames - start);
        const bool notes = next < song.events.size() && song.events[next].frame < start + n;
        if (!notes && n == kBlock) {
            ++quiet;
            continue;
        }
        flushQuiet();
        for (; next < song.events.size() && song.events[next].frame < start + n; ++next) {
            const qdvrender::SongEvent& e = song.events[next];
            script += "midi " + std::to_string(e.frame - start) + " " + std::to_string(e.bytes[0]) + " " +
                      std::to_string(e.bytes[1]) + " " + std::to_string(e.bytes[2]) + "\n";
        }
        script += "render " + std::to_string(start) + " " + std::to_string(n) + "\n";
    }
    flushQuiet();

    if (!qdvhost::writeWholeFile(statePath, stateBytes.data(), stateBytes.size(), &error) ||
        !qdvhost::writeWholeFile(out + "/groove.txt", script.data(), script.size(), &error))
        return fail(error);
    return 0;
}
