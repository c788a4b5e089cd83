// The drum engine's parameter directory: the 5576 ids behind every editor
// control, controller assignment and group edit, filled once when the
// engine opens, their link lists, and the settings the framework resolves
// them with (layer selectors, special ids, global displays).
//
// Each id names a part, a parameter index of that part's set and an
// instrument code: -1 the edited instrument; i below 1000 instrument i,
// which a write through a control makes the edited one; 1000 + i
// instrument i without that. The sound modules of the pad pages are named
// by voice 0's and instrument channel 0's parts: their sets hold one row
// per instrument. Parameter indexes in the tables below are those of each
// module's own set; the row names say which value they are.

#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// Instrument codes.
constexpr int Edited = -1;
// Instrument code NoSelect + i addresses instrument i without making it the edited one; each pad's
// mute row and every send unit row use it.
constexpr int NoSelect = 1000;        // + instrument: addressed without selecting it
// Instrument 0 addressed without selecting it: the code of every engine-wide row and the default
// code of Row_t.
constexpr int EngineWide = NoSelect;  // instrument 0 of an engine-wide part

// Group edits.
constexpr int GroupNone = -1;
// The values 0 and 1 are also used as loop bounds and as id offsets: setEPASsFx's insert ids add
// 3·n·g.
constexpr int GroupPads = 0;
constexpr int GroupSlices = 1;

// Layer selectors: the page of six layers ("Vel Zone"), the layer of the
// sample display ("SD Sample"), the page of four modulation slots
// ("Matrix Screen"), the active user pad map ("Active Map").
constexpr int SelVelZone = 1;
constexpr int SelSDSample = 2;
constexpr int SelMatrix = 3;
constexpr int SelPadMap = 4;
constexpr int LayersPerPage = 6;
// Integer division: layers past the last full page of six have no Vel Zone page.
constexpr int VelZonePages = WaveRAM2_c::Layers / LayersPerPage;
constexpr int SlotsPerMatrixPage = 4;
// Integer division: modulation rows past the last full page of four have no Matrix Screen page.
constexpr int MatrixPages = VandrelGloIns_c::ModRows / SlotsPerMatrixPage;

// Hidden ids that address something are named "-".
constexpr const char* Hidden = "-";
// snprintf cuts any formatted name longer than 63 bytes.
constexpr int NameBytes = 64;

// One directory row; what a row does not say is off, none or -1.
struct Row_t {
    // The layer rows and the loops' display sets keep this empty name.
    const char* name = "";
    Part_c* part = nullptr;
    int parameter = -1;
    // A row is engine-wide unless it names another instrument code.
    int code = EngineWide;
    int selector = 0;
    bool display = false;
    bool readOnly = false;
    int group = GroupNone;
    EPASCallback_t callback = nullptr;
};

// Fills the entry at the running position with the row and advances the
// position. A row without a part is an empty id.
void put(EPASTable_c& table, int& next, const Row_t& row) {
    // When the table gives no entry for a position, the row is skipped but the position still
    // advances, so later rows keep their ids.
    if (EPAS_c* entry = table.getEntry(next))
        entry->set(next, row.name, row.display, row.code, row.selector, row.part,
                   row.part != nullptr ? row.parameter : -1, row.readOnly, row.group, row.callback);
    ++next;
}

// A zero or negative count puts nothing, so padding up to a fixed id that has already been reached
// adds no rows.
void putEmpty(EPASTable_c& table, int& next, int count) {
    for (int k = 0; k < count; ++k)
        put(table, next, {});
}

// A parameter of a module and the name its row shows.
struct Named_t {
    const char* name;
    int parameter;
};

// A row naming a loop slicer's parameter.
Row_t slicerRow(WaveSlicer_c& slicer, int parameter, int code, bool readOnly = false) {
    // Slicer rows are always hidden; only their code and their read-only flag vary.
    return {.name = Hidden, .part = &slicer, .parameter = parameter, .code = code, .readOnly = readOnly};
}

// The slicer controls of the loop on screen, in id order: the loop's
// metadata and the loop library's search fields.
constexpr int SlicerControlParameters[VandrelId::SlicerControlCount] = {
    WaveSlicer_c::pSlices,           WaveSlicer_c::pLength,         WaveSlicer_c::pTempo,
    WaveSlicer_c::pName,             WaveSlicer_c::pLoopDescription, WaveSlicer_c::pSampleRate,
    WaveSlicer_c::pBitDepth,         WaveSlicer_c::pChannels,       WaveSlicer_c::pRating,
    WaveSlicer_c::user(0),           WaveSlicer_c::user(1),         WaveSlicer_c::user(2),
    WaveSlicer_c::user(3),           WaveSlicer_c::pSName,          WaveSlicer_c::pSLoopDescription,
    WaveSlicer_c::pSLength,          WaveSlicer_c::pSSlices,        WaveSlicer_c::pSTempo,
    WaveSlicer_c::pSSampleRate,      WaveSlicer_c::pSBitDepth,      WaveSlicer_c::pSChannels,
    WaveSlicer_c::pSRating,          WaveSlicer_c::searchUser(0),   WaveSlicer_c::searchUser(1),
    WaveSlicer_c::searchUser(2),     WaveSlicer_c::searchUser(3),   WaveSlicer_c::pLoopNameCriteria,
    WaveSlicer_c::pLoopDescCriteria, WaveSlicer_c::pBarsCriteria,   WaveSlicer_c::pSlicesCriteria,
    WaveSlicer_c::pTempoCriteria,    WaveSlicer_c::pSampleRateCriteria, WaveSlicer_c::pBitDepthCriteria,
    WaveSlicer_c::pChannelsCriteria, WaveSlicer_c::pRatingCriteria, WaveSlicer_c::userCriteria(0),
    WaveSlicer_c::userCriteria(1),   WaveSlicer_c::userCriteria(2), WaveSlicer_c::userCriteria(3),
    WaveSlicer_c::pCriteriaMode};

// The effect types in the order of a slot's choice, with the names their
// rows carry, their first ids and the parameters of their rows.
struct EffectRows_t {
    const char* typeName;
    int firstId;
    int rows;
    // Only the first `rows` of the seven are used; the remaining ones stay zero.
    Named_t row[7];
};
// The order must follow the effect type indexes, because they pick each slot's part. Each type
// takes 69·rows ids: 63·rows for the send slots, then 3·rows for each of the two insert groups.
// Delay, with 5 rows, runs from 878 to 1222, and Ping Pong starts at 1223 = 878 + 69·5.
constexpr EffectRows_t EffectTable[VandrelInst_c::EffectTypes] = {
    {"Delay", 878, 5, {{"Wet", 5}, {"Time", 2}, {"Filter", 10}, {"Feedb", 3}, {"Sync", 9}}},
    {"Ping Pong", 1223, 7,
     {{"Wet", 11}, {"Bal", 10}, {"Stereo", 8}, {"Feedb", 9}, {"Left", 4}, {"Center", 2}, {"Righ", 7}}},
    {"Flanger", 1706, 6, {{"Wet", 2}, {"Time", 4}, {"Mod Rate", 9}, {"Mod Depth", 10}, {"Feedb", 5}, {"Inv Fb", 6}}},
    {"Filter", 2120, 6, {{"Wet", 2}, {"Cutoff", 5}, {"Mod Rate", 10}, {"Mod Depth", 8}, {"Reso", 6}, {"Type", 3}}},
    {"Reverb", 2534, 5, {{"Wet", 6}, {"Size", 3}, {"Mod", 10}, {"Damp", 4}, {"Predelay", 7}}},
    {"Gator", 2879, 4, {{"Smooth", 4}, {"Sync", 3}, {"Left", 1}, {"Right", 2}}},
    {"WahWah", 3155, 5, {{"Cutoff", 3}, {"Reso", 4}, {"Attack", 7}, {"Release", 8}, {"Sens.", 6}}},
    {"Compr.", 3500, 4, {{"Attack", 5}, {"Ratio", 2}, {"Thesh.", 3}, {"Release", 4}}},
    {"Crusher", 3776, 6, {{"Wet", 11}, {"Bits", 2}, {"Cutoff", 7}, {"Reso", 8}, {"S/R", 4}, {"Fil.Type", 6}}},
};

