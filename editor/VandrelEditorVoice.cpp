// The voice pages, once for the edited pad (edit-index base 0) and once for
// the edited slice of a loop (base LoopEditOffset): the pitch and amplitude
// envelopes, the modulation matrix with the LFO page selector, the three
// LFO pages, the filter frame with filter, filter envelope, drive, crush,
// hum and equaliser. The equaliser builder also serves the send units.
#include "editor/VandrelEditor_c.h"

#include "editor/VandrelFrames.h"
#include "platform/gui/CBitmap.h"

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

// Picture ids handed to picture(), which yields null for ids outside its table; the matrix screen
// and velocity-to-volume switch each have a pad and a loop picture, picked by whether base is 0.
enum Picture : int {
    StandardKnob = 41, SmallKnob = 40, EnvelopeHandle = 29, PadMatrixScreen = 33, LoopMatrixScreen = 47,
    PadVelocityVolume = 108, LoopVelocityVolume = 109, LfoPageRadio = 45, LfoRetrigger = 26, GeneralOnOff = 25,
    SmallOnOff = 8
};
// Frame count of every knob film strip on these pages, passed to each createDial call.
constexpr int KnobPictures = 91;

// Offsets from a voice's base.
enum VoiceOffset : int {
    // Added to a voice's base: 0 for the edited pad, LoopEditOffset (80) for the edited slice, so
    // the loop's cutoff is 80 + 46 = 126. AmpAttack and FilterAttack each start six consecutive
    // stage entries (6..11 and 51..56).
    PitchLevel1 = 0, PitchTime1 = 1, PitchLevel2 = 2, PitchTime2 = 3, PitchCurve1 = 4, PitchCurve2 = 5,
    AmpAttack = 6, AmpCurveA = 12, AmpCurveD = 13, AmpCurveR = 14,
    MatrixScreen = 15, VelocityVolume = 17, FirstAmount = 18, FirstSource = 19, FirstDestination = 20,
    LfoSymmetry = 30, LfoFrequency = 31, LfoSync = 32, LfoWaveform = 33, LfoRetrig = 34,
    FilterOn = 45, FilterCutoff = 46, FilterResonance = 47, FilterType = 48, FilterInverse = 49,
    FilterDepth = 50, FilterAttack = 51, FilterCurveA = 57, FilterCurveD = 58, FilterCurveR = 59,
    EqFirst = 60, Drive = 70, Crush = 71, HumOn = 76, HumStyle = 77, HumExactness = 78, HumSpectrum = 79
};
// Edit indices of the voice-level selectors and switches.
enum SelectorIndex : int { PadLfoPage = 4514, LoopLfoPage = 4515, PadEqOn = 4516, LoopEqOn = 4517, SendEqOn0 = 4518 };
// The equaliser's modes: the pad's, the loop's, or a send unit 0..20.
constexpr int PadEqMode = -2, LoopEqMode = -1, SendUnits = 21;
// A send unit's equaliser switch sits this many pixels left of the x the equaliser gets.
constexpr int SendSwitchShift = 25;

// An envelope's six stage sliders: 18 x 60 at x0 + 21k, their handles on
// a 2 x 48 track centred 8 pixels right and 6 down of the slider's corner.
constexpr int Stages = 6, StageStep = 21, StageWidth = 18, StageHeight = 60, TrackWidth = 2, TrackHeight = 48;
// For the slider at x 259, y 40, the handle track starts at (267, 46).
constexpr int TrackShiftX = 8, TrackShiftY = 6;

// The matrix: four rows from y 33, 14 apart, three entries each.
constexpr int MatrixRows = 4, MatrixTop = 33, MatrixRowStep = 14, MatrixStride = 3;
// Size of the matrix's source and destination menus.
constexpr int MenuWidth = 102, MenuHeight = 11;
// LFO n's entries lie 5n further on.
constexpr int LfoStride = 5;
// The filter frame's equaliser place.
constexpr int EqX = 276, EqY = 0;

