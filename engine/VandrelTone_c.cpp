// The drum engine's voice: module set-up, matrix slots, note start, the
// control clock and the audio chain.

#include "engine/VandrelTone_c.h"

#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/Synth.h"
#include "base/Prefetch.h"
#include "dsp/LaneAdd.h"
#include "dsp/Random_c.h"
#include "dsp/VoicePass.h"
#include "dsp/WideLanes.h"
#include "engine/VandrelGloIns_c.h"
#include "samples/WaveRAM2_c.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Arguments of the matrix build: the rows of "Mod.Source", "Mod.Amount" and
// "Mod.Dest. " of the instrument set. No destination addresses another
// row's amount, so the first amount destination lies past every slot.
constexpr int NoAmountDestinations = 99;
constexpr int AmountDepth = 0;

// The filter gain of a ring's fade, one value per control step: a line from
// 1 to 0 over RingFadeSteps steps, then 0 for the longest block after it.
constexpr auto RingFadeGains = [] {
    std::array<float, VandrelTone_c::RingFadeSteps + VandrelTone_c::MaxControlSteps> g{};
    for (int k = 0; k < VandrelTone_c::RingFadeSteps; ++k)
        g[k] = 1.0f - static_cast<float>(k + 1) / VandrelTone_c::RingFadeSteps;
    return g;
}();

// The matrix source slots the voice binds (the values of "Mod.Source").
constexpr int FirstControllerSource = VandrelGloIns_c::SrcPitchWheel;
constexpr int ControllerSources = VandrelGloIns_c::SrcCC19 - VandrelGloIns_c::SrcPitchWheel + 1;

// Humanising scales: "Human1" moves level, pitch, cutoff, resonance and
// both attacks together by one draw; "Human2" moves each by its own draw.
constexpr float HumanScale = 0.1f;
constexpr float H1Amplitude = 3.5f;
constexpr float H1Pitch = 0.05f;
constexpr float H1Cutoff = 0.2f;
constexpr float H1Resonance = -0.25f;
constexpr float H1Attack = 7.5f;
constexpr float H2Amplitude = 3.0f;
constexpr float H2Pitch = 0.1f;
constexpr float H2Cutoff = 0.25f;
constexpr float H2Resonance = 0.5f;
constexpr float H2EnvTime = 2.5f;
constexpr float H2EnvSustain = 1.0f;
constexpr float H2PitchLevel = 0.1f;
constexpr float H2PitchTime = 1.0f;

// Pitch of "Coar.Tune" (semitones) in the voice's unit of 48 semitones.
constexpr float SemitonesPerUnit = 48.0f;
// The note-start level is "Main Vol." times this, so that the velocity
// factor 1 + (2v - 1) of a full velocity gives "Main Vol." itself.
constexpr float LevelHalf = 0.5f;

// The smoothed filter cutoff glides towards the filter's own cutoff by this
// share per control step.
constexpr float CutoffGlide = 0.002f;

// One step of the smoothed cutoff's glide towards the resting cutoff.
[[gnu::always_inline]] inline float glide(float cutoff, float resting) {
    return (1.0f - CutoffGlide) * cutoff + CutoffGlide * resting;
}

// The smoothed cutoff's glide factor to the powers 0 .. MaxControlSteps:
// its remaining distance to the resting cutoff after so many steps.
const std::array<float, VandrelTone_c::MaxControlSteps + 1> GlidePowers = [] {
    std::array<float, VandrelTone_c::MaxControlSteps + 1> p{};
    double x = 1.0;
    for (float& v : p) {
        v = static_cast<float>(x);
        x *= static_cast<double>(1.0f - CutoffGlide);
    }
    return p;
}();

// The splitmix64 step: 2^64 divided by the golden ratio, odd.
constexpr uint64_t RandomStep = 0x9e3779b97f4a7c15ull;

// A parameter's stored value from a module's row for the current note; 0
// before the module has a row.
int rowVal(const Part_c& part, int parameter) {
    const Parameter_c* row = part.getRenderRow();
    return row != nullptr ? row[parameter].getVal() : 0;
}

// Adds the pattern buffers are cleared with (the engine's silence) to what
// `buffer` holds, in each channel it holds, as adding a buffer that holds
// nothing but that pattern would.
void addSilencePattern(InBuffer2_c& buffer, int frames) {
    const float* const pattern = Synth::NullBuffer;
    frames = std::min({frames, buffer.room(), static_cast<int>(Synth::MaxBlockSize)});
    float* left = nullptr;
    float* right = nullptr;
    if (buffer.hasStereo()) {
        if (buffer.wantWriteStereo(&left, &right, true)) {
            addLanes(left, right, pattern, frames);
            buffer.doneWriteStereo(true);
        }
    } else if (buffer.hasMono()) {
        if (buffer.wantWriteMono(&left, false)) {
            addLanes(left, pattern, frames);
            buffer.doneWriteMono();
        }
    }
}

} // namespace

float VandrelTone_c::Random_t::draw() {
    state += RandomStep;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    // 24 bits: every draw is exact in a float and stays below 1. They are
    // the top bits of the splitmix64 output z ^ (z >> 31): z >> 31 has
    // nothing above bit 32, so that last step leaves them as they are and is
    // left out.
    constexpr float Unit = 1.0f / 16777216.0f;
    return static_cast<float>(z >> 40) * Unit;
}

VandrelTone_c::VandrelTone_c() : SynthTone_c(false) {}

