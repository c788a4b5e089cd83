// The product editor's effect, loop and setup pages on the real engine,
// headless: every effect page's controls on their own entries (named as the
// directory names them), the send units' and insert slots' places, a slot's
// type showing its page, the insert pages following the edited pad; the
// loop main frames, the slice strip following the edited slice and the
// pages, Clear Loop asked first, the six external-editor menus on one entry;
// the setup page's places, its map selector and arranger, the start-up kit
// panel, the knob-movement switch and the label kept across closes. The
// pictures: every effect page shows over its empty slot and differs from
// the other types, the slice strip's pixels move with the edited slice.
#include "base/OsLib_c.h"
#include "editor/CMIKnob.h"
#include "editor/CDragSource.h"
#include "editor/CMenuWithSub.h"
#include "editor/CSliceSelector.h"
#include "editor/CTouchAreaKx.h"
#include "editor/InstanceScope.h"
#include "editor/tests/PagePlacement.h"
#include "editor/tests/ProductEditorRig.h"
#include "editor/CTriggerPad.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "resources/BitmapTable.h"
#include "samples/SliceData_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
namespace F = VandrelFrame;

constexpr int EditMode = 4500, SndFx = 1;

std::string display(Synth& s, int index) {
    Kel::String_c t;
    s.getParaDispStr(index, t);
    return std::string(t);
}

// The window's pixels (RGB, alpha dropped), and a rectangle of them.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> crop(const CRect& r) const {
        std::vector<uint32_t> out;
        for (int y = int(r.top); y < int(r.bottom); ++y)
            for (int x = int(r.left); x < int(r.right); ++x)
                out.push_back(x >= 0 && y >= 0 && x < width && y < height ? pixels[size_t(y * width + x)] & 0xFFFFFF
                                                                           : 0);
        return out;
    }
};
Picture shoot(ProductEditorRig& rig) {
    cairo_surface_t* surface = renderFrame(*rig.editor->getFrame());
    Picture p;
    p.width = cairo_image_surface_get_width(surface);
    p.height = cairo_image_surface_get_height(surface);
    p.pixels = surfacePixels(surface);
    cairo_surface_destroy(surface);
    return p;
}
// A picture of the plug-in's own, from its top-left corner.
std::vector<uint32_t> resourceCrop(int id, int w, int h, int dx = 0, int dy = 0) {
    char name[32];
    std::snprintf(name, sizeof name, "/bmp%05d.png", id);
    CBitmap::Image_t image;
    std::string why;
    EXPECT_TRUE(loadPngFile(std::string(resourceFolder()) + name, image, why)) << why;
    Picture p{image.width, image.height, image.pixels};
    return p.crop(CRect::at(CPoint(dx, dy), w, h));
}
// The share of pixels whose channels differ by more than a few levels.
double differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 24) {
                ++n;
                break;
            }
    return double(n) / double(a.size());
}

// ---------------------------------------------------------------- effect pages

// The effect types as the directory lists them: the effect's name in the
// directory, first entry, parameters per slot, their names.
struct EffectType {
    const char* name;
    int first, count;
    std::vector<const char*> parameters;
};
const EffectType Types[F::EffectTypes] = {
    {"Delay", 878, 5, {"Wet", "Time", "Filter", "Feedb", "Sync"}},
    {"Ping Pong", 1223, 7, {"Wet", "Bal", "Stereo", "Feedb", "Left", "Center", "Righ"}},
    {"Flanger", 1706, 6, {"Wet", "Time", "Mod Rate", "Mod Depth", "Feedb", "Inv Fb"}},
    {"Filter", 2120, 6, {"Wet", "Cutoff", "Mod Rate", "Mod Depth", "Reso", "Type"}},
    {"Reverb", 2534, 5, {"Wet", "Size", "Mod", "Damp", "Predelay"}},
    {"Gator", 2879, 4, {"Smooth", "Sync", "Left", "Right"}},
    {"WahWah", 3155, 5, {"Cutoff", "Reso", "Attack", "Release", "Sens."}},
    {"Compr.", 3500, 4, {"Attack", "Ratio", "Thesh.", "Release"}},
    {"Crusher", 3776, 6, {"Wet", "Bits", "Cutoff", "Reso", "S/R", "Fil.Type"}},
};
constexpr int SendSlots = 63, AllSlots = 69, SendLevels = 4415;

int effectFrame(int slot, int type) {
    return slot < SendSlots ? F::sendEffect(slot, type) : F::insertEffect(slot - SendSlots, type);
}

