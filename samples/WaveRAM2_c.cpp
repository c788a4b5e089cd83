// The sample memory: construction and parameters, the follow-up of layer
// parameter changes, loading, sharing one file between layers, freeing and
// frame limits. Note-time selection lives in WaveRAM2Notes.cpp, the search
// for missing samples in WaveRAM2Search.cpp.
#include "samples/WaveRAM2_c.h"

#include "Source/Synth/ChunkChain.h"
#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"
#include "base/Utf8Cut.h"
#include "samples/SampleUpdates.h"

#include <algorithm>
#include <cmath>

namespace {

// A layer exactly as freeing leaves it: no data, no file, no master.
bool isFreed(const WaveSample_c& s) {
    // Checked field by field: any one left over, such as a reversed flag, a file name or a master
    // pointer, makes the layer count as not freed, so a full follow-up of its Filename frees it
    // again before loading.
    return s.frames == 0 && s.left == nullptr && s.right == nullptr && s.info.isNormal() &&
           s.info.getMasterPtr() == nullptr && s.info.getFilename().empty() && !s.aifc && !s.bigEndian &&
           !s.floatSource && !s.reversed && !s.hasFileLoop && !s.runningSum;
}

// Root key 0 (C-1) in Hz.
constexpr double Key0Hz = 8.175798915643707;
// Value the Version parameter takes when it is created; its range there is 200 to 9900.
constexpr int VersionDefault = 300;
// Three labels of seven characters each (the second padded with a space), one per Alt Mode value,
// in fields as wide as AltModeWidth.
constexpr const char* AltModeNames = "CyclingRandom Random+";
constexpr int AltModeWidth = 7;

// Why a load failed before any file was read.
constexpr const char* NoSuchLayer = "no such instrument or layer";
// Which of the two REX texts is used depends on rexAvailable: with the library loaded, a failure
// means it could not decode the loop.
constexpr const char* RexNotRead = "REX loops need the REX library, which is not loaded";
constexpr const char* RexNotDecoded = "the REX library could not decode the loop";
// Also the starting text of readFailure in setSampleCore, so a relative path fails with this text
// before anything is read.
constexpr const char* NotAbsolute = "not an absolute path";
// A sample file that claims more sound than it holds: its whole frames play.
constexpr const char* CutShortTitle = "File Error - Sample cut short";

// Compares the last three characters, lower-cased, with the three REX extensions, e.g. "Loop.RX2"
// ends in "rx2" and matches; a name shorter than three characters never matches.
bool isRexPath(const Tool::Disk::Path_c& file) {
    if (file.size() < 3)
        return false;
    const Kel::String_c tail = Kel::String_c(file.substr(file.size() - 3)).toLower();
    return tail == "rex" || tail == "rx2" || tail == "rcy";
}

} // namespace

// Every per-layer array is one flat block of Slots × Layers entries, indexed as slot * Layers +
// layer (as InsHasSamples reads views); layersWithData and troubles are zero-initialised, so no
// layer starts with data or trouble.
WaveRAM2_c::WaveRAM2_c()
    : layers(new WaveSample_c[static_cast<size_t>(Slots) * Layers]),
      views(new LayerView[static_cast<size_t>(Slots) * Layers]),
      alternation(new std::atomic<uint8_t>[static_cast<size_t>(Slots) * Layers]),
      altMode(new std::atomic<int32_t>[Slots]),
      layersWithData(new std::atomic<uint32_t>[Slots]()),
      troubles(new uint8_t[static_cast<size_t>(Slots) * Layers]()) {
    // publishLayer shifts 1u by the layer index, which only fits a 32-bit word for indexes up to
    // 31.
    static_assert(Layers <= 32, "a slot's layers with data are bits of one word");
    for (int slot = 0; slot < Slots; ++slot) {
        // Each slot starts in cycling alternation until publishSlot below reads its Alt Mode
        // parameter.
        altMode[slot].store(AltCycling, std::memory_order_relaxed);
        for (int layer = 0; layer < Layers; ++layer) {
            SampleInfo_c id;
            id.set(slot, layer, SampleInfo_c::Normal);
            // Each layer is given its slot and layer as a Normal sample, together with a pointer
            // back to this memory.
            layerAt(slot, layer).setBackRef(id, this);
            // lastPick for each layer starts at that layer's own index.
            lastPick(slot, layer).store(static_cast<uint8_t>(layer), std::memory_order_relaxed);
        }
    }
    for (int key = 0; key < 128; ++key) {
        // Equal temperament from Key0Hz: key 60 gives 2^5 × 8.1758 ≈ 261.63 Hz, key 69 gives
        // 2^5.75 × 8.1758 ≈ 440 Hz.
        rootHz[key] = std::pow(2.0, key / 12.0) * Key0Hz;
        // The reciprocal is taken of the root rounded to float, so it matches a root held as a
        // float rather than the double above.
        rootHzRecip[key] = 1.0 / static_cast<double>(static_cast<float>(rootHz[key]));
    }
    // Passing nullptr skips the sharing branch, so this builds the grid with one row per slot and
    // defines its parameters.
    getParaSetPtr(nullptr, Slots);
    // Fills every note view from the default parameters, so InsHasSamples reads valid zones before
    // any load.
    for (int slot = 0; slot < Slots; ++slot)
        publishSlot(slot);
}

// Two passes over the range: first every layer that is not a master, then the masters. The slot
// range is clamped at 0 below and ends at last or at the first invalid slot; layers is capped at
// Layers.
template <class Free>
void WaveRAM2_c::forLayersBorrowersFirst(int first, int last, int layers, Free free) {
    layers = std::min(layers, Layers);
    for (const bool masters : {false, true})
        for (int slot = std::max(first, 0); slot <= last && validSlot(slot); ++slot)
            for (int layer = 0; layer < layers; ++layer)
                if (layerAt(slot, layer).info.isMaster() == masters)
                    free(slot, layer);
}

