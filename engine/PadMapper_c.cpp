// The machine-wide pad maps and the steps that place a loaded kit's pads
// by the active map.
#include "engine/PadMapper_c.h"

#include "engine/FourCC.h"

#include <algorithm>

namespace {

// Indexed by map number: entry m names the parameter userMapName(m), and PadTriggerNames[m] names
// every pad's trigger parameter in map m.
const char* const UserMapNames[PadMapper_c::Maps] = {"User Map 0 Name", "User Map 1 Name", "User Map 2 Name",
                                                     "User Map 3 Name"};
// The digit names the map.
const char* const PadTriggerNames[PadMapper_c::Maps] = {"Pad Trigger Assigned 0", "Pad Trigger Assigned 1",
                                                        "Pad Trigger Assigned 2", "Pad Trigger Assigned 3"};
// Triggers are clamped to 0..127 before they go into the int8_t working arrays, so the narrowing
// casts there keep the value.
constexpr int HighestNote = 127;

// Triggers are notes; the working arrays hold them as small integers.
int clampNote(int note) { return std::clamp(note, 0, HighestNote); }

} // namespace

PadMapper_c::PadMapper_c(Part_c* part, int parameter, const char* prefix)
    : SysGloBase_c(prefix, KeySuffix), triggerPart(part), triggerParameter(parameter) {
    // The working arrays are int8_t std::array members with no initialiser, so they hold None only
    // once start() has run.
    start();
}

int PadMapper_c::getChunkId() { return Vandrel::fourCC("SYPP"); }

void PadMapper_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[pActiveMap].createNum("Active Map", "", 0.0f, NoMap, Maps - 1, 0, NoMap);
    for (int map = 0; map < Maps; ++map)
        p[userMapName(map)].createCharPtr(UserMapNames[map], false, false, "");
    p[pUnnamed6].createNum("", "", 0.0f, -1, 0, 0, -1);
    p[pUnnamed7].createNum("", "", 0.0f, -1, 0, 0, -1);
    // Pad trigger parameters sit at 8 + 4 pad + map, e.g. pad 47 in map 3 is 8 + 188 + 3 = 199,
    // the last of the 200; every map starts with pad p on 35 + p.
    for (int pad = 0; pad < Pads; ++pad)
        for (int map = 0; map < Maps; ++map)
            p[padTrigger(pad, map)].createNote(PadTriggerNames[map], 0, HighestNote, 0, LowestTrigger + pad);
    paraSet->spreadPara();
}

bool PadMapper_c::recall() {
    const bool found = SysGloBase_c::recall();
    // Runs whether or not a chunk was found, so default maps pass through the same repair.
    checkConsistency();
    return found;
}

// ---------------------------------------------------------------------------
// Maps

int PadMapper_c::activeMap() {
    const int map = paraSet != nullptr ? paraSet->getParaVal(0, pActiveMap) : NoMap;
    // A stored value outside 0..3, or no set at all, counts as no map.
    return map >= 0 && map < Maps ? map : NoMap;
}

bool PadMapper_c::shouldMap() { return activeMap() != NoMap; }

int PadMapper_c::getMapTrigger(int position) {
    // Formed only for a real map: with no map the parameter index would
    // name another pad's entry.
    const int map = activeMap();
    if (map == NoMap || !validPad(position))
        return None;
    return paraSet->getParaVal(0, padTrigger(position, map));
}

int PadMapper_c::findMapPosition(int trigger) {
    // Returned early because without a map getMapTrigger gives None for every position, and a
    // trigger of None would then match position 0.
    if (!shouldMap())
        return None;
    for (int p = 0; p < Pads; ++p)
        if (getMapTrigger(p) == trigger)
            return p;
    return None;
}

bool PadMapper_c::isTriggerInKit(int note) {
    // Without a trigger part no note counts as played, so getPadIdx's last search accepts any
    // unclaimed position.
    if (triggerPart == nullptr)
        return false;
    for (int pad = 0; pad < Pads; ++pad)
        if (triggerPart->getParaVal(pad, triggerParameter) == note)
            return true;
    return false;
}

int PadMapper_c::findUnusedTrigger(const NoteTable_t& used) {
    for (int note = HighestTrigger; note >= LowestTrigger; --note)
        if (!used[static_cast<size_t>(note)])
            return note;
    return HighestTrigger;
}

