#pragma once
// The scripts of qdv-auhost: one command a line, '#' starts a comment, run
// in order against one unit. A script is read whole before anything runs:
// a line it cannot take is refused with its number and nothing is done.
// kAuScriptCommands (the command table below) is what --help prints.

#include "platform/au/AUTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace auhost {

enum class Op {
    HostId, HostVersion, Open, Close, Initialize, Uninitialize, Reset, SampleRate, Format, MaxFrames, BusCount, Name,
    Callbacks, Tempo, Beat, Signature, Bar, NextBeat, Transport, Timeline, Cycle, Midi, SysEx, StartNote, StopNote,
    PrepareInstrument, ReleaseInstrument, MidiOut, Render, Blocks, Get, Info, Set, Remove, Listen, Unlisten, Parameter,
    SaveState, RestoreState, OnRefusal, View, Pump, Version, CanDo,
};

// Which host callbacks the host gives (Op::Callbacks).
enum : unsigned { kBeatTempo = 1, kMusicalTime = 2, kTransport = 4, kAllCallbacks = 7 };

// How `get` shows a property the host does not know.
enum class Shown { Known, U32, F64, Text, Value, Address, Hex };

// One typed value of `set`.
struct SetValue {
    enum Type { U32, F32, F64, Text, Hex } type = U32;
    double number = 0;
    std::string text;            // Text
    std::vector<uint8_t> bytes;  // Hex
};

struct Step {
    int line = 0;
    Op op = Op::Open;
    std::string words;           // the command as written, blanks made single: the report's label
    bool none = false;           // host-id none, name none, render none, cycle off, midi-out off, ...
    bool flag = false;           // transport play, changed; view open; on-refusal go-on
    std::string text;            // identifier, version, name, file
    AudioUnitPropertyID property = 0;
    AudioUnitScope scope = kAudioUnitScope_Global;
    AudioUnitElement element = 0;
    int64_t a = 0, b = 0, c = 0, d = 0;
    double x = 0, y = 0;
    bool hasHostTime = false, hasSmpte = false, hasValue = false, hasOffset = false;
    uint64_t hostTime = 0;
    Shown shown = Shown::Known;
    std::vector<uint8_t> bytes;  // MIDI message or system-exclusive data
    std::vector<SetValue> values;
};

struct Script {
    std::vector<Step> steps;
};

// The command table, for --help: a line per command with its values.
extern const char* const kAuScriptCommands;
// Property and scope names the commands take.
extern const char* const kAuScriptNames;
// A short script using the common commands; it reads without error.
extern const char* const kAuScriptExample;
// Every command name, for tests that check the help.
std::vector<std::string> auScriptCommandNames();

// Reads one line (number for the message); false with the reason, nothing
// added.
bool parseLine(const std::string& line, int number, Script& script, std::string* error);
// Reads a whole script; the error names the line.
bool parseScript(const std::string& text, Script& script, std::string* error);

// Property names (the report's too): "stream-format" for 8, the number in
// decimal for one the host has no name for.
std::string propertyName(AudioUnitPropertyID id);
std::string scopeName(AudioUnitScope scope);

} // namespace auhost