WaveRAM2_c::~WaveRAM2_c() {
    // Borrowers first, so that no master hands its data around on the way
    // out. Nothing else reaches a memory being destroyed: the layers are
    // freed without their locks, whose gate may be gone before it.
    forLayersBorrowersFirst(0, Slots - 1, Layers, [this](int slot, int layer) { layerAt(slot, layer).freeSample(); });
}

// Four-character code packed by chunkFourCC that identifies this part.
int WaveRAM2_c::getChunkId() { return chunkFourCC('T', 'M', '0', '4'); }

void WaveRAM2_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    // The grid made at construction already has the rows a record asks for:
    // it becomes the record's set as it is, not built a second time.
    if (shared != nullptr && *shared == nullptr && paraSet != nullptr && paraSet->isValid() &&
        paraSet->getParaDefined() && paraSet->getParaPtr(sets - 1) != nullptr && paraSet->getParaPtr(sets) == nullptr) {
        *shared = paraSet;
        return;
    }
    // Otherwise createParaSet makes the set. The definitions below run only while the set's
    // parameters are not yet defined, so a later call keeps the values already in it.
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    // Only row 0 is defined here; spreadPara is called once the whole row is built.
    Parameter_c* p = paraSet->getParaPtr(0);
    // In the createNum calls, the three integers before the last argument are the low bound, the
    // high bound and a count, and the last argument is the value at creation, e.g. Velo Hi runs 1
    // to 127 and starts at 127.
    p[ParaVersion].createNum("Version", "", 0.0f, 200, 9900, 2, VersionDefault);
    p[ParaReserve00].createOnOff("Reserve00", 0);
    p[ParaDistortion].createNum("Distortion", "%", 0.0f, 0, 100, 2, 0);
    p[ParaCompression].createNum("Compression", ":1", 0.0f, 100, 2000, 2, 100);
    p[ParaBitCrushing].createNum("BitCrushing", "Bit", 0.0f, 10, 240, 1, 240);
    p[ParaKeySync].createOnOff("Key Sync", 0);
    p[ParaReserve05].createOnOff("Reserve05", 0);
    p[ParaReserve06].createOnOff("Reserve06", 0);
    p[ParaReserve07].createOnOff("Reserve07", 0);
    for (int layer = 0; layer < Layers; ++layer) {
        // Each layer's parameters form one block that starts at layerPara(layer, 0); the offsets
        // below index into that block.
        Parameter_c* l = p + layerPara(layer, 0);
        l[Filename].createCharPtr("Filename", true, false, nullptr);
        l[Root].createNote("Root", 0, 127, 0, 60);
        l[ZoneLo].createNote("Zone Lo", 0, 127, 0, 0);
        // The top of the Zone Hi range is KeyTrackingZone, a value that layerFollowUp treats
        // specially instead of keeping it as a key.
        l[ZoneHi].createNote("Zone Hi", 0, WaveSample_c::KeyTrackingZone, 0, 127);
        l[VeloLo].createNum("Velo Lo", "", 0.0f, 1, 127, 0, 1);
        l[VeloHi].createNum("Velo Hi", "", 0.0f, 1, 127, 0, 127);
        // Frame parameters start with MaxFrameValue as their upper bound; setFrameLimits narrows
        // it to the last frame of the loaded file.
        l[StartFrame].createNum("Start Frame", "Samples", 0.0f, 0, MaxFrameValue, 0, 0);
        l[EndFrame].createNum("End Frame", "Samples", 0.0f, 0, MaxFrameValue, 0, 0);
        l[Volume].createVolume("Volume", -48, 6, 0, true);
        l[Panorama].createNum("Panorama", "", 0.0f, -100, 100, 2, 0);
        l[Reverse].createOnOff("Reverse", 0);
        l[LoopStartFrame].createNum("Loop Start Frame", "Samples", 0.0f, 0, MaxFrameValue, 0, 0);
        l[LoopEndFrame].createNum("Loop End Frame", "Samples", 0.0f, 0, MaxFrameValue, 0, 0);
        l[LoopCounter].createNum("Loop Counter", "Samples", 0.0f, 1, 9999, 0, 9999);
        l[LoopMode].createNum("Loop Mode", "", 0.0f, 0, 3, 0, 0);
        // When this is set to a non-empty path, postprocessParaChange copies it into Filename and
        // follows that up, so setting it loads the file.
        l[CmdLoadFilename].createCharPtr("Cmd Load Filename", true, false, nullptr);
        l[LoopModRange].createNum("Loop Mod Range", "Samples", 0.0f, 1, MaxFrameValue, 0, 10);
        l[SuppressAutoXCross].createOnOff("Suppress AutoXCross", 0);
        l[Alterne].createOnOff("Alterne", 0);
        l[Delay].createNum("Delay", "", 0.0f, 0, 999, 1, 0);
    }
    // Alt Mode is a slot parameter placed after all layer blocks; postprocessParaChange uses
    // ParaAltMode as the end of the layer parameters.
    p[ParaAltMode].createEnu("Alt Mode", "", AltCycling, AltRandomPlus, AltModeWidth, AltCycling, AltModeNames);
    paraSet->spreadPara();
}

Parameter_c* WaveRAM2_c::row(int slot) {
    // Without a parameter set, or for a slot out of range, there is no row; callers stop on
    // nullptr.
    if (paraSet == nullptr || !validSlot(slot))
        return nullptr;
    return paraSet->getParaPtr(slot);
}

Tool::Disk::Path_c WaveRAM2_c::pathOf(Parameter_c* r, int layer, int offset) {
    Tool::Disk::Path_c out;
    // offset selects the layer parameter that holds the path, Filename or CmdLoadFilename.
    r[layerPara(layer, offset)].getPath(out);
    return out;
}