void VandrelTone_c::create(const VandrelVoiceWiring_t& wiring, int index) {
    if (wiring.engine == nullptr || wiring.set == nullptr)
        return;
    // Every control step restores the five continuous values from their
    // base; the amounts stay fixed for the note.
    Tone_c::create(wiring.engine, wiring.set, index, &continuousBase.pitch, &continuous.pitch,
                   static_cast<int>(sizeof(NoteValues_t)), 0);
    engine = wiring.engine;
    insSet = wiring.set;
    for (int k = 0; k < ControlArrayCount; ++k)
        controlArrays[k] = k < VoiceControlArrays ? ownControlArrays[k] : wiring.controlArrays[k];
    voiceGroup = wiring.voiceGroup;
    random.seed(static_cast<uint64_t>(Random_c::next()) << 32 | static_cast<uint32_t>(index));

    // The voice steps its modulators: it keeps their outputs, increments and
    // step counts.
    pitchEnv.setPtr(&modValue[ModPitchEnv], &modIncrement[ModPitchEnv], &modSteps[ModPitchEnv]);
    filterEnv.setPtr(&modValue[ModFilterEnv], &modIncrement[ModFilterEnv], &modSteps[ModFilterEnv]);
    ampEnv.setPtr(&modValue[ModAmpEnv], &modIncrement[ModAmpEnv], &modSteps[ModAmpEnv]);
    // The note start goes to the envelopes' first segments again once the
    // humanising and the note-start routes are in (prepProc below).
    pitchEnv.setRestartedByOwner(true);
    filterEnv.setRestartedByOwner(true);
    ampEnv.setRestartedByOwner(true);
    for (int k = 0; k < LFOCount; ++k)
        lfo[k].setPtr(&modValue[ModLFO1 + k], &modIncrement[ModLFO1 + k], &modSteps[ModLFO1 + k]);

    float* pitchArray = controlArrays[CtlPitch];
    sampler.create(wiring.sampleMemory, pitchArray);
    // The drum models take the continuous pitch once, at their note start.
    kick1.create(&continuous.pitch);
    kick2.create(&continuous.pitch);
    snare1.create(&continuous.pitch);
    snare2.create(&continuous.pitch);
    tom.create(&continuous.pitch);
    openHat.create(false, &continuous.pitch);
    closedHat.create(true, &continuous.pitch);
    ride.create(&continuous.pitch);
    cymbal2.create(&continuous.pitch);
    claps.create(&continuous.pitch);
    plop.create(&continuous.pitch);
    diroRaver.create(engine, wiring.wavetables, &dadEnv1, &dadEnv2, &diroFilter, wiring.dsFilBuf, wiring.dsOutBuf,
                     pitchArray);
    diroRaver.bindLevels(wiring.drumSynthLevels);
    filter.create(engine, controlArrays[CtlCutoff], controlArrays[CtlResonance], Synth::OneBuffer, nullptr);
    panner.create(controlArrays[CtlAmplitude]);

    definePart(PartPitchEnv, &pitchEnv);
    definePart(PartFilterEnv, &filterEnv);
    definePart(PartAmpEnv, &ampEnv);
    definePart(PartSampler, &sampler);
    definePart(PartPanner, &panner);
    definePart(PartFilter, &filter);
    definePart(PartHum, &hum);
    definePart(PartDrive, &drive);
    definePart(PartCrusher, &crusher);
    for (int k = 0; k < LFOCount; ++k)
        definePart(PartLFO1 + k, &lfo[k]);

    // The generators in the order of "Gen 0 Type"; the drum models are parts
    // 12 to 23 in the same order.
    Generator_c* const list[GeneratorCount] = {&sampler, &kick1,   &kick2,   &snare1, &snare2, &tom,      &openHat,
                                               &closedHat, &ride,  &cymbal2, &claps,  &plop,   &diroRaver};
    for (int g = 0; g < GeneratorCount; ++g) {
        generators[g] = list[g];
        if (g > 0)
            definePart(PartKick1 + g - 1, list[g]);
    }
    defineSources();
    defineDestinations();
}

void VandrelTone_c::defineSources() {
    using G = VandrelGloIns_c;
    constexpr bool Block = true;
    constexpr bool Step = false;
    defineModSource(G::SrcNoteExp, &keySquared, Block, false);
    defineModSource(G::SrcNoteLin, &key, Block, false);
    defineModSource(G::SrcVelocity, &velocityBipolar, Block, false);
    defineModSource(G::SrcAftertouch, &smoothedAftertouch, Block, false);
    for (int k = 0; k < LFOCount; ++k)
        defineModSource(G::SrcLFO1 + k, &modValue[ModLFO1 + k], Step, false);
    defineModSource(G::SrcPitchEnvelope, &modValue[ModPitchEnv], Step, false);
    defineModSource(G::SrcAmpEnvelope, &modValue[ModAmpEnv], Step, false);
    defineModSource(G::SrcFilterEnvelope, &modValue[ModFilterEnv], Step, false);
    for (int k = 0; k < ControllerSources; ++k)
        defineModSource(FirstControllerSource + k, &controllers[k], Block, false);
    defineModSource(G::SrcRandomUnipolar, &randomUnipolar, Block, false);
    defineModSource(G::SrcRandomBipolar, &randomBipolar, Block, false);
    defineModSource(G::SrcAlternate, &alternate, Block, false);
    defineModSource(G::SrcConst, &constOne, Block, false);
}

