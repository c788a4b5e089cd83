// The product editor's librarian pages: the pad, loop, kit and groove pages
// with their result lists, the search fields carried between the engine's
// parameters and the search criteria, the searches, and the loads and
// saves that keep the library and the search fields in step.
#include "editor/VandrelEditor_c.h"

#include "base/Disk.h"
#include "base/OsLib_c.h"
#include "editor/CMenuSimple.h"
#include "editor/CTriggerPad.h"
#include "editor/PerformanceSet_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "engine/Vandrel_c.h"
#include "engine/VandrelCmdCodes.h"
#include "library/ContentScan.h"
#include "library/ScanListing.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace VSTGUI;
using Tool::Disk::Path_c;
namespace Search = Tool::Search;

namespace {

// ---------------------------------------------------------------- page tables

// Row pictures of the lists: background, selected background, buttons 1 to
// 3, selected buttons 1 to 3.
enum RowPicture : int {
    RowBack = 70, RowSelectedBack = 71, RowButton1 = 72, RowButton2 = 73, RowButton3 = 74,
    RowSelectedButton1 = 75, RowSelectedButton2 = 76, RowSelectedButton3 = 77
};
// The rating sliders: the metadata strip and the search strip.
constexpr int RatingStrip = 111, RatingPictures = 11, RatingMargin = 0;
constexpr int SearchRatingStrip = 113, SearchRatingPictures = 12, SearchRatingMargin = 20;
constexpr int FieldHeight = 12, ButtonWidth = 36, ButtonHeight = 11, CriteriaWidth = 21;
constexpr int HelperWidth = 11, HelperHeight = 10;
// Command buttons send to the edited instrument.
constexpr int EditedInstrument = -1;
// The close button's value.
constexpr int CloseValue = 0;

enum class Kind : int { Text, CustomText, Menu, Criteria, Display, Rating, SearchRating, Button };
enum Flag : int { None = 0, ReadOnly = 1, Label = 2, Centred = 4, SecondFlagOff = 8 };
// Which search helper serves a text field.
enum class Helper : int { None, PadDescription, PadUser1, LoopDescription, LoopUser1, KitStyle, KitUser1 };

struct Control {
    int index;
    Kind kind;
    int x, y, width;  // sliders: their centre; buttons, criteria: the corner
    int flags = None;
    int command = 0;  // buttons
    Helper helper = Helper::None;
    int helperX = 0, helperY = 0;
};

// Controls of one row each; users' fields of four in a column.
constexpr Control PadControls[] = {
    {737, Kind::Text, 65, 8, 100},
    {738, Kind::Menu, 65, 23, 135, Centred | SecondFlagOff},
    {5231, Kind::Menu, 65, 39, 135, ReadOnly | Label},
    {741, Kind::Text, 65, 56, 135, ReadOnly | Label},
    {742, Kind::Text, 65, 72, 135, ReadOnly | Label},
    {743, Kind::Menu, 65, 88, 135, ReadOnly | Label},
    {740, Kind::Text, 65, 104, 135, ReadOnly | Label},
    {739, Kind::Text, 275, 24, 123},
    {744, Kind::Rating, 338, 45, 0},
    {745, Kind::Text, 275, 56, 123},
    {746, Kind::Text, 275, 72, 123},
    {747, Kind::Text, 275, 88, 123},
    {748, Kind::Text, 275, 104, 123},
    {749, Kind::Text, 89, 145, 115},
    {755, Kind::Menu, 89, 161, 115},
    {756, Kind::Menu, 89, 177, 115},
    {751, Kind::Text, 89, 193, 115},
    {752, Kind::Text, 89, 209, 115},
    {757, Kind::Menu, 89, 225, 115},
    {750, Kind::Text, 89, 241, 115},
    {754, Kind::Text, 279, 161, 104, None, 0, Helper::PadDescription, 385, 161},
    {753, Kind::SearchRating, 342, 182, 0},
    {758, Kind::Text, 279, 193, 104, None, 0, Helper::PadUser1, 385, 193},
    {759, Kind::Text, 279, 209, 115},
    {760, Kind::Text, 279, 225, 115},
    {761, Kind::Text, 279, 241, 115},
    {762, Kind::Criteria, 63, 145, 0},
    {764, Kind::Criteria, 63, 193, 0},
    {765, Kind::Criteria, 63, 209, 0},
    {768, Kind::Criteria, 63, 225, 0},
    {763, Kind::Criteria, 63, 241, 0},
    {767, Kind::Criteria, 253, 161, 0},
    {766, Kind::Criteria, 253, 177, 0},
    {769, Kind::Criteria, 253, 193, 0},
    {770, Kind::Criteria, 253, 209, 0},
    {771, Kind::Criteria, 253, 225, 0},
    {772, Kind::Criteria, 253, 241, 0},
    {773, Kind::Menu, 293, 145, 55},
    {5521, Kind::Button, 363, 145, 0, None, VandrelCmd::PadSearch},
    {5522, Kind::Button, 170, 8, 0, None, VandrelCmd::SavePadToLibrary},
    {5523, Kind::Button, 271, 8, 0, None, VandrelCmd::ExportPad},
    {5524, Kind::Button, 313, 8, 0, None, VandrelCmd::ImportPad},
    {5560, Kind::Button, 363, 8, 0, None, VandrelCmd::LibrarianPage},
    {5525, Kind::Button, 214, 145, 0, None, VandrelCmd::ResetPadSearch},
};

constexpr Control LoopControls[] = {
    {5476, Kind::Text, 65, 23, 100},
    {5474, Kind::Display, 65, 38, 135},
    {5481, Kind::Rating, 131, 59, 0},
    {5478, Kind::Text, 65, 71, 135, ReadOnly | Label},
    {5479, Kind::Text, 65, 87, 135, ReadOnly | Label},
    {5475, Kind::CustomText, 65, 103, 135},
    {5473, Kind::Text, 65, 119, 135, ReadOnly | Label},
    {5480, Kind::Menu, 275, 39, 123, ReadOnly},
    {5477, Kind::Text, 275, 54, 123},
    {5482, Kind::Text, 275, 71, 123},
    {5483, Kind::Text, 275, 87, 123},
    {5484, Kind::Text, 275, 103, 123},
    {5485, Kind::Text, 275, 119, 123},
    {5486, Kind::Text, 89, 160, 115},
    {5488, Kind::Text, 89, 176, 115},
    {5494, Kind::SearchRating, 142, 197, 0},
    {5491, Kind::Text, 89, 208, 115},
    {5492, Kind::Text, 89, 224, 115},
    {5490, Kind::Text, 89, 240, 115},
    {5489, Kind::Text, 89, 256, 115},
    {5493, Kind::Menu, 279, 176, 123},
    {5487, Kind::Text, 279, 192, 104, None, 0, Helper::LoopDescription, 385, 192},
    {5495, Kind::Text, 279, 208, 104, None, 0, Helper::LoopUser1, 385, 208},
    {5496, Kind::Text, 279, 224, 115},
    {5497, Kind::Text, 279, 240, 115},
    {5498, Kind::Text, 279, 256, 115},
    {5499, Kind::Criteria, 63, 160, 0},
    {5501, Kind::Criteria, 63, 176, 0},
    {5507, Kind::Criteria, 63, 192, 0},
    {5504, Kind::Criteria, 63, 208, 0},
    {5505, Kind::Criteria, 63, 224, 0},
    {5503, Kind::Criteria, 63, 240, 0},
    {5502, Kind::Criteria, 63, 256, 0},
    {5506, Kind::Criteria, 253, 176, 0, Centred},
    {5500, Kind::Criteria, 253, 192, 0, Centred},
    {5508, Kind::Criteria, 253, 208, 0},
    {5509, Kind::Criteria, 253, 224, 0},
    {5510, Kind::Criteria, 253, 240, 0},
    {5511, Kind::Criteria, 253, 256, 0},
    {5512, Kind::Menu, 293, 160, 55},
    {5549, Kind::Button, 363, 160, 0, None, VandrelCmd::LoopSearch},
    {5550, Kind::Button, 170, 23, 0, None, VandrelCmd::SaveLoopToLibrary},
    {5551, Kind::Button, 271, 22, 0, None, VandrelCmd::ExportLoop},
    {5552, Kind::Button, 313, 22, 0, None, VandrelCmd::ImportLoop},
    {5563, Kind::Button, 363, 22, 0, None, VandrelCmd::LibrarianPage},
    {5553, Kind::Button, 212, 160, 0, None, VandrelCmd::ResetLoopSearch},
};

constexpr Control KitControls[] = {
    {5008, Kind::Text, 65, 8, 100},
    {5009, Kind::Menu, 65, 23, 135},
    {5010, Kind::Menu, 65, 39, 135},
    {5011, Kind::Rating, 133, 61, 0},
    {5012, Kind::Text, 65, 72, 135},
    {5013, Kind::Text, 275, 24, 123},
    {5014, Kind::Text, 275, 39, 123},
    {5015, Kind::Text, 275, 56, 123},
    {5016, Kind::Text, 275, 72, 123},
    {5017, Kind::Text, 89, 113, 115},
    {5018, Kind::Menu, 89, 129, 115},
    {5019, Kind::Menu, 89, 145, 115},
    {5020, Kind::SearchRating, 146, 166, 0},
    {5021, Kind::Text, 89, 177, 104, None, 0, Helper::KitStyle, 195, 177},
    {5022, Kind::Text, 279, 129, 104, None, 0, Helper::KitUser1, 385, 129},
    {5023, Kind::Text, 279, 145, 115},
    {5024, Kind::Text, 279, 161, 115},
    {5025, Kind::Text, 279, 177, 115},
    {5026, Kind::Criteria, 63, 113, 0},
    {5027, Kind::Criteria, 63, 161, 0},
    {5028, Kind::Criteria, 63, 177, 0},
    {5029, Kind::Criteria, 253, 129, 0},
    {5030, Kind::Criteria, 253, 145, 0},
    {5031, Kind::Criteria, 253, 161, 0},
    {5032, Kind::Criteria, 253, 177, 0},
    {5033, Kind::Menu, 293, 113, 55},
    {5543, Kind::Button, 170, 7, 0, None, VandrelCmd::SaveKitToLibrary},
    {5544, Kind::Button, 271, 7, 0, None, VandrelCmd::ExportKit},
    {5545, Kind::Button, 313, 7, 0, None, VandrelCmd::ImportKit},
    {5562, Kind::Button, 363, 8, 0, None, VandrelCmd::LibrarianPage},
    {5546, Kind::Button, 222, 7, 0, None, VandrelCmd::TogglePerfSetView},
    {5547, Kind::Button, 363, 113, 0, None, VandrelCmd::KitSearch},
    {5548, Kind::Button, 214, 113, 0, None, VandrelCmd::ResetKitSearch},
};

constexpr Control MidiControls[] = {
    {5201, Kind::Text, 65, 8, 135, ReadOnly | Label},
    {5203, Kind::Menu, 65, 23, 135, ReadOnly | Label},
    {5202, Kind::Text, 275, 24, 100, ReadOnly | Label},
    {5204, Kind::Text, 89, 65, 115},
    {5206, Kind::Menu, 89, 81, 115},
    {5205, Kind::Text, 279, 81, 115},
    {5207, Kind::Criteria, 63, 65, 0},
    {5208, Kind::Criteria, 253, 81, 0},
    {5209, Kind::Menu, 293, 65, 55},
    {5541, Kind::Button, 212, 66, 0, None, VandrelCmd::ResetMidiSearch},
    {5542, Kind::Button, 364, 66, 0, None, VandrelCmd::MidiSearch},
    {5561, Kind::Button, 364, 8, 0, None, VandrelCmd::LibrarianPage},
};

// Where each list lies on its page.
struct ListPlace {
    int x, y, width, height;
};
constexpr ListPlace PadListPlace{11, 292, 395, 234};
constexpr ListPlace LoopListPlace{450, 28, 395, 234};
constexpr ListPlace KitListPlace{11, 227, 395, 299};
constexpr ListPlace MidiListPlace{11, 127, 395, 403};

// The "Browser State" of each librarian.
enum BrowserState : int { KitsState = 1, PadsAndLoopsState = 2, MidiState = 3 };

// The overwrite questions.
constexpr const char* WarningTitle = "Warning";
constexpr const char* PadOverwrite = "Pad file with that name already exists. Overwrite?";
constexpr const char* LoopOverwrite = "Loop file with that name already exists. Overwrite?";
constexpr const char* KitOverwrite = "Kit file with that name already exists. Overwrite?";
// Names a save refuses, after the kind word ("Pad file name too long:").
constexpr const char* NameTooLongText = "name too long:";
constexpr const char* NameUnusableText = "name the library cannot keep (a line end or the character |):";

// ---------------------------------------------------------------- text numbers

// A text number field: trimmed; empty is unset (-1), else the C library's
// decimal reading (letters read 0), saturated at the ends of the type.
int readIntField(Kel::String_c text) {
    text.trim();
    return text.empty() ? -1 : Search::Line::readInt(std::string_view(text.c_str(), text.size()));
}
float readFloatField(Kel::String_c text) {
    text.trim();
    return text.empty() ? -1.0f : Search::Line::readFloat(std::string_view(text.c_str(), text.size()));
}
// Written back: empty when unset, else "%d" or "%f".
Kel::String_c intText(int value) {
    if (value < 0)
        return Kel::String_c();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return Kel::String_c(buffer);
}
Kel::String_c floatText(float value) {
    if (!(value >= 0.0f))
        return Kel::String_c();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", double(value));
    return Kel::String_c(buffer);
}
// A float cut toward zero to an int, saturated at int's ends.
int cutToInt(float value) {
    if (!(value > float(INT_MIN)))
        return std::isnan(value) ? -1 : INT_MIN;
    if (value >= 2147483648.0f)
        return INT_MAX;
    return int(value);
}

// ---------------------------------------------------------------- parameters

Kel::String_c textOf(Part_c& part, int set, int parameter) {
    Kel::String_c text;
    part.getParaString(set, parameter, &text);
    return text;
}

// The item's name as the scan names it: the file's leaf without extension.
Kel::String_c leafName(const Path_c& path) { return Kel::String_c(path.getLeaf().getExtStripped().c_str()); }

} // namespace

