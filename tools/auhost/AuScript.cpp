// Reading qdv-auhost scripts: the command table, values and their limits.
#include "tools/auhost/AuScript.h"

#include "Source/Synth/SampleRates.h"
#include "base/Utf8Cut.h"
#include "tools/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

namespace auhost {

namespace {

// Caps one render's frames at 1048576 (two to the twentieth); "render" and "blocks" both check
// their frame counts against it.
constexpr int64_t kMaxFrames = int64_t{1} << 20;           // one render's frames
// Also 1048576: the largest frame offset accepted for MIDI messages, start-note, stop-note and a
// parameter set.
constexpr int64_t kMaxOffset = int64_t{1} << 20;           // a MIDI offset in frames
// The most blocks one "blocks" command may ask for; each block may still be up to kMaxFrames long.
constexpr int64_t kMaxBlocks = 100000;
// 600000 milliseconds: the longest single "pump" a script may ask for, ten minutes.
constexpr int64_t kMaxPumpMs = 600000;
// The most bytes one "sysex" line may carry; hexBytes refuses the byte past this count.
constexpr size_t kMaxSysExBytes = 65536;
// Just below two to the fifty-third, so every whole sample time within plus or minus this bound is
// held exactly; "render" and "timeline" are limited to it.
constexpr double kLargestSampleTime = 9.0e15;              // exact in a double

// Script names of the properties the host knows. property() maps a name to its ID, propertyName()
// maps an ID back to the first name listed, and namesText() prints them in this order.
const std::pair<const char*, AudioUnitPropertyID> kProperties[] = {
    {"class-info", kAudioUnitProperty_ClassInfo},
    {"sample-rate", kAudioUnitProperty_SampleRate},
    {"parameter-list", kAudioUnitProperty_ParameterList},
    {"parameter-info", kAudioUnitProperty_ParameterInfo},
    {"stream-format", kAudioUnitProperty_StreamFormat},
    {"element-count", kAudioUnitProperty_ElementCount},
    {"supported-num-channels", kAudioUnitProperty_SupportedNumChannels},
    {"maximum-frames-per-slice", kAudioUnitProperty_MaximumFramesPerSlice},
    {"parameter-value-strings", kAudioUnitProperty_ParameterValueStrings},
    {"ui-component-list", kAudioUnitProperty_GetUIComponentList},
    {"host-callbacks", kAudioUnitProperty_HostCallbacks},
    {"element-name", kAudioUnitProperty_ElementName},
    {"cocoa-ui", kAudioUnitProperty_CocoaUI},
    {"parameter-string-from-value", kAudioUnitProperty_ParameterStringFromValue},
    {"parameter-clump-name", kAudioUnitProperty_ParameterClumpName},
    {"icon-location", kAudioUnitProperty_IconLocation},
    {"midi-output-callback-info", kAudioUnitProperty_MIDIOutputCallbackInfo},
    {"midi-output-callback", kAudioUnitProperty_MIDIOutputCallback},
};

// The position of each name is its scope number (global 0, input 1, output 2, group 3, part 4);
// scope() and scopeName() both rely on that order.
const char* const kScopes[] = {"global", "input", "output", "group", "part"};

// Writes the reason only when the caller gave somewhere to put it, and always returns false, so
// parsers can end with "return fail(...)".
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// The words of a line, and where each starts (for texts that take the
// rest of the line).
struct Words {
    // The line's words, split on spaces, tabs and carriage returns; w[0] is the command.
    std::vector<std::string> w;
    // The offset in line where each word of w starts, so rest() can return raw text from any word
    // on.
    std::vector<size_t> at;
    // The line with any comment already cut off.
    std::string line;
    size_t next = 1;  // the first value after the command