TEST(EffectPages, EveryParameterOfEverySlotHasOneControlOnItsOwnPage) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    const EPASTable_c& directory = rig.engine().getEPASTable();
    std::set<int> seen;
    int highest = 0;
    for (int q = 0; q < AllSlots; ++q)
        for (int t = 0; t < F::EffectTypes; ++t) {
            const EffectType& type = Types[t];
            CModulFrameKx* page = rig.frame(effectFrame(q, t));
            ASSERT_NE(page, nullptr) << q << " " << t;
            std::set<int> positions;
            for (int v = 0; v < page->getNbViews(); ++v) {
                auto* control = dynamic_cast<CControl*>(page->getView(v));
                ASSERT_NE(control, nullptr);
                const int index = int(control->getTag());
                const int position = index - type.first - type.count * q;
                ASSERT_TRUE(position >= 0 && position < type.count) << type.name << " slot " << q << ": " << index;
                positions.insert(position);
                EXPECT_TRUE(seen.insert(index).second) << index << " twice";
                EXPECT_EQ(viewAt(*rig.editor, index), page->getView(v)) << index;
                highest = std::max(highest, index);
                // The directory's name ends with the parameter's.
                const std::string name = directory.getEntry(index)->getName();
                const std::string want = std::string(" ") + type.parameters[size_t(position)];
                EXPECT_EQ(name.substr(name.size() - std::min(name.size(), want.size())), want) << index;
                EXPECT_NE(name.find(type.name), std::string::npos) << name;
                EXPECT_EQ(name.rfind("Ins ", 0) == 0, q >= SendSlots) << name;
            }
            EXPECT_EQ(int(positions.size()), type.count) << type.name << " slot " << q;
        }
    EXPECT_EQ(highest, 4189);
    EXPECT_LT(highest, SendLevels);
    // Two controls of known place.
    for (const auto& [index, frame, centre, width] :
         {std::tuple{944, F::sendEffect(13, 0), CPoint(62, 31), 26}, std::tuple{4180, F::insertEffect(4, 8),
                                                                               CPoint(99, 19), 20}}) {
        SCOPED_TRACE(index);
        CView* knob = viewAt(*rig.editor, index);
        ASSERT_NE(dynamic_cast<CMIKnob*>(knob), nullptr);
        EXPECT_EQ(knob->getParentView(), rig.frame(frame));
        EXPECT_EQ(middleOf(knob->getViewSize()), centre);
        EXPECT_EQ(int(knob->getWidth()), width);
    }
    rig.close();
}