// One equaliser knob: offset from the first entry, place from (x, y).
struct EqKnob {
    // offset is added to base + EqFirst; dx and dy are added to the x and y the equaliser is
    // placed at.
    int offset, dx, dy;
};
// Ten knobs covering entries EqFirst..EqFirst + 9 (60..69); at the filter frame's (276, 0), knob 0
// lands on (305, 32).
constexpr EqKnob EqKnobs[] = {
    {0, 29, 32}, {1, 29, 63}, {2, 60, 32}, {3, 60, 63}, {4, 60, 94},
    {5, 91, 32}, {6, 91, 63}, {7, 91, 94}, {8, 122, 32}, {9, 122, 63},
};

} // namespace

// Any nonzero base selects the loop frames. getExchFrame may yield null, and each builder then
// returns without making anything.
void VandrelEditor_c::createVoicePages(int base) {
    const bool loop = base != 0;
    createEnvEdits(getExchFrame(loop ? F::LoopEnvelopes : F::PadEnvelopes), base);
    createMatrixEdits(getExchFrame(loop ? F::LoopMatrix : F::PadMatrix), base);
    // LFO n takes frame LfoN + n and base + 5n; the loop's LFO 2 has base 90, so its frequency is
    // entry 121.
    for (int n = 0; n < F::Lfos; ++n)
        createLFOEdits(getExchFrame((loop ? F::LoopLfo0 : F::PadLfo0) + n), base + LfoStride * n);
    // The equaliser and the filter controls share one frame; the equaliser is built first.
    CModulFrameKx* filter = getExchFrame(loop ? F::LoopFilter : F::PadFilter);
    createEQEdits(filter, base, EqX, EqY, loop ? LoopEqMode : PadEqMode);
    createFilterEdits(filter, base);
}

void VandrelEditor_c::createEnvEdits(CModulFrameKx* frame, int base) {
    if (!frame)
        return;
    // The four pitch dials sit 40 pixels apart on one row, with the two curve knobs above them.
    constexpr int PitchY = 74;
    createDial(frame, StandardKnob, base + PitchLevel1, 55, PitchY, KnobPictures);
    createDial(frame, StandardKnob, base + PitchTime1, 95, PitchY, KnobPictures);
    createDial(frame, StandardKnob, base + PitchLevel2, 135, PitchY, KnobPictures);
    createDial(frame, StandardKnob, base + PitchTime2, 175, PitchY, KnobPictures);
    createGSL(frame, base + PitchCurve1, 92, 23, false);
    createGSL(frame, base + PitchCurve2, 172, 23, false);
    constexpr int StageX = 259, StageY = 40;
    // Amp stage k edits base + 6 + k; sliders run x 259, 280, ... 364.
    for (int k = 0; k < Stages; ++k) {
        const int x = StageX + StageStep * k;
        createSlider(base + AmpAttack + k, x, StageY, StageWidth, StageHeight, x + TrackShiftX, StageY + TrackShiftY,
                     TrackWidth, TrackHeight, frame->getBackground(), picture(EnvelopeHandle), frame);
    }
    createGSL(frame, base + AmpCurveA, 265, 23, true);
    createGSL(frame, base + AmpCurveD, 307, 23, false);
    createGSL(frame, base + AmpCurveR, 370, 23, false);
}

void VandrelEditor_c::createMatrixEdits(CModulFrameKx* frame, int base) {
    if (!frame)
        return;
    // As in createVoicePages, any nonzero base counts as the loop.
    const bool loop = base != 0;
    createRadio(frame, base + MatrixScreen, 208, 0, 3, 1, picture(loop ? LoopMatrixScreen : PadMatrixScreen), false);
    createOnOff(frame, base + VelocityVolume, 162, 2, picture(loop ? LoopVelocityVolume : PadVelocityVolume), false);
    for (int k = 0; k < MatrixRows; ++k) {
        // Row r starts at base + 3r: on the pad, row 3 has amount 27, source 28, destination 29.
        // The amount display sits one pixel above its menus.
        const int y = MatrixTop + MatrixRowStep * k, row = base + MatrixStride * k;
        createMenu(frame, fontColour, row + FirstSource, 7, y, MenuWidth, MenuHeight, false, true, kCenterText);
        createDepth(frame, row + FirstAmount, 115, y - 1, 36, 13);
        createMenu(frame, fontColour, row + FirstDestination, 153, y, MenuWidth, MenuHeight, false, true,
                   kCenterText);
    }
    // The LFO page selector has a fixed index per pad or loop, not base-relative; it shows F::Lfos
    // choices and its x differs by one pixel between the two.
    createRadio(frame, loop ? LoopLfoPage : PadLfoPage, loop ? 360 : 359, 0, F::Lfos, 1, picture(LfoPageRadio),
                false);
}

