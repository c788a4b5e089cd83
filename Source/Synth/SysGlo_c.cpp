/*
 * Keeps the engine's process-wide preferences as a one-row parameter set, stored and read back
 * through PrefChunk under a key made of a prefix and a suffix. SysGloBase_c holds the shared
 * logic. recall loads the whole row, and recallChanges copies the stored values into the live row
 * one parameter at a time and reports which ones moved. On a change, postprocessParaChange either
 * hands the store to the editor through a held command, or it loads the stored row once while
 * keeping the new value and then stores just that parameter. SysGlo_c defines the twenty
 * parameters and derives the library path from the default preset path.
 */
#include "Source/Synth/SysGlo_c.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/PrefChunk.h"
#include "Source/Synth/Synth.h"
#include "base/Path_c.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// SysGloBase_c

SysGloBase_c::SysGloBase_c(const char* prefix, const char* suffix)
    : key(Kel::String_c(prefix ? prefix : "") + (suffix ? suffix : "")) {}

// recalled only ever turns true here, so a failed read after an earlier success still returns
// true.
bool SysGloBase_c::recall() {
    if (paraSet == nullptr)
        return false;
    if (PrefChunk::recall(*paraSet, key))
        recalled = true;
    return recalled;
}

namespace {

// The two parameters hold the same value (and text, for the kinds that
// hold one).
bool sameValue(const Parameter_c& a, const Parameter_c& b) {
    // Value and type are compared first, so kinds not listed below are equal once those two match.
    if (a.getVal() != b.getVal() || a.getType() != b.getType())
        return false;
    switch (a.getType()) {
    case ParaType_t::CharPtr: return std::strcmp(a.getCharPtr(), b.getCharPtr()) == 0;
    case ParaType_t::String: {
        Kel::String_c first, second;
        a.getString(first);
        b.getString(second);
        return first == second;
    }
    case ParaType_t::FloatArray: {
        if (a.getFloatCount() != b.getFloatCount())
            return false;
        for (int k = 0; k < a.getFloatCount(); ++k)
            if (a.getFloatArray(k) != b.getFloatArray(k))
                return false;
        return true;
    }
    default: return true;
    }
}

} // namespace

// The stored row is read into readRow, not into the live set, so each difference can be copied in
// on its own. taken lists the indexes copied, in ascending order. True means a stored row was
// found, even if nothing differed.
bool SysGloBase_c::recallChanges(std::vector<int>& taken) {
    taken.clear();
    if (paraSet == nullptr || !PrefChunk::recallCopy(*paraSet, readRow, key))
        return false;
    recalled = true;
    Parameter_c* row = paraSet->getParaPtr(0);
    const Parameter_c* stored = readRow->getParaPtr(0);
    if (row == nullptr || stored == nullptr)
        return true;
    for (int p = 0; p < paraSet->getParameterCount(); ++p)
        if (followsStored(p) && !sameValue(row[p], stored[p])) {
            // A number through its value alone: the audio thread may read
            // the parameter meanwhile (the options of note handling).
            const ParaType_t type = stored[p].getType();
            if (type == ParaType_t::CharPtr || type == ParaType_t::String || type == ParaType_t::FloatArray)
                row[p].copyFrom(stored[p]);
            else
                row[p].setVal(stored[p].getVal());
            taken.push_back(p);
        }
    return true;
}

bool SysGloBase_c::followsStored(int) const { return true; }

bool SysGloBase_c::store() {
    if (paraSet == nullptr)
        return false;
    const bool stored = PrefChunk::store(*paraSet, key, storingDefaults);
    // The stored row is now this one: later changes need not read it back.
    if (stored)
        recalled = true;
    return stored;
}

bool SysGloBase_c::storeParameters(std::initializer_list<int> parameters) {
    if (paraSet == nullptr)
        return false;
    const bool stored = PrefChunk::storeParameters(*paraSet, storedRow, key, parameters, storingDefaults);
    if (stored)
        recalled = true;
    return stored;
}

// An index outside the row falls back to storing the whole row: parameter -1 stores all twenty.
bool SysGloBase_c::storeChange(int parameter) {
    if (paraSet == nullptr || parameter < 0 || parameter >= paraSet->getParameterCount())
        return store();
    return storeParameters({parameter});
}

// Before anything has been read, the first change loads the stored row and then puts back the
// value just set. The user's change therefore wins over the stored one, and the other parameters
// take their stored values before the single-parameter store.
void SysGloBase_c::recallKeeping(int parameter) {
    if (recalled || paraSet == nullptr || parameter < 0 || parameter >= paraSet->getParameterCount())
        return;
    Parameter_c* changed = paraSet->getPara(0, parameter);
    Parameter_c kept;
    kept.copyFrom(*changed);
    recall();
    changed->copyFrom(kept);
}

