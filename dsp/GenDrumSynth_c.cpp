// "Diro Raver": parameters, the copies into the envelopes and the filter,
// the noise levels, note start and rendering.

#include "dsp/GenDrumSynth_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/Synth.h"
#include "dsp/Random_c.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Read where there is no table yet: silence of any table length.
const float* silence() {
    static const std::array<float, GenDrumSynth_c::NoiseLength + 1> zeros{};
    return zeros.data();
}

// Q(y)^4 is close to 2^(4 y): y counts units of 48 semitones.
double pitchFactor(double y) {
    // Example: y = 0.25 (12 semitones) gives q of about 1.1901 and q^4 of about 2.006; y = 1 gives
    // about 15.90 for 16; y = 0 gives exactly 1.
    const double q = 1.0 + 0.695218770961068 * y + 0.248073286077717 * y * y + 0.0536260700787678 * y * y * y;
    const double q2 = q * q;
    return q2 * q2;
}

constexpr double TableLength = WaveROM3_c::TableLength;
constexpr double Inverse2To31 = 1.0 / 2147483648.0;
// This is 7, so frames whose index masks to 0 start each 8-frame tick; FramesPerTick must stay a
// power of two.
constexpr int NoiseStretchMask = GenDrumSynth_c::FramesPerTick - 1;
constexpr float QuietQ = 100.0f;

} // namespace

// Calling noiseTable here builds the shared table when a generator is constructed rather than at
// its first render.
GenDrumSynth_c::GenDrumSynth_c() : Generator_c(true), oscTable(silence()), pitchTable(silence()) { noiseTable(); }

const float* GenDrumSynth_c::noiseTable() {
    // Filled once for the process and never rewritten, so voices of every
    // engine may read it at any time.
    static const std::array<float, NoiseLength> table = [] {
        std::array<float, NoiseLength> t{};
        for (float& x : t)
            x = static_cast<float>(static_cast<double>(Random_c::next()) * Inverse2To31 * 2.0 - 1.0);
        return t;
    }();
    return table.data();
}

float GenDrumSynth_c::noiseLevelFor(float q) {
    // Example: a Q up to 100 gives 0.5, 120 gives 0.3, and 150 or more gives 0.
    if (q <= QuietQ)
        return 0.5f;
    return std::clamp(1.5f - 0.01f * q, 0.0f, 1.0f);
}

void GenDrumSynth_c::create(Synth* engine, WaveROM3M_c* waveTables, EnvDAD_c* oscEnvelope, EnvDAD_c* noiseEnvelope,
                            FilterXM_c* noiseFilter, InBuffer2_c* noise, InBuffer2_c* filtered, float* pitch) {
    Generator_c::create(engine, static_cast<unsigned int**>(nullptr));
    // The table for the oscillator's frequency is found through the engine's
    // tuning, as the envelopes' times are.
    NoteFreqTable_c* engineTuning = engine != nullptr ? &engine->getTuningTable() : nullptr;
    tuning = engineTuning;
    tables = waveTables;
    oscEnv = oscEnvelope;
    noiseEnv = noiseEnvelope;
    filter = noiseFilter;
    noiseBuf = noise;
    filteredBuf = filtered;
    pitchMod = pitch;
    // The pointers are kept even when an envelope or the filter is missing, but the sub-parts are
    // then not wired, and checkSetFlagReady keeps the generator not ready.
    if (oscEnv == nullptr || noiseEnv == nullptr || filter == nullptr)
        return;
    oscEnv->create(engine, engineTuning);
    noiseEnv->create(engine, engineTuning);
    filter->create(engine, nullptr, nullptr, nullptr, nullptr);
    // The filter reads the noise buffer and writes the filtered buffer, the pair that renderPiece
    // fills and then reads.
    filter->setInBuf(noiseBuf);
    filter->setOutBufFixed(filteredBuf, nullptr);
    // Each envelope writes its value, per-tick slope and countdown into these fields, which
    // controlTick advances.
    oscEnv->setPtr(&oscEnvValue, &oscEnvSlope, &oscEnvCount);
    noiseEnv->setPtr(&noiseEnvValue, &noiseEnvSlope, &noiseEnvCount);
    definePart(0, oscEnv);
    definePart(1, noiseEnv);
    definePart(2, filter);
    ReadyThenCache(CacheActivation);
}

void GenDrumSynth_c::checkSetFlagReady() {
    constexpr float MinRate = 1000.0f;
    // render and prepProc do nothing until every binding and the parameter set exist and the rate
    // is above 1000 Hz.
    ready.store(pitchMod != nullptr && paraSet != nullptr && tables != nullptr && oscEnv != nullptr &&
                noiseEnv != nullptr && filter != nullptr && noiseBuf != nullptr && filteredBuf != nullptr &&
                sampleRate > MinRate);
}

