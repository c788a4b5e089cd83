// The generator pages of the pad edit header: the knobs of the eleven
// drum models and of the Diro Raver, then the sampler's pages.
#include "editor/VandrelEditor_c.h"

#include "editor/CMIKnob.h"
#include "editor/VandrelFrames.h"

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

// These are film-strip pictures. All drum-model knobs share one strip, while the Raver has its own
// wave, plain, bipolar and mod-wave strips.
enum Picture : int {
    DrumKnob = 43, RaverWaveKnob = 42, RaverKnob = 54, RaverBipolarKnob = 55, RaverModWave = 16
};
// createDial receives this frame count for each strip. The wave knob's strip has three frames, one
// for each position.
constexpr int KnobPictures = 91, RaverWavePictures = 3;
// The wave knob of three positions covers its range in a quarter of a
// plain knob's drag.
constexpr float RaverWaveWay = 0.25f;

// One knob of a drum-model page: entry, centre, drawn inverted.
struct Knob {
    int index, x, y;
    // Only entries that give a fourth value are drawn inverted, for example 794 and 842.
    bool inverted = false;
};
struct ModelPage {
    // This is the exchange frame number that getExchFrame looks up.
    int frame;
    std::initializer_list<Knob> knobs;
};

// There are eleven pages on frames 40 to 50, each listing its knobs by entry and centre.
const ModelPage ModelPages[] = {
    {40, {{774, 119, 75}, {775, 170, 75}, {779, 221, 75}, {776, 68, 177}, {778, 119, 177}, {784, 170, 177},
          {780, 221, 177}, {777, 272, 177}, {781, 353, 75}, {782, 353, 126}, {783, 353, 177}}},
    {41, {{785, 119, 75}, {786, 170, 75}, {791, 221, 75}, {789, 68, 177}, {793, 119, 177}, {790, 170, 177},
          {792, 221, 177}, {788, 272, 177}, {787, 353, 126}}},
    {42, {{798, 67, 75}, {799, 118, 75}, {801, 67, 126}, {795, 118, 126}, {800, 93, 177}, {794, 210, 126, true},
          {796, 302, 75}, {802, 353, 75}, {797, 302, 126}, {803, 353, 126}, {804, 328, 177}}},
    {43, {{805, 82, 75}, {811, 133, 75}, {810, 184, 75}, {812, 235, 75}, {809, 82, 177}, {813, 133, 177},
          {806, 184, 177}, {808, 235, 177}, {807, 338, 126}}},
    {44, {{814, 144, 75}, {815, 195, 75}, {817, 353, 126}, {818, 93, 177}, {819, 144, 177}, {820, 195, 177},
          {816, 246, 177}}},
    {45, {{821, 158, 75}, {822, 209, 75}, {823, 260, 75}, {824, 158, 177}, {825, 209, 177}, {826, 260, 177}}},
    {46, {{827, 158, 75}, {828, 209, 75}, {829, 260, 75}, {830, 158, 177}, {831, 209, 177}, {832, 260, 177}}},
    {47, {{843, 68, 75}, {844, 119, 75}, {839, 170, 75}, {845, 68, 177}, {846, 119, 177}, {847, 170, 177},
          {842, 262, 126, true}, {840, 353, 100}, {841, 353, 152}}},
    {48, {{856, 158, 75}, {860, 209, 75}, {857, 260, 75}, {858, 184, 177}, {859, 235, 177}}},
    {49, {{834, 158, 75}, {835, 209, 75}, {837, 260, 75}, {833, 158, 177}, {836, 209, 177}, {838, 260, 177}}},
    {50, {{848, 108, 75}, {852, 159, 75}, {849, 210, 75}, {853, 261, 75}, {855, 312, 75}, {850, 184, 177},
          {851, 235, 177}}},
};

// The Diro Raver page's knobs by film strip.
struct RaverKnobRow {
    int picture;
    std::initializer_list<Knob> knobs;
};
// Knobs are grouped by strip, so one nested loop creates each knob with its row's picture.
const RaverKnobRow RaverKnobs[] = {
    {RaverKnob, {{862, 121, 57}, {863, 172, 57}, {865, 326, 57}, {866, 377, 57}, {867, 95, 108}, {868, 146, 108},
                 {869, 326, 128}, {871, 377, 128}, {874, 96, 199}, {876, 198, 199}, {870, 326, 199},
                 {872, 377, 199}}},
    {RaverBipolarKnob, {{864, 262, 128}, {873, 45, 199}, {875, 147, 199}}},
};
enum RaverIndex : int { RaverWave = 861, RaverPitchModWave = 877 };
constexpr int RaverModWaves = 4;

} // namespace

// Every drum-model page builds its knobs on its frame, and setInverted is applied only when
// createDial returns a knob. The Raver page follows, then the sampler pages.
void VandrelEditor_c::createGeneratorControls() {
    for (const ModelPage& page : ModelPages) {
        CModulFrameKx* frame = getExchFrame(page.frame);
        for (const Knob& k : page.knobs)
            if (CMIKnob* knob = createDial(frame, DrumKnob, k.index, k.x, k.y, KnobPictures); knob && k.inverted)
                knob->setInverted(true);
    }
    if (CModulFrameKx* raver = getExchFrame(F::GenDiroRaver)) {
        // The three-position wave knob gets a shorter drag, 0.25 of a plain knob's, and only when
        // it was created.
        if (CMIKnob* wave = createDial(raver, RaverWaveKnob, RaverWave, 61, 57, RaverWavePictures))
            wave->setWay(RaverWaveWay);
        for (const RaverKnobRow& row : RaverKnobs)
            for (const Knob& k : row.knobs)
                createDial(raver, row.picture, k.index, k.x, k.y, KnobPictures);
        // The pitch modulation wave is a radio of four positions in one row.
        createRadio(raver, RaverPitchModWave, 133, 161, RaverModWaves, 1, picture(RaverModWave), false);
    }
    // The sampler pages are built even when the Raver frame is missing.
    createGenSam();
}
