// The product editor's frame tree: every page section in the order of
// building, the dependency rows that pick the shown sections, the sections
// shared by several pages, the page selector and the main frame's left
// column.
#include "editor/VandrelEditor_c.h"

#include "editor/CMenuWithSub.h"
#include "editor/CRadioButtonKx.h"
#include "editor/VandrelFrames.h"
#include "engine/VandrelIds.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/CBitmap.h"

#include <algorithm>

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

// Pictures of the frames.
enum Background : int {
    // Each value is a picture index: makeFrame passes it through picture() to createExchFrame as
    // the frame's background.
    EditMainBack = 2, SendMainBack = 3, PadPageBack = 50, LoopPageBack = 53, SendPageBack = 56, SetupBack = 57,
    StripPageBack = 7, HeaderBack = 58, KitIOBack = 79, SamplerBack = 11, TableBack = 12, WaveformBack = 106,
    DiroRaverBack = 14, EnvelopeBack = 62, MatrixBack = 61, PadFilterBack = 60, LoopFilterBack = 63, LfoBack = 65,
    InsertSlotBack = 78, SliceStripBack = 59, LoopEditBack = 66, LoopMainBack = 104,
    PadLibrarianBack = 110, MidiLibrarianBack = 112, KitLibrarianBack = 114, LoopLibrarianBack = 116,
    PadSampleBrowserBack = 118, LoopSampleBrowserBack = 128, PerformanceSetBack = 124
};
// Pictures of the left column's controls.
enum Picture : int {
    // Most of these go through picture() to a control; StandardKnob and SmallKnob are instead
    // passed straight to createDial as its second argument.
    PageSelector = 44, EditModeRadio = 9, LeftSwitch = 21, GroupMute = 19, GroupSolo = 20, StandardKnob = 41,
    SmallKnob = 40, VolumeHandle = 29, InsertSelectorRadio = 18, InsertOn = 15
};
// Passed as the last argument of every createDial in the left column.
constexpr int KnobPictures = 91;

// Edit indices of the main frame.
enum MainIndex : int {
    // The loop entries are bases: loop l uses base + l. The gaps leave six indices per block, so
    // LoopVolume0 4402 + 5 = 4407 stops just below KitTuning 4408, and LoopMute0 4986 + 5 = 4991
    // stops just below KitSolo 4992.
    MasterVolume = 4400, KitVolume = 4401, LoopVolume0 = 4402, KitTuning = 4408, LoopTuning0 = 4409,
    ControllerOn = 4498, ControllerMode = 4499, EditMode = 4500, NoteSelectsPad = 4501, KitMute = 4985,
    LoopMute0 = 4986, KitSolo = 4992, LoopSolo0 = 4993
};
// Edit indices that pick sections.
enum RowIndex : int {
    // Each index is the controlling index of a dependency row in defineRows: its value picks which
    // child frame of the row's parent is shown.
    BrowserState = 5514, SampleBrowserOn = 5565, PadDisplayState = 5567, GeneratorType = 5230, SampleDisplay = 5229,
    PadLfoPage = 4514, LoopLfoPage = 4515, PadInsertSelector = 5237, LoopInsertSelector = 5238,
    PadEffectType0 = 4677, LoopEffectType0 = 4680, SendEffectType0 = 4614
};
// The insert switches of a filter frame: the pad's 4539.., the loop's 4542...
constexpr int PadInsertOn0 = 4539, LoopInsertOn0 = 4542;

// Places.
constexpr CPoint MainFramePlace{73, 24};
// Where the EditPage radio goes inside the main frame; it has PageCount columns and one row.
constexpr CPoint PageSelectorPlace{15, 0};
// Ten radio positions, matching the ten children of each EditPage row in defineRows.
constexpr int PageCount = 10;
// Shared by the pad strip pages, the pad sample browser and the performance set; the
// PadDisplayState row shows one of them at a time.
constexpr CPoint StripPagePlace{428, 0};
constexpr CPoint HeaderPlace{0, 3};
constexpr CPoint GeneratorPlace{0, 40};
constexpr CPoint SamplerPagePlace{0, 1};
// Shared by the kit, pad and MIDI librarians; the BrowserState row shows one of them or the pad
// header.
constexpr CPoint LibrarianPlace{0, 43};
constexpr CPoint LoopLibrarianPlace{2, 307};
// Shared by each loop's main frame and the loop sample browser; the SampleBrowserOn row picks
// between them.
constexpr CPoint LoopMainPlace{4, 11};
constexpr CPoint LoopEditPlace{2, 305};
constexpr CPoint SliceStripPlace{8, 0};
constexpr CPoint KitIOPlace{1, 0};
// All pad and loop LFO frames sit at this one place; the PadLfoPage and LoopLfoPage rows pick
// which one shows.
constexpr CPoint LfoPlace{274, 18};
constexpr CPoint PadInsertPlace{51, 110}, LoopInsertPlace{51, 111};
constexpr CPoint InsertSelectorPlace{9, 142};
// Insert switch j goes at x 29, y 144 + 15j, so three slots give y 144, 159 and 174, beside the
// selector radio's rows.
constexpr int InsertOnX = 29, InsertOnY = 144, InsertOnStep = 15;

