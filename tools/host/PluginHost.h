#pragma once
// A small VST 2 host for tests and demos. It loads a plug-in library with
// dlopen, creates the instance through VSTPluginMain (or, for older
// plug-ins, main) with its own host callback, drives it as a host does and
// records every request the plug-in makes.
//
// The host callback answers: version 2400; time information from the setup
// (tempo, quarter-note and bar position, time signature, transport, valid
// flags); can-do answers, names and version from the setup; pins connected
// as configured (the interface's answer is 0 for a connected pin); sample
// rate and block size; process level realtime inside a render call, user
// otherwise. Automation, edit gestures and events sent to the host are
// recorded with everything else.
//
// One host drives one instance. Requests may come from any thread; they are
// recorded under a lock.

#include "platform/vst2/VstInterface.h"
#include "tools/host/HostSetup.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace qdvhost {

struct HostRequest {
    VstInt32 opcode = 0;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
    std::string text;          // the text a can-do request asked about
    bool inRender = false;     // asked from inside a render call
    int64_t blockStart = -1;   // the render block's first frame, or -1
};

struct Automation {
    VstInt32 index = 0;
    float value = 0.0f;
};

struct EditGesture {
    VstInt32 index = 0;
    bool begin = true;
};

struct EventToHost {
    int64_t frame = 0;         // block start + the event's offset
    VstInt32 type = 0;
    uint8_t bytes[4] = {0, 0, 0, 0};
};

// What the report says of one output, gathered block by block.
struct OutputSummary {
    float peak = 0.0f;
    int64_t firstSound = -1;  // the first frame above -120 dBFS, -1 for none
};

struct RenderResult {
    // One per plug-in output, the whole render; empty when the render handed
    // its blocks to a sink instead.
    std::vector<std::vector<float>> channels;
    std::vector<OutputSummary> outputs;  // one per plug-in output
    int64_t frames = 0;
    int blocks = 0;
    int eventsSent = 0;
    int eventsNotSent = 0;     // events at or beyond the end
    bool completed = true;     // false when a sink ended the render early
};

class PluginHost {
public:
    using EntryProc = AEffect* (*)(audioMasterCallback);

    explicit PluginHost(HostSetup setup = HostSetup());
    // Ends the instance (effClose) unless that was done, then unloads.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Loads the library and creates the instance. entryName: "VSTPluginMain"
    // (tried first) or "main"; an empty name tries both.
    bool load(const std::string& path, std::string* error = nullptr, const std::string& entryName = "");
    // Creates the instance from an entry linked into this program.
    bool attach(EntryProc entry, std::string* error = nullptr);
    const std::string& usedEntry() const { return entryUsed; }
    // The address of a symbol of the loaded library; null if absent.
    void* findSymbol(const char* name) const;

    AEffect* effect() const { return aeffect; }
    HostSetup& setup() { return config; }
    const HostSetup& setup() const { return config; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    // Queries.
    std::string effectName();
    std::string vendorString();
    std::string productString();
    VstInt32 vendorVersion();
    VstInt32 category();
    VstInt32 canDo(const std::string& text);
    bool outputProperties(VstInt32 index, VstPinProperties& out);

    // Life cycle, in a host's usual order: open, rate, block size, resume.
    void open();
    void applyAudioSettings();  // sample rate and block size from the setup
    void resume();
    // All three in that order: the usual start before a render.
    void start();
    void suspend();
    // Ends the instance; the effect record is gone afterwards.
    void close();

    // State.
    std::vector<uint8_t> getChunk(bool preset);
    VstIntPtr setChunk(const std::vector<uint8_t>& data, bool preset);

    // Editor (a null window is allowed).
    bool editorRect(ERect& out);
    bool editorOpen(void* window = nullptr);
    void editorIdle();
    void editorClose();

    // Sends one list of MIDI events now (offsets as given).
    VstIntPtr sendMidi(const std::vector<MidiAt>& events, int64_t blockStart = 0);

    // One block driven by the caller: the time information at the given
    // tempo and the host's musical position, the block's MIDI events
    // (frames counted like start), then the replacing render of frames
    // into outputs (one pointer per plug-in output). The position then
    // moves on by the block while the transport plays.
    void processBlock(int64_t start, int frames, double blockTempo, const std::vector<MidiAt>& events,
                      float** outputs);
    // Starts or stops the transport from the next block of processBlock
    // on, as a host's play and stop buttons do.
    void setPlaying(bool on);
    bool isPlaying() const { return playing; }

    // Renders the setup's length in blocks: time information, the block's
    // MIDI events, then the render call. prefill is written into the
    // outputs before each replacing call (a plug-in must overwrite it);
    // the accumulating call always gets zeroed outputs.
    RenderResult render(float prefill = 0.0f);
    // The same render, each block handed to sink (one pointer per plug-in
    // output, the block's frames) instead of being kept: memory stays the
    // same whatever the length. A sink that answers false ends the render
    // after that block; the result's completed flag then says so.
    using BlockSink = std::function<bool(const float* const* outputs, int frames)>;
    RenderResult render(float prefill, const BlockSink& sink);

    // Whether every request is kept for requests() and the report (on by
    // default). A long render that only wants the sound switches it off: the
    // time information asked every block would otherwise pile up.
    void setRecording(bool on) { recording = on; }

    // What the plug-in asked, in order.
    std::vector<HostRequest> requests() const;
    int countRequests(VstInt32 opcode) const;
    std::vector<Automation> automation() const;
    std::vector<EditGesture> edits() const;
    std::vector<EventToHost> eventsToHost() const;
    void clearRecords();

    // A readable account of the instance and of everything it asked.
    void writeReport(std::ostream& out, const RenderResult* render = nullptr) const;

    static const char* requestName(VstInt32 opcode);

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    bool create(EntryProc entry, std::string* error);
    void fillTime(int64_t blockStart);
    void record(HostRequest request);

    HostSetup config;
    void* library = nullptr;
    std::string libraryPath;
    std::string entryUsed;
    AEffect* aeffect = nullptr;

    // Musical time as the render loop advances it.
    VstTimeInfo timeInfo{};
    double ppq = 0.0;
    double transportSamples = 0.0;
    double tempo = 120.0;
    bool playing = true;
    bool transportChanged = true;

    // Silent inputs of processBlock, sized at first use.
    std::vector<std::vector<float>> silentInputs;
    std::vector<float*> silentInputPtrs;

    bool recording = true;
    mutable std::mutex recordLock;
    std::vector<HostRequest> log;
    std::vector<Automation> automated;
    std::vector<EditGesture> gestures;
    std::vector<EventToHost> hostEvents;
};

} // namespace qdvhost
