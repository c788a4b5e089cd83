// Host blocks of another length than the host announced (effSetBlockSize)
// through the deliverable: 2, 4 and 4.5 times as long, blocks of several
// frames where the host announced one, and shorter ones. A song of notes the
// host sends at frames spread over the blocks, a loop played by its player
// at the host's tempo and song position, and a snare through an echo synced
// to the tempo and a gate locked to the host's bar renders sample for
// sample as the same frames do in blocks of the announced size, and every
// note the host sent starts on its own frame.
#include "dsp/Delay2_c.h"
#include "dsp/Gator_c.h"
#include "dsp/TqKick_c.h"
#include "shells/vst/tests/KickProgram.h"
#include "tests/support/TempDir.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavFile.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using G = VandrelGloIns_c;

constexpr double Rate = 44100.0;
// A quarter note of 21168 frames: the loop's hits and the gate's steps lie
// on whole frames.
constexpr double Tempo = 125.0;
constexpr double FramesPerQuarter = Rate * 60.0 / Tempo;
// The host's song position starts a quarter of a frame into the song, so
// that the frames the plug-in derives from it lie clear of the whole frames
// where a rounding of the last bit could go either way.
constexpr double StartQuarter = 0.25 / FramesPerQuarter;

// The pads listen on MIDI channel 10, loop 0 on channel 11 (its pattern
// plays its slices there, keys 36 up).
constexpr uint8_t PadNoteOn = 0x99;
constexpr uint8_t PadNoteOff = 0x89;
constexpr int PadChannel = 9;
constexpr int LoopChannel = 10;
// Pad 0 plays the note 35: a short kick on its own output pair, the
// plug-in's outputs 2 and 3. Pad 3, note 38: a snare through an echo synced
// to an eighth note and a gate on the host's thirty-seconds.
constexpr int OnsetKey = vsttest::KickKey;
constexpr int OnsetPad = 0;
constexpr int OnsetPair = 1;
constexpr int KickDecayMs = 60;
constexpr int EchoKey = 38;
constexpr int EchoPad = 3;
// The outputs compared: the main pair and pad 0's.
constexpr int Channels = 4;
constexpr int OnsetChannel = 2 * OnsetPair;

// The loop: two bars at the host's tempo, a click that rings down on every
// eighth note, the downbeats loudest. The slicer cuts it into its hits and
// its player plays them back on their eighths.
constexpr int LoopEighths = 16;
constexpr int LoopHitFrames = 3000;
std::vector<float> loopSound() {
    const int eighth = static_cast<int>(FramesPerQuarter / 2);
    std::vector<float> sound(static_cast<size_t>(LoopEighths * eighth), 0.0f);
    for (int k = 0; k < LoopEighths; ++k) {
        const float level = k % 4 == 0 ? 0.8f : 0.4f;
        const double pitch = k % 2 == 0 ? 700.0 : 1900.0;
        for (int f = 0; f < LoopHitFrames; ++f)
            sound[static_cast<size_t>(k * eighth + f)] =
                level * static_cast<float>(std::exp(-f / 400.0) * std::sin(2.0 * M_PI * pitch * f / Rate));
    }
    return sound;
}

// Runs work in a child process and hands back the bytes it wrote into
// `bytes` of memory shared with it; empty when the child failed. Each
// child loads the plug-in afresh: its random draws (noise, humanising)
// start where a new process starts them, the same for every render.
std::vector<uint8_t> inChild(size_t bytes, const std::function<bool(uint8_t*)>& work) {
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return {};
    const pid_t child = fork();
    if (child == 0)
        _exit(work(static_cast<uint8_t*>(shared)) ? 0 : 1);
    int status = 0;
    const bool ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::vector<uint8_t> out;
    if (ok)
        out.assign(static_cast<uint8_t*>(shared), static_cast<uint8_t*>(shared) + bytes);
    munmap(shared, bytes);
    return out;
}

