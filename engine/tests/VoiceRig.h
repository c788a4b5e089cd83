#pragma once
// A small drum engine for the voice tests and the voice benchmark: the
// engine base with eight pads, the instrument parameter set, the sample
// memory, the wave tables, the voice work buffers and the shared control
// arrays, its voices created and their modules registered, read and routed
// as the drum engine's module graph does it. Each pad keeps what its voices
// put into the instrument buffer, block by block.

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/PolyNoteTable_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/WaveROM3M_c.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/VandrelTone_c.h"
#include "samples/WaveRAM2_c.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace voicetest {

constexpr float Rate = 44100.0f;
constexpr int Pads = 8;
constexpr int Block = Synth::MaxBlockSize;

// A pad that keeps the stereo sum of its voices, sub-block by sub-block.
class CapturingPad : public Instrument_c {
public:
    explicit CapturingPad(InBuffer2_c* insBuf) : Instrument_c(2), insBuf(insBuf) {}

    void render(int n) override {
        Instrument_c::render(n);
        rendered = true;
        if (!keep)
            return;
        const float* l = nullptr;
        const float* r = nullptr;
        if (insBuf->hasStereo()) {
            l = insBuf->getSlot(InBuffer2_c::slotOfChannel(0));
            r = insBuf->getSlot(InBuffer2_c::slotOfChannel(1));
        } else if (insBuf->hasMono()) {
            l = r = insBuf->getSlot(InBuffer2_c::slotOfChannel(0));
        }
        for (int i = 0; i < n; ++i) {
            left.push_back(l != nullptr ? l[i] : 0.0f);
            right.push_back(r != nullptr ? r[i] : 0.0f);
        }
    }
    // Counts the voices' 64-frame controller steps.
    void updateMIDICCValues() override {
        ++controllerSteps;
        Instrument_c::updateMIDICCValues();
    }
    void silence(int n) {
        if (keep) {
            left.insert(left.end(), static_cast<size_t>(n), 0.0f);
            right.insert(right.end(), static_cast<size_t>(n), 0.0f);
        }
    }

    InBuffer2_c* insBuf;
    bool keep = true;  // the benchmark keeps nothing
    bool rendered = false;
    int controllerSteps = 0;
    std::vector<float> left;
    std::vector<float> right;
};

class VoiceRig : public Synth {
public:
    // The sample memory is the rig's own, or one shared by several rigs (it
    // is the slowest part to make); a shared memory's pads lose their layers
    // for this rig, their other layer settings stay.
    explicit VoiceRig(int voiceCount = 4, WaveRAM2_c* sharedMemory = nullptr)
        : Synth(nullptr, {.instrumentPrograms = Pads,
                          .sendPrograms = 0,
                          .programs = 128,
                          .directoryCapacity = 20,
                          .visibleEntries = 10,
                          .idStride = 100,
                          .instruments = Pads,
                          .voices = voiceCount,
                          .sendUnits = 0,
                          .stereoOutputs = 1,
                          .monoOutputs = 0,
                          .productName = "QDV",
                          .acceptedIds = "QDVt ",
                          .version = "1.0",
                          .prefPrefix = "QDVVoiceTest"}),
          tones(std::make_unique<VandrelTone_c[]>(static_cast<size_t>(voiceCount))), count(voiceCount) {
        if (sharedMemory == nullptr) {
            ownMemory = std::make_unique<WaveRAM2_c>();
            memory = ownMemory.get();
        } else {
            memory = sharedMemory;
            for (int pad = 0; pad < Pads; ++pad)
                memory->freeAllSamples(pad);
        }
        open();
        const float* silent = Synth::NullBuffer;
        dsFilBuf.create("DS FilBuf", Block, 1, silent, true, false);
        dsOutBuf.create("DS OutBuf", Block, 1, silent, true, false);
        filBuf.create("FilBuf", Block, 2, silent, true, false);
        panBuf.create("PanBuf", Block, 2, silent, true, false);
        insBuf.create("InsBuf", Block, 2, silent, false, true);

        for (int i = 0; i < Pads; ++i) {
            pads.push_back(std::make_unique<CapturingPad>(&insBuf));
            pads.back()->create(this, i, voiceCount, true);
            instruments[i] = pads.back().get();
        }
        registry.registerFirstModul(&insSetRecord, &insSet, 0, 1, ModuleRegistry_c::PerInstrument);
        memory->setFlagSingleKeyZone(true);
        memory->setFlagRunningSum(false);
        memory->setSampleRate(Rate);
        registry.registerFirstModul(&tableRecord, &wavetables, 0, 1, ModuleRegistry_c::PerInstrument);

        VandrelVoiceWiring_t wiring;
        wiring.engine = this;
        wiring.set = &insSet;
        wiring.sampleMemory = memory;
        wiring.wavetables = &wavetables;
        wiring.dsFilBuf = &dsFilBuf;
        wiring.dsOutBuf = &dsOutBuf;
        wiring.drumSynthLevels = &levels;
        for (int k = 0; k < VandrelTone_c::ControlArrayCount; ++k)
            wiring.controlArrays[k] = control[k];
        for (int v = 0; v < voiceCount; ++v) {
            tones[v].create(wiring, v);
            voices[v] = &tones[v];
        }
        entries = registerVoiceModules(registry, tones.get(), voiceCount);
        registerReaders();
        registerRoutes();

        setSampleRate(Rate);
        wavetables.create(true);
        for (int i = 0; i < Pads; ++i) {
            tones[0].diroRaver.makeSure(i);
            tones[0].diroRaver.postprocessParaChange(i, -1);
        }
    }

