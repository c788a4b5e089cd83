// The gallery's settings of the test instrument.
#include "Source/Synth/tests/plugin/ToneControls.h"

#include "Source/Synth/ParaSet_c.h"
#include "platform/vst2/VstInterface.h"

// Four names of 9 characters; the two "Poly" forms make a sub-menu.
const char ToneControls_c::ModeNames[] = "Mono     Poly$SoftPoly$HardLegato   ";
// ModeNames is read as four fixed fields of ModeNameWidth characters, so each name is padded with
// spaces to 9 ("Mono" plus five spaces, while "Poly$Soft" fills its field exactly); the check
// catches a field that is too long or too short, which would shift every later name.
static_assert(sizeof(ToneControls_c::ModeNames) == 4 * ToneControls_c::ModeNameWidth + 1);
// Sixteen steps, one character each, with "1" on every fourth step.
const char ToneControls_c::InitialSteps[] = "1000100010001000";

namespace {

// Sized to end at pPadNote0: the 48 pad-note settings share one name, which nameOf supplies.
const char* const kNames[ToneControls_c::pPadNote0] = {
    "Version", "Switch", "Drive",     "Level",  "Tune",        "Shape",  "Mode", "Steps", "Bars",
    "Depth",   "Pitch",  "Rating",    "Threshold", "Scroll",   "Scroll Size", "Sample", "Name", "Taps",
    "Lamp",    "Groove Drag", "Arranger", "Clear Taps"};

} // namespace

const char* ToneControls_c::nameOf(int parameter) {
    // Every index from pPadNote0 up to ParaCount - 1 is a pad note.
    if (parameter >= pPadNote0 && parameter < ParaCount)
        return "Pad Note";
    // Any other index, negative or past ParaCount, gets an empty name instead of reading outside
    // kNames.
    return parameter >= 0 && parameter < pPadNote0 ? kNames[parameter] : "";
}

int ToneControls_c::getChunkId() { return CCONST('T', 'C', 'T', 'L'); }

void ToneControls_c::getParaSetPtr(ParaSet_c** shared, int) {
    // One set holding all ParaCount settings.
    createParaSet(shared, 1, ParaCount);
    // Returns early when there is no usable set or its settings are already defined, so a second
    // call leaves every value as it stands.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pVersion].createNum(kNames[pVersion], "", 0.0f, 200, 9900, 2, 200);
    p[pSwitch].createOnOff(kNames[pSwitch], 0);
    p[pDrive].createNum(kNames[pDrive], "%", 0.0f, 0, 100, 0, 30);
    p[pLevel].createNum(kNames[pLevel], "%", 0.0f, 0, 100, 0, 50);
    p[pTune].createNum(kNames[pTune], "", 0.0f, -1200, 1200, 2, 0);
    p[pShape].createNum(kNames[pShape], "", 0.0f, 0, 3, 0, 0);
    // The field width passed here must match the ModeNames layout checked above.
    p[pMode].createEnu(kNames[pMode], "", 0, 3, ModeNameWidth, 0, ModeNames);
    p[pSteps].createCharPtr(kNames[pSteps], false, false, InitialSteps);
    p[pBars].createNum(kNames[pBars], "", 0.0f, 1, 16, 0, 4);
    p[pDepth].createNum(kNames[pDepth], "", 0.0f, -100, 100, 0, 0);
    p[pPitch].createNum(kNames[pPitch], "", 0.0f, -1200, 1200, 0, 0);
    p[pRating].createNum(kNames[pRating], "", 0.0f, 0, 11, 0, 0);
    p[pThreshold].createNum(kNames[pThreshold], "%", 0.0f, 0, 100, 0, 40);
    p[pScroll].createNum(kNames[pScroll], "", 0.0f, 0, 100, 0, 0);
    p[pScrollSize].createNum(kNames[pScrollSize], "", 0.0f, 0, 100, 0, 30);
    p[pSample].createString(kNames[pSample], true, false);
    p[pName].createCharPtr(kNames[pName], false, false, "Gallery");
    p[pTaps].createNum(kNames[pTaps], "", 0.0f, 0, TapsLimit, 0, 0);
    p[pLamp].createOnOff(kNames[pLamp], 0);
    p[pGrooveDrag].createOnOff(kNames[pGrooveDrag], 0);
    p[pArranger].createNum(kNames[pArranger], "", 0.0f, -1, 1, 0, 0);
    p[pClearTaps].createOnOff(kNames[pClearTaps], 0);
    // Pad n starts at FirstPadNote + n: pad 0 gets 36 and pad 47 gets 83.
    for (int n = 0; n < PadNotes; ++n)
        p[pPadNote0 + n].createNum(nameOf(pPadNote0 + n), "", 0.0f, 0, 127, 0, FirstPadNote + n);
    paraSet->spreadPara();
}