// Sized by the frame-count constants, so a count larger than the initializers leaves null names at
// the end.
constexpr const char* PadPageNames[F::PadPages] = {"FramePagePads0", "FramePagePads1", "FramePagePads2"};
constexpr const char* LoopPageNames[F::Loops] = {"FramePageLoop0", "FramePageLoop1", "FramePageLoop2",
                                                 "FramePageLoop3", "FramePageLoop4", "FramePageLoop5"};
constexpr const char* StripPageNames[F::PadPages] = {"FramePag0116", "FramePag1732", "FramePag3348"};
constexpr const char* LoopEditNames[F::Loops] = {"FrameLoopEdits0", "FrameLoopEdits1", "FrameLoopEdits2",
                                                 "FrameLoopEdits3", "FrameLoopEdits4", "FrameLoopEdits5"};
constexpr const char* LoopMainNames[F::Loops] = {"FrameLoopMain0", "FrameLoopMain1", "FrameLoopMain2",
                                                 "FrameLoopMain3", "FrameLoopMain4", "FrameLoopMain5"};
constexpr const char* PadLfoNames[F::Lfos] = {"FrameLFO0", "FrameLFO1", "FrameLFO2"};
constexpr const char* LoopLfoNames[F::Lfos] = {"FrameLFO0Loo", "FrameLFO1Loo", "FrameLFO2Loo"};

// The generator frames in the order they are made: id, picture, name.
struct GeneratorFrame {
    int id;
    int picture;
    const char* name;
};
// Id 48 is absent here: createPadModules makes it, with the sampler frames, right after the entry
// whose id is F::GenDiroRaver.
constexpr GeneratorFrame GeneratorFrames[] = {
    {40, 92, "FrameGenKick0"},  {41, 93, "FrameGenKick1"},  {42, 97, "FrameGenSnare0"}, {43, 98, "FrameGenSnare1"},
    {44, 99, "FrameGenTom0"},   {45, 94, "FrameGenOHH0"},   {46, 100, "FrameGenCHH0"},  {47, 96, "FrameGenRide1"},
    {49, 90, "FrameGenClaps1"}, {50, 95, "FrameGenPlop1"},  {51, DiroRaverBack, "FrameGenDS"},
};

// A dependency row: controlling index, parent, children ended by -1.
using Row = int[DepMod_c::Count];
// Unused cells stay -1, which ends the child list. Children past Count - 2 are dropped. For
// example, index 5567, parent P and children {a, b, c} give {5567, P, a, b, c, -1, ...}. When the
// children fill every free cell, no -1 follows them.
void fillRow(Row& row, int index, int parent, const int* children, int count) {
    std::fill(std::begin(row), std::end(row), -1);
    row[0] = index;
    row[1] = parent;
    for (int k = 0; k < count && k + 2 < DepMod_c::Count; ++k)
        row[2 + k] = children[k];
}

} // namespace

// Creates the frame, then returns it by looking the id up again. Callers that fill the frame rely
// on the frame getter's result, and the create functions return early on null.
CModulFrameKx* VandrelEditor_c::makeFrame(int id, int x, int y, int bitmap, const char* name) {
    createExchFrame(id, x, y, picture(bitmap), name);
    return getExchFrame(id);
}

// ---------------------------------------------------------------- the whole window