// ---------------------------------------------------------------------------
// The note view

void WaveRAM2_c::publishLayer(int slot, int layer) {
    // Copies the layer's parameters and sample fields into its note view for readers on other
    // threads. The fields are stored relaxed, then hasData and the slot bit with release, so a
    // reader that acquires either one sees the fields stored before it.
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return;
    const WaveSample_c& s = layerAt(slot, layer);
    LayerView& v = viewAt(slot, layer);
    constexpr auto relaxed = std::memory_order_relaxed;
    v.zoneLo.store(val(r, layer, ZoneLo), relaxed);
    v.zoneHi.store(val(r, layer, ZoneHi), relaxed);
    v.veloLo.store(val(r, layer, VeloLo), relaxed);
    v.veloHi.store(val(r, layer, VeloHi), relaxed);
    v.veloLoField.store(s.veloLo, relaxed);
    v.veloHiField.store(s.veloHi, relaxed);
    // Clamped into 0..127, the index range of rootHz.
    v.root.store(std::clamp(val(r, layer, Root), 0, 127), relaxed);
    v.delay.store(val(r, layer, Delay), relaxed);
    v.gain.store(r[layerPara(layer, Volume)].getGain(), relaxed);
    v.alterne.store(val(r, layer, Alterne) != 0, relaxed);
    v.start.store(s.start, relaxed);
    v.end.store(s.end, relaxed);
    v.sampleRate.store(s.sampleRate, relaxed);
    v.channels.store(s.channels, relaxed);
    const bool loaded = s.frames > 0 && s.left != nullptr;
    v.hasData.store(loaded, std::memory_order_release);
    // The layer's bit in the slot word, e.g. layer 3 sets or clears 0x8; InsHasSamples skips any
    // layer whose bit is clear without reading its view.
    const uint32_t bit = 1u << layer;
    if (loaded)
        layersWithData[slot].fetch_or(bit, std::memory_order_release);
    else
        layersWithData[slot].fetch_and(~bit, std::memory_order_release);
}

void WaveRAM2_c::publishSlot(int slot) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return;
    // Refreshes the slot's alternation mode before the views of its layers.
    altMode[slot].store(r[ParaAltMode].getVal(), std::memory_order_relaxed);
    for (int layer = 0; layer < Layers; ++layer)
        publishLayer(slot, layer);
}

// ---------------------------------------------------------------------------
// Follow-up of parameter changes

void WaveRAM2_c::postprocessParaChange(int slot, int para) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return;
    // A layer's own parameter concerns that layer's follow-up alone; the
    // slot's parameters and a full follow-up (-1) go through every layer.
    if (para >= SlotParameters && para < ParaAltMode) {
        // Layer from the parameter index: the layer blocks start at SlotParameters, so
        // SlotParameters + 2 × LayerParameters + k belongs to layer 2.
        const int layer = (para - SlotParameters) / LayerParameters;
        layerFollowUp(slot, layer, para, r);
        // Such a change reaches the layer itself and, through its zones,
        // the alternating layers after it; a file or its direction may reach
        // the layers sharing its data, and key sync every layer's zones.
        const int offset = (para - SlotParameters) % LayerParameters;
        // A file, its load command or a reversal can move shared data between layers, and key sync
        // writes every layer's zones, so these cases fall through to a publish of the whole slot.
        const bool reachesAll = offset == Filename || offset == CmdLoadFilename || offset == Reverse ||
                                r[ParaKeySync].getVal() != 0;
        if (!reachesAll) {
            // Other changes publish this layer and the run of alternating layers right after it,
            // whose zones were copied from it; e.g. an edit on layer 1 with Alterne on for layers
            // 2 and 3 publishes layers 1 to 3.
            int last = layer;
            while (last + 1 < Layers && val(r, last + 1, Alterne) != 0)
                ++last;
            for (int j = layer; j <= last; ++j)
                publishLayer(slot, j);
            return;
        }
    } else {
        // For a full follow-up (-1) or a slot parameter, each layer checks in layerFollowUp
        // whether the parameter concerns it.
        for (int layer = 0; layer < Layers; ++layer)
            layerFollowUp(slot, layer, para, r);
    }
    const int cmdFirst = layerPara(0, CmdLoadFilename);
    // True only for some layer's CmdLoadFilename: its distance from layer 0's command is a whole
    // number of layer blocks.
    if (para >= cmdFirst && para < ParaAltMode && (para - cmdFirst) % LayerParameters == 0) {
        const int layer = (para - SlotParameters) / LayerParameters;
        const Tool::Disk::Path_c cmd = pathOf(r, layer, CmdLoadFilename);
        if (!cmd.empty()) {
            // The command path becomes the Filename and is followed up recursively, which loads
            // it; that inner call also publishes the slot.
            r[layerPara(layer, Filename)].setPath(cmd);
            postprocessParaChange(slot, layerPara(layer, Filename));
        }
    }
    publishSlot(slot);
}