int GenDrumSynth_c::getChunkId() { return chunkFourCC('G', 'D', 'S', '1'); }

void GenDrumSynth_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    constexpr float TimeLog = 4.0f;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[Version].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[OscWaveform].createEnu("Osc Waveform", "", 0, 2, 5, 0, " Sin  Tri  Saw ");
    p[Phase].createNum("Phase", "%", 0.0f, 0, 100, 2, 0);
    p[OscFreq].createNum("Osc Freq", "Hz", 5.0f, 20, 20000, 0, 100);
    p[OscDelayTime].createNum("Osc Delay Time", "sec", TimeLog, 0, 1000, 4, 0);
    p[OscDecayTime].createNum("Osc Decay Time", "sec", TimeLog, 1, 10000, 3, 1000);
    p[OscPitchEnvDecay].createNum("Osc Pitch Env Decay", "sec", 7.0f, 1, 100000, 4, 20);
    p[OscPitchEnvAmount].createNum("Osc Pitch Env Amount", "semi", 0.0f, -960, 960, 1, 0);
    p[OscPitchmodWaveform].createEnu("Osc Pitchmod Waveform", "", 0, 3, 5, 0, " Sin  Tri  Saw Noise");
    p[OscPitchOscFreq].createNum("Osc Pitch Osc Freq", "", 12.0f, 1, 440000, 2, 1);
    p[OscPitchOscAmount].createNum("Osc Pitch Osc Amount", "semi", 0.0f, -960, 960, 1, 0);
    p[NoiseFilterType].createEnu("Noise Filter Type ", "", 1, 6, 4, 1, "LP12LP24HP12HP24BP12BP24");
    p[NoiseFilterCutoff].createNum("Noise Filter Cutoff", "Hz", TimeLog, 25, 22000, 0, 8000);
    p[NoiseFilterQ].createNum("Noise Filter Q", "%", 2.0f, 0, 150, 0, 0);
    p[NoiseDelayTime].createNum("Noise Delay Time", "sec", TimeLog, 0, 1000, 4, 0);
    p[NoiseAttackTime].createNum("Noise Attack Time", "sec", TimeLog, 0, 3000, 3, 0);
    p[NoiseDecayTime].createNum("Noise Decay Time", "sec", TimeLog, 1, 10000, 3, 1000);
    p[NoiseDecayCurve].createNum("Noise Decay Curve", "", 0.0f, 5, 195, 2, 20);
    p[MixNoise].createNum("Mix Noise", "%", 2.0f, 0, 100, 2, 0);
    paraSet->spreadPara();
}

void GenDrumSynth_c::makeSure(int instrument) {
    auto capDecay = [](Parameter_c* p) {
        if (p == nullptr)
            return;
        p->setHiVal(EnvDAD_c::LongestDecay);
        p->setInfiniteHi(false);
    };
    auto setWithDefault = [](Parameter_c* p, int v) {
        if (p == nullptr)
            return;
        p->setVal(v);
        p->setDefVal(v);
    };
    constexpr int Scaling = 20;
    // The oscillator envelope gets no attack and a scale value and default of 20; the noise
    // envelope's velocity scale only gets the default, since postprocessParaChange copies Noise
    // Decay Curve into its value.
    if (oscEnv != nullptr) {
        if (Parameter_c* p = oscEnv->getParaPtr(instrument, EnvDAD_c::ParaAttack))
            p->setVal(0);
        capDecay(oscEnv->getParaPtr(instrument, EnvDAD_c::ParaDecay));
        setWithDefault(oscEnv->getParaPtr(instrument, EnvDAD_c::ParaVelocityScale), Scaling);
    }
    if (noiseEnv != nullptr) {
        setWithDefault(noiseEnv->getParaPtr(instrument, EnvDAD_c::ParaPitchScale), Scaling);
        capDecay(noiseEnv->getParaPtr(instrument, EnvDAD_c::ParaDecay));
        if (Parameter_c* p = noiseEnv->getParaPtr(instrument, EnvDAD_c::ParaVelocityScale))
            p->setDefVal(Scaling);
    }
}

