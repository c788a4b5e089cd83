// The editor base's control factories: each constructs its control,
// registers it in the control table with its kind and the engine's default,
// refreshes it from the engine and adds it to its page section.
#include "editor/SynthEditor_c.h"

#include "Source/Synth/Synth.h"
#include "editor/CDragSource.h"
#include "editor/CFileDialog4Kx.h"
#include "editor/CLabelKx.h"
#include "editor/CMenuWithSub.h"
#include "editor/CModDepthDisp.h"
#include "editor/COnOffBar.h"
#include "editor/COnOffButtonKx.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CRadioButtonKx.h"
#include "editor/CSliderKx.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CVarDisplay.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CTextEdit.h"

using namespace VSTGUI;

namespace {

// A slider's handle overlaps its track by this much along the track.
constexpr int kHandleOverlap = 2;
// A radio group that is not a film strip holds two images of the group.
constexpr int kRadioImages = 2;
// Step rows hold at most this many steps.
constexpr int kMaxSteps = 16;
// A step picture holds the off look above the on look.
constexpr int kStepLooks = 2;
// Text colours brighter than this (red + green + blue) get the dark back
// colour, the others the light one.
constexpr int kBrightText = 333;
// For example, white text (255 + 255 + 255 = 765) gets the dark back colour, while grey text at
// (100, 100, 100), summing to 300, gets the light one.
constexpr CColor kDarkBack{20, 20, 40, 255};
constexpr CColor kLightBack{240, 240, 255, 255};

// This gives a rectangle with its top-left corner at (x, y) and a size of w by h.
CRect placed(int x, int y, int w, int h) { return CRect::at(CPoint(x, y), w, h); }

// The font of a text field by its height.
CFontDesc* fieldFont(int h) {
    // Heights 8–10 take the very small font, 11–13 the small one and 14–15 the normal one; every
    // other height, including those below 8, falls through to the big font.
    if (h >= 8 && h <= 10)
        return kNormalFontVerySmall;
    if (h >= 11 && h <= 13)
        return kNormalFontSmall;
    if (h == 14 || h == 15)
        return kNormalFont;
    return kNormalFontBig;
}

// The font of a value display by its height.
CFontDesc* displayFont(int h) {
    // Only heights 10 to 13 get a smaller font; any other height, such as 9 or 20, gets the normal
    // font.
    if (h >= 11 && h <= 13)
        return kNormalFontSmall;
    if (h == 10)
        return kNormalFontVerySmall;
    return kNormalFont;
}

} // namespace

CSliderKx* SynthEditor_c::createSlider(int index, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                                       CBitmap* background, CBitmap* handle, CModulFrameKx* section) {
    // The handle is required because its picture's size sets how far the slider reaches beyond its
    // track.
    if (!synth || !section || !handle)
        return nullptr;
    // The clamped index serves both as the control's tag and as its place in the control table, as
    // in every factory here.
    const int i = clampIndex(index);
    // The control is the track widened so the handle's picture fits at
    // both ends.
    const bool horizontal = w > h;
    // The handle's overhang is split evenly around the track. For a horizontal track with tx = 10,
    // ty = 20, tw = 100 and th = 6, and a 12×14 handle: dx = 10 and dy = 8, giving (5, 16)-(115,
    // 30). Integer halving drops a pixel when dx or dy is odd.
    const int dx = horizontal ? handle->getWidth() - kHandleOverlap : handle->getWidth() - tw;
    const int dy = horizontal ? handle->getHeight() - th : handle->getHeight() - kHandleOverlap;
    CRect area = placed(x, y, w, h);
    CRect rect(tx - dx / 2, ty - dy / 2, tx + tw + dx / 2, ty + th + dy / 2);
    auto* slider = new CSliderKx(area, rect, this, i, handle, background);
    createGeneralKx(slider, i, section);
    return slider;
}

CDragSource* SynthEditor_c::createDragControl(CModulFrameKx* section, int index, int x, int y, int w, int h,
                                              int player) {
    if (!synth || !section)
        return nullptr;
    const int i = clampIndex(index);
    auto* source = new CDragSource(placed(x, y, w, h), this, i, synth->getMIDIPlayerPtr(player));
    createGeneralKx(source, i, section);
    return source;
}

CTouchAreaKx* SynthEditor_c::createTouchControl(CModulFrameKx* section, int index, int command, int value, int extra,
                                                int x, int y, int w, int h, bool repeat, CBitmap* bitmap,
                                                int pictures) {
    if (!synth || !section)
        return nullptr;
    const int i = clampIndex(index);
    auto* button = new CTouchAreaKx(placed(x, y, w, h), this, i, synth, command, value, extra, repeat, bitmap,
                                    pictures);
    createGeneralKx(button, i, section);
    return button;
}

