// The drum engine object: construction, folders, the second start-up stage
// open, the defaults of a fresh instance, the block-size hook and teardown.

#include "engine/Vandrel_c.h"

#include "base/Disk.h"
#include "base/OsLib_c.h"
#include "base/ScopeExit.h"
#include "base/WriteFailure.h"
#include "engine/VandrelEditor_i.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {
constexpr int VendorVersion = 5105;
// Folder names of the library below the data root.
constexpr const char* DataMainFolder = "QD V Groove Harvest";
constexpr const char* DataSubPads = "QD V Pads";
constexpr const char* DataSubKits = "QD V Kits";
constexpr const char* DataSubLoops = "QD V Loops";
constexpr const char* DataSubMidi = "QD V MIDI";
constexpr const char* DataSubTemp = "Temp";
constexpr const char* DataRootKey = "QDVData";
constexpr const char* PadChannelKey = "QDVMidiPad";
constexpr const char* LoopChannelKeyStem = "QDVMidiLoop";
constexpr const char* EmptyProgramName = "Empty";
// Told once in a process that has no library.
constexpr const char* NoLibraryOutcome =
    "QDV plays (the factory kit beside the plug-in, states, programs), but keeps nothing in the library: "
    "no kit, pad or loop saved to it, no sample folder change, no library cache, until it starts with a "
    "library folder it can make.";
// A stored data root that is no absolute path is not used.
constexpr const char* RelativeRootTitle = "Could not use the stored QDV library folder!";
constexpr const char* RelativeRootReason =
    "The preferences name it (QDVData) by a relative path, which would put the library into whatever folder "
    "the host runs in.";
constexpr const char* RelativeRootOutcome = "QDV keeps its library in the user's data folder instead.";

// The loop channels run on from this value when none is stored: loop l
// listens on 10 + l, one past the loop before it.
constexpr int ChannelBeforeLoop0 = 9;
// Channel values "InsChIdx" takes: 0..15 and 16 for any channel.
constexpr int ChannelValues = 17;
// The players lock their output channel: the groove to 0, loop l to 9 + l.
constexpr int GrooveLockChannel = 0;
constexpr int FirstLoopLockChannel = 9;
// The noise tables start so that the first refresh of each instrument
// computes its gain: a Q no parameter holds, and the gain of no Q.
constexpr float UnseenNoiseQ = -9999.9f;
constexpr float StartNoiseGain = 0.1f;

// The effect types every send unit starts with, by unit number modulo 3.
constexpr int SendStartTypes[3][VandrelFxSend_c::SlotCount] = {
    {VandrelFxSend_c::TypeCrusher, VandrelFxSend_c::TypeFilter, VandrelFxSend_c::TypeDelay},
    {VandrelFxSend_c::TypeFlanger, VandrelFxSend_c::TypeGate, VandrelFxSend_c::TypePingPong},
    {VandrelFxSend_c::TypeWah, VandrelFxSend_c::TypeReverb, VandrelFxSend_c::TypeCompressor},
};

// Why a folder could not be made, as the user is told.
std::string unmadeReason(const std::string& folder, int error) {
    return "The folder " + folder + " cannot be made: " + WriteFailure::reasonOf(error);
}

SynthConfig_t engineConfig(VandrelLayout_t layout) {
    return {.instrumentPrograms = Vandrel_c::Instruments,
            .sendPrograms = Vandrel_c::SendUnits,
            .programs = Vandrel_c::ProgramsAnnounced,
            .directoryCapacity = Vandrel_c::DirectoryCapacity,
            .visibleEntries = Vandrel_c::HostPathEntries,
            .idStride = Vandrel_c::DirectoryStride,
            .instruments = Vandrel_c::Instruments,
            .voices = Vandrel_c::Voices,
            .sendUnits = Vandrel_c::SendUnits,
            .stereoOutputs = layout.stereo,
            .monoOutputs = layout.mono,
            .audioInputs = 0,
            .productName = "QDV",
            .acceptedIds = "QdV5 ",
            .version = "5.1.5",
            .prefPrefix = "QDV",
            .publishParameters = false,
            .isSynth = true};
}
} // namespace