void PadMapper_c::checkConsistency() {
    if (paraSet == nullptr || !paraSet->isValid())
        return;
    for (int map = 0; map < Maps; ++map) {
        // Each map gets a fresh table, since triggers need only be distinct within one map.
        NoteTable_t used{};
        for (int pad = 0; pad < Pads; ++pad) {
            const int index = padTrigger(pad, map);
            int t = std::clamp(paraSet->getParaVal(0, index), LowestTrigger, HighestTrigger);
            // When pad k is reached only k < 48 notes are marked, so one of 35..82 is still free
            // and the fallback 82 is never returned here; e.g. pads 0 and 1 both on 40 leave pad 1
            // on 82 when 82 is unmarked.
            if (used[static_cast<size_t>(t)])
                t = findUnusedTrigger(used);
            // Straight into the set: a repair is no change of the user's
            // and is not stored (every recall makes it again).
            paraSet->setParaVal(0, index, t);
            used[static_cast<size_t>(t)] = true;
        }
    }
}

// ---------------------------------------------------------------------------
// One rearranging run

void PadMapper_c::start() {
    claimed.fill(None);
    sourcePad.fill(None);
    sourceTrigger.fill(None);
}

int PadMapper_c::getPadIdx(int pad, int trigger) {
    trigger = clampNote(trigger);
    int position = None;
    if (!shouldMap()) {
        position = validPad(pad) ? pad : None;
    } else {
        position = findMapPosition(trigger);
        // A second kit pad with the same trigger joins the position the first one claimed.
        for (int p = 0; position == None && p < Pads; ++p)
            if (claimed[static_cast<size_t>(p)] == trigger)
                position = p;
        // Only positions whose map trigger no kit pad plays are given away, so a kit pad that does
        // map still finds its own position free.
        for (int p = 0; position == None && p < Pads; ++p)
            if (claimed[static_cast<size_t>(p)] == None && !isTriggerInKit(getMapTrigger(p)))
                position = p;
    }
    if (position != None)
        claimed[static_cast<size_t>(position)] = static_cast<int8_t>(trigger);
    return position;
}

int PadMapper_c::getNewTrigger(int pad, int trigger) {
    if (!shouldMap() || !validPad(pad))
        return trigger;
    const int c = claimed[static_cast<size_t>(pad)];
    // E.g. a kit pad on note 90, which no map position holds, lands on a free position and keeps
    // 90 through its claim; an unclaimed position takes its map trigger.
    return c != None ? c : getMapTrigger(pad);
}

bool PadMapper_c::takeIfFree(int position, int pad, int trigger) {
    // The first pad to reach a position keeps it; a None position from findMapPosition fails
    // validPad.
    if (!validPad(position) || sourcePad[static_cast<size_t>(position)] != None)
        return false;
    sourcePad[static_cast<size_t>(position)] = static_cast<int8_t>(pad);
    sourceTrigger[static_cast<size_t>(position)] = static_cast<int8_t>(trigger);
    return true;
}

void PadMapper_c::KitIs1(int pad, int trigger) {
    if (!validPad(pad))
        return;
    trigger = clampNote(trigger);
    const int position = findMapPosition(trigger);
    // A trigger missing from the map, or no active map, falls back to the pad's own position.
    takeIfFree(position != None ? position : pad, pad, trigger);
}

void PadMapper_c::KitIs2(int pad, int trigger) {
    if (!validPad(pad))
        return;
    trigger = clampNote(trigger);
    int meant = findMapPosition(trigger);
    if (meant == None)
        meant = pad;
    // meant is found as in KitIs1, where a pad is only ever placed at that position, so a pad not
    // there holds none yet.
    if (sourcePad[static_cast<size_t>(meant)] == pad)
        return;
    // Positions are tried from 0 up; when all are taken the pad gets none.
    for (int p = 0; p < Pads; ++p)
        if (takeIfFree(p, pad, trigger))
            return;
}

int PadMapper_c::getSourcePadIdx(int position) {
    return validPad(position) ? sourcePad[static_cast<size_t>(position)] : None;
}

void PadMapper_c::exchange(int a, int b) {
    // An empty position must never pass for a pad.
    if (!validPad(a) || !validPad(b))
        return;
    int atA = None;
    int atB = None;
    for (int p = 0; p < Pads; ++p) {
        if (sourcePad[static_cast<size_t>(p)] == a)
            atA = p;
        if (sourcePad[static_cast<size_t>(p)] == b)
            atB = p;
    }
    if (atA == None || atB == None)
        return;
    // E.g. position 5 from pad 2 and position 9 from pad 7: exchange(2, 7) makes position 5 come
    // from pad 7 and position 9 from pad 2.
    std::swap(sourcePad[static_cast<size_t>(atA)], sourcePad[static_cast<size_t>(atB)]);
}