// ---------------------------------------------------------------- page building

namespace {

template <class List>
List* makeList(VandrelEditor_c& editor, const ListPlace& place, CFrame* windowFrame, bool first, bool second) {
    auto* list = new List(place.x, place.y, place.width, place.height, windowFrame, nullptr, &editor,
                          VandrelEditor_c::ListViewTag);
    GUI::LibrarianRowBitmaps_t rows;
    rows.background = editor.picture(RowBack);
    rows.selectedBackground = editor.picture(RowSelectedBack);
    rows.button1 = editor.picture(RowButton1);
    rows.button2 = editor.picture(RowButton2);
    rows.button3 = editor.picture(RowButton3);
    rows.selectedButton1 = editor.picture(RowSelectedButton1);
    rows.selectedButton2 = editor.picture(RowSelectedButton2);
    rows.selectedButton3 = editor.picture(RowSelectedButton3);
    list->setRowBitmaps(rows);
    list->setScrollBarColor(VandrelEditor_c::ScrollBarColour);
    list->setButtonsShown(first, second);
    return list;
}

} // namespace

namespace {
template <class View>
void detach(VandrelEditor_c::Placed_t<View>& placed) {
    if (!placed.view)
        return;
    if (auto* holder = dynamic_cast<CViewContainer*>(placed.view->getParentView()))
        holder->removeView(placed.view, false);
}
template <class View>
void destroy(VandrelEditor_c::Placed_t<View>& placed) {
    if (placed.view) {
        detach(placed);
        placed.view->forget();
    }
    placed = {};
}
// The list on its page, above the controls made before it.
template <class View>
void placeList(VandrelEditor_c::Placed_t<View>& placed, CModulFrameKx* frame) {
    detach(placed);
    placed.frame = frame;
    frame->addView(placed.view);
}
} // namespace


