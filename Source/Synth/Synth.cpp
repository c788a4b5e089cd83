#include "Source/Synth/Synth.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/MIDIPlayer_c.h"
#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/ProgramList_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/SynthEditor_i.h"
#include "Source/Synth/Tone_c.h"
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "base/Utf8Cut.h"
#include "base/Utilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

Kel::SharedWord<double> Synth::Bpm = 120.0;
Kel::SharedWord<double> Synth::RecBpm = 1.0 / 120.0;
float Synth::NullBuffer[Synth::MaxBlockSize];
float Synth::OneBuffer[Synth::MaxBlockSize];

namespace {

constexpr const char* kVendor = "Kelvara";

// Copies text into a host text field of `size` bytes, never half a
// character.
void copyText(char* out, const char* text, size_t size) { Kel::copyUtf8Bounded(out, size, text); }

bool startsWith(const char* text, const char* start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

int Synth::parameterCountFor(bool publish, int instruments, int visible, int stride) {
    if (!publish)
        return 0;
    if (instruments < 2)
        return std::max(visible, 0);
    const int64_t n = (int64_t{instruments} + 1) * stride - 1;
    return static_cast<int>(std::clamp<int64_t>(n, 0, INT32_MAX));
}

Synth::Synth() : Synth(nullptr, {.stereoOutputs = 1, .isSynth = false}) {}

Synth::Synth(audioMasterCallback audioMaster, const SynthConfig_t& config)
    : AudioEffectX(audioMaster, std::max(config.programs, 0),
                   parameterCountFor(config.publishParameters, config.instruments, config.visibleEntries,
                                     config.idStride)),
      sysGlo(config.prefPrefix),
      synGlo(std::max(config.stereoOutputs, 0) + std::max(config.monoOutputs, 0), config.instruments),
      synGloIns(config.programs, config.stereoOutputs, config.monoOutputs, config.instrumentPrograms),
      ecs(config.prefPrefix) {
    // Flags as declared: opening, nothing open, ready or valid; host 20.
    opening = true;
    for (std::atomic<uint64_t>& word : awakeInstruments)
        word.store(~uint64_t{0});
    for (std::atomic<int32_t>& shown : displayedEntry)
        shown.store(NoDisplayedEntry);
    if (config.visibleEntries > config.directoryCapacity || config.instruments > MaxInstruments ||
        config.instruments < 0 || config.voices < 0 || config.sendUnits < 0) {
        opening = false;
        return;  // never opens: the arrays are never made
    }

    instrumentPrograms = std::max(config.instrumentPrograms, 0);
    sendPrograms = std::max(config.sendPrograms, 0);
    programCount = std::max(config.programs, 0);
    directoryCapacity = config.directoryCapacity;
    visibleEntries = config.visibleEntries;
    idStride = config.idStride;
    instrumentCount = config.instruments;
    voiceCount = config.voices;
    sendCount = config.sendUnits;
    productName = config.productName ? config.productName : "";
    acceptedIds = config.acceptedIds ? config.acceptedIds : "";
    versionText = config.version ? config.version : "";
    maxHostBlockSize = MaxBlockSize;
    initOutputConfiguration(config.stereoOutputs, config.monoOutputs, config.audioInputs);

    savedMuteStates = new (std::nothrow) int[static_cast<size_t>(instrumentCount) + 1]();
    savedGroupMuteStates = new (std::nothrow) int[static_cast<size_t>(instrumentCount) + 1]();
    noteTable = new (std::nothrow) PolyNoteTable_c(voiceCount, instrumentCount);
    if (noteTable != nullptr) {
        noteTable->setVanishHandler(&Synth::voiceVanished, this);
        noteTable->setClock(&Synth::renderedFrames, this);
    }
    ecs.setClock({&Synth::renderedMilliseconds, this});
    nrpn.setClock({&Synth::renderedMilliseconds, this});
    if (savedMuteStates == nullptr || savedGroupMuteStates == nullptr || hostOutputs == nullptr ||
        noteTable == nullptr) {
        opening = false;
        return;
    }

    // The global parts and their sets live as long as the engine.
    sysGlo.setSynthPtr(this);
    sysGlo.getParaSetPtr(&sysGloSet, 1);
    synGlo.setSynthPtr(this);
    synGlo.getParaSetPtr(&synGloSet, 1);
    synGloIns.setSynthPtr(this);
    synGloIns.getParaSetPtr(&synGloInsSet, std::max(instrumentCount, 1));
    // The tuning table owns its one-row set; its "Frequencies" are the table.
    tuningTable.setSynthPtr(this);
    tuningTable.getParaSetPtr(nullptr, 1);
    ecs.setSynthPtr(this);
    ecs.getParaSetPtr(&ecsSet, 1);

    Bpm = 120.0;
    RecBpm = 1.0 / 120.0;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (RegMod_t& r : regMod)
        r = RegMod_t();
    regModCount = 0;

    if (audioMaster != nullptr) {
        programsAreChunks(true);
        canProcessReplacing(true);
        isSynth(config.isSynth);
        char ask[] = "acceptIOChanges";
        acceptIOChanges = canHostDo(ask) > 0;
    }
    if (!makeChunkStore()) {
        opening = false;
        return;
    }
    countsValid = true;
    detectHost();
    opening = false;
}

Synth::~Synth() {
    // A derived engine has done this first; the base makes sure.
    deleteEditor();
    // What was kept for this instance's window never shows.
    Responder_c::forgetInstance(this);
    // The timer's callback must never see a half-destroyed engine, even when
    // another thread is pumping the run loop at this moment.
    idleTimer.stopTimerAndWait();
    if (openFlag)
        closeShutdown();
    delete[] savedMuteStates;
    delete[] savedGroupMuteStates;
    delete noteTable;
    delete[] inputCopy[0];
    delete[] inputCopy[1];
    delete[] hostOutputs;
    delete[] outputSame;
}

// ---------------------------------------------------------------------------
// Host detection and outputs

void Synth::detectHost() {
    hostProduct[0] = hostVendor[0] = 0;
    getHostProductString(hostProduct);
    getHostVendorString(hostVendor);
    hostProduct[HostTextBytes - 1] = hostVendor[HostTextBytes - 1] = 0;
    hostVendorVersion = getHostVendorVersion();

    struct Rule {
        const char* start;
        int id;
        bool vendor;
    };
    // Tested in this order; a later match replaces an earlier one.
    static const Rule kRules[] = {
        {"Cubase", HostCubase, false},         {"Cubasis", HostCubase, false},
        {"Nuendo", HostCubase, false},         {"ProTools", HostProTools, false},
        {"Live", HostLive, false},             {"Fruity", HostFruity, false},
        {"Orion", HostOrion, false},           {"Logic", HostLogic, false},
        {"Making Waves", HostMakingWaves, false}, {"MultitrackStudio", HostMultitrackStudio, false},
        {"SingerSongWriter", HostSingerSongWriter, false}, {"Cakewalk", HostCakewalk, false},
        {"Samplitude", HostSamplitude, false}, {"Tracktion", HostTracktion, false},
        {"GarageBand", HostGarageBand, false}, {"Receptor", HostReceptor, false},
        {"Muse Research", HostReceptor, true}, {"REAPER", HostReaper, false},
        {"Chainer", HostChainer, false},       {"FX Teleport Server", HostFxTeleport, false},
        {"Kore", HostKore, false},
    };
    hostId = HostOther;
    for (const Rule& r : kRules)
        if (startsWith(r.vendor ? hostVendor : hostProduct, r.start))
            hostId = r.id;
    if (hostId == HostLogic)
        acceptIOChanges = false;
    if (hostId == HostSingerSongWriter) {
        for (int v = 9; v <= 12; ++v) {
            char name[32];
            std::snprintf(name, sizeof name, "SingerSongWriter%d", v);
            if (startsWith(hostProduct, name))
                hostVendorVersion = v;
        }
    }
}

void Synth::initOutputConfiguration(int stereo, int mono, int inputs) {
    stereoOutputs = std::max(stereo, 0);
    monoOutputs = std::max(mono, 0);
    audioInputs = std::max(inputs, 0);
    outputChannels = monoOutputs + 2 * stereoOutputs;
    // The arrays are made once for the largest layout; later calls (output
    // validation runs on the audio thread) only narrow the layout and must
    // not allocate.
    if (hostOutputs == nullptr) {
        hostOutputs = new (std::nothrow) float*[static_cast<size_t>(outputChannels) + 1]();
        outputSame = new (std::nothrow) uint8_t[static_cast<size_t>(outputChannels) + 1]();
        if (hostOutputs == nullptr || outputSame == nullptr) {
            delete[] hostOutputs;
            delete[] outputSame;
            hostOutputs = nullptr;
            outputSame = nullptr;
        }
    }
    setNumOutputs(outputChannels);
    setNumInputs(audioInputs);
}

void Synth::giveFirstChannel(int instrument, int selection) {
    Instrument_c* ins = getInstPtr(instrument);
    if (ins != nullptr && instrument >= 0 && instrument < instrumentCount)
        ins->setOutIdx(selection < stereoOutputs ? 2 * selection : selection + stereoOutputs);
}

int Synth::setInsOutIdx(int instrument) {
    if (synGloInsSet == nullptr)
        return 0;
    int selection = synGloInsSet->getParaVal(instrument, SynGloIns_c::pOutputSelection);
    if (selection >= stereoOutputs + monoOutputs) {
        selection = 0;
        synGloInsSet->setParaVal(instrument, SynGloIns_c::pOutputSelection, 0);
    }
    giveFirstChannel(instrument, selection);
    return selection;
}

void Synth::validateOutputs() {
    if (hostId != HostCubase && hostId != HostLive) {
        int stereo = stereoOutputs;
        int mono = monoOutputs;
        for (int p = 0; p < stereo; ++p) {
            if (!isOutputConnected(2 * p) || !isOutputConnected(2 * p + 1)) {
                stereo = p;
                break;
            }
        }
        for (int m = 0; m < mono; ++m) {
            if (!isOutputConnected(2 * stereo + m)) {
                mono = m;
                break;
            }
        }
        if (2 * stereo + mono < 2)
            stereo = 1;
        initOutputConfiguration(stereo, mono, audioInputs);
        for (int i = 0; i < instrumentCount && synGloInsSet != nullptr; ++i) {
            if (synGloInsSet->getParaVal(i, SynGloIns_c::pOutputSelection) >= stereoOutputs + monoOutputs) {
                synGloInsSet->setParaVal(i, SynGloIns_c::pOutputSelection, 0);
                giveFirstChannel(i, 0);
            }
        }
        updateEditor();
        updateHostDisplay();
    }
    outputsValidated.store(true, std::memory_order_release);
}

float* Synth::getHostOutput(int channel) const {
    if (hostOutputs == nullptr || channel < 0 || channel >= outputChannels)
        return nullptr;
    return hostOutputs[channel];
}

// ---------------------------------------------------------------------------
// Open, close, rate, block size, resume, suspend

void Synth::initAudioCopyBuffers() {
    // Filled once per process: instances open on any thread, while other
    // instances' audio threads read them.
    static std::once_flag filled;
    std::call_once(filled, [] {
        for (int i = 0; i < MaxBlockSize; ++i) {
            NullBuffer[i] = (i & 1) ? 1e-7f : -1e-7f;
            OneBuffer[i] = 1.0f;
        }
    });
}

int Synth::addRegMod(Part_c** parts, int count, ModuleRegistry_c::Group_t group) {
    if (regModCount >= RegModMax || parts == nullptr || parts[0] == nullptr)
        return -1;
    RegMod_t& r = regMod[regModCount];
    r.parts = parts;
    r.count = count;
    r.chunkId = parts[0]->getChunkId();
    r.order = regModCount;
    r.group = group;
    r.set = parts[0]->getParaSet();
    return regModCount++;
}

const RegMod_t* Synth::getRegMod(int index) const {
    return index >= 0 && index < regModCount ? &regMod[index] : nullptr;
}

void Synth::open() {
    if (openFlag || !countsValid)
        return;
    opening = true;
    initAudioCopyBuffers();

    if (instruments == nullptr)
        instruments = new (std::nothrow) Instrument_c*[static_cast<size_t>(instrumentCount) + 1]();
    if (sendInstruments == nullptr)
        sendInstruments = new (std::nothrow) Instrument_c*[static_cast<size_t>(sendCount) + 1]();
    if (voices == nullptr)
        voices = new (std::nothrow) Tone_c*[static_cast<size_t>(voiceCount) + 1]();
    if (zoneTable == nullptr && instrumentCount > 0)
        zoneTable.reset(new (std::nothrow) Zone_t[static_cast<size_t>(instrumentCount)]);
    if (zoneList == nullptr && instrumentCount > 0)
        zoneList.reset(new (std::nothrow) int[static_cast<size_t>(instrumentCount)]);
    if (instruments == nullptr || sendInstruments == nullptr || voices == nullptr) {
        opening = false;
        return;
    }
    if (!epasTable.exists() && !epasTable.make(directoryCapacity, instrumentCount)) {
        opening = false;
        return;
    }

    lastIdleTime.store(static_cast<uint32_t>(OsLib_c::getMilliseconds()));
    openTime = OsLib_c::getMilliseconds();

    if (regModCount == 0) {
        globalPartList[0] = &synGlo;
        globalInsPartList[0] = &synGloIns;
        addRegMod(globalPartList, 1, ModuleRegistry_c::Global);
        addRegMod(globalInsPartList, 1, ModuleRegistry_c::PerInstrument);
    }
    // Players registered before open are bound to this engine.
    for (MIDIPlayer_c* player : midiPlayers)
        if (player != nullptr && (player->getSynthPtr() != this || player->getParaSet() == nullptr))
            player->create(this, player->clampsNoteOffs(), player->isStrictMi4());

    detectHost();
    if (!sysGlo.wasRecalled())
        sysGlo.recall();
    updateVersionInfo();

    char ask[] = "supplyIdle";
    if (canHostDo(ask) > 0) {
        idleSource = true;
    } else {
        idleSource = idleTimer.startTimer(&Synth::idleProc, 25, this);
    }
    // A derived engine sets the flag again after its own set-up.
    openFlag = getFlagInitialized();
    opening = false;
}

bool Synth::followMachineSettings() {
    // A look at the file's stamp at each idle; the file is read only when
    // it changed since.
    const Tool::Disk::FileStamp_t now = OsLib_c::preferencesStamp();
    if (machineSettingsLooked && now == machineSettingsSeen)
        return false;
    machineSettingsLooked = true;
    machineSettingsSeen = now;
    return recallMachineParts();
}

bool Synth::recallMachineParts() {
    // What the engine does with the settings at its resume follows them
    // here too: the knob movement, note display, pad velocity and pan law.
    const bool taken = recallMachinePart(sysGlo, [](int parameter) {
        return parameter >= SysGlo_c::pKnobMovement && parameter <= SysGlo_c::pPanMode;
    });
    if (taken && synthEditor != nullptr)
        synthEditor->setFontColor(sysGlo.getFontColor());
    return taken;
}

bool Synth::recallMachinePart(SysGloBase_c& part, const std::function<bool(int parameter)>& followedUp) {
    std::vector<int> taken;
    part.recallChanges(taken);
    for (const int parameter : taken) {
        if (followedUp(parameter))
            postprocessParaChange(0, &part, parameter);
        updateEditor(&part, parameter, 0, false);
    }
    return !taken.empty();
}

bool Synth::getFlagInitialized() {
    return countsValid && epasTable.exists() && instruments != nullptr && voices != nullptr &&
           (sendPrograms == 0 || sendInstruments != nullptr) && hostOutputs != nullptr && outputSame != nullptr;
}

void Synth::checkSetFlagReady() {
    bool all = !loading.load() && rateValid && outputsValidated.load(std::memory_order_acquire) &&
               instruments != nullptr && sendInstruments != nullptr;
    for (int i = 0; all && i < instrumentCount; ++i)
        all = instruments[i] != nullptr;
    for (int i = 0; all && i < sendCount; ++i)
        all = sendInstruments[i] != nullptr;
    ready.store(all);
}

Synth::AudioHeld_c::AudioHeld_c(Synth& engine) : engine(engine), markedHere(!engine.loading.exchange(true)) {
    if (!markedHere)
        return;
    engine.ready.store(false);
    while (engine.inProcess.load())
        OsLib_c::xSleep(WaitMs);
}

Synth::AudioHeld_c::~AudioHeld_c() {
    if (markedHere)
        engine.loading.store(false);
}

void Synth::setSampleRate(float newRate) {
    if (!openFlag)
        open();
    if (!openFlag)
        return;
    // The rate the engine runs at, given again, changes nothing: the audio
    // thread plays on untouched (hosts pass their settings on again and
    // again). An unusable rate is taken again, since taking it ends what
    // sounds.
    if (rateGiven && rateValid && newRate == rate)
        return;
    Busy_c busy(guiBusy);
    {
        // A host may change the rate while its audio thread still renders:
        // every part takes the new rate while that thread renders silence,
        // so none renders with values of two rates.
        AudioHeld_c held(*this);
        rate = newRate;
        rateGiven = true;
        AudioEffectX::setSampleRate(newRate);
        recRate = newRate != 0.0f ? 1.0f / newRate : 0.0f;
        rateValid = isRateUsable(newRate);
        // The parts size their memories and derive their coefficients from
        // the rate: at a rate the engine cannot run at (no number, infinite
        // or negative among them) they are given none, 0, as parts made
        // then are.
        const float partRate = rateValid ? newRate : 0.0f;
        for (MIDIPlayer_c* player : midiPlayers)
            if (player != nullptr)
                player->setSampleRate(partRate);
        for (int v = 0; v < voiceCount; ++v)
            if (voices[v] != nullptr)
                voices[v]->setSampleRate(partRate);
        for (int i = 0; i < instrumentCount; ++i)
            if (instruments[i] != nullptr)
                instruments[i]->setSampleRate(partRate);
        for (int i = 0; i < sendCount; ++i)
            if (sendInstruments[i] != nullptr)
                sendInstruments[i]->setSampleRate(partRate);
        for (int r = 0; r < regModCount; ++r)
            for (int k = 0; k < regMod[r].count; ++k)
                if (regMod[r].parts[k] != nullptr)
                    regMod[r].parts[k]->setSampleRate(partRate);
        setSyncStepUp();
        // At a rate the engine cannot run at its sound goes, as the notes
        // sent meanwhile go: the voices, the tails of the effects and the
        // notes waiting in the queues end here, as a suspend and resume
        // would end them, rather than sounding on when a usable rate comes
        // back.
        if (!rateValid) {
            suspendParts();
            resumeParts();
        }
    }
    checkSetFlagReady();
}

void Synth::setBlockSize(VstInt32 size) {
    if (size <= 0)
        return;
    // The size the buffers are made for, given again, changes nothing: the
    // audio thread plays on untouched.
    if (openFlag && size == blockBuffersFor)
        return;
    {
        // A host may change the block size while its audio thread still
        // renders: the buffers sized by it are replaced while that thread
        // renders silence, never under a block that uses them.
        AudioHeld_c held(*this);
        if (audioInputs > 0) {
            for (float*& copy : inputCopy) {
                delete[] copy;
                copy = new (std::nothrow) float[static_cast<size_t>(size) + 17]();
            }
        }
        AudioEffectX::setBlockSize(size);
        maxHostBlockSize = size;
        resizeBlockBuffers(size);
        // Before open there are no buffers yet: open makes them.
        if (openFlag)
            blockBuffersFor = size;
    }
    checkSetFlagReady();
}

void Synth::resume() {
    if (!openFlag)
        open();
    if (!openFlag)
        return;
    Busy_c busy(guiBusy);
    // Only a rate that was never given falls back to 44,100 Hz; a rate the
    // host gave, even an unusable one (a negative one too), is the host's
    // and keeps the engine silent rather than rendering at a rate the host
    // does not run.
    if (!rateGiven)
        setSampleRate(FallbackSampleRate);

    if (!sysGlo.wasRecalled())
        sysGlo.recall();
    if (synthEditor != nullptr)
        synthEditor->setFontColor(sysGlo.getFontColor());
    for (int p = SysGlo_c::pKnobMovement; p <= SysGlo_c::pPanMode; ++p)
        postprocessParaChange(0, &sysGlo, p);
    initECS();
    ecs.recall();

    {
        AudioHeld_c held(*this);
        resumeParts();
    }
    checkSetFlagReady();
    if (!stateLoaded)
        loadStartupState();
    wantEvents(1);
    AudioEffectX::resume();
}

void Synth::suspend() {
    if (!openFlag)
        return;
    Busy_c busy(guiBusy);
    // A host that suspends while its audio thread still renders has the
    // parts' memories cleared while that thread renders silence.
    AudioHeld_c held(*this);
    suspendParts();
}

void Synth::suspendParts() {
    for (int i = 0; i < sendCount; ++i)
        if (sendInstruments[i] != nullptr)
            sendInstruments[i]->suspend();
    for (int i = 0; i < instrumentCount; ++i)
        if (instruments[i] != nullptr)
            instruments[i]->suspend();
    for (int v = 0; v < voiceCount; ++v)
        if (voices[v] != nullptr)
            voices[v]->suspend();
}

void Synth::resumeParts() {
    MidiReset();
    for (int v = 0; v < voiceCount; ++v)
        if (voices[v] != nullptr)
            voices[v]->resume();
    for (int i = 0; i < instrumentCount; ++i) {
        if (synGloInsSet != nullptr)
            synGloInsSet->setParaVal(i, SynGloIns_c::pNotesOn, 0);
        if (instruments[i] != nullptr)
            instruments[i]->resume();
    }
    for (int i = 0; i < sendCount; ++i)
        if (sendInstruments[i] != nullptr)
            sendInstruments[i]->resume();
}

void Synth::close() {
    if (!openFlag)
        return;
    closing = true;
    closeShutdown();
    closing = false;
}

void Synth::closeShutdown() {
    if (idleTimer.running.load()) {
        idleTimer.stopTimerAndWait();
        idleSource = false;
    }
    for (RegMod_t& r : regMod)
        r = RegMod_t();
    regModCount = 0;
    ready.store(false);
    delete[] voices;
    delete[] instruments;
    delete[] sendInstruments;
    voices = nullptr;
    instruments = nullptr;
    sendInstruments = nullptr;
    epasTable.release();
    freeProgramMemories();
    openFlag = false;
    blockBuffersFor = 0;
}

void Synth::reset() {
    suspend();
    resetPara();
    for (int p = 0; p < instrumentPrograms; ++p)
        setPrgFromPara(p);
    for (int p = 0; p < sendPrograms; ++p)
        setPrgFromParaFxs(p);
    for (int i = 0; i < instrumentCount && synGloInsSet != nullptr; ++i)
        synGloInsSet->setParaVal(i, SynGloIns_c::pProgram, i);
    resume();
}

void Synth::resetPara() {
    Busy_c busy(loadCounter);
    forgetGlobalDisplays();
    for (int r = 0; r < regModCount; ++r)
        if (regMod[r].set != nullptr && regMod[r].count > 0 && regMod[r].parts[0] != nullptr)
            regMod[r].parts[0]->resetPara();
    tweakParameter(0, instrumentCount);
    tweakParameterFxs(0, sendPrograms);
    // The reset values show in every display (a state read that follows
    // shows what it brings).
    if (stateReads == 0)
        showGlobalDisplaysWithoutEntry();
}

void Synth::tweakParameter(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, instrumentCount);
    for (int i = first; i < end && synGloInsSet != nullptr; ++i) {
        synGloInsSet->setParaVal(i, SynGloIns_c::pProgram, i);
        synGloInsSet->setParaVal(i, SynGloIns_c::pEdited, i == 0 ? 1 : 0);
    }
    // A bank restore follows every instrument's modules up after its
    // program change (or its lack of one): not here as well.
    for (int i = first; i < end && !restoreRunning; ++i)
        followUpModuleRows(i, ModuleRegistry_c::PerInstrument);
    makeSure(first, end);
}

void Synth::tweakParameterFxs(int first, int end) {
    for (int i = std::max(first, 0); i < std::min(end, sendPrograms); ++i)
        followUpModuleRows(i, ModuleRegistry_c::PerSendUnit);
    makeSureFxs(first, end);
}

void Synth::makeSure(int first, int end) {
    for (int i = first; i < end; ++i)
        makeSure(i);
}

void Synth::makeSureFxs(int first, int end) {
    for (int i = first; i < end; ++i)
        makeSureFxs(i);
}

void Synth::updateVersionInfo() {
    if (sysGloSet != nullptr)
        sysGloSet->setParaCharPtr(0, SysGlo_c::pVersionString, versionText);
}

// ---------------------------------------------------------------------------
// Host queries

bool Synth::getEffectName(char* name) {
    if (name == nullptr)
        return false;
    copyText(name, productName, kVstMaxEffectNameLen);
    return true;
}

bool Synth::getProductString(char* text) {
    if (text == nullptr)
        return false;
    copyText(text, productName, kVstMaxProductStrLen);
    return true;
}

bool Synth::getVendorString(char* text) {
    if (text == nullptr)
        return false;
    copyText(text, kVendor, kVstMaxVendorStrLen);
    return true;
}

VstInt32 Synth::getVendorVersion() {
    int v = 0;
    for (const char* c = versionText; *c != 0 && v < 1000; ++c)
        if (*c >= '0' && *c <= '9')
            v = v * 10 + (*c - '0');
    // A version without digits stays 0 (scaling 0 would never end).
    while (v > 0 && v < 1000)
        v *= 10;
    return v;
}

VstInt32 Synth::canDo(char* text) {
    if (text == nullptr)
        return -1;
    static const char* const kCan[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents",
                                       "sendVstMidiEvent", "midiProgramNames"};
    for (const char* c : kCan)
        if (std::strcmp(text, c) == 0)
            return 1;
    return -1;
}

bool Synth::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    if (properties == nullptr || index < 0 || index >= outputChannels)
        return false;
    std::memset(properties, 0, sizeof *properties);
    const char a = productName[0] != 0 ? productName[0] : ' ';
    const char b = productName[0] != 0 && productName[1] != 0 ? productName[1] : ' ';
    char shortLabel[kVstMaxShortLabelLen];
    if (stereoOutputs == 1 && monoOutputs == 0) {
        std::snprintf(properties->label, sizeof properties->label, "%.6s", productName);
        std::snprintf(shortLabel, sizeof shortLabel, "S01");
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
    } else if (index >= 2 * stereoOutputs) {
        const int number = index + 1 - 2 * stereoOutputs;
        std::snprintf(properties->label, sizeof properties->label, "%c%c M%02d", a, b, number);
        std::snprintf(shortLabel, sizeof shortLabel, "M%02d", number % 100);
        properties->flags = kVstPinIsActive;
    } else {
        const int number = index / 2 + 1;
        std::snprintf(properties->label, sizeof properties->label, "%c%c S%02d", a, b, number);
        std::snprintf(shortLabel, sizeof shortLabel, "S%02d", number % 100);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
    }
    std::memcpy(properties->shortLabel, shortLabel, sizeof shortLabel);
    return true;
}