Vandrel_c::Vandrel_c(audioMasterCallback callback, VandrelLayout_t layoutIn)
    : Synth(callback, engineConfig(layoutIn)),
      layout(layoutIn),
      machineOptions("QDV"),
      padMapper(&synGloIns, SynGloIns_c::pTrigger, "QDV") {
    opening = true;
    // The machine-wide parts keep one row each, read from the preferences
    // when the engine opens.
    machineOptions.setSynthPtr(this);
    machineOptions.getParaSetPtr(&machineOptionsSet, 1);
    padMapper.setSynthPtr(this);
    padMapper.getParaSetPtr(&padMapperSet, 1);
    insSet.setTextLock(&nameLock);
    setUniqueID(layout.hostId);
    setVersion(VendorVersion);
    outputObjects = std::make_unique<InBuffer2_c[]>(static_cast<size_t>(getOutputObjectCount()));

    placeLibrary();

    // The sample folders of the process (this instance may be its first).
    readSamplesConfig();

    rex.acquire(sampleMemory);
    // Load reports come to the engine, and what a load met is told by it.
    sampleMemory.setUpdateReceiver(this);
    sampleMemory.setLoadEnded([this] { tellMissingSamples(); });
    // The sample player's tries of the layers pass through the engine's gate.
    sampleMemory.setLayerGate(&getRenderGate());

    flags.libraryScan = false;
    opening = false;
}

void Vandrel_c::placeLibrary() {
    // The data root: the stored path when there is one, else the maker's
    // folder in the user's data folder. A relative one would put the
    // library wherever the host runs: it is told and not used.
    Tool::Disk::Path_c stored;
    if (OsLib_c::recallPathCore(DataRootKey, &stored) && !stored.empty() && !stored.isAbsolute()) {
        WriteFailure::tellOnce(RelativeRootTitle, stored.c_str(), RelativeRootReason, RelativeRootOutcome);
        stored = Tool::Disk::Path_c();
    }
    dataRoot = !stored.empty() ? stored : getMyPath();
    const Tool::Disk::Path_c main = dataRoot / Tool::Disk::Path_c(DataMainFolder);
    errno = 0;
    if (dataRoot.empty()) {
        const Tool::Disk::FolderFailure_t& failure = getMyPathFailure();
        missingLibrary.folder = failure.wanted + "/" + DataMainFolder;
        missingLibrary.reason =
            failure.error == 0 ? WriteFailure::noHomeReason() : unmadeReason(failure.unmade, failure.error);
    } else if (!Tool::Disk::isDirectory(main) && !Tool::Disk::createDirTree(main)) {
        missingLibrary.folder = main.c_str();
        missingLibrary.reason = unmadeReason(main.c_str(), errno != 0 ? errno : ENOTDIR);
    }
    if (!missingLibrary.folder.empty()) {
        // Every folder stays empty: nothing is made or written anywhere.
        dataRoot = Tool::Disk::Path_c();
        WriteFailure::tellOnce(NoLibraryTitle, missingLibrary.folder, missingLibrary.reason, NoLibraryOutcome);
        return;
    }
    padFolder = main / Tool::Disk::Path_c(DataSubPads);
    kitFolder = main / Tool::Disk::Path_c(DataSubKits);
    loopFolder = main / Tool::Disk::Path_c(DataSubLoops);
    midiFolder = main / Tool::Disk::Path_c(DataSubMidi);
    tempFolder = main / Tool::Disk::Path_c(DataSubTemp);
    samplesConfigPath = main / Tool::Disk::Path_c(SamplesConfigName);

    // The MIDI folder is left to whoever first stores a groove there; a
    // folder that cannot be made shows up when it is used.
    for (const Tool::Disk::Path_c* folder : {&padFolder, &kitFolder, &loopFolder, &tempFolder})
        if (Tool::Disk::exists(*folder) == 0)
            Tool::Disk::createDirTree(*folder);
}

void Vandrel_c::tellNoLibrary(const char* what) {
    tellUserSafe(NoLibraryTitle,
                 WriteFailure::textOf(missingLibrary.folder, missingLibrary.reason, what).c_str());
}

Vandrel_c::~Vandrel_c() {
    // The editor goes first, while everything it shows is whole.
    deleteEditor();
    sampleMemory.setUpdateReceiver(nullptr);
    sampleMemory.setLoadEnded(nullptr);
    // Every change of the sample folders was written when it was made: an
    // instance going writes nothing.
    rex.release();
    if (!tempPad.empty()) {
        Tool::Disk::deleteFile(tempPad);
        tempPad = Tool::Disk::Path_c();
    }
    if (!tempLoop.empty()) {
        Tool::Disk::deleteFile(tempLoop);
        tempLoop = Tool::Disk::Path_c();
    }
    closeShutdown();
}

