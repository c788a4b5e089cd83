// The test instrument loaded as a host loads it: through dlopen and its
// exported entry, queried before open, then played notes at exact sample
// positions; the written WAV file must show each tone starting on the very
// sample its note-on named.
#include "tools/host/PluginHost.h"
#include "tools/host/WavFile.h"

#include "tests/support/SoundCheck.h"
#include "tests/support/TempDir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace qdvhost;
using namespace qdvtest;

namespace {

// Both paths come in as build-time macros: kPlugin is the tone plug-in every test loads, and kTool
// is the host tool that CommandLineToolRendersAScript runs through the shell.
const std::string kPlugin = QDV_TONE_PLUGIN;
const std::string kTool = QDV_HOST_TOOL;
// The tone plug-in writes exact zeros between its notes.
constexpr float kSilence = 1e-6f;

// One scripted note, which noteSetup turns into a "note frame channel key velocity length" line;
// frame and length are counted in samples.
struct NoteCase {
    int64_t frame;
    int channel;  // 1-16
    int key;
    int velocity;
    int64_t length;
};

// Onsets on a block edge, mid-block and on a block's last sample (block 512).
const NoteCase kNotes[] = {
    {1000, 1, 69, 127, 2000},
    {5120, 1, 81, 64, 1000},
    {7679, 1, 57, 100, 1000},
    {3333, 2, 69, 127, 500},
};

// Builds a 48 kHz setup with 512-frame blocks and 12000 frames. A refused line fails the test but
// the setup is still returned. sortTimed is called only after every line is in, because kNotes
// lists the channel-2 note at 3333 after later ones.
HostSetup noteSetup() {
    HostSetup s;
    s.sampleRate = 48000.0;
    s.blockSize = 512;
    s.length = 12000;
    for (const NoteCase& n : kNotes) {
        std::ostringstream line;
        line << "note " << n.frame << " " << n.channel << " " << n.key << " " << n.velocity << " " << n.length;
        EXPECT_TRUE(s.applyLine(line.str(), nullptr)) << line.str();
    }
    s.sortTimed();
    return s;
}

// The onsets, levels, silences and pitches the four notes must give.
void expectTheNotes(const std::vector<std::vector<float>>& ch, float tolerance) {
    // Four outputs are two stereo pairs. Each search starts where the previous note's length ends
    // (1000 + 2000 = 3000, 5120 + 1000 = 6120, 7679 + 1000 = 8679), so a hit there would mean a
    // burst outlived its note-off.
    ASSERT_EQ(ch.size(), 4u);
    const auto& first = ch[0];
    EXPECT_EQ(firstSound(first, 0, 12000, kSilence), 1000);
    // Full level: velocity 127/127 times the default gain of 1, since the burst's first sample is
    // cos(0).
    EXPECT_NEAR(first[1000], 1.0f, tolerance);
    EXPECT_EQ(firstSound(first, 3000, 12000, kSilence), 5120);
    EXPECT_NEAR(first[5120], 64.0f / 127.0f, tolerance);
    EXPECT_EQ(firstSound(first, 6120, 12000, kSilence), 7679);
    EXPECT_NEAR(first[7679], 100.0f / 127.0f, tolerance);
    EXPECT_EQ(firstSound(first, 8679, 12000, kSilence), -1);
    // Key 69 should give 440 Hz and key 81, an octave up, 880 Hz. The tolerance scales with pitch
    // because the window is short.
    EXPECT_NEAR(frequencyOf(first, 1000, 3000, 48000.0), 440.0, 6.0);
    EXPECT_NEAR(frequencyOf(first, 5120, 6120, 48000.0), 880.0, 12.0);
    EXPECT_EQ(ch[1], ch[0]);
    // The note on MIDI channel 2 sounds on the second pair only.
    EXPECT_EQ(firstSound(ch[2], 0, 12000, kSilence), 3333);
    EXPECT_NEAR(ch[2][3333], 1.0f, tolerance);
    EXPECT_EQ(firstSound(ch[2], 3833, 12000, kSilence), -1);
    EXPECT_EQ(ch[3], ch[2]);
}

// Only load is called here, with no open or start, so every query below is answered the way a
// scanner would see it.
TEST(TonePluginTest, AnswersAScannerBeforeOpen) {
    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    EXPECT_EQ(host.usedEntry(), "VSTPluginMain");
    // The entry asked for the host's version before making anything.
    const auto asked = host.requests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].opcode, audioMasterVersion);

    const AEffect* e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, CCONST('Q', 'T', 'o', 'n'));
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 4);
    // The flags are masked, so the plug-in may set further flags without failing this check.
    const VstInt32 flags = effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor;
    EXPECT_EQ(e->flags & flags, flags);

    EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(host.category(), kPlugCategSynth);
    EXPECT_EQ(host.effectName(), "QDV Test Tone");
    EXPECT_EQ(host.vendorString(), "QDV");
    EXPECT_EQ(host.productString(), "QDV Test Tone");
    EXPECT_EQ(host.vendorVersion(), 1000);
    EXPECT_EQ(host.canDo("offline"), -1);
    VstPinProperties pin;
    // Index 3 gives pair 3/2 + 1 = 2 and side 'R' because 3 % 2 is 1. Index 4 is past kOutputs, so
    // the next query fails.
    ASSERT_TRUE(host.outputProperties(3, pin));
    EXPECT_STREQ(pin.label, "Tone 2R");
    EXPECT_TRUE(pin.flags & kVstPinIsStereo);
    EXPECT_FALSE(host.outputProperties(4, pin));
}