void VandrelEditor_c::createAllEdits() {
    // Without a synth or a main frame nothing is built, no rows are defined and no program is
    // shown.
    if (!synth || !mainFrame)
        return;
    // 1. The main frame with the page selector and the left column.
    exchangeFrames[F::Main] = mainFrame;
    // Its value is VandrelId::EditPage, the controlling index of both EditPage rows, so one
    // selector switches the pages of whichever main frame is shown.
    createRadio(mainFrame, VandrelId::EditPage, int(PageSelectorPlace.x), int(PageSelectorPlace.y), PageCount, 1,
                picture(PageSelector), false);
    createLeftEdits(mainFrame);

    // 2. The main frames and their pages, the pad strip pages.
    makeFrame(F::MainEdit, int(MainFramePlace.x), int(MainFramePlace.y), EditMainBack, "MainFrameEdit");
    // Same place as MainFrameEdit; the EditMode row shows one of the two.
    makeFrame(F::MainSendFx, int(MainFramePlace.x), int(MainFramePlace.y), SendMainBack, "MainFrameSendFx");
    // Pages are made at 0,0; the rows place them under their parent frames.
    for (int k = 0; k < F::PadPages; ++k)
        makeFrame(F::PadPage0 + k, 0, 0, PadPageBack, PadPageNames[k]);
    makeFrame(F::KitSends, 0, 0, SendPageBack, "FramePageKitsSFx");
    for (int l = 0; l < F::Loops; ++l) {
        makeFrame(F::LoopPage0 + l, 0, 0, LoopPageBack, LoopPageNames[l]);
        makeFrame(F::LoopSends0 + l, 0, 0, SendPageBack, LoopPageNames[l]);
    }
    makeFrame(F::Setup, 0, 0, SetupBack, "FramePageSetup");
    // One strip page per pad page, all at StripPagePlace.
    for (int k = 0; k < F::PadPages; ++k)
        makeFrame(F::PadStrips0 + k, int(StripPagePlace.x), int(StripPagePlace.y), StripPageBack, StripPageNames[k]);

    // 3. The sample browsers, the performance set, the kit bar.
    createPadSampleBrowser(makeFrame(F::PadSampleBrowser, int(StripPagePlace.x), int(StripPagePlace.y),
                                     PadSampleBrowserBack, "FrameSamLoad"));
    // Placed where each loop's main frame sits, because the SampleBrowserOn row swaps the two.
    createLoopSampleBrowser(makeFrame(F::LoopSampleBrowser, int(LoopMainPlace.x), int(LoopMainPlace.y),
                                      LoopSampleBrowserBack, "FrameLooSamLoad"));
    // Shares StripPagePlace with the strip pages and the pad sample browser.
    createPerformanceSetup(makeFrame(F::PerformanceSet, int(StripPagePlace.x), int(StripPagePlace.y),
                                     PerformanceSetBack, "PerformanceFrame"));
    // The kit bar; updateDepModStatic ties it to every pad strip page.
    createExpImpEdits(makeFrame(F::KitIO, int(KitIOPlace.x), int(KitIOPlace.y), KitIOBack, "FrameKitIO"));

    // 4. The generator pages.
    createPadModules();

    // 5. The 48 pad strips: pad 16k + 4r + c on page k, row r, column c.
    constexpr int Columns = 4, Rows = 4, StripWidth = 111, StripTop = 67, StripHeight = 125;
    // Page k, row r, column c gives pad PadsPerPage*k + 4r + c. For example, k 1, r 2, c 3 gives
    // PadsPerPage + 11, placed at x 111*3 = 333 and y 67 + 125*2 = 317.
    for (int k = 0; k < F::PadPages; ++k)
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) {
                const int pad = Vandrel_c::PadsPerPage * k + Columns * r + c;
                // Each pad's controls start at their own block of PadStripRows edit indices, so
                // pad 2's block begins at 2 * PadStripRows.
                createInstEdits(getExchFrame(F::PadStrips0 + k), pad, VandrelId::PadStripRows * pad,
                                StripWidth * c, StripTop + StripHeight * r);
            }

    // 6. The pad edit header and the librarian pages.
    createPadHeader(makeFrame(F::PadHeader, int(HeaderPlace.x), int(HeaderPlace.y), HeaderBack, "FramePadEdits"));
    // The three librarians share LibrarianPlace; the BrowserState row picks one of them or the
    // header.
    createPadLibrarian(makeFrame(F::PadLibrarian, int(LibrarianPlace.x), int(LibrarianPlace.y), PadLibrarianBack,
                                 "PadLibrarianFrame"));
    createKitLibrarian(makeFrame(F::KitLibrarian, int(LibrarianPlace.x), int(LibrarianPlace.y), KitLibrarianBack,
                                 "KitLibrarianFrame"));
    createMidiLibrarian(makeFrame(F::MidiLibrarian, int(LibrarianPlace.x), int(LibrarianPlace.y),
                                  MidiLibrarianBack, "MIDILibrarianFrame"));
    createLoopLibrarian(makeFrame(F::LoopLibrarian, int(LoopLibrarianPlace.x), int(LoopLibrarianPlace.y),
                                  LoopLibrarianBack, "LoopLibrarianFrame"));

    // 7. The voice frames of pads and loops, the LFO frames, the send pages.
    makeFrame(F::PadEnvelopes, 0, 124, EnvelopeBack, "FramePadEnvKit");
    // These pad voice frames are built once at fixed places and shared by every pad;
    // updateDepModStatic attaches them to the header and the sampler page.
    makeFrame(F::PadMatrix, 0, 274, MatrixBack, "FramePadMtxKit");
    makeFrame(F::PadFilter, 0, 372, PadFilterBack, "FramePadFilKit");
    // The loop voice frames are likewise shared, by every loop edit frame.
    makeFrame(F::LoopEnvelopes, 3, 65, EnvelopeBack, "FramePadEnvLoo");
    makeFrame(F::LoopMatrix, 3, 177, MatrixBack, "FramePatMtxLoo");
    makeFrame(F::LoopFilter, 428, 65, LoopFilterBack, "FramePadFilLoo");
    // Pad and loop LFOs get frames of their own at one place each.
    for (int n = 0; n < F::Lfos; ++n)
        makeFrame(F::PadLfo0 + n, int(LfoPlace.x), int(LfoPlace.y), LfoBack, PadLfoNames[n]);
    for (int n = 0; n < F::Lfos; ++n)
        makeFrame(F::LoopLfo0 + n, int(LfoPlace.x), int(LfoPlace.y), LfoBack, LoopLfoNames[n]);
    // Comes after the send pages of step 2, since the send rows of defineRows name those frames.
    createFxSends();

    // 8. The insert-slot selectors and switches, the insert slots.
    createInsertSelector(getExchFrame(F::PadFilter), 0);
    // A nonzero base makes createInsertSelector build the loop's radio and switches. Both calls
    // need the filter frames from step 7; a missing frame makes the call do nothing.
    createInsertSelector(getExchFrame(F::LoopFilter), LoopEditOffset);
    // Loop slot j is numbered j + SlotsPerInstrument in createFxInserts, after all pad slots.
    // defineRows uses the same numbering with F::insertEffect.
    for (int j = 0; j < F::SlotsPerInstrument; ++j) {
        createFxInserts(makeFrame(F::PadInsert0 + j, int(PadInsertPlace.x), int(PadInsertPlace.y), InsertSlotBack,
                                  "InsFx0K + FxInsIdx"),
                        j);
        createFxInserts(makeFrame(F::LoopInsert0 + j, int(LoopInsertPlace.x), int(LoopInsertPlace.y),
                                  InsertSlotBack, "InsFx0L + FxInsIdx"),
                        j + F::SlotsPerInstrument);
    }

    // 9. The slice strip, the loop edit and main frames.
    createSliceIns(
        makeFrame(F::SliceStrip, int(SliceStripPlace.x), int(SliceStripPlace.y), SliceStripBack, "FrameSliceIns"));
    for (int l = 0; l < F::Loops; ++l) {
        // The loop edit frames are empty here; the shared loop voice frames reach them through
        // updateDepModStatic.
        makeFrame(F::LoopEdit0 + l, int(LoopEditPlace.x), int(LoopEditPlace.y), LoopEditBack, LoopEditNames[l]);
        createLoop(
            makeFrame(F::LoopMain0 + l, int(LoopMainPlace.x), int(LoopMainPlace.y), LoopMainBack, LoopMainNames[l]),
            l);
    }

    // 10. The voice pages of the edited pad, then of the edited slice.
    createVoicePages(0);
    // Runs after every voice, LFO and insert frame exists; the offset shifts the slice's edit
    // indices past the pad's.
    createVoicePages(LoopEditOffset);

    // 11. The setup page.
    createSetup(getExchFrame(F::Setup));

    // 12. The dependency rows; 13. every row applied, the program shown.
    defineRows();
    // The rows must be defined before this call applies them all, or no section would be picked.
    updateDepMod(-1);
    // Shows the synth's current program once every control exists.
    prgChanged(synth->getCurProgramIdx(false));
}

