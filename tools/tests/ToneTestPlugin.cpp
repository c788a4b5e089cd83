// A plain test instrument on our VST 2 bases: two stereo outputs, MIDI in,
// one cosine-phase tone burst per note that begins exactly at the note-on's
// sample offset (its first sample is the full amplitude, so the onset can be
// read off the output sample by sample). Notes on MIDI channel 2 sound on
// the second pair, all others on the first. Amplitude = gain x velocity/127,
// frequency = 440 Hz x 2^((key - 69)/12); a burst ends at its note-off or
// after 4096 samples.
//
// It also exercises the host requests: it asks for MIDI on resume, reads the
// host time every block, echoes each note-on back to the host at its offset,
// and its editor touches the gain parameter when opened (begin edit,
// automated value 0.5, end edit). The state chunk is "QTT1" and the gain.
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/PluginMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kVoices = 16;
constexpr int kPending = 512;
constexpr int kBurstFrames = 4096;
constexpr int kOutputs = 4;

class ToneEditor : public AEffEditor {
public:
    explicit ToneEditor(AudioEffectX* effect) : AEffEditor(effect), plugin(effect) {}
    bool getRect(ERect** r) override {
        *r = &rect;
        return true;
    }
    bool open(void* window) override {
        AEffEditor::open(window);
        plugin->beginEdit(0);
        plugin->setParameterAutomated(0, 0.5f);
        plugin->endEdit(0);
        return true;
    }
    void idle() override { ++idles; }

    int idles = 0;

private:
    AudioEffectX* plugin;
    ERect rect{0, 0, 120, 240};
};

class ToneTestPlugin : public AudioEffectX {
public:
    explicit ToneTestPlugin(audioMasterCallback host) : AudioEffectX(host, 1, 1) {
        setNumInputs(0);
        setNumOutputs(kOutputs);
        setUniqueID(CCONST('Q', 'T', 'o', 'n'));
        isSynth();
        canProcessReplacing();
        programsAreChunks();
        setEditor(new ToneEditor(this));
        echoList.numEvents = 0;
    }

    void resume() override {
        for (Voice& v : voices)
            v.remaining = 0;
        pendingCount = 0;
        wantEvents();
    }

    void setParameter(VstInt32 index, float value) override {
        if (index == 0 && std::isfinite(value))
            gain = std::clamp(value, 0.0f, 1.0f);
    }
    float getParameter(VstInt32 index) override { return index == 0 ? gain : 0.0f; }
    void getParameterName(VstInt32 index, char* text) override { std::strcpy(text, index == 0 ? "Gain" : ""); }
    void getParameterDisplay(VstInt32 index, char* text) override {
        std::snprintf(text, kVstMaxParamStrLen, "%.2f", index == 0 ? gain : 0.0f);
    }
    void getProgramName(char* name) override { std::strcpy(name, "Tone"); }

    VstInt32 getChunk(void** data, bool) override {
        std::memcpy(chunk, "QTT1", 4);
        std::memcpy(chunk + 4, &gain, 4);
        *data = chunk;
        return sizeof chunk;
    }
    VstInt32 setChunk(void* data, VstInt32 size, bool) override {
        if (size != static_cast<VstInt32>(sizeof chunk) || std::memcmp(data, "QTT1", 4) != 0)
            return 0;
        float g;
        std::memcpy(&g, static_cast<char*>(data) + 4, 4);
        if (!std::isfinite(g) || g < 0.0f || g > 1.0f)
            return 0;
        gain = g;
        return 1;
    }

    bool getEffectName(char* text) override { return copy(text, "QDV Test Tone", kVstMaxEffectNameLen); }
    bool getVendorString(char* text) override { return copy(text, "QDV", kVstMaxVendorStrLen); }
    bool getProductString(char* text) override { return copy(text, "QDV Test Tone", kVstMaxProductStrLen); }
    VstInt32 getVendorVersion() override { return 1000; }
    VstInt32 getNumMidiInputChannels() override { return 16; }
    VstInt32 canDo(char* text) override {
        for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"})
            if (std::strcmp(text, yes) == 0)
                return 1;
        return -1;
    }
    bool getOutputProperties(VstInt32 index, VstPinProperties* p) override {
        if (index < 0 || index >= kOutputs)
            return false;
        std::snprintf(p->label, kVstMaxLabelLen, "Tone %d%c", index / 2 + 1, index % 2 ? 'R' : 'L');
        p->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }

