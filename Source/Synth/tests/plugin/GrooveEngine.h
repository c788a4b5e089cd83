#pragma once
// The tone test instrument with a groove player in its first player slot,
// as the drum engine holds one: the groove's notes play the tones in time
// with the host. Its library exports one more entry for tests,
// qdvGrooveTestLoad, which loads a groove file into the player.

#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/tests/plugin/ToneEngine.h"

class GrooveEngine : public ToneEngine {
public:
    explicit GrooveEngine(audioMasterCallback audioMaster);
    ~GrooveEngine() override;

    void open() override;
    MIDIPlayer_c& getGroovePlayer() { return player; }

private:
    MIDIPlayer_c player;
};

extern "C" {
// Loads the groove file at path (an empty path clears it) and sets the
// player's lock channel (-1: each note keeps its own); the number of note
// events read, or -1 when the record is not a groove test instance.
__attribute__((visibility("default"))) int qdvGrooveTestLoad(AEffect* effect, const char* path, int lockChannel);
}