// The controls of the effect, loop and setup pages in the placement
// table: kind, entry, frame, place, size and picture.
std::vector<Placed> effectLoopSetupRows() {
    std::vector<Placed> rows;
    // Every effect page of a send slot and of the edited slice's second
    // insert slot (the knobs' pictures: 41, or 40 for the small ones).
    enum Kind { Knob, Small, Menu, Switch, FourWay };
    struct Element {
        Kind kind;
        int position, x, y, w = 0, h = 0;
    };
    const std::vector<Element> layouts[F::EffectTypes] = {
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Knob, 2, 115, 44}, {Knob, 3, 152, 13}, {Menu, 4, 40, 62, 40, 12}},
        {{Knob, 0, 25, 31}, {Knob, 2, 62, 22}, {Knob, 1, 107, 31}, {Knob, 3, 152, 13}, {Menu, 4, 42, 50, 40, 12},
         {Menu, 5, 86, 50, 40, 12}, {Menu, 6, 130, 50, 40, 12}},
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Menu, 2, 85, 15, 40, 12}, {Knob, 3, 115, 49}, {Knob, 4, 152, 13},
         {Switch, 5, 143, 40}},
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Menu, 2, 85, 15, 40, 12}, {Knob, 3, 115, 49}, {Knob, 4, 152, 13},
         {FourWay, 5, 32, 63}},
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Knob, 2, 115, 45}, {Knob, 3, 152, 13}, {Menu, 4, 40, 62, 40, 12}},
        {{Knob, 0, 152, 13}, {Menu, 1, 73, 15, 32, 12}},
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Small, 2, 99, 19}, {Small, 3, 129, 52}, {Knob, 4, 152, 13}},
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Knob, 2, 115, 45}, {Knob, 3, 152, 13}},
        {{Knob, 0, 25, 31}, {Knob, 1, 62, 31}, {Small, 2, 99, 19}, {Small, 3, 129, 52}, {Knob, 4, 152, 13},
         {FourWay, 5, 32, 63}},
    };
    for (int q : {0, 13, 40, 62, 67})
        for (int t = 0; t < F::EffectTypes; ++t)
            for (const Element& e : layouts[t]) {
                const int index = Types[t].first + Types[t].count * q + e.position, frame = effectFrame(q, t);
                switch (e.kind) {
                case Knob: rows.push_back({frame, index, Shape::Dial, e.x, e.y, 0, 0, 41}); break;
                case Small: rows.push_back({frame, index, Shape::Dial, e.x, e.y, 0, 0, 40}); break;
                case Menu: rows.push_back({frame, index, Shape::Menu, e.x, e.y, e.w, e.h}); break;
                case Switch: rows.push_back({frame, index, Shape::OnOff, e.x, e.y, 0, 0, 8}); break;
                case FourWay: rows.push_back({frame, index, Shape::Radio, e.x, e.y, 0, 0, 34}); break;
                }
            }
    // The insert slots' switches and type menus.
    for (int i = 0; i < 6; ++i) {
        const int slot = i < 3 ? F::PadInsert0 + i : F::LoopInsert0 + i - 3;
        rows.push_back({slot, 4608 + i, Shape::OnOff, 7, 4, 0, 0, 25});
        rows.push_back({slot, 4677 + i, Shape::Menu, 20, 4, 80, 14});
    }
    // The send units: slots, levels, equaliser.
    for (int u = 0; u < 21; ++u) {
        const int page = F::KitSends + u / 3, dy = 171 * (u % 3);
        for (int s = 0; s < 3; ++s) {
            const int q = 3 * u + s;
            rows.push_back({page, 4545 + q, Shape::OnOff, 51 + 180 * s, 83 + dy, 0, 0, 25});
            rows.push_back({page, 4614 + q, Shape::Menu, 71 + 180 * s, 83 + dy, 80, 14});
        }
        rows.push_back({page, 4415 + 3 * u, Shape::Dial, 828, 104 + dy, 0, 0, 41});
        rows.push_back({page, 4416 + 3 * u, Shape::Menu, 818, 134 + dy, 20, 10});
        rows.push_back({page, 4417 + 3 * u, Shape::Dial, 828, 167 + dy, 0, 0, 41});
        rows.push_back({page, 4518 + u, Shape::OnOff, 595, 72 + dy, 0, 0, 25});
        const int eq = 4190 + 10 * u, x = 620, y = 72 + dy;
        for (const auto& [k, dx, ky] : {std::tuple{0, 29, 32}, std::tuple{1, 29, 63}, std::tuple{2, 60, 32},
                                        std::tuple{3, 60, 63}, std::tuple{4, 60, 94}, std::tuple{5, 91, 32},
                                        std::tuple{6, 91, 63}, std::tuple{7, 91, 94}, std::tuple{8, 122, 32},
                                        std::tuple{9, 122, 63}})
            rows.push_back({page, eq + k, Shape::Dial, x + dx, y + ky, 0, 0, 40});
    }
    // The loop main frames (the external-editor menus share one entry,
    // whose control is the last page's).
    for (int l = 0; l < F::Loops; ++l) {
        const int main = F::LoopMain0 + l, r = 5419 + 9 * l, w = 5239 + 22 * (l + 1);
        rows.push_back({main, r + 7, Shape::Button, 9, 29, 16, 16});
        rows.push_back({main, r + 8, Shape::Button, 209, 29, 16, 16});
        rows.push_back({main, 5215 + l, Shape::Button, 407, 29, 20, 14});
        rows.push_back({main, r, Shape::OnOff, 431, 26, 0, 0, 67});
        rows.push_back({main, 5413 + l, Shape::OnOff, 474, 30, 0, 0, 102});
        rows.push_back({main, r + 5, Shape::Zoom, 518, 31, 60, 12});
        rows.push_back({main, 4508 + l, Shape::OnOff, 791, 231, 0, 0, 4});
        rows.push_back({main, 4502 + l, Shape::Menu, 790, 265, 50, 10});
        rows.push_back({main, w, Shape::Wave, 14, 47, 827, 168});
        rows.push_back({main, w + 19, Shape::Zoom, 14 + 827 - 49, 47 + 168 + 2});
        rows.push_back({main, w + 20, Shape::Scroll, 15, 47 + 168 + 4, 827 - 52 - 2, 9});
    }
    rows.push_back({F::LoopMain0 + 5, 5574, Shape::Menu, 393, 32, 12, 11});
    // The slice strip.
    const int strip = F::SliceStrip;
    rows.push_back({strip, 4478, Shape::OnOff, 53, 3, 0, 0, 13});
    rows.push_back({strip, 5575, Shape::Menu, 65, 3, 13, 7});
    rows.push_back({strip, 4479, Shape::Dial, 101, 6, 0, 0, 5});
    rows.push_back({strip, 4480, Shape::Slider, 57, 21, 45, 12, 28});
    rows.push_back({strip, 4481, Shape::Value, 59, 50, 20, 10});
    rows.push_back({strip, 4482, Shape::Menu, 87, 50, 20, 10});
    rows.push_back({strip, 4483, Shape::Dial, 137, 34, 0, 0, 41});
    rows.push_back({strip, 4484, Shape::Dial, 24, 34, 0, 0, 41});
    rows.push_back({strip, 4485, Shape::Dial, 178, 18, 0, 0, 40});
    rows.push_back({strip, 4486, Shape::Dial, 200, 18, 0, 0, 40});
    rows.push_back({strip, 4487, Shape::Menu, 168, 28, 22, 10});
    rows.push_back({strip, 4488, Shape::Menu, 190, 28, 22, 10});
    // The setup page.
    const int setup = F::Setup;
    for (const auto& [index, y] : {std::pair{5039, 279}, std::pair{5038, 297}, std::pair{5197, 315},
                                   std::pair{5037, 351}})
        rows.push_back({setup, index, Shape::OnOff, 120, y, 0, 0, 25});
    rows.push_back({setup, 5036, Shape::OnOff, 120, 333, 0, 0, 27});
    rows.push_back({setup, 5089, Shape::Radio, 170, 12, 0, 0, 32});
    rows.push_back({setup, 5035, Shape::Slider, 274, 344, 191, 12, 30});
    rows.push_back({setup, 5515, Shape::Button, 451, 321, 11, 10});
    rows.push_back({setup, 5513, Shape::Value, 102, 219, 38, 18});
    for (int l = 0; l < F::Loops; ++l)
        rows.push_back({setup, 5425 + 9 * l, Shape::Value, l < 3 ? 262 : 422, 197 + 22 * (l % 3), 38, 18});
    rows.push_back({setup, 5516, Shape::Button, 17, 384, 36, 11});
    return rows;
}

TEST(EffectLoopSetupPages, EveryControlSitsWhereItsPagePlacesIt) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    const std::vector<Placed> rows = effectLoopSetupRows();
    for (const std::string& failure : placementFailures(*rig.editor, rows))
        ADD_FAILURE() << failure;
    // Loop 5's entries: 5464..5472 in rows of nine, 5006 its name, 5371..5392
    // its waveform page.
    for (int index : {5464, 5465, 5467, 5468, 5469, 5471, 5472, 5006, 5371, 5389, 5390, 5391, 5392}) {
        ASSERT_NE(viewAt(*rig.editor, index), nullptr) << index;
        EXPECT_EQ(viewAt(*rig.editor, index)->getParentView(), rig.frame(F::LoopMain0 + 5)) << index;
    }
    rig.close();
}