void GenDrumSynth_c::postprocessParaChange(int instrument, int parameter) {
    const Parameter_c* row = paraSet != nullptr && instrument >= 0 ? paraSet->getParaPtr(instrument) : nullptr;
    if (row != nullptr) {
        auto put = [instrument](Part_c* part, int para, int v) {
            if (part == nullptr)
                return;
            if (Parameter_c* p = part->getParaPtr(instrument, para))
                p->setVal(v);
        };
        // Delays are kept to four decimals here and three in the envelopes.
        put(oscEnv, EnvDAD_c::ParaDelay, row[OscDelayTime].getVal() / 10);
        put(oscEnv, EnvDAD_c::ParaDecay, row[OscDecayTime].getVal());
        put(noiseEnv, EnvDAD_c::ParaDelay, row[NoiseDelayTime].getVal() / 10);
        put(noiseEnv, EnvDAD_c::ParaAttack, row[NoiseAttackTime].getVal());
        put(noiseEnv, EnvDAD_c::ParaDecay, row[NoiseDecayTime].getVal());
        put(noiseEnv, EnvDAD_c::ParaVelocityScale, row[NoiseDecayCurve].getVal());
        put(filter, FilterXM_c::ParaType, row[NoiseFilterType].getVal());
        put(filter, FilterXM_c::ParaCutoff, row[NoiseFilterCutoff].getVal());
        // Resonance is capped at 100, while noiseLevelFor sees the uncapped Q.
        put(filter, FilterXM_c::ParaResonance, std::min(100, row[NoiseFilterQ].getVal()));
    }
    Part_c::postprocessParaChange(instrument, parameter);
    // The instrument being rendered gets its level at its next note start in computeNoteValues;
    // the others are refreshed here.
    if (instrument != setIndex)
        updateNoiseLevel(instrument);
}

void GenDrumSynth_c::updateNoiseLevel(int instrument) {
    if (noiseLevels == nullptr || paraSet == nullptr)
        return;
    // A negative instrument refreshes every set, up to the cache's 435 entries.
    if (instrument < 0) {
        const int count = std::min(DrumSynthLevels_s::Instruments, paraSet->getSetCount());
        for (int i = 0; i < count; ++i)
            updateNoiseLevel(i);
        return;
    }
    if (instrument >= DrumSynthLevels_s::Instruments)
        return;
    const Parameter_c* p = getParaPtr(instrument, NoiseFilterQ);
    if (p == nullptr)
        return;
    const float q = p->getReal();
    // Written only when Q has changed; the UnsetQ start value makes the first call for each
    // instrument write. Each atomic is relaxed and on its own, with no ordering between the two
    // arrays.
    if (noiseLevels->storedQ[instrument].load(std::memory_order_relaxed) != q) {
        noiseLevels->storedQ[instrument].store(q, std::memory_order_relaxed);
        noiseLevels->level[instrument].store(noiseLevelFor(q), std::memory_order_relaxed);
    }
}

void GenDrumSynth_c::cachePara(CacheReason_t reason, int instrument, int) {
    // Tempo does not matter here; a note start takes the whole row, and any other reason only the
    // noise level.
    if (reason == CacheTempo)
        return;
    if (reason == CacheNoteStart)
        computeNoteValues();
    else
        updateNoiseLevel(instrument);
}

void GenDrumSynth_c::computeNoteValues() {
    const Parameter_c* row = renderRow;
    if (row == nullptr)
        return;
    oscNote = FrequencyNote(row[OscFreq].getReal());
    pitchOscNote = FrequencyNote(row[OscPitchOscFreq].getReal());
    // Semitones become pitch units: 24 semitones give 0.5.
    pitchOscAmount = row[OscPitchOscAmount].getReal() / SemitonesPerUnit;
    pitchEnvAmount = row[OscPitchEnvAmount].getReal() / SemitonesPerUnit;
    const float mix = row[MixNoise].getReal();
    // Example: a mix of 0.5 gives oscGain 0.5 and noiseGain 0.35, the fields' start values.
    oscGain = 1.0f - mix;
    if (noiseLevels != nullptr && setIndex < DrumSynthLevels_s::Instruments) {
        updateNoiseLevel(setIndex);
        noiseLevel = noiseLevels->level[setIndex].load(std::memory_order_relaxed);
    } else {
        noiseLevel = noiseLevelFor(row[NoiseFilterQ].getReal());
    }
    noiseGain = NoiseGainScale * mix;
    oscWaveform = row[OscWaveform].getVal();
    pitchWaveform = row[OscPitchmodWaveform].getVal();
    pitchFromNoise = pitchWaveform == PitchFromNoise;
}