void Vandrel_c::setVandrelEditor(VandrelEditor_i* editor) {
    vandrelEditor = editor;
    setSynthEditor(editor);
}

// ---------------------------------------------------------------------------
// Second start-up stage

void Vandrel_c::open() {
    // Tested before anything moves: a second open leaves the engine, its
    // start-up counter included, as it was.
    if (openFlag || !countsValid)
        return;
    opening = true;
    // Down however the start-up ends, a scan that runs out of memory
    // included.
    const ScopeExit_c opened([this] { opening = false; });

    const bool cakewalk = getHost() == HostCakewalk;
    groovePlayer.create(this, true, false);
    groovePlayer.setChannelLessWriting(cakewalk);
    setMIDIPlayerPtr(0, &groovePlayer);
    for (int k = 0; k < Loops; ++k) {
        loopPlayers[k].create(this, true, false);
        loopPlayers[k].setChannelLessWriting(cakewalk);
        setMIDIPlayerPtr(1 + k, &loopPlayers[k]);
    }
    createSlicers();

    Synth::open();
    opening = true;
    if (instruments == nullptr || sendInstruments == nullptr || voices == nullptr)
        return;

    machineOptions.recall();
    padMapper.recall();

    const bool logic = getHost() == HostLogic || getHost() == HostGarageBand;
    groovePlayer.setParaVal(0, MIDIPlayer_c::pFlagChannelLock, 1);
    groovePlayer.setParaVal(0, MIDIPlayer_c::pChannelToLock, GrooveLockChannel);
    groovePlayer.setNoNoticeWriting(logic);
    for (int k = 0; k < Loops; ++k) {
        loopPlayers[k].setParaVal(0, MIDIPlayer_c::pFlagChannelLock, 1);
        loopPlayers[k].setParaVal(0, MIDIPlayer_c::pChannelToLock, FirstLoopLockChannel + k);
        loopPlayers[k].setNoNoticeWriting(logic);
    }

    wavetables.create(true);
    openDirectory();

    for (int i = 0; i < Instruments; ++i)
        instruments[i] = &channels[i];
    for (int k = 0; k < SendUnits; ++k)
        sendInstruments[k] = &sendUnits[k];

    session.rememberedPage = -1;
    session.refocusValue = -1;
    session.shownSample = 0;
    session.sampleDisplayValue = 0;
    session.padBrowserRow = 0;

    initProcess();
    MidiReset();
    tweakParameter(0, Instruments);
    tweakParameterFxs(0, SendUnits);
    openFlag = getFlagInitialized();

    for (int i = 0; i < Instruments; ++i) {
        noiseLevels.storedQ[i].store(UnseenNoiseQ, std::memory_order_relaxed);
        noiseLevels.level[i].store(StartNoiseGain, std::memory_order_relaxed);
    }
    for (int k = 0; k < SendUnits; ++k)
        handlePrgChangedFxs(k);
    suspend();

    // Library paths of samples ("QD V Pads/1/kick.wav") are found below the
    // main data folder; a fresh installation gets the shipped kits.
    const std::vector<Tool::Disk::Path_c>& searched = sampleMemory.getSearchPaths();
    if (std::find(searched.begin(), searched.end(), getMainDataFolder()) == searched.end())
        sampleMemory.addSearchPath(getMainDataFolder());
    if (!flags.metadataOnly)
        installFactoryKits();

    // The content scan reads the library; loading samples meanwhile would
    // only slow it down.
    {
        const FlagRaised_c scanning(flags.libraryScan);
        sampleMemory.setFlagLoadEnabled(false);
        const ScopeExit_c scanned([this] { sampleMemory.setFlagLoadEnabled(true); });
        if (vandrelEditor != nullptr)
            vandrelEditor->contentScan();
    }
    for (const ToldMessage_t& told : takeScanMessages())
        Synth::tellUserSafe(told.title.c_str(), told.text.c_str());

    session.previewGroovePlaying = false;
    session.loopPreviewCapture = true;
    session.midiPreviewCapture = true;
    postprocessNoteDisplay();
    // The volumes otherwise reach the channels only through their entries.
    applyGroupVolume();
}

void Vandrel_c::tellUserSafe(const char* title, const char* text) {
    if (flags.startupLoad && !flags.libraryScan) {
        OsLib_c::tellMachineWide(title, text);
        return;
    }
    if (!flags.libraryScan) {
        Synth::tellUserSafe(title, text);
        return;
    }
    if (scanMessages.size() < MaxScanMessages)
        scanMessages.push_back(ToldMessage_t{title ? title : "", text ? text : ""});
}

