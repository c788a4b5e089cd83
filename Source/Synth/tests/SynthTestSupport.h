#pragma once
// Test doubles for the engine tests: a scripted host callback, an
// instrument that records what it is asked to do, an engine deriving from
// Synth that builds such instruments when it opens and records the engine
// hooks, and an editor that records what the engine shows.

#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthEditor_i.h"
#include "base/FlushDenormals.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace synthtest {

// Points an engine's slots (instruments, send units, voices) at objects the
// test engine owns; make(i) builds the object of slot i the first time the
// engine opens, and a reopened engine keeps the objects it had.
template <typename Owned, typename Slot, typename Make>
void fillSlots(Owned& owned, Slot** slots, int count, Make make) {
    for (int i = 0; i < count; ++i) {
        if (!owned[i])
            owned[i] = make(i);
        slots[i] = owned[i].get();
    }
}

// What the fake host answers. One host per test at a time.
struct FakeHost {
    std::string product = "Test Host";
    std::string vendor = "Test Vendor";
    int vendorVersion = 100;
    std::map<std::string, int> canDo = {{"acceptIOChanges", 1}};
    int connectedOutputs = 1000;  // outputs 0 .. n-1 are connected
    bool giveTime = true;
    VstTimeInfo time{};
    int timeRequests = 0;
    int updateDisplays = 0;
    int wantMidi = 0;
    int pinQueries = 0;  // output pins asked about

    static FakeHost*& current() {
        static FakeHost* host = nullptr;
        return host;
    }
    FakeHost() {
        current() = this;
        time.sampleRate = 44100.0;
        time.tempo = 120.0;
        time.timeSigNumerator = 4;
        time.timeSigDenominator = 4;
        time.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
    }
    ~FakeHost() { current() = nullptr; }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
        FakeHost* h = current();
        if (h == nullptr)
            return 0;
        switch (opcode) {
        case audioMasterVersion:
            return 2400;
        case audioMasterGetTime:
            ++h->timeRequests;
            return h->giveTime ? reinterpret_cast<VstIntPtr>(&h->time) : 0;
        case audioMasterGetProductString:
            std::strncpy(static_cast<char*>(ptr), h->product.c_str(), 63);
            return 1;
        case audioMasterGetVendorString:
            std::strncpy(static_cast<char*>(ptr), h->vendor.c_str(), 63);
            return 1;
        case audioMasterGetVendorVersion:
            return h->vendorVersion;
        case audioMasterCanDo: {
            auto it = h->canDo.find(static_cast<const char*>(ptr));
            return it == h->canDo.end() ? 0 : it->second;
        }
        case audioMasterPinConnected:
            ++h->pinQueries;
            // The interface answers 0 for a connected pin.
            return (value == 1 && index < h->connectedOutputs) ? 0 : 1;
        case audioMasterUpdateDisplay:
            ++h->updateDisplays;
            return 1;
        case audioMasterWantMidi:
            ++h->wantMidi;
            return 1;
        default:
            return 0;
        }
    }
};

// Records the sub-blocks it renders and the MIDI it executes, with the
// block position at which each happened.
class RecordingInstrument : public Instrument_c {
public:
    RecordingInstrument() : Instrument_c(2) {}

    struct Executed {
        int position;
        uint8_t bytes[3];
        int hostFrame;  // the frame in the host's block (the piece's start + position)
    };
    void render(int n) override {
        subBlocks.push_back(n);
        renderedFrames += n;
        flushedWhileRendering.push_back(FlushDenormals_c::active());
        Instrument_c::render(n);
        insActive = true;  // keeps rendering so the stretches can be seen
    }
    void processMidi(const uint8_t* bytes, bool filtered) override {
        const int pieceStart = synth != nullptr ? synth->getBlockPiece().start : 0;
        executed.push_back({blockPosition, {bytes[0], bytes[1], bytes[2]}, pieceStart + blockPosition});
        Instrument_c::processMidi(bytes, filtered);
    }
    void next16th() override { ++sixteenths; }
    void notifyBPMChange() override {
        ++tempoNotes;
        Instrument_c::notifyBPMChange();
    }
    void clearRecords() {
        subBlocks.clear();
        executed.clear();
        renderedFrames = 0;
        sixteenths = 0;
    }

    std::vector<int> subBlocks;
    std::vector<bool> flushedWhileRendering;
    std::vector<Executed> executed;
    int renderedFrames = 0;
    int sixteenths = 0;
    int tempoNotes = 0;
};

struct EngineCounts {
    int instruments = 4;
    int sends = 1;
    int stereo = 8;
    int mono = 8;
    int visible = 10;
    int capacity = 20;
    const char* version = "5.1.5";
};

// The engine settings of the test engines for these counts.
inline SynthConfig_t testEngineConfig(const EngineCounts& c) {
    return {.instrumentPrograms = c.instruments,
            .sendPrograms = c.sends,
            .programs = 128,
            .directoryCapacity = c.capacity,
            .visibleEntries = c.visible,
            .idStride = 100,
            .instruments = c.instruments,
            .voices = 4,
            .sendUnits = c.sends,
            .stereoOutputs = c.stereo,
            .monoOutputs = c.mono,
            .productName = "QDV",
            .acceptedIds = "QDVt QDVu ",
            .version = c.version,
            .prefPrefix = "QDVTest"};
}