// The kit's state: pad 0 a short kick on its own output pair, pad 3 a
// snare through its echo and gate, both on channel 10; loop 0 the loop,
// sliced, on channel 11, its player on.
std::vector<uint8_t> songBank(const std::string& loopFile) {
    constexpr size_t Room = size_t{4} << 20;
    const std::vector<uint8_t> made = inChild(Room, [&](uint8_t* out) {
        vsttest::OpenedEngine opened;
        Vandrel_c* e = opened.engine();
        if (e == nullptr)
            return false;
        auto edit = [&](Part_c& part, int set, int parameter, int value) {
            part.setParaVal(set, parameter, value);
            e->cachePara(CacheParameter, set, &part, parameter);
            e->postprocessParaChange(set, &part, parameter);
        };
        e->getEngineSet().setParaVal(0, VandrelGlo_c::pMidiChannelKit, PadChannel);
        for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
            e->getSynGloIns().setParaVal(pad, SynGloIns_c::pInsChIdx, PadChannel);
        VandrelGloIns_c& ins = e->getInsSet();
        edit(ins, OnsetPad, G::pGen0Type, G::GenKick1);
        edit(e->getVandrelVoice(0).kick1, OnsetPad, TqKick_c::AEnvDecay, KickDecayMs);
        edit(e->getSynGloIns(), OnsetPad, SynGloIns_c::pOutputSelection, OnsetPair);
        edit(ins, EchoPad, G::pGen0Type, G::GenSnare1);
        edit(ins, EchoPad, G::effType(0), G::EffDelay);
        edit(ins, EchoPad, G::effOn(0), 1);
        Part_c& delay = *e->getChannel(EchoPad).getEffect(0, G::EffDelay);
        edit(delay, EchoPad, Delay2_c::ParaTimeSync, 10);  // an eighth note
        edit(delay, EchoPad, Delay2_c::ParaFeed, 60);
        edit(delay, EchoPad, Delay2_c::ParaWet, 60);
        edit(ins, EchoPad, G::effType(1), G::EffGator);
        edit(ins, EchoPad, G::effOn(1), 1);
        Part_c& gate = *e->getChannel(EchoPad).getEffect(1, G::EffGator);
        edit(gate, EchoPad, Gator_c::ParaDivision, 16);  // a thirty-second note
        edit(gate, EchoPad, Gator_c::ParaWet, 80);
        WaveSlicer_c& slicer = e->getSlicer(0);
        slicer.setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, loopFile.c_str());
        if (!slicer.isLoopLoaded())
            return false;
        e->getEngineSet().setParaVal(0, VandrelGlo_c::midiChannelLoop(0), LoopChannel);
        e->loadFlags().stateRestore = true;
        e->updateMIDICh(0);
        e->loadFlags().stateRestore = false;
        e->getLoopPlayer(0).setParaVal(0, MIDIPlayer_c::pOnOff, 1);
        const std::vector<uint8_t> bank = opened.chunk(vsttest::BankChunk);
        if (bank.empty() || bank.size() + sizeof(uint64_t) > Room)
            return false;
        const uint64_t size = bank.size();
        std::memcpy(out, &size, sizeof size);
        std::memcpy(out + sizeof size, bank.data(), bank.size());
        return true;
    });
    if (made.empty())
        return {};
    uint64_t size = 0;
    std::memcpy(&size, made.data(), sizeof size);
    const auto from = made.begin() + sizeof size;
    return std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(size));
}

// The notes the host sends: pad 0's a kick every `spacing` frames, each
// at one of `offsets` past a multiple of the spacing, so that they fall
// into every piece of the longer blocks (their first frame, their last and
// between); a snare now and then.
std::vector<qdvhost::MidiAt> hostNotes(int frames, int spacing, const std::vector<int>& offsets) {
    std::vector<qdvhost::MidiAt> notes;
    for (size_t k = 0;; ++k) {
        const int64_t at = static_cast<int64_t>(k + 1) * spacing + offsets[k % offsets.size()];
        if (at >= frames)
            break;
        notes.push_back({at, {PadNoteOn, static_cast<uint8_t>(OnsetKey), static_cast<uint8_t>(100 + k % 20)}});
        notes.push_back({at + spacing / 2, {PadNoteOff, static_cast<uint8_t>(OnsetKey), 0}});
        if (k % 3 == 1)
            notes.push_back({at + spacing / 3, {PadNoteOn, static_cast<uint8_t>(EchoKey), 110}});
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const qdvhost::MidiAt& a, const qdvhost::MidiAt& b) { return a.frame < b.frame; });
    return notes;
}

using Sound = std::vector<std::vector<float>>;