std::vector<Vandrel_c::ToldMessage_t> Vandrel_c::takeScanMessages() {
    std::vector<ToldMessage_t> taken;
    taken.swap(scanMessages);
    return taken;
}

void Vandrel_c::resizeBlockBuffers(int size) {
    for (InBuffer2_c& buffer : sendBuffers)
        buffer.resize(size);
    for (int k = 0; k < getOutputObjectCount(); ++k)
        outputObjects[k].resize(size);
}

// ---------------------------------------------------------------------------
// Defaults of a fresh instance

void Vandrel_c::tweakParameter(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, Instruments);
    Synth::tweakParameter(first, end);

    for (int i = first; i < end; ++i) {
        synGloIns.setParaVal(i, SynGloIns_c::pProgram, i);
        insSet.setParaVal(i, VandrelGloIns_c::pHumanOnOff, i < FirstSlice ? 1 : 0);
        if (i < Pads) {
            const int trigger = PadMapper_c::LowestTrigger + i;
            for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer) {
                sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneLo), trigger);
                sampleMemory.setParaVal(i, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneHi), trigger);
            }
            synGloIns.setParaVal(i, SynGloIns_c::pTrigger, trigger);
        }
        setInsPrgName(i, EmptyProgramName);
    }

    // The two sends start silent, and their default is silence too.
    for (int i = first; i < end; ++i) {
        for (int o = 1; o < VandrelInst_c::Outputs; ++o) {
            GloVolPan_c& stage = channels[i].getOutputStage(o);
            if (Parameter_c* level = stage.getParaPtr(i, GloVolPan_c::ParaLevel)) {
                level->setDefVal(level->getLowValue());
                level->setVal(level->getLowValue());
                if (stage.getSetIndex() == i && stage.getFlagReady())
                    stage.cachePara(CacheParameter, i, GloVolPan_c::ParaLevel);
            }
        }
    }

    // The channels as stored; where none is, the default is stored, unless
    // a line of the key is kept unread (a hand edit, which is told and
    // stays). A stored number that is no channel (a hand edit) is told
    // too, its line kept, and the default used.
    int channel = 0;
    const bool padStored = recallChannel(PadChannelKey, "the kit", 0, &channel);
    engineSet.setParaVal(0, VandrelGlo_c::pMidiChannelKit, channel);
    updateMIDICh(-1);
    if (!padStored)
        OsLib_c::remindDefaultLong(PadChannelKey, engineSet.getParaVal(0, VandrelGlo_c::pMidiChannelKit));
    channel = ChannelBeforeLoop0;
    for (int k = 0; k < Loops; ++k) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%d", LoopChannelKeyStem, k);
        const std::string loop = "loop " + std::to_string(k + 1);
        const bool loopStored = recallChannel(key, loop.c_str(), (channel + 1) % ChannelValues, &channel);
        engineSet.setParaVal(0, VandrelGlo_c::midiChannelLoop(k), channel);
        updateMIDICh(k);
        channel = engineSet.getParaVal(0, VandrelGlo_c::midiChannelLoop(k));
        if (!loopStored)
            OsLib_c::remindDefaultLong(key, channel);
    }
}

bool Vandrel_c::recallChannel(const char* key, const char* who, int fallback, int* channel) {
    int stored = 0;
    if (!OsLib_c::recallLong(key, &stored)) {
        *channel = fallback;
        return false;
    }
    if (stored >= 0 && stored < ChannelValues) {
        *channel = stored;
        return true;
    }
    *channel = fallback;
    // The channel as two digits, "01" to "16"; the last value is all of them.
    char shownChannel[24];
    std::snprintf(shownChannel, sizeof shownChannel, "channel %02d", fallback + 1);
    const std::string answered = fallback == ChannelValues - 1 ? "all channels" : shownChannel;
    OsLib_c::tellUnusable(key, std::string("It is no MIDI channel (0 to 15 stand for channels 1 to 16, 16 for all): ") +
                                   who + " answers " + answered + ", its default.");
    return true;
}

void Vandrel_c::tweakParameterFxs(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, SendUnits);
    Synth::tweakParameterFxs(first, end);
    for (int k = first; k < end; ++k)
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
            sendUnits[k].setParaVal(k, VandrelFxSend_c::ParaType0 + 2 * s, SendStartTypes[k % 3][s]);
}