    // True while a value is left to read; the command's read function uses it for optional values,
    // and parseLine uses it to find words left over.
    bool more() const { return next < w.size(); }
    // Returns null once the words run out, and every reader treats null as a missing value.
    const std::string* take() { return next < w.size() ? &w[next++] : nullptr; }
    // Returns everything from the next word to the end of the line, inner spacing kept and
    // trailing blanks trimmed, then marks every word as read. For example, "host-version 1.2  beta
    // " gives "1.2  beta".
    std::string rest() {
        if (next >= w.size())
            return "";
        std::string r = line.substr(at[next]);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r'))
            r.pop_back();
        next = w.size();
        return r;
    }
};

// Reads a decimal number, or a hexadecimal one after "0x" or "0X", into out. It fails on an empty
// or missing word, trailing characters, overflow, or a value outside lo..hi. "0x1F" gives 31, and
// "0x" alone is read as decimal and fails at the x.
bool integer(const std::string* word, int64_t lo, int64_t hi, int64_t& out) {
    if (word == nullptr || word->empty())
        return false;
    const bool hex = word->size() > 2 && (*word)[0] == '0' && ((*word)[1] == 'x' || (*word)[1] == 'X');
    char* end = nullptr;
    errno = 0;
    // Parses past the two-character prefix in base 16 for hex words; errno is cleared beforehand
    // so that an overflow (ERANGE) can be told apart.
    const long long v = std::strtoll(word->c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // strtoll would accept a sign after the prefix, so "0x-5" is refused here rather than read as
    // minus five.
    if (errno != 0 || *end != 0 || (hex && (*word)[2] == '-'))
        return false;
    out = v;
    // out is written before the range check; a false return still ends the parse, so the
    // out-of-range value is never used.
    return v >= lo && v <= hi;
}

// Reads a decimal floating-point value. strtod's infinities and NaNs are refused by isfinite, and
// trailing text and values outside lo..hi are refused too.
bool real(const std::string* word, double lo, double hi, double& out) {
    if (word == nullptr || word->empty())
        return false;
    char* end = nullptr;
    out = std::strtod(word->c_str(), &end);
    return *end == 0 && std::isfinite(out) && out >= lo && out <= hi;
}

// Takes a name from kProperties first; otherwise any number from 0 to UINT32_MAX (decimal or 0x
// hex), so unknown properties can still be named, for example "0x10" for 16.
bool property(const std::string* word, AudioUnitPropertyID& out) {
    if (word == nullptr)
        return false;
    for (const auto& [name, id] : kProperties)
        if (*word == name) {
            out = id;
            return true;
        }
    int64_t n = 0;
    if (!integer(word, 0, UINT32_MAX, n))
        return false;
    out = static_cast<AudioUnitPropertyID>(n);
    return true;
}

// Takes a scope name by its position in kScopes, or any 32-bit number, so "output" and "2" give
// the same scope.
bool scope(const std::string* word, AudioUnitScope& out) {
    if (word == nullptr)
        return false;
    for (AudioUnitScope s = 0; s < 5; ++s)
        if (*word == kScopes[s]) {
            out = s;
            return true;
        }
    int64_t n = 0;
    if (!integer(word, 0, UINT32_MAX, n))
        return false;
    out = static_cast<AudioUnitScope>(n);
    return true;
}

// Elements are numbers only; a missing word fails inside integer().
bool element(const std::string* word, AudioUnitElement& out) {
    int64_t n = 0;
    if (!integer(word, 0, UINT32_MAX, n))
        return false;
    out = static_cast<AudioUnitElement>(n);
    return true;
}

// The properties the host knows whose data does not start with a value's
// address: shown as text or a value, their bytes would be followed as one.
bool holdsNoValue(AudioUnitPropertyID id) {
    // Used by "get" to refuse showing these properties as text or as a value, since their bytes
    // would be read as an address.
    switch (id) {
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_ParameterList:
    case kAudioUnitProperty_ParameterInfo:
    case kAudioUnitProperty_StreamFormat:
    case kAudioUnitProperty_ElementCount:
    case kAudioUnitProperty_SupportedNumChannels:
    case kAudioUnitProperty_MaximumFramesPerSlice:
    case kAudioUnitProperty_GetUIComponentList:
    case kAudioUnitProperty_HostCallbacks:
    case kAudioUnitProperty_ParameterStringFromValue:
    case kAudioUnitProperty_ParameterClumpName:
    case kAudioUnitProperty_MIDIOutputCallback:
        return true;
    default:
        return false;
    }
}

// The writable properties the host knows whose data are addresses the unit
// follows: a value (a state, a name) or the host's functions with their
// user data. They take only what cannot send the unit to a stray address:
// a new text (for a value) or zero bytes (no address).
bool holdsAddresses(AudioUnitPropertyID id) {
    // The set of properties whose written data takeValue() limits.
    return id == kAudioUnitProperty_ClassInfo || id == kAudioUnitProperty_ElementName ||
           id == kAudioUnitProperty_HostCallbacks || id == kAudioUnitProperty_MIDIOutputCallback;
}

// Properties outside holdsAddresses take any typed value. Text is allowed only for class-info and
// element-name. Hex must be all zero bytes, and a number must be exactly +0: "u32 0" passes, while
// "f64 -0" fails on its sign bit.
bool takesValue(AudioUnitPropertyID id, const SetValue& v) {
    if (!holdsAddresses(id))
        return true;
    switch (v.type) {
    case SetValue::Text:
        return id == kAudioUnitProperty_ClassInfo || id == kAudioUnitProperty_ElementName;
    case SetValue::Hex:
        return std::all_of(v.bytes.begin(), v.bytes.end(), [](uint8_t b) { return b == 0; });
    default:
        return v.number == 0 && !std::signbit(v.number);
    }
}

// Reads property, scope and element in that order, stopping at the first one that fails.
bool target(Words& in, Step& s) {
    return property(in.take(), s.property) && scope(in.take(), s.scope) && element(in.take(), s.element);
}

// Two hexadecimal digits.
bool hexByte(std::string_view two, uint8_t& out) {
    if (two.size() != 2)
        return false;
    int v = 0;
    for (char c : two) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return false;
        v = v * 16 + d;
    }
    out = static_cast<uint8_t>(v);
    return true;
}

// Appends every remaining word to out, each exactly two hex digits. It fails when there is no word
// at all, when a word is bad, or on the byte that would go past most, since the size is checked
// before each push.
bool hexBytes(Words& in, std::vector<uint8_t>& out, size_t most) {
    if (!in.more())
        return false;
    while (in.more()) {
        uint8_t b = 0;
        if (!hexByte(*in.take(), b) || out.size() == most)
            return false;
        out.push_back(b);
    }
    return true;
}

// A missing word matches none of the choices.
bool oneOf(const std::string* word, std::initializer_list<const char*> choices) {
    if (word == nullptr)
        return false;
    for (const char* c : choices)
        if (*word == c)
            return true;
    return false;
}

// Reads offset, channel 1-16 and the data bytes, then stores the offset in s.a and three bytes in
// s.bytes. The status is kind OR (channel - 1), so a cc on channel 10 gives 0xB9. When
// optionalSecond is set, the second data byte is read only if a word remains; otherwise it is
// secondDefault.
bool channelMessage(Words& in, Step& s, uint8_t kind, int dataBytes, bool optionalSecond, int64_t secondDefault) {
    int64_t offset = 0, channel = 0, d1 = 0, d2 = secondDefault;
    if (!integer(in.take(), 0, kMaxOffset, offset) || !integer(in.take(), 1, 16, channel))
        return false;
    // Pitch bend takes one 14-bit value and splits it low seven bits first: 8192 gives bytes 0 and
    // 64, and 16383 gives 127 and 127.
    if (kind == 0xE0) {
        int64_t bend = 0;
        if (!integer(in.take(), 0, 16383, bend))
            return false;
        d1 = bend & 0x7F;
        d2 = bend >> 7;
    } else {
        if (!integer(in.take(), 0, 127, d1))
            return false;
        // With optionalSecond (note-off) and no word left, the read is skipped and d2 keeps its
        // default, so "off 0 1 60" sends velocity 64.
        if (dataBytes == 2 && (!optionalSecond || in.more()) && !integer(in.take(), 0, 127, d2))
            return false;
    }
    // Only the "on" command reaches here with 0x90, and a zero velocity is refused so that
    // note-offs are always written with "off".
    if (kind == 0x90 && d2 == 0)
        return false;  // a note-on of velocity 0 is written as "off"
    s.a = offset;
    // One-data-byte messages (program) get a zero third byte; bend and two-data messages carry d2.
    s.bytes = {static_cast<uint8_t>(kind | (channel - 1)), static_cast<uint8_t>(d1),
               static_cast<uint8_t>(dataBytes == 2 || kind == 0xE0 ? d2 : 0)};
    return true;
}

// One script command: its first word, the usage shown in help and errors, the help description
// (empty for none), the step operation, and the reader that fills a Step from the remaining words,
// returning false on bad or missing values.
struct Command {
    const char* name;
    const char* values;
    const char* what;
    Op op;
    std::function<bool(Words&, Step&)> read;
};

// Built once on first use. Its order is the order of the help text, of auScriptCommandNames(), and
// of the search parseLine does for a line's first word.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"host-id", "<identifier>|none", "the host's bundle identifier, read by units as they open", Op::HostId,
         [](Words& in, Step& s) {
             // The identifier is the rest of the line; "none" sets s.none but is still kept as the
             // text.
             s.text = in.rest();
             s.none = s.text == "none";
             return !s.text.empty();
         }},
        {"host-version", "<text>|none", "the host's short version", Op::HostVersion,
         [](Words& in, Step& s) {
             s.text = in.rest();
             s.none = s.text == "none";
             return !s.text.empty();
         }},
        {"open", "", "open the unit (done before the first command that needs one)", Op::Open,
         [](Words&, Step&) { return true; }},
        {"close", "", "release the views and close the unit", Op::Close, [](Words&, Step&) { return true; }},
        {"initialize", "", "", Op::Initialize, [](Words&, Step&) { return true; }},
        {"uninitialize", "", "", Op::Uninitialize, [](Words&, Step&) { return true; }},
        {"reset", "[<scope> <element>]", "(global 0 when not given)", Op::Reset,
         [](Words& in, Step& s) { return !in.more() || (scope(in.take(), s.scope) && element(in.take(), s.element)); }},
        {"samplerate", "<hz>", "the rate of the unit's (global) stream format, 8000 to 384000", Op::SampleRate,
         [](Words& in, Step& s) { return real(in.take(), SampleRates::Lowest, SampleRates::Highest, s.x); }},
        {"format", "<scope> <element> <channels> [<hz>]", "a canonical stream format (the element's rate kept)",
         Op::Format,
         [](Words& in, Step& s) {
             // Channel count 0..1024 goes to s.a; hasValue records whether a rate follows, and
             // that rate goes to s.x.
             if (!scope(in.take(), s.scope) || !element(in.take(), s.element) || !integer(in.take(), 0, 1024, s.a))
                 return false;
             s.hasValue = in.more();
             return !s.hasValue || real(in.take(), SampleRates::Lowest, SampleRates::Highest, s.x);
         }},
        {"max-frames", "<frames>", "the most frames a render asks", Op::MaxFrames,
         [](Words& in, Step& s) { return integer(in.take(), 0, UINT32_MAX, s.a); }},
        {"bus-count", "<scope> <count>", "", Op::BusCount,
         [](Words& in, Step& s) { return scope(in.take(), s.scope) && integer(in.take(), 0, 4096, s.a); }},
        {"name", "<scope> <element> <text>|none", "an element's name", Op::Name,
         [](Words& in, Step& s) {
             if (!scope(in.take(), s.scope) || !element(in.take(), s.element))
                 return false;
             s.text = in.rest();
             s.none = s.text == "none";
             return !s.text.empty();
         }},
        {"callbacks", "all|none|<beat-tempo,musical-time,transport>", "the host callbacks given to the unit",
         Op::Callbacks,
         [](Words& in, Step& s) {
             // A single word: "all", "none", or a comma-separated list whose named bits are ORed
             // into s.a, for example "beat-tempo,transport". A repeated name only sets its bit
             // again, and an empty item such as the one in ",transport" is unknown and fails.
             const std::string* w = in.take();
             if (w == nullptr)
                 return false;
             if (*w == "all" || *w == "none") {
                 s.a = *w == "all" ? int64_t{kAllCallbacks} : int64_t{0};
                 return true;
             }
             std::stringstream list(*w);
             std::string one;
             while (std::getline(list, one, ',')) {
                 if (one == "beat-tempo")
                     s.a |= kBeatTempo;
                 else if (one == "musical-time")
                     s.a |= kMusicalTime;
                 else if (one == "transport")
                     s.a |= kTransport;
                 else
                     return false;
             }
             return s.a != 0;
         }},
        {"tempo", "<bpm>", "the beat-and-tempo callback's tempo", Op::Tempo,
         [](Words& in, Step& s) { return real(in.take(), 0.0, 10000.0, s.x); }},
        {"beat", "<beat>", "the beat-and-tempo callback's beat", Op::Beat,
         [](Words& in, Step& s) { return real(in.take(), -1e12, 1e12, s.x); }},
        {"signature", "<numerator> <denominator>", "the musical-time callback's time signature", Op::Signature,
         [](Words& in, Step& s) { return real(in.take(), 0.0, 1000.0, s.x) && integer(in.take(), 1, 1024, s.a); }},
        {"bar", "<down-beat>", "the musical-time callback's bar start, in beats", Op::Bar,
         [](Words& in, Step& s) { return real(in.take(), -1e12, 1e12, s.x); }},
        {"next-beat", "<frames>", "the musical-time callback's frames to the next beat", Op::NextBeat,
         [](Words& in, Step& s) { return integer(in.take(), 0, UINT32_MAX, s.a); }},
        {"transport", "play|stop [changed]", "the transport-state callback's state", Op::Transport,
         [](Words& in, Step& s) {
             // s.flag is true for play; hasValue records the optional "changed" word, and any
             // other word after the state fails.
             const std::string* w = in.take();
             if (!oneOf(w, {"play", "stop"}))
                 return false;
             s.flag = *w == "play";
             s.none = false;
             if (in.more()) {
                 if (!oneOf(in.take(), {"changed"}))
                     return false;
                 s.hasValue = true;
             }
             return true;
         }},
        {"timeline", "<sample>", "the transport-state callback's sample in the time line", Op::Timeline,
         [](Words& in, Step& s) { return real(in.take(), -kLargestSampleTime, kLargestSampleTime, s.x); }},
        {"cycle", "<start-beat> <end-beat>|off", "the transport-state callback's cycle", Op::Cycle,
         [](Words& in, Step& s) {
             // Looks at the next word without taking it, so "off" can be told from a start beat.
             // Otherwise two beats are needed and the end must be strictly after the start, so
             // "cycle 4 4" is refused.
             if (in.more() && in.w[in.next] == "off") {
                 in.take();
                 s.none = true;
                 return true;
             }
             return real(in.take(), -1e12, 1e12, s.x) && real(in.take(), -1e12, 1e12, s.y) && s.y > s.x;
         }},
        {"on", "<offset> <channel 1-16> <key> <velocity 1-127>", "a note-on at a frame of the next render", Op::Midi,
         [](Words& in, Step& s) { return channelMessage(in, s, 0x90, 2, false, 0); }},
        {"off", "<offset> <channel> <key> [<velocity>]", "a note-off (velocity 64 when not given)", Op::Midi,
         [](Words& in, Step& s) { return channelMessage(in, s, 0x80, 2, true, 64); }},
        {"cc", "<offset> <channel> <controller> <value>", "", Op::Midi,
         [](Words& in, Step& s) { return channelMessage(in, s, 0xB0, 2, false, 0); }},
        {"program", "<offset> <channel> <program>", "", Op::Midi,
         [](Words& in, Step& s) { return channelMessage(in, s, 0xC0, 1, false, 0); }},
        {"bend", "<offset> <channel> <0-16383>", "pitch bend (8192 the middle)", Op::Midi,
         [](Words& in, Step& s) { return channelMessage(in, s, 0xE0, 2, false, 0); }},
        {"midi", "<offset> <status> <data1> <data2>", "any message as its bytes (status 0x80 to 0xEF)", Op::Midi,
         [](Words& in, Step& s) {
             // Writes any channel message as three raw bytes, offset in s.a. The status is limited
             // to 0x80..0xEF, and two data bytes are always required, even for statuses that use
             // one.
             int64_t status = 0, d1 = 0, d2 = 0;
             if (!integer(in.take(), 0, kMaxOffset, s.a) || !integer(in.take(), 0x80, 0xEF, status) ||
                 !integer(in.take(), 0, 127, d1) || !integer(in.take(), 0, 127, d2))
                 return false;
             s.bytes = {static_cast<uint8_t>(status), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)};
             return true;
         }},
        {"sysex", "<hex byte> ...", "system-exclusive data", Op::SysEx,
         [](Words& in, Step& s) { return hexBytes(in, s.bytes, kMaxSysExBytes); }},
        {"start-note", "<group> <pitch> <velocity> <offset>", "the note call (pitch a key, fractions allowed)",
         Op::StartNote,
         [](Words& in, Step& s) {
             // Group goes to s.a, pitch to s.x, velocity to s.y and offset to s.b; pitch and
             // velocity may be fractional within plus or minus a million.
             return integer(in.take(), 0, UINT32_MAX, s.a) && real(in.take(), -1e6, 1e6, s.x) &&
                    real(in.take(), -1e6, 1e6, s.y) && integer(in.take(), 0, kMaxOffset, s.b);
         }},
        {"stop-note", "<group> <note> <offset>", "", Op::StopNote,
         [](Words& in, Step& s) {
             // Group goes to s.a, note to s.b and offset to s.c.
             return integer(in.take(), 0, UINT32_MAX, s.a) && integer(in.take(), 0, UINT32_MAX, s.b) &&
                    integer(in.take(), 0, kMaxOffset, s.c);
         }},
        {"prepare-instrument", "<id>", "", Op::PrepareInstrument,
         [](Words& in, Step& s) { return integer(in.take(), 0, UINT32_MAX, s.a); }},
        {"release-instrument", "<id>", "", Op::ReleaseInstrument,
         [](Words& in, Step& s) { return integer(in.take(), 0, UINT32_MAX, s.a); }},
        {"midi-out", "on|off", "set or remove the MIDI output callback (its packets go to the\n"
         "                            report)", Op::MidiOut,
         [](Words& in, Step& s) {
             // w may be null, so it is tested before the compare; oneOf then refuses a missing or
             // other word.
             const std::string* w = in.take();
             s.none = w && *w == "off";
             return oneOf(w, {"on", "off"});
         }},
        {"render", "<sample-time>|none <frames> [host-time <n>] [smpte <type 0-5> <counter>]",
         "pull every output bus once at this time stamp (none: no valid\n"
         "                            sample time; the host time then counts the renders unless given)",
         Op::Render,
         [](Words& in, Step& s) {
             // The first word is a sample time or "none" (s.none). Frames 0..kMaxFrames go to s.a.
             // Then "host-time" and "smpte" may follow in either order, each at most once.
             const std::string* t = in.take();
             if (t == nullptr)
                 return false;
             s.none = *t == "none";
             if (!s.none && !real(t, -kLargestSampleTime, kLargestSampleTime, s.x))
                 return false;
             if (!integer(in.take(), 0, kMaxFrames, s.a))
                 return false;
             while (in.more()) {
                 const std::string* w = in.take();
                 int64_t v = 0;
                 // A second "host-time" finds hasHostTime set and falls to the final else, failing
                 // the line; the bound INT64_MAX keeps the cast to unsigned exact.
                 if (*w == "host-time" && !s.hasHostTime && integer(in.take(), 0, INT64_MAX, v)) {
                     s.hasHostTime = true;
                     s.hostTime = static_cast<uint64_t>(v);
                 } else if (*w == "smpte" && !s.hasSmpte && integer(in.take(), 0, 5, s.b) &&
                            integer(in.take(), 0, UINT32_MAX, s.c)) {
                     s.hasSmpte = true;
                 } else {
                     return false;
                 }
             }
             return true;
         }},
        {"blocks", "<count> <frames>", "render count blocks on from the last render's end", Op::Blocks,
         [](Words& in, Step& s) { return integer(in.take(), 1, kMaxBlocks, s.a) && integer(in.take(), 1, kMaxFrames, s.b); }},
        {"get", "<property> <scope> <element> [as u32|f64|text|value|address|hex] [param <id> [value <v>]]\n"
                "                            [clump <id> [length <n>]]",
         "read a property and show it (param and clump fill the records of\n"
         "                            parameter-string-from-value and parameter-clump-name; as shows a\n"
         "                            property the host does not know; text and value only one that\n"
         "                            may hold a value)",
         Op::Get,
         [](Words& in, Step& s) {
             // After the target, options come in any order. "param" and "clump" both write s.a, so
             // the later of the two wins; "value" goes to s.x with hasValue set, and "length" goes
             // to s.b.
             if (!target(in, s))
                 return false;
             while (in.more()) {
                 const std::string* w = in.take();
                 if (*w == "as") {
                     const std::string* how = in.take();
                     const std::map<std::string, Shown> ways = {{"u32", Shown::U32}, {"f64", Shown::F64},
                                                                {"text", Shown::Text}, {"value", Shown::Value},
                                                                {"address", Shown::Address}, {"hex", Shown::Hex}};
                     if (how == nullptr || ways.count(*how) == 0)
                         return false;
                     s.shown = ways.at(*how);
                 } else if (*w == "param" || *w == "clump") {
                     if (!integer(in.take(), 0, UINT32_MAX, s.a))
                         return false;
                 } else if (*w == "value") {
                     if (!real(in.take(), -1e30, 1e30, s.x))
                         return false;
                     s.hasValue = true;
                 } else if (*w == "length") {
                     if (!integer(in.take(), 0, INT32_MAX, s.b))
                         return false;
                 } else {
                     return false;
                 }
             }
             // Refuses showing as text or value a property whose data holds no value, for example
             // "get sample-rate global 0 as text".
             return !((s.shown == Shown::Text || s.shown == Shown::Value) && holdsNoValue(s.property));
         }},
        {"info", "<property> <scope> <element>", "a property's size and whether it is writable", Op::Info,
         [](Words& in, Step& s) { return target(in, s); }},
        {"set", "<property> <scope> <element> <type> <value> [<type> <value> ...]",
         "write a property from typed values: u32, f32, f64, text (a new\n"
         "                            text), hex (bytes); class-info and element-name take text or\n"
         "                            zeros, host-callbacks and midi-output-callback zeros only", Op::Set,
         [](Words& in, Step& s) {
             // At least one typed value is needed. Each "text" is a single word, since values are
             // taken word by word rather than with rest().
             if (!target(in, s) || !in.more())
                 return false;
             while (in.more()) {
                 const std::string* type = in.take();
                 SetValue v;
                 if (*type == "u32") {
                     int64_t n = 0;
                     if (!integer(in.take(), 0, UINT32_MAX, n))
                         return false;
                     v.type = SetValue::U32;
                     v.number = static_cast<double>(n);
                 } else if (*type == "f32" || *type == "f64") {
                     v.type = *type == "f32" ? SetValue::F32 : SetValue::F64;
                     // The plus or minus 3.0e38 bound keeps an f32 value finite once narrowed to
                     // float, whose largest value is about 3.4e38.
                     if (!real(in.take(), -3.0e38, 3.0e38, v.number))
                         return false;
                 } else if (*type == "text") {
                     const std::string* t = in.take();
                     if (t == nullptr)
                         return false;
                     v.type = SetValue::Text;
                     v.text = *t;
                 } else if (*type == "hex") {
                     const std::string* t = in.take();
                     // Hex is one word of an even, non-zero count of digits, two per byte: "00ff"
                     // gives bytes 0x00 and 0xFF.
                     if (t == nullptr || t->size() % 2 != 0 || t->empty())
                         return false;
                     v.type = SetValue::Hex;
                     for (size_t i = 0; i < t->size(); i += 2) {
                         uint8_t b = 0;
                         if (!hexByte(std::string_view(*t).substr(i, 2), b))
                             return false;
                         v.bytes.push_back(b);
                     }
                 } else {
                     return false;
                 }
                 // Each value is checked against the property on its own, so one unacceptable
                 // value fails the whole line.
                 if (!takesValue(s.property, v))
                     return false;
                 s.values.push_back(std::move(v));
             }
             return true;
         }},
        {"remove", "<property> <scope> <element>", "remove a property's value (a set without data)", Op::Remove,
         [](Words& in, Step& s) { return target(in, s); }},
        {"listen", "<property>", "report every change the unit announces of the property", Op::Listen,
         [](Words& in, Step& s) { return property(in.take(), s.property); }},
        {"unlisten", "<property>", "", Op::Unlisten, [](Words& in, Step& s) { return property(in.take(), s.property); }},
        {"parameter", "<id> <scope> <element> [<value> [<offset>]]", "read a parameter, or set it", Op::Parameter,
         [](Words& in, Step& s) {
             // Id goes to s.a. An optional value (s.x, hasValue) turns the read into a set, and an
             // offset (s.b) may follow only after a value.
             if (!integer(in.take(), 0, UINT32_MAX, s.a) || !scope(in.take(), s.scope) || !element(in.take(), s.element))
                 return false;
             if (in.more()) {
                 s.hasValue = true;
                 if (!real(in.take(), -3.0e38, 3.0e38, s.x))
                     return false;
                 if (in.more() && !integer(in.take(), 0, kMaxOffset, s.b))
                     return false;
             }
             return true;
         }},
        {"save-state", "<file>", "write the unit's state (class-info) to a state file", Op::SaveState,
         [](Words& in, Step& s) {
             // The file name is the rest of the line, so names with spaces work; a '#' would
             // already have cut the line.
             s.text = in.rest();
             return !s.text.empty();
         }},
        {"restore-state", "<file>", "give the unit the state of a state file (read before anything runs)",
         Op::RestoreState,
         [](Words& in, Step& s) {
             s.text = in.rest();
             return !s.text.empty();
         }},
        {"on-refusal", "stop|go-on", "what the host does when the unit refuses a state: stop (at first), or\n"
         "                            go on as a host restoring a project does (exit 3 at the end)",
         Op::OnRefusal,
         [](Words& in, Step& s) {
             const std::string* w = in.take();
             if (!oneOf(w, {"stop", "go-on"}))
                 return false;
             // s.flag is true for go-on, false for stop.
             s.flag = *w == "go-on";
             return true;
         }},
        {"view", "open|close", "ask the unit's CocoaUI view (in the window with --window, else\n"
         "                            headless)",
         Op::View,
         [](Words& in, Step& s) {
             const std::string* w = in.take();
             // w may be null; the flag is only meaningful once oneOf has accepted the word.
             s.flag = w && *w == "open";
             return oneOf(w, {"open", "close"});
         }},
        {"pump", "<milliseconds>", "run the unit's run loop (its timers) this long", Op::Pump,
         [](Words& in, Step& s) { return integer(in.take(), 0, kMaxPumpMs, s.a); }},
        {"version", "", "the unit's version", Op::Version, [](Words&, Step&) { return true; }},
        {"can-do", "<selector>", "whether the unit's entry takes a selector number", Op::CanDo,
         [](Words& in, Step& s) { return integer(in.take(), INT32_MIN, INT32_MAX, s.a); }},
    };
    return table;
}

