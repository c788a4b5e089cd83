// Defines the drum engine's per-instrument parameter row and the label
// tables of its modulation matrix.
#include "engine/VandrelGloIns_c.h"

#include "engine/FourCC.h"
#include "engine/GuardedTextParaSet_c.h"

#include <initializer_list>

namespace {

// Label texts: all labels of a list run together at a fixed width.
const char* const FilterTypes = "LP12LP24HP12HP24BP12BP24BR12BR24";
// Two seven-character labels, read at width 7 by "Gen Sam Type".
const char* const GenSamTypes = "Table  Display";
const char* const Zooms = "   1   2   4   8  16  32  64 128 256 5121024204840968192";
const char* const VoiceCounts = "mono  2   3   4   5   6   7   8 full";
const char* const IOTypes = "FILEMIDI";
// Two six-character labels for "File IO", whose range is 2..3, not 0..1.
const char* const FileIOs = "Copy  Paste ";
const char* const ChannelCounts = "Mono  Stereo";
// Width 7; "Not set" comes first, for the channel search's value -1.
const char* const SearchChannelCounts = "Not setMono   Stereo ";
// Three three-character labels, read at width 3 by the name, description and user criteria.
const char* const TextCriteria = "=  *< <*>";
const char* const NumberCriteria = "< > = <=>=";
// Two nine-character labels, "Match Any" and "Match All".
const char* const CriteriaModes = "Match AnyMatch All";
// Route labels are four characters each; the two insert routes differ only in which effect their
// first label names.
const char* const FxRoutes0 = "Fx 2Out ";
const char* const FxRoutes1 = "Fx 3Out ";
const char* const SendRoutes = "Snd1Snd2Snd3";

// Sound generators, 10 characters each, behind the search field's "Not set".
const char* const SearchGenerators = "Not set   "
                                     "Sampler   " "Kick 1    " "Kick 2    " "Snare 1   " "Snare 2   "
                                     "Tom       " "Open Hat  " "Closed Hat" "Ride Cymb." "Cymbal 2  "
                                     "Claps     " "Plop      " "Diro Raver";
// Skips the ten-character "Not set" label, so the instrument's generator field counts from
// "Sampler" while the search field keeps -1 for "Not set".
const char* const Generators = SearchGenerators + 10;

// Library sound types, 17 characters each, behind the search field's "Not set".
const char* const SearchSoundTypes = "Not set          "
                                     "Other            " "Kick             " "Snare            "
                                     "ClosedHat        " "OpenHat          " "Clap             "
                                     "Ride/Cymbal      " "Crash            " "Tom              "
                                     "Bell             " "Rimshot/Click    " "Claves           "
                                     "Fx               " "Latin            " "Plop/Bleep/Glitch";
// Skips the seventeen-character "Not set" label in the same way as Generators.
const char* const SoundTypes = SearchSoundTypes + 17;

// Effect types of an insert slot, 10 characters each.
const char* const Effects = "Delay     PingPong  Flanger   Filter    Reverb    Gator     WahWah    CompressorCrusher   ";

// Raw label tables of the matrix: a row is the label, its older labels and a
// null entry; a null label ends the table.
const char* const SourceRows[] = {
    "     - - -      ", nullptr,
    "Note played Exp ", nullptr,
    "Note played Lin ", nullptr,
    "Velocity        ", nullptr,
    "Aftertouch      ", nullptr,
    "LFO 1           ", nullptr,
    "LFO 2           ", nullptr,
    "LFO 3           ", nullptr,
    "Pitch Envelope  ", nullptr,
    "Amp Anvelope    ", nullptr,
    "Filter Envelope ", nullptr,
    "Pitch Wheel     ", nullptr,
    "Modulation Wheel", nullptr,
    "BreathController", nullptr,
    "Foot Controller ", nullptr,
    "ExpressionContr ", nullptr,
    "CC16 Controller ", nullptr,
    "CC17 Controller ", nullptr,
    "CC18 Controller ", nullptr,
    "CC19 Controller ", nullptr,
    "Random Unipolar ", nullptr,
    "Random Bipolar  ", nullptr,
    "Alternate       ", nullptr,
    "Const           ", nullptr,
    nullptr,
};

// Each destination row carries two older labels after its current one, while source rows carry
// none; in row 0 the older labels differ from the current text.
const char* const DestinationRows[] = {
    "     - - -      ", "Compress. Ratio ", "Compression     ", nullptr,
    "Pitch           ", "Pitch [S]       ", "Pitch [S]       ", nullptr,
    "Pitch [c]       ", "Pitch [c][S]    ", "Pitch [c][S]    ", nullptr,
    "Cutoff          ", "Cutoff          ", "Filter Cutoff   ", nullptr,
    "Cutoff [c]      ", "Cutoff [c]      ", "Cutoff [c]      ", nullptr,
    "Resonance       ", "Resonance       ", "Filter Resonance", nullptr,
    "Resonance [c]   ", "Resonance [c]   ", "Resonance [c]   ", nullptr,
    "Amplitude       ", "Amplitude       ", "Amplitude       ", nullptr,
    "Amplitude [c]   ", "Amplitude [c]   ", "Amplitude [c]   ", nullptr,
    "Pan             ", "Pan             ", "Pan (Stereo Out)", nullptr,
    "Pan [c]         ", "Pan [c]         ", "Pan [c]         ", nullptr,
    "Pitch Level 1[S]", "Pitch Level 1[S]", "Pitch Level 1[S]", nullptr,
    "Pitch Time 1 [S]", "Pitch Time 1 [S]", "Pitch Time 1 [S]", nullptr,
    "Pitch Level 2[S]", "Pitch Level 2[S]", "Pitch Level 2[S]", nullptr,
    "Pitch Time 2 [S]", "Pitch Time 2 [S]", "Pitch Time 2 [S]", nullptr,
    "Amp. Attack [S] ", "Amp. Attack [S] ", "Amp. Attack [S] ", nullptr,
    "Amp. Hold [S]   ", "Amp. Hold [S]   ", "Amp. Hold [S]   ", nullptr,
    "Amp. Decay [S]  ", "Amp. Decay [S]  ", "Amp. Decay [S]  ", nullptr,
    "Amp. Sustain [S]", "Amp. Sustain [S]", "Amp. Sustain [S]", nullptr,
    "Amp. Release [S]", "Amp. Release [S]", "Amp. Release [S]", nullptr,
    "Filter Attack   ", "Filter Attack   ", "Filter Attack   ", nullptr,
    "Filter Hold     ", "Filter Hold     ", "Filter Hold     ", nullptr,
    "Filter Decay    ", "Filter Decay    ", "Filter Decay    ", nullptr,
    "Filter Sustain  ", "Filter Sustain  ", "Filter Sustain  ", nullptr,
    "Filter Release  ", "Filter Release  ", "Filter Release  ", nullptr,
    "Distortion      ", "Distortion      ", "Distortion      ", nullptr,
    "Crusher         ", "Crusher         ", "Crusher         ", nullptr,
    nullptr,
};

// Names of the numbered groups, kept for the life of the program.
const char* const UserNames[] = {"User1", "User2", "User3", "User4"};
// The loops below index these lists up to UserFields, so that count must not exceed their four
// entries.
const char* const SearchUserNames[] = {"SUser1", "SUser2", "SUser3", "SUser4"};
const char* const UserCriteriaNames[] = {"User1 Criteria", "User2 Criteria", "User3 Criteria", "User4 Criteria"};
const char* const LFOPermNames[] = {"LFO0 Perm", "LFO1 Perm", "LFO2 Perm"};
// Indexed up to InsertSlots, so the slot count must not exceed these three names, nor the three
// entries of DefaultEffects.
const char* const EffTypeNames[] = {"Eff 0 Type", "Eff 1 Type", "Eff 2 Type"};
const char* const EffOnNames[] = {"Eff 0 On", "Eff 1 On", "Eff 2 On"};

// Default effect type of each insert slot.
constexpr int DefaultEffects[VandrelGloIns_c::InsertSlots] = {
    VandrelGloIns_c::EffCompressor, VandrelGloIns_c::EffReverb, VandrelGloIns_c::EffFilter};

} // namespace

