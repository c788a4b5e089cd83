// Foreign kits: the LM4 and Battery kit files read whole and checked before
// the kit is cleared, the reset of exactly what a kit load owns, and the
// directory writes with their follow-up that the importers make.
// User-interface thread only.
#include "base/ScopeExit.h"
#include "engine/ForeignKitText.h"
#include "engine/InterBattery_c.h"
#include "engine/LM4Interpret_c.h"
#include "engine/Vandrel_c.h"

#include <algorithm>

namespace {

constexpr const char* KitLoadErrorTitle = "Kelvara QDV Error loading kit";
constexpr const char* KitReadErrorText = "This file is no kit the instrument can read:\n";

} // namespace

// ---------------------------------------------------------------------------
// Writes through the directory

void Vandrel_c::setEntryValue(int id, int value) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(id, &part, &parameter, &set))
        return;
    part->setParaVal(set, parameter, value);
    // The follow-up an edit of the entry runs: cache, engine, redraw, and
    // the entry's own step.
    setStringParaPost(id, id, part, parameter, set);
    if (const EPAS_c* entry = getEPASTable().getValidEntry(id))
        if (EPASCallback_t callback = entry->getCallback())
            (this->*callback)(id, part, parameter);
}

void Vandrel_c::setEntryNormalised(int id, int instrument, float value) {
    // The block of the index names the instrument of an entry that stands
    // for the edited one.
    setParameterIntern(std::clamp(instrument, 0, Instruments - 1) * getIdStride() + id, std::clamp(value, 0.0f, 1.0f));
}

void Vandrel_c::setLayerValue(int instrument, int layer, int field, int value) {
    const int parameter = WaveRAM2_c::layerPara(layer, field);
    if (parameter < 0 || instrument < 0 || instrument >= Instruments)
        return;
    sampleMemory.setParaVal(instrument, parameter, value);
    postprocessParaChange(instrument, &sampleMemory, parameter);
}

// ---------------------------------------------------------------------------
// The two importers

void Vandrel_c::impBatteryAll(const Tool::Disk::Path_c& path, std::string text) {
    InterBattery_c battery(this);
    battery.setPatchPath(path);
    battery.interpretText(std::move(text));
    updateEditor();
    updateHostDisplay();
}

void Vandrel_c::impLMAll(const Tool::Disk::Path_c&, const std::string& text) {
    LM4Interpret_c lm4(this);
    lm4.interpretText(text);
    remapPads(true);
    setGlobalDisplayTo(VandrelId::padStrip(0, VandrelId::PadLevelRow));
    updateEditor();
    updateHostDisplay();
}

void Vandrel_c::resetForForeignKit() {
    resetKitInstruments();
    for (int unit = FirstKitSendUnit; unit < FirstKitSendUnit + SendsPerGroup; ++unit) {
        initPresetUni(unit, ModuleRegistry_c::PerSendUnit);
        handlePrgChangedFxs(unit);
    }
    if (const Parameter_c* volume = engineSet.getParaPtr(0, VandrelGlo_c::pKitVolume))
        setEntryValue(VandrelId::KitVolume, volume->getDefValue());
}

int Vandrel_c::importForeignKit(const Tool::Disk::Path_c& path, bool battery) {
    // Read whole and checked first: a file that is not taken costs nothing.
    std::string text;
    const bool taken = ForeignKit::readWhole(path, text) &&
                       (battery ? InterBattery_c::looksLikePatch(text) : LM4Interpret_c::looksLikeKit(text));
    if (!taken) {
        tellUserSafe(KitLoadErrorTitle, (Kel::String_c(KitReadErrorText) + path.c_str()).c_str());
        return 0;
    }
    clearKit();
    {
        // Down again however the import ends, one that runs out of memory
        // included: a kit load left marked would never map its notes again.
        const FlagRaised_c loading(flags.kitLoading);
        resetForForeignKit();
        if (battery)
            impBatteryAll(path, std::move(text));
        else
            impLMAll(path, text);
    }
    if (!flags.libraryScan)
        sampleMemory.setFlagAskForMissing(true);
    mapGM();
    return 1;
}