void GenDrumSynth_c::fetchTables() {
    if (tables == nullptr)
        return;
    // The oscillator reads the table NotesPerTable notes higher for each table step of the current
    // pitch.
    tables->getWaveform(setIndex, oscWaveform, oscNote + WaveROM3_c::NotesPerTable * tableStep, &oscTable);
    // Noise modulation reads noiseTable, set in prepProc, so no table is fetched for it.
    if (!pitchFromNoise)
        tables->getWaveform(setIndex, pitchWaveform, pitchOscNote, &pitchTable);
}

void GenDrumSynth_c::prepProc(int instrument, const Note_c& n, bool flag) {
    if (!getFlagReady())
        return;
    // The part plays the oscillator's note, not the key that was struck.
    int key = n.key;
    // Falls back to the struck key when the instrument has no render row.
    if (const Parameter_c* row = getRenderParaPtr(instrument))
        key = FrequencyNote(row[OscFreq].getReal());
    Generator_c::prepProc(instrument, Note_c(key, n.velocity), flag);
    const Parameter_c* row = renderRow;
    if (row == nullptr)
        return;
    const double sr = sampleRate;
    tableStep = 0;
    oscAmp = 0.0f;
    oscAmpStep = 0.0f;
    fetchTables();
    // Table positions per frame: 100 Hz at 48000 Hz moves TableLength / 480 positions.
    baseIncrement = row[OscFreq].getReal() * TableLength / sr;
    frameIncrement = baseIncrement;
    const double pitchOscFreq = row[OscPitchOscFreq].getReal();
    if (pitchFromNoise) {
        // With noise, controlTick resets pitchPos to a random place every tick, so this increment
        // only moves it within a tick.
        pitchIncrement = 2.0 * pitchOscFreq / sr;
        pitchTable = noiseTable();
        pitchMask = NoiseLength - 1;
    } else {
        pitchIncrement = pitchOscFreq * TableLength / sr;
        pitchMask = WaveROM3_c::TableMask;
    }
    pitchEnvSign = pitchEnvAmount < 0.0f ? -1.0f : 1.0f;
    // The number of 8-frame ticks in the decay time; the step empties the pitch envelope over that
    // time: 0.02 s at 48000 Hz is 120 ticks, and an amount of 0.5 units falls by 0.5/120 per tick.
    const float ticks = row[OscPitchEnvDecay].getReal() * static_cast<float>(sr) * 0.125f;
    pitchEnvStartStep = -std::fabs(pitchEnvAmount) / ticks;
    pitchEnvValue = std::fabs(pitchEnvAmount);
    pitchEnvStep = pitchEnvStartStep;
    // A Phase of 1 wraps to position 0.
    phaseStart = std::fmod(static_cast<double>(row[Phase].getReal()) * TableLength, TableLength);
    // With flag set, the oscillator and pitch-oscillator positions carry on from the previous
    // note.
    if (!flag) {
        oscPos = phaseStart;
        pitchPos = 0.0;
    }
    noiseIndex = 0;
}

void GenDrumSynth_c::restartOscillator() {
    // Called when the oscillator's delay ends, so the phase and the pitch sweep start when the
    // oscillator begins to sound, not at the note start.
    oscPos = phaseStart;
    pitchEnvValue = std::fabs(pitchEnvAmount);
    pitchEnvStep = pitchEnvStartStep;
}

void GenDrumSynth_c::controlTick(float modulation) {
    oscEnvValue += oscEnvSlope;
    noiseEnvValue += noiseEnvSlope;
    // The countdowns run in ticks; at zero the envelope is moved to its next phase.
    if (--oscEnvCount <= 0) {
        // The oscillator and its pitch envelope start when the delay is over.
        if (oscEnv->getPhase() == EnvDAD_c::PhaseDelay)
            restartOscillator();
        oscEnv->goNextPhase();
    }
    if (--noiseEnvCount <= 0)
        noiseEnv->goNextPhase();
    pitchEnvValue += pitchEnvStep;
    // The envelope stops at zero instead of swinging past it.
    if (pitchEnvValue < 0.0f) {
        pitchEnvValue = 0.0f;
        pitchEnvStep = 0.0f;
    }
    const float x = std::clamp(pitchEnvValue * pitchEnvSign + modulation, -PitchLimit, PitchLimit);
    // Truncation toward zero: x = 0.5 (24 semitones) gives k = int(8.005) = 8, and x = -0.2 gives
    // -3. The table is fetched again only when k changes.
    const int k = static_cast<int>(TableStepsPerUnit * x);
    if (k != tableStep) {
        tableStep = k;
        tables->getWaveform(setIndex, oscWaveform, oscNote + WaveROM3_c::NotesPerTable * k, &oscTable);
    }
    // Example: x = 0.25 gives about 2.006 times the base increment.
    frameIncrement = pitchFactor(x) * baseIncrement;
    if (pitchFromNoise)
        pitchPos = static_cast<double>(Random_c::next()) * Inverse2To31 * NoiseLength;
    oscAmp = oscEnvValue * oscGain;
    // oscAmp starts at the envelope value and ramps by one eighth of its slope per frame, so it
    // meets the next tick's value after 8 frames.
    oscAmpStep = oscGain * oscEnvSlope / static_cast<float>(FramesPerTick);
}