// The song rendered through the deliverable, announced `announced` frames
// a block and handed blocks of the lengths of `blocks` in turn; empty when
// the plug-in could not be started.
Sound renderSong(const std::vector<uint8_t>& bank, const std::vector<qdvhost::MidiAt>& notes, int announced,
                 const std::vector<int>& blocks, int frames) {
    const size_t bytes = sizeof(float) * Channels * static_cast<size_t>(frames);
    const std::vector<uint8_t> raw = inChild(bytes, [&](uint8_t* out) {
        qdvhost::HostSetup setup;
        setup.sampleRate = Rate;
        setup.blockSize = announced;
        setup.tempo = Tempo;
        setup.startPpq = StartQuarter;
        qdvhost::PluginHost host(setup);
        if (!host.load(QDV_VST_PLUGIN))
            return false;
        host.open();
        host.applyAudioSettings();
        if (host.setChunk(bank, false) <= 0)
            return false;
        host.resume();
        host.setRecording(false);
        const int outputs = host.effect()->numOutputs;
        if (outputs < Channels)
            return false;
        const int longest = *std::max_element(blocks.begin(), blocks.end());
        Sound block(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(longest)));
        std::vector<float*> pointers;
        for (auto& c : block)
            pointers.push_back(c.data());
        auto* samples = reinterpret_cast<float*>(out);
        size_t next = 0;
        for (int64_t start = 0, k = 0; start < frames; ++k) {
            const int n = static_cast<int>(
                std::min<int64_t>(blocks[static_cast<size_t>(k) % blocks.size()], frames - start));
            std::vector<qdvhost::MidiAt> events;
            for (; next < notes.size() && notes[next].frame < start + n; ++next)
                events.push_back(notes[next]);
            host.processBlock(start, n, Tempo, events, pointers.data());
            for (int c = 0; c < Channels; ++c)
                std::memcpy(samples + static_cast<size_t>(c) * static_cast<size_t>(frames) + start,
                            block[static_cast<size_t>(c)].data(), sizeof(float) * static_cast<size_t>(n));
            start += n;
        }
        host.suspend();
        host.close();
        return true;
    });
    Sound sound;
    if (raw.size() != bytes)
        return sound;
    const auto* samples = reinterpret_cast<const float*>(raw.data());
    for (int c = 0; c < Channels; ++c)
        sound.emplace_back(samples + static_cast<size_t>(c) * static_cast<size_t>(frames),
                           samples + static_cast<size_t>(c + 1) * static_cast<size_t>(frames));
    return sound;
}

// The blocks of the announced size the same frames come in: each block of
// `blocks` cut into pieces of that size, the last of each shorter where it
// does not divide.
std::vector<int> announcedPieces(const std::vector<int>& blocks, int announced) {
    std::vector<int> pieces;
    for (int n : blocks)
        for (int at = 0; at < n; at += announced)
            pieces.push_back(std::min(announced, n - at));
    return pieces;
}

// Kick 1 starts its wave at phase 0: the note's own frame is silent and the
// next carries the first swing, far above the engine's silence (its outputs
// cleared to +-1e-7).
constexpr float Quiet = 1e-5f;
constexpr float Swing = 1e-2f;
// Frames before a note that are silent: the kick before it has ended.
constexpr int QuietBefore = 256;

// Checks that every kick the host sent starts one frame after its note, on
// pad 0's output; the frame where it starts where it does not.
void expectKicksOnTheirFrames(const Sound& sound, const std::vector<qdvhost::MidiAt>& notes) {
    const std::vector<float>& out = sound[OnsetChannel];
    int kicks = 0;
    for (const qdvhost::MidiAt& n : notes) {
        if (n.bytes[0] != PadNoteOn || n.bytes[1] != OnsetKey)
            continue;
        ++kicks;
        const auto at = static_cast<size_t>(n.frame);
        size_t onset = at - QuietBefore;
        while (onset < out.size() && std::fabs(out[onset]) <= Quiet)
            ++onset;
        EXPECT_EQ(onset, at + 1) << "the kick sent for frame " << n.frame;
        EXPECT_GE(std::fabs(out[at + 1]), Swing) << "the kick sent for frame " << n.frame;
    }
    EXPECT_GE(kicks, 3);
}

