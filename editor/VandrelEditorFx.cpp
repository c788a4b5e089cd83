// The effect pages: the nine effect types' pages, one per slot and type,
// laid out from one table shared by the insert slots of the edited pad and
// slice and the slots of the 21 send units; the insert slots' switch and
// type menu; the send pages with each unit's three slots, volume, routing,
// pan and equaliser (the voice pages' equaliser in the unit's mode).
#include "editor/VandrelEditor_c.h"

#include "editor/VandrelFrames.h"
#include "platform/gui/CBitmap.h"

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

// Pictures of the effect pages.
enum Picture : int {
    StandardKnob = 41, SmallKnob = 40, SlotOn = 25, SmallOnOff = 8, FourWay = 34, GateStep = 36, FirstEffectBack = 80
};
constexpr int KnobPictures = 91;
constexpr int GateSteps = 16, FourWayChoices = 4;

// One control of an effect page: what it is, the parameter's position in
// its effect, its place (a knob's centre, another control's corner) and,
// for a menu, its size.
enum class Kind { Knob, SmallKnob, Menu, OnOff, FourWay, Steps };
struct Element {
    Kind kind;
    int position;
    int x, y;
    int w = 0, h = 0;
};
constexpr int EffectMenuWidth = 40, EffectMenuHeight = 12, GatorMenuWidth = 32;

// An effect type: its first edit index and parameters per slot, its frame
// names and its controls.
struct EffectLayout {
    int first;
    int count;
    const char* insertName;
    const char* sendName;
    std::initializer_list<Element> elements;
};
// The knobs shared by most pages: "Wet" and the second parameter at the
// left, the last knob at the top right.
const EffectLayout Effects[F::EffectTypes] = {
    {878, 5, "InsFxDelay", "SndFxDelay",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::Knob, 2, 115, 44}, {Kind::Knob, 3, 152, 13},
      {Kind::Menu, 4, 40, 62, EffectMenuWidth, EffectMenuHeight}}},
    {1223, 7, "InsFxDelayPP", "SndFxDelayPP",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 2, 62, 22}, {Kind::Knob, 1, 107, 31}, {Kind::Knob, 3, 152, 13},
      {Kind::Menu, 4, 42, 50, EffectMenuWidth, EffectMenuHeight},
      {Kind::Menu, 5, 86, 50, EffectMenuWidth, EffectMenuHeight},
      {Kind::Menu, 6, 130, 50, EffectMenuWidth, EffectMenuHeight}}},
    {1706, 6, "InsFxFlanger", "SndFxFlanger",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::Menu, 2, 85, 15, EffectMenuWidth, EffectMenuHeight},
      {Kind::Knob, 3, 115, 49}, {Kind::Knob, 4, 152, 13}, {Kind::OnOff, 5, 143, 40}}},
    {2120, 6, "InsFxGloFil", "SndFxGloFil",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::Menu, 2, 85, 15, EffectMenuWidth, EffectMenuHeight},
      {Kind::Knob, 3, 115, 49}, {Kind::Knob, 4, 152, 13}, {Kind::FourWay, 5, 32, 63}}},
    {2534, 5, "InsFxReverb", "SndFxReverb",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::Knob, 2, 115, 45}, {Kind::Knob, 3, 152, 13},
      {Kind::Menu, 4, 40, 62, EffectMenuWidth, EffectMenuHeight}}},
    {2879, 4, "InsFxGator", "SndFxGator",
     {{Kind::Knob, 0, 152, 13}, {Kind::Steps, 2, 9, 47}, {Kind::Steps, 3, 9, 60},
      {Kind::Menu, 1, 73, 15, GatorMenuWidth, EffectMenuHeight}}},
    {3155, 5, "InsFxWah", "SndFxWahWah",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::SmallKnob, 2, 99, 19}, {Kind::SmallKnob, 3, 129, 52},
      {Kind::Knob, 4, 152, 13}}},
    {3500, 4, "InsFxComp", "SndFxComp",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::Knob, 2, 115, 45}, {Kind::Knob, 3, 152, 13}}},
    {3776, 6, "InsFxCrusher", "SndFxCrusher",
     {{Kind::Knob, 0, 25, 31}, {Kind::Knob, 1, 62, 31}, {Kind::SmallKnob, 2, 99, 19}, {Kind::SmallKnob, 3, 129, 52},
      {Kind::Knob, 4, 152, 13}, {Kind::FourWay, 5, 32, 63}}},
};

// The insert slots: switch and type menu above the page, the page below.
// Slot i's switch is "Eff i On" (4608 + i), its menu "Eff i Type"
// (4677 + i); q = 63 + i.
constexpr int InsertOn0 = 4608, InsertType0 = 4677, FirstInsertSlot = F::SendSlots;
constexpr CPoint InsertOnPlace{7, 4}, InsertTypePlace{20, 4}, InsertEffectPlace{0, 17};
constexpr int TypeMenuWidth = 80, TypeMenuHeight = 14;

