// Voice stage base: note start and the amplitude-and-pan spreading.

#include "dsp/VariatorTone_c.h"

#include <algorithm>

void VariatorTone_c::prepProc(int instrument, const Note_c& n, bool flag) {
    Part_c::prepProc(instrument, n, flag);
    cachePara(CacheNoteStart, instrument, -1);
}

void VariatorTone_c::renderAmpPan(int) {}

void VariatorTone_c::renderAmpPanCore(int frames, float* amplitude, float* pan, float& amplitudeState,
                                      float& panState) {
    if (inBuf == nullptr || outBuf1 == nullptr || amplitude == nullptr || pan == nullptr || frames <= 0)
        return;
    // The base's note start runs first; the parameters for the note's instrument are then cached
    // with the CacheNoteStart code.
    if (!enterRender())
        return;
    float* in = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    if (inBuf->wantReadMono(&in, true) && outBuf1->wantWriteStereo(&left, &right, true)) {
        float increment = 0.0f;
        for (int i = 0; i < frames; ++i) {
            if ((i & 7) == 0) {
                // Once per 8 frames the next amplitude is read and an eighth of the gap is added
                // each frame, so the state lands on it at the group's end: from 0 towards 1 it
                // steps by 0.125.
                increment = (*amplitude++ - amplitudeState) * 0.125f;
                panState = std::clamp((*pan++ + 1.0f) * 0.25f + panState * 0.75f, 0.00001f, 1.99999f);
            }
            amplitudeState += increment;
            const float x = in[i] * amplitudeState;
            // The first channel takes 2 minus the pan state and the second the state, so at centre
            // 1 both gains are 1.
            writeOut(left, static_cast<float>(x * (2.0 - static_cast<double>(panState))));
            writeOut(right, x * panState);
        }
        outBuf1->doneWriteStereo(true);
    }
    leaveRender();
}
