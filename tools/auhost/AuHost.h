#pragma once
// The Audio Unit test host behind qdv-auhost: loads a unit library (its
// bundle info names the entry and the description to open it by), opens
// the unit and plays a script to it, as a host does: identity, formats and
// maximum frames, host callbacks answering what the script set, MIDI with
// offsets and the note calls, renders of every bus at chosen time stamps,
// properties read and written, listeners, the MIDI output callback, state
// saved and restored, the CocoaUI view headless or in an X window with the
// unit's run loop pumped. Everything the unit answered goes to a report,
// one line per step, and every render's channels to a sink.
//
// One host at a time in a process: the identity and view parent it gives
// units are the process's.

#include "platform/au/AUCocoaView.h"
#include "platform/au/AUHostServices.h"
#include "platform/au/AUValues.h"
#include "tools/auhost/AuScript.h"
#include "tools/auhost/ViewWindow.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace auhost {

enum class HostFailure { None, Script, Load, File, Window };

struct HostTimeAnswers {
    double beat = 0.0, tempo = 120.0;
    uint32_t nextBeat = 0;
    float numerator = 4.0f;
    uint32_t denominator = 4;
    double downBeat = 0.0;
    bool playing = true, changed = false, cycling = false;
    double timeline = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    bool timelineGiven = false;  // else the render's sample time
};

class AuHost {
public:
    // Gets every render's channels (every bus's, bus after bus) with the
    // unit's sample rate; false with the reason ends the run.
    using Sink = std::function<bool(const std::vector<const float*>& channels, uint32_t frames, double sampleRate,
                                    std::string* why)>;

    AuHost();
    // Releases the views, closes the unit, unloads the library.
    ~AuHost();
    AuHost(const AuHost&) = delete;
    AuHost& operator=(const AuHost&) = delete;

    // Loads a unit library, or the library of a bundle folder. The entry and
    // the description come from the bundle's info file; entry (when not
    // empty) names another entry, and a library without info needs it and
    // a description.
    bool load(const std::string& path, const std::string& entry, const AudioComponentDescription* description,
              std::string* error);
    // The files load() reads for path: the library and the bundle's info
    // file, where there is one.
    static std::vector<std::string> unitFiles(const std::string& path);
    // Shows views in an X window instead of headless.
    void useWindow(bool on) { windowed = on; }
    void setSink(Sink s) { sink = std::move(s); }

    // Runs the script; states holds the state files it restores, read
    // beforehand (by the path the script names). False with the reason and
    // the kind of failure.
    bool run(const Script& script, const std::map<std::string, AURef<AUValue>>& states, std::string* error,
             HostFailure* failure);

    std::string report() const { return out.str(); }
    // The states saved, by path, in the order the script saved them (a
    // path saved twice keeps its last state).
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& savedStates() const { return saved; }
    // The refusals of states the host went on after (on-refusal go-on),
    // each as its message.
    const std::vector<std::string>& refusals() const { return refused; }

private:
    struct View;
    bool step(const Step& s, const std::map<std::string, AURef<AUValue>>& states, std::string* error,
              HostFailure* failure);
    bool ensureOpen(std::string* error, HostFailure* failure);
    void closeUnit();
    bool render(const Step& s, const AudioTimeStamp& stamp, uint32_t frames, std::string* error,
                HostFailure* failure);
    void get(const Step& s);
    void set(const Step& s);
    bool openView(std::string* error, HostFailure* failure);
    void closeViews();
    // Pumps the unit library's run loop this long; the timer calls made.
    int pump(int64_t milliseconds);
    void line(const Step& s, const std::string& text);

    static OSStatus beatAndTempo(void* user, Float64* beat, Float64* tempo);
    static OSStatus musicalTime(void* user, UInt32* nextBeat, Float32* numerator, UInt32* denominator,
                                Float64* downBeat);
    static OSStatus transportState(void* user, Boolean* playing, Boolean* changed, Float64* sample,
                                   Boolean* cycling, Float64* cycleStart, Float64* cycleEnd);
    static OSStatus midiOutput(void* user, const AudioTimeStamp* stamp, UInt32 output, const MIDIPacketList* list);
    static void propertyChanged(void* user, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                AudioUnitElement element);
    static void viewFrameChanged(void* user, AUView* view);

    void* library = nullptr;
    std::string bundleFolder;
    ComponentEntryProc entry = nullptr;
    QDVAUPumpRunLoop_t pumpRunLoop = nullptr;
    AudioComponentDescription description{};
    std::string unitName;
    AudioUnit unit = nullptr;
    std::vector<AudioUnit> closedUnits;  // records kept until the end: views may still name them
    bool windowed = false;
    ViewWindow window;
    std::vector<std::unique_ptr<View>> views;
    std::vector<void*> viewLibraries;
    Sink sink;
    bool goOnAfterRefusal = false;
    std::vector<std::string> refused;

    HostTimeAnswers time;
    double renderSampleTime = 0.0;  // the sample time of the render running (or last run)
    double nextSampleTime = 0.0;    // where the next block of "blocks" starts
    uint64_t renders = 0;
    int callbackCalls[3] = {0, 0, 0};
    int midiPacketLists = 0;
    int notices = 0;
    // The output buses' channel counts, while known (renders keep them).
    std::vector<UInt32> busChannels;
    bool layoutKnown = false;
    std::vector<const float*> channels;  // of the last render
    std::vector<float> silence;
    std::vector<unsigned char> listBytes;
    std::ostringstream out;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> saved;
};

} // namespace auhost
