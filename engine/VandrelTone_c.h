#pragma once
// One sounding voice of the drum engine. The engine owns 64 of them, shared
// by all instruments. At note start a voice chooses one of 13 generators by
// the instrument's "Gen 0 Type" (the sample player, eleven drum models or
// the Diro Raver), works out the note's pitch, level, pan, cutoff and
// resonance with humanising and the instrument's modulation matrix, and
// restarts its envelopes. While it sounds it steps its six modulators and
// the continuous matrix routes once per 8 frames, writes its control
// arrays, and runs generator, crusher, drive, filter, hum stage and pan
// stage into the instrument buffer; inside its instrument's voice group the
// last three run with the other voices' (VandrelVoiceGroup_c).
//
// Units: pitch in units of four octaves (1.0 = 48 semitones), cutoff and
// resonance as the filter's normalised 0..1 control values, pan -1..1,
// amplitude as a linear gain.
//
// Threads: everything after create runs on the audio thread; nothing is
// allocated or locked there. Random draws come from the voice's own
// generator, never from the C library's random(), which takes a lock.

#include "Source/Synth/SynthTone_c.h"
#include "dsp/Crush_c.h"
#include "dsp/DistSimp2_c.h"
#include "dsp/EnvAHDSR_c.h"
#include "dsp/EnvDAD_c.h"
#include "dsp/EnvPTPT_c.h"
#include "dsp/FilterSV3_c.h"
#include "dsp/FilterXM_c.h"
#include "dsp/GenDrumSynth_c.h"
#include "dsp/HatOpen1_c.h"
#include "dsp/Kick1_c.h"
#include "dsp/LFOSimp_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/Plop_c.h"
#include "dsp/Ride1_c.h"
#include "dsp/SamQD_c.h"
#include "dsp/Snare2_c.h"
#include "dsp/TqClaps_c.h"
#include "dsp/TqCymbal_c.h"
#include "dsp/TqKick_c.h"
#include "dsp/TqSnare_c.h"
#include "dsp/TqToms_c.h"
#include "engine/VandrelVoiceGroup_c.h"

#include <cstdint>

class InBuffer2_c;
class ModuleRegistry_c;
class Synth;
class VandrelGloIns_c;
class VandrelVoiceGroup_c;
class WaveRAM2_c;
class WaveROM3M_c;

// What the engine hands each voice.
struct VandrelVoiceWiring_t {
    Synth* engine = nullptr;
    VandrelGloIns_c* set = nullptr;      // the instrument parameter set (matrix, level, generator choice)
    WaveRAM2_c* sampleMemory = nullptr;  // the layers the sampler plays
    WaveROM3M_c* wavetables = nullptr;   // the Diro Raver's tables
    InBuffer2_c* dsFilBuf = nullptr;     // "DS FilBuf": the Diro Raver's noise
    InBuffer2_c* dsOutBuf = nullptr;     // "DS OutBuf": the Diro Raver's filtered noise
    // The engine's raw noise tables. The Diro Raver keeps its noise levels in
    // drumSynthLevels, which replaces both; they are carried for engines
    // that hold them apart and are not read by the voice.
    float* noiseQCache = nullptr;
    float* noiseGainTable = nullptr;
    DrumSynthLevels_s* drumSynthLevels = nullptr;  // the Diro Raver's per-instrument noise levels
    // Control arrays of VandrelTone_c::MaxControlSteps floats, one per
    // control step. The voice writes pitch, cutoff, resonance and amplitude
    // (index VandrelTone_c::ControlArray_t) into arrays of its own, so that
    // its filter and pan stage can render after the other voices; the other
    // two arrays are the engine's.
    float* controlArrays[6] = {};
    // Where the instrument's voices render their later stages together; null:
    // every voice renders its whole chain at once.
    VandrelVoiceGroup_c* voiceGroup = nullptr;
};

