#include "tools/host/HostSetup.h"

#include <gtest/gtest.h>

#include <string>

using namespace qdvhost;

namespace {

TEST(HostSetupTest, ScriptSetsEverything) {
    HostSetup s;
    std::string error;
    ASSERT_TRUE(s.applyScript("# settings\n"
                              "samplerate 48000\nblocksize 64   # small blocks\nseconds 0.5\n"
                              "tempo 140.5\ntimesig 7 8\nppq -1.5\ntransport stop\ntimeinfo off\n"
                              "process accumulating\nformat pcm24\nidle-every 4\n"
                              "note 300 10 36 90 50\ncc 10 1 7 100\nprogram 10 16 5\n"
                              "on 0 1 60 1\noff 20 1 60 0\n",
                              &error))
        << error;
    EXPECT_EQ(s.sampleRate, 48000.0);
    EXPECT_EQ(s.blockSize, 64);
    EXPECT_EQ(s.length, 24000);
    EXPECT_EQ(s.tempo, 140.5);
    EXPECT_EQ(s.timeSigNumerator, 7);
    EXPECT_EQ(s.timeSigDenominator, 8);
    EXPECT_EQ(s.startPpq, -1.5);
    EXPECT_FALSE(s.playing);
    EXPECT_FALSE(s.giveTimeInfo);
    EXPECT_TRUE(s.accumulate);
    EXPECT_EQ(s.wavFormat, WavFormat::Pcm24);
    EXPECT_EQ(s.idleEvery, 4);
    // Sorted by frame, script order kept among equal frames.
    struct Expect {
        int64_t frame;
        uint8_t b0, b1, b2;
    };
    const Expect expected[] = {{0, 0x90, 60, 1},    {10, 0xB0, 7, 100}, {10, 0xCF, 5, 0},
                               {20, 0x80, 60, 0},   {300, 0x99, 36, 90}, {350, 0x89, 36, 64}};
    ASSERT_EQ(s.midi.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.midi[i].frame, expected[i].frame) << i;
        EXPECT_EQ(s.midi[i].bytes[0], expected[i].b0) << i;
        EXPECT_EQ(s.midi[i].bytes[1], expected[i].b1) << i;
        EXPECT_EQ(s.midi[i].bytes[2], expected[i].b2) << i;
    }
}

TEST(HostSetupTest, BadLinesAreRefusedWithTheirLineNumber) {
    const char* bad[] = {
        "tempo",            "tempo fast",        "tempo 0",          "blocksize 0",
        "samplerate 10",    "timesig 4",         "note 0 17 60 100 10", "note 0 1 128 100 10",
        "note 0 1 60 0 10", "on -1 1 60 100",     "off 0 1 60 200",   "transport maybe",
        "frobnicate 3",     "tempo 120 extra",   "cando supplyIdle 2", "length 12x",
        "timesig 3 0",      "note 0 1 60 100 10 x", "transport-at 5 play x", "blocksize 100000",
        // The plug-in's rates are 8 kHz to 384 kHz.
        "samplerate 7999.5", "samplerate 384000.5", "samplerate 768000",
    };
    for (const char* line : bad) {
        HostSetup s;
        std::string error;
        EXPECT_FALSE(s.applyScript(std::string("samplerate 44100\n") + line + "\n", &error)) << line;
        EXPECT_EQ(error.rfind("line 2 (\"" + std::string(line) + "\"): ", 0), 0u) << line << ": " << error;
        // Nothing of the refused line arrived: not a value read before the
        // fault, nor an event of a line with rubbish after it.
        HostSetup good;
        good.sampleRate = 48000.0;
        const HostSetup before = good;
        EXPECT_FALSE(good.applyLine(line, &error)) << line;
        EXPECT_TRUE(good == before) << line;
    }
}

// The bounds of the plug-in's rates are rates a script sets.
TEST(HostSetupTest, TheLowestAndHighestRatesApply) {
    for (const char* rate : {"8000", "384000"}) {
        HostSetup s;
        std::string error;
        EXPECT_TRUE(s.applyLine(std::string("samplerate ") + rate, &error)) << error;
        EXPECT_EQ(s.sampleRate, std::stod(rate));
    }
}

// What a script held is shown escaped: a binary file given as a script
// puts no raw byte on the terminal, and a long line is cut.
TEST(HostSetupTest, MessagesQuoteWhatTheyFoundSafely) {
    const struct {
        std::string text;
        const char* quoted;
    } cases[] = {
        {"frobnicate", "\"frobnicate\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {std::string("\x89PNG\r\x1a\t\x00\x7f", 9), "\"\\x89PNG\\r\\x1a\\t\\x00\\x7f\""},
        {"caf\xc3\xa9", "\"caf\\xc3\\xa9\""},
        {std::string(60, 'a'), nullptr},
        {std::string(61, 'a'), nullptr},
    };
    for (const auto& c : cases) {
        const std::string expected =
            c.quoted != nullptr ? c.quoted
                                : "\"" + std::string(60, 'a') + (c.text.size() > 60 ? "\"..." : "\"");
        EXPECT_EQ(qdvhost::quotedForMessage(c.text), expected);
    }

    HostSetup s;
    std::string error;
    EXPECT_FALSE(s.applyScript(std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), &error));
    EXPECT_EQ(error, "line 1 (\"\\x89PNG\\r\"): unknown command \"\\x89PNG\"");
    for (const char c : error)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << error;
}

// A script as editors on some systems save it, with a UTF-8 byte-order mark
// before the text and carriage returns before the line feeds, sets what
// the same script without them sets; a mark after the start is no mark.
TEST(HostSetupTest, AScriptWithAByteOrderMarkAppliesAsWithout) {
    const std::string plain = "samplerate 48000\nnote 300 10 36 90 50\n";
    const std::string marked = "\xEF\xBB\xBFsamplerate 48000\r\nnote 300 10 36 90 50\r\n";
    HostSetup a, b;
    std::string error;
    ASSERT_TRUE(a.applyScript(plain, &error)) << error;
    ASSERT_TRUE(b.applyScript(marked, &error)) << error;
    EXPECT_EQ(b.sampleRate, 48000.0);
    ASSERT_EQ(b.midi.size(), a.midi.size());
    for (size_t k = 0; k < a.midi.size(); ++k) {
        EXPECT_EQ(b.midi[k].frame, a.midi[k].frame);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b.midi[k].bytes[i], a.midi[k].bytes[i]);
    }
    HostSetup c;
    EXPECT_FALSE(c.applyScript("samplerate 48000\n\xEF\xBB\xBFnote 300 10 36 90 50\n", &error));
    EXPECT_EQ(error.rfind("line 2 ", 0), 0u) << error;
}

// The example the host tool's help shows is a script that works.
TEST(HostSetupTest, TheHelpExampleApplies) {
    HostSetup s;
    std::string error;
    ASSERT_TRUE(s.applyScript(kScriptExample, &error)) << error;
    EXPECT_EQ(s.sampleRate, 44100.0);
    EXPECT_EQ(s.tempo, 120.0);
    EXPECT_EQ(s.length, 88200);
    ASSERT_EQ(s.midi.size(), 11u);  // five notes on and off, one controller
    EXPECT_EQ(s.midi[0].bytes[0], 0x99);
    EXPECT_EQ(s.midi.back().frame, 79175);
}

} // namespace
