// The rows of the geometry table. Sizes follow from where the pages place
// each picture: a frame holds every frame and control placed in it, a dial
// is no wider than its closest neighbours allow, and a row of cells fits
// between the controls beside it.

#include "resources/BitmapTable.h"

#include "resources/Palette.h"

#include <algorithm>
#include <array>

namespace qdvres {

namespace {

using namespace palette;

// The window, its two main frames and the pages inside them: the pages sit
// at (73, 24) of the window and hold the pad strip pages at (428, 0).
constexpr int WindowWidth = 953, WindowHeight = 612;
constexpr int PageWidth = 876, PageHeight = 584;
// The right half of a pad page: strips of 111 x 125 in four columns and
// rows from y 67, the sample browser and the performance set.
constexpr int RightHalfWidth = 444, RightHalfHeight = 580;
// The left half of a pad page: the pad edit header and the librarians.
constexpr int LeftHalfWidth = 428;
constexpr int HeaderHeight = 580;
constexpr int LibrarianWidth = 420, LibrarianHeight = 536;
// Generator pages at (0, 40) of the header, above the matrix at y 274.
constexpr int GeneratorHeight = 234;
// A loop page: the main frame at (4, 11) above the edit frame at (2, 305).
constexpr int LoopMainWidth = 845, LoopMainHeight = 294;
constexpr int LoopEditWidth = 850, LoopEditHeight = 276;
// Effect pages: three fit 180 pixels apart on a send page.
constexpr int EffectWidth = 176, EffectHeight = 80;
constexpr int InsertSlotBar = 17;   // the slot's switch and type menu above its page
// List rows: as wide as the librarian lists' rows (the list is 395 wide,
// its scroll bar 11, its rows start at x 1).
constexpr int RowWidth = 383, RowHeight = 13;

// Dials turn as the editor's knobs read the pointer: createDial over 330
// degrees from 150 degrees left of straight up, the group selector over 300,
// the curve knobs over 270.
constexpr double DialStart = -150.0, DialSweep = 330.0;
constexpr double SelectorStart = -150.0, SelectorSweep = 300.0;
constexpr double CurveStart = -135.0, CurveSweep = 270.0;
constexpr int KnobPictures = 91;
constexpr int CurvePictures = 31;

constexpr BitmapRow frame(int id, const char* role, int width, int height, Colour accent) {
    return {.id = id, .role = role, .kind = Kind::Frame, .width = width, .pictureHeight = height, .accent = accent};
}

constexpr BitmapRow dial(int id, const char* role, int side, int pictures, Colour accent, Kind kind = Kind::Knob) {
    return {.id = id, .role = role, .kind = kind, .width = side, .pictureHeight = side, .pictures = pictures,
            .accent = accent, .startDegrees = DialStart, .sweepDegrees = DialSweep};
}

constexpr BitmapRow curve(int id, const char* role, int side) {
    return {.id = id, .role = role, .kind = Kind::CurveKnob, .width = side, .pictureHeight = side,
            .pictures = CurvePictures, .accent = Voice, .startDegrees = CurveStart, .sweepDegrees = CurveSweep};
}

// Radio cells of cellWidth x cellHeight in columns x rows; the bitmap holds
// the unselected image of the whole group above the selected one.
constexpr BitmapRow radio(int id, const char* role, int columns, int rows, int cellWidth, int cellHeight,
                           Colour accent, const char* captions) {
    return {.id = id, .role = role, .kind = Kind::Radio, .width = columns * cellWidth,
            .pictureHeight = rows * cellHeight, .pictures = 2, .accent = accent, .columns = columns,
            .rows = rows, .text = captions};
}

// Two states, off above on; an empty face text draws a lamp.
constexpr BitmapRow onOff(int id, const char* role, int width, int height, Colour accent, const char* face = "") {
    return {.id = id, .role = role, .kind = Kind::OnOff, .width = width, .pictureHeight = height, .pictures = 2,
            .accent = accent, .text = face};
}

constexpr BitmapRow picture(int id, const char* role, Kind kind, int width, int height, Colour accent,
                             const char* text = "", int pictures = 1) {
    return {.id = id, .role = role, .kind = kind, .width = width, .pictureHeight = height, .pictures = pictures,
            .accent = accent, .text = text};
}

constexpr BitmapRow lit(BitmapRow bitmap) {
    bitmap.lit = true;
    return bitmap;
}

constexpr std::array Table{
    frame(1, "window background", WindowWidth, WindowHeight, Global),
    frame(2, "edit main frame", PageWidth, PageHeight, Global),
    frame(3, "send-effect main frame", PageWidth, PageHeight, Effects),
    onOff(4, "all slices in one group", 44, 16, Loops, "ALL"),
    BitmapRow{.id = 5, .role = "group selector", .kind = Kind::Counter, .width = 18, .pictureHeight = 12,
               .pictures = 11, .accent = Pads, .startDegrees = SelectorStart, .sweepDegrees = SelectorSweep},
    picture(6, "pad trigger", Kind::Trigger, 38, 32, Pads, "", 2),
    frame(7, "pad strip pages", RightHalfWidth, RightHalfHeight, Pads),
    onOff(8, "small on/off", 10, 10, Lamp),
    radio(9, "edit mode", 2, 1, 32, 16, Global, "EDIT|FX"),
    frame(11, "sampler generator", LeftHalfWidth, GeneratorHeight, Pads),
    frame(12, "sample table", 412, 118, Pads),
    onOff(13, "slice edited", 12, 9, Loops),
    frame(14, "Diro Raver generator", LeftHalfWidth, GeneratorHeight, KnobRaver),
    onOff(15, "insert effect on", 12, 12, Effects),
    radio(16, "Diro Raver pitch-mod wave", 4, 1, 22, 14, KnobRaver, "@sine|@triangle|@saw|@square"),
    picture(17, "slice trigger", Kind::Trigger, 40, 22, Loops, "", 2),
    radio(18, "insert-slot selector", 1, 3, 18, 15, Effects, "1|2|3"),
    onOff(19, "kit and loop mute", 14, 12, Mute, "M"),
    onOff(20, "kit and loop solo", 14, 12, Solo, "S"),
    onOff(21, "left-column switch", 26, 14, Global, "ON"),
    onOff(22, "pad mute", 18, 13, Mute, "M"),
    onOff(23, "pad solo", 18, 13, Solo, "S"),
    onOff(24, "pad edited", 16, 12, Pads),
    onOff(25, "general on/off", 12, 12, Lamp),
    onOff(26, "LFO retrigger", 12, 12, Voice, "R"),
    onOff(27, "note display type", 36, 14, Setup, "NAME|NUM"),
    picture(28, "pan slider handle", Kind::Handle, 7, 10, Pads),
    picture(29, "envelope and master slider handle", Kind::Handle, 16, 12, Voice),
    picture(30, "velocity-curve slider handle", Kind::Handle, 7, 10, Setup),
    BitmapRow{.id = 31, .role = "pad arranger", .kind = Kind::Grid, .width = 12 * 32, .pictureHeight = 4 * 32,
               .accent = Setup, .columns = 12, .rows = 4},
    radio(32, "pad map selector", 5, 1, 40, 14, Setup, "OFF|MAP 1|MAP 2|MAP 3|MAP 4"),
    radio(33, "pad matrix screen", 3, 1, 21, 14, Pads, "A|B|C"),
    radio(34, "four-way type selector", 4, 1, 17, 14, Effects, "@lowpass|@highpass|@bandpass|@notch"),
    radio(35, "velocity zone", 1, 5, 13, 16, Pads, "1|2|3|4|5"),
    picture(36, "gate step", Kind::Step, 10, 12, Effects, "", 2),
    onOff(37, "sample reverse", 16, 14, Pads, "@reverse"),
    onOff(38, "sample cross-fade suppression", 14, 12, Pads, "@zerocross"),
    onOff(39, "groove on", 32, 14, Pads, "PLAY"),
    dial(40, "small knob", 20, KnobPictures, KnobStandard),
    dial(41, "standard knob", 26, KnobPictures, KnobStandard),
    dial(42, "Diro Raver wave knob", 40, 3, KnobRaver),
    dial(43, "drum-model knob", 40, KnobPictures, KnobDrum),
    radio(44, "page selector", 10, 1, 56, 20, Global,
          "1-16|17-32|33-48|LOOP 1|LOOP 2|LOOP 3|LOOP 4|LOOP 5|LOOP 6|SETUP"),
    radio(45, "LFO page", 3, 1, 20, 16, Voice, "1|2|3"),
    picture(46, "waveform start marker", Kind::Marker, 9, 12, Start, "start"),
    radio(47, "loop matrix screen", 3, 1, 21, 14, Loops, "A|B|C"),
    picture(48, "waveform end marker", Kind::Marker, 9, 12, End, "end"),
    frame(50, "pad pages", PageWidth, PageHeight, Pads),
    curve(51, "large curve knob", 20),
    curve(52, "small curve knob", 16),
    frame(53, "loop pages", PageWidth, PageHeight, Loops),
    dial(54, "Diro Raver knob", 40, KnobPictures, KnobRaver),
    dial(55, "Diro Raver bipolar knob", 40, KnobPictures, KnobBipolar, Kind::BipolarKnob),
    frame(56, "send-effect pages", PageWidth, PageHeight, Effects),
    frame(57, "setup page", PageWidth, PageHeight, Setup),
    frame(58, "pad edit header", LeftHalfWidth, HeaderHeight, Pads),
    frame(59, "slice strip", 214, 62, Loops),
    frame(60, "pad filter frame", 412, 208, Voice),
    frame(61, "matrix frames", 424, 96, Voice),
    frame(62, "envelope frames", 400, 110, Voice),
    frame(63, "loop filter frame", 412, 208, Voice),
    picture(64, "slice selector and its boundary handle", Kind::SliceHandle, 775, 61, Loops),
    frame(65, "LFO frames", 140, 74, Voice),
    frame(66, "loop edit frames", LoopEditWidth, LoopEditHeight, Loops),
    onOff(67, "loop player on", 36, 18, Loops, "PLAY"),
    picture(68, "performance-set up marker", Kind::RowMarker, RowWidth, RowHeight, Library, "@up"),
    picture(69, "performance-set down marker", Kind::RowMarker, RowWidth, RowHeight, Library, "@down"),
    picture(70, "list row", Kind::ListRow, RowWidth, RowHeight, Library),
    lit(picture(71, "selected list row and sample drop mark", Kind::ListRow, RowWidth, RowHeight, Library)),
    picture(72, "row button 1 (audition) and file icon", Kind::Icon, 11, 11, Library, "@play"),
    picture(73, "row button 2 (preview)", Kind::Icon, 11, 11, Library, "@preview"),
    picture(74, "row button 3 (load)", Kind::Icon, 11, 11, Library, "@load"),
    lit(picture(75, "selected row button 1 and file icon", Kind::Icon, 11, 11, Library, "@play")),
    lit(picture(76, "selected row button 2", Kind::Icon, 11, 11, Library, "@preview")),
    lit(picture(77, "selected row button 3", Kind::Icon, 11, 11, Library, "@load")),
    frame(78, "insert-effect slot frames", EffectWidth, InsertSlotBar + EffectHeight, Effects),
    frame(79, "kit input/output bar", 296, 60, Pads),
    frame(80, "Delay", EffectWidth, EffectHeight, Effects),
    frame(81, "Ping Pong", EffectWidth, EffectHeight, Effects),
    frame(82, "Flanger", EffectWidth, EffectHeight, Effects),
    frame(83, "Filter", EffectWidth, EffectHeight, Effects),
    frame(84, "Reverb", EffectWidth, EffectHeight, Effects),
    frame(85, "Gator", EffectWidth, EffectHeight, Effects),
    frame(86, "WahWah", EffectWidth, EffectHeight, Effects),
    frame(87, "Compressor", EffectWidth, EffectHeight, Effects),
    frame(88, "Crusher", EffectWidth, EffectHeight, Effects),
    frame(90, "Claps", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(91, "Cymbal 2", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(92, "Kick 1", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(93, "Kick 2", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(94, "Open Hat", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(95, "Plop", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(96, "Ride", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(97, "Snare 1", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(98, "Snare 2", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(99, "Tom", LeftHalfWidth, GeneratorHeight, KnobDrum),
    frame(100, "Closed Hat", LeftHalfWidth, GeneratorHeight, KnobDrum),
    onOff(101, "kit follows host start and stop", 16, 14, Pads, "@sync"),
    onOff(102, "loop follows host start and stop", 16, 14, Loops, "@sync"),
    frame(104, "loop main frames", LoopMainWidth, LoopMainHeight, Loops),
    picture(105, "loop waveform overlay", Kind::Overlay, 827, 168, Loops),
    frame(106, "sample waveform page", 412, 118, Pads),
    picture(107, "pad waveform overlay", Kind::Overlay, 362, 71, Pads),
    onOff(108, "pad velocity to volume", 40, 12, Pads, "VEL VOL"),
    onOff(109, "loop velocity to volume", 40, 12, Loops, "VEL VOL"),
    frame(110, "pad librarian", LibrarianWidth, LibrarianHeight, Library),
    picture(111, "rating slider", Kind::Rating, 60, 11, Library, "", 11),
    frame(112, "MIDI librarian", LibrarianWidth, LibrarianHeight, Library),
    BitmapRow{.id = 113, .role = "search rating slider", .kind = Kind::Rating, .width = 80, .pictureHeight = 11,
               .pictures = 12, .accent = Library, .leftMargin = 20},
    frame(114, "kit librarian", LibrarianWidth, LibrarianHeight, Library),
    frame(116, "loop librarian", LoopEditWidth, 274, Library),
    frame(118, "pad sample browser", RightHalfWidth, RightHalfHeight, Library),
    picture(121, "library icon", Kind::Icon, 11, 11, Library, "@dot"),
    frame(124, "performance set", RightHalfWidth, RightHalfHeight, Library),
    picture(127, "sample-folder remove icon", Kind::Icon, 9, 9, Remove, "@remove"),
    frame(128, "loop sample browser", LoopMainWidth, LoopMainHeight, Library),
};

constexpr bool orderedById() {
    for (std::size_t i = 1; i < Table.size(); ++i)
        if (Table[i - 1].id >= Table[i].id)
            return false;
    return true;
}
static_assert(orderedById(), "the table is ordered by id, each id once");

} // namespace

std::span<const BitmapRow> bitmapTable() { return Table; }

const BitmapRow* findBitmap(int id) {
    const auto it = std::lower_bound(Table.begin(), Table.end(), id,
                                     [](const BitmapRow& bitmap, int key) { return bitmap.id < key; });
    return it != Table.end() && it->id == id ? &*it : nullptr;
}

} // namespace qdvres