// Where the help's descriptions start.
constexpr size_t kHelpColumn = 28;

// Each command becomes "  name values", then its description at column kHelpColumn. When the head
// leaves fewer than two spaces before that column, the description moves to a new line indented to
// it. "  open" is 6 wide and gets 22 spaces.
std::string helpText() {
    std::string out;
    for (const Command& c : commands()) {
        std::string head = std::string("  ") + c.name;
        if (*c.values)
            head += std::string(" ") + c.values;
        out += head;
        if (*c.what) {
            // Multi-line usage texts are measured from their last line, which is where the
            // description would follow.
            const size_t lastLine = head.rfind('\n');
            const size_t width = head.size() - (lastLine == std::string::npos ? 0 : lastLine + 1);
            out += width + 2 <= kHelpColumn ? std::string(kHelpColumn - width, ' ') : "\n" + std::string(kHelpColumn, ' ');
            out += c.what;
        }
        out += "\n";
    }
    return out;
}

// Lists properties as " name (id)" with the decimal id, wrapping before a line would pass 100
// columns. Continuation lines are indented 13 spaces, the width of "  properties:".
std::string namesText() {
    std::string out = "  properties:";
    size_t width = out.size();
    for (const auto& [name, id] : kProperties) {
        const std::string one = std::string(" ") + name + " (" + std::to_string(id) + ")";
        if (width + one.size() > 100) {
            out += "\n             ";
            width = 13;
        }
        out += one;
        width += one.size();
    }
    out += ",\n              or any property number (decimal or 0x hex)\n";
    out += "  scopes: global input output group part, or a number\n";
    out += "  selectors (can-do): open -1, close -2, can-do -3, version -4, initialize 1,\n"
           "             uninitialize 2, get-property-info 3, get-property 4, set-property 5,\n"
           "             add-property-listener 6, remove-property-listener 7, remove-property-listener-\n"
           "             with-user-data 8, get-parameter 9, set-parameter 10, reset 11, render 12,\n"
           "             midi-event 257, sysex 258, prepare-instrument 259, release-instrument 260,\n"
           "             start-note 261, stop-note 262\n";
    return out;
}

} // namespace

