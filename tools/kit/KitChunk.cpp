// Kit preparation: a drum engine made in process, the kit's pads set on it
// as the engine's own follow-up would set them, and its bank chunk taken.
#include "tools/kit/KitChunk.h"

#include "Source/Synth/SynGlo_c.h"
#include "base/Preferences_c.h"
#include "base/Utf8Cut.h"
#include "dsp/Compressor_c.h"
#include "dsp/GloVolPan_c.h"
#include "dsp/VandrelFxSend_c.h"
#include "engine/VandrelGlo_c.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/Vandrel_c.h"
#include "tools/files/RegularFile.h"
#include "tools/kit/KitEdit.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace qdvkit {

namespace {

// The pads' own start-up trigger notes: pad p answers note 35 + p.
constexpr int kFirstPadNote = 35;
// MIDI channels ("InsChIdx", "MIDI channel Kit" and "MIDI channel Loop":
// 0 to 15, or 16 for every channel). A kit without loops listens on every
// channel. In a kit with loops the pads take channel 10, the General MIDI
// drum channel, and loop l its own channel 11 + l, which its pattern plays
// on: pads and slices then never answer each other's notes.
constexpr int kEveryChannel = 16;
constexpr int kPadChannelBesideLoops = 9;
constexpr int kFirstLoopChannel = 10;
// "Panorama" runs from -100 (left) to 100 (right).
constexpr double kPanSteps = 100.0;
// The insert effect of the full chain, and the send units it feeds. The
// compressor works audibly: 4:1 above -20 dB (stored in hundredths and in
// tenths of a dB). Its make-up, 15 dB, brings every pad's loudest hits up
// to full scale, so the mix is made as a user makes it: each pad's channel
// at -30 dB takes the make-up back and leaves room for eight drums struck
// at once, and both sends at -36 dB keep the reverb and the delays under
// the dry kit; the benchmark groove then peaks below full scale (levels in
// steps of 0.2 dB).
constexpr int kFullChainInsert = VandrelGloIns_c::EffCompressor;
constexpr int kFullChainRatio = 400;
constexpr int kFullChainThreshold = -200;
constexpr int kPadLevel = -150;
constexpr int kSendLevel = -180;
constexpr int kSendReverbUnit = 0;       // "Snd1" of the kit
constexpr int kSendDelayUnit = 1;        // "Snd2" of the kit
constexpr int kSendRouteFirst = 0;       // "Snd1"
constexpr int kSendRouteSecond = 1;      // "Snd2"
constexpr int kSendOutput = 0;           // the main stereo output
// Output stages of an instrument channel: 0 the output, 1 and 2 the sends.
constexpr int kMainStage = 0;
constexpr int kFirstSendStage = 1;

// Blocks up to this size come from the allocator's heap (the largest it
// takes: an engine object is just below it); the heap is never trimmed.
constexpr int kHeapBlockLimit = 32 * 1024 * 1024;
constexpr int kNeverTrim = INT_MAX;
// The heap is grown once by this much ahead of use (address space only:
// a page is backed when first touched), and that stretch is put on huge
// pages: a program's first touch of its memory then costs one page fault
// per 2 MiB instead of one per 4 KiB. The two engines, the samples and the
// render's buffers all fit; anything beyond grows the heap as usual.
constexpr int kHeapReserve = 256 * 1024 * 1024;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

void editSend(Vandrel_c& engine, int unit, int parameter, int value) {
    VandrelFxSend_c& send = engine.getSendUnit(unit);
    send.setParaVal(unit, parameter, value);
    engine.postprocessParaChangeFxs(unit, &send, parameter);
}

std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

void setFullChain(Vandrel_c& engine, const std::vector<int>& pads) {
    VandrelGloIns_c& set = engine.getInsSet();
    for (const int pad : pads) {
        edit(engine, set, pad, VandrelGloIns_c::pFilOn, 1);
        edit(engine, set, pad, VandrelGloIns_c::effType(0), kFullChainInsert);
        edit(engine, set, pad, VandrelGloIns_c::effOn(0), 1);
        VariatorInst_c* insert = engine.getChannel(pad).getEffect(0, kFullChainInsert);
        edit(engine, *insert, pad, Compressor_c::ParaRatio, kFullChainRatio);
        edit(engine, *insert, pad, Compressor_c::ParaThreshold, kFullChainThreshold);
        edit(engine, set, pad, VandrelGloIns_c::pSFx0Route, kSendRouteFirst);
        edit(engine, set, pad, VandrelGloIns_c::pSFx1Route, kSendRouteSecond);
        edit(engine, engine.getChannel(pad).getOutputStage(kMainStage), pad, GloVolPan_c::ParaLevel, kPadLevel);
        for (int s = 0; s < 2; ++s)
            edit(engine, engine.getChannel(pad).getOutputStage(kFirstSendStage + s), pad, GloVolPan_c::ParaLevel,
                 kSendLevel);
    }
    // Send unit 1: a reverb alone; send unit 2: a ping-pong delay into a
    // flanger; both into the main output.
    for (const int unit : {kSendReverbUnit, kSendDelayUnit}) {
        for (int slot = 0; slot < VandrelFxSend_c::SlotCount; ++slot)
            editSend(engine, unit, VandrelFxSend_c::ParaOn0 + 2 * slot, 0);
        editSend(engine, unit, VandrelFxSend_c::ParaOutput, kSendOutput);
    }
    editSend(engine, kSendReverbUnit, VandrelFxSend_c::ParaType0, VandrelFxSend_c::TypeReverb);
    editSend(engine, kSendReverbUnit, VandrelFxSend_c::ParaOn0, 1);
    editSend(engine, kSendDelayUnit, VandrelFxSend_c::ParaType0, VandrelFxSend_c::TypePingPong);
    editSend(engine, kSendDelayUnit, VandrelFxSend_c::ParaOn0, 1);
    editSend(engine, kSendDelayUnit, VandrelFxSend_c::ParaType1, VandrelFxSend_c::TypeFlanger);
    editSend(engine, kSendDelayUnit, VandrelFxSend_c::ParaOn1, 1);
}

// The notes the engine's pads and slices with a sound take: each one is
// asked about every key on every channel, as a host's note-on asks it.
KitHearing hearingOf(Vandrel_c& engine) {
    KitHearing hearing;
    for (int i = 0; i < Vandrel_c::Instruments; ++i) {
        if (Vandrel_c::isAuxiliary(i) || !engine.needToSave(i))
            continue;
        for (int channel = 0; channel < KitHearing::Channels; ++channel)
            for (int key = 0; key < KitHearing::Keys; ++key)
                if (engine.InstrumentWants(i, NoteC_c(key, kMaxVelocity, channel))) {
                    hearing.keys[static_cast<size_t>(channel)].set(static_cast<size_t>(key));
                    hearing.slices = hearing.slices || i >= Vandrel_c::FirstSlice;
                }
    }
    return hearing;
}

// A sample file cut short, as a kit tells it: where the kit uses it, the
// file, what it claims and what it holds. Empty for a whole file.
std::string cutSampleText(const std::string& where, const std::string& file, const WaveSample_c* sample) {
    if (sample == nullptr || !sample->isCutShort())
        return {};
    return where + ": the sample file " + Kel::controlsEscaped(file) + " is cut short: " + sample->cutShortText() +
           "; its " +
           std::to_string(sample->frames) + " frames are played";
}

// Adds a cut sample's text, once for each file.
void noteCut(std::vector<std::string>& cuts, std::vector<std::string>& told, const std::string& file,
             const std::string& text) {
    if (text.empty() || std::find(told.begin(), told.end(), file) != told.end())
        return;
    told.push_back(file);
    cuts.push_back(text);
}

// Why a sample did not load into a layer, as the engine looked for it: the
// file named where it exists, else a file of one of its tails below the
// search folders (the kit file's folder, the library). Follows the name in a
// message: ": reason", or " (found as FILE): reason" for a file of its
// name found elsewhere.
std::string loadFailure(WaveRAM2_c& memory, int slot, int layer, const Tool::Disk::Path_c& named) {
    Tool::Disk::Path_c file = named;
    const bool there = named.isAbsolute() && Tool::Disk::exists(named) == Tool::Disk::Exists;
    if (!there && !memory.autoLocateSample(named, file)) {
        std::string folders;
        for (const Tool::Disk::Path_c& folder : memory.getSearchPaths())
            folders += (folders.empty() ? "" : " or ") + std::string(folder.c_str());
        if (folders.empty())
            return ": there is no such file";
        return (named.isAbsolute() ? ": there is no such file, nor one of its name below " : ": there is no such file below ") +
               folders;
    }
    const std::string found = file == named ? ": " : " (found as " + Kel::controlsEscaped(file.c_str()) + "): ";
    std::string why;
    if (!qdvfiles::isReadableRegularFile(std::string(file.c_str()), &why))
        return found + why;
    const char* reason = "cannot be read";
    memory.setSampleCore(slot, layer, file, &reason);
    return found + reason;
}

// The chunk of the engine's state. False with a message when it makes none.
bool takeChunk(Vandrel_c& engine, std::vector<uint8_t>& chunk, std::string* error) {
    void* data = nullptr;
    const VstInt32 size = engine.getChunk(&data, false);
    if (size <= 0 || data == nullptr)
        return fail(error, "the engine made no chunk of the kit");
    const auto* bytes = static_cast<const uint8_t*>(data);
    chunk.assign(bytes, bytes + size);
    return true;
}

} // namespace