bool Synth::beginEdit(VstInt32 index) {
    if (index < 0 || idStride <= 0 || index % idStride >= visibleEntries)
        return false;
    return AudioEffectX::beginEdit(index);
}

bool Synth::endEdit(VstInt32 index) {
    if (index < 0 || idStride <= 0 || index % idStride >= visibleEntries)
        return false;
    return AudioEffectX::endEdit(index);
}

VstIntPtr Synth::vendorSpecific(VstInt32 a, VstIntPtr b, void*, float value) {
    Busy_c busy(guiBusy);
    if (synthEditor != nullptr && a == CCONST('s', 't', 'C', 'A') && b == CCONST('W', 'h', 'e', 'e'))
        return synthEditor->onWheel(value) ? 1 : 0;
    return 0;
}

Instrument_c* Synth::getInstPtr(int index) const {
    if (instruments == nullptr)
        return nullptr;
    if (index < 0)
        index = 0;
    if (index > instrumentCount)
        index = instrumentCount;
    return instruments[index];
}

Instrument_c* Synth::getFxsPtr(int index) const {
    if (sendInstruments == nullptr)
        return nullptr;
    if (index < 0)
        index = 0;
    if (index > sendCount)
        index = sendCount;
    return sendInstruments[index];
}

// ---------------------------------------------------------------------------
// Notes, editor glue

bool Synth::handleKey(int key) {
    // The keys the editor passes on for stepping through program files.
    constexpr int kKeyNextProgram = 13;
    constexpr int kKeyPreviousProgram = 11;
    if (key == kKeyNextProgram) {
        processGUICmd(EditorCmd::NextProgramFile, 0, 0, nullptr);
        return true;
    }
    if (key == kKeyPreviousProgram) {
        processGUICmd(EditorCmd::PreviousProgramFile, 0, 0, nullptr);
        return true;
    }
    return false;
}

void Synth::tellUserSafe(const char* title, const char* text) { OsLib_c::tellUserFor(this, title, text); }

void Synth::tellUserAbout(const MessageBox_t& box) {
    MessageBox_t told = box;
    told.owner = this;
    Responder_c::tellKeepingForWindow(told);
}

void Synth::mouseUpAllControls() {
    if (synthEditor != nullptr)
        synthEditor->mouseUpAllControls();
}