class VandrelTone_c : public SynthTone_c {
public:
    static constexpr int FramesPerStep = 8;
    static constexpr int ControlArrayCount = 6;
    // Steps the control arrays hold: 32 for the largest render step of 256
    // frames, and room for a block that overshoots.
    static constexpr int MaxControlSteps = 34;
    // A filter that rings on by itself after the generator has finished
    // ("LP2+" whose damping has fallen below zero never falls silent) keeps
    // the voice at most this long; then its output fades to 0 over
    // RingFadeSteps control steps and the voice ends on the silence. A ring
    // that dies away within it ends the voice as before.
    static constexpr float RingLimitSeconds = 10.0f;
    static constexpr int RingFadeSteps = 32;
    enum ControlArray_t : int { CtlPitch = 0, CtlCutoff = 1, CtlResonance = 2, CtlAmplitude = 3 };
    // The control arrays the voice writes, and holds as its own.
    static constexpr int VoiceControlArrays = CtlAmplitude + 1;
    // The modulators the voice steps, in the order it steps them.
    enum Modulator_t : int { ModPitchEnv = 0, ModFilterEnv, ModAmpEnv, ModLFO1, ModLFO2, ModLFO3, ModulatorCount };
    static constexpr int LFOCount = 3;
    static constexpr int GeneratorCount = 13;
    static constexpr int MatrixRows = 12;
    // The overshoot of the control clock (frames) at which the modulators
    // step back one step.
    static constexpr int OvershootLimit = FramesPerStep + 1;

    // Numbers of the modules in the voice's part group; the group starts and
    // stops them in this order. The Diro Raver's envelopes and filter (24 to
    // 26) are parts of the generator, which starts and stops them itself.
    enum PartNumber_t : int {
        PartPitchEnv = 0,
        PartFilterEnv = 1,
        PartAmpEnv = 2,
        PartSampler = 3,
        PartPanner = 4,
        PartFilter = 5,
        PartHum = 6,
        PartDrive = 7,
        PartCrusher = 8,
        PartLFO1 = 9,
        PartKick1 = 12,
        PartDiroRaver = 23,
        PartDadEnv1 = 24,
        PartDadEnv2 = 25,
        PartDiroFilter = 26,
    };

    VandrelTone_c();
    ~VandrelTone_c() override = default;

    // Binds the voice to the engine and creates its modules: nothing without
    // an engine or a parameter set. Called once per voice before the voice
    // modules are registered.
    void create(const VandrelVoiceWiring_t& wiring, int index);
    using Tone_c::create;

    // Note start: generator choice, note-start values, matrix lists,
    // envelopes. The third argument is not used; the fourth is handed on to
    // the modules.
    using Tone_c::prepProc;
    void prepProc(int instrument, NoteC_c note, bool unused, bool flag) override;
    void prefetchNoteStart() const override;
    // One block; true when the voice has finished.
    bool render(int frames) override;
    // Whether render leaves the voice's later stages in its instrument's
    // voice group when the group is open for the instrument (a voice
    // without an instrument renders nothing at all).
    bool rendersInGroup() {
        return instrument == nullptr ||
               (voiceGroup != nullptr &&
                (groupBound || (filter.getInBuf() != nullptr && filter.getOutBuf(true) != nullptr)));
    }

    // The steps of a block: modulators and control arrays, then the audio
    // chain (true: the generator has finished).
    void renderMod(int frames);
    void rampMod(int steps);
    // `filterDecides`: the generator has finished and the filter's output
    // decides whether the voice ends.
    bool renderGen(int frames, bool& filterDecides);
    // The audio chain when the voice renders in its instrument's voice
    // group: generator, crusher and drive at once; filter, hum and pan stage
    // are left in `slot` for the group. True: the voice has finished;
    // `filterDecides`: the generator has finished and the filter's output
    // decides whether the voice ends.
    bool renderGenGrouped(int frames, VandrelVoiceGroup_c& group, VandrelVoiceGroup_c::Slot_t& slot,
                          bool& filterDecides);
    // Whether the voice can take the voice pass of its group (VoicePass):
    // its pan stage can, and so its hum stage (a sample voice whose player
    // writes straight into its pan stage's input, with no crusher, drive
    // or filter, leaves its player to the pass too). A voice without an
    // instrument renders nothing and stands in no one's way.
    bool fitsVoicePass();
    // For a voice that left its player to the voice pass, which did not
    // take it after all: the player renders into the slot as renderGenGrouped
    // would have, and the slot notes whether the voice has ended.
    void renderPassFallback(VandrelVoiceGroup_c& group, VandrelVoiceGroup_c::Slot_t& slot, int frames);
    // The note-start values: humanising, random sources, amounts, pitch,
    // level, pan, cutoff, resonance and the note-start routes.
    void modulateOTO();

