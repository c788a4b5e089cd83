#pragma once
// A drum engine as a host sets it up, for tests: made on the heap with a
// quiet host callback (it allocates nothing, so allocation checks of the
// audio path count only the engine's own), opened, at 44.1 kHz in blocks of
// 256 frames, resumed; a scripted responder answers every message box and
// records it. Blocks render into the rig's own host channels.
//
//     EngineRig rig;                       // QDV-VST layout
//     rig.noteOn(0, 35, 100);              // MIDI channel 1, key 35
//     rig.render();
//     float peak = rig.peak(0);

#include "Source/Synth/tests/HostEvents.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "base/ScriptedResponder_c.h"
#include "engine/VandrelEditor_i.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// An editor that only records what the engine asks of it: counts, the ids
// it is asked to redraw, and every call of the drum engine's own editor
// interface as a line of text ("updatePadLibrarian 5 0").
class RecordingEditor : public VandrelEditor_i {
public:
    int contentScans = 0;
    int dirtyMarks = 0;
    int fullRedraws = 0;
    int editInsChanges = 0;
    int lastEditIns = -1;
    bool sampleLoadingDuringScan = true;
    bool libraryScanFlagDuringScan = false;
    Vandrel_c* engine = nullptr;
    std::vector<int> dirtyIds;
    std::vector<std::string> calls;
    // What the pad sample browser has selected (getSelectedPSD), and the
    // engine's editor-work count when the selection was last read.
    std::vector<Tool::Disk::Path_c> padBrowserSelection;
    std::vector<Tool::Disk::Path_c> loopBrowserSelection;
    // Pad and kit loads import through the engine, as the librarians do;
    // the sample memory's search folders at the last load.
    bool importThroughEngine = false;
    std::vector<Tool::Disk::Path_c> searchPathsAtLoad;
    int64_t busyWhenSelectionRead = -1;

    // Redraws come from the audio thread too: the list is made once, so
    // recording them allocates nothing there.
    RecordingEditor() { dirtyIds.reserve(1 << 16); }

    void contentScan() override {
        ++contentScans;
        if (engine != nullptr) {
            sampleLoadingDuringScan = engine->getSampleMemory().getFlagLoadEnabled();
            libraryScanFlagDuringScan = engine->loadFlags().libraryScan;
        }
    }
    void setDirty(int id, bool) override {
        ++dirtyMarks;
        if (dirtyIds.size() < dirtyIds.capacity())
            dirtyIds.push_back(id);
    }
    void setDirty() override {
        ++dirtyMarks;
        ++fullRedraws;
    }
    void setEditIns(int instrument) override {
        ++editInsChanges;
        lastEditIns = instrument;
    }
    void noteOn(bool, NoteC_c) override {}
    void allNotesOff() override {}
    void setFontColor(uint32_t) override {}
    void mouseUpAllControls() override {}
    void switchSetup() override {}
    void showMore(bool) override {}
    bool onWheel(float) override { return false; }

    void updatePadLibrarian(int pad, bool sampleBrowser) override { record("updatePadLibrarian", pad, sampleBrowser); }
    void updateLoopLibrarian(int loop, bool sampleBrowser) override {
        record("updateLoopLibrarian", loop, sampleBrowser);
    }
    void updateLoopHelpersLinks(int loop) override { record("updateLoopHelpersLinks", loop); }
    void updatePerfSet() override { record("updatePerfSet"); }
    void markSampleDropArea(int row, bool marked) override { record("markSampleDropArea", row, marked); }
    void hideLoopSampleBrowser() override { record("hideLoopSampleBrowser"); }
    void invalidateFrame() override { record("invalidateFrame"); }

    void loadPad(int pad, const Tool::Disk::Path_c& file) override {
        record("loadPad", pad, file);
        noteSearchPaths();
        if (importThroughEngine && engine != nullptr)
            engine->importPatch(pad, file);
    }
    void loadKit(const Tool::Disk::Path_c& file) override {
        record("loadKit", file);
        noteSearchPaths();
        if (importThroughEngine && engine != nullptr)
            engine->importKit(file);
    }
    void savePad(int pad, const Tool::Disk::Path_c& file) override { record("savePad", pad, file); }
    void saveKit(const Tool::Disk::Path_c& file) override { record("saveKit", file); }
    void loadLoop(int loop, const Tool::Disk::Path_c& file) override {
        record("loadLoop", loop, file);
        if (importThroughEngine && engine != nullptr)
            engine->importLoop(loop, file.isAbsolute() ? file : engine->getLoopFolder() / file);
    }
    void saveLoop(int loop, const Tool::Disk::Path_c& file) override { record("saveLoop", loop, file); }
    void dropLoadPad(int pad) override { record("dropLoadPad", pad); }
    void performPadSearch(int pad, bool reset) override { record("performPadSearch", pad, reset); }
    void resetPadSearch(int pad) override { record("resetPadSearch", pad); }
    void performLoopSearch(int loop, bool reset) override { record("performLoopSearch", loop, reset); }
    void resetLoopSearch(int loop) override { record("resetLoopSearch", loop); }
    void performKitSearch() override { record("performKitSearch"); }
    void resetKitSearch() override { record("resetKitSearch"); }
    void performMidiSearch() override { record("performMidiSearch"); }
    void resetMidiSearch() override { record("resetMidiSearch"); }
    void loadNeighbourKit(const Tool::Disk::Path_c& name, bool next) override {
        record("loadNeighbourKit", name + (next ? " next" : " previous"));
    }
    void loadNeighbourMidi(const Tool::Disk::Path_c& file, bool next) override {
        record("loadNeighbourMidi", file + (next ? " next" : " previous"));
    }
    void closeLibrarian(int state) override { record("closeLibrarian", state); }
    void showPadSampleBrowser(int instrument, bool show) override { record("showPadSampleBrowser", instrument, show); }
    void showLoopSampleBrowser(int loop, bool show) override { record("showLoopSampleBrowser", loop, show); }
    std::vector<Tool::Disk::Path_c> getSelectedPSD() override {
        if (engine != nullptr)
            busyWhenSelectionRead = engine->getGuiBusy();
        return padBrowserSelection;
    }
    std::vector<Tool::Disk::Path_c> getSelectedLSD() override { return loopBrowserSelection; }
    void gotoParentPSD() override { record("gotoParentPSD"); }
    void gotoParentLSD() override { record("gotoParentLSD"); }
    void addMultipleToPerfSet() override { record("addMultipleToPerfSet"); }
    void addSingleToPerfSet(bool advance) override { record("addSingleToPerfSet", advance); }
    void clearPerfSetAll() override { record("clearPerfSetAll"); }
    void clearPerfSet() override { record("clearPerfSet"); }
    void updateSamplePaths() override { record("updateSamplePaths"); }
    void updateExternalEditor() override { record("updateExternalEditor"); }
    void goToQuickDir(bool pad) override { record("goToQuickDir", pad); }