void WaveRAM2_c::layerFollowUp(int slot, int layer, int para, Parameter_c* r) {
    // on(offset) is true for a full follow-up or when para is exactly that parameter of this
    // layer; start, end and loop points use their own tests because a full follow-up treats them
    // differently.
    const auto on = [&](int offset) { return para == -1 || para == layerPara(layer, offset); };
    WaveSample_c& s = layerAt(slot, layer);

    if (on(Filename)) {
        const Tool::Disk::Path_c path = pathOf(r, layer, Filename);
        // A full follow-up publishes the layer at its end (with its
        // direction), so a layer that is already as freeing leaves it (every
        // layer of a fresh instance) needs neither the freeing nor a publish
        // of that state here.
        if (para != -1 || !isFreed(s))
            freeLayer(slot, layer);
        // Any trouble recorded for the old file is cleared before the new one is tried.
        setTrouble(slot, layer, NoTrouble);
        // With loadEnabled off, or an empty path, the layer stays empty.
        if (loadEnabled && !path.empty()) {
            const bool adopt = adoptFileLoops;
            // During a full follow-up, file loops are not adopted, so the stored loop parameters
            // win over the file's own; the earlier setting is restored afterwards, whatever the
            // result.
            if (para == -1)
                adoptFileLoops = false;
            if (!setSampleCore(slot, layer, path))
                handleMissingSample(slot, layer, LayerParameters * layer, path);
            adoptFileLoops = adopt;
            // Sent after every attempt, so listeners learn the slot's new channel, bit, rate and
            // length maxima.
            sendSamplesInfo(slot);
        }
    }
    const bool keySync = r[ParaKeySync].getVal() != 0;
    if (on(ZoneLo)) {
        const int v = val(r, layer, ZoneLo);
        s.zoneLo = v;
        // With key sync, a zone edit on any layer is written quietly into every layer's parameter
        // and field, the edited layer included.
        if (keySync)
            for (int j = 0; j < Layers; ++j) {
                setQuiet(r, j, ZoneLo, v);
                layerAt(slot, j).zoneLo = v;
            }
    }
    if (on(ZoneHi)) {
        const int v = val(r, layer, ZoneHi);
        // KeyTrackingZone is not kept as a key: in single-key mode the low key becomes 0,
        // otherwise the Zone Hi parameter falls back to 127, while the field s.zoneHi still takes
        // KeyTrackingZone.
        if (v == WaveSample_c::KeyTrackingZone) {
            if (singleKeyZone)
                setQuiet(r, layer, ZoneLo, 0);
            else
                setQuiet(r, layer, ZoneHi, 127);
        }
        s.zoneHi = v;
        // A single-key zone: its low key follows, with the low key's own
        // follow-up for this layer only (no other layer answers that
        // parameter; the slot is published once when this change is done).
        if (singleKeyZone && v != WaveSample_c::KeyTrackingZone) {
            setQuiet(r, layer, ZoneLo, v);
            layerFollowUp(slot, layer, layerPara(layer, ZoneLo), r);
        }
        if (keySync)
            for (int j = 0; j < Layers; ++j) {
                setQuiet(r, j, ZoneHi, v);
                layerAt(slot, j).zoneHi = v;
            }
    }
    if (on(VeloLo))
        s.veloLo = val(r, layer, VeloLo);
    if (on(VeloHi))
        s.veloHi = val(r, layer, VeloHi);
    // Runs after the zone and velocity fields are taken and may quietly rewrite those parameters
    // from the previous layer; the note view reads them from the parameters.
    postprocessParaChangeAlt(slot, para, layer, r);
    if (on(Volume))
        s.gain = std::clamp(r[layerPara(layer, Volume)].getGain(), MinLayerGain, MaxGain);
    // Start and end are only snapped when that very parameter changes; a full follow-up leaves
    // them to finishLoad.
    if (para == layerPara(layer, StartFrame))
        startPoint(slot, layer, true, r);
    if (para == layerPara(layer, EndFrame))
        endPoint(slot, layer, true, r);
    // A loop edit is clamped and snapped, with startChanged telling which end moved; a full
    // follow-up takes the stored values as they are.
    if (para == layerPara(layer, LoopStartFrame) || para == layerPara(layer, LoopEndFrame))
        loopPoints(slot, layer, true, para == layerPara(layer, LoopStartFrame), r);
    else if (para == -1)
        loopPoints(slot, layer, false, true, r);
    if (on(LoopModRange)) {
        int v = val(r, layer, LoopModRange);
        if (para == layerPara(layer, LoopModRange)) {
            // An edited range is clamped into 0..frames-1, e.g. 500 on a 300-frame sample becomes
            // 299; without data it is only kept from going negative.
            v = v < 0 ? 0 : (s.frames > 0 ? std::min(v, s.frames - 1) : v);
            setQuiet(r, layer, LoopModRange, v);
        }
        s.loopModRange = v;
    }
    if (on(Reverse)) {
        // A direction change would reach the layers sharing this data, so a master first hands its
        // data to an heir; an unchanged direction leaves the sharing as it is.
        if (s.reversed != (val(r, layer, Reverse) != 0))
            releaseUsers(s);
        // Reversal and publishing happen under the layer's lock, which the player also reads the
        // buffers under.
        LockGuard_c hold(s.lock);
        reverseToParameter(s, val(r, layer, Reverse) != 0);
        publishLayer(slot, layer);
    }
}

void WaveRAM2_c::copyZonesRanges(Parameter_c* r, int layer) {
    // Layer 0 has no previous layer to copy from and is left alone.
    if (layer < 1 || layer >= Layers)
        return;
    for (int offset : {ZoneLo, ZoneHi, VeloLo, VeloHi})
        setQuiet(r, layer, offset, val(r, layer - 1, offset));
}

void WaveRAM2_c::postprocessParaChangeAlt(int, int para, int layer, Parameter_c* r) {
    const bool alterne = val(r, layer, Alterne) != 0;
    if (para == -1 || para == layerPara(layer, Alterne)) {
        // Layer 0 cannot alternate: switching Alterne on there is quietly undone, while on a later
        // layer it takes the previous layer's zones and velocities.
        if (alterne && layer == 0)
            setQuiet(r, 0, Alterne, 0);
        else if (alterne)
            copyZonesRanges(r, layer);
    }
    const bool zoneEdit = para == -1 || para == layerPara(layer, ZoneLo) || para == layerPara(layer, ZoneHi) ||
                          para == layerPara(layer, VeloLo) || para == layerPara(layer, VeloHi);
    if (!zoneEdit)
        return;
    // A zone edit on an alternating layer is overwritten from the layer before it; on a leading
    // layer, it is copied down the run of alternating layers that follows, each from the one
    // before, so the whole run shares one set of zones.
    if (val(r, layer, Alterne) != 0) {
        copyZonesRanges(r, layer);
        return;
    }
    for (int j = layer + 1; j < Layers && val(r, j, Alterne) != 0; ++j)
        copyZonesRanges(r, j);
}