    // ---- Note state, read by the engine and by tests ----
    int getGenerator() const { return generator; }
    bool isDrumModel() const { return drumModel; }
    Generator_c* getGeneratorPart() const { return generators[generator]; }
    // The note-start values and their continuous copies.
    struct NoteValues_t {
        float pitch = 0.0f;
        float amplitude = 0.0f;
        float cutoff = 0.0f;
        float resonance = 0.0f;
        float pan = 0.0f;
    };
    const NoteValues_t& getNoteValues() const { return noteValues; }
    const NoteValues_t& getContinuousValues() const { return continuous; }
    // Humanising results of the note.
    struct Humanising_t {
        float amplitudeFactor = 1.0f;
        float pitchOffset = 0.0f;
        float cutoffOffset = 0.0f;
        float resonanceOffset = 0.0f;
    };
    const Humanising_t& getHumanising() const { return human; }
    float getRandomUnipolar() const { return randomUnipolar; }
    float getRandomBipolar() const { return randomBipolar; }
    float getModulatorValue(int m) const { return modValue[clampModulator(m)]; }
    float getModulatorIncrement(int m) const { return modIncrement[clampModulator(m)]; }
    int getModulatorSteps(int m) const { return modSteps[clampModulator(m)]; }
    int getOvershoot() const { return overshoot; }
    int getControlStep() const { return controlStep; }
    float getSmoothedCutoff() const { return smoothedCutoff; }
    float getFilterEnvAmount() const { return filterEnvAmount; }
    // The source values the voice keeps for the matrix (index = "Mod.Source").
    float getSourceValue(int source) const;
    // Whether the hum stage ran in the last block.
    bool humRan() const { return humRunning; }
    float* getControlArray(int k) const { return k >= 0 && k < ControlArrayCount ? controlArrays[k] : nullptr; }

    // ---- The voice's modules, in declaration order ----
    LFOSimp_c lfo[LFOCount];
    EnvPTPT_c pitchEnv;
    EnvAHDSR_c filterEnv;
    EnvAHDSR_c ampEnv;
    SamQD_c sampler;
    TqKick_c kick1;        // "Kick 1"
    Kick1_c kick2;         // "Kick 2"
    TqSnare_c snare1;      // "Snare 1"
    Snare2_c snare2;       // "Snare 2"
    TqToms_c tom;          // "Tom"
    HatOpen1_c openHat;    // "Open Hat"
    HatOpen1_c closedHat;  // "Closed Hat"
    Ride1_c ride;          // "Ride Cymb."
    TqCymbal_c cymbal2;    // "Cymbal 2"
    TqClaps_c claps;       // "Claps"
    Plop_c plop;           // "Plop"
    GenDrumSynth_c diroRaver;  // "Diro Raver"
    EnvDAD_c dadEnv1;
    EnvDAD_c dadEnv2;
    FilterXM_c diroFilter;
    DistSimp2_c drive;
    Crush_c crusher;
    FilterSV3_c filter;
    PhaHum_c hum;
    PanVol_c panner;

private:
    // The voice's own lock-free random generator (splitmix64), seeded per
    // voice; draws lie in [0, 1) in steps of 2^-24.
    class Random_t {
    public:
        void seed(uint64_t s) { state = s; }
        float draw();

    private:
        uint64_t state = 0;
    };

