// The voice pass: which voices take it, and what a voice takes for it.

#include "dsp/VoicePass.h"

#include "Source/Synth/InBuffer2_c.h"
#include "dsp/PanVol_c.h"
#include "dsp/PhaHum_c.h"
#include "dsp/SamQDSteps.h"
#include "dsp/WideLanes.h"
#include "samples/WaveSample_c.h"

#include <algorithm>

bool VoicePass::fits(SamQD_c& s, PanVol_c& p, int frames) {
    // A block must be a whole number of steps within the buffers: with 8-frame steps, 8 to 256 in
    // multiples of 8, so 100 frames is refused.
    if (frames < StepFrames || frames > MaxFrames || frames % StepFrames != 0)
        return false;
    // The player: a pad's layers (no slice fade), none of them delayed.
    if (s.renderRow == nullptr || s.memory == nullptr || s.outBuf1 == nullptr || s.fade)
        return false;
    // The layers end at the first empty slot; a delay on any of them rules the voice out.
    for (int i = 0; i < SamQD_c::MaxLayers && s.layers[i] != nullptr; ++i)
        if (s.note[i].delay != 0)
            return false;
    return fitsPanner(p);
}

bool VoicePass::fitsPanner(PanVol_c& p) {
    // Ready, adding into a stereo buffer of its own memory that folds
    // nothing in.
    const InBuffer2_c* out = p.outBuf1;
    return p.getFlagReady() && p.inBuf != nullptr && out != nullptr && !out->hasSix() && !out->isHostFeed() &&
           p.outBuf1->getChannelsMax() >= 2;
}

// The hum stage and the pan stage, as their grouped renders open them.
void VoicePass::enterStages(Voice_t& v) {
    // The hum bracket is opened last, only when the other conditions hold; the due clear and the
    // state flush then come before the pass reads the state.
    if (PhaHum_c* h = v.hum; h != nullptr && h->renderRow != nullptr && h->outBuf1 != nullptr &&
                             !(h->mix > PhaHum_c::MixThreshold) && h->enterRender()) {
        v.humEntered = true;
        h->takeDueClear();
        h->flushStates();
    }
    // The pan stage is entered whatever the hum stage did; only a voice whose pan stage entered
    // adds into the sums.
    v.panEntered = v.panner->enterRender();
}

bool VoicePass::takeInput(Voice_t& v, InBuffer2_c& in, int frames) {
    // Reset before the first refusal, so that giveBack finds nothing to give back; a buffer-fed
    // voice reports playing.
    v.playing = true;
    v.playerEntered = v.humEntered = v.panEntered = false;
    v.stereo = false;
    v.layerCount = 0;
    v.input[0] = v.input[1] = nullptr;
    if (frames < StepFrames || frames > MaxFrames || frames % StepFrames != 0 || !fitsPanner(*v.panner))
        return false;
    float* left = nullptr;
    float* right = nullptr;
    if (in.hasStereo() && in.wantReadStereo(&left, &right)) {
        v.stereo = true;
    } else if (in.hasMono() && in.wantReadMono(&left, false)) {
        // A mono buffer is read as both channels.
        right = left;
    } else {
        // Nothing to read: the stages have no content.
        left = right = nullptr;
    }
    v.input[0] = left;
    v.input[1] = right;
    v.sounds = left != nullptr;
    enterStages(v);
    // True even without content: the stages are entered and later left through giveBack.
    return true;
}

bool VoicePass::take(Voice_t& v, int frames) {
    SamQD_c& s = *v.sampler;
    v.playing = false;
    v.playerEntered = v.humEntered = v.panEntered = false;
    v.stereo = false;
    v.layerCount = 0;
    v.input[0] = v.input[1] = nullptr;
    if (!fits(s, *v.panner, frames))
        return false;
    // The player renders nothing outside its bracket: the voice then sounds
    // nothing in this block.
    v.playerEntered = s.enterRender();
    bool mixed = false;
    const int stepCount = frames / StepFrames;
    for (int i = 0; v.playerEntered && i < SamQD_c::MaxLayers && s.layers[i] != nullptr; ++i) {
        WaveSample_c& layer = *s.layers[i];
        const SamQD_c::LayerNote& note = s.note[i];
        // A busy layer is skipped; each later skip releases the read it took.
        if (!layer.lock.tryAudioRead())
            continue;
        if (layer.left == nullptr || layer.frames <= 0) {
            layer.lock.releaseAudioRead();
            continue;
        }
        // An end of 0 plays to the file's end, and an end past the file is cut to it: end 5000 in
        // 4000 frames gives 4000.
        const int end = std::min(note.end == 0 ? layer.frames : note.end, layer.frames);
        // Source frames per output frame: a 48000 Hz file at 44100 Hz gives about 1.088; a zero or
        // not-a-number rate is refused below.
        const double base = static_cast<double>(note.sampleRate) * (1.0 / static_cast<double>(s.sampleRate));
        if (note.position >= end || !(base > 0.0)) {
            layer.lock.releaseAudioRead();
            continue;
        }
        Layer_t& l = v.layers[v.layerCount++];
        l.sample = &layer;
        l.slot = i;
        l.left = layer.left;
        l.right = layer.right;
        l.gain = note.gain;
        l.position = note.position;
        l.end = end;
        // The steps as the player works them out for a chunk of the block.
        int k = 0;
        if (s.pitch != nullptr) {
            if (WideLanes::active())
                k = SamQDSteps::stepsWide(s.pitch, stepCount, base, l.steps);
            for (; k < stepCount; ++k)
                l.steps[k] = SamQD_c::pitchStep(s.pitch[k], base);
        } else {
            for (; k < stepCount; ++k)
                l.steps[k] = base;
        }
        // The entry after the last step holds the base.
        l.steps[stepCount] = base;
        SamQDSteps::Run_t run;
        run.steps = l.steps;
        run.count = stepCount;
        run.position = l.position;
        l.copy = SamQDSteps::atFileRate(run);
        const bool stereo = layer.right != nullptr;
        // The first layer sets the voice's channels; a differing layer marks the mix, but the loop
        // goes on so all taken locks are counted for giveBack.
        if (v.layerCount == 1)
            v.stereo = stereo;
        else if (stereo != v.stereo)
            mixed = true;
    }
    if (mixed) {
        giveBack(v);
        return false;
    }
    enterStages(v);
    return true;
}

void VoicePass::giveBack(Voice_t& v) {
    // Every lock taken is released, then the brackets are left; the cleared flags make a second
    // call do nothing.
    for (int k = 0; k < v.layerCount; ++k)
        v.layers[k].sample->lock.releaseAudioRead();
    v.layerCount = 0;
    if (v.playerEntered && v.sampler != nullptr)
        v.sampler->leaveRender();
    if (v.humEntered)
        v.hum->leaveRender();
    if (v.panEntered)
        v.panner->leaveRender();
    v.playerEntered = v.humEntered = v.panEntered = false;
}