void VandrelEditor_c::defineRows() {
    // One buffer is refilled for each row.
    Row row;
    auto define = [&](int index, int parent, std::initializer_list<int> children) {
        fillRow(row, index, parent, children.begin(), int(children.size()));
        defineDepMod(row);
    };
    // EditMode radio value 0 shows MainEdit and value 1 shows MainSendFx.
    define(EditMode, F::Main, {F::MainEdit, F::MainSendFx});
    // Page value v shows child v: values 0 to 8 show frame ids 1 to 9, and value 9 shows Setup.
    define(VandrelId::EditPage, F::MainEdit, {1, 2, 3, 4, 5, 6, 7, 8, 9, F::Setup});
    // Page values 0, 1 and 2 all show frame 14 under the send main frame; value 9 shows Setup as
    // in the edit row.
    define(VandrelId::EditPage, F::MainSendFx, {14, 14, 14, 15, 16, 17, 18, 19, 20, F::Setup});
    for (int k = 0; k < F::PadPages; ++k)
        define(BrowserState, F::PadPage0 + k, {F::PadHeader, F::KitLibrarian, F::PadLibrarian, F::MidiLibrarian});
    for (int l = 0; l < F::Loops; ++l) {
        const int edit = F::LoopEdit0 + l;
        // On a loop page, BrowserState values 0, 1 and 3 keep the loop's edit frame and value 2
        // shows the loop librarian.
        define(BrowserState, F::LoopPage0 + l, {edit, edit, F::LoopLibrarian, edit});
        // Value 0 shows the loop's main frame and value 1 shows the single loop sample browser,
        // which every loop page row names.
        define(SampleBrowserOn, F::LoopPage0 + l, {F::LoopMain0 + l, F::LoopSampleBrowser});
    }
    for (int k = 0; k < F::PadPages; ++k)
        define(PadDisplayState, F::PadPage0 + k, {F::PadStrips0 + k, F::PadSampleBrowser, F::PerformanceSet});
    // The generator ids are consecutive from GenSampler, so GeneratorType value g shows frame
    // GenSampler + g.
    int generators[F::Generators];
    for (int g = 0; g < F::Generators; ++g)
        generators[g] = F::GenSampler + g;
    fillRow(row, GeneratorType, F::PadHeader, generators, F::Generators);
    defineDepMod(row);
    define(SampleDisplay, F::GenSampler, {F::SampleTable, F::SampleDisplay});
    define(PadLfoPage, F::PadMatrix, {F::PadLfo0, F::PadLfo0 + 1, F::PadLfo0 + 2});
    define(LoopLfoPage, F::LoopMatrix, {F::LoopLfo0, F::LoopLfo0 + 1, F::LoopLfo0 + 2});
    define(PadInsertSelector, F::PadFilter, {F::PadInsert0, F::PadInsert0 + 1, F::PadInsert0 + 2});
    define(LoopInsertSelector, F::LoopFilter, {F::LoopInsert0, F::LoopInsert0 + 1, F::LoopInsert0 + 2});
    int pages[F::EffectTypes];
    for (int j = 0; j < F::SlotsPerInstrument; ++j) {
        for (int t = 0; t < F::EffectTypes; ++t)
            pages[t] = F::insertEffect(j, t);
        fillRow(row, PadEffectType0 + j, F::PadInsert0 + j, pages, F::EffectTypes);
        defineDepMod(row);
        for (int t = 0; t < F::EffectTypes; ++t)
            pages[t] = F::insertEffect(j + F::SlotsPerInstrument, t);
        fillRow(row, LoopEffectType0 + j, F::LoopInsert0 + j, pages, F::EffectTypes);
        defineDepMod(row);
    }
    for (int q = 0; q < F::SendSlots; ++q) {
        for (int t = 0; t < F::EffectTypes; ++t)
            pages[t] = F::sendEffect(q, t);
        // Each send page holds SlotsPerUnit*UnitsPerPage slots. With a product of 4, slots 0 to 3
        // go under KitSends and slot 5 under KitSends + 1.
        fillRow(row, SendEffectType0 + q, F::KitSends + q / (F::SlotsPerUnit * F::UnitsPerPage), pages,
                F::EffectTypes);
        defineDepMod(row);
    }
}