// A send slot's type picks its page, at the slot's place (send unit 20,
// slot 2 as "Crusher": frame 698 on loop 5's send page at (411, 445)).
TEST(EffectPages, ASlotsTypeShowsItsPageAtTheSlotsPlace) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    for (int unit : {0, 4, 11, 20})
        for (int s = 0; s < 3; ++s)
            for (int t = 0; t < F::EffectTypes; ++t)
                EXPECT_EQ(rig.frame(F::sendEffect(3 * unit + s, t))->getViewSize().getTopLeft(),
                          CPoint(51 + 180 * s, 103 + 171 * (unit % 3)));
    rig.set(EditMode, SndFx);
    rig.set(VandrelId::EditPage, 8);
    rig.set(4614 + 62, 8);
    ASSERT_EQ(698, F::sendEffect(62, 8));
    EXPECT_TRUE(rig.shown(698));
    EXPECT_EQ(rig.parentOf(698), rig.frame(20));
    EXPECT_EQ(rig.frame(698)->getViewSize().getTopLeft(), CPoint(411, 445));
    for (int t = 0; t < 8; ++t)
        EXPECT_FALSE(rig.shown(F::sendEffect(62, t))) << t;
    rig.set(4614 + 62, 0);
    EXPECT_TRUE(rig.shown(F::sendEffect(62, 0)));
    EXPECT_FALSE(rig.shown(698));
    rig.close();
}

// The pad's three insert frames share one place, the chosen one shows; the
// pages follow the edited pad's types and values with the same views.
TEST(EffectPages, InsertPagesFollowTheEditedPadWithoutBeingRebuilt) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(rig.frame(F::PadInsert0 + j)->getViewSize().getTopLeft(), CPoint(51, 110));
        EXPECT_EQ(rig.frame(F::LoopInsert0 + j)->getViewSize().getTopLeft(), CPoint(51, 111));
    }
    for (int chosen = 0; chosen < 3; ++chosen) {
        rig.set(5237, chosen);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(rig.shown(F::PadInsert0 + j), j == chosen) << chosen << " " << j;
    }
    rig.set(5237, 0);

    Vandrel_c& e = rig.engine();
    constexpr int Reverb = 4, Crusher = 8, PadSlot = 63;
    const int reverbWet = Types[Reverb].first + Types[Reverb].count * PadSlot;
    const int crusherBits = Types[Crusher].first + Types[Crusher].count * PadSlot + 1;
    e.setEditIns(1);
    rig.idle();
    rig.set(4677, Reverb);
    e.setParameterAutomated(reverbWet, 0.3f);
    rig.idle();
    e.setEditIns(2);
    rig.idle();
    rig.set(4677, Crusher);
    e.setParameterAutomated(crusherBits, 0.6f);
    rig.idle();
    CModulFrameKx* reverb = rig.frame(F::insertEffect(0, Reverb));
    CModulFrameKx* crusher = rig.frame(F::insertEffect(0, Crusher));
    CView* wet = viewAt(*rig.editor, reverbWet);
    EXPECT_TRUE(rig.shown(F::insertEffect(0, Crusher)));

    e.setEditIns(1);
    rig.idle();
    EXPECT_TRUE(rig.shown(F::insertEffect(0, Reverb)));
    EXPECT_FALSE(rig.shown(F::insertEffect(0, Crusher)));
    EXPECT_EQ(rig.frame(F::insertEffect(0, Reverb)), reverb);
    EXPECT_EQ(viewAt(*rig.editor, reverbWet), wet);
    EXPECT_FLOAT_EQ(dynamic_cast<CControlKx*>(wet)->DispValue(), e.getParameterKx(reverbWet));
    EXPECT_NEAR(e.getParameterKx(reverbWet), 0.3f, 0.01f);
    e.setEditIns(2);
    rig.idle();
    EXPECT_TRUE(rig.shown(F::insertEffect(0, Crusher)));
    EXPECT_EQ(rig.frame(F::insertEffect(0, Crusher)), crusher);
    EXPECT_NEAR(e.getParameterKx(crusherBits), 0.6f, 0.02f);
    EXPECT_FLOAT_EQ(dynamic_cast<CControlKx*>(viewAt(*rig.editor, crusherBits))->DispValue(),
                    e.getParameterKx(crusherBits));
    rig.close();
}