void VandrelEditor_c::createPageControls(CModulFrameKx* frame, const void* tableStart, int count) {
    const auto* table = static_cast<const Control*>(tableStart);
    for (int n = 0; n < count; ++n) {
        const Control& c = table[n];
        const CColor colour = (c.flags & Label) ? LabelColour : AccentColour;
        const CHoriTxtAlign align = (c.flags & Centred) ? kCenterText : kLeftText;
        switch (c.kind) {
        case Kind::Text:
        case Kind::CustomText:
            createCharDisp(frame, c.index, c.x, c.y, c.width, FieldHeight, colour, kNormalFace, align,
                           c.kind == Kind::CustomText, false);
            break;
        case Kind::Menu:
            createMenu(frame, colour, c.index, c.x, c.y, c.width, FieldHeight, true, !(c.flags & SecondFlagOff),
                       align);
            break;
        case Kind::Criteria:
            createMenu(frame, colour, c.index, c.x, c.y, CriteriaWidth, FieldHeight, true, true, align);
            break;
        case Kind::Display:
            createVarDisplay(frame, c.index, c.x, c.y, c.width, FieldHeight, colour);
            break;
        case Kind::Rating:
            createBitmapHSlider(frame, c.index, c.x, c.y, RatingStrip, RatingPictures, RatingMargin);
            break;
        case Kind::SearchRating:
            createBitmapHSlider(frame, c.index, c.x, c.y, SearchRatingStrip, SearchRatingPictures,
                                SearchRatingMargin);
            break;
        case Kind::Button:
            createTouchControl(frame, c.index, c.command, EditedInstrument, CloseValue, c.x, c.y, ButtonWidth,
                               ButtonHeight, false, nullptr, 0);
            break;
        }
        if (c.flags & ReadOnly)
            setMouseEnabled(c.index, false);
        if (c.helper != Helper::None)
            createHelperMenu(frame, int(c.helper), c.helperX, c.helperY);
    }
}

void VandrelEditor_c::createHelperMenu(CModulFrameKx* frame, int which, int x, int y) {
    if (!engine)
        return;
    SearchHelperListener* helper = nullptr;
    Part_c* part = nullptr;
    int parameter = 0, instrument = 0;
    switch (Helper(which)) {
    case Helper::PadDescription:
        helper = &padDescriptionHelper, part = &engine->getInsSet(), parameter = VandrelGloIns_c::pSDescription,
        instrument = EditedInstrument;
        break;
    case Helper::PadUser1:
        helper = &padUser1Helper, part = &engine->getInsSet(), parameter = VandrelGloIns_c::pSUser1,
        instrument = EditedInstrument;
        break;
    case Helper::LoopDescription:
        helper = &loopDescriptionHelper, part = &engine->getSlicer(0), parameter = WaveSlicer_c::pSLoopDescription;
        break;
    case Helper::LoopUser1:
        helper = &loopUser1Helper, part = &engine->getSlicer(0), parameter = WaveSlicer_c::pSUser1;
        break;
    case Helper::KitStyle:
        helper = &kitStyleHelper, part = &engine->getKitSet(), parameter = KitGlo_c::pSStyle;
        break;
    case Helper::KitUser1:
        helper = &kitUser1Helper, part = &engine->getKitSet(), parameter = KitGlo_c::pSUser1;
        break;
    default: return;
    }
    // The menu shows no entry of its own: the page's art draws its arrow.
    auto* menu = new CMenuSimple(CRect(x, y, x + HelperWidth, y + HelperHeight), helper, 0, synth, fontColour, false,
                                 nullptr, nullptr, 0, false, kCenterText);
    frame->addView(menu);
    helper->linkToMenu(menu);
    helper->setTarget(part, parameter, instrument);
}