CFileDialog4Kx* SynthEditor_c::createFileControl(CModulFrameKx* section, int index, const char* title,
                                                 const char* message, const Tool::Disk::Extension_c& extensions,
                                                 const char* key, tOpenMode mode, int x, int y, int w, int h) {
    if (!synth || !section)
        return nullptr;
    const int i = clampIndex(index);
    // The dialog's fields are set after construction; a null title or message keeps what the
    // dialog already holds.
    auto* button = new CFileDialog4Kx(placed(x, y, w, h), this, i, synth, nullptr);
    FileDialog_c& dialog = button->getDialog();
    if (title)
        dialog.title = title;
    if (message)
        dialog.message = message;
    dialog.setExt(extensions);
    dialog.mode = mode;
    dialog.setRegKey(key);
    createGeneralKx(button, i, section);
    return button;
}

CLabelKx* SynthEditor_c::createFilename(CModulFrameKx* section, int index, int x, int y, int w, int h,
                                        CColor colour) {
    // One colour fills all four slots, and a colour flag of -1 makes the multi-colour path use
    // only the first slot.
    const CColor colours[CLabelKx::ColourCount] = {colour, colour, colour, colour};
    return createFilenameMultiColor(section, index, -1, x, y, w, h, colours);
}

CLabelKx* SynthEditor_c::createFilenameMultiColor(CModulFrameKx* section, int index, int colourFlag, int x, int y,
                                                  int w, int h, const CColor* colours) {
    // The label needs the section's background picture to draw over, so a section without one gets
    // no label.
    if (!synth || !section || w < 1 || h < 1 || !section->getBackground())
        return nullptr;
    const int i = clampIndex(index);
    CColor own[CLabelKx::ColourCount];
    // With a colour flag of 0 or more, the four given colours are copied in order; with -1, all
    // four take colours[0]; with no colours given, all four take the editor's fontColour.
    for (int k = 0; k < CLabelKx::ColourCount; ++k)
        own[k] = colours ? colours[colourFlag >= 0 ? k : 0] : fontColour;
    auto* label = new CLabelKx(placed(x, y, w, h), this, i, colourFlag, section->getBackground(), kNormalFontSmall,
                               own, kLeftText);
    // Filename labels only show text and never take mouse input.
    label->setMouseEnabled(false);
    if (colourFlag >= 0)
        createGeneralKxMult(label, i, 2, section);
    else
        createGeneralKx(label, i, section);
    return label;
}

CTextEdit* SynthEditor_c::createCharDisp(CModulFrameKx* section, int index, int x, int y, int w, int h,
                                         CColor colour, CTxtFace face, CHoriTxtAlign align, bool custom,
                                         bool transparent) {
    if (!synth || !section || w < 1 || h < 1)
        return nullptr;
    const int i = clampIndex(index);
    // A transparent field has no background picture; an opaque one uses the section's background,
    // offset by the field's own position so the picture lines up with the section behind it.
    auto* field = new CTextEdit(placed(x, y, w, h), this, i, nullptr, transparent ? nullptr : section->getBackground());
    if (transparent)
        field->setTransparency(true);
    else
        field->setBackOffset(CPoint(x, y));
    // The field is registered before its font and colours are set; custom selects KindCustomText
    // instead of KindText.
    createKitControl(field, i, custom ? KindCustomText : KindText, section);
    field->setTxtFace(face);
    field->setFont(fieldFont(h));
    field->setFontColor(colour);
    // For example, (200, 100, 50) sums to 350, above 333, so it gets the dark back; (100, 100,
    // 100) sums to 300 and gets the light one.
    const bool bright = int(colour.red) + int(colour.green) + int(colour.blue) > kBrightText;
    field->setBackColor(bright ? kDarkBack : kLightBack);
    field->setHoriAlign(align);
    return field;
}

CMenuWithSub* SynthEditor_c::createMenuS(CModulFrameKx* section, CColor colour, int index, CBitmap* bitmap, int x,
                                         int y, int w, int h, CHoriTxtAlign align, bool stripPrefix, bool,
                                         bool showText) {
    if (!synth || !section)
        return nullptr;
    const int i = clampIndex(index);
    // The text alignment passed at construction (centred) is replaced at once by align.
    auto* menu = new CMenuWithSub(placed(x, y, w, h), this, i, synth, colour, showText, bitmap, nullptr, 0,
                                  stripPrefix, kCenterText);
    menu->setHoriAlign(align);
    createKitControl(menu, i, KindMenu, section);
    return menu;
}

CMenuWithSub* SynthEditor_c::createMenu(CModulFrameKx* section, CColor colour, int index, int x, int y, int w, int h,
                                        bool menuFlag, bool showText, CHoriTxtAlign align) {
    // The plain menu has no bitmap and never strips prefixes.
    return createMenuS(section, colour, index, nullptr, x, y, w, h, align, false, menuFlag, showText);
}