// Rows of the pad sound page.
constexpr Named_t PitchEnvRows[] = {{"Env Pit Pitch 1", 1}, {"Env Pit Time 1", 2}, {"Env Pit Pitch 2", 3},
                                    {"Env Pit Time 2", 4},  {"Env Pit Curve 1", 5}, {"Env Pit Curve 2", 6}};
// Sust.Time sits before Release because the rows follow the page, not the parameter numbers.
constexpr Named_t AmpEnvRows[] = {{"Env Amp Attack", 1},  {"Env Amp Hold", 2},    {"Env Amp Decay", 3},
                                  {"Env Amp Sustain", 4}, {"Env Amp Sust.Time", 9}, {"Env Amp Release", 5},
                                  {"Env Amp A-Curve", 6}, {"Env Amp D-Curve", 7}, {"Env Amp R-Curve", 8}};
constexpr Named_t FilterEnvRows[] = {{"Env Fil Attack", 1},  {"Env Fil Hold", 2},      {"Env Fil Decay", 3},
                                     {"Env Fil Sustain", 4}, {"Env Fil Sust.Time", 9}, {"Env Fil Release", 5},
                                     {"Env Fil A-Curve", 6}, {"Env Fil D-Curve", 7},   {"Env Fil R-Curve", 8}};
// The low shelf comes first, then the two mids, and the high shelf last, whatever the parameter
// numbers are.
constexpr Named_t ChannelEqRows[] = {{"EQ Lo Sh Freq", 7}, {"EQ Lo Sh Gain", 8}, {"EQ LoMid Freq", 1},
                                     {"EQ LoMid Gain", 2}, {"EQ LoMid Q", 3},    {"EQ HiMid Freq", 4},
                                     {"EQ HiMid Gain", 5}, {"EQ HiMid Q", 6},    {"EQ Hi Sh Freq", 9},
                                     {"EQ Hi Sh Gain", 10}};
constexpr Named_t CompressorRows[] = {
    {"Compr Attack", 5}, {"Compr Ratio", 2}, {"Compr Threshold", 3}, {"Compr Release", 4}};
// The pad page's compressor is the one of insert slot 0.
constexpr int PageCompressorSlot = 0;

// Send units' equalisers ("Send-EQ %d " and the row).
constexpr Named_t SendEqRows[] = {{"Lo Sh Freq", 7}, {"Lo Sh Gain", 8}, {"LoMid Freq", 1}, {"LoMid Gain", 2},
                                  {"Lo LoMid Q", 3}, {"HiMid Freq", 4}, {"HiMid Gain", 5}, {"HiMid Q", 6},
                                  {"Hi Sh Freq", 9}, {"Hi Sh Gain", 10}};

// Metadata and search fields of the edited instrument.
constexpr Named_t MetadataRows[] = {
    {"Name", VandrelGloIns_c::pPrgName},
    {"Type", VandrelGloIns_c::pType},
    {"Description", VandrelGloIns_c::pDescription},
    {"Length", VandrelGloIns_c::pSoundLength},
    {"SampleRate", VandrelGloIns_c::pSampleRate},
    {"BitDepth", VandrelGloIns_c::pBitDepth},
    {"Channels", VandrelGloIns_c::pChannels},
    {"Rating", VandrelGloIns_c::pRating},
    {"User1", VandrelGloIns_c::user(0)},
    {"User2", VandrelGloIns_c::user(1)},
    {"User3", VandrelGloIns_c::user(2)},
    {"User4", VandrelGloIns_c::user(3)},
    {"SPadName", VandrelGloIns_c::pSName},
    {"SLength", VandrelGloIns_c::pSSoundLength},
    {"SSampleRate", VandrelGloIns_c::pSSampleRate},
    {"SBitDepth", VandrelGloIns_c::pSBitDepth},
    {"SRating", VandrelGloIns_c::pSRating},
    {"SSoundDesc", VandrelGloIns_c::pSDescription},
    {"SSoundType", VandrelGloIns_c::pSType},
    {"SSoundGenType", VandrelGloIns_c::pSGenerator},
    {"SChannels", VandrelGloIns_c::pSChannels},
    {"SUser1", VandrelGloIns_c::searchUser(0)},
    {"SUser2", VandrelGloIns_c::searchUser(1)},
    {"SUser3", VandrelGloIns_c::searchUser(2)},
    {"SUser4", VandrelGloIns_c::searchUser(3)},
    {"CPadName", VandrelGloIns_c::pNameCriteria},
    {"CLength", VandrelGloIns_c::pSoundLengthCriteria},
    {"CSampleRate", VandrelGloIns_c::pSampleRateCriteria},
    {"CBitDepth", VandrelGloIns_c::pBitDepthCriteria},
    {"CRating", VandrelGloIns_c::pRatingCriteria},
    {"CSoundDesc", VandrelGloIns_c::pSoundDescCriteria},
    {"CChannels", VandrelGloIns_c::pChannelsCriteria},
    {"CUser1", VandrelGloIns_c::userCriteria(0)},
    {"CUser2", VandrelGloIns_c::userCriteria(1)},
    {"CUser3", VandrelGloIns_c::userCriteria(2)},
    {"CUser4", VandrelGloIns_c::userCriteria(3)},
    {"CFulfilAll", VandrelGloIns_c::pCriteriaMode},
};

// Drum models, each by the module of voice 0 that plays it. The names keep
// their trailing blanks.
constexpr Named_t Kick1Rows[] = {{"Kick P-EnvDpt", 5}, {"Kick P-EnvDec", 6},  {"Kick Waveshape", 3},
                                 {"Kick A-EnvDec", 9}, {"Kick BaseFreq", 4},  {"Kick P-EnvShp", 7},
                                 {"Kick A-EnvAtt", 8}, {"Kick N-Volume", 10}, {"Kick N-Cutoff", 11},
                                 {"Kick N-EnvDec", 12}, {"Kick Body Delay", 13}};
// Kick 2's parameter numbers start at 0, unlike Kick 1's.
constexpr Named_t Kick2Rows[] = {{"Kick P-EnvDpt", 2}, {"Kick P-EnvDec", 3}, {"Kick N-Volume", 7},
                                 {"Kick A-EnvDec", 5}, {"Kick Waveshape", 0}, {"Kick BaseFreq", 1},
                                 {"Kick P-EnvShp", 4}, {"Kick Body Delay", 8}, {"Kick Osc Phase", 9}};