// The help text is built once at static initialization; the function-local static string keeps the
// returned pointer valid for the life of the process.
const char* const kAuScriptCommands = [] {
    static const std::string text = helpText();
    return text.c_str();
}();

const char* const kAuScriptNames = [] {
    static const std::string text = namesText();
    return text.c_str();
}();

const char* const kAuScriptExample =
    "  # a note on channel 1 for two blocks, its MIDI echoed back, the state saved\n"
    "  host-id com.example.host\n"
    "  max-frames 512\n"
    "  callbacks all\n"
    "  tempo 120\n"
    "  initialize\n"
    "  midi-out on\n"
    "  on 0 1 69 100                # A4 at the first frame of the next render\n"
    "  render 0 512\n"
    "  off 100 1 69\n"
    "  blocks 1 512\n"
    "  get element-name output 0\n"
    "  save-state after.austate\n";

// Command words in table order.
std::vector<std::string> auScriptCommandNames() {
    std::vector<std::string> names;
    for (const Command& c : commands())
        names.push_back(c.name);
    return names;
}

// Cuts the line at its first '#', so no value, not even a text taken with rest(), can contain one.
// It then splits words on spaces, tabs and carriage returns, recording where each starts. Blank
// and comment-only lines add no step.
bool parseLine(const std::string& rawLine, int number, Script& script, std::string* error) {
    const std::string line = rawLine.substr(0, rawLine.find('#'));
    Words in;
    in.line = line;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        in.w.push_back(line.substr(start, i - start));
        in.at.push_back(start);
    }
    if (in.w.empty())
        return true;
    const std::string where = "line " + std::to_string(number) + ": ";
    // Finds the command by exact match of the first word; the reader then sees the values from the
    // second word on.
    for (const Command& c : commands()) {
        if (in.w[0] != c.name)
            continue;
        Step s;
        s.line = number;
        s.op = c.op;
        if (!c.read(in, s))
            return fail(error, where + "bad or missing values for \"" + c.name + "\" (" + c.name +
                                   (*c.values ? std::string(" ") + c.values : std::string()) + ")");
        // A reader that succeeds without reading every word still fails the line, naming the first
        // word left over.
        if (in.more())
            return fail(error, where + "unexpected \"" + in.w[in.next] + "\" after \"" + c.name + "\"");
        // Stores the words joined by single spaces, so "render  0\t512" is kept as "render 0 512".
        for (size_t k = 0; k < in.w.size(); ++k)
            s.words += (k ? " " : "") + in.w[k];
        script.steps.push_back(std::move(s));
        return true;
    }
    return fail(error, where + "unknown command \"" + in.w[0] + "\"");
}

