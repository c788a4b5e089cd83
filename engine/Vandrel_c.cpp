// The drum engine object: construction, folders, the second start-up stage
// open, the defaults of a fresh instance, the block-size hook and teardown.

#include "engine/Vandrel_c.h"

#include "base/Disk.h"
#include "base/OsLib_c.h"
#include "engine/VandrelEditor_i.h"

#include <new>

namespace {
constexpr int ProductChunkId = CCONST('Q', 'd', 'V', '5');
constexpr int VendorVersion = 5105;
// Folder names of the library below the data root.
constexpr const char* DataMainFolder = "QD V Groove Harvest";
constexpr const char* DataSubPads = "QD V Pads";
constexpr const char* DataSubKits = "QD V Kits";
constexpr const char* DataSubLoops = "QD V Loops";
constexpr const char* DataSubMidi = "QD V MIDI";
constexpr const char* DataSubTemp = "Temp";
constexpr const char* SamplesConfigName = "Samples.cfg";
constexpr const char* DataRootKey = "QDVData";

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
    setUniqueID(ProductChunkId);
    setVersion(VendorVersion);
    outputObjects = std::make_unique<InBuffer2_c[]>(static_cast<size_t>(getOutputObjectCount()));

    // The data root: the stored path when there is one, else our folder in
    // Application Support. Every folder below keeps its absolute flag.
    Tool::Disk::Path_c stored;
    if (OsLib_c::recallPathCore(DataRootKey, &stored) && !stored.empty())
        dataRoot = stored;
    else
        dataRoot = getMyPath();
    const Tool::Disk::Path_c main = dataRoot / Tool::Disk::Path_c(DataMainFolder);
    padFolder = main / Tool::Disk::Path_c(DataSubPads);
    kitFolder = main / Tool::Disk::Path_c(DataSubKits);
    loopFolder = main / Tool::Disk::Path_c(DataSubLoops);
    midiFolder = main / Tool::Disk::Path_c(DataSubMidi);
    tempFolder = main / Tool::Disk::Path_c(DataSubTemp);
    samplesConfigPath = main / Tool::Disk::Path_c(SamplesConfigName);

    // The MIDI folder is left to whoever first stores a groove there; a
    // folder that cannot be made shows up when it is used.
    for (const Tool::Disk::Path_c* folder : {&padFolder, &kitFolder, &loopFolder, &tempFolder})
        if (!folder->empty() && Tool::Disk::exists(*folder) == 0)
            Tool::Disk::createDirTree(*folder);

    flags.libraryScan = false;
    opening = false;
}

Vandrel_c::~Vandrel_c() {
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

int Vandrel_c::sendGroupOf(int instrument) {
    if (instrument < 0 || instrument >= Instruments)
        return -1;
    if (instrument < FirstSlice)
        return 0;
    return 1 + (instrument - FirstSlice) / SlicesPerLoop;
}