constexpr Named_t Snare1Rows[] = {{"Snare 1 Osc Volume", 2}, {"Snare 1 Decay", 7},     {"Snare 1 Cutoff", 8},
                                  {"Snare 1 Noise Dec", 9},  {"Snare 1 Waveshape", 3}, {"Snare 1 Base Freq", 4},
                                  {"Snare 1 Pit Depth", 5},  {"Snare 1 Attack", 6},    {"Snare 1 Resonance", 10},
                                  {"Snare 1 Fil Depth", 11}, {"Snare 1 HPF", 12}};
constexpr Named_t Snare2Rows[] = {{"Snare 2 Color", 2}, {"Snare 2 Decay", 1},  {"Snare 2 Mix", 6},
                                  {"Snare 2 Knarks", 7}, {"Snare 2 Freq", 0},  {"Snare 2 N-Dec", 3},
                                  {"Snare 2 Reso.", 4},  {"Snare 2 Depth", 5}, {"Snare 2 Body Delay", 8}};
constexpr Named_t TomRows[] = {{"Tom P-EnvDpt", 4}, {"Tom P-EnvShp", 5},  {"Tom A-EnvDec", 7}, {"Tom N-Volume", 8},
                               {"Tom Waveshape", 2}, {"Tom BaseFreq", 3}, {"Tom A-EnvAtt", 6}};
constexpr Named_t OpenHatRows[] = {{"OHH Color", 0},     {"OHH Decay", 1},    {"OHH Shape", 5},
                                   {"OHH Resonance", 2}, {"OHH Filt-Env", 3}, {"OHH Thin", 4}};
constexpr Named_t ClosedHatRows[] = {{"CHH Color", 0},     {"CHH Decay", 1},    {"CHH Shape", 5},
                                     {"CHH Resonance", 2}, {"CHH Filt-Env", 3}, {"CHH Thin", 4}};
constexpr Named_t ClapsRows[] = {{"Claps Decay     ", 3}, {"Claps GapScaling", 4}, {"Claps Release   ", 5},
                                 {"Claps Cutoff    ", 7}, {"Claps Claps     ", 2}, {"Claps EnvShape  ", 6}};
constexpr Named_t RideRows[] = {{"Ride AEnvDecay", 3},  {"Ride Cutoff   ", 6},  {"Ride NEnvDecay", 5},
                                {"Ride OVolume  ", 0},  {"Ride BaseFreq ", 1},  {"Ride ModOffset ", 2},
                                {"Ride Mod.Freq", 4},   {"Ride Mod.Depth", 7},  {"Ride PEnvDepth", 8}};
constexpr Named_t PlopRows[] = {{"Plop Tim Range", 2}, {"Plop Env Depth", 4}, {"Plop Bas Range", 6},
                                {"Plop Bas Decay", 7}, {"Plop Tim Decay", 3}, {"Plop Drive ", 5},
                                {"Plop Sound", 8},     {"Plop Velocity", 9}};
constexpr Named_t Cymbal2Rows[] = {
    {"Cym2 Density", 2}, {"Cym2 Decay", 3}, {"Cym2 Release", 4}, {"Cym2 EnvShape", 5}, {"Cym2 Tone", 6}};
constexpr Named_t DiroRaverRows[] = {
    {"DS Wave", 1},           {"DS Freq", 3},           {"DS Phase", 2},          {"DS Mix", 18},
    {"DS Cutoff", 12},        {"DS Resonance", 13},     {"DS Osc Delay", 4},      {"DS Osc Decay", 5},
    {"DS Noise Delay", 14},   {"DS Noise Attack", 15},  {"DS Noise Decay", 16},   {"DS Noise Dec.Cur", 17},
    {"DS Pitch Env Amount", 7}, {"DS Pitch Env Decay", 6}, {"DS Pitch Mod Amount", 10}, {"DS Pitch Mod Freq", 9},
    {"DS Pitch Mod Wave", 8}};

// Layer rows: the position in a row of 14, the layer field it shows and its
// selector; the other positions are empty.
struct LayerPosition_t {
    int position;
    int field;
    int selector;
};
// Positions 1..4 and 10 stay empty. StartFrame, EndFrame and SuppressAutoXCross follow the sample
// display's layer; the other fields follow the Vel Zone page.
constexpr LayerPosition_t LayerPositions[] = {
    {0, WaveRAM2_c::Filename, SelVelZone},    {5, WaveRAM2_c::VeloLo, SelVelZone},
    {6, WaveRAM2_c::VeloHi, SelVelZone},      {7, WaveRAM2_c::Delay, SelVelZone},
    {8, WaveRAM2_c::StartFrame, SelSDSample}, {9, WaveRAM2_c::EndFrame, SelSDSample},
    {11, WaveRAM2_c::Volume, SelVelZone},     {12, WaveRAM2_c::Reverse, SelVelZone},
    {13, WaveRAM2_c::SuppressAutoXCross, SelSDSample}};
// Rows 0..5 show the layers of the page, row 6 the sample display's layer.
constexpr int LayerPageRows = LayersPerPage;
// The display row is row 6, after the page's six rows.
constexpr int DisplayLayerRow = LayerPageRows;

// Sample display sets: the names of set 0 (the loops' sets are nameless).
constexpr const char* DisplaySetNames[VandrelId::DisplaySetIds] = {
    "Env Pit Pitch 1", "Env Pit Time 1", "Env Pit Pitch 2", "Env Pit Time 2", "SD Zoom",        "SD Slider",
    "Env Amp Attack",  "Env Amp Hold",   "Env Amp Decay",   "Env Amp Sustan", "Env Amp Release", "Env Fil Attack",
    "Env Fil Hold",    "Env Fil Decay",  "Env Fil Sustan",  "Env Fil Release", "SD Filter Disp", "SD Start",
    "SD End",          "SD Zoom",        "SD Scroll",       "Scrollbar Size"};
// There is set 0 plus one set per loop.
constexpr int DisplaySetCount = 1 + Vandrel_c::Loops;
// The envelope rows of a display set show levels and times 1..4 (pitch)
// and 1..5 (amplitude, filter).
constexpr int DisplayPitchRows = 4;
constexpr int DisplayEnvRows = 5;

// The groove player's rows 5200..5209.
constexpr int GrooveRows[] = {MIDIPlayer_c::pFilename,     MIDIPlayer_c::pFilename,      MIDIPlayer_c::pTempo,
                              MIDIPlayer_c::pStyle,        MIDIPlayer_c::pSName,         MIDIPlayer_c::pSTempo,
                              MIDIPlayer_c::pSStyle,       MIDIPlayer_c::pNameCriteria,  MIDIPlayer_c::pTempoCriteria,
                              MIDIPlayer_c::pCriteriaMode};

// Gives an array's element count at compile time, so it can size arrays, as in setupEPAS's effect
// loop.
template <class T, int N>
constexpr int countOf(const T (&)[N]) {
    return N;
}

} // namespace

// ---------------------------------------------------------------------------
// Effect rows