void VandrelTone_c::defineDestinations() {
    using G = VandrelGloIns_c;
    constexpr bool Add = true;
    constexpr bool Multiply = false;
    constexpr bool NoteStart = true;
    constexpr bool Continuous = false;
    defineModDest(G::DstPitch, &noteValues.pitch, Add, NoteStart);
    defineModDest(G::DstPitchC, &continuous.pitch, Add, Continuous);
    defineModDest(G::DstCutoff, &noteValues.cutoff, Add, NoteStart);
    defineModDest(G::DstCutoffC, &continuous.cutoff, Add, Continuous);
    defineModDest(G::DstResonance, &noteValues.resonance, Add, NoteStart);
    defineModDest(G::DstResonanceC, &continuous.resonance, Add, Continuous);
    defineModDest(G::DstAmplitude, &noteValues.amplitude, Multiply, NoteStart);
    defineModDest(G::DstAmplitudeC, &continuous.amplitude, Multiply, Continuous);
    defineModDest(G::DstPan, &noteValues.pan, Add, NoteStart);
    defineModDest(G::DstPanC, &continuous.pan, Add, Continuous);
    for (int k = 0; k < 4; ++k)
        defineModDest(G::DstPitchLevel1 + k, pitchEnv.getModVectorAdr(k), Add, NoteStart);
    for (int k = 0; k < 5; ++k) {
        defineModDest(G::DstAmpAttack + k, ampEnv.getModVectorAdr(k), Add, NoteStart);
        defineModDest(G::DstFilterAttack + k, filterEnv.getModVectorAdr(k), Add, NoteStart);
    }
    defineModDest(G::DstDistortion, drive.getModVectorAdr(0), Add, NoteStart);
    defineModDest(G::DstCrusher, crusher.getModVectorAdr(0), Add, NoteStart);
}

float VandrelTone_c::getSourceValue(int source) const {
    if (source < 0 || source >= MaxSources)
        return 0.0f;
    const float* v = getSourceSlot(source).value;
    return v != nullptr ? *v : 0.0f;
}

void VandrelTone_c::takeControllers() {
    Instrument_c* ins = instrument;
    if (ins == nullptr)
        return;
    // The steps voices before this one left for a reader.
    ins->settleMIDICCValues();
    controllers[0] = ins->getPitchBend();
    controllers[1] = ins->getModWheel();
    controllers[2] = ins->getBreath();
    controllers[3] = ins->getFoot();
    controllers[4] = ins->getExpression();
    for (int k = 0; k < 4; ++k)
        controllers[5 + k] = ins->getGeneralPurpose(k);
}

// ---------------------------------------------------------------------------
// Note start

namespace {

// A module's first line and its state after the sub-part table.
template <typename Module>
void prefetchModule(const Module& m) {
    __builtin_prefetch(&m);
    prefetchRange(m.stateStart(), reinterpret_cast<const char*>(&m) + sizeof(Module));
}

} // namespace

void VandrelTone_c::prefetchNoteStart() const {
    // The voice's own note values and the heads of its route lists (the
    // matrix slots a note start reads are few and scattered).
    __builtin_prefetch(this);
    prefetchRange(stateStart(), dests);
    for (const auto& list : routes)
        __builtin_prefetch(&list[0]);
    prefetchRange(routeCount, &lfo[0]);
    prefetchRange(&panner + 1, this + 1);
    // Every module the note start works on.
    for (const LFOSimp_c& l : lfo)
        prefetchModule(l);
    prefetchModule(pitchEnv);
    prefetchModule(filterEnv);
    prefetchModule(ampEnv);
    prefetchModule(drive);
    prefetchModule(crusher);
    prefetchModule(filter);
    prefetchModule(hum);
    prefetchModule(panner);
    if ((generatorsInUse & 1u) != 0)
        prefetchModule(sampler);
    // The drum models as far as their common base.
    for (uint32_t rest = generatorsInUse & ~1u; rest != 0; rest &= rest - 1) {
        const Generator_c* g = generators[std::countr_zero(rest)];
        __builtin_prefetch(g);
        prefetchRange(g->stateStart(), reinterpret_cast<const char*>(g) + sizeof(Generator_c));
    }
}

uint32_t VandrelTone_c::partsMayBeInUse() const {
    // The sampler is generator 0, the drum models are the parts from
    // PartKick1 on in the order of the generators after it; every other part
    // is not a generator.
    constexpr int AfterModels = PartKick1 + GeneratorCount - 1;
    // create() defines the parts below AfterModels only.
    static_assert(AfterModels <= 32, "a part's bit in one word");
    constexpr uint32_t Models = static_cast<uint32_t>((uint64_t{1} << AfterModels) - 1u) & ~((1u << PartKick1) - 1u);
    const uint32_t others = ~Models & ~(1u << PartSampler);
    const uint32_t generatorParts =
        (generatorsInUse & 1u) << PartSampler | (generatorsInUse >> 1 << PartKick1 & Models);
    const uint32_t existing = count >= 32 ? ~0u : (1u << count) - 1u;
    return (others | generatorParts) & existing;
}

void VandrelTone_c::startParts(int set, const Note_c& n, bool first, bool second) {
    // The voice's lines were asked for at the note start before this one,
    // when it was the next free voice (prefetchNoteStart). The parts start
    // in the order of their indexes.
    for (uint32_t rest = partsMayBeInUse(); rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        Part_c* part = parts[i];
        if (part == nullptr || !part->isActive())
            continue;
        if (const int k = i - PartLFO1; k >= 0 && k < LFOCount && (lfosHeard >> k & 1u) == 0)
            lfo[k].standStill(set);
        else
            part->prepProc(set, n, first, second);
    }
}

