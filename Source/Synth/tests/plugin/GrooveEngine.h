#pragma once
// The tone test instrument with a groove player in its first player slot,
// as the drum engine holds one: the groove's notes play the tones in time
// with the host. The groove's file is a setting of the engine, kept in its
// state chunk (block "TGRV"), so a restored project names the groove it
// plays. Its library exports one more entry for tests, qdvGrooveTestLoad,
// which sets that file.

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"

// The engine-wide groove setting: "Groove File", a path.
class GrooveSettings_c : public Part_c {
public:
    enum : int { pVersion = 0, pGrooveFile = 1 };
    int getChunkId() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
};

class GrooveEngine : public ToneEngine {
public:
    static constexpr Identity_t GrooveTestIdentity{"QDV Groove Test", CCONST('Q', 'D', 'g', 't'), "QDgt ",
                                                   "QDVGrooveTest"};

    explicit GrooveEngine(audioMasterCallback audioMaster);
    ~GrooveEngine() override;

    void open() override;
    // A restored state hands its groove file to the player.
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override;
    MIDIPlayer_c& getGroovePlayer() { return player; }
    // Sets "Groove File" and loads it into the player.
    void setGrooveFile(const char* path);

private:
    MIDIPlayer_c player;
    GrooveSettings_c settings;
};

extern "C" {
// Loads the groove file at path (an empty path clears it) and sets the
// player's lock channel (-1: each note keeps its own); the number of note
// events the player holds afterwards, or -1 when the record is not a groove
// test instance.
__attribute__((visibility("default"))) int qdvGrooveTestLoad(AEffect* effect, const char* path, int lockChannel);
}
