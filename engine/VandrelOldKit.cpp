// Old kits and pad order: an applied "ZE4" kit, whose pads 0..17 may hold
// layers on other keys than their own, is spread over the 48 pads of the
// current layout, one note a pad; every loaded kit is then put in the
// order of the user's pad map by exchanging whole pads.
// User-interface thread only.
#include "engine/Vandrel_c.h"

#include <new>
#include <vector>

namespace {

constexpr const char* OldKitExtension = "ZE4";
constexpr const char* ImportTitle = "Kelvara QDV Drum Kit import";
constexpr const char* UnmappedText = "Some drum sounds could not be mapped to a pad!";
constexpr const char* CompressorLabel = "Compressor";
constexpr int SamplerGenerator = 0;
// The pads of an old kit.
constexpr int OldPads = 18;
constexpr int NoNote = -1;
// Free notes for the pads without one are searched from 36 + pad up.
constexpr int FirstFreeNote = 36;
constexpr int Notes = 128;
using W = WaveRAM2_c;

bool holdsData(WaveSample_c* s) { return s != nullptr && s->frames > 0; }

// A copy of an instrument's program chunk; empty when it has none.
bool copyProgram(Synth& engine, int instrument, std::vector<uint8_t>& out) {
    void* chunk = nullptr;
    const int size = engine.getChunkPreset(instrument, &chunk);
    out.clear();
    if (size <= 0 || chunk == nullptr)
        return true;
    try {
        const auto* bytes = static_cast<const uint8_t*>(chunk);
        out.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

bool Vandrel_c::isOldKit(const Tool::Disk::Path_c& path) {
    return !path.empty() && path.getExt().compare(OldKitExtension, false) == 0;
}

bool Vandrel_c::isOldKit() {
    Kel::String_c name;
    kitSet.getParaString(0, KitGlo_c::pKitName, &name);
    return !name.empty();
}

int Vandrel_c::padNote(int pad) {
    if (isOldKit() && insSet.getParaVal(pad, VandrelGloIns_c::pGen0Type) == SamplerGenerator)
        return sampleMemory.getParaVal(pad, W::layerPara(0, W::ZoneHi));
    return synGloIns.getParaVal(pad, SynGloIns_c::pTrigger);
}

// ---------------------------------------------------------------------------
// Converting an old kit

void Vandrel_c::convertV4Kit() {
    unmappedWarned = false;
    int notes[Pads];
    for (int p = 0; p < Pads; ++p)
        notes[p] = p < OldPads ? padNote(p) : NoNote;

    for (int p = 0; p < OldPads; ++p) {
        if (insSet.getParaVal(p, VandrelGloIns_c::pGen0Type) != SamplerGenerator)
            continue;
        for (int n = 0; n < W::Layers; ++n) {
            if (!holdsData(sampleMemory.getSample(p, n)))
                continue;
            const int z = sampleMemory.getParaVal(p, W::layerPara(n, W::ZoneHi));
            if (z != notes[p])
                cV4K_findNewHome(notes, p, n, z);
        }
    }

    // Pads still without a note get the first note from 36 + pad up that no
    // other pad holds, going round within 0..127 (48 pads always leave one).
    for (int i = 0; i < Pads; ++i) {
        if (notes[i] != NoNote)
            continue;
        for (int step = 0; step < Notes; ++step) {
            const int candidate = (FirstFreeNote + i + step) % Notes;
            bool used = false;
            for (int j = 0; j < Pads && !used; ++j)
                used = j != i && notes[j] == candidate;
            if (!used) {
                notes[i] = candidate;
                break;
            }
        }
    }
    for (int p = 0; p < Pads; ++p)
        synGloIns.setParaVal(p, SynGloIns_c::pTrigger, notes[p]);

    Tool::Disk::Path_c kitPath;
    getParaPath(VandrelId::KitPath, &kitPath);
    kitSet.setParaString(0, KitGlo_c::pKitName, kitPath.getLeaf().getExtStripped());

    for (int p = 0; p < Pads; ++p) {
        insSet.setParaVal(p, VandrelGloIns_c::effOn(0), insSet.getParaVal(p, VandrelGloIns_c::pCompressorOnOff));
        insSet.setParaCharPtr(p, VandrelGloIns_c::effType(0), CompressorLabel);
    }
    // The directory's callbacks (the group volumes, the edited pad's
    // automatic velocity zones) read none of the values these follow-ups
    // move: they run once, after the last pad.
    holdDirectoryCallbacks();
    for (int p = 0; p < Pads; ++p)
        postprocessParaChange(p, nullptr, -1);
    releaseDirectoryCallbacks();
}

void Vandrel_c::cV4K_findNewHome(int* notes, int pad, int layer, int note) {
    int free = NoNote, same = NoNote;
    for (int i = 0; i < Pads; ++i) {
        if (free == NoNote && notes[i] == NoNote)
            free = i;
        if (same == NoNote && notes[i] == note)
            same = i;
    }
    bool placed = false;
    if (same != NoNote)
        placed = cV4K_addSampleToPad(pad, layer, same, note);
    if (!placed && free != NoNote) {
        placed = cV4K_addSampleToPad(pad, layer, free, note);
        if (placed) {
            notes[free] = note;
            Kel::String_c name;
            insSet.getParaString(pad, VandrelGloIns_c::pPrgName, &name);
            insSet.setParaString(free, VandrelGloIns_c::pPrgName, name);
        }
    }
    if (!placed && !unmappedWarned) {
        tellUserSafe(ImportTitle, UnmappedText);
        unmappedWarned = true;
    }
}

bool Vandrel_c::cV4K_addSampleToPad(int sourcePad, int sourceLayer, int destinationPad, int note) {
    Tool::Disk::Path_c file;
    sampleMemory.getParaPath(sourcePad, W::layerPara(sourceLayer, W::Filename), &file);
    if (file.empty())
        return false;
    for (int n = 0; n < W::Layers; ++n) {
        if (holdsData(sampleMemory.getSample(destinationPad, n)))
            continue;
        // The first free layer decides: a file that does not load here
        // would not load on the next one either.
        if (!sampleMemory.setSample(destinationPad, n, file))
            return false;
        sampleMemory.setParaVal(destinationPad, W::layerPara(n, W::ZoneHi), note);
        sampleMemory.setParaVal(destinationPad, W::layerPara(n, W::ZoneLo), note);
        synGloIns.setParaVal(destinationPad, SynGloIns_c::pTrigger, note);
        sampleMemory.setParaPath(sourcePad, W::layerPara(sourceLayer, W::Filename), Tool::Disk::Path_c());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Pad-map order

void Vandrel_c::remapPads(bool) {
    const int edited = getEditIns();
    if (!padMapper.shouldMap())
        return;
    padMapper.start();
    for (int p = 0; p < Pads; ++p)
        padMapper.KitIs1(p, padNote(p));
    for (int p = 0; p < Pads; ++p)
        padMapper.KitIs2(p, padNote(p));
    for (int p = 0; p < Pads; ++p) {
        const int s = padMapper.getSourcePadIdx(p);
        if (s >= 0 && s < Pads && s != p) {
            exchangePads(p, s, true);
            padMapper.exchange(p, s);
        }
    }
    setEditIns(edited);
}

void Vandrel_c::exchangePads(int a, int b, bool) {
    if (a < 0 || a >= Pads || b < 0 || b >= Pads)
        return;
    std::vector<uint8_t> programA, programB;
    Synth::setEditIns(a);
    if (!copyProgram(*this, a, programA))
        return;
    Synth::setEditIns(b);
    if (!copyProgram(*this, b, programB))
        return;

    const int triggerA = synGloIns.getParaVal(a, SynGloIns_c::pTrigger);
    synGloIns.setParaVal(a, SynGloIns_c::pTrigger, synGloIns.getParaVal(b, SynGloIns_c::pTrigger));
    synGloIns.setParaVal(b, SynGloIns_c::pTrigger, triggerA);

    auto load = [&](int instrument, const std::vector<uint8_t>& program) {
        Synth::setEditIns(instrument);
        const int slot = getCurPrgIdx(instrument);
        if (!program.empty())
            setChunkPreset(slot, program.data(), static_cast<int>(program.size()), nullptr);
        else
            initPresetUni(slot, ModuleRegistry_c::PerInstrument);
    };
    load(b, programA);
    load(a, programB);
}