// The library is opened with RTLD_LOCAL, so each dlsym answer must come from the plug-in itself.
// dladdr then confirms that both symbols live in its file. The factory and the C++ class symbol
// below must stay hidden.
TEST(TonePluginTest, ExportsOnlyTheTwoEntries) {
    void* lib = dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    void* vstMain = dlsym(lib, "VSTPluginMain");
    void* oldMain = dlsym(lib, "main");
    ASSERT_NE(vstMain, nullptr);
    ASSERT_NE(oldMain, nullptr);
    // Both are the plug-in's own, not this program's main.
    for (void* sym : {vstMain, oldMain}) {
        Dl_info info{};
        ASSERT_NE(dladdr(sym, &info), 0);
        // This takes the basename after the last '/'; if there were no slash, npos + 1 wraps to 0
        // and the whole path is kept.
        EXPECT_EQ(std::string(info.dli_fname).substr(std::string(info.dli_fname).rfind('/') + 1), "QDVToneTest.so");
    }
    EXPECT_EQ(dlsym(lib, "createEffectInstance"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN11AudioEffect10dispatcherEiiPvf"), nullptr);
    dlclose(lib);

    PluginHost host;
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error, "main")) << error;
    EXPECT_EQ(host.usedEntry(), "main");
    EXPECT_EQ(host.effectName(), "QDV Test Tone");
}

// render(123.0f) leaves a nonzero value in the outputs, so any sample the plug-in skipped would
// show up as sound in the silent stretches.
TEST(TonePluginTest, NotesSoundFromTheirExactSampleOffsets) {
    PluginHost host(noteSetup());
    ASSERT_TRUE(host.load(kPlugin));
    host.start();
    // The plug-in must overwrite what the host left in its outputs.
    const RenderResult r = host.render(123.0f);
    EXPECT_EQ(r.blocks, 24);  // 12000 / 512 rounded up
    // Eight events means four notes, each with a note-on and a note-off.
    EXPECT_EQ(r.eventsSent, 8);
    EXPECT_EQ(r.eventsNotSent, 0);

    qdvtest::TempDir dir;
    const std::string path = dir.file("notes.wav");
    std::string error;
    ASSERT_TRUE(writeWav(path, r.channels, 48000.0, WavFormat::Float32, &error)) << error;
    WavData wav;
    ASSERT_TRUE(readWav(path, wav, &error)) << error;
    EXPECT_EQ(wav.sampleRate, 48000.0);
    EXPECT_TRUE(wav.isFloat);
    expectTheNotes(wav.channels, 1e-6f);

    // Every note-on came back to the host at its exact frame, and the
    // plug-in asked for the time in every block.
    std::vector<int64_t> echoed;
    for (const EventToHost& e : host.eventsToHost())
        echoed.push_back(e.frame);
    // Only note-ons are echoed. Frames are absolute: 7679 comes back in block 14, which starts at
    // 7168, as offset 511, so the host must add the block start.
    EXPECT_EQ(echoed, (std::vector<int64_t>{1000, 3333, 5120, 7679}));
    // The plug-in asks for the time once per block of at least one frame, giving 24 requests for
    // 24 blocks.
    EXPECT_EQ(host.countRequests(audioMasterGetTime), 24);
    EXPECT_GE(host.countRequests(audioMasterWantMidi), 1);
}