void Vandrel_c::setEPASsFx(int& next, int typeIndex, const char* typeName, int firstId, int firstIdPlusRows,
                           const char* const* rowNames, const int* paraIdx) {
    // n is the type's row count.
    const int n = firstIdPlusRows - firstId;
    char name[NameBytes];
    // The send units, each with three slots: a row addresses the unit's own
    // set and leaves the edited instrument as it is.
    for (int u = 0; u < SendUnits; ++u) {
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s) {
            // Each send slot holds one part per effect type, at index TypeCount·slot + type.
            Part_c* part = sendUnits[u].getPart(VandrelFxSend_c::TypeCount * s + typeIndex);
            for (int k = 0; k < n; ++k) {
                // For example, unit 4, slot 2 of Delay is named "Delay 1/1/2 Wet".
                std::snprintf(name, sizeof name, "%s %d/%d/%d %s", typeName, u / 3, u % 3, s, rowNames[k]);
                // The computed id equals the running position only when next stands at firstId on
                // entry and each unit has the three slots the formula assumes.
                const int id = firstId + 3 * n * u + n * s + k;
                if (EPAS_c* entry = epasTable.getEntry(next))
                    entry->set(id, name, false, NoSelect + u, 0, part, paraIdx[k], false, GroupNone, nullptr);
                ++next;
            }
        }
    }
    // The insert slots of the edited instrument, once for the pad pages and
    // once for the loop pages.
    for (int g = GroupPads; g <= GroupSlices; ++g) {
        for (int s = 0; s < VandrelInst_c::Slots; ++s) {
            // Channel 0's part stands for every instrument's, so the row follows the edited
            // instrument.
            Part_c* part = channels[0].getPart(VandrelInst_c::EffectTypes * s + typeIndex);
            for (int k = 0; k < n; ++k) {
                // Every insert slot and both groups share the name "Ins <type> <row>"; only the
                // ids tell them apart.
                std::snprintf(name, sizeof name, "Ins %s %s", typeName, rowNames[k]);
                // Insert ids start 63·n past the sends. For example, Delay's group 1, slot 0, row
                // 0 is 878 + 315 + 15 = 1208.
                const int id = firstId + 63 * n + 3 * n * g + n * s + k;
                if (EPAS_c* entry = epasTable.getEntry(next))
                    entry->set(id, name, false, Edited, 0, part, paraIdx[k], false, g, nullptr);
                ++next;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The directory

void Vandrel_c::setupEPAS() {
    EPASTable_c& table = epasTable;
    // A missing or too small table is left unfilled, with no ids and no links.
    if (!table.exists() || table.getCapacity() < DirectoryCapacity)
        return;
    int next = 0;
    char name[NameBytes];
    VandrelTone_c& voice = tones[0];
    VandrelInst_c& channel = channels[0];
    // Puts a list of named rows of one part, all with the same code, display flag and group.
    auto rows = [&](const Named_t* list, int count, Part_c* part, int code, bool display, int group) {
        for (int k = 0; k < count; ++k)
            put(table, next,
                {.name = list[k].name, .part = part, .parameter = list[k].parameter, .code = code,
                 .display = display, .group = group});
    };

    // The pad sound page, for the pad pages and again for the loop pages.
    for (int group = GroupPads; group <= GroupSlices; ++group) {
        // Every id of this block is put twice: first in the pad group, then in the slice group at
        // the same offsets after the block.
        rows(PitchEnvRows, countOf(PitchEnvRows), &voice.pitchEnv, Edited, true, group);
        rows(AmpEnvRows, countOf(AmpEnvRows), &voice.ampEnv, Edited, true, group);
        const Named_t mixRows[] = {{"Matrix Screen", VandrelGloIns_c::pMatrixScreen},
                                   {"Channel Volume", VandrelGloIns_c::pDMVol},
                                   {"Velocity Volume", VandrelGloIns_c::pDMVel}};
        rows(mixRows, countOf(mixRows), &insSet, Edited, false, group);
        // There are four slots per Matrix Screen page. The names count 0..3, and the selector
        // moves the parameters to the page shown.
        for (int m = 0; m < SlotsPerMatrixPage; ++m) {
            const struct {
                const char* format;
                int parameter;
            } slot[] = {{"Mod-Amount %d", VandrelGloIns_c::modAmount(m)},
                        {"Mod-Source %d", VandrelGloIns_c::modSource(m)},
                        {"Mod-Destination %d", VandrelGloIns_c::modDest(m)}};
            for (const auto& r : slot) {
                std::snprintf(name, sizeof name, r.format, m);
                put(table, next,
                    {.name = name, .part = &insSet, .parameter = r.parameter, .code = Edited, .selector = SelMatrix,
                     .group = group});
            }
        }
        // Each LFO gets five rows: four of the voice's LFO and the retrigger switch in the
        // instrument set.
        for (int j = 0; j < VandrelTone_c::LFOCount; ++j) {
            const struct {
                const char* format;
                Part_c* part;
                int parameter;
            } lfo[] = {{"LFO %d Symmetry", &voice.lfo[j], LFOSimp_c::ParaSymmetry},
                       {"LFO %d Frequency", &voice.lfo[j], LFOSimp_c::ParaFrequency},
                       {"LFO %d Sync", &voice.lfo[j], LFOSimp_c::ParaDivision},
                       {"LFO %d Waveform", &voice.lfo[j], LFOSimp_c::ParaWaveform},
                       {"LFO %d Retrigger", &insSet, VandrelGloIns_c::lfoPerm(j)}};
            for (const auto& r : lfo) {
                std::snprintf(name, sizeof name, r.format, j);
                put(table, next,
                    {.name = name, .part = r.part, .parameter = r.parameter, .code = Edited, .display = true,
                     .group = group});
            }
        }
        put(table, next,
            {.name = "Filter Operation", .part = &insSet, .parameter = VandrelGloIns_c::pFilOn, .code = Edited,
             .group = group});
        const Named_t filterRows[] = {{"Filter Cutoff", FilterSV3_c::ParaCutoff},
                                      {"Filter Resonance", FilterSV3_c::ParaResonance}};
        rows(filterRows, countOf(filterRows), &voice.filter, Edited, true, group);
        const Named_t filterSwitches[] = {{"Filter Type", VandrelGloIns_c::pFilterType},
                                          {"Filter Env Inverse", VandrelGloIns_c::pEnvInv}};
        rows(filterSwitches, countOf(filterSwitches), &insSet, Edited, false, group);
        put(table, next,
            {.name = "Filter Env-Depth", .part = &insSet, .parameter = VandrelGloIns_c::pEnvDepth, .code = Edited,
             .display = true, .group = group});
        rows(FilterEnvRows, countOf(FilterEnvRows), &voice.filterEnv, Edited, true, group);
        rows(ChannelEqRows, countOf(ChannelEqRows), &channel.getEqualiser(), Edited, true, group);
        put(table, next,
            {.name = "Drive", .part = &voice.drive, .parameter = DistSimp2_c::ParaIntense, .code = Edited,
             .display = true, .group = group});
        put(table, next,
            {.name = "Crush", .part = &voice.crusher, .parameter = Crush_c::ParaResolution, .code = Edited,
             .display = true, .group = group});
        // The pad page's compressor rows point at insert slot 0's compressor part of channel 0.
        rows(CompressorRows, countOf(CompressorRows),
             channel.getPart(VandrelInst_c::EffectTypes * PageCompressorSlot + VandrelGloIns_c::EffCompressor),
             Edited, true, group);
        const Named_t humRows[] = {{"Hum On", VandrelGloIns_c::pHumanOnOff},
                                   {"Hum Style", VandrelGloIns_c::pHuman1},
                                   {"Hum Exactness", VandrelGloIns_c::pHuman2}};
        rows(humRows, countOf(humRows), &insSet, Edited, true, group);
        put(table, next,
            {.name = "Hum Spectrum", .part = &voice.hum, .parameter = PhaHum_c::ParaStrength, .code = Edited,
             .display = true, .group = group});
    }

    // This row is put once, after both page blocks, with no group edit.
    put(table, next,
        {.name = "Slice Group", .part = &insSet, .parameter = VandrelGloIns_c::pGroupID, .code = Edited,
         .display = true});

    // The strip of every pad; its mute leaves the edited pad as it is.
    for (int p = 0; p < Pads; ++p) {
        // Each pad gets PadStripRows rows, named with its own number, and pad p's rows follow pad
        // p-1's.
        const struct {
            const char* format;
            Part_c* part;
            int parameter;
            bool display;
            int code;
        } strip[VandrelId::PadStripRows] = {
            {"Pad %d Pan", &insSet, VandrelGloIns_c::pPanorama, true, p},
            {"Pad %d Out", &synGloIns, SynGloIns_c::pOutputSelection, false, p},
            {"Pad %d Trigger", &synGloIns, SynGloIns_c::pTrigger, false, p},
            {"Pad %d Tune", &insSet, VandrelGloIns_c::pCoarseTune, true, p},
            {"Pad %d Level", &insSet, VandrelGloIns_c::pMainVol, true, p},
            {"Pad %d Mute", &synGloIns, SynGloIns_c::pMute, false, NoSelect + p},
            {"Pad %d Solo", &synGloIns, SynGloIns_c::pSolo, false, p},
            {"Pad %d Group", &insSet, VandrelGloIns_c::pGroupID, false, p},
            {"Pad %d Snd 1 Amt", &channel.getOutputStage(1), GloVolPan_c::ParaLevel, true, p},
            {"Pad %d Snd 2 Amt", &channel.getOutputStage(2), GloVolPan_c::ParaLevel, true, p},
            {"Pad %d Snd 1 Rou", &insSet, VandrelGloIns_c::pSFx0Route, false, p},
            {"Pad %d Snd 2 Rou", &insSet, VandrelGloIns_c::pSFx1Route, false, p},
        };
        // For example, "Pad 3 Level" is the fifth row of pad 3's strip.
        for (const auto& r : strip) {
            std::snprintf(name, sizeof name, r.format, p);
            put(table, next,
                {.name = name, .part = r.part, .parameter = r.parameter, .code = r.code, .display = r.display,
                 .group = GroupPads});
        }
    }

    // The metadata, search and criteria rows belong to no group edit.
    rows(MetadataRows, countOf(MetadataRows), &insSet, Edited, false, GroupNone);

    // Among the drum models, only the tom rows are put with the display flag.
    rows(Kick1Rows, countOf(Kick1Rows), &voice.kick1, Edited, false, GroupPads);
    rows(Kick2Rows, countOf(Kick2Rows), &voice.kick2, Edited, false, GroupPads);
    rows(Snare1Rows, countOf(Snare1Rows), &voice.snare1, Edited, false, GroupPads);
    rows(Snare2Rows, countOf(Snare2Rows), &voice.snare2, Edited, false, GroupPads);
    rows(TomRows, countOf(TomRows), &voice.tom, Edited, true, GroupPads);
    rows(OpenHatRows, countOf(OpenHatRows), &voice.openHat, Edited, false, GroupPads);
    rows(ClosedHatRows, countOf(ClosedHatRows), &voice.closedHat, Edited, false, GroupPads);
    rows(ClapsRows, countOf(ClapsRows), &voice.claps, Edited, false, GroupPads);
    rows(RideRows, countOf(RideRows), &voice.ride, Edited, false, GroupPads);
    rows(PlopRows, countOf(PlopRows), &voice.plop, Edited, false, GroupPads);
    rows(Cymbal2Rows, countOf(Cymbal2Rows), &voice.cymbal2, Edited, false, GroupPads);
    rows(DiroRaverRows, countOf(DiroRaverRows), &voice.diroRaver, Edited, false, GroupPads);

    // Each type's rows are split into parallel name and parameter arrays for setEPASsFx; seven
    // slots cover the longest type.
    for (int t = 0; t < VandrelInst_c::EffectTypes; ++t) {
        const EffectRows_t& e = EffectTable[t];
        const char* names[countOf(e.row)];
        int parameters[countOf(e.row)];
        for (int k = 0; k < e.rows; ++k) {
            names[k] = e.row[k].name;
            parameters[k] = e.row[k].parameter;
        }
        setEPASsFx(next, t, e.typeName, e.firstId, e.firstId + e.rows, names, parameters);
    }

    // Each send unit gets ten EQ rows, named for example "Send-EQ 2 HiMid Q".
    for (int u = 0; u < SendUnits; ++u) {
        for (const Named_t& r : SendEqRows) {
            std::snprintf(name, sizeof name, "Send-EQ %d %s", u, r.name);
            put(table, next,
                {.name = name, .part = &sendUnits[u].getEqualiser(), .parameter = r.parameter, .code = NoSelect + u});
        }
    }

    // Volumes and tunings of the engine, the kit and the loops.
    const auto groupVolume = static_cast<EPASCallback_t>(&Vandrel_c::doGroupVolume);
    // The volume rows carry doGroupVolume as their callback; the tuning rows carry none.
    put(table, next,
        {.name = "Master Volume", .part = &synGlo, .parameter = SynGlo_c::pMasterVol, .callback = groupVolume});
    put(table, next,
        {.name = "Kit Volume", .part = &engineSet, .parameter = VandrelGlo_c::pKitVolume, .callback = groupVolume});
    for (int l = 0; l < Loops; ++l) {
        std::snprintf(name, sizeof name, "Loop %d Volume", l);
        put(table, next,
            {.name = name, .part = &engineSet, .parameter = VandrelGlo_c::loopVolume(l), .callback = groupVolume});
    }
    put(table, next, {.name = "Kit Tuning", .part = &engineSet, .parameter = VandrelGlo_c::pKitTuning});
    for (int l = 0; l < Loops; ++l) {
        std::snprintf(name, sizeof name, "Loop %d Tuning", l);
        put(table, next, {.name = name, .part = &engineSet, .parameter = VandrelGlo_c::loopTuning(l)});
    }

    // The send units' mixer rows.
    for (int u = 0; u < SendUnits; ++u) {
        // A send unit's level and pan come from its output stage, and its routing from the unit
        // itself.
        GloVolPan_c& out = sendUnits[u].getOutputStage();
        std::snprintf(name, sizeof name, "Volume Snd %d", u);
        put(table, next, {.name = name, .part = &out, .parameter = GloVolPan_c::ParaLevel, .code = NoSelect + u});
        std::snprintf(name, sizeof name, "Routing Snd %d", u);
        put(table, next,
            {.name = name, .part = &sendUnits[u], .parameter = VandrelFxSend_c::ParaOutput, .code = NoSelect + u});
        std::snprintf(name, sizeof name, "Pan Snd %d", u);
        put(table, next, {.name = name, .part = &out, .parameter = GloVolPan_c::ParaPan, .code = NoSelect + u});
    }

    // The edited slice's strip.
    const Row_t sliceStrip[VandrelId::PadStripRows] = {
        {.name = Hidden, .part = &synGloIns, .parameter = SynGloIns_c::pEdited, .code = Edited},
        {.name = "Slice Group", .part = &insSet, .parameter = VandrelGloIns_c::pGroupID, .code = Edited,
         .group = GroupSlices},
        {.name = "Slice Pan", .part = &insSet, .parameter = VandrelGloIns_c::pPanorama, .code = Edited,
         .display = true, .group = GroupSlices},
        {.name = "Slice Trigger", .part = &synGloIns, .parameter = SynGloIns_c::pTrigger, .code = Edited,
         .readOnly = true},
        {.name = "Slice Output", .part = &synGloIns, .parameter = SynGloIns_c::pOutputSelection, .code = Edited,
         .group = GroupSlices},
        {.name = "Slice Tuning", .part = &insSet, .parameter = VandrelGloIns_c::pCoarseTune, .code = Edited,
         .display = true, .group = GroupSlices},
        {.name = "Slice Level", .part = &insSet, .parameter = VandrelGloIns_c::pMainVol, .code = Edited,
         .display = true, .group = GroupSlices},
        {.name = "Slice Snd 1 Amt", .part = &channel.getOutputStage(1), .parameter = GloVolPan_c::ParaLevel,
         .code = Edited, .display = true, .group = GroupSlices},
        {.name = "Slice Snd 2 Amt", .part = &channel.getOutputStage(2), .parameter = GloVolPan_c::ParaLevel,
         .code = Edited, .display = true, .group = GroupSlices},
        {.name = "Slice Send 1 Rou", .part = &insSet, .parameter = VandrelGloIns_c::pSFx0Route, .code = Edited,
         .group = GroupSlices},
        {.name = "Slice Send 2 Rou", .part = &insSet, .parameter = VandrelGloIns_c::pSFx1Route, .code = Edited,
         .group = GroupSlices},
        {.name = Hidden, .part = &synGloIns, .parameter = SynGloIns_c::pNotesOn, .code = Edited,
         .group = GroupSlices},
    };
    // The slice strip has as many rows as a pad strip and reaches the edited slice through the
    // edited instrument.
    for (const Row_t& r : sliceStrip)
        put(table, next, r);

    // Hidden ids continue from here, and the links are built only once every id is placed.
    setupHiddenEPAS(next);
    buildEPASLinks();
}

// The ids the host never sees: view states, switches, per-pad texts and
// lamps, kit metadata, the pad maps, the layer rows, the groove and loop
// players, the sample displays and the slicer controls.
void Vandrel_c::setupHiddenEPAS(int& next) {
    EPASTable_c& table = epasTable;
    // There are four row kinds: engine-wide, edited instrument (optionally in a group edit), send
    // unit u without selecting it, and pad p by number.
    auto engineRow = [&](Part_c* part, int parameter) {
        put(table, next, {.name = Hidden, .part = part, .parameter = parameter});
    };
    auto editedRow = [&](Part_c* part, int parameter, int group = GroupNone) {
        put(table, next, {.name = Hidden, .part = part, .parameter = parameter, .code = Edited, .group = group});
    };
    auto unitRow = [&](int u, int parameter) {
        put(table, next, {.name = Hidden, .part = &sendUnits[u], .parameter = parameter, .code = NoSelect + u});
    };
    auto padRow = [&](int p, Part_c* part, int parameter, bool display = false) {
        put(table, next, {.name = Hidden, .part = part, .parameter = parameter, .code = p, .display = display});
    };

    // These empties fill from VandrelId::Visible up to EditPage, so the rows put before must end
    // exactly at Visible.
    putEmpty(table, next, VandrelId::EditPage - VandrelId::Visible);
    engineRow(&synGlo, SynGlo_c::pEditPage);
    engineRow(&ecs, ECS2_c::pOnOff);
    engineRow(&ecs, ECS2_c::pMode);
    engineRow(&engineSet, VandrelGlo_c::pEditMode);
    engineRow(&machineOptions, SysGloVandrel_c::pNoteSelectsPad);
    // One selector mode row per loop comes first, then one all-in-one-group row per loop.
    for (int l = 0; l < Loops; ++l)
        engineRow(&engineSet, VandrelGlo_c::sliceSelectorMode(l));
    for (int l = 0; l < Loops; ++l)
        engineRow(&engineSet, VandrelGlo_c::allSlicesInOneGroup(l));
    editedRow(&insSet, VandrelGloIns_c::pLFOPage, GroupPads);
    editedRow(&insSet, VandrelGloIns_c::pLFOPage, GroupSlices);
    editedRow(&insSet, VandrelGloIns_c::pEQOn, GroupPads);
    editedRow(&insSet, VandrelGloIns_c::pEQOn, GroupSlices);
    for (int u = 0; u < SendUnits; ++u)
        unitRow(u, VandrelFxSend_c::ParaEqOn);
    // Puts the insert on switches of both groups, slot by slot.
    auto slotSwitches = [&]() {
        for (int g = GroupPads; g <= GroupSlices; ++g)
            for (int s = 0; s < VandrelInst_c::Slots; ++s)
                editedRow(&insSet, VandrelGloIns_c::effOn(s), g);
    };
    slotSwitches();
    for (int u = 0; u < SendUnits; ++u)
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
            unitRow(u, VandrelFxSend_c::ParaOn0 + 2 * s);
    slotSwitches();
    for (int u = 0; u < SendUnits; ++u)
        for (int s = 0; s < VandrelFxSend_c::SlotCount; ++s)
            unitRow(u, VandrelFxSend_c::ParaType0 + 2 * s);
    for (int g = GroupPads; g <= GroupSlices; ++g)
        for (int s = 0; s < VandrelInst_c::Slots; ++s)
            editedRow(&insSet, VandrelGloIns_c::effType(s), g);
    // Per-pad file rows come first, then empties up to the fixed id of the pads' display texts.
    for (int p = 0; p < Pads; ++p)
        padRow(p, &insSet, VandrelGloIns_c::pFileIO);
    // Nothing is put when next has already reached that id.
    putEmpty(table, next, VandrelId::PadGlobalDisplay - next);
    // Four blocks follow, each Pads ids long: display texts, program names, notes-on and edited
    // flags.
    for (int p = 0; p < Pads; ++p)
        padRow(p, &synGloIns, SynGloIns_c::pGlobalDisplay);
    for (int p = 0; p < Pads; ++p)
        padRow(p, &insSet, VandrelGloIns_c::pPrgName, true);
    for (int p = 0; p < Pads; ++p)
        padRow(p, &synGloIns, SynGloIns_c::pNotesOn);
    for (int p = 0; p < Pads; ++p)
        padRow(p, &synGloIns, SynGloIns_c::pEdited);
    engineRow(&engineSet, VandrelGlo_c::pEditedPad);
    padRow(0, &insSet, VandrelGloIns_c::pExportKitPath);
    // The loop save paths use code 0, instrument 0 with selecting, rather than EngineWide.
    for (int l = 0; l < Loops; ++l)
        put(table, next, slicerRow(slicers[l], WaveSlicer_c::pSavePath, 0));
    for (int l = 0; l < Loops; ++l)
        engineRow(&engineSet, VandrelGlo_c::importLoopPath(l));
    for (int g = 0; g < MuteGroups; ++g)
        engineRow(&engineSet, VandrelGlo_c::groupMute(g));
    for (int g = 0; g < MuteGroups; ++g)
        engineRow(&engineSet, VandrelGlo_c::groupSolo(g));
    engineRow(&synGlo, SynGlo_c::pPresetsChanged);
    editedRow(&synGloIns, SynGloIns_c::pGlobalDisplay);
    for (int l = 0; l < Loops; ++l)
        put(table, next, slicerRow(slicers[l], WaveSlicer_c::pName, EngineWide));
    engineRow(&kitSet, KitGlo_c::pKitName);
    // The kit set's rows run from pKitName to pCriteriaMode, in parameter order.
    for (int p = KitGlo_c::pKitName; p <= KitGlo_c::pCriteriaMode; ++p)
        engineRow(&kitSet, p);
    editedRow(&insSet, VandrelGloIns_c::pVelZone);
    engineRow(&synGlo, SynGlo_c::pVelCurve);
    engineRow(&sysGlo, SysGlo_c::pNoteDisplayType);
    engineRow(&machineOptions, SysGloVandrel_c::pMap35To84);
    engineRow(&sysGlo, SysGlo_c::pPadVelocity);
    engineRow(&sysGlo, SysGlo_c::pPanMode);
    engineRow(&synGlo, SynGlo_c::pAutomatik1);
    // Each pad gets one trigger row, for map 0's parameter; the pad map selector moves it to the
    // active map.
    for (int p = 0; p < Pads; ++p)
        put(table, next,
            {.name = Hidden, .part = &padMapper, .parameter = PadMapper_c::padTrigger(p, 0), .code = 0,
             .selector = SelPadMap});
    padRow(0, &padMapper, PadMapper_c::pActiveMap);
    // Empties fill up to the fixed SD Sample id.
    putEmpty(table, next, VandrelId::SDSample - next);
    // This row is read-only here; showSample sets the value through the instrument set.
    put(table, next,
        {.name = Hidden, .part = &insSet, .parameter = VandrelGloIns_c::pSDSample, .code = Edited, .readOnly = true});
    put(table, next,
        {.name = Hidden, .part = &engineSet, .parameter = VandrelGlo_c::pAutoVelSetting,
         .callback = static_cast<EPASCallback_t>(&Vandrel_c::doAutoVel)});

    // The layer rows: the six layers of the page, then the sample display's.
    for (int r = 0; r <= DisplayLayerRow; ++r) {
        // Rows 0..5 name layers 0..5, and the display row names layer 0. Each field's selector
        // then moves the layer, so only fields put with SelSDSample follow the shown layer.
        const int layer = r == DisplayLayerRow ? 0 : r;
        int position = 0;
        for (const LayerPosition_t& lp : LayerPositions) {
            // Empties fill the gap before each position: after Filename at 0, four empties put
            // VeloLo at 5.
            putEmpty(table, next, lp.position - position);
            // The display row's file name follows the shown layer, not the page.
            const int selector = r == DisplayLayerRow && lp.field == WaveRAM2_c::Filename ? SelSDSample : lp.selector;
            put(table, next,
                {.part = &sampleMemory, .parameter = WaveRAM2_c::layerPara(layer, lp.field), .code = Edited,
                 .selector = selector});
            position = lp.position + 1;
        }
        // Each row is padded with empties up to LayerRowIds ids.
        putEmpty(table, next, VandrelId::LayerRowIds - position);
    }

    put(table, next,
        {.name = Hidden, .part = &sysGlo, .parameter = SysGlo_c::pVersionString, .code = 0, .readOnly = true});
    putEmpty(table, next, 2);
    engineRow(&sysGlo, SysGlo_c::pKnobMovement);
    putEmpty(table, next, 2);
    // There are ten groove rows, with the file name twice; after one empty, the file name comes
    // once more.
    for (int parameter : GrooveRows)
        engineRow(&groovePlayer, parameter);
    putEmpty(table, next, 1);
    engineRow(&groovePlayer, MIDIPlayer_c::pFilename);
    putEmpty(table, next, 16);
    put(table, next,
        {.name = Hidden, .part = &synGlo, .parameter = SynGlo_c::pSynthEdited, .code = 0, .readOnly = true});
    engineRow(&synGlo, SynGlo_c::pSampleDisplay);
    editedRow(&insSet, VandrelGloIns_c::pGen0Type, GroupPads);
    editedRow(&insSet, VandrelGloIns_c::pGen0Type, GroupPads);
    editedRow(&synGloIns, SynGloIns_c::pChoke, GroupPads);
    editedRow(&insSet, VandrelGloIns_c::pVoices, GroupPads);
    putEmpty(table, next, 3);
    engineRow(&engineSet, VandrelGlo_c::pKitInsFxSelector);
    engineRow(&engineSet, VandrelGlo_c::pLoopInsFxSelector);

    // The sample display sets: set 0 for the pad pages, one for each loop
    // (slice group edits reach a loop's envelopes).
    for (int c = 0; c < DisplaySetCount; ++c) {
        // Set 0 carries names, while the loop sets are unnamed and their envelope rows join the
        // slice group edit.
        const bool loopSet = c > 0;
        const int envGroup = loopSet ? GroupSlices : GroupNone;
        int k = 0;
        // k walks DisplaySetNames in step with the rows, even for unnamed sets: 4 + 2 + 5 + 5 + 1
        // + 2 + 3 = 22 rows per set.
        auto displayRow = [&](Part_c* part, int parameter, bool readOnly, int group, int selector = 0) {
            put(table, next,
                {.name = loopSet ? "" : DisplaySetNames[k], .part = part, .parameter = parameter, .code = Edited,
                 .selector = selector, .readOnly = readOnly, .group = group});
            ++k;
        };
        for (int e = 1; e <= DisplayPitchRows; ++e)
            displayRow(&tones[0].pitchEnv, e, true, envGroup);
        // The first zoom and slider rows are read-only; their writable copies follow the markers.
        displayRow(&insSet, VandrelGloIns_c::pSDZoom, true, GroupNone);
        displayRow(&insSet, VandrelGloIns_c::pSDSlider, true, GroupNone);
        for (int e = 1; e <= DisplayEnvRows; ++e)
            displayRow(&tones[0].ampEnv, e, true, envGroup);
        for (int e = 1; e <= DisplayEnvRows; ++e)
            displayRow(&tones[0].filterEnv, e, true, envGroup);
        displayRow(&insSet, VandrelGloIns_c::pFilOn, true, envGroup);
        // Only set 0's start and end markers follow the shown layer; the loop sets stay on layer
        // 0.
        const int markerSelector = loopSet ? 0 : SelSDSample;
        displayRow(&sampleMemory, WaveRAM2_c::layerPara(0, WaveRAM2_c::StartFrame), false, GroupNone,
                   markerSelector);
        displayRow(&sampleMemory, WaveRAM2_c::layerPara(0, WaveRAM2_c::EndFrame), false, GroupNone, markerSelector);
        displayRow(&insSet, VandrelGloIns_c::pSDZoom, false, GroupNone);
        displayRow(&insSet, VandrelGloIns_c::pSDSlider, false, GroupNone);
        displayRow(&insSet, VandrelGloIns_c::pSDSliderSize, true, GroupNone);
    }
    putEmpty(table, next, 16);

    engineRow(&groovePlayer, MIDIPlayer_c::pOnOff);
    // The default preset path is put twice, read-only first and writable after.
    put(table, next,
        {.name = Hidden, .part = &sysGlo, .parameter = SysGlo_c::pDefaultPresetPath, .readOnly = true});
    engineRow(&sysGlo, SysGlo_c::pDefaultPresetPath);
    engineRow(&engineSet, VandrelGlo_c::pStartStopKit);
    for (int l = 0; l < Loops; ++l)
        engineRow(&engineSet, VandrelGlo_c::startStopLoop(l));
    // Each loop gets nine ids: playing, loaded file, loading file, threshold, edited slice,
    // length, MIDI channel and two empties. buildEPASLinks reads the first four by their offsets.
    for (int l = 0; l < Loops; ++l) {
        engineRow(&loopPlayers[l], MIDIPlayer_c::pOnOff);
        put(table, next, slicerRow(slicers[l], WaveSlicer_c::pFilename, EngineWide, true));
        put(table, next, slicerRow(slicers[l], WaveSlicer_c::pCmdLoadFilename, EngineWide, true));
        put(table, next, slicerRow(slicers[l], WaveSlicer_c::pSliceThreshold, EngineWide));
        engineRow(&engineSet, VandrelGlo_c::editedSlice(l));
        put(table, next, slicerRow(slicers[l], WaveSlicer_c::pLength, EngineWide));
        engineRow(&engineSet, VandrelGlo_c::midiChannelLoop(l));
        putEmpty(table, next, 2);
    }
    // Filled for loop 0; a loop page re-points them to its slicer.
    for (int k = 0; k < VandrelId::SlicerControlCount; ++k)
        put(table, next, slicerRow(slicers[0], SlicerControlParameters[k], EngineWide));
    engineRow(&engineSet, VandrelGlo_c::pMidiChannelKit);
    engineRow(&engineSet, VandrelGlo_c::pBrowserState);
    putEmpty(table, next, 50);
    engineRow(&engineSet, VandrelGlo_c::pSampleBrowser);
    engineRow(&engineSet, VandrelGlo_c::pPerfSetViewState);
    engineRow(&engineSet, VandrelGlo_c::pPadDisplayState);
    // The external editor rows are on instrument 0.
    for (int row = 0; row < VandrelGlo_c::ExtEditorRows; ++row)
        padRow(0, &engineSet, VandrelGlo_c::extEditor(row));
    padRow(0, &engineSet, VandrelGlo_c::extEditor(0));
    editedRow(&insSet, VandrelGloIns_c::pFileIO);
}

// ---------------------------------------------------------------------------
// Links

void Vandrel_c::buildEPASLinks() {
    // Every id joins the lists of the other ids that show the same value
    // (same part, stored instrument and parameter index), in id order, the
    // later ids first; a full list takes no more. That is what
    // storeInEPASAdd(part, instrument, parameter, id) makes of every id
    // from the last down, done here group by group instead of by a scan of
    // the whole directory per id.
    struct Value_t {
        Part_c* part;
        int set;
        int parameter;
        int id;
    };
    std::vector<Value_t> values;
    // Only ids that have a part take part in linking.
    values.reserve(DirectoryCapacity);
    for (int id = 0; id < DirectoryCapacity; ++id) {
        const EPAS_c* entry = epasTable.getEntry(id);
        if (entry != nullptr && entry->getPart() != nullptr)
            values.push_back({entry->getPart(), entry->getSet(), entry->getParameter(), id});
    }
    // std::less gives the part pointers a total order, so the sort gathers the ids of one value in
    // ascending id order.
    const auto before = [](const Value_t& a, const Value_t& b) {
        if (a.part != b.part)
            return std::less<Part_c*>()(a.part, b.part);
        return std::tie(a.set, a.parameter, a.id) < std::tie(b.set, b.parameter, b.id);
    };
    std::sort(values.begin(), values.end(), before);
    const auto sameValue = [](const Value_t& a, const Value_t& b) {
        return a.part == b.part && a.set == b.set && a.parameter == b.parameter;
    };
    // Each run [first, end) holds the ids of one value.
    for (size_t first = 0; first < values.size();) {
        size_t end = first + 1;
        while (end < values.size() && sameValue(values[first], values[end]))
            ++end;
        // Working from the last id down, each id is offered to every other id of the run. For ids
        // 10, 40 and 70, 70 goes onto 10's and 40's lists, then 40 onto 10's and 70's, then 10
        // onto 40's and 70's.
        for (size_t p = end; p-- > first;)
            for (size_t e = first; e < end; ++e)
                if (e != p && !epasTable.addAssoc(values[e].id, values[p].id))
                    break;
        first = end;
    }
    // Controls that show a consequence of another one.
    constexpr int StartStopKit = 5412, GroovePlay = 5409, FirstLoopStartStop = 5413;
    // These are fixed ids of the hidden rows.
    storeInEPASAdd(StartStopKit, GroovePlay);
    for (int l = 0; l < Loops; ++l) {
        // Loop l's rows start LoopRowIds·l after loop 0's.
        const int row = VandrelId::LoopRows + VandrelId::LoopRowIds * l;
        const int playing = row, loaded = row + 1, loading = row + 2, threshold = row + 3;
        const int selector = VandrelId::sliceSelector(l);
        // Loop l's start/stop id is 5413 + l; loop 2's, for example, is 5415.
        storeInEPASAdd(FirstLoopStartStop + l, playing);
        storeInEPASAdd(loading, loaded);
        storeInEPASAdd(loading, selector);
        storeInEPASAdd(threshold, selector);
        storeInEPASAdd(selector, VandrelId::EditedTriggerPad);
        storeInEPASAdd(selector, VandrelId::LoopDisplaySets);
        // The loading row links to loop l's own display set; the sets lie DisplaySetIds ids apart.
        storeInEPASAdd(loading, VandrelId::LoopDisplaySets + VandrelId::DisplaySetIds * l);
    }
}

// ---------------------------------------------------------------------------
// Open: the directory and the settings the framework resolves it with

void Vandrel_c::openDirectory() {
    // The directory is built first, because the links and settings below refer to its ids.
    setupEPAS();
    // The controller switch and the controller mode are linked both ways.
    storeInEPASAdd(VandrelId::ControllerOnOff, VandrelId::ControllerMode);
    storeInEPASAdd(VandrelId::ControllerMode, VandrelId::ControllerOnOff);

    // Neither controller id can be learned.
    epasTable.noLearnId[0] = VandrelId::ControllerOnOff;
    epasTable.noLearnId[1] = VandrelId::ControllerMode;
    // Activity lamps start at PadLamp, one id per instrument.
    activityBase = VandrelId::PadLamp;
    activityStride = 1;
    epasTable.skipLow = VandrelId::PadEdited;
    epasTable.skipHigh = VandrelId::PadEditedEnd;
    epasTable.presetChangeId = VandrelId::PresetsChanged;
    // A selector value off its pages selects nothing.
    epasTable.setSelector(SelVelZone, VandrelId::VelZone, LayersPerPage * WaveRAM2_c::LayerParameters, 0,
                          VelZonePages - 1);
    // SD Sample moves by one layer's parameters per step, across every layer.
    epasTable.setSelector(SelSDSample, VandrelId::SDSample, WaveRAM2_c::LayerParameters, 0, WaveRAM2_c::Layers - 1);
    // Matrix Screen moves by four modulation slots per step.
    epasTable.setSelector(SelMatrix, VandrelId::MatrixScreen, SlotsPerMatrixPage, 0, MatrixPages - 1);
    epasTable.setSelector(SelPadMap, VandrelId::ActiveMap, 1, 0, PadMapper_c::Maps - 1);

    // The pads' display texts show a control's value for every pad at once;
    // the edited instrument's text that of the slice concerned.
    constexpr int ValueAndUnit = 2, Single = 0, EveryInstrument = 1;
    // The pads' texts cover instruments 0..Pads-1 at once; the edited text covers
    // FirstSlice..Instruments-1, one instrument at a time.
    defineGlobalDisplay(VandrelId::PadGlobalDisplay, 0, Pads, EveryInstrument, ValueAndUnit);
    defineGlobalDisplay(VandrelId::EditedGlobalDisplay, FirstSlice, Instruments, Single, ValueAndUnit);
}