void VandrelEditor_c::createLFOEdits(CModulFrameKx* frame, int base) {
    if (!frame)
        return;
    // Each LFO entry is base (already shifted by 5n) plus its offset.
    createDial(frame, StandardKnob, base + LfoFrequency, 24, 24, KnobPictures);
    createDial(frame, StandardKnob, base + LfoSymmetry, 57, 51, KnobPictures);
    createMenu(frame, fontColour, base + LfoSync, 48, 15, 40, 12, false, true, kCenterText);
    createMenu(frame, fontColour, base + LfoWaveform, 81, 43, 40, 12, false, true, kCenterText);
    createOnOff(frame, base + LfoRetrig, 104, 19, picture(LfoRetrigger), false);
}

void VandrelEditor_c::createFilterEdits(CModulFrameKx* frame, int base) {
    if (!frame)
        return;
    createOnOff(frame, base + FilterOn, 43, 0, picture(GeneralOnOff), false);
    createMenu(frame, fontColour, base + FilterType, 44, 21, 55, 10, false, true, kCenterText);
    createDial(frame, SmallKnob, base + Drive, 25, 36, KnobPictures);
    createDial(frame, SmallKnob, base + Crush, 25, 82, KnobPictures);
    createDial(frame, SmallKnob, base + FilterResonance, 119, 36, KnobPictures);
    createDial(frame, SmallKnob, base + FilterDepth, 119, 82, KnobPictures);
    createDial(frame, StandardKnob, base + FilterCutoff, 72, 68, KnobPictures);
    createOnOff(frame, base + FilterInverse, 111, 97, picture(SmallOnOff), false);
    // Filter stage k edits base + 51 + k; sliders run x 146 to 251, handle tracks shifted as for
    // the amp envelope.
    constexpr int StageX = 146, StageY = 41;
    for (int k = 0; k < Stages; ++k) {
        const int x = StageX + StageStep * k;
        createSlider(base + FilterAttack + k, x, StageY, StageWidth, StageHeight, x + TrackShiftX,
                     StageY + TrackShiftY, TrackWidth, TrackHeight, frame->getBackground(), picture(EnvelopeHandle),
                     frame);
    }
    createGSL(frame, base + FilterCurveA, 152, 23, true);
    createGSL(frame, base + FilterCurveD, 194, 23, false);
    createGSL(frame, base + FilterCurveR, 257, 23, false);
    // Hum.
    createOnOff(frame, base + HumOn, 230, 114, picture(GeneralOnOff), false);
    createDial(frame, StandardKnob, base + HumStyle, 256, 158, KnobPictures);
    createDial(frame, StandardKnob, base + HumExactness, 309, 172, KnobPictures);
    createDial(frame, StandardKnob, base + HumSpectrum, 346, 140, KnobPictures);
}

// The mode decides only which on/off switch is made; the ten knobs come for any mode.
void VandrelEditor_c::createEQEdits(CModulFrameKx* frame, int base, int x, int y, int mode) {
    if (!frame)
        return;
    // A send unit's switch index is 4518 + mode (unit 20: 4538), drawn at x - 25; a mode outside
    // -2, -1 and 0..20 gets no switch.
    if (mode == PadEqMode)
        createOnOff(frame, PadEqOn, x, y, picture(GeneralOnOff), false);
    else if (mode == LoopEqMode)
        createOnOff(frame, LoopEqOn, x, y, picture(GeneralOnOff), false);
    else if (mode >= 0 && mode < SendUnits)
        createOnOff(frame, SendEqOn0 + mode, x - SendSwitchShift, y, picture(GeneralOnOff), false);
    // Each knob edits base + 60 + its offset.
    for (const EqKnob& knob : EqKnobs)
        createDial(frame, SmallKnob, base + EqFirst + knob.offset, x + knob.dx, y + knob.dy, KnobPictures);
}