TEST(TonePluginTest, ManyEventsInOneBlockAllArrive) {
    // Event lists are longer than the two entries the record declares.
    HostSetup s;
    s.sampleRate = 48000.0;
    s.blockSize = 512;
    s.length = 1024;
    const int64_t frames[] = {3, 90, 200, 201, 333, 480, 511};
    for (int64_t f : frames)
        ASSERT_TRUE(s.applyLine("on " + std::to_string(f) + " 1 60 100", nullptr));
    s.sortTimed();
    PluginHost host(s);
    ASSERT_TRUE(host.load(kPlugin));
    host.start();
    const RenderResult r = host.render(0.0f);
    EXPECT_EQ(r.eventsSent, 7);
    std::vector<int64_t> echoed;
    for (const EventToHost& e : host.eventsToHost())
        echoed.push_back(e.frame);
    EXPECT_EQ(echoed, std::vector<int64_t>(std::begin(frames), std::end(frames)));
}

// accumulate switches to the adding process entry. The tolerance is two steps of 24-bit PCM, where
// 8388608 is 2^23.
TEST(TonePluginTest, TwentyFourBitFilesAndTheAccumulatingEntryAgree) {
    HostSetup setup = noteSetup();
    setup.accumulate = true;
    PluginHost host(setup);
    ASSERT_TRUE(host.load(kPlugin));
    host.start();
    const RenderResult r = host.render();
    qdvtest::TempDir dir;
    const std::string path = dir.file("notes24.wav");
    ASSERT_TRUE(writeWav(path, r.channels, 48000.0, WavFormat::Pcm24));
    WavData wav;
    ASSERT_TRUE(readWav(path, wav));
    EXPECT_EQ(wav.bitsPerSample, 24);
    expectTheNotes(wav.channels, 2.0f / 8388608.0f);
}

TEST(TonePluginTest, ChunksRoundTripAndBadOnesChangeNothing) {
    HostSetup setup;
    setup.length = 600;
    ASSERT_TRUE(setup.applyLine("note 100 1 69 127 400", nullptr));
    PluginHost host(setup);
    ASSERT_TRUE(host.load(kPlugin));
    host.start();
    // The chunk is eight bytes: the tag, then the gain as a raw float.
    std::vector<uint8_t> chunk = host.getChunk(false);
    ASSERT_EQ(chunk.size(), 8u);
    EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "QTT1");

    const float quarter = 0.25f;
    std::memcpy(chunk.data() + 4, &quarter, 4);
    // 0.25 is inside 0 to 1, so it is accepted. The wrong tag, the seven-byte cut and the empty
    // chunk are each refused before the gain is touched.
    EXPECT_EQ(host.setChunk(chunk, false), 1);
    std::vector<uint8_t> bad = chunk;
    bad[0] = 'X';
    EXPECT_EQ(host.setChunk(bad, false), 0);
    EXPECT_EQ(host.setChunk(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 7), false), 0);
    EXPECT_EQ(host.setChunk({}, false), 0);
    const RenderResult r = host.render();
    // At velocity 127 the first sample equals the gain, so 0.25 here proves the three refused
    // chunks left it unchanged.
    EXPECT_NEAR(r.channels[0][100], 0.25f, 1e-6f);
}

TEST(TonePluginTest, EditorOpensWithoutAWindowAndItsTouchIsRecorded) {
    PluginHost host;
    ASSERT_TRUE(host.load(kPlugin));
    host.start();
    ERect rect{};
    ASSERT_TRUE(host.editorRect(rect));
    // The editor's rect is stored as top, left, bottom, right = 0, 0, 120, 240, giving a width of
    // 240 and a height of 120.
    EXPECT_EQ(rect.right - rect.left, 240);
    EXPECT_EQ(rect.bottom - rect.top, 120);
    // Opening the editor with no window still runs its begin-edit, automate 0.5, end-edit
    // sequence. That yields one automation and two gestures in begin-then-end order.
    EXPECT_TRUE(host.editorOpen(nullptr));
    host.editorIdle();
    host.editorClose();
    const auto automated = host.automation();
    ASSERT_EQ(automated.size(), 1u);
    EXPECT_EQ(automated[0].index, 0);
    EXPECT_EQ(automated[0].value, 0.5f);
    const auto gestures = host.edits();
    ASSERT_EQ(gestures.size(), 2u);
    EXPECT_TRUE(gestures[0].begin);
    EXPECT_FALSE(gestures[1].begin);
}