void VandrelTone_c::prepProc(int instrumentIdx, NoteC_c note, bool, bool flag) {
    // Nothing of an earlier note survives a start that fails below: such a
    // voice ends at its first block.
    instrument = nullptr;
    paraRow = nullptr;
    if (engine == nullptr || insSet == nullptr)
        return;
    if (instrumentIdx < 0 || instrumentIdx >= engine->getInstrumentCount())
        return;
    Instrument_c* ins = engine->getInstPtr(instrumentIdx);
    if (ins == nullptr)
        return;
    instrument = ins;
    takeControllers();

    // Only one generator plays: the others are taken out of use.
    for (uint32_t rest = generatorsInUse; rest != 0; rest &= rest - 1)
        generators[std::countr_zero(rest)]->setInactive();
    generatorsInUse = 0;
    const Parameter_c* row = insSet->getRenderParaPtr(instrumentIdx);
    if (row == nullptr)
        return;

    // Every choice but the sampler is a drum model; a value the list does
    // not hold keeps the sampler with the drum-model mark.
    drumModel = true;
    const int choice = row[VandrelGloIns_c::pGen0Type].getVal();
    generator = VandrelGloIns_c::GenSampler;
    if (choice == VandrelGloIns_c::GenSampler)
        drumModel = false;
    else if (choice > 0 && choice < GeneratorCount)
        generator = choice;
    generators[generator]->setActive();
    generatorsInUse = 1u << generator;

    // Routes are taken at the note start only: an LFO no row of the matrix
    // takes as its source is read by nothing until the next start.
    lfosHeard = 0;
    for (int r = 0; r < MatrixRows; ++r) {
        const int k = row[VandrelGloIns_c::modSource(r)].getVal() - VandrelGloIns_c::SrcLFO1;
        if (k >= 0 && k < LFOCount)
            lfosHeard |= 1u << k;
    }

    // The module starts, without reuse: every note starts from rest.
    Tone_c::prepProc(instrumentIdx, note, false, flag);
    overshoot = 0;
    controlStep = 0;
    ringFrames = 0;
    ringFadeStep = 0;
    filter.setGainOverride(nullptr);

    // A permanent LFO goes on at the instrument's running phase of that LFO
    // instead of starting its cycle again.
    for (int k = 0; k < LFOCount; ++k)
        if ((lfosHeard >> k & 1u) != 0 && row[VandrelGloIns_c::lfoPerm(k)].getVal() != 0)
            lfo[k].setSyncPhase(ins->getSyncPhase(k));

    precalcModulation(insSet, VandrelGloIns_c::pModSource0, VandrelGloIns_c::pModAmount0,
                      VandrelGloIns_c::pModDest0, NoAmountDestinations, MatrixRows, AmountDepth);

    smoothedCutoff = filter.getModSampleDefault(0);
    envInv = row[VandrelGloIns_c::pEnvInv].getVal() != 0;
    envDepth = row[VandrelGloIns_c::pEnvDepth].getReal();

    modulateOTO();

    pitchEnv.gotoPhase(EnvPTPT_c::PhaseGlide1);
    filterEnv.gotoAttack();
    ampEnv.gotoAttack();

    panner.setPan(noteValues.pan);
    if (drumModel)
        panner.setAmp(noteValues.amplitude);
    generators[generator]->modulateOTO();
}

void VandrelTone_c::modulateOTO() {
    const Parameter_c* row = paraRow;
    if (row == nullptr || instrument == nullptr)
        return;
    using G = VandrelGloIns_c;
    const bool humanOn = row[G::pHumanOnOff].getVal() != 0;
    float* ampIn[5];
    float* filIn[5];
    float* pitchIn[4];
    for (int k = 0; k < 5; ++k) {
        ampIn[k] = ampEnv.getModVectorAdr(k);
        filIn[k] = filterEnv.getModVectorAdr(k);
    }
    for (int k = 0; k < 4; ++k)
        pitchIn[k] = pitchEnv.getModVectorAdr(k);

    // Correlated humanising: one draw moves everything together.
    const float h1 = humanOn ? HumanScale * row[G::pHuman1].getReal() : 0.0f;
    float r = random.draw();
    human.amplitudeFactor = H1Amplitude * h1 * r + 1.0f;
    human.pitchOffset = H1Pitch * h1 * r;
    human.cutoffOffset = H1Cutoff * h1 * r;
    human.resonanceOffset = H1Resonance * h1 * r;
    const float attack = (r - 0.5f) * h1 * H1Attack;
    *ampIn[0] += attack;
    *filIn[0] += attack;

    // Independent humanising: a draw of its own for every value.
    const float h2 = humanOn ? HumanScale * row[G::pHuman2].getReal() : 0.0f;
    auto centred = [this, h2](float scale) { return (random.draw() - 0.5f) * h2 * scale; };
    human.amplitudeFactor *= 1.0f - H2Amplitude * h2 * random.draw();
    human.pitchOffset += random.draw() * H2Pitch * h2;
    human.cutoffOffset += H2Cutoff * h2 * random.draw();
    human.resonanceOffset += H2Resonance * h2 * random.draw();
    for (float** in : {ampIn, filIn}) {
        for (int k = 0; k < 3; ++k)
            *in[k] += centred(H2EnvTime);
        *in[3] += centred(H2EnvSustain);
        *in[4] += centred(H2EnvTime);
    }
    *pitchIn[0] += centred(H2PitchLevel);
    *pitchIn[2] += centred(H2PitchLevel);
    *pitchIn[1] += centred(H2PitchTime);
    *pitchIn[3] += centred(H2PitchTime);

    randomUnipolar = random.draw();
    randomBipolar = 2.0f * random.draw() - 1.0f;

    // The rows' working amounts, as getModAmountPtr hands them out.
    static_assert(MatrixRows <= MaxRows);
    for (int k = 0; k < MatrixRows; ++k)
        workingAmounts[k] = row[G::modAmount(k)].getReal();

    // The kit's or the loop's tuning comes with the instrument.
    noteValues.pitch = engine->getMasterTune() + instrument->getTuning() + human.pitchOffset +
                       row[G::pCoarseTune].getReal() / SemitonesPerUnit;
    float level = row[G::pMainVol].getGain() * LevelHalf * human.amplitudeFactor;
    if (row[G::pDMVol].getVal() != 0)
        level *= instrument->getVolume() + 1.0f;  // controller 7 / 127, 1 before any
    if (row[G::pDMVel].getVal() != 0)
        level *= 1.0f + velocityBipolar;
    noteValues.amplitude = level;
    noteValues.pan = row[G::pPanorama].getReal();
    noteValues.cutoff = human.cutoffOffset;
    noteValues.resonance = filter.getModSampleDefault(1) + human.resonanceOffset;

    runNoteStartRoutes();
    continuous = noteValues;
}

