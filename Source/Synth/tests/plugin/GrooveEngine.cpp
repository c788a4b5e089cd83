// The tone test instrument with a groove player (GrooveEngine.h).
#include "Source/Synth/tests/plugin/GrooveEngine.h"

GrooveEngine::GrooveEngine(audioMasterCallback audioMaster) : ToneEngine(audioMaster) {}

GrooveEngine::~GrooveEngine() { setMIDIPlayerPtr(0, nullptr); }

void GrooveEngine::open() {
    if (openFlag)
        return;
    // The player is bound before the base opens, as the drum engine does.
    player.create(this, true, false);
    setMIDIPlayerPtr(0, &player);
    ToneEngine::open();
}

int qdvGrooveTestLoad(AEffect* effect, const char* path, int lockChannel) {
    auto* engine = dynamic_cast<GrooveEngine*>(AudioEffect::fromAeffect(effect));
    if (engine == nullptr || path == nullptr)
        return -1;
    MIDIPlayer_c& player = engine->getGroovePlayer();
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, lockChannel >= 0);
    if (lockChannel >= 0)
        player.setParaVal(0, MIDIPlayer_c::pChannelToLock, lockChannel);
    player.setParaCharPtr(0, MIDIPlayer_c::pFilename, path);
    return player.getEventCount();
}