// ---------------------------------------------------------------------------
// Play and loop points

int WaveRAM2_c::adjustPoint(WaveSample_c& s, int v, bool suppress) {
    // Clamps into 0..frames-1 (e.g. -5 becomes 0, and 1000 on 800 frames becomes 799), then,
    // unless suppressed, moves the point to a nearby zero crossing; frame 0 is never moved.
    // Callers only call this with frames > 0.
    v = v < 0 ? 0 : std::min(v, s.frames - 1);
    if (v > 0 && !suppress)
        s.matchClosestZeroCrossLM(runningSumProcessing, true, &v);
    return v;
}

void WaveRAM2_c::startPoint(int slot, int layer, bool adjust, Parameter_c* r) {
    WaveSample_c& s = layerAt(slot, layer);
    int v = val(r, layer, StartFrame);
    // With adjust, the clamped and snapped value is written back quietly, so the parameter shows
    // the start actually used; without data the stored value is passed on unchanged.
    if (adjust && s.frames > 0) {
        v = adjustPoint(s, v, val(r, layer, SuppressAutoXCross) != 0);
        setQuiet(r, layer, StartFrame, v);
    }
    s.setStart(v);
}

// As the start, with an End Frame of 0 kept: it plays to the last frame.
void WaveRAM2_c::endPoint(int slot, int layer, bool adjust, Parameter_c* r) {
    WaveSample_c& s = layerAt(slot, layer);
    int v = val(r, layer, EndFrame);
    // An End Frame of 0 is never adjusted.
    if (adjust && s.frames > 0 && v != 0) {
        v = adjustPoint(s, v, val(r, layer, SuppressAutoXCross) != 0);
        setQuiet(r, layer, EndFrame, v);
    }
    s.setEnd(v);
}

void WaveRAM2_c::loopPoints(int slot, int layer, bool adjust, bool startChanged, Parameter_c* r) {
    WaveSample_c& s = layerAt(slot, layer);
    int ls = val(r, layer, LoopStartFrame);
    int le = val(r, layer, LoopEndFrame);
    if (adjust) {
        // The end is clamped first, to 0..frames-1 (0 without data), and then the start to 0..end.
        le = le < 0 ? 0 : std::min(le, std::max(0, s.frames - 1));
        ls = ls < 0 ? 0 : std::min(ls, le);
        if (val(r, layer, SuppressAutoXCross) == 0) {
            s.matchClosestZeroCrossLM(runningSumProcessing, true, &ls);
            s.matchClosestZeroCrossLM(runningSumProcessing, true, &le);
        }
        // The loop may not start before the play start. With start 1000 and a loop of 400..900: if
        // the loop start moved, it ends as 900..900; otherwise the loop end is pushed up and the
        // loop becomes 1000..1000.
        ls = std::max(ls, val(r, layer, StartFrame));
        if (startChanged)
            ls = std::min(ls, le);
        le = std::max(le, ls);
        setQuiet(r, layer, LoopStartFrame, ls);
        setQuiet(r, layer, LoopEndFrame, le);
    }
    s.loopStart = ls;
    s.loopEnd = le;
}

void WaveRAM2_c::setFrameLimits(Parameter_c* r, int layer, int high) {
    // finishLoad passes the file's last frame here; clearAllSampleLimits passes OpenFrameLimit.
    for (int offset : {StartFrame, EndFrame, LoopStartFrame, LoopEndFrame, LoopModRange})
        r[layerPara(layer, offset)].setHiVal(high);
}

void WaveRAM2_c::reverseToParameter(WaveSample_c& s, bool on) {
    // Data already turned into running sums is reversed with doReverseJ, any other data with
    // doReverse.
    if (s.runningSum)
        s.doReverseJ(on);
    else
        s.doReverse(on);
}

// ---------------------------------------------------------------------------
// Loading

bool WaveRAM2_c::setSample(int slot, int layer, const Tool::Disk::Path_c& file) {
    // When the direct load fails, the search's result is returned instead.
    if (setSampleCore(slot, layer, file))
        return true;
    return handleMissingSample(slot, layer, LayerParameters * layer, file);
}