// ---------------------------------------------------------------------------
// Control clock

void VandrelTone_c::stepBack() {
    for (int m = 0; m < ModulatorCount; ++m) {
        modValue[m] -= modIncrement[m];
        modSteps[m] += 1;
    }
}

Modulator_c& VandrelTone_c::modulator(int m) {
    switch (m) {
    case ModPitchEnv:
        return pitchEnv;
    case ModFilterEnv:
        return filterEnv;
    case ModAmpEnv:
        return ampEnv;
    default:
        return lfo[m - ModLFO1];
    }
}

void VandrelTone_c::renderMod(int frames) {
    if (instrument == nullptr || paraRow == nullptr || frames <= 0)
        return;
    int steps = (frames + FramesPerStep - 1) / FramesPerStep;
    // A block that is not a whole number of steps runs a little ahead; once
    // that lead exceeds a step, the modulators go back one.
    overshoot += steps * FramesPerStep - frames;
    if (overshoot >= OvershootLimit) {
        stepBack();
        overshoot -= FramesPerStep;
    }
    if (hasBlockRoutes() || hasStepRoutes()) {
        takeControllers();
        continuous = noteValues;
        premodulate();
    } else {
        // Without block and step routes nothing reads the controllers, and
        // the continuous values and their base are the note's values.
        continuous = noteValues;
        continuousBase = noteValues;
    }

    controlStep = 0;
    if (steps == 1 && !hasStepRoutes() && (drumModel || paraRow[VandrelGloIns_c::pFilOn].getVal() != 0)) {
        stepOnce();
        return;
    }
    while (steps > 0) {
        int least = modSteps[0];
        for (int m = 1; m < ModulatorCount; ++m)
            least = std::min(least, modSteps[m]);
        const int k = std::clamp(least, 1, steps);
        rampMod(k);
        for (int& counter : modSteps)
            counter -= k;
        // Only a modulator whose counter ran out goes on to its next phase,
        // in the order of the modulators.
        if (least <= k)
            for (int m = 0; m < ModulatorCount; ++m)
                if (modSteps[m] <= 0)
                    modulator(m).goNextPhase();
        steps -= k;
    }
}

[[gnu::always_inline]] inline void VandrelTone_c::writeStep(int i, const NoteValues_t& values, float pitch,
                                                            float cutoff, float sweep, float amp) {
    ownControlArrays[CtlPitch][i] = values.pitch + pitch;
    ownControlArrays[CtlCutoff][i] = values.cutoff + cutoff + sweep;
    ownControlArrays[CtlResonance][i] = values.resonance;
    ownControlArrays[CtlAmplitude][i] = values.amplitude * amp;
}

void VandrelTone_c::stepOnce() {
    // The operations of a step of rampMod without step routes, on values
    // that stay in registers.
    stepClock();
    const bool model = drumModel;
    const float amp = model ? 1.0f : modValue[ModAmpEnv] + modIncrement[ModAmpEnv];
    const float pitch = model ? 0.0f : modValue[ModPitchEnv] + modIncrement[ModPitchEnv];
    const float filterEnvValue = modValue[ModFilterEnv] + modIncrement[ModFilterEnv];
    for (int k = 0; k < LFOCount; ++k)
        modValue[ModLFO1 + k] += modIncrement[ModLFO1 + k];
    const float cutoff = glide(smoothedCutoff, filter.getRestingCutoff());
    const float sweep = ((envInv ? 0.0f : 1.0f) - cutoff) * envDepth;
    writeStep(0, continuous, pitch, cutoff, filterEnvValue * sweep, amp);
    modValue[ModPitchEnv] = pitch;
    modValue[ModAmpEnv] = amp;
    modValue[ModFilterEnv] = filterEnvValue;
    smoothedCutoff = cutoff;
    filterEnvAmount = sweep;
    controlStep = 1;
    // The modulators whose counters run out with the step go on to their
    // next phases, in their order.
    for (int m = 0; m < ModulatorCount; ++m)
        if (--modSteps[m] <= 0)
            modulator(m).goNextPhase();
}

