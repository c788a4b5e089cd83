// Reading qdv-auhost scripts: commands become steps with their values, and
// a line the host cannot take is refused with its number, the whole script
// then adding nothing.
#include "tools/auhost/AuScript.h"

#include <gtest/gtest.h>

namespace {

using namespace auhost;

Step one(const std::string& line) {
    Script s;
    std::string error;
    EXPECT_TRUE(parseLine(line, 1, s, &error)) << line << ": " << error;
    return s.steps.empty() ? Step{} : s.steps[0];
}

TEST(AuScript, CommandsBecomeStepsWithTheirValues) {
    // Extra spaces and a trailing # comment drop out of words; channel 2 gives status 0x91, that
    // is 0x90 | (2 - 1).
    Step s = one("  on 37   2 60 100   # a comment");
    EXPECT_EQ(s.op, Op::Midi);
    EXPECT_EQ(s.words, "on 37 2 60 100");
    EXPECT_EQ(s.a, 37);
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0x91, 60, 100}));
    s = one("off 5 16 60");
    // off with no velocity sends 64; channel 16 gives 0x8F.
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0x8F, 60, 64}));
    s = one("bend 0 1 16383");
    // 16383, the largest 14-bit bend, splits into low and high 7-bit bytes, both 0x7F.
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0xE0, 0x7F, 0x7F}));
    s = one("program 3 10 5");
    // A program change on channel 10 is 0xC9, with a 0 filling the third byte.
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0xC9, 5, 0}));
    s = one("midi 0 0xB3 7 100");
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0xB3, 7, 100}));
    s = one("sysex f0 7E 7f f7");
    // Sysex bytes are hex in either case, kept as given.
    EXPECT_EQ(s.bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0xF7}));
    // With none there is no sample time; a holds the frame count, and host-time and smpte fill
    // their own fields.
    s = one("render none 256 host-time 9 smpte 3 1000");
    EXPECT_TRUE(s.none);
    EXPECT_EQ(s.a, 256);
    EXPECT_TRUE(s.hasHostTime);
    EXPECT_EQ(s.hostTime, 9u);
    EXPECT_EQ(s.b, 3);
    EXPECT_EQ(s.c, 1000);
    // A fractional sample time is kept in x.
    s = one("render 1024.5 64");
    EXPECT_FALSE(s.none);
    EXPECT_EQ(s.x, 1024.5);
    s = one("get parameter-string-from-value global 0 param 2 value 0.5");
    EXPECT_EQ(s.property, kAudioUnitProperty_ParameterStringFromValue);
    EXPECT_EQ(s.a, 2);
    EXPECT_TRUE(s.hasValue);
    s = one("get 0x267134 global 0 as address");
    EXPECT_EQ(s.property, 0x267134u);
    EXPECT_EQ(s.shown, Shown::Address);
    // Numeric scope and element are taken as given; 4294967295 is the largest that fits 32 bits,
    // and 4294967296 is refused below.
    s = one("info stream-format 9 4294967295");
    EXPECT_EQ(s.scope, 9u);
    EXPECT_EQ(s.element, 4294967295u);
    // What may hold a value is shown as one; addresses written are a new
    // text's or none.
    for (const char* line : {"get class-info global 0 as hex", "get element-name output 0 as text",
                             "get 64002 global 0 as value", "set class-info global 0 text state",
                             "set element-name output 3 text Toms", "set host-callbacks output 0 hex 00",
                             "set midi-output-callback global 0 u32 0 f64 0 hex 0000"})
        EXPECT_EQ(one(line).words, line);
    s = one("set 64003 global 0 u32 400 f64 1.5 text hello hex 00ff");
    // Typed values stay in order; the hex value becomes its bytes.
    ASSERT_EQ(s.values.size(), 4u);
    EXPECT_EQ(s.values[3].bytes, (std::vector<uint8_t>{0, 0xFF}));
    // The name runs to the line's end, spaces included.
    s = one("name output 3 Kick and snare");
    EXPECT_EQ(s.text, "Kick and snare");
    s = one("host-id none");
    EXPECT_TRUE(s.none);
    s = one("callbacks beat-tempo,transport");
    // A comma list ORs its callback flags together.
    EXPECT_EQ(s.a, kBeatTempo | kTransport);
    s = one("transport stop changed");
    // stop clears flag, and the trailing changed sets hasValue.
    EXPECT_FALSE(s.flag);
    EXPECT_TRUE(s.hasValue);
    s = one("save-state my state.austate");
    EXPECT_EQ(s.text, "my state.austate");
}