    VstInt32 processEvents(VstEvents* events) override {
        for (VstInt32 i = 0; i < events->numEvents && pendingCount < kPending; ++i) {
            const VstEvent* e = vstEventEntries(events)[i];
            if (!e || e->type != kVstMidiType)
                continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            Pending& p = pending[pendingCount++];
            p.offset = std::max(m->deltaFrames, 0);
            std::memcpy(p.bytes, m->midiData, 3);
        }
        return 1;
    }

    void processReplacing(float**, float** outputs, VstInt32 frames) override { render(outputs, frames, false); }
    void process(float**, float** outputs, VstInt32 frames) override { render(outputs, frames, true); }

private:
    struct Voice {
        int key = 0;
        int pair = 0;
        int remaining = 0;
        double phase = 0.0;
        double step = 0.0;
        float amp = 0.0f;
    };
    struct Pending {
        int offset = 0;
        unsigned char bytes[3] = {0, 0, 0};
    };

    static bool copy(char* out, const char* text, size_t capacity) {
        std::snprintf(out, capacity, "%s", text);
        return true;
    }

    void render(float** out, VstInt32 frames, bool add) {
        if (frames < 1)
            return;
        // Asked as an instrument asks every block; the tone does not follow it.
        (void)getTimeInfo(kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstTransportPlaying);
        if (!add)
            for (int c = 0; c < kOutputs; ++c)
                std::fill(out[c], out[c] + frames, 0.0f);
        // Events in time order; those beyond the block start at its last frame.
        std::stable_sort(pending, pending + pendingCount,
                         [](const Pending& a, const Pending& b) { return a.offset < b.offset; });
        int next = 0;
        echoList.numEvents = 0;
        for (VstInt32 f = 0; f < frames; ++f) {
            while (next < pendingCount && (pending[next].offset <= f || f == frames - 1))
                apply(pending[next++], f);
            for (Voice& v : voices) {
                if (v.remaining <= 0)
                    continue;
                const float s = v.amp * static_cast<float>(std::cos(v.phase));
                out[2 * v.pair][f] += s;
                out[2 * v.pair + 1][f] += s;
                v.phase += v.step;
                if (v.phase > 2.0 * M_PI)
                    v.phase -= 2.0 * M_PI;
                --v.remaining;
            }
        }
        pendingCount = 0;
        if (echoList.numEvents > 0)
            sendVstEventsToHost(reinterpret_cast<VstEvents*>(&echoList));
    }

    void apply(const Pending& p, VstInt32 frame) {
        const int kind = p.bytes[0] & 0xF0;
        const int channel = p.bytes[0] & 0x0F;
        const int key = p.bytes[1] & 0x7F;
        const int velocity = p.bytes[2] & 0x7F;
        const int pair = channel == 1 ? 1 : 0;
        if (kind == 0x90 && velocity > 0) {
            Voice* v = &voices[0];
            for (Voice& candidate : voices)
                if (candidate.remaining < v->remaining)
                    v = &candidate;
            v->key = key;
            v->pair = pair;
            v->remaining = kBurstFrames;
            v->phase = 0.0;
            v->step = 2.0 * M_PI * 440.0 * std::pow(2.0, (key - 69) / 12.0) / getSampleRate();
            v->amp = gain * static_cast<float>(velocity) / 127.0f;
            if (echoList.numEvents < kEcho) {
                VstMidiEvent& e = echo[echoList.numEvents];
                std::memset(&e, 0, sizeof e);
                e.type = kVstMidiType;
                e.byteSize = sizeof e;
                e.deltaFrames = frame;
                std::memcpy(e.midiData, p.bytes, 3);
                echoList.events[echoList.numEvents++] = reinterpret_cast<VstEvent*>(&e);
            }
        } else if (kind == 0x80 || kind == 0x90) {
            for (Voice& v : voices)
                if (v.remaining > 0 && v.key == key && v.pair == pair)
                    v.remaining = 0;
        }
    }

    static constexpr int kEcho = 64;
    // A VstEvents record with room for kEcho pointers, made once.
    struct EchoList {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kEcho];
    };

    Voice voices[kVoices];
    Pending pending[kPending];
    int pendingCount = 0;
    VstMidiEvent echo[kEcho];
    EchoList echoList{};
    float gain = 1.0f;
    char chunk[8] = {};
};

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new ToneTestPlugin(audioMaster);
}
