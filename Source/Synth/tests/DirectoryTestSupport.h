#pragma once
// An engine with a small parameter directory for the directory tests: four
// instruments, 10 visible entries of 20, 100 entries per host block, and one
// per-instrument module of 8 number parameters (values 0..1000) whose four
// instances serve instruments 0..3.

#include "Source/Synth/tests/ModuleTestSupport.h"
#include "base/OsLib_c.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace dirtest {

// Entry ids of the test directory.
enum : int {
    kPadValue = 0,    // parameter 1 of the edited instrument
    kFixed2 = 1,      // parameter 2 of instrument 2
    kLayer = 2,       // parameter 3 of the edited instrument: selects a layer
    kLayered = 3,     // parameter 4 + layer of the edited instrument
    kReadOnly = 4,    // parameter 5, read-only
    kCopyA = 5,       // parameter 6 of the edited instrument
    kCopyB = 6,       // parameter 7 of the edited instrument
    kEditInsGlo = 7,  // "Edit Ins" of the engine-global part
    kNameless = 8,    // an entry with an empty name
    kLastVisible = 9, // the global display's control
    kSolo = 10,       // "Solo" of the per-instrument global part (hidden)
    kHidden = 11,     // parameter 1 of the edited instrument (hidden)
    kSkipped = 12,    // inside the skip range
    kUnset = 13,      // never filled: invalid
    kPreset = 14,     // the preset-change signal
};

constexpr int kStride = 100;
constexpr int kVisible = 10;
constexpr int kCapacity = 20;

// The pad module: "Version" and seven numbers 0..1000. It counts how often
// two threads were inside its recomputation at once.
class PadModule : public modtest::NumberModule {
public:
    PadModule() : NumberModule(modtest::fourCC("PADS"), 8) {}
    void cachePara(CacheReason_t reason, int set, int parameter) override {
        if (inside.fetch_add(1) != 0)
            overlaps.fetch_add(1);
        std::this_thread::yield();
        NumberModule::cachePara(reason, set, parameter);
        inside.fetch_sub(1);
    }
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
};

class DirEngine : public modtest::ModEngine {
public:
    DirEngine() : pads(4) {}

    // Opens the engine, registers the module and fills the directory.
    void openWithDirectory() {
        open();
        registerModule(pads, 5);
        for (int s = 0; s < 4; ++s)
            pads[s].serve(s);
        EPASTable_c& t = getEPASTable();
        t.getEntry(kPadValue)->set(kPadValue, "Pad Value", true, -1, 0, &pads[0], 1, false, 3, counted());
        t.getEntry(kFixed2)->set(kFixed2, "Fixed 2", true, 2, 0, &pads[0], 2, false);
        t.getEntry(kLayer)->set(kLayer, "Layer", false, -1, 0, &pads[0], 3, false);
        t.getEntry(kLayered)->set(kLayered, "Layered", true, -1, 1, &pads[0], 4, false);
        t.getEntry(kReadOnly)->set(kReadOnly, "Read Only", true, -1, 0, &pads[0], 5, true);
        t.getEntry(kCopyA)->set(kCopyA, "Copy A", true, -1, 0, &pads[0], 6, false, -1, counted());
        t.getEntry(kCopyB)->set(kCopyB, "Copy B", true, -1, 0, &pads[0], 7, false, -1, counted());
        t.getEntry(kEditInsGlo)->set(kEditInsGlo, "Edit Ins", false, 1000, 0, &getSynGlo(), SynGlo_c::pEditIns,
                                     false);
        t.getEntry(kNameless)->set(kNameless, "", true, -1, 0, &pads[0], 1, false);
        t.getEntry(kLastVisible)->set(kLastVisible, "Last Visible", false, -1, 0, &getSynGloIns(), 16, false);
        t.getEntry(kSolo)->set(kSolo, "Solo", false, -1, 0, &getSynGloIns(), SynGloIns_c::pSolo, false);
        t.getEntry(kHidden)->set(kHidden, "Hidden", true, -1, 0, &pads[0], 1, false);
        t.getEntry(kSkipped)->set(kSkipped, "Skipped", true, -1, 0, &pads[0], 1, false);
        t.getEntry(kPreset)->set(kPreset, "Preset", false, -1, 0, &pads[0], 1, false);
        t.setSelector(1, kLayer, 1);
        t.skipLow = kSkipped;
        t.skipHigh = kSkipped + 1;
        t.presetChangeId = kPreset;
    }

    int value(int set, int parameter) { return pads[0].getParaVal(set, parameter); }
    void setValue(int set, int parameter, int v) { pads[0].getParaSet()->setParaVal(set, parameter, v); }

    // Makes the calling thread the engine's audio thread.
    void becomeAudioThread() { audioThreadId.store(OsLib_c::getCurrentThreadID()); }
    void setSamplesRendered(uint32_t n) { sampleCounter.store(n); }
    std::atomic<int64_t>& guiBusyCounter() { return guiBusy; }

    void tellUserSafe(const char* title, const char* text) override { told.push_back({title, text}); }
    void tellUserAbout(const MessageBox_t& box) override { told.push_back({box.heading, box.text}); }
    int importPatch(int instrument, const Tool::Disk::Path_c& path) override {
        imports.push_back({instrument, path});
        return importResult;
    }
    bool exportPatch(int instrument, const Tool::Disk::Path_c& path) override {
        exports.push_back({instrument, path});
        return exportResult;
    }

    // The callback the entries above carry: records (id, parameter).
    void onChange(int id, Part_c*, int parameter) {
        if (recordCalls)
            calls.push_back({id, parameter});
    }
    static EPASCallback_t counted() { return static_cast<EPASCallback_t>(&DirEngine::onChange); }

    struct Call {
        int id, parameter;
        bool operator==(const Call& o) const { return id == o.id && parameter == o.parameter; }
    };
    struct Told {
        std::string title, text;
    };
    struct PathCall {
        int instrument;
        std::string path;
    };
    std::vector<PadModule> pads;
    std::vector<Call> calls;
    std::vector<Told> told;
    std::vector<PathCall> imports, exports;
    bool exportResult = true;
    int importResult = 0;
    bool recordCalls = true;  // off for tests that write from several threads
};

} // namespace dirtest
