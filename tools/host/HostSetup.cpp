/*
 * Reads a line-per-command script into a HostSetup: the host's sample rate, block size, length,
 * tempo and transport, the answers it gives, the output format, and lists of timed MIDI, tempo and
 * transport changes. applyScript skips a byte-order mark, splits the text into lines and hands
 * each to applyLine. It stops at the first bad line, naming its number and quoting its text, and
 * otherwise sorts the timed lists by frame. applyLine checks every value of a line before it
 * changes anything. quotedForMessage makes user text printable inside those messages.
 */
#include "tools/host/HostSetup.h"

#include "Source/Synth/SampleRates.h"
#include "base/Utf8Cut.h"
#include "tools/files/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace qdvhost {

// Help text of the script commands, two to a row; it is only text and does no checking itself.
const char* const kScriptCommands =
    "  samplerate 48000          blocksize 256           (rates 8000 to 384000)\n"
    "  length <frames>           seconds 2.0\n"
    "  tempo 140                 timesig 6 8             ppq 0\n"
    "  transport play|stop       timeinfo on|off\n"
    "  process replacing|accumulating\n"
    "  outputs-connected 4       inputs-connected 0      (-1: all)\n"
    "  host-product <text>       host-vendor <text>      host-version 1234\n"
    "  cando <text> <answer>     (answers 1 yes, 0 don't know, -1 no)\n"
    "  format float|pcm24|pcm16  idle-every <blocks>     (0: never)\n"
    "  note <frame> <channel 1-16> <key> <velocity> <length in frames>\n"
    "  on <frame> <channel> <key> <velocity>\n"
    "  off <frame> <channel> <key> [<velocity>]\n"
    "  cc <frame> <channel> <controller> <value>\n"
    "  program <frame> <channel> <program>\n"
    "  tempo-at <frame> <bpm>    transport-at <frame> play|stop\n";

// At 120 BPM and 44100 frames a second a beat is 22050 frames, so the kicks fall at frames 0,
// 22050, 44100 and 66150, and frame 77175 is three and a half beats in.
const char* const kScriptExample =
    "  # one bar at 120 BPM: a kick on each beat, a hat on the last off-beat\n"
    "  samplerate 44100\n"
    "  tempo 120\n"
    "  seconds 2.0\n"
    "  note 0 10 36 120 4000\n"
    "  note 22050 10 36 110 4000\n"
    "  note 44100 10 36 120 4000\n"
    "  note 66150 10 36 110 4000\n"
    "  note 77175 10 42 90 2000     # channel 10, key 42, velocity 90\n"
    "  cc 0 10 7 100                # controller 7 (volume) = 100\n";

namespace {

// Sets the message when a place for it is given and always returns false, so callers can return
// its result directly.
bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Reads a whole number in [lo, hi] from the stream.
bool readInt(std::istringstream& in, int64_t lo, int64_t hi, int64_t& out) {
    std::string word;
    if (!(in >> word))
        return false;
    // stoll skips leading blanks and accepts a sign; requiring the whole word to be used refuses
    // "12abc" and "0x10" (only its "0" is read), and a number too large for int64 throws and is
    // refused.
    size_t used = 0;
    try {
        out = std::stoll(word, &used);
    } catch (...) {
        return false;
    }
    return used == word.size() && out >= lo && out <= hi;
}

bool readReal(std::istringstream& in, double lo, double hi, double& out) {
    std::string word;
    if (!(in >> word))
        return false;
    size_t used = 0;
    try {
        out = std::stod(word, &used);
    } catch (...) {
        return false;
    }
    // stod accepts "inf" and "nan", which isfinite then refuses.
    return used == word.size() && std::isfinite(out) && out >= lo && out <= hi;
}

// Takes everything left on the line, with leading blanks skipped and trailing spaces, tabs and
// carriage returns cut, so a CRLF line end does not stick to the text; since it consumes the rest,
// the trailing-word check then finds nothing.
std::string restOfLine(std::istringstream& in) {
    std::string rest;
    std::getline(in >> std::ws, rest);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return rest;
}

// Bounds frames and lengths at 2^40, so a note's frame plus its length stays far inside int64.
constexpr int64_t kMaxFrames = int64_t{1} << 40;

} // namespace

// Escapes quote and backslash with a backslash, tab and CR by their letters, and other control
// bytes and bytes above ASCII as \xHH. limit counts the source bytes shown, and "..." follows the
// closing quote when more remain: with limit 3, "abcd" gives "abc"... while "abc" gives "abc" with
// no dots.
std::string quotedForMessage(const std::string& text, size_t limit) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    size_t shown = 0;
    for (const char c : text) {
        if (shown == limit)
            return out + "\"...";
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
        ++shown;
    }
    return out + '"';
}