// An engine that builds RecordingInstruments when it opens and records
// the hooks the framework calls.
class TestEngine : public Synth {
public:
    explicit TestEngine(const EngineCounts& c = EngineCounts(), audioMasterCallback host = &FakeHost::callback)
        : Synth(host, testEngineConfig(c)) {}
    ~TestEngine() override { closeShutdown(); }

    void open() override {
        if (openFlag)
            return;
        Synth::open();
        if (!openFlag)
            return;
        auto recording = [this](int voicesEach) {
            return [this, voicesEach](int i) {
                auto ins = std::make_unique<RecordingInstrument>();
                ins->create(this, i, voicesEach, false);
                return ins;
            };
        };
        fillSlots(ownIns, instruments, instrumentCount, recording(4));
        fillSlots(ownFx, sendInstruments, sendCount, recording(0));
        openFlag = getFlagInitialized();
    }

    RecordingInstrument* ins(int i) { return ownIns[i].get(); }

    // Lets a test hold back one instrument so the engine never gets ready.
    void dropInstrument(int i) { instruments[i] = nullptr; }
    void setInProcessForTest(bool on) { inProcess.store(on); }
    void validateNow() { validateOutputs(); }
    bool isLoading() const { return loading.load(); }
    // As if a host state or the start-up programs had been loaded.
    void markStateLoaded() { stateLoaded = true; }

    // Recorded hooks.
    int noteOn(int instrument, NoteC_c note, NoteC_c) override {
        notesOn.push_back({instrument, note.key, note.velocity, note.channel});
        return 0;
    }
    void noteOff(int instrument, NoteC_c note) override {
        notesOff.push_back({instrument, note.key, note.velocity, note.channel});
    }
    using Synth::AllNotesOff;
    void AllNotesOff(int instrument) override { allNotesOff.push_back(instrument); }
    void hardNoteOff(int instrument) override { hardOffs.push_back(instrument); }
    void setProgramCore(int p) override { programs.push_back(p); }
    void setInsPrg(int i, int p) override { insPrograms.push_back({i, p}); }
    void setInsBnk(int i, int b, bool viaMidi) override { insBanks.push_back({i, b, viaMidi ? 1 : 0}); }
    void nextPatchFile(int i, bool next) override { patchSteps.push_back({i, next ? 1 : 0}); }
    void PlaybackStarted() override {
        transport.push_back("start");
        Synth::PlaybackStarted();
    }
    void PlaybackStopped() override {
        transport.push_back("stop");
        Synth::PlaybackStopped();
    }
    void loadStartupPatches() override { ++startupLoads; }
    void sendParameterCC() override { ccAll++; }
    void sendParameterCC(int i, int v) override { ccOne.push_back({i, v}); }
    void processGuiHoldBufferCmd(HoldData_c record) override {
        guiRecords.push_back(record);
        Synth::processGuiHoldBufferCmd(record);
    }
    bool processGUICmd(int command, int instrument, int value, void* data) override {
        guiCommands.push_back({command, instrument, value});
        return Synth::processGUICmd(command, instrument, value, data);
    }

    struct NoteRec {
        int instrument, key, velocity, channel;
    };
    std::vector<NoteRec> notesOn, notesOff;
    std::vector<int> allNotesOff, hardOffs, programs;
    std::vector<std::vector<int>> insPrograms, insBanks, patchSteps, ccOne, guiCommands;
    std::vector<std::string> transport;
    std::vector<HoldData_c> guiRecords;
    int startupLoads = 0;
    int ccAll = 0;
    bool wants = true;
    // When at or above 0, the one key the instruments play; controller 3
    // moves it to its value, as a controller assignment may move a trigger.
    int onlyKey = -1;
    bool InstrumentWants(int, NoteC_c note) override { return wants && (onlyKey < 0 || note.key == onlyKey); }
    bool InstrumentMayWant(int, const KeySet_t& keys) override { return onlyKey < 0 || keys.has(onlyKey); }
    void processMidiCC(const uint8_t* bytes) override {
        if (bytes[1] == 3 && onlyKey >= 0)
            onlyKey = bytes[2];
        Synth::processMidiCC(bytes);
    }

private:
    std::unique_ptr<RecordingInstrument> ownIns[8];
    std::unique_ptr<RecordingInstrument> ownFx[4];
};

class RecordingEditor : public SynthEditor_i {
public:
    void setDirty(int id, bool) override { dirtyIds.push_back(id); }
    void setDirty() override { ++dirtyAll; }
    void setEditIns(int instrument) override { editIns.push_back(instrument); }
    void noteOn(bool, NoteC_c) override {}
    void allNotesOff() override {}
    void setFontColor(uint32_t rgba) override { fontColors.push_back(rgba); }
    void mouseUpAllControls() override { ++mouseUps; }
    void switchSetup() override { ++setups; }
    void showMore(bool more) override { shows.push_back(more); }
    bool onWheel(float value) override {
        wheels.push_back(value);
        return true;
    }

    std::vector<int> dirtyIds, editIns;
    std::vector<uint32_t> fontColors;
    std::vector<bool> shows;
    std::vector<float> wheels;
    int dirtyAll = 0, mouseUps = 0, setups = 0;
};

// Output channels of a block, prefilled with a marker value.
struct Block {
    Block(int channels, int frames, float fill = 0.5f)
        : data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), fill)) {
        for (auto& ch : data)
            pointers.push_back(ch.data());
    }
    float** outs() { return pointers.data(); }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

} // namespace synthtest