bool WaveRAM2_c::setSampleCore(int slot, int layer, const Tool::Disk::Path_c& file, const char** why) {
    // Every failure records its text in lastFailure, and also in *why when why is given, and
    // returns false.
    auto failed = [this, why](const char* text) {
        lastFailure = text;
        if (why != nullptr)
            *why = text;
        return false;
    };
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return failed(NoSuchLayer);
    // The path is stored before anything is read, so Filename keeps it even when loading fails.
    r[layerPara(layer, Filename)].setPath(file);
    // REX loops go to the REX library, when one is loaded.
    if (isRexPath(file))
        return handleRexFile(slot, layer, file) ? true : failed(rexAvailable ? RexNotDecoded : RexNotRead);
    WaveSample_c& s = layerAt(slot, layer);
    // Borrowers of this layer's current data are given it before the layer is emptied.
    releaseUsers(s);
    std::string cutShort;
    int framesHeld = 0;
    {
        // Holds the layer's write lock until the end of this block; unless whole is set, its
        // destructor frees and publishes the layer. Both successful paths call load.loaded()
        // first, so an early return leaves the layer empty.
        LayerLoad_c load(*this, slot, layer);
        s.freeSample();
        s.info.setFilename(file);
        WaveSample_c* master = nullptr;
        // Another loaded layer with the same file lends its data instead of a second read, and
        // finishLoad then skips processing for it.
        if (findSetMaster(slot, layer, &master)) {
            s.beVirtual(master);
            finishLoad(slot, layer, false);
            load.loaded();
            return true;
        }
        // A relative name means a place below the search folders, never
        // below the process's working folder: it is left to the search.
        const char* readFailure = NotAbsolute;
        // Relative paths fail here with NotAbsolute; when reading fails, s.setSample may put its
        // own text in readFailure.
        if (!file.isAbsolute() || !s.setSample(file, &readFailure))
            return failed(readFailure);
        // The text and the frame count are taken while the lock is still held, for a message that
        // is sent only after it is released.
        cutShort = s.cutShortText();
        framesHeld = s.frames;
        finishLoad(slot, layer, true);
        load.loaded();
    }
    // Told through the synth when there is one, otherwise directly through OsLib_c.
    if (!cutShort.empty() && tellCutSamples) {
        const std::string text = Kel::controlsEscaped(file.c_str()) + " is cut short: " + cutShort + ". Its " +
                                 std::to_string(framesHeld) + " frames are played.";
        if (synth != nullptr)
            synth->tellUserSafe(CutShortTitle, text.c_str());
        else
            OsLib_c::tellUser(CutShortTitle, text.c_str());
    }
    return true;
}

void WaveRAM2_c::finishLoad(int slot, int layer, bool process) {
    Parameter_c* r = row(slot);
    if (r == nullptr || !validLayer(layer))
        return;
    WaveSample_c& s = layerAt(slot, layer);
    if (s.frames > 0 && s.left != nullptr) {
        // Only freshly read data that is not yet a running sum is processed: with
        // runningSumProcessing, each channel goes through makeSym, norm0dBPeak and changeToJ in
        // that order and is flagged; otherwise it is only normalised.
        if (process && !s.runningSum) {
            const int n = s.frames;
            if (runningSumProcessing) {
                s.makeSym(s.left, n);
                if (s.right)
                    s.makeSym(s.right, n);
            }
            if (s.right)
                s.norm0dBPeak(s.left, s.right, n);
            else
                s.norm0dBPeak(s.left, n);
            if (runningSumProcessing) {
                s.changeToJ(s.left, n);
                if (s.right)
                    s.changeToJ(s.right, n);
                s.runningSum = true;
            }
        }
        // The frame parameters take the file's last frame as their bound, e.g. 44100 frames give
        // 44099.
        setFrameLimits(r, layer, s.frames - 1);
        // The file's own loop replaces the stored one only when adoptFileLoops is on and the file
        // has a loop.
        if (adoptFileLoops && s.hasFileLoop) {
            setQuiet(r, layer, LoopStartFrame, s.loopStart);
            setQuiet(r, layer, LoopEndFrame, s.loopEnd);
        }
        // The points are taken as stored, without snapping; LoopModRange is clamped through its
        // follow-up, and the direction is set last.
        startPoint(slot, layer, false, r);
        endPoint(slot, layer, false, r);
        loopPoints(slot, layer, false, true, r);
        postprocessParaChange(slot, layerPara(layer, LoopModRange));
        reverseToParameter(s, val(r, layer, Reverse) != 0);
    }
    // Published whether data came in or not, so an empty layer clears its view bit.
    publishLayer(slot, layer);
}

WaveRAM2_c::LayerLoad_c::LayerLoad_c(WaveRAM2_c& memory, int slot, int layer)
    : memory(memory), slot(slot), layer(layer) {
    // The write permission is held for the whole load.
    memory.layerAt(slot, layer).lock.getWritePermission();
}

WaveRAM2_c::LayerLoad_c::~LayerLoad_c() {
    WaveSample_c& s = memory.layerAt(slot, layer);
    // A load not marked whole is undone before the lock is released, so readers never see
    // half-loaded data.
    if (!whole) {
        s.freeSample();
        memory.publishLayer(slot, layer);
    }
    s.lock.releaseWritePermission();
}

void WaveRAM2_c::loadSamples(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, Slots - 1);
    // Each non-empty Filename in the clamped range is applied again through setParaPath; a layer
    // with an empty path is left as it is.
    for (int slot = first; slot <= last; ++slot) {
        Parameter_c* r = row(slot);
        if (r == nullptr)
            return;
        for (int layer = 0; layer < Layers; ++layer) {
            const Tool::Disk::Path_c path = pathOf(r, layer, Filename);
            if (!path.empty())
                setParaPath(slot, layerPara(layer, Filename), path);
        }
    }
}

void WaveRAM2_c::sendSamplesInfo(int slot) {
    InstrumentSamplesInfo_c info;
    info.instrument = slot;
    // Maxima over the slot's layers with data, handed to updates, when it is set, with -1 as the
    // first argument.
    info.maxChannels = getMaxChannels(slot);
    info.maxBits = getMaxResolution(slot);
    info.maxSampleRate = getMaxSampleRate(slot);
    info.longestLength = getMaxLength(slot);
    if (updates)
        updates->ProductSpecificUpdate(-1, &info);
}

// ---------------------------------------------------------------------------
// Sharing

bool WaveRAM2_c::findSetMaster(int slot, int layer, WaveSample_c** master) {
    // Searches every slot and layer in order for a loaded layer with the same file, according to
    // isVirtuallySame; the first one found becomes or stays the master.
    if (master == nullptr || !validSlot(slot) || !validLayer(layer))
        return false;
    WaveSample_c& loading = layerAt(slot, layer);
    // A layer already borrowing does not look for another master.
    if (loading.info.isVirtual())
        return false;
    for (int i = 0; i < Slots; ++i)
        for (int j = 0; j < Layers; ++j) {
            WaveSample_c& o = layerAt(i, j);
            // Most layers hold nothing: passed over before the paths are compared.
            if (o.left == nullptr || o.frames < 1 || &o == &loading || !loading.isVirtuallySame(&o))
                continue;
            *master = &o;
            // A Normal owner is promoted to master; an existing master keeps that state.
            if (o.info.isNormal())
                o.info.setMaster();
            return true;
        }
    return false;
}