    ~VoiceRig() override {
        ParaSet_c* shared = insSet.getParaSet();
        closeShutdown();
        delete shared;  // made by the set's first registration, owned by the engine
    }

    VandrelTone_c& voice(int v) { return tones[v]; }
    CapturingPad& pad(int i) { return *pads[i]; }
    int voiceCount() const { return count; }

    // A parameter of the instrument set of pad i.
    void setIns(int i, int parameter, int value) { insSet.setParaVal(i, parameter, value); }
    // A parameter of a voice module of pad i (the modules of all voices
    // share one set); the modules serving the pad recompute.
    void setModule(Part_c& part, int i, int parameter, int value) {
        part.setParaVal(i, parameter, value);
        cachePara(CacheParameter, i, &part, parameter);
    }
    // A pad's humanising off, so that its values are exact.
    void exact(int i) { setIns(i, VandrelGloIns_c::pHumanOnOff, 0); }

    void play(int i, int key, int velocity) { pads[i]->noteOn(NoteC_c(key, velocity, 0)); }
    void release(int i, int key) { pads[i]->noteOff(NoteC_c(key, 0, 0)); }
    // The first voice sounding for pad i, or null.
    VandrelTone_c* voiceOf(int i) {
        int note = -1;
        const int v = getNoteTable()->getFirstActiveNote(i, &note);
        return v >= 0 && v < count ? &tones[v] : nullptr;
    }

    // The number of voices sounding for pad i.
    int activeVoices(int i) {
        int note = -1;
        int n = 0;
        for (int v = getNoteTable()->getFirstActiveNote(i, &note); v >= 0; v = getNoteTable()->getNextActiveNote(i, &note))
            ++n;
        return n;
    }

    // Renders every pad for `frames` frames in blocks of at most `block`.
    void run(int frames, int block = Block) {
        for (int done = 0; done < frames;) {
            const int n = std::min({block, frames - done, Block});
            for (auto& p : pads) {
                p->rendered = false;
                p->renderAll(n);
                if (!p->rendered)
                    p->silence(n);
            }
            done += n;
        }
    }
    // Room for `frames` more captured frames per pad, so that capturing
    // allocates nothing while the voices render.
    void reserveCapture(int frames) {
        for (auto& p : pads) {
            p->left.reserve(p->left.size() + static_cast<size_t>(frames));
            p->right.reserve(p->right.size() + static_cast<size_t>(frames));
        }
    }
    void clearCapture() {
        for (auto& p : pads) {
            p->left.clear();
            p->right.clear();
        }
    }

    VandrelGloIns_c insSet;
    std::unique_ptr<WaveRAM2_c> ownMemory;
    WaveRAM2_c* memory = nullptr;
    WaveROM3M_c wavetables{Pads};
    DrumSynthLevels_s levels;
    InBuffer2_c dsFilBuf;
    InBuffer2_c dsOutBuf;
    InBuffer2_c filBuf;
    InBuffer2_c panBuf;
    InBuffer2_c insBuf;
    float control[VandrelTone_c::ControlArrayCount][VandrelTone_c::MaxControlSteps] = {};
    std::unique_ptr<VandrelTone_c[]> tones;
    std::vector<std::unique_ptr<CapturingPad>> pads;
    VandrelVoiceEntries_t entries;
    int insSetRecord = -1;
    int tableRecord = -1;
    int count;

private:
    // Which buffer each voice module reads.
    void registerReaders() {
        const VandrelVoiceEntries_t& e = entries;
        registry.registerBuffer(e.panner, &panBuf, false, -1);
        registry.registerBuffer(e.filter, &filBuf, false, -1);
        registry.registerBuffer(e.drive, &filBuf, false, -1);
        registry.registerBuffer(e.crusher, &filBuf, false, -1);
        registry.registerBuffer(e.diroFilter, &dsFilBuf, false, -1);
        registry.registerBuffer(e.diroRaver, &dsOutBuf, false, -1);
        registry.registerBuffer(e.hum, &panBuf, false, -1);
        registry.registerBuffer(-1, &insBuf, false, -1);
    }
    // Which buffer each voice module writes: generators, crusher and drive
    // into "FilBuf", filter and hum stage into "PanBuf", the pan stage into
    // the instrument buffer.
    void registerRoutes() {
        const VandrelVoiceEntries_t& e = entries;
        auto route = [this](const char* name, int record, InBuffer2_c* out) {
            registry.registerRoute(name, record, out, nullptr, nullptr, -1, -1);
        };
        route("GenSam", e.sampler, &filBuf);
        route("Filter S", e.filter, &panBuf);
        route("PhaHum S", e.hum, &panBuf);
        route("Dist S", e.drive, &filBuf);
        route("Crush S", e.crusher, &filBuf);
        route("GenKick0", e.kick1, &filBuf);
        route("GenKick1", e.kick2, &filBuf);
        route("GenSnare0", e.snare1, &filBuf);
        route("GenSnare1", e.snare2, &filBuf);
        route("GenTom", e.tom, &filBuf);
        route("GenOHH", e.openHat, &filBuf);
        route("GenCHH", e.closedHat, &filBuf);
        route("GenRide1", e.ride, &filBuf);
        route("GenClapw1", e.claps, &filBuf);
        route("GenPlop1", e.plop, &filBuf);
        route("GenCym2", e.cymbal2, &filBuf);
        route("DrumSynth", e.diroRaver, &filBuf);
        route("Panner", e.panner, &insBuf);
        route("DS Fil", e.diroFilter, &dsOutBuf);
    }
};

} // namespace voicetest