void VandrelEditor_c::createPadLibrarian(CModulFrameKx* frame) {
    if (!frame || !engine)
        return;
    if (!padList.view) {
        padList.view = makeList<GUI::PadLibrarianBrowser_c>(*this, PadListPlace, this->frame, true, true);
        for (int index = CTriggerDropPad::FirstPadTag; index < CTriggerDropPad::FirstPadTag + CTriggerDropPad::PadCount;
             ++index)
            if (auto* target = dynamic_cast<DropListener*>(getEditRecord(index).control))
                padList.view->addDropTarget(target);
    }
    createPageControls(frame, PadControls, int(std::size(PadControls)));
    placeList(padList, frame);
}

void VandrelEditor_c::createLoopLibrarian(CModulFrameKx* frame) {
    if (!frame || !engine)
        return;
    if (!loopList.view)
        loopList.view = makeList<GUI::LoopLibrarianBrowser_c>(*this, LoopListPlace, this->frame, false, true);
    createPageControls(frame, LoopControls, int(std::size(LoopControls)));
    placeList(loopList, frame);
}

void VandrelEditor_c::createKitLibrarian(CModulFrameKx* frame) {
    if (!frame || !engine)
        return;
    if (!kitList.view) {
        kitList.view = makeList<GUI::KitLibrarianBrowser_c>(*this, KitListPlace, this->frame, false, false);
        if (perfSetList.view)
            kitList.view->addDropTarget(perfSetList.view);
        if (isWindowOpen())
            kitList.view->setData(0, kitEngine.performSearch(0), false);
    }
    createPageControls(frame, KitControls, int(std::size(KitControls)));
    placeList(kitList, frame);
}

void VandrelEditor_c::createMidiLibrarian(CModulFrameKx* frame) {
    if (!frame || !engine)
        return;
    if (!midiList.view) {
        midiList.view = makeList<GUI::MidiLibrarianBrowser_c>(*this, MidiListPlace, this->frame, false, true);
        if (isWindowOpen())
            midiList.view->setData(0, midiEngine.performSearch(0), false);
    }
    createPageControls(frame, MidiControls, int(std::size(MidiControls)));
    placeList(midiList, frame);
}

void VandrelEditor_c::removeLibrarians() {
    destroy(padList);
    destroy(midiList);
    destroy(kitList);
    destroy(loopList);
    // (after the kit list, which holds it as a drop target)
    destroy(perfSetList);
    // Each folder list before the file list it opens folders in.
    destroy(padFolderList);
    destroy(padSampleList);
    destroy(loopFolderList);
    destroy(loopSampleList);
}

// ---------------------------------------------------------------- search fields