void VandrelTone_c::rampMod(int steps) {
    const float sweepTop = envInv ? 0.0f : 1.0f;
    // Nothing a step runs (the step routes, the controller step) moves the
    // filter's resting cutoff, the sweep depth or the arrays: they are read
    // once, and the glide stays in a register between the steps.
    const float restingCutoff = filter.getRestingCutoff();
    const float depth = envDepth;
    const bool model = drumModel;
    // The voice writes the arrays it holds as its own (create points the
    // first control arrays at them).
    float* const pitchOut = ownControlArrays[CtlPitch];
    float* const cutoffOut = ownControlArrays[CtlCutoff];
    float* const resonanceOut = ownControlArrays[CtlResonance];
    float* const amplitudeOut = ownControlArrays[CtlAmplitude];
    float cutoff = smoothedCutoff;
    float sweep = filterEnvAmount;
    int i = controlStep;
    if (!hasStepRoutes()) {
        // Without step routes a step only restores the continuous values
        // from their base, which renderMod made equal to them: they stay as
        // they are through the steps and are taken once. The steps' clock
        // (the aftertouch smoothing, the instrument's controller step)
        // touches nothing the ramps read, so it runs first on its own, and
        // the ramps run with their values and increments in registers.
        const NoteValues_t values = continuous;
        // Only a step whose frame counter is a multiple of 64 before or
        // after it does anything but count: the steps between are counted
        // in one go.
        for (int s = 0; s < steps;) {
            stepClock();
            ++s;
            // After the last step there are no quiet steps to count.
            if (s == steps)
                break;
            const int phase = getFrameCounter() % AftertouchFrames;
            if (phase != 0) {
                const int quiet = std::min(steps - s, (AftertouchFrames - phase) / FramesPerStep - 1);
                frameCounter += quiet * FramesPerStep;
                s += quiet;
            }
        }
        float pitch = modValue[ModPitchEnv];
        float amp = modValue[ModAmpEnv];
        float pitchIncrement = modIncrement[ModPitchEnv];
        float ampIncrement = modIncrement[ModAmpEnv];
        if (model && steps > 0) {
            // A drum model shapes its own sound: full level, no pitch sweep
            // (held by adding nothing).
            amp = 1.0f;
            pitch = 0.0f;
            ampIncrement = 0.0f;
            pitchIncrement = 0.0f;
        }
        float filterEnvValue = modValue[ModFilterEnv];
        const float filterEnvIncrement = modIncrement[ModFilterEnv];
        float lfoValue[LFOCount];
        float lfoIncrement[LFOCount];
        for (int k = 0; k < LFOCount; ++k) {
            lfoValue[k] = modValue[ModLFO1 + k];
            lfoIncrement[k] = modIncrement[ModLFO1 + k];
        }
        // The steps within the arrays write them; the steps past them only
        // ramp.
        const int end = i + std::max(steps, 0);
        const int written = std::clamp(MaxControlSteps, i, end);
        // The cutoff and resonance arrays are read by the voice filter
        // alone: in a block in which it is off, they are not written, and
        // the sweep is worked out from the glide's last value only (the
        // same operations on the same value as at the last step).
        const bool filterReads = model || paraRow[VandrelGloIns_c::pFilOn].getVal() != 0;
        const int total = end - controlStep;
        if (!filterReads && WideLanes::active() && total > 0 && total < static_cast<int>(GlidePowers.size())) {
            // The fast form, where the fast voice kernels run. The level and
            // the pitch move step by step as ever (a pitch a rounding away
            // would move every later sample position, a level every later
            // level). The values that reach no array and nothing heard in
            // the block (the cutoff's glide, the filter envelope, the LFOs)
            // take their values after the steps at once: their start plus
            // the steps' increments, the glide's distance times the power of
            // its factor (within -110 dBFS of the steps, if ever heard).
            for (; i < written; ++i) {
                amp += ampIncrement;
                amplitudeOut[i] = values.amplitude * amp;
            }
            if (pitchIncrement == 0.0f) {
                for (int j = controlStep; j < written; ++j)
                    pitchOut[j] = values.pitch + pitch;
            } else {
                int j = controlStep;
                for (; j < written; ++j) {
                    pitch += pitchIncrement;
                    pitchOut[j] = values.pitch + pitch;
                }
                for (; j < end; ++j)
                    pitch += pitchIncrement;
            }
            for (; i < end; ++i)
                amp += ampIncrement;
            const float n = static_cast<float>(total);
            filterEnvValue += n * filterEnvIncrement;
            for (int k = 0; k < LFOCount; ++k)
                lfoValue[k] += n * lfoIncrement[k];
            cutoff = restingCutoff + (cutoff - restingCutoff) * GlidePowers[static_cast<size_t>(total)];
        } else {
            if (filterReads) {
                for (; i < written; ++i) {
                    amp += ampIncrement;
                    pitch += pitchIncrement;
                    filterEnvValue += filterEnvIncrement;
                    for (int k = 0; k < LFOCount; ++k)
                        lfoValue[k] += lfoIncrement[k];
                    cutoff = glide(cutoff, restingCutoff);
                    sweep = (sweepTop - cutoff) * depth;
                    writeStep(i, values, pitch, cutoff, filterEnvValue * sweep, amp);
                }
            } else {
                for (; i < written; ++i) {
                    amp += ampIncrement;
                    pitch += pitchIncrement;
                    cutoff = glide(cutoff, restingCutoff);
                    pitchOut[i] = values.pitch + pitch;
                    amplitudeOut[i] = values.amplitude * amp;
                }
            }
            for (; i < end; ++i) {
                amp += ampIncrement;
                pitch += pitchIncrement;
                cutoff = glide(cutoff, restingCutoff);
            }
            // The modulators that feed no array move on step by step apart.
            const int moved = filterReads ? end - written : end - controlStep;
            for (int s = 0; s < moved; ++s) {
                filterEnvValue += filterEnvIncrement;
                for (int k = 0; k < LFOCount; ++k)
                    lfoValue[k] += lfoIncrement[k];
            }
        }
        if (end > controlStep)
            sweep = (sweepTop - cutoff) * depth;
        modValue[ModPitchEnv] = pitch;
        modValue[ModAmpEnv] = amp;
        modValue[ModFilterEnv] = filterEnvValue;
        for (int k = 0; k < LFOCount; ++k)
            modValue[ModLFO1 + k] = lfoValue[k];
        smoothedCutoff = cutoff;
        filterEnvAmount = sweep;
        controlStep = i;
        return;
    }
    for (int s = 0; s < steps; ++s, ++i) {
        if (model) {
            // A drum model shapes its own sound: full level, no pitch sweep.
            modValue[ModAmpEnv] = 1.0f;
            modValue[ModPitchEnv] = 0.0f;
        } else {
            modValue[ModAmpEnv] += modIncrement[ModAmpEnv];
            modValue[ModPitchEnv] += modIncrement[ModPitchEnv];
        }
        modValue[ModFilterEnv] += modIncrement[ModFilterEnv];
        for (int k = 0; k < LFOCount; ++k)
            modValue[ModLFO1 + k] += modIncrement[ModLFO1 + k];

        cutoff = glide(cutoff, restingCutoff);
        sweep = (sweepTop - cutoff) * depth;

        modulate();

        if (i < MaxControlSteps) {
            pitchOut[i] = continuous.pitch + modValue[ModPitchEnv];
            cutoffOut[i] = continuous.cutoff + cutoff + modValue[ModFilterEnv] * sweep;
            resonanceOut[i] = continuous.resonance;
            amplitudeOut[i] = continuous.amplitude * modValue[ModAmpEnv];
        }
    }
    smoothedCutoff = cutoff;
    filterEnvAmount = sweep;
    controlStep = i;
}