void WaveRAM2_c::prepareDestructiveOperation(SampleInfo_c& info) {
    // Before data changes in place: a borrower is detached through unVirtual, and a master hands
    // its data on to its borrowers.
    if (info.isVirtual())
        prepareDestructiveVirtual(info);
    else if (info.isMaster())
        prepareDestructiveMaster(info);
}

void WaveRAM2_c::prepareDestructiveVirtual(SampleInfo_c& info) {
    const int slot = info.getInsIdx();
    const int layer = info.getSampleIdx();
    if (!validSlot(slot) || !validLayer(layer))
        return;
    WaveSample_c& s = layerAt(slot, layer);
    LockGuard_c hold(s.lock);
    s.unVirtual();
}

void WaveRAM2_c::dropBorrowed(WaveSample_c& s) {
    // Only the pointers are forgotten; the buffers are not freed here, and the layer becomes
    // Normal and empty.
    s.frames = 0;
    s.left = nullptr;
    s.right = nullptr;
    s.info.setNormal();
}

void WaveRAM2_c::prepareDestructiveMaster(SampleInfo_c& info) {
    if (!info.isMaster() || info.getFilename().empty() || paraSet == nullptr)
        return;
    const int masterSlot = info.getInsIdx();
    const int masterLayer = info.getSampleIdx();
    if (!validSlot(masterSlot) || !validLayer(masterLayer))
        return;
    const WaveSample_c* old = &layerAt(masterSlot, masterLayer);
    WaveSample_c* heir = nullptr;
    int users = 0;
    // The borrowers in the order of the layers, read from the first place
    // one can lie at and no further than the last of them.
    int left = old->info.getBorrowerCount();
    const int firstPlace = old->info.getFirstBorrowerPlace();
    // A place p stands for slot p / LayersPerSlotCode and, in that slot only, first layer p %
    // LayersPerSlotCode. With no borrowers, firstSlot is Slots and the loop does not run; the scan
    // stops once the counted borrowers are all found.
    const int firstSlot = left > 0 ? std::clamp(firstPlace / SampleInfo_c::LayersPerSlotCode, 0, Slots) : Slots;
    for (int slot = firstSlot; slot < Slots && left > 0; ++slot)
        for (int layer = slot == firstSlot ? std::clamp(firstPlace % SampleInfo_c::LayersPerSlotCode, 0, Layers) : 0;
             layer < Layers && left > 0; ++layer) {
            WaveSample_c& s = layerAt(slot, layer);
            // Only layers borrowing from this exact master count.
            if (&s == old || !s.info.isVirtual() || s.info.getMasterPtr() != old)
                continue;
            --left;
            // The player reads a borrower's buffers under the borrower's own
            // lock: its pointers change only while that lock is held here.
            LockGuard_c hold(s.lock);
            // The first borrower is detached with unVirtual. If it then owns its data, it becomes
            // the heir and the new master; if it is still virtual, its borrowed pointers are
            // dropped and the next borrower is tried.
            if (heir == nullptr) {
                s.unVirtual();
                if (s.info.isVirtual()) {
                    dropBorrowed(s);
                } else {
                    heir = &s;
                    heir->info.setMaster();
                    ++users;
                }
            } else {
                // Later borrowers switch over to the heir's data.
                s.beVirtual(heir);
                ++users;
            }
            publishLayer(slot, layer);
        }
    // users counts the heir itself, so 1 means nobody else borrows from it and it goes back to
    // Normal.
    if (heir != nullptr && users == 1)
        heir->info.setNormal();
}

// ---------------------------------------------------------------------------
// Freeing and limits

void WaveRAM2_c::releaseUsers(WaveSample_c& s) {
    // Only a master has users; any other layer passes through untouched.
    if (s.info.isMaster())
        prepareDestructiveMaster(s.info);
}

void WaveRAM2_c::freeLayer(int slot, int layer) {
    WaveSample_c& s = layerAt(slot, layer);
    // Borrowers are re-homed before this layer's lock is taken, since prepareDestructiveMaster
    // locks each borrower in turn; the layer is then freed and published under its own lock.
    releaseUsers(s);
    LockGuard_c hold(s.lock);
    s.freeSample();
    publishLayer(slot, layer);
}

void WaveRAM2_c::freeSample(int slot, int layer) {
    // Does nothing for a slot without a row or a layer out of range.
    if (row(slot) == nullptr || !validLayer(layer))
        return;
    freeLayer(slot, layer);
}

void WaveRAM2_c::freeSamples(int first, int last, int layers) {
    if (paraSet == nullptr)
        return;
    // Borrowers are freed before masters, as in the destructor.
    forLayersBorrowersFirst(first, last, layers, [this](int slot, int layer) { freeLayer(slot, layer); });
}

void WaveRAM2_c::freeAllSamples(int slot) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return;
    // Unlike freeSamples, this also clears both file parameters and the trouble mark, so a later
    // full follow-up loads nothing; layers without frames are only reset, and the slot is
    // published once at the end.
    for (int layer = 0; layer < Layers; ++layer) {
        if (layerAt(slot, layer).frames > 0)
            freeLayer(slot, layer);
        r[layerPara(layer, Filename)].setPath(Tool::Disk::Path_c::EmptyPath);
        r[layerPara(layer, CmdLoadFilename)].setPath(Tool::Disk::Path_c::EmptyPath);
        setTrouble(slot, layer, NoTrouble);
    }
    publishSlot(slot);
}

