// The tone test instrument with a groove player (GrooveEngine.h).
#include "Source/Synth/tests/plugin/GrooveEngine.h"

#include "Source/Synth/ParaSet_c.h"

int GrooveSettings_c::getChunkId() { return CCONST('T', 'G', 'R', 'V'); }

// Creates the shared set, then defines its two parameters only on the first call; it returns early
// when the set could not be made, is invalid or is already defined.
void GrooveSettings_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, 2);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[pGrooveFile].createCharPtr("Groove File", true, true, "");
    paraSet->spreadPara();
}

GrooveEngine::GrooveEngine(audioMasterCallback audioMaster) : ToneEngine(audioMaster, GrooveTestIdentity) {}

// Members are destroyed before the base destructor runs, so slot 0 is cleared here and the base is
// never left pointing at the destroyed player.
GrooveEngine::~GrooveEngine() { setMIDIPlayerPtr(0, nullptr); }

void GrooveEngine::open() {
    if (openFlag)
        return;
    // The player is bound before the base opens, as the drum engine does.
    player.create(this, true, false);
    setMIDIPlayerPtr(0, &player);
    ToneEngine::open();
    // A failed base open leaves the settings unregistered.
    if (!openFlag)
        return;
    int record = -1;
    registry.registerFirstModul(&record, &settings, 0, 1, ModuleRegistry_c::Global);
}

VstInt32 GrooveEngine::setChunk(void* data, VstInt32 size, bool isPreset) {
    const VstInt32 result = ToneEngine::setChunk(data, size, isPreset);
    // Only a positive result hands the restored "Groove File" to the player; a refused chunk
    // leaves the playing groove as it was.
    if (result > 0) {
        Kel::String_c path;
        settings.getParaString(0, GrooveSettings_c::pGrooveFile, &path);
        player.setParaCharPtr(0, MIDIPlayer_c::pFilename, path.c_str());
    }
    return result;
}

void GrooveEngine::setGrooveFile(const char* path) {
    if (ParaSet_c* set = settings.getParaSet())
        set->setParaCharPtr(0, GrooveSettings_c::pGrooveFile, path);
    player.setParaCharPtr(0, MIDIPlayer_c::pFilename, path);
}

int qdvGrooveTestLoad(AEffect* effect, const char* path, int lockChannel) {
    auto* engine = dynamic_cast<GrooveEngine*>(AudioEffect::fromAeffect(effect));
    // Any other engine's record, or a null path, gives -1.
    if (engine == nullptr || path == nullptr)
        return -1;
    MIDIPlayer_c& player = engine->getGroovePlayer();
    player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, lockChannel >= 0);
    if (lockChannel >= 0)
        player.setParaVal(0, MIDIPlayer_c::pChannelToLock, lockChannel);
    engine->setGrooveFile(path);
    // Counts on and off events alike, so a four-note groove gives 8.
    return player.getEventCount();
}