TEST(AuScript, ALineTheHostCannotTakeIsRefusedWithItsNumber) {
    // Several cases sit just out of range: channel 17, velocity 0, 2000000 frames, element
    // 4294967296, and rates of 7999.5 and 384000.5.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"jump 3", "line 2: unknown command \"jump\""},
        {"on 0 17 60 100", "line 2: bad or missing values for \"on\""},
        {"on 0 1 60 0", "line 2: bad or missing values for \"on\""},
        {"on 0 1 60", "line 2: bad or missing values for \"on\""},
        {"on 0 1 60 100 7", "line 2: unexpected \"7\" after \"on\""},
        {"off -1 1 60", "line 2: bad or missing values for \"off\""},
        {"midi 0 0xF0 1 2", "line 2: bad or missing values for \"midi\""},
        {"sysex f0 7", "line 2: bad or missing values for \"sysex\""},
        {"sysex", "line 2: bad or missing values for \"sysex\""},
        {"render 0 2000000", "line 2: bad or missing values for \"render\""},
        {"render nan 64", "line 2: bad or missing values for \"render\""},
        {"render 0 64 host-time 1 host-time 2", "line 2: bad or missing values for \"render\""},
        {"render 0 64 smpte 6 0", "line 2: bad or missing values for \"render\""},
        {"get stream-format outside 0", "line 2: bad or missing values for \"get\""},
        {"get stream-format output 0 as float", "line 2: bad or missing values for \"get\""},
        {"get stream-format output 4294967296", "line 2: bad or missing values for \"get\""},
        {"set 64003 global 0", "line 2: bad or missing values for \"set\""},
        {"set 64003 global 0 hex 0", "line 2: bad or missing values for \"set\""},
        {"set 64003 global 0 u32 -1", "line 2: bad or missing values for \"set\""},
        {"callbacks beat-tempo,weather", "line 2: bad or missing values for \"callbacks\""},
        {"cycle 8 4", "line 2: bad or missing values for \"cycle\""},
        {"samplerate 10", "line 2: bad or missing values for \"samplerate\""},
        // The unit's rates are 8 kHz to 384 kHz.
        {"samplerate 7999.5", "line 2: bad or missing values for \"samplerate\""},
        {"samplerate 384000.5", "line 2: bad or missing values for \"samplerate\""},
        {"format output 0 2 768000", "line 2: bad or missing values for \"format\""},
        {"pump 700000", "line 2: bad or missing values for \"pump\""},
        {"blocks 0 512", "line 2: bad or missing values for \"blocks\""},
        {"save-state", "line 2: bad or missing values for \"save-state\""},
        {"view show", "line 2: bad or missing values for \"view\""},
        {"tempo 1e999", "line 2: bad or missing values for \"tempo\""},
        {"max-frames 0x", "line 2: bad or missing values for \"max-frames\""},
        // Bytes the host knows are no value's address are never followed as one.
        {"get sample-rate global 0 as text", "line 2: bad or missing values for \"get\""},
        {"get stream-format output 0 as value", "line 2: bad or missing values for \"get\""},
        {"get midi-output-callback global 0 as value", "line 2: bad or missing values for \"get\""},
        {"get parameter-info global 0 as text", "line 2: bad or missing values for \"get\""},
        // Nor are stray addresses written where the unit follows them.
        {"set class-info global 0 hex 0102030405060708", "line 2: bad or missing values for \"set\""},
        {"set element-name output 0 u32 1 u32 0", "line 2: bad or missing values for \"set\""},
        {"set host-callbacks global 0 hex 00000000000000000100000000000000", "line 2: bad or missing values for \"set\""},
        {"set host-callbacks global 0 text tempo", "line 2: bad or missing values for \"set\""},
        {"set midi-output-callback global 0 f64 1e-300 f64 0", "line 2: bad or missing values for \"set\""},
        {"set midi-output-callback global 0 f64 -0 f64 0", "line 2: bad or missing values for \"set\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Script script;
        std::string error;
        EXPECT_FALSE(parseScript(std::string("initialize\n") + c.line + "\nrender 0 512\n", script, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(script.steps.empty());
    }
    Script script;
    std::string error;
    EXPECT_FALSE(parseScript(std::string("open\nclose\0x\n", 13), script, &error));
    EXPECT_EQ(error, "line 2: a zero byte");
}

// A script as editors on some systems save it, with a UTF-8 byte-order mark
// before the text and carriage returns before the line feeds, reads as the
// same script without them; a mark after the start is no mark.
TEST(AuScript, AScriptWithAByteOrderMarkReadsAsWithout) {
    Script plain, marked;
    std::string error;
    ASSERT_TRUE(parseScript("initialize\non 0 1 60 100\nrender 0 512\n", plain, &error)) << error;
    ASSERT_TRUE(parseScript("\xEF\xBB\xBFinitialize\r\non 0 1 60 100\r\nrender 0 512\r\n", marked, &error)) << error;
    ASSERT_EQ(marked.steps.size(), plain.steps.size());
    // Comparing words and bytes step by step would show a carriage return left in either.
    for (size_t k = 0; k < plain.steps.size(); ++k) {
        EXPECT_EQ(marked.steps[k].op, plain.steps[k].op);
        EXPECT_EQ(marked.steps[k].words, plain.steps[k].words);
        EXPECT_EQ(marked.steps[k].bytes, plain.steps[k].bytes);
    }
    Script late;
    EXPECT_FALSE(parseScript("initialize\n\xEF\xBB\xBFrender 0 512\n", late, &error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
}

TEST(AuScript, TheExampleReads) {
    Script script;
    std::string error;
    // kAuScriptExample must parse in full and yield more than five steps.
    EXPECT_TRUE(parseScript(kAuScriptExample, script, &error)) << error;
    EXPECT_GT(script.steps.size(), 5u);
    EXPECT_EQ(propertyName(kAudioUnitProperty_CocoaUI), "cocoa-ui");
    // A property with no name shows as its decimal number: 0x267134 is 2519348.
    EXPECT_EQ(propertyName(0x267134), "2519348");
    EXPECT_EQ(scopeName(kAudioUnitScope_Output), "output");
    // An unnamed scope such as 9 shows as its decimal number too.
    EXPECT_EQ(scopeName(9), "9");
}

} // namespace