// This applies only on the audio thread when it is not the follow-up thread. The part's own
// postprocess runs now, and the recall and store wait for the held record, which carries this
// object's address.
bool SysGloBase_c::handStoreToEditor(int set, int parameter) {
    if (synth == nullptr || !synth->handFollowUpToEditor())
        return false;
    Part_c::postprocessParaChange(set, parameter);
    synth->holdCmdtoGUI(ToEditor::FollowUp, set, parameter, reinterpret_cast<uint64_t>(this),
                        ToEditor::FollowUpOfSystemPart, HD_Append);
    return true;
}

// This is the store half that was handed over, in the same order as an unhanded change.
void SysGloBase_c::storeHandedOver(int parameter) {
    recallKeeping(parameter);
    storeChange(parameter);
}

void SysGloBase_c::postprocessParaChange(int set, int parameter) {
    if (handStoreToEditor(set, parameter))
        return;
    recallKeeping(parameter);
    Part_c::postprocessParaChange(set, parameter);
    storeChange(parameter);
}

// ---------------------------------------------------------------------------
// SysGlo_c

SysGlo_c::SysGlo_c(const char* prefix) : SysGloBase_c(prefix, "SysGlo") {}

// Four characters are packed with the first in the highest byte.
int SysGlo_c::getChunkId() { return ('S' << 24) | ('Y' << 16) | ('P' << 8) | 'S'; }

// The definitions are written once: a set that is invalid or already defined is left alone.
void SysGlo_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    // Indexes 1, 9 and 13 are unused and keep their place in the block.
    p[1].createNum("", "", 0.0f, 0, 0, 0, 0);
    // Each choice string splits into slots as wide as the fifth argument: "Circular Linear " is
    // two 8-character slots, and "S M L " is three 2-character ones.
    p[2].createEnu("Cir/Lin Knob Movement", "", 0, 1, 8, 1, "Circular Linear ");
    p[3].createOnOff("NoteDisplayType", 0);
    p[4].createOnOff("Pad Velocity", 1);
    p[5].createEnu("PanMode", "", 0, 1, 5, 1, "EqVolEqPow");
    p[6].createOnOff("Jump To Save Dir", 1);
    p[7].createEnu("Font Color", "", 0, 2, 8, 0, "Red     LightRedWhite   ");
    p[8].createCharPtr("Default Preset Path", true, true, "");
    p[9].createNum("", "", 0.0f, 0, 0, 0, 0);
    p[10].createNum("unused", "", 0.0f, 0, 9, 0, 0);
    p[11].createCharPtr("Data Path", true, true, "");
    p[12].createCharPtr("Version string to display", false, false, "");
    p[13].createNum("", "", 0.0f, 0, 0, 0, 0);
    p[14].createOnOff("EditIns follows Morp", 0);
    p[15].createOnOff("ECS follows EditIns", 0);
    p[16].createString("Default Library Path", true, true);
    p[17].createOnOff("Advance on Bank Select", 1);
    p[18].createOnOff("Close on Preset Select", 1);
    p[19].createEnu("GUI Resolution", "", 0, 2, 2, 0, "S M L ");
    paraSet->spreadPara();
}

bool SysGlo_c::recall() {
    SysGloBase_c::recall();
    setLibPath();
    return recalled;
}

// A newly taken preset path derives the library path again.
bool SysGlo_c::recallChanges(std::vector<int>& taken) {
    const bool found = SysGloBase_c::recallChanges(taken);
    if (std::find(taken.begin(), taken.end(), int(pDefaultPresetPath)) != taken.end())
        setLibPath();
    return found;
}

// Neither is copied from the stored row: the library path follows from the preset path.
bool SysGlo_c::followsStored(int parameter) const {
    return parameter != pVersionString && parameter != pDefaultLibraryPath;
}

// The library path is set two levels above the preset path, so /a/b/c gives /a. Nothing changes
// before a recall, and an empty preset path leaves it as it is.
void SysGlo_c::setLibPath() {
    if (!recalled || paraSet == nullptr)
        return;
    Tool::Disk::Path_c preset;
    paraSet->getParaPath(0, pDefaultPresetPath, &preset);
    if (preset.empty())
        return;
    paraSet->setParaPath(0, pDefaultLibraryPath, preset.getParent().getParent());
}

void SysGlo_c::postprocessParaChange(int set, int parameter) {
    if (handStoreToEditor(set, parameter))
        return;
    recallKeeping(parameter);
    if (parameter == pDefaultPresetPath) {
        // On a fresh machine the row is stored first, so that the library
        // path follows from this very change.
        if (!recalled)
            store();
        setLibPath();
    }
    SysGloBase_c::postprocessParaChange(set, parameter);
}

// The derived library path is stored together with the preset path it came from.
bool SysGlo_c::storeChange(int parameter) {
    if (parameter == pDefaultPresetPath)
        return storeParameters({pDefaultPresetPath, pDefaultLibraryPath});
    return SysGloBase_c::storeChange(parameter);
}

uint32_t SysGlo_c::getFontColor() {
    // Any value other than 1 or 2 falls back to the default colour.
    switch (getParaVal(0, pFontColor)) {
    case 1: return 0xFF8080FFu;   // light red
    case 2: return 0xFFFFFFFFu;   // white
    default: return 0xFF0000FFu;  // red
    }
}