// Pairs each shared frame with the frames that always carry it, independent of any row value.
void VandrelEditor_c::updateDepModStatic() {
    for (int k = 0; k < F::PadPages; ++k)
        selectModStatic(F::PadStrips0 + k, F::KitIO);
    selectModStatic(F::GenSampler, F::PadEnvelopes);
    selectModStatic(F::PadHeader, F::PadMatrix);
    selectModStatic(F::PadHeader, F::PadFilter);
    // Each of the four loop voice frames is tied to all loop edit frames, so every loop edits
    // through the same frames.
    for (int shared : {F::LoopEnvelopes, F::LoopMatrix, F::LoopFilter, F::SliceStrip})
        for (int l = 0; l < F::Loops; ++l)
            selectModStatic(F::LoopEdit0 + l, shared);
}

// ---------------------------------------------------------------- frames of the pages

void VandrelEditor_c::createPadModules() {
    for (const GeneratorFrame& g : GeneratorFrames) {
        makeFrame(g.id, int(GeneratorPlace.x), int(GeneratorPlace.y), g.picture, g.name);
        // The sampler frames and frame 48 are made right after the F::GenDiroRaver entry, keeping
        // the order of creation set by the table.
        if (g.id == F::GenDiroRaver) {
            // The sampler with its two sub-pages, then the second cymbal.
            makeFrame(F::GenSampler, int(GeneratorPlace.x), int(GeneratorPlace.y), SamplerBack, "FrameGenSam");
            // The table and waveform sub-pages share one place; the SampleDisplay row picks one.
            makeFrame(F::SampleTable, int(SamplerPagePlace.x), int(SamplerPagePlace.y), TableBack,
                      "FrameGenSamTable");
            makeFrame(F::SampleDisplay, int(SamplerPagePlace.x), int(SamplerPagePlace.y), WaveformBack,
                      "FrameGenSamDisplay");
            makeFrame(48, int(GeneratorPlace.x), int(GeneratorPlace.y), 91, "FrameGenCym2");
        }
    }
    // Called after every generator frame exists.
    createGeneratorControls();
}