COnOffButtonKx* SynthEditor_c::createOnOff(CModulFrameKx* section, int index, int x, int y, CBitmap* bitmap,
                                           bool transparent) {
    if (!synth || !section || !bitmap)
        return nullptr;
    const int i = clampIndex(index);
    const int para = int(paraTable[i]);
    // The number of states is the parameter's range plus one: low 0 and high 1 give 2 states, so a
    // 20×40 picture makes a 20×20 button. A high value below the low one gives no button.
    const int states = synth->getParaHighValue(para) - synth->getParaLowValue(para) + 1;
    if (states < 1)
        return nullptr;
    CRect rect = placed(x, y, bitmap->getWidth(), bitmap->getHeight() / states);
    auto* button = new COnOffButtonKx(rect, this, i, bitmap, states);
    button->setType(COnOffButtonKx::TypeOnOff);
    button->setTransparency(transparent);
    createGeneralKx(button, i, section);
    // The kind is written after registration, so KindOnOff is what the table holds for this index.
    controlTable[i].kind = KindOnOff;
    return button;
}

CRadioButtonKx* SynthEditor_c::createRadio(CModulFrameKx* section, int index, int x, int y, int count, int layout,
                                           CBitmap* bitmap, bool flag) {
    if (!synth || !section || !bitmap || count <= 0 || layout == 0)
        return nullptr;
    const int i = clampIndex(index);
    // With a positive layout, the picture holds two images of the whole group; with a negative one
    // it holds count × -layout images, so 4 buttons at layout -2 split a 30×160 picture into
    // 30×20. A layout of 0 is refused before it could divide by zero.
    const int divisor = layout > 0 ? kRadioImages : count * -layout;
    CRect rect = placed(x, y, bitmap->getWidth(), bitmap->getHeight() / divisor);
    auto* radio = new CRadioButtonKx(rect, this, i, count, layout, flag, bitmap);
    createGeneralKx(radio, i, section);
    controlTable[i].kind = KindRadio;
    return radio;
}

COnOffBar* SynthEditor_c::createGatorSteps(CModulFrameKx* section, int index, int steps, int x, int y, CBitmap* on,
                                           CBitmap* off, bool transparent) {
    if (!synth || !section || !on || !off || on->getWidth() < 1 || steps < 1 || steps > kMaxSteps)
        return nullptr;
    const int i = clampIndex(index);
    // The bar is steps on-pictures wide and half an on-picture high, since that picture holds two
    // looks stacked: 16 steps of a 10×24 picture make 160×12. Only the on picture's size is
    // checked.
    auto* bar = new COnOffBar(placed(x, y, steps * on->getWidth(), on->getHeight() / kStepLooks), this, i, on, off,
                              steps);
    bar->setTransparency(transparent);
    createGeneralKx(bar, i, section);
    return bar;
}

CPlusMinusDisplay* SynthEditor_c::createPMDisplay(CModulFrameKx* section, int index, CRect size, CRect r2, CRect r3,
                                                  CRect r4, CColor colour, CBitmap* b1, CBitmap* b2) {
    if (!synth || !section)
        return nullptr;
    const int i = clampIndex(index);
    auto* display = new CPlusMinusDisplay(size, this, i, r2, r4, r3, section->getBackground(), kNormalFontSmall,
                                          colour, b1, b2);
    createGeneralKx(display, i, section);
    // The kind is set after registration, so KindPMDisplay is what the table keeps for this index.
    controlTable[i].kind = KindPMDisplay;
    return display;
}

CModDepthDisp* SynthEditor_c::createDepth(CModulFrameKx* section, int index, int x, int y, int w, int h) {
    if (!synth || !section)
        return nullptr;
    const int i = clampIndex(index);
    auto* display = new CModDepthDisp(placed(x, y, w, h), this, i, synth, section->getBackground());
    // A depth display always uses the small font, the editor's fontColour and centred text,
    // whatever its height.
    display->setFont(kNormalFontSmall);
    display->setDrawColor(fontColour);
    display->setHoriAlign(kCenterText);
    createGeneralKx(display, i, section);
    controlTable[i].kind = KindDepth;
    return display;
}

CVarDisplay* SynthEditor_c::createVarDisplay(CModulFrameKx* section, int index, int x, int y, int w, int h,
                                             CColor colour) {
    if (!synth || !section || w <= 0 || h <= 0)
        return nullptr;
    const int i = clampIndex(index);
    CRect rect = placed(x, y, w, h);
    auto* display = new CVarDisplay(rect, this, i, synth, section->getBackground());
    // Unlike depth displays, a value display's font follows its height and its colour is the
    // caller's.
    display->setFont(displayFont(h));
    display->setDrawColor(colour);
    display->setHoriAlign(kCenterText);
    createGeneralKx(display, i, section);
    controlTable[i].kind = KindVarDisplay;
    return display;
}

void SynthEditor_c::setSemitoneMode(int index, int mode) {
    // This does nothing unless the control at the clamped index is a CModDepthDisp; it is marked
    // dirty so it redraws in the new mode.
    if (auto* display = dynamic_cast<CModDepthDisp*>(controlTable[clampIndex(index)].control)) {
        display->setSemitoneMode(mode);
        display->setDirty(true);
    }
}