// ---------------------------------------------------------------------------
// Audio

bool VandrelTone_c::render(int frames) {
    // A voice whose note found no instrument has nothing to play: it ends.
    if (instrument == nullptr)
        return true;
    renderMod(frames);
    if (getSampleRate() > 0.0f && ringFrames >= static_cast<int64_t>(RingLimitSeconds * getSampleRate()))
        fadeRing(frames);
    VandrelVoiceGroup_c::Slot_t* slot = nullptr;
    // The group needs the engine's filter input to take the generator's
    // output from.
    const bool buffersBound = groupBound || (filter.getInBuf() != nullptr && filter.getOutBuf(true) != nullptr);
    if (voiceGroup != nullptr && buffersBound && voiceGroup->isOpenFor(instrument) && voiceGroup->getFrames() == frames)
        slot = voiceGroup->take(this, instrument->getCurrentVoice());
    bool filterDecides = false;
    bool finished = slot != nullptr ? renderGenGrouped(frames, *voiceGroup, *slot, filterDecides)
                                    : renderGen(frames, filterDecides);
    if (slot != nullptr && slot->pass) {
        // The voice pass plays the rest; whether the voice ends is known
        // after it, and the group ends it then.
        slot->ended = !drumModel && ampEnv.isFinished();
        ringFrames = 0;
        return false;
    }
    // A sample voice also ends with its amplitude envelope.
    if (!drumModel && ampEnv.isFinished())
        finished = true;
    if (slot != nullptr)
        slot->finishIfSilent = filterDecides && !finished;
    ringFrames = filterDecides && !finished ? ringFrames + frames : 0;
    return finished;
}

void VandrelTone_c::fadeRing(int frames) {
    filter.setGainOverride(RingFadeGains.data() + std::min(ringFadeStep, RingFadeSteps));
    ringFadeStep += (frames + FramesPerStep - 1) / FramesPerStep;
}

// In line in both audio chains: it runs for every voice in every piece.
[[gnu::always_inline]] inline VandrelTone_c::ChainSettings_t VandrelTone_c::chainSettings() {
    using G = VandrelGloIns_c;
    ChainSettings_t chain;
    chain.intense = rowVal(drive, DistSimp2_c::ParaIntense);
    chain.resolution = rowVal(crusher, Crush_c::ParaResolution);
    chain.pitchSwept = rowVal(pitchEnv, EnvPTPT_c::ParaPitch1) != 0 || rowVal(pitchEnv, EnvPTPT_c::ParaPitch2) != 0;
    chain.filterOn = paraRow[G::pFilOn].getVal() != 0;
    humRunning = paraRow[G::pHumanOnOff].getVal() != 0 && rowVal(hum, PhaHum_c::ParaStrength) > 0;
    return chain;
}