// Every type in every insert slot and in one slot of each send page shows
// its page over the empty slot, and no two types of a slot look alike.
TEST(EffectPages, EveryTypeDrawsItsOwnPageOverTheEmptySlot) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    constexpr int EffectWidth = 176, EffectHeight = 80, SlotBar = 17;
    struct Slot {
        int q;
        int mode, page;      // where it shows
        int selector, choice;  // the insert-slot selector
        int typeIndex;
        int emptyPicture, dx, dy;  // the empty slot's pixels
    };
    std::vector<Slot> slots;
    for (int i = 0; i < 6; ++i)
        slots.push_back({63 + i, 0, i < 3 ? 0 : 3, i < 3 ? 5237 : 5238, i % 3, 4677 + i, 78, 0, SlotBar});
    for (int p = 0; p < 7; ++p) {
        const int unit = 3 * p + p % 3, q = 3 * unit + p % 3;
        slots.push_back({q, SndFx, p == 0 ? 0 : p + 2, -1, 0, 4614 + q, 56, 51 + 180 * (q % 3),
                         103 + 171 * (unit % 3)});
    }
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.q);
        rig.set(EditMode, s.mode);
        rig.set(VandrelId::EditPage, s.page);
        if (s.selector > 0)
            rig.set(s.selector, s.choice);
        const std::vector<uint32_t> empty = resourceCrop(s.emptyPicture, EffectWidth, EffectHeight, s.dx, s.dy);
        std::vector<std::vector<uint32_t>> looks;
        for (int t = 0; t < F::EffectTypes; ++t) {
            rig.set(s.typeIndex, t);
            ASSERT_TRUE(rig.shown(effectFrame(s.q, t))) << t;
            const std::vector<uint32_t> look = shoot(rig).crop(frameInWindow(*rig.frame(effectFrame(s.q, t))));
            EXPECT_GT(differing(look, empty), 0.2) << Types[t].name;
            for (size_t k = 0; k < looks.size(); ++k)
                EXPECT_GT(differing(look, looks[k]), 0.01) << Types[t].name << " looks like " << Types[k].name;
            looks.push_back(look);
        }
        rig.set(s.typeIndex, 0);
    }
    rig.close();
}

// ---------------------------------------------------------------- loop pages

// What the placement table cannot tell by kind: the loops' text fields,
// file names, drag sources on their players, threshold sliders, slice
// selectors; the entries the page leaves to others.
TEST(LoopPages, EachLoopMainFrameHoldsItsTextsSourcesAndSelector) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    for (int l = 0; l < F::Loops; ++l) {
        SCOPED_TRACE(l);
        CModulFrameKx* main = rig.frame(F::LoopMain0 + l);
        const int r = 5419 + 9 * l;
        struct Control {
            int index;
            CRect rect;
        } controls[] = {
            {5001 + l, CRect(26, 32, 191, 44)}, {r + 1, CRect(232, 32, 397, 44)}, {5222 + l, CRect(491, 27, 515, 45)},
            {r + 3, CRect(591, 33, 663, 43)},   {r + 4, CRect::at(CPoint(15, 233), 775, 61)},
        };
        for (const Control& c : controls) {
            SCOPED_TRACE(c.index);
            CView* view = viewAt(*rig.editor, c.index);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->getParentView(), main);
            EXPECT_EQ(view->getViewSize(), c.rect);
        }
        EXPECT_NE(dynamic_cast<CTextEdit*>(viewAt(*rig.editor, 5001 + l)), nullptr);
        auto* drag = dynamic_cast<CDragSource*>(rig.editor->getEditRecord(5222 + l).control);
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(drag->getPlayer(), &rig.engine().getLoopPlayer(l));
        EXPECT_NE(dynamic_cast<CSliceSelector*>(viewAt(*rig.editor, r + 4)), nullptr);
        // The slicer's load command is no control; its MIDI channel is the
        // setup page's.
        EXPECT_EQ(viewAt(*rig.editor, r + 2), nullptr);
        EXPECT_EQ(viewAt(*rig.editor, r + 6)->getParentView(), rig.frame(F::Setup));
    }
    EXPECT_NE(dynamic_cast<CTextEdit*>(viewAt(*rig.editor, 5000)), nullptr);
    EXPECT_EQ(viewAt(*rig.editor, 5000)->getViewSize(), CRect::at(CPoint(53, 12), 54, 10));
    EXPECT_FALSE(rig.editor->getEditRecord(5000).kitControl->getMouseEnabled());
    auto* trigger = dynamic_cast<CTriggerPad*>(viewAt(*rig.editor, 4489));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getParentView(), rig.frame(F::SliceStrip));
    EXPECT_EQ(trigger->getViewSize(), CRect::at(CPoint(169, 39), 40, 22));
    rig.close();
}

// The slice strip and the loop voice frames sit in the shown loop's edit
// frame and move with the page; the strip follows slice 63 of loop 0 to
// the right, never past 632, and its pixels go with it.
TEST(LoopPages, TheSliceStripFollowsThePageAndTheEditedSlice) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    for (int l = 0; l < F::Loops; ++l) {
        rig.set(VandrelId::EditPage, 3 + l);
        for (int shared : {F::SliceStrip, F::LoopEnvelopes, F::LoopMatrix, F::LoopFilter}) {
            EXPECT_EQ(rig.parentOf(shared), rig.frame(F::LoopEdit0 + l)) << l << " " << shared;
            EXPECT_TRUE(rig.shown(shared));
        }
    }

    Vandrel_c& e = rig.engine();
    qdvtest::TempDir dir;
    constexpr int Frames = 88200;
    const std::string loop = sampletest::writeHits(dir.file("loop.wav"), Frames, {0, 22050, 44100, 66150}, 44100);
    {
        InstanceScope held(&e);
        e.getSlicer(0).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, loop.c_str());
    }
    rig.set(VandrelId::EditPage, 3);
    e.postprocessPageChange();
    rig.idle();
    {
        // 64 slices of equal length.
        InstanceScope held(&e);
        SliceDisplayData_c& d = e.getSliceDisplayData();
        ASSERT_TRUE(d.holds(0));
        for (int i = 0; i < SliceDisplayData_c::Records; ++i) {
            SliceData_c* r = d.record(i);
            r->clear();
            r->start = int(int64_t(Frames) * i / 64);
            r->end = i + 1 < 64 ? int(int64_t(Frames) * (i + 1) / 64) - 1 : Frames;
        }
        d.setSliceCount(64);
    }
    CModulFrameKx* strip = rig.frame(F::SliceStrip);
    std::vector<CRect> places;
    std::vector<Picture> pictures;
    for (int slice : {0, 40, 63}) {
        e.setEditIns(Vandrel_c::FirstSlice + slice);
        rig.idle();
        places.push_back(frameInWindow(*strip));
        pictures.push_back(shoot(rig));
        EXPECT_GE(int(strip->getViewSize().left), 8);
        EXPECT_LE(int(strip->getViewSize().left), 632);
    }
    EXPECT_EQ(int(strip->getViewSize().left), 632);
    EXPECT_LT(places[0].left, places[1].left);
    EXPECT_LT(places[1].left, places[2].left);
    // The strip's pixels stand where it stands: its picture moved along
    // (texts of the slice aside), and what was under its old place shows.
    for (size_t k = 1; k < places.size(); ++k) {
        EXPECT_LT(differing(pictures[k].crop(places[k]), pictures[0].crop(places[0])), 0.1) << k;
        EXPECT_GT(differing(pictures[k].crop(places[0]), pictures[0].crop(places[0])), 0.2) << k;
    }
    rig.close();
}