// Lines are numbered from 1 once the byte-order mark is dropped. Steps are gathered in a local
// script and appended to script only after every line parses, so a failing script leaves script as
// it was.
bool parseScript(const std::string& text, Script& script, std::string* error) {
    Script read;
    // A leading UTF-8 byte-order mark, which editors on some systems put
    // before the text, is passed over as the kit reader passes it over.
    std::istringstream in(text.substr(Kel::byteOrderMarkLength(text)));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Numbers are parsed through c_str(), where a zero byte would end the word early and the
        // text after it would pass unchecked, so such a line is refused.
        if (line.find('\0') != std::string::npos)
            return fail(error, "line " + std::to_string(number) + ": a zero byte");
        if (!parseLine(line, number, read, error))
            return false;
    }
    script.steps.insert(script.steps.end(), read.steps.begin(), read.steps.end());
    return true;
}

// Returns the first table name for the ID, or the ID in decimal when the host does not know it.
std::string propertyName(AudioUnitPropertyID id) {
    for (const auto& [name, pid] : kProperties)
        if (pid == id)
            return name;
    return std::to_string(id);
}

// Names scopes 0-4 by their kScopes position, and any other scope by its number.
std::string scopeName(AudioUnitScope s) { return s < 5 ? kScopes[s] : std::to_string(s); }

} // namespace auhost