std::vector<int> padsOfKit(const Kit& kit) {
    std::vector<int> pads(kit.instruments.size(), -1);
    bool taken[Vandrel_c::Pads] = {};
    // First the instruments on a pad's own note, then the others in order.
    for (size_t i = 0; i < kit.instruments.size(); ++i) {
        const int pad = kit.instruments[i].note - kFirstPadNote;
        if (pad >= 0 && pad < Vandrel_c::Pads && !taken[pad]) {
            pads[i] = pad;
            taken[pad] = true;
        }
    }
    int next = 0;
    for (int& pad : pads) {
        if (pad >= 0)
            continue;
        while (taken[next])
            ++next;
        pad = next;
        taken[next] = true;
    }
    return pads;
}

bool makeKitChunk(const Kit& kit, const KitChunkOptions& options, std::vector<uint8_t>& chunk, std::string* error,
                  KitChunkReport* report) {
    if (kit.instruments.empty() || kit.instruments.size() > static_cast<size_t>(Vandrel_c::Pads))
        return fail(error, "a kit has 1 to 48 instruments");
    auto engine = std::make_unique<Vandrel_c>(quietHost, VandrelLayoutVST);
    engine->setSampleRate(static_cast<float>(options.sampleRate));
    engine->setBlockSize(options.blockSize);
    engine->open();

    // The pads' channel: the kit's MIDI channel, which the engine hands to
    // every pad when it restores the chunk, and the pads' own. Set as
    // stored values, not as a user's edit, so the machine-wide channel
    // preference of the user stays as it is.
    const int padChannel = kit.loops.empty() ? kEveryChannel : kPadChannelBesideLoops;
    engine->getEngineSet().setParaVal(0, VandrelGlo_c::pMidiChannelKit, padChannel);
    SynGloIns_c& channelSet = engine->getSynGloIns();
    for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
        channelSet.setParaVal(pad, SynGloIns_c::pInsChIdx, padChannel);
    VandrelGloIns_c& padSet = engine->getInsSet();
    WaveRAM2_c& memory = engine->getSampleMemory();
    // A sample cut short is told in the kit's words, below.
    memory.setFlagTellCutSamples(false);
    std::vector<std::string> cuts, cutFiles;
    const std::vector<int> pads = padsOfKit(kit);
    for (size_t i = 0; i < kit.instruments.size(); ++i) {
        const KitInstrument& instrument = kit.instruments[i];
        const int pad = pads[i];
        edit(*engine, channelSet, pad, SynGloIns_c::pTrigger, instrument.note);
        edit(*engine, padSet, pad, VandrelGloIns_c::pPanorama,
             static_cast<int>(std::lround(instrument.pan * kPanSteps)));
        edit(*engine, padSet, pad, VandrelGloIns_c::pMainVol,
             static_cast<int>(std::lround(instrument.level / kPadLevelStepDb)));
        edit(*engine, padSet, pad, VandrelGloIns_c::pGen0Type, instrument.generator);
        // Named as a pad loaded from a file is, not "Empty": the editor's
        // pad list and a host's program list show what it plays.
        padSet.setParaString(pad, VandrelGloIns_c::pPrgName, Kel::String_c(instrument.name.c_str()));
        const int layers = static_cast<int>(instrument.layers.size());
        for (int layer = 0; layer < layers; ++layer) {
            const std::string& file = instrument.layers[static_cast<size_t>(layer)];
            const char* why = "cannot be read";
            const std::string where = "kit.json: instrument " + std::to_string(i + 1) + " (note " +
                                      std::to_string(instrument.note) + "): layer " + std::to_string(layer + 1);
            if (!memory.setSampleCore(pad, layer, Tool::Disk::Path_c(absolutePath(file).c_str()), &why))
                return fail(error, where + ": cannot load the sample file " + file + ": " + why);
            noteCut(cuts, cutFiles, file, cutSampleText(where, file, memory.getSample(pad, layer)));
            const VelocityZone zone = layerZone(layer, layers);
            const struct {
                int parameter;
                int value;
            } zoneValues[] = {
                {WaveRAM2_c::ZoneLo, instrument.note},
                {WaveRAM2_c::ZoneHi, instrument.note},
                {WaveRAM2_c::VeloLo, zone.low},
                {WaveRAM2_c::VeloHi, zone.high},
            };
            for (const auto& z : zoneValues)
                edit(*engine, memory, pad, WaveRAM2_c::layerPara(layer, z.parameter), z.value);
        }
    }
    // Loops: loaded through the slicer's load command, which slices them
    // and guesses their bars and tempo; each listens on its own channel,
    // its player plays its pattern there and runs with the host's
    // transport.
    for (const KitLoop& loop : kit.loops) {
        WaveSlicer_c& slicer = engine->getSlicer(loop.loop);
        slicer.setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, absolutePath(loop.file).c_str());
        const std::string where = "kit.json: loop " + std::to_string(loop.loop);
        if (!slicer.isLoopLoaded())
            return fail(error, where + ": cannot load the sample file " + loop.file +
                                   loadFailure(memory, slicer.getFirstInstrument(), 0,
                                               Tool::Disk::Path_c(absolutePath(loop.file).c_str())));
        noteCut(cuts, cutFiles, loop.file,
                cutSampleText(where, loop.file, memory.getSample(slicer.getFirstInstrument(), 0)));
        // As stored values: the user's channel preferences stay.
        engine->getEngineSet().setParaVal(0, VandrelGlo_c::midiChannelLoop(loop.loop),
                                          kFirstLoopChannel + loop.loop);
        engine->updateMIDICh(loop.loop);
        engine->getLoopPlayer(loop.loop).setParaVal(0, MIDIPlayer_c::pOnOff, 1);
    }
    if (options.fullChain)
        setFullChain(*engine, pads);
    if (report != nullptr) {
        report->hearing = hearingOf(*engine);
        report->filesRead = kitFiles(kit);
        report->cutSamples = std::move(cuts);
    }
    return takeChunk(*engine, chunk, error);
}

