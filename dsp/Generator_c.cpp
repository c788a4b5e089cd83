// The generator base: default render through the unison voices and the
// cross-modulation kernels, and the mono output bracket of the models.

#include "dsp/Generator_c.h"

#include "Source/Synth/InBuffer2_c.h"

#include <algorithm>
#include <cstring>

Generator_c::Generator_c(bool renderFlag_) : renderFlag(renderFlag_) {
    // A generator always writes into the buffers of the instrument it plays.
    routed = true;
}

void Generator_c::create(Synth* engine, unsigned int** table) {
    Part_c::create(engine, nullptr);
    bitTable = table;
}

bool Generator_c::render(int frames) {
    bool result;
    // Any spread above the threshold plays the unison voices; otherwise one voice renders with its
    // pitch factor reset to 1.
    if (unisonSpread > UnisonThreshold) {
        result = renderUnisono(frames, unisonSpread);
    } else {
        unisonPitchFactor = 1.0f;
        result = renderOne(frames, 0);
    }
    // A generator built with renderFlag false never reports that it has finished, whatever the
    // kernels return.
    return renderFlag && result;
}

bool Generator_c::renderUnisono(int frames, float spread) {
    unisonPitchFactor = getPSUUnisonFactor(0, spread);
    // Voice 0 renders first at factor 1, and its result is not kept; the reported result is voice
    // 1's alone.
    renderOne(frames, 0);
    bool result = false;
    for (int voice = 1; voice < unisonVoices; ++voice) {
        unisonPitchFactor = getPSUUnisonFactor(voice, spread);
        const bool r = renderOne(frames, voice);
        if (voice == 1)
            result = r;
    }
    // Reset so a later single-voice render or getUnisonPitchFactor() sees no detune.
    unisonPitchFactor = 1.0f;
    return result;
}

float Generator_c::getPSUUnisonFactor(int voice, float spread) {
    switch (voice) {
    case 1:
        return 1.0f + 0.0011f * spread;
    case 2:
        return 1.0f - 0.00117f * spread;
    case 3:
        return 1.0f - 0.00056f * spread;
    case 4:
        return 1.0f + 0.0006f * spread;
    default:
        return 1.0f;
    }
}

bool Generator_c::renderOne(int frames, int voice) {
    if (clearBitTable && bitTable != nullptr && bitTable[voice] != nullptr && frames > 0) {
        // One bit per frame.
        const size_t bytes = static_cast<size_t>((frames - 1) / 8 + 1);
        std::memset(bitTable[voice], 0, bytes);
    }
    switch (xModIn) {
    case XModNone:
        return renderNX(frames, voice);
    case XModFrequency:
        return renderXF(frames, voice);
    case XModAmplitude:
        return renderXA(frames, voice);
    default:
        return false;
    }
}

// The base kernels write nothing and never finish; models override the ones their modes use.
bool Generator_c::renderNX(int, int) { return false; }
bool Generator_c::renderXA(int, int) { return false; }
bool Generator_c::renderXF(int, int) { return false; }

void Generator_c::prepProc(int instrument, const Note_c& n, bool flag) {
    Part_c::prepProc(instrument, n, flag);
    // Caching comes after Part_c::prepProc has bound the note's parameters.
    cachePara(CacheNoteStart, instrument, -1);
}

int Generator_c::openOutput(int frames, float** out) {
    *out = nullptr;
    if (outBuf1 == nullptr || frames <= 0)
        return 0;
    if (!outBuf1->wantWriteMono(out, false)) {
        *out = nullptr;
        return 0;
    }
    outputOpen = true;
    // Clamped to the buffer's room: 256 frames with room for 100 give 100, and a negative room
    // gives 0.
    return std::max(0, std::min(frames, outBuf1->room()));
}

void Generator_c::closeOutput() {
    if (outputOpen && outBuf1 != nullptr)
        outBuf1->doneWriteMono();
    // Cleared in every case, so a second closeOutput() does nothing.
    outputOpen = false;
}
