/*
 * Defines two parameter parts: SynGlo_c, whose shared set has one row of engine-wide settings, and
 * SynGloIns_c, whose set has as many rows as its caller asks. Each getParaSetPtr creates the
 * shared set and fills in the definitions only while they are not yet defined, so the first
 * instance to call defines them and later ones find them already there. SynGloIns_c builds its
 * output names once, on first use, keeps them until it is destroyed, and hands them to its Output
 * Selection enumeration.
 */
#include "Source/Synth/SynGlo_c.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Packs four characters into an int with the first in the most significant byte, so
// 'S','Y','G','0' puts 0x53 in the top byte and 0x30 in the lowest. Casting through unsigned char
// stops characters above 0x7F from sign-extending.
constexpr int fourCC(char a, char b, char c, char d) {
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(a)) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(b)) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(c)) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(d)));
}

// Names of the pitch-bend-down choices: "link" and 0 to 24 semitones.
constexpr const char* kBendDownNames =
    "link  0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17  18  19  20  21  22  23  24 ";

} // namespace

// ---------------------------------------------------------------------------
// SynGlo_c

SynGlo_c::SynGlo_c(int outputs, int instruments)
    : outputCount(std::max(outputs, 0)), instrumentCount(std::max(instruments, 0)) {}

// Differs from SynGloIns_c's id only in the last character, which keeps the two parts' ids
// distinct.
int SynGlo_c::getChunkId() { return fourCC('S', 'Y', 'G', '0'); }

// An invalid set, or one an earlier instance has already defined, is left as it is. The second
// argument is ignored, so this set always has exactly one row.
void SynGlo_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    // The top of the range is never below 64: with 8 instruments it is still 0 to 64.
    p[1].createNum("Edit Ins", "", 0.0f, 0, std::max(instrumentCount - 1, 64), 0, 0);
    p[2].createOnOff("Undo/Redo", 0);
    p[3].createNum("Glo Tune", "", 0.0f, 4153, 4662, 1, 4400);
    p[4].createOnOff("CCAssignActive", 0);
    p[5].createOnOff("Saved or Loaded Presets", 0);
    p[6].createNum("CPU Load", "%", 0.0f, 0, 1000, 1, 0);
    p[7].createNum("SRFactor", "", 0.0f, 10, 100, 2, 100);
    p[8].createNum("VelCurve", "", 0.0f, 0, 9, 0, 5);
    p[9].createOnOff("Automatik 1", 0);
    p[10].createNum("keyboard", "", 0.0f, 0, 1000000, 0, 0);
    p[11].createNum("Stereo Outs", "", 0.0f, 0, outputCount, 0, 1);
    p[12].createNum("Mono Outs", "", 0.0f, 0, outputCount, 0, 0);
    // Each names string holds one field of the given width for every value from the low bound to
    // the high bound, as "Pan  LevelTune " holds three five-character names for 0 to 2.
    p[13].createEnu("QD Ins MPD", "", 0, 2, 5, 0, "Pan  LevelTune ");
    p[14].createEnu("", "", 0, 2, 8, 0, "Circular Linear KitVers5");
    p[15].createOnOff("", 0);
    p[16].createNum("Generation Range", "%", 0.0f, 0, 100, 2, 5);
    p[17].createCharPtr("ECS Save Path", false, false, "");
    p[18].createCharPtr("ECS Load Path", false, false, "");
    p[19].createCharPtr("Version string to display", false, false, "");
    p[20].createNum("System Error Code", "", 0.0f, 0, 65535, 0, 0);
    p[21].createOnOff("SynthEdited", 0);
    p[22].createOnOff("Choke", 1);
    p[23].createEnu("Sample Display", "", 0, 1, 4, 0, "Off Norm");
    p[24].createCharPtr("Kit Name Display", true, true, "");
    p[25].createNum("Edit Page", "", 0.0f, 0, 99, 0, 0);
    p[26].createNum("Program", "", 0.0f, 0, 207, 0, 0);  // the host's program of the whole engine
    p[27].createNum("Bank", "", 0.0f, 0, 207, 0, 0);
    p[28].createVolume("Master Vol", -24, 6, 0, true);
    p[29].createCharPtr("Multi Save", false, false, "");
    p[30].createCharPtr("Multi Load", false, false, "");
    p[31].createNum("Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2);
    p[32].createEnu("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kBendDownNames);
    p[33].createEnu("MIDI CC Mode", "", 0, 1, 12, 1, "receive onlyreceive+send");
    p[34].createOnOff("Allow Host to set program", 1);
    // What the editor shows and what a note or a host's program choice
    // selects, not what plays.
    for (int view : {pEditIns, pKeyboard, pSampleDisplay, pEditPage, pProgram})
        p[view].setViewOnly();
    paraSet->spreadPara();
}

// ---------------------------------------------------------------------------
// SynGloIns_c

SynGloIns_c::SynGloIns_c(int programCount, int stereoOutputs, int monoOutputs, int slots)
    : programs(programCount), programSlots(std::max(slots, 0)), stereo(std::max(stereoOutputs, 0)), mono(std::max(monoOutputs, 0)) {}

// outNames is null when the names were never built or their allocation failed, and deleting null
// does nothing.
SynGloIns_c::~SynGloIns_c() { delete[] outNames; }

int SynGloIns_c::getChunkId() { return fourCC('S', 'Y', 'G', '1'); }

// Three characters per output, stereo outputs first, then mono: 2 stereo and 1 mono give
// "S01S02M01" followed by a terminating zero.
const char* SynGloIns_c::getOutSelStr() {
    if (outNames != nullptr)
        return outNames;
    const int outputs = stereo + mono;
    outNames = new (std::nothrow) char[static_cast<size_t>(outputs) * 3 + 1];
    // After a failed allocation an empty string is returned and outNames stays null, so the next
    // call tries again.
    if (outNames == nullptr)
        return "";
    for (int i = 0; i < outputs; ++i) {
        const bool isStereo = i < stereo;
        const int number = (isStereo ? i : i - stereo) + 1;
        char name[8];
        // The number is taken modulo 100 to fit two digits; snprintf writes three characters and a
        // zero into the 8-byte buffer, and only the three characters are copied.
        std::snprintf(name, sizeof name, "%c%02d", isStereo ? 'S' : 'M', number % 100);
        std::memcpy(outNames + 3 * i, name, 3);
    }
    outNames[3 * outputs] = 0;
    return outNames;
}

// The text comes from the owning Synth only when one is set and it supplies text for this set;
// otherwise the part's ordinary display is used.
void SynGloIns_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    if (parameter == pGlobalDisplay && synth != nullptr && synth->globalDisplayTextOf(set, out))
        return;
    Part_c::getDisplay(set, parameter, out);
}