    // Forgets what was recorded so far.
    void clear() {
        dirtyIds.clear();
        calls.clear();
        dirtyMarks = fullRedraws = 0;
    }
    bool wasDirty(int id) const { return std::find(dirtyIds.begin(), dirtyIds.end(), id) != dirtyIds.end(); }

private:
    void noteSearchPaths() {
        if (engine != nullptr)
            searchPathsAtLoad = engine->getSampleMemory().getSearchPaths();
    }
    void record(const char* what) { calls.emplace_back(what); }
    void record(const char* what, int a) { calls.push_back(std::string(what) + " " + std::to_string(a)); }
    void record(const char* what, int a, int b) {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void record(const char* what, const std::string& text) { calls.push_back(std::string(what) + " " + text); }
    void record(const char* what, int a, const std::string& text) {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + text);
    }
};

// One MIDI message handed to the engine as a host hands it over, `delta`
// frames into the next block.
inline void sendMidi(Vandrel_c& engine, int status, int data1, int data2, int delta = 0) {
    qdvtest::EventList list;
    list.add(qdvtest::midiEvent(delta, uint8_t(status), uint8_t(data1), uint8_t(data2)));
    engine.processEvents(list.get());
}

struct EngineRig {
    static constexpr float Rate = 44100.0f;
    static constexpr int Block = 256;

    ScriptedResponder_c responder;
    ScopedResponder_c useResponder{responder};
    std::unique_ptr<Vandrel_c> engine;
    int channelCount = 0;
    int blockCapacity = 0;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    // editor: attached before open (null: none). opened false leaves the
    // engine constructed only. host: the host callback the engine calls.
    explicit EngineRig(VandrelLayout_t layout = VandrelLayoutVST, RecordingEditor* editor = nullptr,
                       bool opened = true, int hostBlock = Block, audioMasterCallback host = &plugintest::quietHost) {
        engine = std::make_unique<Vandrel_c>(host, layout);
        if (editor != nullptr) {
            editor->engine = engine.get();
            engine->setVandrelEditor(editor);
        }
        channelCount = 2 * layout.stereo + layout.mono;
        makeChannels(hostBlock);
        if (!opened)
            return;
        engine->open();
        engine->setSampleRate(Rate);
        engine->setBlockSize(hostBlock);
        engine->resume();
    }
    ~EngineRig() {
        if (engine) {
            engine->close();
            engine.reset();
        }
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Host channels of `frames` frames each (new memory: the engine sees
    // moved channel pointers).
    void makeChannels(int frames) {
        blockCapacity = frames;
        channels.assign(static_cast<size_t>(channelCount), std::vector<float>(static_cast<size_t>(frames), 0.0f));
        pointers.resize(static_cast<size_t>(channelCount));
        for (int c = 0; c < channelCount; ++c)
            pointers[static_cast<size_t>(c)] = channels[static_cast<size_t>(c)].data();
    }

    // One host block.
    void render(int frames = Block) { engine->processReplacing(nullptr, pointers.data(), frames); }

    // A MIDI note-on or note-off queued for the next block (channel 0..15).
    void noteOn(int channel, int key, int velocity, int delta = 0) { midi(0x90 | channel, key, velocity, delta); }
    void noteOff(int channel, int key, int delta = 0) { midi(0x80 | channel, key, 0, delta); }
    void midi(int status, int data1, int data2, int delta = 0) { sendMidi(*engine, status, data1, data2, delta); }

    // The largest magnitude of a host channel over the first `frames`
    // frames of the last block (the quiet floor of cleared channels is
    // 1e-7).
    float peak(int channel, int frames = Block) const {
        float p = 0.0f;
        const auto& c = channels[static_cast<size_t>(channel)];
        for (int i = 0; i < std::min(frames, static_cast<int>(c.size())); ++i)
            p = std::max(p, std::fabs(c[static_cast<size_t>(i)]));
        return p;
    }
    float sample(int channel, int frame) const {
        return channels[static_cast<size_t>(channel)][static_cast<size_t>(frame)];
    }
};

} // namespace enginetest