bool HostSetup::applyLine(const std::string& rawLine, std::string* error) {
    // Everything from the first '#' is dropped, even inside host-product or host-vendor text:
    // "host-product My # Host" sets "My".
    std::string line = rawLine.substr(0, rawLine.find('#'));
    std::istringstream in(line);
    std::string command;
    if (!(in >> command))
        return true;  // blank or comment
    // Every command reads its values first; the setup changes only once the
    // whole line has been read without fault.
    int64_t a = 0, b = 0, c = 0, d = 0, e = 0;
    double x = 0;
    std::string w;
    bool ok = true;
    // apply captures the locals by reference and runs only after the trailing check, which is what
    // keeps a half-read line from changing the setup.
    std::function<void()> apply;

    auto midiAt = [this](int64_t frame, int status, int64_t d1, int64_t d2) {
        MidiAt m;
        m.frame = frame;
        m.bytes[0] = static_cast<uint8_t>(status);
        m.bytes[1] = static_cast<uint8_t>(d1);
        m.bytes[2] = static_cast<uint8_t>(d2);
        midi.push_back(m);
    };
    auto word = [&](std::initializer_list<const char*> allowed) {
        // The allowed word must be the whole rest of the line: "transport play now" reads "play
        // now" and is refused as a bad value.
        w = restOfLine(in);
        return std::find(allowed.begin(), allowed.end(), w) != allowed.end();
    };

    if (command == "samplerate") {
        ok = readReal(in, SampleRates::Lowest, SampleRates::Highest, x);
        apply = [&] { sampleRate = x; };
    } else if (command == "blocksize") {
        ok = readInt(in, 1, 65536, a);
        apply = [&] { blockSize = static_cast<int>(a); };
    } else if (command == "length") {
        ok = readInt(in, 0, kMaxFrames, a);
        apply = [&] { length = a; };
    } else if (command == "seconds") {
        ok = readReal(in, 0.0, 86400.0, x);
        // The length uses the sample rate in force when this line runs: "seconds 2.0" after
        // "samplerate 44100" gives 88200 frames, but it uses the earlier rate if the samplerate
        // line comes later.
        apply = [&] { length = static_cast<int64_t>(std::llround(x * sampleRate)); };
    } else if (command == "tempo") {
        ok = readReal(in, 1.0, 999.0, x);
        apply = [&] { tempo = x; };
    } else if (command == "timesig") {
        ok = readInt(in, 1, 99, a) && readInt(in, 1, 128, b);
        apply = [&] {
            timeSigNumerator = static_cast<int>(a);
            timeSigDenominator = static_cast<int>(b);
        };
    } else if (command == "ppq") {
        ok = readReal(in, -1e9, 1e9, x);
        apply = [&] { startPpq = x; };
    } else if (command == "transport") {
        ok = word({"play", "stop"});
        apply = [&] { playing = w == "play"; };
    } else if (command == "timeinfo") {
        ok = word({"on", "off"});
        apply = [&] { giveTimeInfo = w == "on"; };
    } else if (command == "process") {
        ok = word({"replacing", "accumulating"});
        apply = [&] { accumulate = w == "accumulating"; };
    } else if (command == "outputs-connected" || command == "inputs-connected") {
        ok = readInt(in, -1, 100000, a);
        // The command's first letter selects the field; the help text gives -1 as all.
        apply = [&] { (command[0] == 'o' ? connectedOutputs : connectedInputs) = static_cast<int>(a); };
    } else if (command == "host-product") {
        w = restOfLine(in);
        apply = [&] { hostProduct = w; };
    } else if (command == "host-vendor") {
        w = restOfLine(in);
        apply = [&] { hostVendor = w; };
    } else if (command == "host-version") {
        ok = readInt(in, INT32_MIN, INT32_MAX, a);
        apply = [&] { hostVendorVersion = static_cast<int>(a); };
    } else if (command == "cando") {
        // The can-do text is one word with the answer after it; a repeated word overwrites the
        // earlier answer.
        ok = static_cast<bool>(in >> w) && readInt(in, -1, 1, a);
        apply = [&] { canDo[w] = static_cast<int>(a); };
    } else if (command == "format") {
        ok = word({"float", "pcm24", "pcm16"});
        apply = [&] {
            wavFormat = w == "pcm24" ? WavFormat::Pcm24 : w == "pcm16" ? WavFormat::Pcm16 : WavFormat::Float32;
        };
    } else if (command == "idle-every") {
        ok = readInt(in, 0, 1000000, a);
        apply = [&] { idleEvery = static_cast<int>(a); };
    } else if (command == "note") {
        // A note becomes a note-on at its frame and a note-off with velocity 64 at frame plus
        // length. "note 0 10 36 120 4000" gives 0x99 36 120 at frame 0 and 0x89 36 64 at frame
        // 4000, since channels 1 to 16 become 0 to 15 in the status byte.
        ok = readInt(in, 0, kMaxFrames, a) && readInt(in, 1, 16, b) && readInt(in, 0, 127, c) &&
             readInt(in, 1, 127, d) && readInt(in, 0, kMaxFrames, e);
        apply = [&] {
            midiAt(a, 0x90 + static_cast<int>(b - 1), c, d);
            midiAt(a + e, 0x80 + static_cast<int>(b - 1), c, 64);
        };
    } else if (command == "on") {
        ok = readInt(in, 0, kMaxFrames, a) && readInt(in, 1, 16, b) && readInt(in, 0, 127, c) &&
             readInt(in, 0, 127, d);
        apply = [&] { midiAt(a, 0x90 + static_cast<int>(b - 1), c, d); };
    } else if (command == "off") {
        ok = readInt(in, 0, kMaxFrames, a) && readInt(in, 1, 16, b) && readInt(in, 0, 127, c);
        d = 64;
        // The velocity is optional: when nothing follows the key it stays 64, and otherwise it
        // must be a whole number from 0 to 127.
        if (ok && (in >> std::ws, !in.eof()))
            ok = readInt(in, 0, 127, d);
        apply = [&] { midiAt(a, 0x80 + static_cast<int>(b - 1), c, d); };
    } else if (command == "cc") {
        ok = readInt(in, 0, kMaxFrames, a) && readInt(in, 1, 16, b) && readInt(in, 0, 127, c) &&
             readInt(in, 0, 127, d);
        apply = [&] { midiAt(a, 0xB0 + static_cast<int>(b - 1), c, d); };
    } else if (command == "program") {
        ok = readInt(in, 0, kMaxFrames, a) && readInt(in, 1, 16, b) && readInt(in, 0, 127, c);
        // A program change carries one data byte; the second byte is written as 0.
        apply = [&] { midiAt(a, 0xC0 + static_cast<int>(b - 1), c, 0); };
    } else if (command == "tempo-at") {
        ok = readInt(in, 0, kMaxFrames, a) && readReal(in, 1.0, 999.0, x);
        // Timed changes are appended in script order; only applyScript's sortTimed puts them in
        // frame order, so lines applied through applyLine alone stay unsorted.
        apply = [&] { tempoChanges.push_back({a, x}); };
    } else if (command == "transport-at") {
        ok = readInt(in, 0, kMaxFrames, a) && word({"play", "stop"});
        apply = [&] { transportChanges.push_back({a, w == "play"}); };
    } else {
        return fail(error, "unknown command " + quotedForMessage(command));
    }
    if (!ok)
        return fail(error, "bad or missing values for " + quotedForMessage(command));
    std::string trailing;
    // Any word left after the values is refused, as in "tempo 120 fast".
    if (in >> trailing)
        return fail(error, "unexpected " + quotedForMessage(trailing) + " after " + quotedForMessage(command));
    apply();
    return true;
}

// Lines before a bad one stay applied; the message gives the 1-based line number and the quoted
// line, followed by applyLine's reason.
bool HostSetup::applyScript(const std::string& text, std::string* error) {
    // A leading UTF-8 byte-order mark, which editors on some systems put
    // before the text, is passed over as the kit reader passes it over.
    std::istringstream in(text.substr(Kel::byteOrderMarkLength(text)));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string why;
        if (!applyLine(line, &why))
            return fail(error, "line " + std::to_string(number) + " (" + quotedForMessage(line) + "): " + why);
    }
    // Sorting after all the lines have been read lets a script write its events in any order.
    sortTimed();
    return true;
}

// stable_sort keeps the script order of entries on the same frame, so a note-off and a note-on
// written for one frame stay in that order.
void HostSetup::sortTimed() {
    auto byFrame = [](const auto& p, const auto& q) { return p.frame < q.frame; };
    std::stable_sort(midi.begin(), midi.end(), byFrame);
    std::stable_sort(tempoChanges.begin(), tempoChanges.end(), byFrame);
    std::stable_sort(transportChanges.begin(), transportChanges.end(), byFrame);
}

} // namespace qdvhost