namespace {

// How a search field's parameter carries its criteria member.
enum class Carry : int {
    Text,         // the text as it is
    IntNumber,    // a text number, integer; written with "%d"
    FloatNumber,  // a text number, float; written with "%f"
    WholeNumber,  // a text number read as a float; written with "%d" of the value cut to an integer
    Value,        // the parameter's integer value, unchanged
    Condition,    // a text condition, as the value
    Comparison,   // a number comparison, as the value
    Mode,         // Match All: read as the value not 0, written as 0 or 1
};

// One search field: the parameter and the criteria member it holds (a
// member of the pattern, or a condition or comparison of the criteria; the
// mode needs none).
template <class Criteria>
struct SearchField_t {
    using Item = decltype(Criteria::pattern);
    int parameter;
    Carry carry;
    Kel::String_c Item::*text = nullptr;
    int Item::*integer = nullptr;
    float Item::*number = nullptr;
    Search::StringCondition Criteria::*condition = nullptr;
    Search::NumberComparison Criteria::*comparison = nullptr;
};

// The rows of one kind's table, by how each is carried.
template <class Criteria>
struct FieldRow {
    using Field = SearchField_t<Criteria>;
    using Item = typename Field::Item;
    static constexpr Field text(int parameter, Kel::String_c Item::*member) {
        return {.parameter = parameter, .carry = Carry::Text, .text = member};
    }
    static constexpr Field intNumber(int parameter, int Item::*member) {
        return {.parameter = parameter, .carry = Carry::IntNumber, .integer = member};
    }
    static constexpr Field floatNumber(int parameter, float Item::*member) {
        return {.parameter = parameter, .carry = Carry::FloatNumber, .number = member};
    }
    static constexpr Field wholeNumber(int parameter, float Item::*member) {
        return {.parameter = parameter, .carry = Carry::WholeNumber, .number = member};
    }
    static constexpr Field value(int parameter, int Item::*member) {
        return {.parameter = parameter, .carry = Carry::Value, .integer = member};
    }
    static constexpr Field condition(int parameter, Search::StringCondition Criteria::*member) {
        return {.parameter = parameter, .carry = Carry::Condition, .condition = member};
    }
    static constexpr Field comparison(int parameter, Search::NumberComparison Criteria::*member) {
        return {.parameter = parameter, .carry = Carry::Comparison, .comparison = member};
    }
    static constexpr Field mode(int parameter) { return {.parameter = parameter, .carry = Carry::Mode}; }
};

// Where one kind's search fields of a slot live: the part and its
// parameter set.
struct FieldPlace_t {
    Part_c* part;
    int set;
};

// Pad search fields: parameters of the pad's set of the pads' part.
struct PadFields {
    using Criteria = Search::LibrarianPadCriteria_c;
    using Item = Search::LibrarianPadItem_c;
    using R = FieldRow<Criteria>;
    using P = VandrelGloIns_c;
    static FieldPlace_t place(Vandrel_c& engine, int pad) { return {&engine.getInsSet(), pad}; }
    static constexpr SearchField_t<Criteria> rows[] = {
        R::text(P::pSName, &Item::name),
        R::text(P::pSDescription, &Item::description),
        R::text(P::searchUser(0), &Item::user1),
        R::text(P::searchUser(1), &Item::user2),
        R::text(P::searchUser(2), &Item::user3),
        R::text(P::searchUser(3), &Item::user4),
        R::floatNumber(P::pSSoundLength, &Item::soundLength),
        R::intNumber(P::pSSampleRate, &Item::sampleRate),
        R::intNumber(P::pSBitDepth, &Item::bitDepth),
        R::value(P::pSRating, &Item::rating),
        R::value(P::pSType, &Item::type),
        R::value(P::pSGenerator, &Item::generator),
        R::value(P::pSChannels, &Item::channels),
        R::condition(P::pNameCriteria, &Criteria::nameCondition),
        R::condition(P::userCriteria(0), &Criteria::user1Condition),
        R::condition(P::userCriteria(1), &Criteria::user2Condition),
        R::condition(P::userCriteria(2), &Criteria::user3Condition),
        R::condition(P::userCriteria(3), &Criteria::user4Condition),
        R::condition(P::pSoundDescCriteria, &Criteria::descriptionCondition),
        R::comparison(P::pSoundLengthCriteria, &Criteria::soundLengthComparison),
        R::comparison(P::pSampleRateCriteria, &Criteria::sampleRateComparison),
        R::comparison(P::pBitDepthCriteria, &Criteria::bitDepthComparison),
        R::comparison(P::pChannelsCriteria, &Criteria::channelsComparison),
        R::comparison(P::pRatingCriteria, &Criteria::ratingComparison),
        R::mode(P::pCriteriaMode),
    };
};

// Loop search fields: parameters of the loop's slicer.
struct LoopFields {
    using Criteria = Search::LibrarianLoopCriteria_c;
    using Item = Search::LibrarianLoopItem_c;
    using R = FieldRow<Criteria>;
    using W = WaveSlicer_c;
    static FieldPlace_t place(Vandrel_c& engine, int loop) { return {&engine.getSlicer(loop), 0}; }
    static constexpr SearchField_t<Criteria> rows[] = {
        R::text(W::pSName, &Item::name),
        R::text(W::pSLoopDescription, &Item::description),
        R::text(W::pSUser1, &Item::user1),
        R::text(W::pSUser1 + 1, &Item::user2),
        R::text(W::pSUser1 + 2, &Item::user3),
        R::text(W::pSUser1 + 3, &Item::user4),
        R::intNumber(W::pSLength, &Item::bars),
        // The tempo field shows whole beats per minute.
        R::wholeNumber(W::pSTempo, &Item::tempo),
        R::intNumber(W::pSSlices, &Item::slices),
        R::intNumber(W::pSSampleRate, &Item::sampleRate),
        R::intNumber(W::pSBitDepth, &Item::bitDepth),
        R::value(W::pSChannels, &Item::channels),
        R::value(W::pSRating, &Item::rating),
        R::condition(W::pLoopNameCriteria, &Criteria::nameCondition),
        R::condition(W::pLoopDescCriteria, &Criteria::descriptionCondition),
        R::comparison(W::pBarsCriteria, &Criteria::barsComparison),
        R::comparison(W::pSlicesCriteria, &Criteria::slicesComparison),
        R::comparison(W::pTempoCriteria, &Criteria::tempoComparison),
        R::comparison(W::pSampleRateCriteria, &Criteria::sampleRateComparison),
        R::comparison(W::pBitDepthCriteria, &Criteria::bitDepthComparison),
        R::comparison(W::pChannelsCriteria, &Criteria::channelsComparison),
        R::comparison(W::pRatingCriteria, &Criteria::ratingComparison),
        R::condition(W::pUser1Criteria, &Criteria::user1Condition),
        R::condition(W::pUser1Criteria + 1, &Criteria::user2Condition),
        R::condition(W::pUser1Criteria + 2, &Criteria::user3Condition),
        R::condition(W::pUser1Criteria + 3, &Criteria::user4Condition),
        R::mode(W::pCriteriaMode),
    };
};

// Kit search fields: parameters of the kit's part.
struct KitFields {
    using Criteria = Search::LibrarianKitCriteria_c;
    using Item = Search::LibrarianKitItem_c;
    using R = FieldRow<Criteria>;
    using K = KitGlo_c;
    static FieldPlace_t place(Vandrel_c& engine, int) { return {&engine.getKitSet(), 0}; }
    static constexpr SearchField_t<Criteria> rows[] = {
        R::text(K::pSName, &Item::name),
        R::value(K::pSType, &Item::type),
        R::value(K::pSMultisampled, &Item::multisampled),
        R::value(K::pSRating, &Item::rating),
        R::text(K::pSStyle, &Item::style),
        R::text(K::searchUser(0), &Item::user1),
        R::text(K::searchUser(1), &Item::user2),
        R::text(K::searchUser(2), &Item::user3),
        R::text(K::searchUser(3), &Item::user4),
        R::condition(K::pNameCriteria, &Criteria::nameCondition),
        R::comparison(K::pRatingCriteria, &Criteria::ratingComparison),
        R::condition(K::pStyleCriteria, &Criteria::styleCondition),
        R::condition(K::userCriteria(0), &Criteria::user1Condition),
        R::condition(K::userCriteria(1), &Criteria::user2Condition),
        R::condition(K::userCriteria(2), &Criteria::user3Condition),
        R::condition(K::userCriteria(3), &Criteria::user4Condition),
        R::mode(K::pCriteriaMode),
    };
};

// Groove search fields: parameters of the groove player.
struct MidiFields {
    using Criteria = Search::LibrarianMidiCriteria_c;
    using Item = Search::LibrarianMidiItem_c;
    using R = FieldRow<Criteria>;
    using M = MIDIPlayer_c;
    static FieldPlace_t place(Vandrel_c& engine, int) { return {&engine.getGroovePlayer(), 0}; }
    static constexpr SearchField_t<Criteria> rows[] = {
        R::text(M::pSName, &Item::name),
        R::intNumber(M::pSTempo, &Item::tempo),
        R::value(M::pSStyle, &Item::style),
        R::condition(M::pNameCriteria, &Criteria::nameCondition),
        R::comparison(M::pTempoCriteria, &Criteria::tempoComparison),
        R::mode(M::pCriteriaMode),
    };
};

// A kind's search fields of a slot as new criteria (defaults without an
// engine), the pattern given with setPattern.
template <class Kind>
typename Kind::Criteria readSearchFields(Vandrel_c* engine, int slot) {
    typename Kind::Criteria criteria;
    if (!engine)
        return criteria;
    const FieldPlace_t place = Kind::place(*engine, slot);
    Part_c& part = *place.part;
    const auto valueOf = [&](int parameter) { return part.getParaVal(place.set, parameter); };
    typename Kind::Item pattern;
    for (const auto& field : Kind::rows) {
        switch (field.carry) {
        case Carry::Text: pattern.*field.text = textOf(part, place.set, field.parameter); break;
        case Carry::IntNumber:
            pattern.*field.integer = readIntField(textOf(part, place.set, field.parameter));
            break;
        case Carry::FloatNumber:
        case Carry::WholeNumber:
            pattern.*field.number = readFloatField(textOf(part, place.set, field.parameter));
            break;
        case Carry::Value: pattern.*field.integer = valueOf(field.parameter); break;
        case Carry::Condition:
            criteria.*field.condition = static_cast<Search::StringCondition>(valueOf(field.parameter));
            break;
        case Carry::Comparison:
            criteria.*field.comparison = static_cast<Search::NumberComparison>(valueOf(field.parameter));
            break;
        case Carry::Mode: criteria.matchAll = valueOf(field.parameter) != 0; break;
        }
    }
    criteria.setPattern(pattern);
    return criteria;
}

// Every member of a kind's table written into its search field of a slot;
// nothing without an engine.
template <class Kind>
void writeSearchFields(Vandrel_c* engine, int slot, const typename Kind::Criteria& criteria) {
    if (!engine)
        return;
    const FieldPlace_t place = Kind::place(*engine, slot);
    Part_c& part = *place.part;
    const auto& pattern = criteria.getPattern();
    for (const auto& field : Kind::rows) {
        const int parameter = field.parameter;
        switch (field.carry) {
        case Carry::Text: part.setParaString(place.set, parameter, pattern.*field.text); break;
        case Carry::IntNumber: part.setParaString(place.set, parameter, intText(pattern.*field.integer)); break;
        case Carry::FloatNumber: part.setParaString(place.set, parameter, floatText(pattern.*field.number)); break;
        case Carry::WholeNumber: {
            const float number = pattern.*field.number;
            part.setParaString(place.set, parameter, number < 0.0f ? Kel::String_c() : intText(cutToInt(number)));
            break;
        }
        case Carry::Value: part.setParaVal(place.set, parameter, pattern.*field.integer); break;
        case Carry::Condition: part.setParaVal(place.set, parameter, criteria.*field.condition); break;
        case Carry::Comparison: part.setParaVal(place.set, parameter, criteria.*field.comparison); break;
        case Carry::Mode: part.setParaVal(place.set, parameter, criteria.matchAll ? 1 : 0); break;
        }
    }
}

// A kind's search of a slot shown in its list: with the fields as they
// stand, or (fresh) with default criteria, written into the fields first.
// With reset the list's selection goes. Nothing without the list or for a
// slot the library does not have.
template <class Kind, class List, class Library>
void showSearch(Vandrel_c* engine, List* list, Library& library, int slot, bool reset, bool fresh) {
    if (!list || slot < 0 || unsigned(slot) >= library.getSlotCount())
        return;
    if (reset)
        list->deSelectAll();
    typename Kind::Criteria criteria;
    if (fresh)
        writeSearchFields<Kind>(engine, slot, criteria);
    else
        criteria = readSearchFields<Kind>(engine, slot);
    library.setSearchCriteria(unsigned(slot), criteria);
    list->setData(slot, library.performSearch(unsigned(slot)), reset);
}

// Where a search takes its criteria from: the fields as they stand, or
// fresh defaults (a reset), written into the fields.
constexpr bool AsTheFieldsStand = false, Fresh = true;

} // namespace