// A loop of three hits, `frames` long, written in the folder and loaded
// into the loop as its loader does.
void loadHits(Vandrel_c& e, const qdvtest::TempDir& dir, int loop, int frames) {
    const std::string file = sampletest::writeHits(dir.file("loop.wav"), 44100, {0, 11025, 22050}, frames);
    InstanceScope held(&e);
    e.getSlicer(loop).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, file.c_str());
}

TEST(LoopPages, ClearLoopAsksAndNoChangesNothing) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    Vandrel_c& e = rig.engine();
    qdvtest::TempDir dir;
    constexpr int Loop = 1;
    loadHits(e, dir, Loop, 44100);
    rig.set(VandrelId::EditPage, 3 + Loop);
    const int filename = 5420 + 9 * Loop;
    const std::string loaded = display(e, filename);
    const int slices = e.getSlicer(Loop).getSliceCount();
    ASSERT_FALSE(loaded.empty());
    ASSERT_GT(slices, 1);
    auto press = [&](const char* answer) {
        rig.rig.responder.pressButton(answer);
        rig.driver.click(middleOf(inWindow(*viewAt(*rig.editor, 5215 + Loop))));
        for (int k = 0; k < 4; ++k)
            rig.idle();
    };
    rig.rig.responder.clear();
    press("No");
    ASSERT_EQ(rig.rig.responder.messages().size(), 1u);
    EXPECT_EQ(rig.rig.responder.messages().back().heading, "Clear Loop");
    EXPECT_EQ(rig.rig.responder.messages().back().text, "Do you want to unload the loop ?");
    EXPECT_EQ(display(e, filename), loaded);
    EXPECT_EQ(e.getSlicer(Loop).getSliceCount(), slices);
    press("Yes");
    EXPECT_EQ(rig.rig.responder.messages().size(), 2u);
    EXPECT_TRUE(display(e, filename).empty()) << display(e, filename);
    EXPECT_LT(e.getSlicer(Loop).getSliceCount(), slices);
    rig.close();
}

// A cleared loop's waveform display and scroll bar look as those of a loop
// never loaded: no envelope colour over an empty display, the scroll thumb
// back home, the zoom and scroll values as a fresh loop has them.
TEST(LoopPages, AClearedLoopLooksAsOneNeverLoaded) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    Vandrel_c& e = rig.engine();
    qdvtest::TempDir dir;
    constexpr int Loop = 1, Fresh = 2;
    const int shown = 5261 + 22 * Loop;
    constexpr int Zoom = 19, Scroll = 20;  // rows of the display's set
    loadHits(e, dir, Loop, 88200);
    // Zoomed in and scrolled to the middle.
    rig.set(VandrelId::EditPage, 3 + Loop);
    e.setParameterAutomated(shown + Zoom, 0.2f);
    e.setParameterAutomated(shown + Scroll, 0.5f);
    rig.idle();
    rig.rig.responder.pressButton("Yes");
    rig.driver.click(middleOf(inWindow(*viewAt(*rig.editor, 5215 + Loop))));
    for (int k = 0; k < 4; ++k)
        rig.idle();
    ASSERT_TRUE(display(e, 5420 + 9 * Loop).empty());
    // Every slice of the cleared loop has its view's zoom, scroll and thumb
    // as a fresh slice has them.
    for (int para : {VandrelGloIns_c::pSDZoom, VandrelGloIns_c::pSDSlider, VandrelGloIns_c::pSDSliderSize})
        for (int slice : {0, 1, Vandrel_c::SlicesPerLoop - 1})
            EXPECT_EQ(e.getInsSet().getParaVal(Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * Loop + slice, para),
                      e.getInsSet().getParaVal(Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * Fresh + slice, para))
                << para << " " << slice;
    // The display and its scroll bar, pixel for pixel as on the fresh loop's page.
    CView* wave = viewAt(*rig.editor, shown);
    CView* bar = viewAt(*rig.editor, shown + Scroll);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(bar, nullptr);
    const CRect waveRect = inWindow(*wave), barRect = inWindow(*bar);
    const Picture cleared = shoot(rig);
    rig.set(VandrelId::EditPage, 3 + Fresh);
    const Picture fresh = shoot(rig);
    EXPECT_EQ(differing(cleared.crop(waveRect), fresh.crop(waveRect)), 0.0);
    EXPECT_EQ(differing(cleared.crop(barRect), fresh.crop(barRect)), 0.0);
    rig.close();
}

