#pragma once
// Kit preparation: a kit folder made into the drum machine's bank chunk
// with the engine library, in process, the way the plug-in itself would
// hold the kit. A host-side tool then hands the chunk to the plug-in
// through its VST 2 interface (effSetChunk), as a host restores a project.
//
// Each kit instrument takes a pad: its trigger note, its pan, its level, its
// drum model ("Gen 0 Type") or its sample layers in the sample memory with
// their velocity zones. An instrument whose note is one of the pads' own
// start-up notes takes that pad, so no other pad answers the note; the
// others take the first free pads. The pads listen on every MIDI channel,
// or, in a kit with loops, on channel 10 only; loop l (0 to 5) listens on
// channel 11 + l, where its pattern plays its slices (keys 36 up).

#include "tools/kit/KitFolder.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace qdvkit {

struct KitChunkOptions {
    double sampleRate = 44100.0;
    int blockSize = 256;
    // Every kit pad through its voice filter, one insert effect and both
    // sends; the kit's send units run a reverb, a ping-pong delay and a
    // flanger.
    bool fullChain = false;
};

// The notes a kit plays, as the engine takes a host's notes: for each MIDI
// channel, the keys that a pad with a sound (a drum model or a loaded
// sample) or a slice of a loaded loop answers.
struct KitHearing {
    static constexpr int Channels = 16, Keys = 128;
    std::array<std::bitset<Keys>, Channels> keys;  // keys[c]: channel c + 1
    bool slices = false;                           // a loop's slices answer some of them
};

// What making a kit's chunk found besides the chunk, for the tool to tell.
struct KitChunkReport {
    // The notes the kit plays.
    KitHearing hearing;
    // The files read: the kit's description (or the kit file), its samples
    // and its loops, each where it was found.
    std::vector<std::string> filesRead;
    // One text a sample file that claims more sound than it holds, naming
    // where the kit uses it and what the file claims and holds ("kit.json:
    // instrument 1 (note 36): layer 1: the sample file kick.wav is cut
    // short: it claims 26460 bytes of sound, but holds 956; its 478 frames
    // are played"). The kit plays the frames there are.
    std::vector<std::string> cutSamples;
};

// The pad each kit instrument takes, in kit order.
std::vector<int> padsOfKit(const Kit& kit);

// Makes the bank chunk of the kit. False with a message when the engine
// cannot be made or a sample file cannot be loaded (naming the instrument,
// its layer, the file and the sample reader's reason). *report (where
// given) takes what is told besides.
bool makeKitChunk(const Kit& kit, const KitChunkOptions& options, std::vector<uint8_t>& chunk, std::string* error,
                  KitChunkReport* report = nullptr);

// Whether a kit argument names a kit file of the engine (".QD_V_Kit" or an
// old ".ze4", any case) rather than a kit folder.
bool isKitFile(const std::string& path);

// Makes the bank chunk of a kit file: the engine reads it as the plug-in
// would (its sample paths looked for beside the file, then in the library)
// and gives its state. False with a message when the engine refuses the
// file or a sample a pad names cannot be loaded. *report (where given)
// takes what is told besides; a kit file carries no channel, so its pads
// answer the instance's. The kit file keeps its own effects:
// options.fullChain is not for it.
bool makeKitFileChunk(const std::string& path, const KitChunkOptions& options, std::vector<uint8_t>& chunk,
                      std::string* error, KitChunkReport* report = nullptr);

// The chunk is made in an engine of its own, which is gone before the
// plug-in makes its engine of the same size. Called at the start of a
// program, this keeps the memory a program frees with the process (the
// allocator neither hands large blocks back to the system nor trims its
// heap), so the plug-in's engine takes over the pages the kit's engine
// touched instead of faulting in fresh ones. The heap is also reserved
// ahead and put on huge pages where the system offers them on request, so
// that the memory the program touches first is faulted in 2 MiB at a time.
void keepFreedMemory();

// Called once at the start of a tool that loads the plug-in: the engine
// that makes a kit's chunk here reads the preferences the plug-in loaded
// beside it reads, and leaves the lines it cannot read to the plug-in,
// which tells each once in the run. Its writes of the machine's files (the
// preferences, the library's) are its own, made as the plug-in makes them:
// each waits for its lock within the bound, and a write that fails is
// told; the tool lends the plug-in its marks of the files told and the
// locks held past their bound (qdv_lend_file_marks), so the run tells each
// once and waits once for a lock another program holds.
void leaveUnreadLinesToThePlugin();

} // namespace qdvkit