Search::LibrarianPadCriteria_c VandrelEditor_c::fetchPadSearchData(int pad) {
    return readSearchFields<PadFields>(engine, pad);
}

Search::LibrarianLoopCriteria_c VandrelEditor_c::fetchLoopSearchData(int loop) {
    return readSearchFields<LoopFields>(engine, loop);
}

Search::LibrarianKitCriteria_c VandrelEditor_c::fetchKitSearchData() { return readSearchFields<KitFields>(engine, 0); }

Search::LibrarianMidiCriteria_c VandrelEditor_c::fetchMidiSearchData() {
    return readSearchFields<MidiFields>(engine, 0);
}

void VandrelEditor_c::setPadSearchData(int pad, const Search::LibrarianPadCriteria_c& criteria) {
    writeSearchFields<PadFields>(engine, pad, criteria);
}

void VandrelEditor_c::setLoopSearchData(int loop, const Search::LibrarianLoopCriteria_c& criteria) {
    writeSearchFields<LoopFields>(engine, loop, criteria);
}

void VandrelEditor_c::setKitSearchData(const Search::LibrarianKitCriteria_c& criteria) {
    writeSearchFields<KitFields>(engine, 0, criteria);
}

void VandrelEditor_c::setMidiSearchData(const Search::LibrarianMidiCriteria_c& criteria) {
    writeSearchFields<MidiFields>(engine, 0, criteria);
}

// ---------------------------------------------------------------- searches

void VandrelEditor_c::performPadSearch(int pad, bool reset) {
    refreshLibrary(Search::ContentScan_c::Pads);
    showSearch<PadFields>(engine, padList.view, padEngine, pad, reset, AsTheFieldsStand);
}

void VandrelEditor_c::performLoopSearch(int loop, bool reset) {
    refreshLibrary(Search::ContentScan_c::Loops);
    showSearch<LoopFields>(engine, loopList.view, loopEngine, loop, reset, AsTheFieldsStand);
}

// The kit and groove searches always start the list at its top.
void VandrelEditor_c::performKitSearch() {
    refreshLibrary(Search::ContentScan_c::Kits);
    showSearch<KitFields>(engine, kitList.view, kitEngine, 0, true, AsTheFieldsStand);
}

void VandrelEditor_c::performMidiSearch() {
    showSearch<MidiFields>(engine, midiList.view, midiEngine, 0, true, AsTheFieldsStand);
}

void VandrelEditor_c::resetPadSearch(int pad) {
    refreshLibrary(Search::ContentScan_c::Pads);
    showSearch<PadFields>(engine, padList.view, padEngine, pad, true, Fresh);
}

void VandrelEditor_c::resetLoopSearch(int loop) {
    refreshLibrary(Search::ContentScan_c::Loops);
    showSearch<LoopFields>(engine, loopList.view, loopEngine, loop, true, Fresh);
}

void VandrelEditor_c::resetKitSearch() {
    refreshLibrary(Search::ContentScan_c::Kits);
    showSearch<KitFields>(engine, kitList.view, kitEngine, 0, true, Fresh);
}

void VandrelEditor_c::resetMidiSearch() { showSearch<MidiFields>(engine, midiList.view, midiEngine, 0, true, Fresh); }

void VandrelEditor_c::updatePadLibrarian(int pad, bool switchBrowsers) {
    if (!isWindowOpen() || pad < 0 || pad >= PadSlots)
        return;
    if (padList.view)
        padList.view->setData(pad, padEngine.performSearch(unsigned(pad)), false);
    if (switchBrowsers)
        switchSampleBrowsers(true, pad);
}

void VandrelEditor_c::updateLoopLibrarian(int loop, bool switchBrowsers) {
    if (!isWindowOpen() || loop < 0 || loop >= LoopSlots)
        return;
    if (loopList.view)
        loopList.view->setData(loop, loopEngine.performSearch(unsigned(loop)), false);
    if (switchBrowsers)
        switchSampleBrowsers(false, loop);
}

void VandrelEditor_c::updateLoopHelpersLinks(int loop) {
    if (!engine)
        return;
    loopDescriptionHelper.setTargetPart(&engine->getSlicer(loop));
    loopUser1Helper.setTargetPart(&engine->getSlicer(loop));
}