// The six loop pages' external-editor menus all follow the one entry,
// in their values and in their pixels.
TEST(LoopPages, AllSixExternalEditorMenusShowTheSameChoice) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.idle();
    Vandrel_c& e = rig.engine();
    // An empty loop's slice is edited: no menu choice opens anything.
    e.setEditIns(Vandrel_c::FirstSlice);
    rig.idle();
    auto menus = [&] {
        std::vector<CMenuWithSub*> found;
        for (int l = 0; l < F::Loops; ++l) {
            CModulFrameKx* main = rig.frame(F::LoopMain0 + l);
            for (int v = 0; v < main->getNbViews(); ++v)
                if (auto* menu = dynamic_cast<CMenuWithSub*>(main->getView(v)); menu && menu->getTag() == 5574)
                    found.push_back(menu);
        }
        return found;
    };
    ASSERT_EQ(menus().size(), 6u);
    std::vector<uint32_t> before;
    for (int choice : {2, 1}) {
        SCOPED_TRACE(choice);
        rig.set(5574, choice);
        std::vector<std::vector<uint32_t>> looks;
        for (int l = 0; l < F::Loops; ++l) {
            CMenuWithSub* menu = menus()[size_t(l)];
            ASSERT_NE(menu, nullptr);
            EXPECT_FLOAT_EQ(menu->getValue(), e.getParameterKx(5574)) << l;
            rig.set(VandrelId::EditPage, 3 + l);
            looks.push_back(shoot(rig).crop(inWindow(*menu)));
            EXPECT_EQ(looks.back(), looks.front()) << l;
        }
        if (!before.empty()) {
            EXPECT_NE(looks.front(), before);
        }
        before = looks.front();
    }
    rig.close();
}

// ---------------------------------------------------------------- setup page

TEST(SetupPage, ItsTextsAndTheArrangerSitWhereThePagePlacesThem) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    CModulFrameKx* setup = rig.frame(F::Setup);
    for (const auto& [index, rect] : {std::pair{5410, CRect(335, 281, 437, 293)},
                                      std::pair{5411, CRect(445, 281, 457, 293)},
                                      std::pair{5041, CRect::at(CPoint(62, 58), 384, 128)},
                                      std::pair{5194, CRect(580, 524, 768, 536)}}) {
        SCOPED_TRACE(index);
        CView* view = viewAt(*rig.editor, index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getParentView(), setup);
        EXPECT_EQ(view->getViewSize(), rect);
    }
    // One arranger on the 48 pads' entries.
    for (int p = 0; p < 48; ++p)
        EXPECT_EQ(rig.editor->getEditRecord(5041 + p).control, rig.editor->getEditRecord(5041).control) << p;
    EXPECT_FALSE(rig.editor->getEditRecord(5194).kitControl->getMouseEnabled());
    rig.close();
}

// Reopening keeps the one label; the five map buttons give "Active Map"
// -1..3, and at -1 every arranger cell reads alike ("--").
TEST(SetupPage, TheLabelOutlivesTheWindowAndTheMapButtonsCoverEveryMap) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.set(VandrelId::EditPage, 9);
    CTextLabel* label = nullptr;
    for (int round = 0; round < 3; ++round) {
        CModulFrameKx* setup = rig.frame(F::Setup);
        CTextLabel* found = nullptr;
        for (int v = 0; v < setup->getNbViews(); ++v)
            if (auto* l = dynamic_cast<CTextLabel*>(setup->getView(v)); l && l->getViewSize() == CRect(280, 321, 449, 333))
                found = l;
        ASSERT_NE(found, nullptr);
        if (label) {
            EXPECT_EQ(found, label) << round;
        }
        label = found;
        rig.close();
        rig.idle();
        ASSERT_TRUE(rig.open());
        rig.idle();
    }

    Vandrel_c& e = rig.engine();
    CView* selector = viewAt(*rig.editor, 5089);
    const CRect buttons = inWindow(*selector);
    CView* arranger = viewAt(*rig.editor, 5041);
    const CRect grid = inWindow(*arranger);
    const int cell = int(grid.width()) / 12;
    auto cellsAlike = [&] {
        const Picture p = shoot(rig);
        // Inside each cell, clear of the lines between banks.
        constexpr int Inset = 4;
        auto inside = [&](int c, int r) {
            return p.crop(CRect::at(CPoint(grid.left + c * cell + Inset, grid.top + r * cell + Inset),
                                    cell - 2 * Inset, cell - 2 * Inset));
        };
        // (The grid's shading runs down its rows.)
        for (int r = 0; r < 4; ++r)
            for (int c = 1; c < 12; ++c)
                if (differing(inside(c, r), inside(0, r)) > 0.01)
                    return false;
        return true;
    };
    const int width = int(buttons.width()) / 5;
    for (int k = 4; k >= 0; --k) {
        rig.driver.click(CPoint(buttons.left + width * k + width / 2, (buttons.top + buttons.bottom) / 2));
        rig.idle();
        EXPECT_EQ(e.getParaVal(5089), k - 1) << k;
        EXPECT_EQ(cellsAlike(), k == 0) << k;
    }
    rig.close();
}