// The engine clears the host's outputs to a pattern of -1e-7 and +1e-7
// (subnormals never build up in what adds into them) from the first frame
// of each host block: blocks of odd lengths put its signs on other frames
// than the pieces of the announced size do, 2e-7 (-134 dBFS) apart. The
// comparison allows that there, and no more than -110 dBFS; blocks of even
// lengths must match to the last bit.
constexpr float ClearedPatternSteps = 3.16e-6f;  // -110 dBFS
bool evenLengths(const std::vector<int>& blocks) {
    return std::all_of(blocks.begin(), blocks.end(), [](int n) { return n % 2 == 0; });
}

struct Case {
    const char* what;
    int announced;
    std::vector<int> blocks;  // the host's block lengths, in turn
    int frames;
};

constexpr int Frames = 40000;
// Where a block of one frame was announced (the reference renders a frame a
// call): three kicks.
constexpr int FramesAtOne = 22000;
// Kicks 6912 frames apart (a multiple of 128, 256, 512 and 576), at these
// frames past their multiple.
constexpr int Spacing = 6912;
const std::vector<int> Offsets = {1, 130, 255, 300, 385, 511, 575, 640};

// The song's kit, made once for the tests; its loop file stays where the
// state names it, as every start of the plug-in reads it again.
class VstLongBlocks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<qdvtest::TempDir>();
        if (qdvhost::writeWav(dir->file("loop.wav"), {loopSound()}, Rate, qdvhost::WavFormat::Float32))
            bank = songBank(dir->file("loop.wav"));
    }
    static void TearDownTestSuite() {
        bank.clear();
        dir.reset();
    }
    void SetUp() override { ASSERT_FALSE(bank.empty()) << "the kit's state could not be made"; }

    static inline std::unique_ptr<qdvtest::TempDir> dir;
    static inline std::vector<uint8_t> bank;
};

} // namespace

TEST_F(VstLongBlocks, ALongerBlockSoundsAsTheSameFramesInBlocksOfTheAnnouncedSize) {
    const Case cases[] = {
        {"blocks of 256 where 128 were announced", 128, {256}, Frames},
        {"blocks of 512 where 128 were announced", 128, {512}, Frames},
        {"blocks of 576 where 128 were announced", 128, {576}, Frames},
        {"blocks of 2, 4 and 9 where 1 was announced", 1, {2, 4, 9}, FramesAtOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<qdvhost::MidiAt> notes = hostNotes(c.frames, Spacing, Offsets);
        const Sound reference = renderSong(bank, notes, c.announced, announcedPieces(c.blocks, c.announced), c.frames);
        const Sound longer = renderSong(bank, notes, c.announced, c.blocks, c.frames);
        ASSERT_EQ(reference.size(), static_cast<size_t>(Channels)) << "the plug-in renders";
        ASSERT_EQ(longer.size(), static_cast<size_t>(Channels)) << "the plug-in renders";
        for (int ch = 0; ch < Channels; ++ch) {
            float peak = 0.0f;
            for (float v : reference[ch])
                peak = std::max(peak, std::fabs(v));
            EXPECT_GT(peak, 0.1f) << "output " << ch << " sounds";
            const float allowed = evenLengths(c.blocks) ? 0.0f : ClearedPatternSteps;
            int differ = 0, first = -1;
            float most = 0.0f;
            for (int f = 0; f < c.frames; ++f)
                if (std::fabs(longer[ch][f] - reference[ch][f]) > allowed) {
                    first = first < 0 ? f : first;
                    ++differ;
                    most = std::max(most, std::fabs(longer[ch][f] - reference[ch][f]));
                }
            EXPECT_EQ(differ, 0) << "output " << ch << ": from frame " << first << ", by up to " << most;
        }
        expectKicksOnTheirFrames(reference, notes);
        expectKicksOnTheirFrames(longer, notes);
    }
}

TEST_F(VstLongBlocks, EveryNoteStartsOnItsFrameInBlocksShorterThanAnnounced) {
    const Case cases[] = {
        {"blocks of 50 and 78 where 128 were announced", 128, {50, 78}, Frames},
        {"a frame, then 127, where 128 were announced", 128, {1, 127}, Frames},
        {"blocks of 100, 28 and 300 where 128 were announced", 128, {100, 28, 300}, Frames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<qdvhost::MidiAt> notes = hostNotes(c.frames, Spacing, Offsets);
        const Sound sound = renderSong(bank, notes, c.announced, c.blocks, c.frames);
        ASSERT_EQ(sound.size(), static_cast<size_t>(Channels)) << "the plug-in renders";
        expectKicksOnTheirFrames(sound, notes);
    }
}
