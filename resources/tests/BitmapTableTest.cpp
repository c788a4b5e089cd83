// The geometry table against what the pages ask of it: every id the editor
// loads, the picture counts and shapes the controls read, and every frame
// and control that a page places inside a background.

#include "resources/BitmapTable.h"
#include "resources/Decorations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qdvres {
namespace {

// The editor's bitmaps by role: the window background and the 115 bitmaps
// of its table, library ones included.
const std::set<int> EditorIds = {
    1,                                                              // window background
    2, 3, 50, 53, 56, 57, 7, 58, 79, 11, 12, 106, 14, 92, 93, 97, 98, 99, 94, 100, 96, 91, 90, 95,
    62, 61, 60, 63, 65, 78, 80, 81, 82, 83, 84, 85, 86, 87, 88, 59, 66, 104, 110, 112, 114, 116,
    118, 128, 124,                                                  // page and frame backgrounds
    41, 40, 43, 54, 55, 42, 5, 51, 52,                              // knob film strips
    28, 29, 30,                                                     // slider handles
    44, 9, 45, 33, 47, 34, 35, 16, 18, 32,                          // radio groups
    25, 8, 15, 19, 20, 21, 22, 23, 24, 26, 27, 4, 13, 37, 38, 39, 67, 101, 102, 108, 109,  // on/off
    6, 17, 31, 36, 46, 48, 64, 105, 107, 70, 127, 71,               // other controls
    68, 69, 72, 73, 74, 75, 76, 77, 111, 113, 121,                  // library pages and browsers
};

const BitmapRow& bitmap(int id) {
    const BitmapRow* found = findBitmap(id);
    if (!found) {
        ADD_FAILURE() << "no bitmap " << id;
        static const BitmapRow none{};
        return none;
    }
    return *found;
}

TEST(BitmapTable, HoldsEveryIdTheEditorLoadsAndNoOther) {
    std::set<int> ids;
    for (const BitmapRow& s : bitmapTable())
        ids.insert(s.id);
    EXPECT_EQ(EditorIds.size(), 116u);
    EXPECT_EQ(ids, EditorIds);
    EXPECT_EQ(bitmapTable().size(), ids.size());
    EXPECT_EQ(findBitmap(10), nullptr);
    EXPECT_EQ(findBitmap(600), nullptr);
    ASSERT_NE(findBitmap(128), nullptr);
    EXPECT_EQ(findBitmap(128)->id, 128);
}

TEST(BitmapTable, PictureCountsAreThoseTheControlsRead) {
    struct Case {
        int id;
        int pictures;
    };
    const Case cases[] = {
        {41, 91}, {40, 91}, {43, 91}, {54, 91}, {55, 91},   // dials
        {42, 3}, {5, 11}, {111, 11}, {113, 12},             // wave knob, group selector, ratings
        {6, 2}, {17, 2}, {36, 2},                           // pads and gate steps: two states
        {1, 1}, {64, 1}, {105, 1}, {107, 1}, {70, 1}, {71, 1}, {127, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmap(c.id).pictures, c.pictures) << "bitmap " << c.id;
    for (const BitmapRow& s : bitmapTable()) {
        if (s.kind == Kind::OnOff) {
            EXPECT_EQ(s.pictures, 2) << "on/off " << s.id << " has one picture per state";
        }
        if (s.kind == Kind::Radio) {
            // The unselected image of the group above the selected one.
            EXPECT_EQ(s.pictures, 2) << "radio " << s.id;
            EXPECT_EQ(s.width % s.columns, 0) << "radio " << s.id;
            EXPECT_EQ(s.pictureHeight % s.rows, 0) << "radio " << s.id;
        }
        EXPECT_GT(s.width, 0) << s.id;
        EXPECT_GT(s.pictureHeight, 0) << s.id;
    }
}

TEST(BitmapTable, ShapesAreThoseTheControlsRead) {
    // Curve knobs: square pictures (pictures = height / width).
    for (int id : {51, 52}) {
        EXPECT_EQ(bitmap(id).width, bitmap(id).pictureHeight) << id;
        EXPECT_EQ(bitmap(id).height() % bitmap(id).width, 0) << id;
    }
    // Pad arranger: 12 square cells wide, 4 high.
    EXPECT_EQ(bitmap(31).width % 12, 0);
    EXPECT_EQ(bitmap(31).pictureHeight, bitmap(31).width / 12 * 4);
    // Gate steps: 16 fit on an effect page from x 9.
    EXPECT_LE(bitmap(36).width, 10);
    EXPECT_LE(9 + 16 * bitmap(36).width, bitmap(80).width);
    // The waveform overlays cover the waveform displays exactly.
    EXPECT_EQ(bitmap(105).width, 827);
    EXPECT_EQ(bitmap(105).pictureHeight, 168);
    EXPECT_EQ(bitmap(107).width, 362);
    EXPECT_EQ(bitmap(107).pictureHeight, 71);
    // The slice selector: left of the switch at x 791, above the frame's
    // bottom, which lies above the loop edit frame at y 305.
    EXPECT_LE(bitmap(64).width, 775);
    EXPECT_LE(bitmap(64).pictureHeight, 61);
    EXPECT_LE(11 + bitmap(104).pictureHeight, 305);
    // List rows: 13 high, as wide as the librarian lists' rows (a 395-wide
    // list, its 11-pixel scroll bar, rows from x 1), which also covers the
    // 155 x 13 sample drop area.
    for (int id : {70, 71, 68, 69}) {
        EXPECT_EQ(bitmap(id).pictureHeight, 13) << id;
        EXPECT_EQ(bitmap(id).width, 395 - 11 - 1) << id;
    }
    EXPECT_GE(bitmap(71).width, 155);
    // The setup list's remove icon fits a 13-pixel row 3 pixels below its top.
    EXPECT_LE(3 + bitmap(127).pictureHeight, 13);
    // Row buttons fit a row 1 pixel below its top.
    for (int id : {72, 73, 74, 75, 76, 77})
        EXPECT_LE(1 + bitmap(id).pictureHeight, 13) << id;
    // Effect pages: three fit 180 pixels apart on a send page.
    for (int id = 80; id <= 88; ++id)
        EXPECT_LT(bitmap(id).width, 180) << id;
    // Knobs no wider than their neighbours allow: the pad strip's send
    // knobs stand 22 pixels apart.
    EXPECT_LE(bitmap(40).width, 22);
}

// ---- placements ----

struct Place {
    int parent;          // the background
    int x, y, w, h;      // the rectangle placed in it
    std::string what;
};

// A child bitmap with its top-left corner at (x, y).
Place child(int parent, int id, int x, int y) {
    return {parent, x, y, bitmap(id).width, bitmap(id).pictureHeight, "bitmap " + std::to_string(id)};
}

// A dial or centred control as createDial places it round (cx, cy).
Place dial(int parent, int id, int cx, int cy) {
    const int w = bitmap(id).width, h = bitmap(id).pictureHeight;
    return {parent, cx - w / 2, cy - h / 2, w, h, "dial " + std::to_string(id)};
}

// A curve knob as createGSL places it: from (x + 3 - w/2, y + 1 - w/2).
Place curveKnob(int parent, int id, int x, int y) {
    const int w = bitmap(id).width;
    return {parent, x + 3 - w / 2, y + 1 - w / 2, w, w, "curve knob " + std::to_string(id)};
}

Place area(int parent, int x, int y, int w, int h, const std::string& what) { return {parent, x, y, w, h, what}; }

// A slider's control rectangle: its track widened by the handle as
// createSlider does it.
Place slider(int parent, int handle, int tx, int ty, int tw, int th) {
    const int hw = bitmap(handle).width, hh = bitmap(handle).pictureHeight;
    const bool horizontal = tw > th;
    const int dx = horizontal ? hw - 2 : hw - tw;
    const int dy = horizontal ? hh - th : hh - 2;
    return {parent, tx - dx / 2, ty - dy / 2, tw + dx / 2 * 2, th + dy / 2 * 2,
            "slider with handle " + std::to_string(handle)};
}

std::vector<Place> placements() {
    std::vector<Place> p;
    // Window and main frames.
    for (int frame : {2, 3})
        p.push_back(child(1, frame, 73, 24));
    p.push_back(child(1, 44, 15, 0));
    p.push_back(slider(1, 29, 24, 69, 2, 52));
    p.push_back(child(1, 21, 41, 82));
    p.push_back(child(1, 21, 41, 112));
    p.push_back(child(1, 9, 4, 135));
    p.push_back(dial(1, 41, 26, 252 + 64 * 5));
    p.push_back(dial(1, 40, 57, 256 + 64 * 5));
    p.push_back(child(1, 19, 8, 267 + 64 * 5));
    p.push_back(child(1, 20, 24, 267 + 64 * 5));
    // Pages.
    for (int page : {50, 53, 57})
        p.push_back(child(2, page, 0, 0));
    for (int page : {56, 57})
        p.push_back(child(3, page, 0, 0));
    // Pad pages: strips, browsers, header, librarians.
    for (int right : {7, 118, 124})
        p.push_back(child(50, right, 428, 0));
    p.push_back(child(50, 58, 0, 3));
    for (int librarian : {110, 112, 114})
        p.push_back(child(50, librarian, 0, 43));
    // Strip page: the kit bar and pad 47's strip at (333, 442).
    p.push_back(child(7, 79, 1, 0));
    p.push_back(area(7, 333, 442, 111, 125, "the last pad strip"));
    p.push_back(child(7, 5, 333 + 54 - bitmap(5).width / 2, 442 + 8 - bitmap(5).pictureHeight / 2));
    p.push_back(dial(7, 41, 333 + 87, 442 + 19));
    p.push_back(dial(7, 40, 333 + 98, 442 + 93));
    p.push_back(area(7, 333 + 88, 442 + 104, 22, 10, "send route menu"));
    p.push_back(area(7, 333 + 6, 442 + 90, bitmap(6).width, bitmap(6).pictureHeight, "trigger pad"));
    p.push_back(child(7, 23, 333 + 45, 442 + 101));
    p.push_back(slider(7, 28, 333 + 14, 442 + 46, 39, 2));
    // Kit bar.
    p.push_back(child(79, 39, 207, 38));
    p.push_back(child(79, 101, 242, 37));
    p.push_back(area(79, 277, 12, 14, 13, "clear groove"));
    // Pad edit header: generators, matrix, filter; the sampler's pages.
    for (int generator : {11, 14, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100})
        p.push_back(child(58, generator, 0, 40));
    p.push_back(child(58, 61, 0, 274));
    p.push_back(child(58, 60, 0, 372));
    p.push_back(area(58, 353, 13, 38, 13, "voices menu"));
    for (int page : {12, 106})
        p.push_back(child(11, page, 0, 1));
    p.push_back(child(11, 62, 0, 124));
    // Generator pages, their outermost controls.
    p.push_back(dial(92, 43, 353, 177));
    p.push_back(dial(92, 43, 68, 177));
    p.push_back(dial(97, 43, 67, 75));
    p.push_back(dial(14, 54, 377, 199));
    p.push_back(dial(14, 55, 45, 199));
    p.push_back(dial(14, 42, 61, 57));
    p.push_back(child(14, 16, 133, 161));
    // Sample table and waveform page.
    p.push_back(child(12, 35, 15, 25));
    p.push_back(area(12, 396, 17 + 16 * 5, 12, 12, "show button of row 5"));
    p.push_back(child(12, 37, 356, 17 + 16 * 5 + 1));
    p.push_back(area(12, 245, 2, 40, 15, "auto velocity menu"));
    p.push_back(area(106, 30, 32, 362, 71, "waveform"));
    p.push_back(area(106, 343, 104, 49, 13, "zoom display"));
    p.push_back(area(106, 30, 105, 312, 11, "scroll bar"));
    p.push_back(child(106, 38, 378, 19));
    p.push_back(area(106, 12, 90, 13, 13, "last layer button"));
    // Envelopes.
    p.push_back(dial(62, 41, 175, 74));
    p.push_back(slider(62, 29, 267 + 21 * 5, 46, 2, 48));
    p.push_back(curveKnob(62, 51, 265, 23));
    p.push_back(curveKnob(62, 52, 370, 23));
    // Matrix and LFO.
    p.push_back(child(61, 65, 274, 18));
    p.push_back(child(61, 45, 360, 0));
    p.push_back(child(61, 33, 208, 0));
    p.push_back(child(61, 47, 208, 0));
    p.push_back(child(61, 108, 162, 2));
    p.push_back(area(61, 153, 33 + 14 * 3, 102, 11, "last destination menu"));
    p.push_back(dial(65, 41, 57, 51));
    p.push_back(dial(65, 41, 24, 24));
    p.push_back(area(65, 81, 43, 40, 12, "waveform menu"));
    p.push_back(child(65, 26, 104, 19));
    // Filter frames.
    for (int filter : {60, 63}) {
        p.push_back(child(filter, 78, 51, 110));
        p.push_back(child(filter, 78, 51, 111));
        p.push_back(dial(filter, 41, 309, 172));
        p.push_back(dial(filter, 40, 276 + 122, 63));
        p.push_back(dial(filter, 40, 276 + 91, 94));
        p.push_back(child(filter, 18, 9, 142));
        p.push_back(child(filter, 15, 29, 144 + 30));
        p.push_back(slider(filter, 29, 154 + 21 * 5, 47, 2, 48));
        p.push_back(curveKnob(filter, 51, 152, 23));
        p.push_back(child(filter, 8, 111, 97));
        p.push_back(child(filter, 25, 230, 114));
    }
    // Insert slot and effect pages.
    for (int effect = 80; effect <= 88; ++effect) {
        p.push_back(child(78, effect, 0, 17));
        p.push_back(dial(effect, 41, 152, 13));
        p.push_back(dial(effect, 41, 25, 31));
    }
    p.push_back(child(78, 25, 7, 4));
    p.push_back(area(78, 20, 4, 80, 14, "effect type menu"));
    p.push_back(area(81, 130, 50, 40, 12, "right delay menu"));
    p.push_back(child(82, 8, 143, 40));
    p.push_back(child(83, 34, 32, 63));
    p.push_back(child(88, 34, 32, 63));
    p.push_back(area(85, 9, 60, 16 * bitmap(36).width, bitmap(36).pictureHeight, "gate steps"));
    p.push_back(dial(86, 40, 129, 52));
    p.push_back(area(80, 40, 62, 40, 12, "delay sync menu"));
    // Send pages: the last unit's last slot, equaliser and output.
    for (int effect = 80; effect <= 88; ++effect)
        p.push_back(child(56, effect, 51 + 180 * 2, 103 + 171 * 2));
    p.push_back(child(56, 25, 51 + 180 * 2, 83 + 171 * 2));
    p.push_back(child(56, 25, 595, 72 + 171 * 2));
    p.push_back(dial(56, 40, 620 + 122, 72 + 171 * 2 + 63));
    p.push_back(dial(56, 40, 620 + 91, 72 + 171 * 2 + 94));
    p.push_back(dial(56, 41, 828, 167 + 171 * 2));
    p.push_back(area(56, 818, 134 + 171 * 2, 20, 10, "routing menu"));
    // Loop pages.
    p.push_back(child(53, 104, 4, 11));
    p.push_back(child(53, 128, 4, 11));
    p.push_back(child(53, 66, 2, 305));
    p.push_back(child(53, 116, 2, 307));
    p.push_back(area(104, 14, 47, 827, 168, "loop waveform"));
    p.push_back(area(104, 14 + 827 - 49, 47 + 168 + 2, 49, 13, "zoom display"));
    p.push_back(child(104, 64, 15, 233));
    p.push_back(child(104, 4, 791, 231));
    p.push_back(area(104, 790, 265, 50, 10, "slice selector mode menu"));
    p.push_back(child(104, 67, 431, 26));
    p.push_back(child(104, 102, 474, 30));
    p.push_back(area(104, 591, 33, 72, 10, "slice threshold"));
    p.push_back(child(66, 59, 632, 2));
    p.push_back(child(66, 59, 8, 2));
    p.push_back(child(66, 62, 3, 65));
    p.push_back(child(66, 61, 3, 177));
    p.push_back(child(66, 63, 428, 65));
    // Slice strip.
    p.push_back(area(59, 169, 39, bitmap(17).width, bitmap(17).pictureHeight, "slice trigger pad"));
    p.push_back(dial(59, 40, 200, 18));
    p.push_back(dial(59, 41, 137, 34));
    p.push_back(child(59, 5, 101 - bitmap(5).width / 2, 6 - bitmap(5).pictureHeight / 2));
    p.push_back(child(59, 13, 53, 3));
    p.push_back(area(59, 190, 28, 22, 10, "send route menu"));
    p.push_back(slider(59, 28, 61, 26, 39, 2));
    // Setup page.
    p.push_back(child(57, 31, 62, 58));
    p.push_back(child(57, 32, 170, 12));
    p.push_back(child(57, 27, 120, 333));
    p.push_back(slider(57, 30, 278, 349, 185, 2));
    p.push_back(area(57, 274, 344, 191, 12, "velocity curve"));
    p.push_back(area(57, 580, 524, 188, 12, "version text"));
    p.push_back(area(57, 10, 400, 459, 143, "sample folder list"));
    // Librarians and browsers.
    p.push_back(area(110, 11, 292, 395, 234, "pad list"));
    p.push_back(dial(110, 111, 338, 45));
    p.push_back(dial(110, 113, 342, 182));
    p.push_back(area(110, 363, 145, 36, 11, "search button"));
    p.push_back(area(114, 11, 227, 395, 299, "kit list"));
    p.push_back(dial(114, 113, 146, 166));
    p.push_back(area(112, 11, 127, 395, 403, "MIDI list"));
    p.push_back(area(116, 450, 28, 395, 234, "loop list"));
    p.push_back(dial(116, 113, 142, 197));
    p.push_back(area(118, 119, 92, 287, 481, "pad sample list"));
    p.push_back(area(118, 21, 63, 400, 15, "path label"));
    p.push_back(area(124, 54, 78, 352, 494, "performance-set list"));
    p.push_back(area(128, 115, 57, 288, 221, "loop sample list"));
    p.push_back(area(128, 18, 27, 386, 15, "path label"));
    return p;
}

TEST(BitmapTable, EveryBackgroundHoldsWhatItsPagePlacesInIt) {
    for (const Place& place : placements()) {
        const BitmapRow& parent = bitmap(place.parent);
        SCOPED_TRACE(place.what + " in bitmap " + std::to_string(place.parent));
        EXPECT_GE(place.x, 0);
        EXPECT_GE(place.y, 0);
        EXPECT_LE(place.x + place.w, parent.width);
        EXPECT_LE(place.y + place.h, parent.pictureHeight);
    }
}

TEST(BitmapTable, NeighbouringControlsDoNotOverlap) {
    // Pad strip: the tune and level knobs, the send knobs 22 apart, the
    // level knob above them, and the trigger pad left of mute and solo.
    const BitmapRow& standard = bitmap(41);
    const BitmapRow& small = bitmap(40);
    EXPECT_LE(standard.pictureHeight, 62 - 19);
    EXPECT_LE(small.width, 98 - 76);
    EXPECT_LE(standard.pictureHeight / 2 + small.pictureHeight / 2, 93 - 62);
    EXPECT_LE(6 + bitmap(6).width, 45);
    EXPECT_LE(87 + bitmap(22).pictureHeight, 101);
    EXPECT_LE(45 + bitmap(22).width, 76 - small.width / 2);
    // Effect pages: knobs 37 pixels apart; the send pages' rows 171 apart.
    EXPECT_LE(standard.width, 62 - 25);
    EXPECT_LE(103 + bitmap(80).pictureHeight, 83 + 171);
    // Drum and Diro Raver knobs stand 51 apart.
    for (int id : {43, 54, 55, 42})
        EXPECT_LE(bitmap(id).width, 51) << id;
    // Matrix: the screen selector ends before the LFO frames; the LFO
    // frames end above the filter frame in the pad header.
    EXPECT_LE(208 + bitmap(33).width, 274);
    EXPECT_LE(274 + bitmap(61).pictureHeight, 372);
    // Insert slot: the switch ends before the type menu at x 20.
    EXPECT_LE(7 + bitmap(25).width, 20);
    // The sampler's table and waveform page end above the envelopes.
    EXPECT_LE(1 + bitmap(12).pictureHeight, 124);
    EXPECT_LE(1 + bitmap(106).pictureHeight, 124);
    // Loop edit frame: the slice strip above the envelope and filter frames.
    EXPECT_LE(2 + bitmap(59).pictureHeight, 65);
    EXPECT_LE(65 + bitmap(62).pictureHeight, 177);
    EXPECT_LE(3 + bitmap(61).width, 428);
}

TEST(DecorationTable, EveryRowLiesInsideTheFrameItDecorates) {
    int rows = 0;
    for (const Decoration& d : decorationTable()) {
        const BitmapRow* frame = findBitmap(d.on);
        ASSERT_NE(frame, nullptr) << "decoration on bitmap " << d.on;
        EXPECT_EQ(frame->kind, Kind::Frame) << "decoration on bitmap " << d.on;
        if (d.kind == DecorationKind::KnobCaption) {
            const BitmapRow* dialSpec = findBitmap(d.dial);
            ASSERT_NE(dialSpec, nullptr) << d.text;
            EXPECT_TRUE(dialSpec->kind == Kind::Knob || dialSpec->kind == Kind::BipolarKnob) << d.text;
        }
        for (int j = 0; j < d.repeat.count2; ++j)
            for (int i = 0; i < d.repeat.count; ++i) {
                ++rows;
                const int x = d.rect.x + i * d.repeat.dx + j * d.repeat.dx2;
                const int y = d.rect.y + i * d.repeat.dy + j * d.repeat.dy2;
                SCOPED_TRACE(std::string("\"") + d.text + "\" on bitmap " + std::to_string(d.on));
                EXPECT_GE(x, 0);
                EXPECT_GE(y, 0);
                EXPECT_LE(x + d.rect.w, frame->width);
                EXPECT_LE(y + d.rect.h, frame->pictureHeight);
            }
    }
    EXPECT_GT(rows, 0);
}

} // namespace
} // namespace qdvres