void VandrelEditor_c::createInsertSelector(CModulFrameKx* frame, int base) {
    if (!frame)
        return;
    // Any nonzero base counts as loop, so pad calls must pass 0.
    const bool loop = base != 0;
    // One column and SlotsPerInstrument rows; the radio's value is the index of the
    // insert-selector row that picks the shown insert slot.
    createRadio(frame, loop ? LoopInsertSelector : PadInsertSelector, int(InsertSelectorPlace.x),
                int(InsertSelectorPlace.y), 1, F::SlotsPerInstrument, picture(InsertSelectorRadio), false);
    for (int j = 0; j < F::SlotsPerInstrument; ++j)
        createOnOff(frame, (loop ? LoopInsertOn0 : PadInsertOn0) + j, InsertOnX, InsertOnY + InsertOnStep * j,
                    picture(InsertOn), false);
}

// ---------------------------------------------------------------- the left column

void VandrelEditor_c::createLeftEdits(CModulFrameKx* frame) {
    if (!frame)
        return;
    // Master volume: an 18 x 64 slider whose handle runs along x 25, y 69..121.
    createSlider(MasterVolume, 17, 63, 18, 64, 25, 69, 2, 52, frame->getBackground(), picture(VolumeHandle), frame);
    createOnOff(frame, ControllerOn, 41, 82, picture(LeftSwitch), false);
    createMenu(frame, fontColour, ControllerMode, 38, 70, 30, 11, false, true, kCenterText);
    createOnOff(frame, NoteSelectsPad, 41, 112, picture(LeftSwitch), false);
    // Two columns and one row, for the two values of the EditMode row.
    createRadio(frame, EditMode, 4, 135, 2, 1, picture(EditModeRadio), false);
    createDial(frame, StandardKnob, KitVolume, 26, 188, KnobPictures);
    createDial(frame, SmallKnob, KitTuning, 57, 192, KnobPictures);
    createOnOff(frame, KitMute, 8, 203, picture(GroupMute), false);
    createOnOff(frame, KitSolo, 23, 203, picture(GroupSolo), false);
    // Each loop's group is 64 px below the previous one; loop 2 has its volume at y 380, tuning at
    // 384 and mute and solo at 395.
    constexpr int LoopStep = 64;
    for (int l = 0; l < F::Loops; ++l) {
        const int dy = LoopStep * l;
        createDial(frame, StandardKnob, LoopVolume0 + l, 26, 252 + dy, KnobPictures);
        createDial(frame, SmallKnob, LoopTuning0 + l, 57, 256 + dy, KnobPictures);
        createOnOff(frame, LoopMute0 + l, 8, 267 + dy, picture(GroupMute), false);
        createOnOff(frame, LoopSolo0 + l, 24, 267 + dy, picture(GroupSolo), false);
    }
}