    // Tone_c: the modules at a note start, without the generators known to
    // be out of use.
    void startParts(int set, const Note_c& note, bool first, bool second) override;
    // Bit i for the sub-part at index i unless it is a generator known to be
    // out of use (whether the part exists is asked part by part).
    uint32_t partsMayBeInUse() const;
    static int clampModulator(int m) { return m < 0 ? 0 : (m >= ModulatorCount ? ModulatorCount - 1 : m); }
    // The instrument's controller values: taken at the note start, and at
    // block start for a note whose block or step routes may read them.
    void takeControllers();
    // Steps every modulator back by one control step.
    void stepBack();
    // The one control step of a piece no longer than a step, for a voice
    // without step routes whose filter reads the arrays: what renderMod's
    // walk of that step does.
    void stepOnce();
    // Writes the control arrays at step i: the continuous values with the
    // pitch envelope, the smoothed cutoff and the filter envelope's sweep,
    // and the level envelope.
    void writeStep(int i, const NoteValues_t& values, float pitch, float cutoff, float sweep, float amp);
    // The modulator at index m (Modulator_t).
    Modulator_c& modulator(int m);
    // The settings of the audio chain for this block.
    struct ChainSettings_t {
        int intense = 0;
        int resolution = 0;
        bool pitchSwept = false;
        bool filterOn = false;
    };
    ChainSettings_t chainSettings();
    // Generator, crusher and drive into the filter's input buffer; true:
    // the generator has finished.
    bool renderGenFront(const ChainSettings_t& chain, int frames);
    // Once the filter has rung on for RingLimitSeconds: the filter's gain
    // for this block, on the fade's line.
    void fadeRing(int frames);
    // Points filter, hum stage and pan stage at the engine's voice buffers
    // again after the voice rendered in a group.
    void bindSharedBuffers();
    void defineSources();
    void defineDestinations();

    Synth* engine = nullptr;
    VandrelGloIns_c* insSet = nullptr;
    Generator_c* generators[GeneratorCount] = {};
    int generator = 0;
    // The generators that may be in use, one bit each: all of them until
    // the first note start, then only the one it chose. Only the note start
    // takes generators into and out of use.
    uint32_t generatorsInUse = (1u << GeneratorCount) - 1u;
    // The LFOs a route of the note takes as its source, one bit each; the
    // others stand still through the note.
    uint32_t lfosHeard = (1u << LFOCount) - 1u;
    bool drumModel = false;
    float* controlArrays[ControlArrayCount] = {};
    float ownControlArrays[VoiceControlArrays][MaxControlSteps] = {};
    VandrelVoiceGroup_c* voiceGroup = nullptr;
    // The engine's voice buffers the filter reads and writes, kept while the
    // stages work on a group's buffers.
    InBuffer2_c* sharedFilBuf = nullptr;
    InBuffer2_c* sharedPanBuf = nullptr;
    bool groupBound = false;

    // Modulator outputs, increments per step and steps left in the segment.
    float modValue[ModulatorCount] = {};
    float modIncrement[ModulatorCount] = {};
    int modSteps[ModulatorCount] = {};

    NoteValues_t noteValues;
    // The continuous copies: the matrix restores them from continuousBase at
    // every control step (both blocks are five floats in NoteValues_t order).
    NoteValues_t continuous;
    NoteValues_t continuousBase;
    Humanising_t human;
    float randomUnipolar = 0.0f;
    float randomBipolar = 0.0f;
    bool envInv = false;
    float envDepth = 0.0f;
    float smoothedCutoff = 0.0f;
    float filterEnvAmount = 0.0f;
    int controlStep = 0;
    int overshoot = 0;
    int64_t ringFrames = 0;
    int ringFadeStep = 0;
    bool humRunning = false;
    // Sources 10 to 18: pitch wheel, controllers 1, 2, 4, 11, 16 to 19.
    float controllers[9] = {};
    // A constant 1 for source 22.
    float constOne = 1.0f;
    Random_t random;
};

// Record indexes of the voice modules in the engine's module registry.
struct VandrelVoiceEntries_t {
    int pitchEnv = -1, filterEnv = -1, ampEnv = -1, sampler = -1, panner = -1, filter = -1, hum = -1, drive = -1,
        crusher = -1, lfo[3] = {-1, -1, -1}, kick1 = -1, kick2 = -1, snare1 = -1, snare2 = -1, tom = -1,
        openHat = -1, closedHat = -1, ride = -1, claps = -1, plop = -1, cymbal2 = -1, diroRaver = -1, dadEnv1 = -1,
        dadEnv2 = -1, diroFilter = -1;
};

// Registers the voice modules of all voices in the engine's registry, in the
// order of the module graph (first voice 0 of every entry, then voices
// 1..count-1), one parameter row per instrument, and answers the record
// index of every entry, for buffer and route registration. Voices must have
// been created first.
VandrelVoiceEntries_t registerVoiceModules(ModuleRegistry_c& registry, VandrelTone_c* voices, int count);