// The send units: slot s of the unit in row m of its page at
// (51 + 180s, 83 + 171m), its page 20 pixels below; the unit's volume,
// routing and pan at the right, its equaliser between.
constexpr int SendOn0 = 4545, SendType0 = 4614;
constexpr int SendSlotX = 51, SendSlotStep = 180, SendSlotY = 83, SendTypeShift = 20, SendEffectShift = 20,
              SendRowStep = 171;
constexpr int UnitVolume0 = 4415, UnitRouting0 = 4416, UnitPan0 = 4417, UnitStride = 3;
constexpr int UnitKnobX = 828, UnitVolumeY = 104, UnitPanY = 167, UnitRoutingX = 818, UnitRoutingY = 134,
              UnitRoutingWidth = 20, UnitRoutingHeight = 10;
// The unit's equaliser: its knobs are the voice pages' (base + 60 ..
// base + 69) with base 4130 + 10 x unit, its switch left of (620, 72).
constexpr int UnitEqBase0 = 4130, UnitEqStride = 10, UnitEqX = 620, UnitEqY = 72;

} // namespace

void VandrelEditor_c::createFxPage(CModulFrameKx* frame, int type, int slot) {
    if (!frame || type < 0 || type >= F::EffectTypes)
        return;
    const EffectLayout& effect = Effects[type];
    for (const Element& e : effect.elements) {
        const int index = effect.first + effect.count * slot + e.position;
        switch (e.kind) {
        case Kind::Knob:
        case Kind::SmallKnob:
            createDial(frame, e.kind == Kind::Knob ? StandardKnob : SmallKnob, index, e.x, e.y, KnobPictures);
            break;
        case Kind::Menu:
            createMenu(frame, fontColour, index, e.x, e.y, e.w, e.h, false, true, kCenterText);
            break;
        case Kind::OnOff:
            createOnOff(frame, index, e.x, e.y, picture(SmallOnOff), false);
            break;
        case Kind::FourWay:
            createRadio(frame, index, e.x, e.y, FourWayChoices, 1, picture(FourWay), false);
            break;
        case Kind::Steps:
            createGatorSteps(frame, index, GateSteps, e.x, e.y, picture(GateStep), picture(GateStep), true);
            break;
        }
    }
}

void VandrelEditor_c::createFxInserts(CModulFrameKx* slotFrame, int slot) {
    if (!slotFrame)
        return;
    createOnOff(slotFrame, InsertOn0 + slot, int(InsertOnPlace.x), int(InsertOnPlace.y), picture(SlotOn), false);
    createMenu(slotFrame, fontColour, InsertType0 + slot, int(InsertTypePlace.x), int(InsertTypePlace.y),
               TypeMenuWidth, TypeMenuHeight, false, true, kCenterText);
    for (int t = 0; t < F::EffectTypes; ++t)
        createFxPage(makeFrame(F::insertEffect(slot, t), int(InsertEffectPlace.x), int(InsertEffectPlace.y),
                               FirstEffectBack + t, Effects[t].insertName),
                     t, FirstInsertSlot + slot);
}

void VandrelEditor_c::createFxSends() {
    constexpr int Units = F::SendSlots / F::SlotsPerUnit;
    for (int unit = 0; unit < Units; ++unit) {
        CModulFrameKx* page = getExchFrame(F::KitSends + unit / F::UnitsPerPage);
        const int dy = SendRowStep * (unit % F::UnitsPerPage);
        for (int slot = 0; slot < F::SlotsPerUnit; ++slot) {
            const int q = F::SlotsPerUnit * unit + slot, x = SendSlotX + SendSlotStep * slot, y = SendSlotY + dy;
            createOnOff(page, SendOn0 + q, x, y, picture(SlotOn), false);
            createMenu(page, fontColour, SendType0 + q, x + SendTypeShift, y, TypeMenuWidth, TypeMenuHeight, false,
                       true, kCenterText);
            for (int t = 0; t < F::EffectTypes; ++t)
                createFxPage(makeFrame(F::sendEffect(q, t), x, y + SendEffectShift, FirstEffectBack + t,
                                       Effects[t].sendName),
                             t, q);
        }
        if (!page)
            continue;
        createDial(page, StandardKnob, UnitVolume0 + UnitStride * unit, UnitKnobX, UnitVolumeY + dy, KnobPictures);
        createMenu(page, fontColour, UnitRouting0 + UnitStride * unit, UnitRoutingX, UnitRoutingY + dy,
                   UnitRoutingWidth, UnitRoutingHeight, false, true, kCenterText);
        createDial(page, StandardKnob, UnitPan0 + UnitStride * unit, UnitKnobX, UnitPanY + dy, KnobPictures);
        createEQEdits(page, UnitEqBase0 + UnitEqStride * unit, UnitEqX, UnitEqY + dy, unit);
    }
}