void VandrelEditor_c::closeLibrarian(int browserState) {
    switch (browserState) {
    case KitsState:
        if (kitList.view)
            kitList.view->exitPreload();
        break;
    case PadsAndLoopsState:
        if (padList.view)
            padList.view->exitPreload();
        if (loopList.view)
            loopList.view->exitPreload();
        break;
    case MidiState:
        if (midiList.view)
            midiList.view->exitPreload();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- loads

int VandrelEditor_c::loadPadFile(int pad, const Path_c& path) {
    if (!engine)
        return 0;
    const Search::LibrarianPadCriteria_c criteria = fetchPadSearchData(pad);
    int result;
    if (path.isAbsolute()) {
        result = engine->importPatch(pad, path);
    } else {
        result = engine->importPatch(pad, engine->getPadFolder() / path);
        // Folders of a relative path stay part of the name; a refused file
        // leaves the pad, its name too, as it was.
        if (result > 0)
            engine->getInsSet().setParaString(pad, VandrelGloIns_c::pPrgName,
                                              Kel::String_c(path.getExtStripped().c_str()));
    }
    engine->updatePadAttributes(pad);
    setPadSearchData(pad, criteria);
    return result;
}

void VandrelEditor_c::loadLoop(int loop, const Path_c& path) {
    if (!engine)
        return;
    const Search::LibrarianLoopCriteria_c criteria = fetchLoopSearchData(loop);
    if (path.isAbsolute()) {
        engine->importLoop(loop, path);
    } else {
        if (engine->importLoop(loop, engine->getLoopFolder() / path))
            engine->getSlicer(loop).setParaString(0, WaveSlicer_c::pName, leafName(path));
    }
    engine->updateLoopAttributes(loop);
    setLoopSearchData(loop, criteria);
}

void VandrelEditor_c::loadKit(const Path_c& path) {
    if (!engine)
        return;
    const Search::LibrarianKitCriteria_c criteria = fetchKitSearchData();
    if (engine->importKit(engine->getKitFolder() / path) > 0)
        engine->getKitSet().setParaString(0, KitGlo_c::pKitName, leafName(path));
    setKitSearchData(criteria);
    engine->updateEditor();
}

namespace {
// The index of the item after or before `current` (wrapping), the first
// when none matches; -1 for an empty result.
template <class Results, class Matches>
int neighbour(const Results& results, bool next, Matches matches) {
    const int count = int(results.size());
    if (count == 0)
        return -1;
    for (int i = 0; i < count; ++i)
        if (results[size_t(i)] && matches(*results[size_t(i)]))
            return next ? (i + 1) % count : (i + count - 1) % count;
    return 0;
}
} // namespace

void VandrelEditor_c::loadNeighbourKit(const Path_c& current, bool next) {
    if (!engine)
        return;
    // The slot's result for the library as it now stands: what any
    // instance or process saved or removed since its search is taken in and
    // the list shows the new result. The copy is a shared list that later
    // additions do not move.
    refreshLibrary(Search::ContentScan_c::Kits);
    const bool searchedAgain = !kitEngine.getSlot(0).valid;
    const auto results = kitEngine.performSearch(0);
    if (searchedAgain && isWindowOpen() && kitList.view)
        kitList.view->setData(0, results, false);
    const Kel::String_c name(current.c_str());
    const int chosen = neighbour(results, next, [&](const Search::LibrarianKitItem_c& item) {
        return item.name.compare(name, false) == 0;
    });
    if (chosen < 0)
        return;
    loadKit(results[size_t(chosen)]->path);
}

void VandrelEditor_c::loadNeighbourMidi(const Path_c& current, bool next) {
    if (!engine)
        return;
    const auto results = midiEngine.getSlot(0).results;
    const Path_c& folder = engine->getMidiFolder();
    const Kel::String_c wanted(current.c_str());
    const int chosen = neighbour(results, next, [&](const Search::LibrarianMidiItem_c& item) {
        return Kel::String_c((folder / item.path).c_str()).compare(wanted, false) == 0;
    });
    if (chosen < 0)
        return;
    const Search::LibrarianMidiItem_c& item = *results[size_t(chosen)];
    using M = MIDIPlayer_c;
    M& player = engine->getGroovePlayer();
    player.setParaPath(0, M::pFilename, folder / item.path);
    player.setParaString(0, M::pName, item.name);
    player.setParaVal(0, M::pStyle, item.style);
    player.setParaVal(0, M::pTempo, item.tempo);
    engine->updateEditor();
}

void VandrelEditor_c::dropLoadPad(int pad) {
    if (!engine)
        return;
    const int edited = engine->getEditIns();
    Synth::GuiBusy_c busy(engine);
    const int firstShown = engine->getSynGlo().getParaVal(0, SynGlo_c::pEditPage) * Vandrel_c::PadsPerPage;
    if (padList.view && pad >= firstShown && pad < firstShown + Vandrel_c::PadsPerPage) {
        const auto& results = padList.view->shownResults();
        const int row = padList.view->getLastSelected();
        // A drag from no row, or from a row the result no longer has,
        // loads nothing.
        if (row >= 0 && size_t(row) < results.size() && results[size_t(row)])
            loadPadFile(pad, results[size_t(row)]->path);
    }
    engine->setEditIns(edited);
}

// ---------------------------------------------------------------- saves

namespace {

// The regular files beside `path` whose names differ from its last
// component in letter case only.
std::vector<Path_c> filesInOtherCase(const Path_c& path) {
    std::vector<Path_c> found;
    const Path_c folder = path.getParent();
    const std::string leaf = path.getLeaf().c_str();
    const Kel::String_c key = Kel::String_c(leaf).toLower();
    Tool::Disk::visitEntries(folder, [&](const char* name, Tool::Disk::EntryKind entry) {
        if (entry == Tool::Disk::EntryKind::RegularFile && leaf != name && key == Kel::String_c(name).toLower())
            found.push_back(folder / Path_c(name));
        return true;
    });
    return found;
}

// What a save of one kind needs beside its export and its record. The
// folder is the engine's own: a copy kept until the user answers still
// names the folder the engine saves into.
struct SaveKind_t {
    Search::ContentScan_c::Kind_t kind;
    const char* question;
    const Path_c& folder;
};

// A save of one kind is begun: without a library, a name no file can have,
// or one the library could not read back, it is refused before anything
// is asked or written.
// When the file is there already (also in another letter case, as the
// library ignores case, or when its status cannot be read) the user is
// asked first, without keeping the host waiting: `write` runs when the
// answer is "Yes", and runs at once when nothing is replaced.
void saveWhenAllowed(Vandrel_c& engine, const SaveKind_t& kind, const Path_c& path, std::function<void()> write) {
    if (!engine.hasLibrary()) {
        engine.tellNoLibrary(kind.kind == Search::ContentScan_c::Kits    ? Vandrel_c::KitNotSavedText
                             : kind.kind == Search::ContentScan_c::Loops ? Vandrel_c::LoopNotSavedText
                                                                         : Vandrel_c::PadNotSavedText);
        return;
    }
    if (!Search::ContentScan_c::canSave(kind.kind)) {
        OsLib_c::tellUser(Search::ScanReport_c::Title,
                          Search::ContentScan_c::folderMessage(Search::ContentScan_c::KindWord[kind.kind],
                                                               kind.folder)
                              .c_str());
        return;
    }
    const char* kindWord = Search::ContentScan_c::KindWord[kind.kind];
    const std::string leaf = path.getLeaf().c_str();
    if (Tool::Disk::nameTooLong(path) || !Tool::Disk::isKeepableName(leaf)) {
        OsLib_c::tellUser(Search::ScanReport_c::Title,
                          (std::string(kindWord) + " file " +
                           (Tool::Disk::nameTooLong(path) ? NameTooLongText : NameUnusableText) + "\n" +
                           Search::ScanReport_c::shown(leaf) + "\n")
                              .c_str());
        return;
    }
    if (Tool::Disk::exists(path) == 0 && filesInOtherCase(path).empty()) {
        write();
        return;
    }
    engine.askQuestion(WarningTitle, kind.question, [write](bool yes) {
        if (yes)
            write();
    });
}

// The steps every save shares, around the kind's export (answering whether
// the file was written) and its record (filled from the engine). The
// library changes only after the export wrote the file: the old record's
// removal first, then the new record, named after the file written as the
// scan names it.
template <class Engine, class Item, class Export, class Fill>
bool saveIntoLibrary(Engine& library, const SaveKind_t& kind, const Path_c& path, Export&& exportFile, Fill&& fill,
                     Item& item) {
    // Looked at again as the file is written: the user may have answered
    // long after the save was asked for.
    const std::vector<Path_c> otherCase = filesInOtherCase(path);
    const bool replaces = Tool::Disk::exists(path) != 0 || !otherCase.empty();
    if (!exportFile())
        return false;
    for (const Path_c& old : otherCase)
        if (!Tool::Disk::isSameFile(old, path))
            Tool::Disk::deleteFile(old);
    const Kel::String_c name = leafName(path);
    if (replaces) {
        library.invalidateSlots();
        Engine::postRemoval(name);
        // Taken in now, so that the removal meets the old record, not the
        // one added below.
        library.updateInputData();
    }
    item.clear();
    fill(item);
    item.name = name;
    item.path = Path_c(path.getLeaf().c_str());
    library.addInputItem(item, false);
    // Listed in this run, the file may yet be past what the next start's
    // scan lists: the user learns it now, not by its absence then.
    if (Tool::Disk::isSameFile(path.getParent(), kind.folder) &&
        Search::ContentScan_c::leftOutAtNextStart(kind.kind, kind.folder, item.path))
        OsLib_c::tellUser(Search::ScanReport_c::Title,
                          Search::ContentScan_c::leftOutSaveMessage(kind.kind, kind.folder, item.path).c_str());
    return true;
}

} // namespace

void VandrelEditor_c::savePad(int pad, const Path_c& path) {
    if (!engine || pad < 0 || pad >= PadSlots)
        return;
    const SaveKind_t kind{Search::ContentScan_c::Pads, PadOverwrite, engine->getPadFolder()};
    saveWhenAllowed(*engine, kind, path, [this, pad, path, kind] {
        Search::LibrarianPadItem_c item;
        const bool saved = saveIntoLibrary(
            padEngine, kind, path,
            [&] {
                engine->updatePadAttributes(pad);
                return engine->exportPad(pad, path, true, false, false);
            },
            [&](Search::LibrarianPadItem_c& record) { Search::ContentScan_c::readPadRecord(*engine, pad, record); },
            item);
        if (!saved)
            return;
        padDescriptionHelper.addValueString(item.description);
        padUser1Helper.addValueString(item.user1);
        if (padEngine.getSlot(unsigned(pad)).criteria.isPatternEmpty() && isWindowOpen() && padList.view)
            padList.view->setData(pad, padEngine.performSearch(unsigned(pad)), false);
    });
}

void VandrelEditor_c::saveLoop(int loop, const Path_c& path) {
    if (!engine || loop < 0 || loop >= LoopSlots)
        return;
    const SaveKind_t kind{Search::ContentScan_c::Loops, LoopOverwrite, engine->getLoopFolder()};
    saveWhenAllowed(*engine, kind, path, [this, loop, path, kind] {
        Search::LibrarianLoopItem_c item;
        const bool saved = saveIntoLibrary(
            loopEngine, kind, path,
            [&] {
                engine->updateLoopAttributes(loop);
                return engine->exportLoop(loop, path, true, false);
            },
            [&](Search::LibrarianLoopItem_c& record) { Search::ContentScan_c::readLoopRecord(*engine, loop, record); },
            item);
        if (!saved)
            return;
        loopDescriptionHelper.addValueString(item.description);
        loopUser1Helper.addValueString(item.user1);
        if (loopEngine.getSlot(unsigned(loop)).criteria.isPatternEmpty())
            updateLoopLibrarian(loop, false);
    });
}

void VandrelEditor_c::saveKit(const Path_c& path) {
    if (!engine)
        return;
    const SaveKind_t kind{Search::ContentScan_c::Kits, KitOverwrite, engine->getKitFolder()};
    saveWhenAllowed(*engine, kind, path, [this, path, kind] {
        Search::LibrarianKitItem_c item;
        const bool saved = saveIntoLibrary(
            kitEngine, kind, path, [&] { return engine->exportKit(path, true, false); },
            [&](Search::LibrarianKitItem_c& record) { Search::ContentScan_c::readKitRecord(*engine, record); },
            item);
        if (!saved)
            return;
        kitStyleHelper.addValueString(item.style);
        kitUser1Helper.addValueString(item.user1);
        if (kitEngine.getSlot(0).criteria.isPatternEmpty() && isWindowOpen() && kitList.view)
            kitList.view->setData(0, kitEngine.performSearch(0), false);
    });
}

// ---------------------------------------------------------------- open

void VandrelEditor_c::showFirstSearches() {
    if (!engine)
        return;
    for (int k = 0; k < Search::ContentScan_c::Kinds; ++k)
        refreshLibrary(static_cast<Search::ContentScan_c::Kind_t>(k));
    if (kitList.view)
        kitList.view->setData(0, kitEngine.performSearch(0), false);
    if (midiList.view)
        midiList.view->setData(0, midiEngine.performSearch(0), false);
    const int edited = engine->getEditIns();
    if (edited >= Vandrel_c::FirstSlice && edited < Vandrel_c::Instruments) {
        updateLoopLibrarian((edited - Vandrel_c::FirstSlice) / Vandrel_c::SlicesPerLoop,
                            engine->getEngineSet().getParaVal(0, VandrelGlo_c::pSampleBrowser) != 0);
    } else if (edited >= 0 && edited < Vandrel_c::FirstSlice && padList.view) {
        padList.view->setData(edited, padEngine.performSearch(unsigned(edited)), false);
    }
}