void GenDrumSynth_c::renderPiece(int frames, int blockFrame, float* out, int room) {
    noiseBuf->prepCycle(frames);
    filteredBuf->prepCycle(frames);
    const float* noiseValues = noiseTable();
    float* noise = nullptr;
    if (noiseBuf->wantWriteMono(&noise, false)) {
        // Only as many frames as the buffer has room for; the noise is added to what the buffer
        // holds.
        const int n = std::min(frames, noiseBuf->room());
        // Noise made of 8-frame stretches of the table from random places.
        for (int i = 0; i < n; ++i) {
            if (((blockFrame + i) & NoiseStretchMask) == 0)
                noiseIndex = static_cast<int>(Random_c::next() & WaveROM3_c::TableMask);
            noise[i] += noiseValues[noiseIndex++] * noiseLevel;
        }
        noiseBuf->doneWriteMono();
    }
    filter->render(frames);
    float* filteredIn = nullptr;
    // Without filtered output the noise part reads silence, and filteredFrames of 0 makes every
    // noise sample 0.
    const float* filtered = silence();
    int filteredFrames = 0;
    if (filteredBuf->wantReadMono(&filteredIn, true)) {
        filtered = filteredIn;
        filteredFrames = std::min(frames, filteredBuf->room());
    }
    const double mask = pitchMask;
    const double pitchLength = mask + 1.0;
    for (int i = 0; i < frames; ++i) {
        // Ticks follow the frame's place in the whole block, so they stay on the 8-frame grid
        // across pieces and each takes one pitch-stream value.
        if (((blockFrame + i) & NoiseStretchMask) == 0)
            controlTick(*pitchCursor++);
        const int p = static_cast<int>(oscPos);
        const double fr = oscPos - p;
        const double s = oscTable[p & WaveROM3_c::TableMask] * (1.0 - fr) +
                         oscTable[(p + 1) & WaveROM3_c::TableMask] * fr;
        const auto osc = static_cast<float>(s * oscAmp);
        const float noiseSample = i < filteredFrames ? filtered[i] : 0.0f;
        // Frames beyond the output's room are not written, but all the state below still advances,
        // so timing does not depend on room.
        if (i < room)
            out[i] += osc + noiseEnvValue * noiseSample * noiseGain;
        const int j = static_cast<int>(pitchPos);
        const double q = pitchPos - j;
        const double w = (pitchTable[j & pitchMask] * (1.0 - q) + pitchTable[(j + 1) & pitchMask] * q) * pitchOscAmount;
        // Example: a modulation value of 0.25 units about doubles the step for that frame; the
        // clamp keeps steps within 0..TableLength, so one subtraction below wraps the position.
        const double step = std::clamp(pitchFactor(w) * frameIncrement, 0.0, TableLength);
        // Positions stay within their tables, so they never outgrow an int.
        oscPos += step;
        if (oscPos >= TableLength)
            oscPos -= TableLength;
        pitchPos += pitchIncrement;
        if (pitchPos >= pitchLength)
            pitchPos = std::fmod(pitchPos, pitchLength);
        oscAmp += oscAmpStep;
    }
}

bool GenDrumSynth_c::render(int frames) {
    if (!getFlagReady())
        return true;
    RenderScope_c scope(*this);
    if (!scope.entered())
        return true;
    if (frames > 0) {
        // Tables are fetched again every block: an owner that moved to new
        // tables is followed at once.
        fetchTables();
        pitchCursor = pitchMod;
        // Blocks are cut into pieces no longer than the smaller scratch buffer; a capacity of 0
        // renders nothing.
        const int piece = std::min(noiseBuf->getCapacity(), filteredBuf->getCapacity());
        float* out = nullptr;
        const int room = openOutput(frames, &out);
        for (int done = 0; piece > 0 && done < frames;) {
            const int n = std::min(piece, frames - done);
            // Each piece gets the output from its own offset and the part of room left to it, from
            // 0 to n.
            renderPiece(n, done, out != nullptr ? out + done : nullptr, std::clamp(room - done, 0, n));
            done += n;
        }
        closeOutput();
    }
    return oscEnv->isFinished() && noiseEnv->isFinished();
}
