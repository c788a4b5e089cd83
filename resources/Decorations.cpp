// The rows of the decoration table, frame by frame. Places are those the
// pages give their controls; a caption sits beside, over or under the
// control it names, where the neighbouring controls leave room.

#include "resources/Decorations.h"

#include <vector>

namespace qdvres {

namespace {

using K = DecorationKind;

// The on field names the frame the decoration is drawn on by its id in the bitmap table: 1 is the
// window, 56 the send-effect pages, 79 the kit bar, and so on. A panel takes its rect in that
// frame's pixels, and any title goes in text, left-aligned.
constexpr Decoration panel(int on, Rect r, const char* title = "") {
    return {.on = on, .kind = K::Panel, .rect = r, .text = title, .align = Align::Left};
}
// Every title box is 120 x 14 at the given corner, so callers pass only x and y. For example,
// title(56, 8, 8, ...) covers x 8 to 128 and y 8 to 22.
constexpr int TitleWidth = 120;
constexpr Decoration title(int on, int x, int y, const char* text) {
    return {.on = on, .kind = K::Title, .rect = {x, y, TitleWidth, 14}, .text = text, .align = Align::Left};
}
// The text of a wordmark is fixed, so callers pick only its box and alignment. It is right-aligned
// in the window's top bar and left-aligned inside the setup page's panel.
constexpr Decoration wordmark(int on, Rect r, Align align) {
    return {.on = on, .kind = K::Wordmark, .rect = r, .text = "QD V", .align = align};
}
// The box decides where a caption sits, and the text is centred in it unless another alignment is
// given. Most rows below keep the centred default.
constexpr Decoration caption(int on, Rect r, const char* text, Align align = Align::Centre) {
    return {.on = on, .kind = K::Caption, .rect = r, .text = text, .align = align};
}
// A caption right-aligned against a control that starts at x.
constexpr Decoration leftOf(int on, int x, int y, int width, const char* text) {
    // Worked example: leftOf(57, 170, 14, 66, "PAD MAP") gives the box {101, 14, 66, 10}.
    // Right-aligned, the text ends at x 167, leaving a 3-pixel gap before the control at x 170.
    // Every leftOf box is 10 high, whatever the height of the control beside it.
    return caption(on, {x - 3 - width, y, width, 10}, text, Align::Right);
}
// The rect keeps only the dial's centre, with zero width and height. The dial's size is not stored
// here: the dial field keeps its bitmap id, which names the row in the bitmap table that has the
// size. Callers pass one of the dial ids defined below.
constexpr Decoration under(int on, int dial, int cx, int cy, const char* text) {
    return {.on = on, .kind = K::KnobCaption, .rect = {cx, cy, 0, 0}, .text = text, .dial = dial};
}
// Same as under, but with above set. Only two rows use it: the filter frames' ENV knob at (119,
// 82) and the Ping Pong BAL knob at (107, 31).
constexpr Decoration over(int on, int dial, int cx, int cy, const char* text) {
    return {.on = on, .kind = K::KnobCaption, .rect = {cx, cy, 0, 0}, .text = text, .dial = dial, .above = true};
}
// Wells and light wells carry only a frame and a rect, with no text. Light wells appear twice:
// behind the sample table's AUTO VEL box and behind the loop main frame's box at (393, 32).
constexpr Decoration well(int on, Rect r) { return {.on = on, .kind = K::Well, .rect = r}; }
constexpr Decoration lightWell(int on, Rect r) { return {.on = on, .kind = K::LightWell, .rect = r}; }
// A face is either words such as "ADD" or a glyph name starting with '@', the same convention as
// the text field of the bitmap table.
constexpr Decoration button(int on, Rect r, const char* face) {
    return {.on = on, .kind = K::Button, .rect = r, .text = face};
}
// Tracks, scrolls and rules take only a rect. Rules here are 1 pixel wide or 1 pixel high, e.g.
// {586, 74, 1, 150} on each send unit or {4, 32, 420, 1} under the pad header.
constexpr Decoration track(int on, Rect r) { return {.on = on, .kind = K::Track, .rect = r}; }
constexpr Decoration scroll(int on, Rect r) { return {.on = on, .kind = K::Scroll, .rect = r}; }
constexpr Decoration rule(int on, Rect r) { return {.on = on, .kind = K::Rule, .rect = r}; }
// times takes the decoration by value and returns the copy with repeat set, so the argument is
// unchanged. One row then stands for a line or grid of copies: {.count = 3, .dy = 171} gives the
// three send units, 171 pixels apart.
constexpr Decoration times(Decoration d, Repeat r) {
    d.repeat = r;
    return d;
}

// A list's scroll track at its right edge, 11 pixels wide.
constexpr int ScrollBarWidth = 11;
// Worked example: listScroll(57, {10, 400, 459, 143}) gives {458, 400, 11, 143}. That is the last
// 11 pixels inside the list's own rect, so the track overlaps the list rather than extending past
// it. Every list below first adds a well with the same rect, then this track.
constexpr Decoration listScroll(int on, Rect r) {
    return scroll(on, {r.x + r.w - ScrollBarWidth, r.y, ScrollBarWidth, r.h});
}

// Dials by bitmap id.
constexpr int Small = 40, Standard = 41, Drum = 43, Raver = 54, RaverBipolar = 55, RaverWave = 42;

// Pad strips: 16 on a strip page, 111 x 125 each from y 67.
constexpr Repeat StripGrid{.count = 4, .dx = 111, .count2 = 4, .dy2 = 125};
// The y of the first row of strips. Offsets in addStripPages are written relative to it, and
// StripGrid steps each entry to the other strips, 111 across and 125 down.
constexpr int StripTop = 67;

// Generator pages: a panel round the knobs with the generator's name.
constexpr Rect GeneratorPanel{4, 4, 420, 226};

using Table = std::vector<Decoration>;

// Window: the top bar with the page selector and our name, the left
// column with the master, controller, kit and loop controls.
void addWindow(Table& t) {
    // The top bar is as wide as the 953-pixel window and 23 high. The left column {2, 26, 68, 582}
    // ends at x 70 and y 608, inside the 612-high window. LOOP %d repeats six times, 64 apart,
    // from y 226 to 546, with a rule six pixels above each. TUNE repeats seven times from y 203 to
    // 587, one more than the loops, the first one under KIT at 162.
    t.insert(t.end(), {
        panel(1, {0, 0, 953, 23}),
        caption(1, {700, 7, 160, 10}, "KELVARA", Align::Right),
        wordmark(1, {880, 3, 66, 17}, Align::Right),
        panel(1, {2, 26, 68, 582}),
        caption(1, {6, 52, 40, 10}, "MASTER"),
        track(1, {24, 66, 4, 58}),
        caption(1, {36, 60, 34, 9}, "CTRL"),
        well(1, {38, 70, 30, 11}),
        caption(1, {36, 101, 34, 9}, "SELECT"),
        caption(1, {4, 162, 64, 10}, "KIT"),
        times(caption(1, {4, 226, 64, 10}, "LOOP %d"), {.count = 6, .dy = 64}),
        times(caption(1, {45, 203, 24, 8}, "TUNE"), {.count = 7, .dy = 64}),
        times(rule(1, {8, 220, 56, 1}), {.count = 6, .dy = 64}),
    });
}

// Send-effect pages: three units, each with three effect slots, an
// equaliser and its output.
void addSendPages(Table& t) {
    // Each unit's panel repeats three times, 171 apart; the last starts at y 408 and ends at 576,
    // inside the 584-high page. The menu wells use both steps: three across, 180 apart (x 71, 251,
    // 431), times three units, nine in all. This matches the three effect pages per unit that the
    // bitmap table spaces 180 apart. The EQ captions, rules, LEVEL, OUT and PAN entries repeat
    // once per unit.
    t.insert(t.end(), {
        title(56, 8, 8, "SEND EFFECTS"),
        times(panel(56, {40, 66, 832, 168}, "FX UNIT %d"), {.count = 3, .dy = 171}),
        times(well(56, {71, 83, 80, 14}), {.count = 3, .dx = 180, .count2 = 3, .dy2 = 171}),
        times(rule(56, {586, 74, 1, 150}), {.count = 3, .dy = 171}),
        times(caption(56, {610, 73, 20, 10}, "EQ", Align::Left), {.count = 3, .dy = 171}),
        times(caption(56, {634, 83, 30, 9}, "LOW"), {.count = 3, .dy = 171}),
        times(caption(56, {665, 83, 30, 9}, "LO MID"), {.count = 3, .dy = 171}),
        times(caption(56, {696, 83, 30, 9}, "HI MID"), {.count = 3, .dy = 171}),
        times(caption(56, {727, 83, 30, 9}, "HIGH"), {.count = 3, .dy = 171}),
        times(caption(56, {598, 100, 38, 9}, "FREQ", Align::Right), {.count = 3, .dy = 171}),
        times(caption(56, {598, 131, 38, 9}, "GAIN", Align::Right), {.count = 3, .dy = 171}),
        times(caption(56, {598, 162, 38, 9}, "Q", Align::Right), {.count = 3, .dy = 171}),
        times(rule(56, {770, 74, 1, 150}), {.count = 3, .dy = 171}),
        times(under(56, Standard, 828, 104, "LEVEL"), {.count = 3, .dy = 171}),
        times(leftOf(56, 818, 134, 26, "OUT"), {.count = 3, .dy = 171}),
        times(well(56, {818, 134, 20, 10}), {.count = 3, .dy = 171}),
        times(under(56, Standard, 828, 167, "PAN"), {.count = 3, .dy = 171}),
    });
}

// Setup page.
void addSetup(Table& t) {
    // The MIDI channel block has KIT once, then two columns of three LOOP rows, 22 apart. The
    // right column's caption sets firstNumber to 4, while the left keeps the default. Both
    // columns' wells, at x 262 and 422, use the same 22-pixel step as their captions. The
    // sample-folder list gets its well, then its scroll track at x 458.
    t.insert(t.end(), {
        title(57, 8, 8, "SETUP"),
        leftOf(57, 170, 14, 66, "PAD MAP"),
        panel(57, {54, 34, 400, 156}, "PAD ARRANGEMENT"),
        panel(57, {8, 193, 462, 69}),
        caption(57, {14, 199, 80, 10}, "MIDI CHANNELS", Align::Left),
        leftOf(57, 102, 223, 40, "KIT"),
        well(57, {102, 219, 38, 18}),
        times(leftOf(57, 262, 201, 46, "LOOP %d"), {.count = 3, .dy = 22}),
        times(well(57, {262, 197, 38, 18}), {.count = 3, .dy = 22}),
        times(leftOf(57, 422, 201, 46, "LOOP %d"), {.count = 3, .dy = 22, .firstNumber = 4}),
        times(well(57, {422, 197, 38, 18}), {.count = 3, .dy = 22}),
        panel(57, {8, 270, 462, 100}),
        leftOf(57, 120, 280, 100, "EQUAL POWER PAN"),
        leftOf(57, 120, 298, 100, "PAD VELOCITY"),
        leftOf(57, 120, 316, 100, "KNOB MODE"),
        leftOf(57, 120, 335, 100, "NOTE DISPLAY"),
        leftOf(57, 120, 352, 100, "MAP 35 TO 84"),
        leftOf(57, 335, 282, 120, "STARTUP KIT"),
        well(57, {335, 281, 102, 12}),
        button(57, {445, 281, 12, 12}, "@more"),
        leftOf(57, 280, 322, 100, "SAMPLE EDITOR"),
        well(57, {280, 321, 169, 12}),
        button(57, {451, 321, 11, 10}, "@more"),
        leftOf(57, 274, 345, 110, "VELOCITY CURVE"),
        track(57, {278, 347, 185, 5}),
        caption(57, {60, 385, 150, 10}, "SAMPLE FOLDERS", Align::Left),
        button(57, {17, 384, 36, 11}, "ADD"),
        well(57, {10, 400, 459, 143}),
        listScroll(57, {10, 400, 459, 143}),
        panel(57, {572, 466, 204, 76}),
        wordmark(57, {580, 474, 188, 22}, Align::Left),
        caption(57, {580, 498, 188, 10}, "KELVARA DRUM MACHINE", Align::Left),
    });
}

// Pad strip pages: sixteen strips and the space beside the kit bar.
void addStripPages(Table& t) {
    // Every entry but the title is repeated with StripGrid, so each is drawn in all sixteen strips
    // at the same offset from the strip's corner. The panel {1, 68, 109, 122} leaves a pixel of
    // the 111 x 125 cell free at the left, right and top, and two at the bottom (68 + 122 = 190,
    // cell ends at 192).
    t.insert(t.end(), {
        title(7, 306, 8, "PADS"),
        times(panel(7, {1, StripTop + 1, 109, 122}), StripGrid),
        times(well(7, {19, StripTop + 5, 13, 7}), StripGrid),
        times(button(7, {32, StripTop + 5, 13, 7}, "@library"), StripGrid),
        times(well(7, {8, StripTop + 16, 52, 12}), StripGrid),
        times(well(7, {8, StripTop + 29, 52, 12}), StripGrid),
        times(track(7, {12, StripTop + 45, 43, 4}), StripGrid),
        times(well(7, {13, StripTop + 67, 20, 12}), StripGrid),
        times(well(7, {39, StripTop + 67, 20, 12}), StripGrid),
        times(well(7, {66, StripTop + 104, 22, 10}), StripGrid),
        times(well(7, {88, StripTop + 104, 22, 10}), StripGrid),
        times(under(7, Standard, 87, StripTop + 19, "TUNE"), StripGrid),
        times(under(7, Standard, 87, StripTop + 62, "LEVEL"), StripGrid),
    });
}

// Kit and groove bar.
void addKitBar(Table& t) {
    // The panel fills the whole 296 x 60 kit bar bitmap. The vertical rule at x 138 separates the
    // kit's name well and prev, library and next buttons from the groove's matching set. Each side
    // ends in a clear button, at x 110 and x 277.
    t.insert(t.end(), {
        panel(79, {0, 0, 296, 60}),
        caption(79, {6, 6, 60, 9}, "KIT", Align::Left),
        well(79, {6, 17, 100, 15}),
        button(79, {1, 36, 18, 16}, "@prev"),
        button(79, {19, 38, 18, 16}, "@library"),
        button(79, {37, 36, 18, 16}, "@next"),
        button(79, {110, 12, 14, 13}, "@clear"),
        rule(79, {138, 6, 1, 48}),
        caption(79, {156, 6, 60, 9}, "GROOVE", Align::Left),
        well(79, {156, 17, 115, 15}),
        button(79, {152, 36, 18, 16}, "@prev"),
        button(79, {170, 36, 18, 16}, "@library"),
        button(79, {188, 36, 18, 16}, "@next"),
        button(79, {260, 36, 18, 16}, "@drag"),
        button(79, {277, 12, 14, 13}, "@clear"),
    });
}

// Pad edit header.
void addPadHeader(Table& t) {
    // Each caption ends 3 pixels left of its well on the same line; leftOf(58, 33, 15, 29, "PAD")
    // spans x 1 to 30. The rule at y 32 runs 420 of the header's 428 pixels, from x 4.
    t.insert(t.end(), {
        leftOf(58, 33, 15, 29, "PAD"),
        well(58, {33, 13, 36, 13}),
        leftOf(58, 127, 15, 45, "SOUND"),
        well(58, {127, 13, 60, 13}),
        leftOf(58, 234, 15, 42, "CHOKE"),
        well(58, {234, 13, 60, 13}),
        leftOf(58, 353, 15, 48, "VOICES"),
        well(58, {353, 13, 38, 13}),
        rule(58, {4, 32, 420, 1}),
    });
}

// Sample table: six layer rows.
void addSampleTable(Table& t) {
    // There are six layer rows, 16 apart. Buttons start at y 17 and wells at 19, so a 16-high
    // button and a 13-high well share a row. The last row's buttons end at 17 + 5 × 16 + 16 = 113,
    // inside the 118-high sample table.
    t.insert(t.end(), {
        leftOf(12, 245, 5, 52, "AUTO VEL"),
        lightWell(12, {245, 2, 40, 15}),
        caption(12, {70, 5, 100, 10}, "SAMPLE", Align::Left),
        caption(12, {293, 6, 33, 10}, "DELAY"),
        caption(12, {328, 6, 26, 10}, "VOL"),
        caption(12, {352, 6, 24, 10}, "REV"),
        times(button(12, {29, 17, 13, 16}, "@prev"), {.count = 6, .dy = 16}),
        times(button(12, {42, 17, 13, 16}, "@library"), {.count = 6, .dy = 16}),
        times(button(12, {55, 17, 13, 16}, "@next"), {.count = 6, .dy = 16}),
        times(well(12, {68, 19, 155, 13}), {.count = 6, .dy = 16}),
        times(button(12, {223, 17, 13, 16}, "@clear"), {.count = 6, .dy = 16}),
        times(well(12, {245, 19, 18, 12}), {.count = 6, .dy = 16}),
        times(well(12, {267, 19, 18, 12}), {.count = 6, .dy = 16}),
        times(well(12, {295, 19, 29, 12}), {.count = 6, .dy = 16}),
        times(well(12, {332, 19, 18, 12}), {.count = 6, .dy = 16}),
        times(button(12, {376, 17, 12, 12}, "@menu"), {.count = 6, .dy = 16}),
        times(button(12, {396, 17, 12, 12}, "@show"), {.count = 6, .dy = 16}),
    });
}

// Sample waveform page.
void addWaveformPage(Table& t) {
    // The top row repeats the sample table's button and name positions (x 29 to 236), so it lines
    // up with a layer row. The well {30, 32, 362, 71} has exactly the size of the pad waveform
    // overlay bitmap (id 107). The scroll, minus, zoom well and plus sit on one line at y 104 to
    // 105 below it.
    t.insert(t.end(), {
        button(106, {29, 17, 13, 16}, "@prev"),
        button(106, {42, 17, 13, 16}, "@library"),
        button(106, {55, 17, 13, 16}, "@next"),
        well(106, {68, 19, 155, 13}),
        button(106, {223, 17, 13, 16}, "@clear"),
        caption(106, {243, 7, 50, 10}, "START"),
        well(106, {243, 18, 50, 14}),
        caption(106, {298, 7, 50, 10}, "END"),
        well(106, {298, 18, 50, 14}),
        button(106, {396, 17, 12, 12}, "@table"),
        button(106, {12, 33, 13, 13}, "@first"),
        button(106, {12, 52, 13, 13}, "@prev"),
        button(106, {12, 71, 13, 13}, "@next"),
        button(106, {12, 90, 13, 13}, "@last"),
        well(106, {30, 32, 362, 71}),
        scroll(106, {30, 105, 312, 11}),
        button(106, {343, 104, 11, 13}, "@minus"),
        well(106, {355, 104, 25, 13}),
        button(106, {381, 104, 11, 13}, "@plus"),
    });
}

// Drum-model pages.
void addGenerators(Table& t) {
    // Each generator page gets GeneratorPanel with its name. GeneratorPanel leaves 4 pixels on
    // every side of the 428 x 234 page (4 + 420 = 424, 4 + 226 = 230). Drum pages use the 40-pixel
    // drum knob, with centres 51 apart across (68, 119, 170, 221, 272) and rows at y 75, 126 and
    // 177, also 51 apart. The Diro Raver page mixes its plain, bipolar and three-picture wave
    // knobs, and its rows sit at 57, 108/128 and 199.
    t.insert(t.end(), {
        panel(92, GeneratorPanel, "KICK 1"),
        under(92, Drum, 119, 75, "DEPTH"), under(92, Drum, 170, 75, "P.DECAY"), under(92, Drum, 221, 75, "P.SHAPE"),
        under(92, Drum, 68, 177, "WAVE"), under(92, Drum, 119, 177, "FREQ"), under(92, Drum, 170, 177, "BODY DLY"),
        under(92, Drum, 221, 177, "ATTACK"), under(92, Drum, 272, 177, "DECAY"),
        under(92, Drum, 353, 75, "NOISE"), under(92, Drum, 353, 126, "N.CUTOFF"), under(92, Drum, 353, 177, "N.DECAY"),

        panel(93, GeneratorPanel, "KICK 2"),
        under(93, Drum, 119, 75, "DEPTH"), under(93, Drum, 170, 75, "P.DECAY"), under(93, Drum, 221, 75, "P.SHAPE"),
        under(93, Drum, 68, 177, "WAVE"), under(93, Drum, 119, 177, "PHASE"), under(93, Drum, 170, 177, "FREQ"),
        under(93, Drum, 221, 177, "BODY DLY"), under(93, Drum, 272, 177, "DECAY"), under(93, Drum, 353, 126, "NOISE"),

        panel(97, GeneratorPanel, "SNARE 1"),
        under(97, Drum, 67, 75, "WAVE"), under(97, Drum, 118, 75, "FREQ"), under(97, Drum, 67, 126, "ATTACK"),
        under(97, Drum, 118, 126, "DECAY"), under(97, Drum, 93, 177, "P.DEPTH"), under(97, Drum, 210, 126, "OSC VOL"),
        under(97, Drum, 302, 75, "CUTOFF"), under(97, Drum, 353, 75, "RESO"), under(97, Drum, 302, 126, "N.DECAY"),
        under(97, Drum, 353, 126, "F.DEPTH"), under(97, Drum, 328, 177, "HPF"),

        panel(98, GeneratorPanel, "SNARE 2"),
        under(98, Drum, 82, 75, "COLOR"), under(98, Drum, 133, 75, "RESO"), under(98, Drum, 184, 75, "N.DECAY"),
        under(98, Drum, 235, 75, "DEPTH"), under(98, Drum, 82, 177, "FREQ"), under(98, Drum, 133, 177, "BODY DLY"),
        under(98, Drum, 184, 177, "DECAY"), under(98, Drum, 235, 177, "KNARKS"), under(98, Drum, 338, 126, "MIX"),

        panel(99, GeneratorPanel, "TOM"),
        under(99, Drum, 144, 75, "DEPTH"), under(99, Drum, 195, 75, "P.SHAPE"), under(99, Drum, 353, 126, "NOISE"),
        under(99, Drum, 93, 177, "WAVE"), under(99, Drum, 144, 177, "FREQ"), under(99, Drum, 195, 177, "ATTACK"),
        under(99, Drum, 246, 177, "DECAY"),

        panel(94, GeneratorPanel, "OPEN HAT"),
        under(94, Drum, 158, 75, "COLOR"), under(94, Drum, 209, 75, "DECAY"), under(94, Drum, 260, 75, "SHAPE"),
        under(94, Drum, 158, 177, "RESO"), under(94, Drum, 209, 177, "FILT ENV"), under(94, Drum, 260, 177, "THIN"),

        panel(100, GeneratorPanel, "CLOSED HAT"),
        under(100, Drum, 158, 75, "COLOR"), under(100, Drum, 209, 75, "DECAY"), under(100, Drum, 260, 75, "SHAPE"),
        under(100, Drum, 158, 177, "RESO"), under(100, Drum, 209, 177, "FILT ENV"), under(100, Drum, 260, 177, "THIN"),

        panel(96, GeneratorPanel, "RIDE"),
        under(96, Drum, 68, 75, "FREQ"), under(96, Drum, 119, 75, "MOD OFFS"), under(96, Drum, 170, 75, "DECAY"),
        under(96, Drum, 68, 177, "MOD FREQ"), under(96, Drum, 119, 177, "MOD DEPTH"), under(96, Drum, 170, 177, "P.DEPTH"),
        under(96, Drum, 262, 126, "OSC VOL"), under(96, Drum, 353, 100, "CUTOFF"), under(96, Drum, 353, 152, "N.DECAY"),

        panel(91, GeneratorPanel, "CYMBAL 2"),
        under(91, Drum, 158, 75, "DENSITY"), under(91, Drum, 209, 75, "TONE"), under(91, Drum, 260, 75, "DECAY"),
        under(91, Drum, 184, 177, "RELEASE"), under(91, Drum, 235, 177, "SHAPE"),

        panel(90, GeneratorPanel, "CLAPS"),
        under(90, Drum, 158, 75, "GAP"), under(90, Drum, 209, 75, "RELEASE"), under(90, Drum, 260, 75, "CLAPS"),
        under(90, Drum, 158, 177, "DECAY"), under(90, Drum, 209, 177, "CUTOFF"), under(90, Drum, 260, 177, "SHAPE"),

        panel(95, GeneratorPanel, "PLOP"),
        under(95, Drum, 108, 75, "TIM RANGE"), under(95, Drum, 159, 75, "TIM DECAY"), under(95, Drum, 210, 75, "ENV DEPTH"),
        under(95, Drum, 261, 75, "DRIVE"), under(95, Drum, 312, 75, "VELOCITY"), under(95, Drum, 184, 177, "BASS RANGE"),
        under(95, Drum, 235, 177, "BASS DECAY"),

        panel(14, GeneratorPanel, "DIRO RAVER"),
        under(14, RaverWave, 61, 57, "WAVE"), under(14, Raver, 121, 57, "FREQ"), under(14, Raver, 172, 57, "PHASE"),
        under(14, Raver, 326, 57, "CUTOFF"), under(14, Raver, 377, 57, "RESO"), under(14, Raver, 95, 108, "OSC DLY"),
        under(14, Raver, 146, 108, "OSC DEC"), under(14, Raver, 326, 128, "N.DELAY"), under(14, Raver, 377, 128, "N.DECAY"),
        under(14, Raver, 96, 199, "PE DECAY"), under(14, Raver, 198, 199, "PM FREQ"), under(14, Raver, 326, 199, "N.ATTACK"),
        under(14, Raver, 377, 199, "N.CURVE"), under(14, RaverBipolar, 262, 128, "MIX"),
        under(14, RaverBipolar, 45, 199, "PE AMT"), under(14, RaverBipolar, 147, 199, "PM AMT"),
        caption(14, {133, 151, 88, 9}, "PM WAVE"),
    });
}

// Envelopes: pitch on the left, amplitude on the right.
void addEnvelopes(Table& t) {
    // The six slider tracks repeat 21 apart from x 266. Each letter caption is 18 wide from x 259,
    // so its centre, 259 + 9 = 268, lines up with the centre of the 4-wide track, 266 + 2. Each
    // later letter and track move on 21 together.
    t.insert(t.end(), {
        title(62, 6, 2, "PITCH"),
        under(62, Standard, 55, 74, "PITCH 1"), under(62, Standard, 95, 74, "TIME 1"),
        under(62, Standard, 135, 74, "PITCH 2"), under(62, Standard, 175, 74, "TIME 2"),
        rule(62, {208, 4, 1, 102}),
        title(62, 214, 2, "AMP"),
        times(track(62, {266, 44, 4, 52}), {.count = 6, .dx = 21}),
        caption(62, {259, 101, 18, 8}, "A"), caption(62, {280, 101, 18, 8}, "H"), caption(62, {301, 101, 18, 8}, "D"),
        caption(62, {322, 101, 18, 8}, "S"), caption(62, {343, 101, 18, 8}, "T"), caption(62, {364, 101, 18, 8}, "R"),
    });
}

// Modulation matrix.
void addMatrix(Table& t) {
    // There are four rows, 14 apart from y 33, each with source, amount and destination wells
    // under the column captions. The amount well starts one pixel higher and is 13 high, against
    // the menus' 11. The LFO caption ends 3 pixels left of x 359.
    t.insert(t.end(), {
        title(61, 6, 2, "MATRIX"),
        leftOf(61, 359, 3, 26, "LFO"),
        caption(61, {7, 22, 102, 9}, "SOURCE"),
        caption(61, {109, 22, 48, 9}, "AMOUNT"),
        caption(61, {153, 22, 102, 9}, "DESTINATION"),
        times(well(61, {7, 33, 102, 11}), {.count = 4, .dy = 14}),
        times(well(61, {115, 32, 36, 13}), {.count = 4, .dy = 14}),
        times(well(61, {153, 33, 102, 11}), {.count = 4, .dy = 14}),
    });
}

// LFO.
void addLfo(Table& t) {
    // RATE and SYMM captions hang under standard 26-pixel knobs at (24, 24) and (57, 51). The SYNC
    // and WAVE wells are 40 wide, so the WAVE well ends at x 121, inside the 140-wide LFO frame.
    t.insert(t.end(), {
        under(65, Standard, 24, 24, "RATE"),
        under(65, Standard, 57, 51, "SYMM"),
        caption(65, {48, 5, 40, 9}, "SYNC", Align::Left),
        well(65, {48, 15, 40, 12}),
        caption(65, {81, 33, 40, 9}, "WAVE", Align::Left),
        well(65, {81, 43, 40, 12}),
    });
}

// Filter frames of pads and loops: filter and its envelope, the insert-slot
// selector, the equaliser and the hum.
void addFilterFrame(Table& t, int id) {
    // As on the envelope frame, each letter's centre lines up with its track: 146 + 9 = 155 = 153
    // + 2. Both calls below pass frames of the same 412 x 208 size, so the same offsets fit both.
    t.insert(t.end(), {
        title(id, 58, 1, "FILTER"),
        well(id, {44, 21, 55, 10}),
        under(id, Small, 25, 36, "DRIVE"),
        under(id, Small, 25, 82, "CRUSH"),
        under(id, Small, 119, 36, "RESO"),
        over(id, Small, 119, 82, "ENV"),
        under(id, Standard, 72, 68, "CUTOFF"),
        times(track(id, {153, 45, 4, 52}), {.count = 6, .dx = 21}),
        caption(id, {146, 102, 18, 8}, "A"), caption(id, {167, 102, 18, 8}, "H"),
        caption(id, {188, 102, 18, 8}, "D"), caption(id, {209, 102, 18, 8}, "S"),
        caption(id, {230, 102, 18, 8}, "T"), caption(id, {251, 102, 18, 8}, "R"),
        caption(id, {4, 129, 46, 9}, "INSERTS", Align::Left),
        rule(id, {272, 2, 1, 104}),
        title(id, 292, 1, "EQ"),
        caption(id, {290, 12, 30, 8}, "LOW"), caption(id, {321, 12, 30, 8}, "LO MID"),
        caption(id, {352, 12, 30, 8}, "HI MID"), caption(id, {382, 12, 30, 8}, "HIGH"),
        caption(id, {279, 28, 14, 8}, "F"), caption(id, {279, 59, 14, 8}, "G"), caption(id, {279, 90, 14, 8}, "Q"),
        title(id, 245, 114, "HUM"),
        under(id, Standard, 256, 158, "STYLE"),
        under(id, Standard, 309, 172, "EXACT"),
        under(id, Standard, 346, 140, "SPECTRUM"),
    });
}

// Insert-effect slot: its switch and type menu above the effect page.
void addInsertSlot(Table& t) {
    // Only the slot's top bar is decorated here: the type-menu well at x 20 and the caption
    // right-aligned in x 104 to 172 of the 176-wide slot. The effect page under the bar gets its
    // rows from addEffects.
    t.insert(t.end(), {
        well(78, {20, 4, 80, 14}),
        caption(78, {104, 6, 68, 9}, "INSERT FX", Align::Right),
    });
}

// Effect pages, the same for insert and send slots.
void addEffects(Table& t) {
    // The rows are listed by effect page id, 80 to 88, each page 176 x 80. Common knob spots
    // recur: WET or the first knob at (25, 31), the second at (62, 31), the last at (152, 13).
    // Gator (85) has only SMOOTH, a sync menu and L/R captions at x 0. Wahwah and Crusher put two
    // small knobs at (99, 19) and (129, 52).
    t.insert(t.end(), {
        under(80, Standard, 25, 31, "WET"), under(80, Standard, 62, 31, "TIME"),
        under(80, Standard, 115, 44, "FILTER"), under(80, Standard, 152, 13, "FEEDB"),
        leftOf(80, 40, 63, 30, "SYNC"), well(80, {40, 62, 40, 12}),

        under(81, Standard, 25, 31, "WET"), under(81, Standard, 62, 22, "STEREO"),
        over(81, Standard, 107, 31, "BAL"), under(81, Standard, 152, 13, "FEEDB"),
        well(81, {42, 50, 40, 12}), well(81, {86, 50, 40, 12}), well(81, {130, 50, 40, 12}),
        caption(81, {42, 63, 40, 9}, "LEFT"), caption(81, {86, 63, 40, 9}, "CENTER"),
        caption(81, {130, 63, 40, 9}, "RIGHT"),

        under(82, Standard, 25, 31, "WET"), under(82, Standard, 62, 31, "TIME"),
        caption(82, {85, 5, 40, 9}, "RATE"), well(82, {85, 15, 40, 12}),
        under(82, Standard, 115, 49, "DEPTH"), under(82, Standard, 152, 13, "FEEDB"),
        caption(82, {137, 51, 22, 8}, "INV"),

        under(83, Standard, 25, 31, "WET"), under(83, Standard, 62, 31, "CUTOFF"),
        caption(83, {85, 5, 40, 9}, "RATE"), well(83, {85, 15, 40, 12}),
        under(83, Standard, 115, 49, "DEPTH"), under(83, Standard, 152, 13, "RESO"),
        leftOf(83, 32, 65, 28, "TYPE"),

        under(84, Standard, 25, 31, "WET"), under(84, Standard, 62, 31, "SIZE"),
        under(84, Standard, 115, 45, "MOD"), under(84, Standard, 152, 13, "DAMP"),
        leftOf(84, 40, 63, 34, "PRE"), well(84, {40, 62, 40, 12}),

        under(85, Standard, 152, 13, "SMOOTH"),
        leftOf(85, 73, 16, 30, "SYNC"), well(85, {73, 15, 32, 12}),
        caption(85, {0, 48, 9, 10}, "L"), caption(85, {0, 61, 9, 10}, "R"),

        under(86, Standard, 25, 31, "CUTOFF"), under(86, Standard, 62, 31, "RESO"),
        under(86, Small, 99, 19, "ATTACK"), under(86, Small, 129, 52, "RELEASE"),
        under(86, Standard, 152, 13, "SENS"),

        under(87, Standard, 25, 31, "ATTACK"), under(87, Standard, 62, 31, "RATIO"),
        under(87, Standard, 115, 45, "THRESH"), under(87, Standard, 152, 13, "RELEASE"),

        under(88, Standard, 25, 31, "WET"), under(88, Standard, 62, 31, "BITS"),
        under(88, Small, 99, 19, "CUTOFF"), under(88, Small, 129, 52, "RESO"),
        under(88, Standard, 152, 13, "RATE"),
        leftOf(88, 32, 65, 28, "TYPE"),
    });
}

// Slice strip and the band of the loop edit frame it moves along.
void addSliceStrip(Table& t) {
    // All rows but the last use offsets inside the 214 x 62 slice strip. The last is on the loop
    // edit frame (66): a band 846 x 64 from (2, 1), tall enough for the 62-high strip that the
    // function's comment says moves along it.
    t.insert(t.end(), {
        title(59, 4, 2, "SLICE"),
        well(59, {65, 3, 13, 7}),
        well(59, {53, 12, 54, 10}),
        track(59, {59, 25, 43, 4}),
        well(59, {59, 50, 20, 10}),
        well(59, {87, 50, 20, 10}),
        well(59, {168, 28, 22, 10}),
        well(59, {190, 28, 22, 10}),
        under(59, Standard, 24, 34, "LEVEL"),
        under(59, Standard, 137, 34, "TUNE"),
        well(66, {2, 1, 846, 64}),
    });
}

// Loop main frame: name and file, player switches, length and slicing
// threshold, the waveform and the slice selector.
void addLoopMain(Table& t) {
    // The waveform well {14, 47, 827, 168} has the size of the loop waveform overlay (id 105), and
    // {15, 233, 775, 61} the size of the slice selector (id 64). The latter ends at 233 + 61 =
    // 294, the main frame's full height.
    t.insert(t.end(), {
        title(104, 8, 3, "LOOP"),
        button(104, {9, 29, 16, 16}, "@library"),
        caption(104, {26, 20, 60, 9}, "NAME", Align::Left),
        well(104, {26, 32, 165, 12}),
        button(104, {209, 29, 16, 16}, "@folder"),
        caption(104, {232, 20, 60, 9}, "FILE", Align::Left),
        well(104, {232, 32, 165, 12}),
        lightWell(104, {393, 32, 12, 11}),
        button(104, {407, 29, 20, 14}, "@clear"),
        caption(104, {470, 19, 24, 9}, "SYNC"),
        button(104, {491, 27, 24, 18}, "@drag"),
        caption(104, {518, 20, 60, 9}, "BARS"),
        well(104, {518, 31, 34, 12}),
        button(104, {552, 31, 12, 12}, "@minus"),
        button(104, {566, 31, 12, 12}, "@plus"),
        caption(104, {591, 22, 72, 9}, "THRESHOLD"),
        well(104, {591, 33, 72, 10}),
        well(104, {14, 47, 827, 168}),
        scroll(104, {14, 218, 775, 11}),
        button(104, {792, 217, 11, 13}, "@minus"),
        well(104, {804, 217, 25, 13}),
        button(104, {830, 217, 11, 13}, "@plus"),
        well(104, {15, 233, 775, 61}),
        caption(104, {790, 254, 50, 9}, "MODE"),
        well(104, {790, 265, 50, 10}),
    });
}

// Librarians: metadata above, the search below, the result list; fields
// and menus are 12 high, criteria menus 21 wide, buttons 36 x 11.
constexpr int FieldHeight = 12, CriteriaWidth = 21, ButtonWidth = 36, ButtonHeight = 11;

// Each helper pushes one well or button whose size comes from the constants above, so callers give
// only the frame and position. A criteria menu at x 63 ends at 84, and the field that follows
// starts at 89.
void field(Table& t, int on, int x, int y, int w) { t.push_back(well(on, {x, y, w, FieldHeight})); }
void criteria(Table& t, int on, int x, int y) { t.push_back(well(on, {x, y, CriteriaWidth, FieldHeight})); }
void helperMenu(Table& t, int on, int x, int y) { t.push_back(button(on, {x, y, 11, 10}, "@menu")); }
void command(Table& t, int on, int x, int y, const char* face) {
    t.push_back(button(on, {x, y, ButtonWidth, ButtonHeight}, face));
}
// A caption ending 3 pixels left of x, on the line of a field at y.
void name(Table& t, int on, int x, int y, const char* text) { t.push_back(leftOf(on, x, y + 1, 56, text)); }

// The metadata rows put fields at x 65, and name() gives each caption the box x 6 to 62, one pixel
// below the field's top. RATING gets only its caption, at x 308; no well follows it here.
void addPadLibrarian(Table& t) {
    constexpr int on = 110;
    t.push_back(title(on, 6, 0, "PADS"));
    name(t, on, 65, 8, "NAME"); field(t, on, 65, 8, 100);
    name(t, on, 65, 23, "TYPE"); field(t, on, 65, 23, 135);
    name(t, on, 65, 39, "SOUND"); field(t, on, 65, 39, 135);
    name(t, on, 65, 56, "RATE"); field(t, on, 65, 56, 135);
    name(t, on, 65, 72, "BITS"); field(t, on, 65, 72, 135);
    name(t, on, 65, 88, "CHANNELS"); field(t, on, 65, 88, 135);
    name(t, on, 65, 104, "LENGTH"); field(t, on, 65, 104, 135);
    name(t, on, 275, 24, "DESCRIPTION"); field(t, on, 275, 24, 123);
    name(t, on, 308, 40, "RATING");
    // Four user fields, at y 56, 72, 88 and 104, each 123 wide so they end at 398.
    for (int k = 0; k < 4; ++k)
        field(t, on, 275, 56 + 16 * k, 123);
    // One repeated caption covers the four user fields: the same 16-pixel step, one pixel below
    // each field's top, like name().
    t.push_back(times(leftOf(on, 275, 57, 56, "USER %d"), {.count = 4, .dy = 16}));
    command(t, on, 170, 8, "SAVE"); command(t, on, 271, 8, "EXPORT"); command(t, on, 313, 8, "IMPORT");
    command(t, on, 363, 8, "CLOSE");

    // This rule separates the metadata half from the search half and spans 412 of the 420-pixel
    // librarian width.
    t.push_back(rule(on, {4, 124, 412, 1}));
    t.push_back(title(on, 6, 127, "SEARCH"));
    // A row with a criteria menu has its caption end left of x 63. Rows without one, such as TYPE
    // and SOUND on the next lines, end their caption left of the field at x 89 instead.
    name(t, on, 63, 145, "NAME"); criteria(t, on, 63, 145); field(t, on, 89, 145, 115);
    name(t, on, 89, 161, "TYPE"); field(t, on, 89, 161, 115);
    name(t, on, 89, 177, "SOUND"); field(t, on, 89, 177, 115);
    name(t, on, 63, 193, "RATE"); criteria(t, on, 63, 193); field(t, on, 89, 193, 115);
    name(t, on, 63, 209, "BITS"); criteria(t, on, 63, 209); field(t, on, 89, 209, 115);
    name(t, on, 63, 225, "CHANNELS"); criteria(t, on, 63, 225); field(t, on, 89, 225, 115);
    name(t, on, 63, 241, "LENGTH"); criteria(t, on, 63, 241); field(t, on, 89, 241, 115);
    // With a 38-wide box, MATCH spans x 252 to 290, three pixels before its field at 293.
    t.push_back(leftOf(on, 293, 146, 38, "MATCH")); field(t, on, 293, 145, 55);
    command(t, on, 214, 145, "RESET"); command(t, on, 363, 145, "SEARCH");
    name(t, on, 253, 161, "DESCR."); criteria(t, on, 253, 161); field(t, on, 279, 161, 104);
    helperMenu(t, on, 385, 161);
    name(t, on, 253, 177, "RATING"); criteria(t, on, 253, 177);
    // The user captions repeat from y 194; the loop below puts their criteria menus at 193, 209,
    // 225 and 241.
    t.push_back(times(leftOf(on, 253, 194, 44, "USER %d"), {.count = 4, .dy = 16}));
    for (int k = 0; k < 4; ++k)
        criteria(t, on, 253, 193 + 16 * k);
    // The first user field is 104 wide, so it ends at 383 and leaves room for the helper menu at
    // 385. The other three fields are 115 wide.
    field(t, on, 279, 193, 104); helperMenu(t, on, 385, 193);
    for (int k = 1; k < 4; ++k)
        field(t, on, 279, 193 + 16 * k, 115);

    // The result list is 395 wide, the width the bitmap table's list rows are cut to fit. It ends
    // at y 526, inside the 536-high librarian, and its scroll track starts at x 395.
    t.push_back(well(on, {11, 292, 395, 234}));
    t.push_back(listScroll(on, {11, 292, 395, 234}));
}

// The SEARCH title is pushed first, though it sits at y 92, just under the rule at 90. The USER
// rows' captions are written out one by one at each field's y + 1, which is what name() would
// give.
void addKitLibrarian(Table& t) {
    constexpr int on = 114;
    t.push_back(title(on, 6, 92, "SEARCH"));
    name(t, on, 65, 8, "KIT"); field(t, on, 65, 8, 100);
    name(t, on, 65, 23, "TYPE"); field(t, on, 65, 23, 135);
    name(t, on, 65, 39, "MULTI"); field(t, on, 65, 39, 135);
    name(t, on, 65, 56, "RATING");
    name(t, on, 65, 72, "STYLE"); field(t, on, 65, 72, 135);
    t.push_back(leftOf(on, 275, 25, 56, "USER 1")); field(t, on, 275, 24, 123);
    t.push_back(leftOf(on, 275, 40, 56, "USER 2")); field(t, on, 275, 39, 123);
    t.push_back(leftOf(on, 275, 57, 56, "USER 3")); field(t, on, 275, 56, 123);
    t.push_back(leftOf(on, 275, 73, 56, "USER 4")); field(t, on, 275, 72, 123);
    command(t, on, 170, 7, "SAVE"); command(t, on, 222, 7, "SET"); command(t, on, 271, 7, "EXPORT");
    command(t, on, 313, 7, "IMPORT"); command(t, on, 363, 8, "CLOSE");

    t.push_back(rule(on, {4, 90, 412, 1}));
    name(t, on, 63, 113, "NAME"); criteria(t, on, 63, 113); field(t, on, 89, 113, 115);
    name(t, on, 89, 129, "TYPE"); field(t, on, 89, 129, 115);
    name(t, on, 89, 145, "MULTI"); field(t, on, 89, 145, 115);
    name(t, on, 63, 161, "RATING"); criteria(t, on, 63, 161);
    name(t, on, 63, 177, "STYLE"); criteria(t, on, 63, 177); field(t, on, 89, 177, 104);
    helperMenu(t, on, 195, 177);
    t.push_back(leftOf(on, 293, 114, 38, "MATCH")); field(t, on, 293, 113, 55);
    command(t, on, 214, 113, "RESET"); command(t, on, 363, 113, "SEARCH");
    t.push_back(times(leftOf(on, 253, 130, 44, "USER %d"), {.count = 4, .dy = 16}));
    for (int k = 0; k < 4; ++k)
        criteria(t, on, 253, 129 + 16 * k);
    field(t, on, 279, 129, 104); helperMenu(t, on, 385, 129);
    for (int k = 1; k < 4; ++k)
        field(t, on, 279, 129 + 16 * k, 115);

    // Here the list runs from y 227 to 526, taller than the pad librarian's because the metadata
    // half is shorter.
    t.push_back(well(on, {11, 227, 395, 299}));
    t.push_back(listScroll(on, {11, 227, 395, 299}));
}

// Only three metadata fields and a CLOSE button, then a rule at 44 and a short search form. This
// leaves the list the most room: y 127 to 530.
void addMidiLibrarian(Table& t) {
    constexpr int on = 112;
    name(t, on, 65, 8, "FILE"); field(t, on, 65, 8, 135);
    name(t, on, 65, 23, "STYLE"); field(t, on, 65, 23, 135);
    t.push_back(leftOf(on, 275, 25, 56, "TEMPO")); field(t, on, 275, 24, 100);
    command(t, on, 364, 8, "CLOSE");

    t.push_back(rule(on, {4, 44, 412, 1}));
    t.push_back(title(on, 6, 47, "SEARCH"));
    name(t, on, 63, 65, "NAME"); criteria(t, on, 63, 65); field(t, on, 89, 65, 115);
    name(t, on, 89, 81, "STYLE"); field(t, on, 89, 81, 115);
    t.push_back(leftOf(on, 253, 82, 44, "TEMPO")); criteria(t, on, 253, 81); field(t, on, 279, 81, 115);
    t.push_back(leftOf(on, 293, 66, 38, "MATCH")); field(t, on, 293, 65, 55);
    command(t, on, 212, 66, "RESET"); command(t, on, 364, 66, "SEARCH");

    t.push_back(well(on, {11, 127, 395, 403}));
    t.push_back(listScroll(on, {11, 127, 395, 403}));
}

// The loop librarian frame is 850 x 274, wider and lower than the others. Its result list
// therefore sits to the right of the form, x 450 to 845 and y 28 to 262, rather than below it, and
// the rule is 436 wide so it stops before the list.
void addLoopLibrarian(Table& t) {
    constexpr int on = 116;
    t.push_back(title(on, 6, 4, "LOOPS"));
    name(t, on, 65, 23, "NAME"); field(t, on, 65, 23, 100);
    name(t, on, 65, 38, "BARS"); field(t, on, 65, 38, 135);
    name(t, on, 65, 54, "RATING");
    name(t, on, 65, 71, "RATE"); field(t, on, 65, 71, 135);
    name(t, on, 65, 87, "BITS"); field(t, on, 65, 87, 135);
    name(t, on, 65, 103, "TEMPO"); field(t, on, 65, 103, 135);
    name(t, on, 65, 119, "SLICES"); field(t, on, 65, 119, 135);
    name(t, on, 275, 39, "CHANNELS"); field(t, on, 275, 39, 123);
    name(t, on, 275, 54, "DESCRIPTION"); field(t, on, 275, 54, 123);
    for (int k = 0; k < 4; ++k)
        field(t, on, 275, 71 + 16 * k, 123);
    t.push_back(times(leftOf(on, 275, 72, 56, "USER %d"), {.count = 4, .dy = 16}));
    command(t, on, 170, 23, "SAVE"); command(t, on, 271, 22, "EXPORT"); command(t, on, 313, 22, "IMPORT");
    command(t, on, 363, 22, "CLOSE");

    t.push_back(rule(on, {4, 139, 436, 1}));
    t.push_back(title(on, 6, 142, "SEARCH"));
    name(t, on, 63, 160, "NAME"); criteria(t, on, 63, 160); field(t, on, 89, 160, 115);
    name(t, on, 63, 176, "BARS"); criteria(t, on, 63, 176); field(t, on, 89, 176, 115);
    name(t, on, 63, 192, "RATING"); criteria(t, on, 63, 192);
    name(t, on, 63, 208, "RATE"); criteria(t, on, 63, 208); field(t, on, 89, 208, 115);
    name(t, on, 63, 224, "BITS"); criteria(t, on, 63, 224); field(t, on, 89, 224, 115);
    name(t, on, 63, 240, "TEMPO"); criteria(t, on, 63, 240); field(t, on, 89, 240, 115);
    name(t, on, 63, 256, "SLICES"); criteria(t, on, 63, 256); field(t, on, 89, 256, 115);
    t.push_back(leftOf(on, 293, 161, 38, "MATCH")); field(t, on, 293, 160, 55);
    command(t, on, 212, 160, "RESET"); command(t, on, 363, 160, "SEARCH");
    t.push_back(leftOf(on, 253, 177, 44, "CHANNELS")); criteria(t, on, 253, 176); field(t, on, 279, 176, 123);
    t.push_back(leftOf(on, 253, 193, 44, "DESCR.")); criteria(t, on, 253, 192); field(t, on, 279, 192, 104);
    helperMenu(t, on, 385, 192);
    t.push_back(times(leftOf(on, 253, 209, 44, "USER %d"), {.count = 4, .dy = 16}));
    for (int k = 0; k < 4; ++k)
        criteria(t, on, 253, 208 + 16 * k);
    field(t, on, 279, 208, 104); helperMenu(t, on, 385, 208);
    for (int k = 1; k < 4; ++k)
        field(t, on, 279, 208 + 16 * k, 115);

    // Same 395 width as the other lists; listScroll puts its track at x 834.
    t.push_back(well(on, {450, 28, 395, 234}));
    t.push_back(listScroll(on, {450, 28, 395, 234}));
}

// Sample browsers and the performance set.
void addBrowsers(Table& t) {
    t.insert(t.end(), {
        title(118, 12, 40, "PAD SAMPLES"),
        well(118, {21, 63, 400, 15}),
        button(118, {21, 78, 68, 15}, "QUICK"),
        button(118, {89, 78, 16, 15}, "@more"),
        button(118, {116, 78, 15, 15}, "@up"),
        button(118, {264, 78, 39, 15}, "ADD"),
        button(118, {306, 78, 39, 15}, "LOAD"),
        button(118, {360, 78, 39, 15}, "CLOSE"),
        well(118, {12, 92, 106, 481}),
        listScroll(118, {12, 92, 106, 481}),
        well(118, {119, 92, 287, 481}),
        listScroll(118, {119, 92, 287, 481}),

        title(128, 8, 6, "LOOP SAMPLES"),
        well(128, {18, 27, 386, 15}),
        button(128, {18, 42, 68, 14}, "QUICK"),
        button(128, {86, 42, 16, 14}, "@more"),
        button(128, {113, 43, 13, 13}, "@up"),
        button(128, {304, 43, 36, 11}, "LOAD"),
        button(128, {367, 43, 36, 11}, "CLOSE"),
        well(128, {5, 57, 110, 221}),
        listScroll(128, {5, 57, 110, 221}),
        well(128, {115, 57, 288, 221}),
        listScroll(128, {115, 57, 288, 221}),

        title(124, 12, 40, "PERFORMANCE SET"),
        button(124, {264, 60, 39, 15}, "LOAD"),
        button(124, {305, 60, 39, 15}, "SAVE"),
        button(124, {370, 60, 39, 15}, "CLOSE"),
        caption(124, {8, 254, 44, 9}, "KITS", Align::Left),
        button(124, {11, 266, 39, 15}, "SET"),
        button(124, {11, 282, 39, 15}, "FILL"),
        button(124, {11, 298, 39, 15}, "NEW"),
        button(124, {11, 330, 39, 15}, "CLEAR"),
        button(124, {11, 346, 39, 15}, "CLR ALL"),
        well(124, {54, 78, 352, 494}),
        listScroll(124, {54, 78, 352, 494}),
    });
}

// Each add function appends its frame's rows, and the vector keeps them in the order added;
// nothing here sorts them.
Table makeTable() {
    Table t;
    addWindow(t);
    addSendPages(t);
    addSetup(t);
    addStripPages(t);
    addKitBar(t);
    addPadHeader(t);
    addSampleTable(t);
    addWaveformPage(t);
    addGenerators(t);
    addEnvelopes(t);
    addMatrix(t);
    addLfo(t);
    // The same rows are added for the pad filter frame (60) and the loop filter frame (63).
    addFilterFrame(t, 60);
    addFilterFrame(t, 63);
    addInsertSlot(t);
    addEffects(t);
    addSliceStrip(t);
    addLoopMain(t);
    addPadLibrarian(t);
    addKitLibrarian(t);
    addMidiLibrarian(t);
    addLoopLibrarian(t);
    addBrowsers(t);
    return t;
}

} // namespace

// The vector is built on the first call and kept in a function-local static, so later calls return
// the same rows without rebuilding. The span refers to that vector, which is never changed after
// it is built and lives until the program ends.
std::span<const Decoration> decorationTable() {
    static const Table table = makeTable();
    return table;
}

} // namespace qdvres