// The same define-once rule as the global part, with `sets` rows; every definition goes on row 0.
void SynGloIns_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    createParaSet(shared, sets, ParameterCount);
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    const int lastOutput = std::max(stereo + mono - 1, 0);
    Parameter_c* p = paraSet->getParaPtr(0);
    p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    // The program range always reaches at least 207, matching the Bank range, whatever the slot
    // count.
    p[1].createNum("Program", "", 0.0f, 0, std::max(programSlots - 1, 207), 0, 0);
    p[2].createOnOff("Accept Program Change", 1);
    p[3].createNum("unused ", "", 0.0f, 0, lastOutput, 0, 0);
    p[4].createOnOff("Mute", 0);
    p[5].createOnOff("Solo", 0);
    p[6].createNum("NotesOn", "", 0.0f, 0, 8, 0, 0);
    p[6].setStoredAsDefault();
    static const char* const kChokeShort[] = {"0  X  P  N  1  2  3  4  5xx6xx7xx8xx9xx", nullptr};
    // Thirteen three-character names for 0 to 12; the short list has the same number of fields.
    p[7].createEnu("Choke", "", 0, 12, 3, 0, " - me prvnxt 1  2  3  4  5  6  7  8  9 ", kChokeShort);
    p[8].createChannel("InsChIdx", 0, 16, 16);
    p[9].createNum("", "", 0.0f, -99999999, 99999999, 0, 0);
    p[10].createOnOff("Edited", 0);
    p[11].createOnOff("Legato", 0);
    p[12].createNum("Pitch Bend Up Amount", "semitones", 0.0f, 0, 24, 0, 2);
    p[13].createCharPtr("Unused", false, false, "");
    p[14].createCharPtr("Preset Load Path", false, false, "");
    p[15].createCharPtr("Preset Save Path", false, false, "");
    p[16].createCharPtr("Global Display", false, false, "");
    p[17].createNote("Trigger", 0, 127, 0, 36);
    p[18].createNum("Bank", "", 0.0f, 0, 207, 0, 0);
    p[19].createNote("Note Lo", 0, 127, 0, 0);
    // The upper key bound carries the lower bound's name.
    p[20].createNote("Note Lo", 0, 127, 0, 127);
    p[21].createNum("Velo Lo", "", 0.0f, 1, 127, 0, 1);
    p[22].createNum("Velo Hi", "", 0.0f, 1, 127, 0, 127);
    p[23].createNum("Note Fade", "", 0.0f, -24, 24, 0, 0);
    p[24].createNum("Velo Fade", "", 0.0f, -127, 127, 0, 0);
    p[25].createEnu("Pitch Bend Down Amount", "semitones", -1, 24, 4, -1, kBendDownNames);
    p[26].createOnOff("Receive ModWheel", 1);
    p[27].createOnOff("Receive Pitchwheel", 1);
    p[28].createOnOff("Receive AT/Pressure", 1);
    p[29].createOnOff("Receive SustainPed", 1);
    p[30].createVolume("Master Vol", -24, 6, 0, true);
    // The three-character fields from getOutSelStr match the width of 3 given here, one field per
    // output from 0 to lastOutput.
    p[31].createEnu("Output Selection", "", 0, lastOutput, 3, 0, getOutSelStr());
    p[32].createNum("MIDI Mod Wheel", "", 0.0f, 0, 127, 0, 0);
    p[33].createOnOff("Usage Velocity", 0);
    p[34].createOnOff("Usage ModWheel", 0);
    p[35].createOnOff("Usage PitWheel", 0);
    p[36].createOnOff("Usage AT/Pressure", 0);
    // The entry whose value the instrument's global display shows (as
    // Synth keeps it: the id in the high half, the parameter in the low
    // half), -1 for none: a state read shows the same value, followed as it
    // plays. Readers of the older blocks, which end before it, ignore it.
    p[pGlobalDisplayEntry].createNum("Global Display Entry", "", 0.0f, -1, INT_MAX, 0, -1);
    // What the editor shows, not what plays.
    for (int view : {pEdited, pGlobalDisplay, pGlobalDisplayEntry})
        p[view].setViewOnly();
    paraSet->spreadPara();
}
