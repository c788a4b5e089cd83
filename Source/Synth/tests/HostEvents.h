#pragma once
// MIDI messages as a VST 2 host hands them to a plug-in: one event, and a
// list of a few, for tests that play the engines through processEvents.

#include "platform/vst2/VstInterface.h"

#include <cstdint>

namespace qdvtest {

// A MIDI message `delta` frames into the next block.
inline VstMidiEvent midiEvent(int delta, uint8_t s, uint8_t d1, uint8_t d2) {
    VstMidiEvent ev{};
    ev.type = kVstMidiType;
    ev.byteSize = sizeof ev;
    ev.deltaFrames = delta;
    ev.midiData[0] = static_cast<char>(s);
    ev.midiData[1] = static_cast<char>(d1);
    ev.midiData[2] = static_cast<char>(d2);
    return ev;
}

// A host event list of up to 8 events.
struct EventList {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[8] = {};
    VstMidiEvent storage[8] = {};
    void add(const VstMidiEvent& ev) {
        storage[numEvents] = ev;
        events[numEvents] = reinterpret_cast<VstEvent*>(&storage[numEvents]);
        ++numEvents;
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(this); }
};

} // namespace qdvtest