// The start-up kit chooser's panel: its title, its kit files, the folder
// remembered under "QDVDefKit"; a chosen kit becomes "Default Preset Path".
// The note display switch says what the pad arranger's cells show: its
// caption in each state (the row of its picture) is "NAME" while the cells
// show note names and "NUM" while they show numbers, and the switch draws
// that state's picture.
TEST(SetupPage, TheNoteDisplaySwitchNamesWhatTheCellsShow) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    constexpr int NoteDisplayType = 5036, Arranger = 5041, ActiveMap = 5089, SwitchPicture = 27;
    rig.set(VandrelId::EditPage, 9);
    rig.set(ActiveMap, 0);  // the first pad map: the cells show its notes
    const qdvres::BitmapRow* row = qdvres::findBitmap(SwitchPicture);
    ASSERT_NE(row, nullptr);
    const std::string captions = row->text;
    const size_t bar = captions.find('|');
    ASSERT_NE(bar, std::string::npos);
    const std::string caption[2] = {captions.substr(0, bar), captions.substr(bar + 1)};
    CView* arranger = viewAt(*rig.editor, Arranger);
    CView* button = viewAt(*rig.editor, NoteDisplayType);
    ASSERT_NE(arranger, nullptr);
    ASSERT_NE(button, nullptr);
    for (int value : {0, 1, 0}) {
        SCOPED_TRACE(value);
        rig.set(NoteDisplayType, value);
        rig.driver.clearDraws();
        arranger->setDirty(true);
        rig.idle();
        int names = 0, numbers = 0;
        for (const auto* r : rig.driver.draws().recordsOf(arranger)) {
            if (r->op.kind != CDrawContext::DrawOp::Kind::Text || r->text.empty())
                continue;
            names += r->text[0] >= 'A' && r->text[0] <= 'G';
            numbers += std::isdigit(static_cast<unsigned char>(r->text[0])) != 0;
        }
        ASSERT_GT(names + numbers, 0);
        ASSERT_TRUE(names == 0 || numbers == 0) << names << " names, " << numbers << " numbers";
        EXPECT_EQ(caption[value], names > 0 ? "NAME" : "NUM");
        const CRect face = inWindow(*button);
        EXPECT_LT(differing(shoot(rig).crop(face),
                            resourceCrop(SwitchPicture, int(face.width()), int(face.height()), 0,
                                         value * int(face.height()))),
                  0.02);
    }
    rig.close();
}

TEST(SetupPage, TheStartupKitChooserSetsTheDefaultPresetPath) {
    qdvtest::TempDir dir;
    ASSERT_TRUE(OsLib_c::remindStringCore("QDVDefKit", Kel::String_c(dir.path())));
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.set(VandrelId::EditPage, 9);
    dir.write("Dry Kit.QD_V_Kit", "not read here");
    const std::string kit = dir.file("Dry Kit.QD_V_Kit");
    rig.rig.responder.clear();
    rig.rig.responder.chooseFile(kit);
    rig.driver.click(middleOf(inWindow(*viewAt(*rig.editor, 5411))));
    rig.idle();
    ASSERT_EQ(rig.rig.responder.dialogs().size(), 1u);
    const FileDialogRequest_t asked = rig.rig.responder.dialogs().back();
    EXPECT_EQ(asked.title, "Set Startup Kit");
    EXPECT_EQ(asked.allowedTypes, std::vector<std::string>{"QD_V_Kit"});
    EXPECT_EQ(asked.mode, FileDialogRequest_t::Open);
    EXPECT_EQ(asked.startFolder, dir.path());
    Kel::String_c chosen;
    rig.engine().getParaString(5410, &chosen);
    EXPECT_EQ(std::string(chosen), kit);
    EXPECT_EQ(display(rig.engine(), 5410), "Dry Kit");
    rig.close();
}

// The knob-movement switch drags every knob linearly; knobs locked to
// linear dragging stay so when it goes back.
TEST(SetupPage, TheKnobMovementSwitchTurnsEveryUnlockedKnobLinear) {
    ProductEditorRig rig;
    ASSERT_TRUE(rig.open());
    rig.set(VandrelId::EditPage, 9);
    Vandrel_c& e = rig.engine();
    auto knobs = [&](bool circular) {
        int n = 0;
        for (int i = 0; i < VandrelEditor_c::EditIndices; ++i)
            if (auto* knob = dynamic_cast<CMIKnob*>(rig.editor->getEditRecord(i).control);
                knob && knob->isCircular() == circular)
                ++n;
        return n;
    };
    CView* knobMode = viewAt(*rig.editor, 5197);
    for (int click = 0; click < 2; ++click) {
        rig.driver.click(middleOf(inWindow(*knobMode)));
        rig.idle();
        const bool linear = e.getParaVal(5197) != 0;
        SCOPED_TRACE(linear);
        if (linear) {
            EXPECT_EQ(knobs(true), 0);
        } else {
            EXPECT_GT(knobs(true), 69 * 3);
        }
        // The group selectors and curve knobs stay linear.
        for (int locked : {4479}) {
            auto* knob = dynamic_cast<CMIKnob*>(rig.editor->getEditRecord(locked).control);
            ASSERT_NE(knob, nullptr) << locked;
            EXPECT_FALSE(knob->isCircular()) << locked;
        }
    }
    rig.close();
}

} // namespace
} // namespace editortest