bool VandrelTone_c::renderGenFront(const ChainSettings_t& chain, int frames) {
    bool finished;
    if (generator == VandrelGloIns_c::GenSampler)
        finished = !sampler.render(chain.pitchSwept || continuous.pitch != 0.0f, frames);
    else
        finished = generators[generator]->render(frames);
    if (chain.resolution < Crush_c::ResolutionOff)
        crusher.render(frames);
    if (chain.intense > 0)
        drive.renderSimp(frames);
    return finished;
}

void VandrelTone_c::bindSharedBuffers() {
    filter.bindBuffers(sharedFilBuf, sharedPanBuf);
    hum.bindBuffers(sharedPanBuf, sharedPanBuf);
    panner.bindBuffers(sharedPanBuf, panner.getOutBuf(true));
    groupBound = false;
}

bool VandrelTone_c::renderGen(int frames, bool& filterDecides) {
    filterDecides = false;
    if (paraRow == nullptr || engine == nullptr)
        return true;
    if (groupBound)
        bindSharedBuffers();
    const ChainSettings_t chain = chainSettings();
    bool finished = renderGenFront(chain, frames);

    InBuffer2_c* filBuf = filter.getInBuf();
    InBuffer2_c* panBuf = filter.getOutBuf(true);
    if (chain.filterOn) {
        filter.render(frames);
        // The generator is done once the filter's ring has died away too.
        filterDecides = finished;
        if (finished && panBuf != nullptr)
            finished = panBuf->isSilent();
    } else if (panBuf != nullptr) {
        if (drumModel)
            panBuf->rpl(filBuf, frames, false, nullptr);
        else
            panBuf->add(filBuf, frames, false, nullptr);
    }
    if (humRunning)
        hum.render(frames);
    panner.renderSD(false, frames);
    return finished;
}

bool VandrelTone_c::fitsVoicePass() { return instrument == nullptr || VoicePass::fitsPanner(panner); }

void VandrelTone_c::renderPassFallback(VandrelVoiceGroup_c& group, VandrelVoiceGroup_c::Slot_t& slot, int frames) {
    // renderGenGrouped's direct path with the filter off.
    InBuffer2_c& pan = group.panInput(slot);
    InBuffer2_c* const samplerIn = sampler.getInBuf();
    sampler.bindBuffers(samplerIn, &pan);
    const bool finished = !sampler.render(false, frames);
    sampler.bindBuffers(samplerIn, sharedFilBuf);
    addSilencePattern(pan, frames);
    slot.ended = slot.ended || finished;
}

bool VandrelTone_c::renderGenGrouped(int frames, VandrelVoiceGroup_c& group, VandrelVoiceGroup_c::Slot_t& slot,
                                     bool& filterDecides) {
    filterDecides = false;
    if (paraRow == nullptr || engine == nullptr)
        return true;
    if (!groupBound) {
        sharedFilBuf = filter.getInBuf();
        sharedPanBuf = filter.getOutBuf(true);
    }
    const ChainSettings_t chain = chainSettings();
    // The slot's buffers take the place of the engine's filter input and
    // pan buffer for this voice's later stages.
    InBuffer2_c& fil = group.filterInput(slot);
    InBuffer2_c& pan = group.panInput(slot);
    // A sample player with nothing after it before the filter writes straight
    // into the slot buffer its output would be copied to. That buffer holds
    // the silence pattern at the voice's start, as the engine's does, so it
    // ends up holding what the engine's buffer would have; where the copy
    // would have added that into the slot's own silence, the pattern is
    // added once more (the same sums, bit for bit).
    const bool direct = generator == VandrelGloIns_c::GenSampler && !drumModel &&
                        chain.resolution >= Crush_c::ResolutionOff && chain.intense <= 0 &&
                        sampler.getOutBuf(true) == sharedFilBuf;
    if (group.passesVoices() && direct && !chain.filterOn && VoicePass::fits(sampler, panner, frames)) {
        // The voice pass plays the player into the sums: the stages are
        // bound as below for a pass that does not take the voice after all
        // (renderPassFallback).
        filter.bindBuffers(&fil, &pan);
        hum.bindBuffers(&pan, &pan);
        panner.bindBuffers(&pan, panner.getOutBuf(true));
        groupBound = true;
        slot.pass = true;
        slot.hum = humRunning;
        return false;
    }
    bool finished;
    if (direct) {
        InBuffer2_c* const samplerIn = sampler.getInBuf();
        sampler.bindBuffers(samplerIn, chain.filterOn ? &fil : &pan);
        finished = renderGenFront(chain, frames);
        sampler.bindBuffers(samplerIn, sharedFilBuf);
    } else {
        finished = renderGenFront(chain, frames);
    }

    filter.bindBuffers(&fil, &pan);
    hum.bindBuffers(&pan, &pan);
    panner.bindBuffers(&pan, panner.getOutBuf(true));
    groupBound = true;
    if (chain.filterOn) {
        if (!direct)
            fil.rpl(sharedFilBuf, frames, false, nullptr);
        slot.filter = true;
        filterDecides = finished;
    } else if (drumModel) {
        pan.rpl(sharedFilBuf, frames, false, nullptr);
    } else if (direct) {
        addSilencePattern(pan, frames);
    } else {
        pan.add(sharedFilBuf, frames, false, nullptr);
    }
    slot.hum = humRunning;
    return finished && !chain.filterOn;
}