void WaveRAM2_c::clearAllSampleLimits(int slot) {
    Parameter_c* r = row(slot);
    if (r == nullptr)
        return;
    // Lifts the frame bounds of every layer, loaded or not, to OpenFrameLimit.
    for (int layer = 0; layer < Layers; ++layer)
        setFrameLimits(r, layer, OpenFrameLimit);
}

void WaveRAM2_c::setSampleRate(float rate) {
    Part_c::setSampleRate(rate);
    // Stored for readers on other threads after the base class has taken the rate.
    memoryRate.store(rate, std::memory_order_relaxed);
    for (int slot = 0; slot < Slots; ++slot) {
        Parameter_c* r = row(slot);
        if (r == nullptr)
            return;
        for (int layer = 0; layer < Layers; ++layer) {
            const WaveSample_c& s = layerAt(slot, layer);
            if (s.frames <= 0)
                continue;
            // For each loaded layer, the bound is renewed to the last frame and the parameter is
            // followed up, which clamps and snaps it to the data and publishes the layer.
            for (int offset : {StartFrame, LoopStartFrame, LoopEndFrame, LoopModRange}) {
                r[layerPara(layer, offset)].setHiVal(s.frames - 1);
                postprocessParaChange(slot, layerPara(layer, offset));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Queries

void WaveRAM2_c::setLayerGate(AudioGate_c* gate) {
    // Every layer lock gets the same gate.
    for (int i = 0; i < Slots * Layers; ++i)
        layers[static_cast<size_t>(i)].lock.setGate(gate);
}

WaveSample_c* WaveRAM2_c::getSample(int slot, int layer) {
    // A pointer straight into the layer array, or nullptr for an index out of range.
    if (!validSlot(slot) || !validLayer(layer))
        return nullptr;
    return &layerAt(slot, layer);
}

Tool::Disk::Path_c WaveRAM2_c::getSampleFilename(int slot, int layer) {
    Parameter_c* r = row(slot);
    // Reads the Filename parameter rather than the loaded data, so a layer whose load failed still
    // reports its path.
    if (r == nullptr || !validLayer(layer))
        return Tool::Disk::Path_c::EmptyPath;
    return pathOf(r, layer, Filename);
}

// Counts every layer with frames, not only the leading ones.
bool WaveRAM2_c::InsHasSamples(int slot) { return InsSamples(slot, false) > 0; }

bool WaveRAM2_c::InsHasSamples(int slot, Note_c note) const {
    // The note view, as a note start reads it: a host thread may ask while
    // the user-interface thread loads, frees or moves the slot's samples,
    // and the layer records change only under their own locks.
    if (!validSlot(slot) || !views)
        return false;
    constexpr auto relaxed = std::memory_order_relaxed;
    // This acquire pairs with the release stores in publishLayer, so the view of a layer whose bit
    // is set is read as it was published.
    const uint32_t loaded = layersWithData[slot].load(std::memory_order_acquire);
    for (int layer = 0; layer < Layers; ++layer) {
        if ((loaded & (1u << layer)) == 0)
            continue;
        const LayerView& v = views[static_cast<size_t>(slot) * Layers + layer];
        if (note.key < v.zoneLo.load(relaxed) || note.key > v.zoneHi.load(relaxed))
            continue;
        // Velocity 0 matches any range; otherwise both bounds are inclusive, e.g. 64 against
        // 1..127 matches.
        if (note.velocity != 0 && (note.velocity < v.veloLo.load(relaxed) || note.velocity > v.veloHi.load(relaxed)))
            continue;
        return true;
    }
    return false;
}

int WaveRAM2_c::InsSamples(int slot, bool leadingOnly) {
    if (row(slot) == nullptr)
        return 0;
    int count = 0;
    // With leadingOnly, counting stops at the first empty layer: if layers 0, 1 and 3 are loaded,
    // it gives 2, and 3 otherwise.
    for (int layer = 0; layer < Layers; ++layer) {
        if (layerAt(slot, layer).frames > 0)
            ++count;
        else if (leadingOnly)
            break;
    }
    return count;
}

int WaveRAM2_c::getMaxChannels(int slot) {
    // Each maximum here and below runs over layers with frames only; an invalid slot or an empty
    // slot gives 0.
    if (!validSlot(slot))
        return 0;
    int most = 0;
    for (int layer = 0; layer < Layers; ++layer)
        if (layerAt(slot, layer).frames > 0)
            most = std::max<int>(most, layerAt(slot, layer).channels);
    return most;
}

int WaveRAM2_c::getMaxResolution(int slot) {
    if (!validSlot(slot))
        return 0;
    int most = 0;
    for (int layer = 0; layer < Layers; ++layer)
        if (layerAt(slot, layer).frames > 0)
            most = std::max<int>(most, layerAt(slot, layer).bits);
    return most;
}

int WaveRAM2_c::getMaxSampleRate(int slot) {
    if (!validSlot(slot))
        return 0;
    int most = 0;
    for (int layer = 0; layer < Layers; ++layer)
        if (layerAt(slot, layer).frames > 0)
            most = std::max<int>(most, layerAt(slot, layer).sampleRate);
    return most;
}

float WaveRAM2_c::getMaxLength(int slot) {
    if (!validSlot(slot))
        return 0.0f;
    float most = 0.0f;
    for (int layer = 0; layer < Layers; ++layer) {
        const WaveSample_c& s = layerAt(slot, layer);
        // Duration in seconds as frames over rate, e.g. 88200 frames at 44100 Hz give 2; a layer
        // with rate 0 is skipped, so there is no division by zero.
        if (s.frames > 0 && s.sampleRate > 0)
            most = std::max(most, static_cast<float>(s.frames) / static_cast<float>(s.sampleRate));
    }
    return most;
}