bool isKitFile(const std::string& path) {
    const Tool::Disk::Path_c p(path);
    const Kel::String_c ext = p.getExt();
    return ext.compare("QD_V_Kit", false) == 0 || ext.compare("ze4", false) == 0;
}

bool makeKitFileChunk(const std::string& path, const KitChunkOptions& options, std::vector<uint8_t>& chunk,
                      std::string* error, KitChunkReport* report) {
    auto engine = std::make_unique<Vandrel_c>(quietHost, VandrelLayoutVST);
    engine->setSampleRate(static_cast<float>(options.sampleRate));
    engine->setBlockSize(options.blockSize);
    engine->open();
    const Tool::Disk::Path_c file(absolutePath(path).c_str());
    WaveRAM2_c& memory = engine->getSampleMemory();
    // As a kit the user picks: its own folder first, then the library.
    memory.setSearchPath(Tool::Disk::folderOf(file));
    memory.addSearchPath(engine->getMainDataFolder());
    // A missing sample is reported here, not asked about, and a sample cut
    // short is told in the kit's words.
    memory.setFlagAskForMissing(false);
    memory.setFlagTellCutSamples(false);
    if (engine->importKit(file) == 0)
        return fail(error, path + ": not a kit file the engine reads");
    for (int pad = 0; pad < Vandrel_c::FirstSlice; ++pad)
        for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer) {
            const Tool::Disk::Path_c named = memory.getSampleFilename(pad, layer);
            const WaveSample_c* sample = memory.getSample(pad, layer);
            if (!named.empty() && (sample == nullptr || sample->frames <= 0))
                return fail(error, path + ": pad " + std::to_string(pad + 1) + " layer " + std::to_string(layer + 1) +
                                       ": cannot load the sample file " + Kel::controlsEscaped(named.c_str()) +
                                       loadFailure(memory, pad, layer, named));
        }
    if (report != nullptr) {
        report->hearing = hearingOf(*engine);
        // A layer's file name is where its sample was found; the slices of
        // the loops hold theirs as the pads do.
        report->filesRead.assign(1, path);
        report->cutSamples.clear();
        std::vector<std::string> cutFiles;
        for (int slot = 0; slot < Vandrel_c::Instruments; ++slot)
            for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer) {
                const std::string named(memory.getSampleFilename(slot, layer));
                const WaveSample_c* sample = memory.getSample(slot, layer);
                if (named.empty() || sample == nullptr || sample->frames <= 0)
                    continue;
                report->filesRead.push_back(named);
                const std::string where = slot < Vandrel_c::FirstSlice
                                              ? path + ": pad " + std::to_string(slot + 1) + " layer " +
                                                    std::to_string(layer + 1)
                                              : path + ": loop " +
                                                    std::to_string((slot - Vandrel_c::FirstSlice) /
                                                                   Vandrel_c::SlicesPerLoop);
                noteCut(report->cutSamples, cutFiles, named, cutSampleText(where, named, sample));
            }
    }
    return takeChunk(*engine, chunk, error);
}

void leaveUnreadLinesToThePlugin() { Preferences_c::setTellUnreadLines(false); }

void keepFreedMemory() {
    ::mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    ::mallopt(M_TRIM_THRESHOLD, kNeverTrim);
    ::mallopt(M_TOP_PAD, kHeapReserve);
    // A block larger than the heap's free top makes the allocator grow the
    // heap, by the block and the reserve; freed, it stays in the heap.
    const auto before = reinterpret_cast<uintptr_t>(::sbrk(0));
    void* volatile grow = std::malloc(kHugePage);
    std::free(grow);
    const auto after = reinterpret_cast<uintptr_t>(::sbrk(0));
    // Only advice: where the system has no huge pages on request, or the
    // heap could not grow, the memory works as any other.
    const uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = after & ~(kHugePage - 1);
    if (before != static_cast<uintptr_t>(-1) && to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace qdvkit
