// The sample player.

#include "dsp/SamQD_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/InBuffer2_c.h"
#include "samples/SampleLayerSource_i.h"
#include "samples/WaveSample_c.h"

#include <algorithm>
#include <iterator>

void SamQD_c::create(SampleLayerSource_i* source, float* pitchStream) {
    memory = source;
    pitch = pitchStream;
}

int SamQD_c::getChunkId() { return chunkFourCC('G', 'S', '0', '0'); }

void SamQD_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[ParaOnOff].createOnOff("On/Off", 1);
    p[ParaVolume].createVolume("Volume", -48, 6, 0, true);
    p[ParaPanorama].createNum("Panorama", "", 0.0f, -100, 100, 2, 0);
    p[ParaBaseNote].createNote("Base Note", 0, 127, 0, 60);
    paraSet->spreadPara();
}

void SamQD_c::prepProc(int instrument, Note_c n, bool flag) {
    if (memory == nullptr)
        return;
    Generator_c::prepProc(instrument, n, flag);
    if (renderRow == nullptr)
        return;
    std::fill(std::begin(layers), std::end(layers), nullptr);
    std::fill(std::begin(note), std::end(note), LayerNote{});
    LayerNote_c values[MaxLayers];
    memory->prepProcWR(instrument, n, layers, values, MaxLayers);
    layers[MaxLayers] = nullptr;
    stereoLayers = monoLayers = false;
    for (int i = 0; i < MaxLayers && layers[i] != nullptr; ++i) {
        LayerNote& v = note[i];
        static_cast<LayerNote_c&>(v) = values[i];
        v.position = std::max(0, values[i].start);
        if (values[i].channels >= 2)
            stereoLayers = true;
        else
            monoLayers = true;
    }
    fadeLevel = fadeFactor = 1.0f;
    fade = instrument >= FirstSliceInstrument;
}

int SamQD_c::getLayerCount() const {
    int count = 0;
    while (count < MaxLayers && layers[count] != nullptr)
        ++count;
    return count;
}

double SamQD_c::pitchStep(float m, double base) { return stepFor(m, base); }

template <bool Stereo, bool Fade>
bool SamQD_c::playLayer(const WaveSample_c& layer, LayerNote& v, int offset, int frames, int end, double base) {
    float* outL = nullptr;
    float* outR = nullptr;
    if constexpr (Stereo) {
        if (!outBuf1->wantWriteStereo(&outL, &outR, true))
            return v.position < end;
    } else {
        if (!outBuf1->wantWriteMono(&outL, false))
            return v.position < end;
    }
    // Never past the buffer's room.
    frames = std::min(frames, outBuf1->room() - offset);
    outL += offset;
    if constexpr (Stereo)
        outR += offset;
    const float* const dataL = layer.left;
    const float* const dataR = layer.right;
    const float* stream = pitch;
    const double fadeStart = static_cast<double>(end) - FadeFrames;
    const double endPosition = end;
    // Everything the loop reads lives in registers: the output stores could
    // otherwise alias the gain, the fade and the position. The class is
    // final, so the samples are added in place as writeOut adds them.
    const float layerGain = v.gain;
    double position = v.position;
    float level = fadeLevel;
    float factor = fadeFactor;
    int i = 0;
    // One pitch step per 8 frames, then the frames it covers.
    while (i < frames && position < endPosition) {
        const double step = stream != nullptr ? stepFor(*stream++, base) : base;
        const int stepEnd = std::min(frames, i + PitchStepFrames);
        for (; i < stepEnd && position < endPosition; ++i) {
            const int k = static_cast<int>(position);
            const double t = position - k;
            const double u = 1.0 - t;
            float gain = layerGain;
            if constexpr (Fade) {
                level *= factor;
                gain *= level;
            }
            // At the last frame this reads the zeroed frame behind the data.
            const double sl = dataL[k] * u + dataL[k + 1] * t;
            outL[i] += static_cast<float>(sl) * gain;
            if constexpr (Stereo) {
                const double sr = dataR[k] * u + dataR[k + 1] * t;
                outR[i] += static_cast<float>(sr) * gain;
            }
            position += step;
            if constexpr (Fade)
                if (position > fadeStart)
                    factor *= FadeFactorStep;
        }
    }
    v.position = position;
    fadeLevel = level;
    fadeFactor = factor;
    if constexpr (Stereo)
        outBuf1->doneWriteStereo(true);
    else
        outBuf1->doneWriteMono();
    return position < endPosition;
}

bool SamQD_c::render(bool, int frames) {
    if (renderRow == nullptr || memory == nullptr || outBuf1 == nullptr || frames <= 0)
        return false;
    RenderScope_c scope(*this);
    if (!scope.entered())
        return false;
    bool active = false;
    for (int i = 0; i < MaxLayers && layers[i] != nullptr; ++i) {
        WaveSample_c& layer = *layers[i];
        LayerNote& v = note[i];
        // The editor may be loading or freeing this layer: skip it for this
        // block rather than wait.
        if (!layer.lock.getImmediateReadPermission())
            continue;
        if (layer.left == nullptr || layer.frames <= 0) {
            layer.lock.releaseReadPermission();
            continue;
        }
        if (v.delay >= frames) {
            v.delay -= frames;
            // The buffer counts as written, so the stages after the player
            // keep running while the layer waits.
            float* p = nullptr;
            if (outBuf1->wantWriteMono(&p, false))
                outBuf1->doneWriteMono();
            layer.lock.releaseReadPermission();
            active = true;
            continue;
        }
        const int offset = std::max(0, v.delay);
        v.delay = 0;
        // An end beyond the data (a shorter sample loaded since) is held to
        // the frames there are.
        const int end = std::min(v.end == 0 ? layer.frames : v.end, layer.frames);
        if (v.position >= end) {
            layer.lock.releaseReadPermission();
            continue;
        }
        const double base = static_cast<double>(v.sampleRate) * (1.0 / static_cast<double>(sampleRate));
        // A layer without a rate would never move on (or move backwards).
        if (!(base > 0.0)) {
            layer.lock.releaseReadPermission();
            continue;
        }
        const int n = frames - offset;
        bool left;
        if (layer.right != nullptr)
            left = fade ? playLayer<true, true>(layer, v, offset, n, end, base)
                        : playLayer<true, false>(layer, v, offset, n, end, base);
        else
            left = fade ? playLayer<false, true>(layer, v, offset, n, end, base)
                        : playLayer<false, false>(layer, v, offset, n, end, base);
        active = active || left;
        layer.lock.releaseReadPermission();
    }
    return active;
}