// A plug-in scanner: queries in any order, some before open, open and close
// without resume, editor calls without an open editor, rubbish chunks.
TEST(TonePluginTest, ScannerSequenceDoesNoHarm) {
    // Round 0 never opens the plug-in, round 1 opens it, and round 2 also changes the sample rate
    // before close. Each round loads a fresh instance.
    for (int round = 0; round < 3; ++round) {
        PluginHost host;
        ASSERT_TRUE(host.load(kPlugin));
        char text[256] = {};
        void* data = nullptr;
        host.dispatch(effGetChunk, 0, 0, &data);
        host.dispatch(effEditIdle);
        host.dispatch(effEditClose);
        host.dispatch(effMainsChanged, 0, 0);
        host.dispatch(effGetProgramName, 0, 0, text);
        host.dispatch(effGetParamName, 5, 0, text);
        host.dispatch(effSetProgram, 0, 77);
        host.dispatch(effGetPlugCategory);
        host.dispatch(effCanDo, 0, 0, text);  // empty text
        // A size of 3 is not the chunk's 8 bytes, so setChunk returns 0 without reading the data.
        host.dispatch(effSetChunk, 0, 3, text);
        host.dispatch(effGetVstVersion);
        if (round > 0)
            host.open();
        // Index -1 fails the range check, leaving text as it was before the name query fills it.
        host.dispatch(effGetOutputProperties, -1, 0, text);
        host.dispatch(effGetEffectName, 0, 0, text);
        EXPECT_STREQ(text, "QDV Test Tone");
        if (round == 2)
            host.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
        host.close();  // without any resume
        // close must release the effect even though resume was never called.
        EXPECT_EQ(host.effect(), nullptr);
    }
}

// Only the first setup has notes. Silence and an empty echo list from the second show that voices,
// pending events and echoes are kept per instance.
TEST(TonePluginTest, TwoInstancesInOneProcessStayApart) {
    HostSetup a = noteSetup();
    HostSetup b;
    b.sampleRate = 48000.0;
    b.length = 12000;
    PluginHost first(a), second(b);
    ASSERT_TRUE(first.load(kPlugin));
    ASSERT_TRUE(second.load(kPlugin));
    first.start();
    second.start();
    const RenderResult one = first.render();
    const RenderResult two = second.render();
    EXPECT_EQ(firstSound(one.channels[0], 0, 12000, kSilence), 1000);
    EXPECT_EQ(firstSound(two.channels[0], 0, 12000, kSilence), -1);
    EXPECT_TRUE(second.eventsToHost().empty());
}

TEST(TonePluginTest, CommandLineToolRendersAScript) {
    qdvtest::TempDir dir;
    dir.write("play.txt",
              "# two notes\n"
              "samplerate 44100\nblocksize 128\nlength 6000\ntempo 140\ntimesig 3 4\n"
              "note 1000 1 69 127 500\n"
              "on 2500 2 60 127\noff 3000 2 60\n"
              "format pcm24\n");
    // Every path is single-quoted so that spaces in the temporary folder survive the shell.
    const std::string cmd = "'" + kTool + "' '" + kPlugin + "' --script '" + dir.file("play.txt") + "' --out '" +
                            dir.file("out.wav") + "' --report '" + dir.file("report.txt") + "' --editor" +
                            " --chunk-out '" + dir.file("bank.bin") + "'";
    // std::system returns 0 only when the shell ran and the tool exited with 0.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    WavData wav;
    std::string error;
    ASSERT_TRUE(readWav(dir.file("out.wav"), wav, &error)) << error;
    EXPECT_EQ(wav.sampleRate, 44100.0);
    EXPECT_EQ(wav.bitsPerSample, 24);
    ASSERT_EQ(wav.channels.size(), 4u);
    EXPECT_EQ(firstSound(wav.channels[0], 0, 6000, kSilence), 1000);
    // The note on MIDI channel 2 sounds on the second pair, starting with output 2, and its off at
    // 3000 ends the tone there.
    EXPECT_EQ(firstSound(wav.channels[2], 0, 6000, kSilence), 2500);
    EXPECT_EQ(firstSound(wav.channels[2], 3000, 6000, kSilence), -1);

    const std::string report = dir.read("report.txt");
    // The figures follow from the script: 6000 / 128 = 46.875 rounds up to 47 time requests, and
    // the echoed bytes 90 45 7f and 91 3c 7f are note-ons on channels 1 and 2 for keys 69 and 60
    // at velocity 127.
    for (const char* expected : {"name: QDV Test Tone", "category: synth", "can do receiveVstEvents: 1",
                                 "output 2: \"Tone 2L\" stereo", "audioMasterGetTime 47",
                                 "event to host: frame 1000 type 1 midi 90 45 7f",
                                 "event to host: frame 2500 type 1 midi 91 3c 7f", "automation: parameter 0 value 0.5",
                                 "editor: 240 x 120", "chunk saved: 8 bytes", "first sound at frame 1000"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    EXPECT_EQ(dir.read("bank.bin").size(), 8u);
}

} // namespace