// Four-character code that tags this set's chunk.
int VandrelGloIns_c::getChunkId() { return Vandrel::fourCC("SYG2"); }

// Creates or joins the parameter set shared by all instances, then defines its parameters only the
// first time that set is seen.
void VandrelGloIns_c::getParaSetPtr(ParaSet_c** shared, int sets) {
    // With a text lock and an empty shared slot, a guarded text set is made around that lock and
    // written into the caller's slot, so later instances find it there instead of making another.
    if (textLock != nullptr && shared != nullptr && *shared == nullptr) {
        *shared = new GuardedTextParaSet_c(getChunkId(), sets, ParameterCount, *textLock);
        paraSet = *shared;
        // Records that this instance made the set, which the allocPara branch below reports the
        // same way.
        createdSet = true;
    } else {
        // Without a lock, or when a set already exists, allocPara makes or joins the set and
        // reports whether it made it.
        createdSet = allocPara(shared, sets, ParameterCount);
    }
    // A missing, invalid or already defined set returns here, so the definitions below run once
    // per shared set and not once per instance.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    // The label tables are filled before the matrix rows, because those rows take their labels and
    // older labels from the tables.
    sourceTable.set(SourceRows);
    destinationTable.set(DestinationRows);

    // Every parameter is defined through instrument 0's row; spreadPara runs only after all of
    // them, the view flags included.
    Parameter_c* p = paraSet->getParaPtr(0);
    // The trailing digits count decimals: 200 to 9900 with two of them is 2.00 to 99.00, default
    // 2.00.
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    p[pPrgName].createCharPtr("PrgName", false, false, "");
    p[pPanorama].createPan("Panorama");
    // With one decimal, -240..240 is -24.0 to +24.0 semitones.
    p[pCoarseTune].createNum("Coar.Tune", "semi", 0.0f, -240, 240, 1, 0);
    // -48 dB to +6 dB in 0.2 dB steps, with a bottom step for silence; -3.0 dB.
    p[pMainVol].createVolume("Main Vol.", -48, 6, -15, true);
    p[pExportInstrumentPath].createCharPtr("Export Instrument Path", false, false, "");
    p[pImportInstrumentPath].createCharPtr("Import Instrument Path", false, false, "");
    p[pExportKitPath].createCharPtr("Export Kit Path", false, false, "");
    // Of the path fields, only this one is created with both flags set.
    p[pImportKitPath].createCharPtr("Import Kit Path", true, true, "");
    p[pImportLMKitPath].createCharPtr("Import LM-Kit Path", false, false, "");
    p[pImportQDKitPath].createCharPtr("Import QD-Kit Path", false, false, "");
    p[pVelZone].createNum("Vel Zone", "", 0.0f, 0, 4, 0, 0);
    // These two fields have no name, just ranges: 1..127 with default 1, and 0..127 with default
    // 0.
    p[pUnnamed12].createNum("", "", 0.0f, 1, 127, 0, 1);
    p[pUnnamed13].createNum("", "", 0.0f, 0, 127, 0, 0);
    // Eight four-character labels in FilterTypes cover the range 1..8.
    p[pFilterType].createEnu("FilterType", "", 1, 8, 4, 1, FilterTypes);
    // 0..100 with two decimals reads 0.00 to 1.00, default 0.50.
    p[pEnvDepth].createNum("EnvDepth", "", 0.0f, 0, 100, 2, 50);
    p[pEnvInv].createOnOff("EnvInv", 0);
    p[pFilOn].createOnOff("Fil On", 0);
    p[pDMVol].createOnOff("DMVol", 0);
    p[pDMVel].createOnOff("DMVel", 1);
    p[pDMWh].createOnOff("DMWh ", 1);
    p[pImportSF2Kit].createCharPtr("Import SF2 Kit", false, false, "");
    p[pDummy].createNum("DUMMY", "", 0.0f, 0, 1, 0, 0);
    // Generators starts at "Sampler", so 0..12 covers its thirteen labels with no "Not set".
    p[pGen0Type].createEnu("Gen 0 Type", "", 0, 12, 10, GenSampler, Generators);
    p[pGenSamType].createEnu("Gen Sam Type", "", 0, 1, 7, 0, GenSamTypes);
    p[pHuman1].createNum("Human1", "%", 0.0f, 0, 100, 2, 10);
    p[pHuman2].createNum("Human2", "%", 0.0f, 0, 100, 2, 10);
    // Zooms holds fourteen four-character labels for 0..13; default 5 is the sixth label, "  32".
    p[pSDZoom].createEnu("SD Zoom", "", 0, 13, 4, 5, Zooms);
    p[pSDSlider].createNum("SD Slider", "pm", 0.0f, 0, 100000, 5, 0);
    // Three decimals: 0.010 to 1.000, default 1.000.
    p[pSDSliderSize].createNum("SD Slider Size", "pm", 0.0f, 10, 1000, 3, 1000);
    p[pSDSample].createNum("SD Sample", "", 0.0f, 0, 99, 0, 0);
    // Each modulation row gets a source, an amount and a destination, all read at LabelWidth from
    // the two tables set above.
    for (int row = 0; row < ModRows; ++row) {
        p[modSource(row)].createEnu("Mod.Source", "", SrcNone, SrcConst, LabelWidth, SrcNone,
                                    sourceTable.getValues(), sourceTable.getCompatib());
        // -1.0000 to 1.0000, shown cut to five characters.
        p[modAmount(row)].createNum("Mod.Amount", "", 0.0f, -10000, 10000, 4, 0, 5);
        p[modDest(row)].createEnu("Mod.Dest. ", "", DstNone, DstCrusher, LabelWidth, DstNone,
                                  destinationTable.getValues(), destinationTable.getCompatib());
    }
    // Nine four-character labels, "mono" to "full", for 1..9; the default 9 is "full", and its top
    // value is marked infinite on the next line.
    p[pVoices].createEnu("Voices", "", 1, 9, 4, 9, VoiceCounts);
    p[pVoices].setInfiniteHi(true);
    p[pHumanOnOff].createOnOff("Human OnOff", 1);
    p[pCompressorOnOff].createOnOff("Compressor OnOff", 0);
    p[pIOType].createEnu("IO Type", "", 0, 1, 4, 0, IOTypes);
    p[pFileIO].createEnu("File IO", "", 2, 3, 6, 2, FileIOs);
    // The page selector runs 0..2, one page per LFO switch defined after it.
    p[pLFOPage].createSel("LFO Page", 0, 2, 0);
    for (int lfo = 0; lfo < 3; ++lfo)
        p[lfoPerm(lfo)].createOnOff(LFOPermNames[lfo], 0);
    p[pGroupID].createNum("Group ID", "", 0.0f, 0, 10, 0, 0);
    // SoundTypes skips "Not set", so 0..14 covers its fifteen seventeen-character labels.
    p[pType].createEnu("Type", "", 0, 14, 17, 0, SoundTypes);
    p[pDescription].createCharPtr("Description", false, false, "");
    p[pSoundLength].createNum("Sound Length", "ms", 0.0f, 1, 10000, 3, 100);
    p[pSampleRate].createNum("SampleRate", "", 0.0f, 1000, 192000, 0, 44100);
    p[pBitDepth].createNum("BitDepth", "", 0.0f, 1, 32, 0, 32);
    p[pChannels].createEnu("Channels", "", 0, 1, 6, 0, ChannelCounts);
    p[pRating].createNum("Rating", "", 0.0f, 0, 10, 0, 0);
    for (int k = 0; k < UserFields; ++k)
        p[user(k)].createCharPtr(UserNames[k], false, false, "");
    p[pSName].createCharPtr("SName", false, false, "");
    // The search field starts at -1 and uses the list with "Not set" in front; its default, -1,
    // shows that label.
    p[pSType].createEnu("SType", "", -1, 14, 17, -1, SearchSoundTypes);
    p[pSDescription].createCharPtr("SDescription", false, false, "");
    p[pSGenerator].createEnu("SGenerator", "", -1, 12, 10, -1, SearchGenerators);
    // These search fields are text, while the stored fields they are checked against are numbers;
    // each is paired with a NumberCriteria choice below.
    p[pSSoundLength].createCharPtr("SSoundLength", false, false, "");
    p[pSSampleRate].createCharPtr("SSampleRate", false, false, "");
    p[pSBitDepth].createCharPtr("SBitDepth", false, false, "");
    p[pSChannels].createEnu("SChannels", "", -1, 1, 7, -1, SearchChannelCounts);
    // The rating search goes one below the stored Rating range, with -1 as its default.
    p[pSRating].createNum("SRating", "", 0.0f, -1, 10, 0, -1);
    for (int k = 0; k < UserFields; ++k)
        p[searchUser(k)].createCharPtr(SearchUserNames[k], false, false, "");
    // Text criteria use three three-character labels and default to 2; the number criteria below
    // use five two-character labels and default to 4.
    p[pNameCriteria].createEnu("Name Criteria", "", 0, 2, 3, 2, TextCriteria);
    p[pSoundDescCriteria].createEnu("Sound Desc Criteria", "", 0, 2, 3, 2, TextCriteria);
    p[pSoundLengthCriteria].createEnu("Sound Length Criteria", "", 0, 4, 2, 4, NumberCriteria);
    p[pSampleRateCriteria].createEnu("SampleRate Criteria", "", 0, 4, 2, 4, NumberCriteria);
    p[pBitDepthCriteria].createEnu("BitDepth Criteria", "", 0, 4, 2, 4, NumberCriteria);
    p[pChannelsCriteria].createEnu("Channels Criteria", "", 0, 4, 2, 4, NumberCriteria);
    p[pRatingCriteria].createEnu("Rating Criteria", "", 0, 4, 2, 4, NumberCriteria);
    for (int k = 0; k < UserFields; ++k)
        p[userCriteria(k)].createEnu(UserCriteriaNames[k], "", 0, 2, 3, 2, TextCriteria);
    // The default, 0, is the "Match Any" label.
    p[pCriteriaMode].createEnu("Criteria Mode", "", 0, 1, 9, 0, CriteriaModes);
    p[pMatrixScreen].createSel("Matrix Screen", 0, 2, 0);
    for (int slot = 0; slot < InsertSlots; ++slot) {
        // Slot defaults come from DefaultEffects: compressor in slot 0, reverb in slot 1, filter
        // in slot 2.
        p[effType(slot)].createEnu(EffTypeNames[slot], "", EffDelay, EffCrusher, 10, DefaultEffects[slot], Effects);
        p[effOn(slot)].createOnOff(EffOnNames[slot], 0);
    }
    p[pFx0Route].createEnu("Fx 0 Route", "", 0, 1, 4, 0, FxRoutes0);
    p[pFx1Route].createEnu("Fx 1 Route", "", 0, 1, 4, 0, FxRoutes1);
    // Both send routes choose from the same three labels; SFx 0 defaults to "Snd1" and SFx 1 to
    // "Snd2".
    p[pSFx0Route].createEnu("SFx 0 Route", "", 0, 2, 4, 0, SendRoutes);
    p[pSFx1Route].createEnu("SFx 1 Route", "", 0, 2, 4, 1, SendRoutes);
    // The instrument + 1 whose program memory last wrote the row (0: not
    // said). Writers before it kept the index undeclared and stored the
    // word 0 there, and their readers take any word there and drop it.
    p[pSavedFrom].createNum("Saved From", "", 0.0f, 0, SavedFromLast, 0, 0);
    p[pEQOn].createOnOff("EQ On", 0);
    // What the editor shows of the instrument (its velocity zone's layers,
    // the sample display's zoom, place and layer) and the copy and paste
    // menu's last choice, not what plays.
    for (int view : {pVelZone, pSDZoom, pSDSlider, pSDSliderSize, pSDSample, pFileIO})
        p[view].setViewOnly();
    // Runs last, after every definition and view flag has been written to instrument 0's row.
    paraSet->spreadPara();
}
