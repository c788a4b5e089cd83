// The product editor's librarian pages: the pad, loop, kit and groove pages
// with their result lists, the search fields carried between the engine's
// parameters and the search criteria, the searches, and the loads and
// saves that keep the library and the search fields in step.
#include "editor/VandrelEditor_c.h"

#include "base/OsLib_c.h"
#include "editor/CMenuSimple.h"
#include "editor/CTriggerPad.h"
#include "editor/PerformanceSet_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "engine/Vandrel_c.h"
#include "engine/VandrelCmdCodes.h"
#include "library/ContentScan.h"

#include <climits>
#include <cmath>
#include <cstdio>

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

template <class Condition>
Condition conditionOf(Part_c& part, int set, int parameter) {
    return static_cast<Condition>(part.getParaVal(set, parameter));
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
    auto* menu = new CMenuSimple(CRect(x, y, x + HelperWidth, y + HelperHeight), helper, 0, synth, fontColour, true,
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

void VandrelEditor_c::detachLibrarians() {
    detach(padList);
    detach(midiList);
    detach(kitList);
    detach(loopList);
    detach(perfSetList);
    detach(padFolderList);
    detach(padSampleList);
    detach(loopFolderList);
    detach(loopSampleList);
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

Search::LibrarianPadCriteria_c VandrelEditor_c::fetchPadSearchData(int pad) {
    Search::LibrarianPadCriteria_c criteria;
    if (!engine)
        return criteria;
    using P = VandrelGloIns_c;
    P& set = engine->getInsSet();
    Search::LibrarianPadItem_c pattern;
    pattern.name = textOf(set, pad, P::pSName);
    pattern.description = textOf(set, pad, P::pSDescription);
    pattern.user1 = textOf(set, pad, P::searchUser(0));
    pattern.user2 = textOf(set, pad, P::searchUser(1));
    pattern.user3 = textOf(set, pad, P::searchUser(2));
    pattern.user4 = textOf(set, pad, P::searchUser(3));
    pattern.soundLength = readFloatField(textOf(set, pad, P::pSSoundLength));
    pattern.sampleRate = readIntField(textOf(set, pad, P::pSSampleRate));
    pattern.bitDepth = readIntField(textOf(set, pad, P::pSBitDepth));
    pattern.rating = set.getParaVal(pad, P::pSRating);
    pattern.type = set.getParaVal(pad, P::pSType);
    pattern.generator = set.getParaVal(pad, P::pSGenerator);
    pattern.channels = set.getParaVal(pad, P::pSChannels);
    criteria.setPattern(pattern);
    using S = Search::StringCondition;
    using N = Search::NumberComparison;
    criteria.nameCondition = conditionOf<S>(set, pad, P::pNameCriteria);
    criteria.user1Condition = conditionOf<S>(set, pad, P::userCriteria(0));
    criteria.user2Condition = conditionOf<S>(set, pad, P::userCriteria(1));
    criteria.user3Condition = conditionOf<S>(set, pad, P::userCriteria(2));
    criteria.user4Condition = conditionOf<S>(set, pad, P::userCriteria(3));
    criteria.descriptionCondition = conditionOf<S>(set, pad, P::pSoundDescCriteria);
    criteria.soundLengthComparison = conditionOf<N>(set, pad, P::pSoundLengthCriteria);
    criteria.sampleRateComparison = conditionOf<N>(set, pad, P::pSampleRateCriteria);
    criteria.bitDepthComparison = conditionOf<N>(set, pad, P::pBitDepthCriteria);
    criteria.channelsComparison = conditionOf<N>(set, pad, P::pChannelsCriteria);
    criteria.ratingComparison = conditionOf<N>(set, pad, P::pRatingCriteria);
    criteria.matchAll = set.getParaVal(pad, P::pCriteriaMode) != 0;
    return criteria;
}

void VandrelEditor_c::setPadSearchData(int pad, const Search::LibrarianPadCriteria_c& criteria) {
    if (!engine)
        return;
    using P = VandrelGloIns_c;
    P& set = engine->getInsSet();
    const Search::LibrarianPadItem_c& pattern = criteria.getPattern();
    set.setParaString(pad, P::pSName, pattern.name);
    set.setParaString(pad, P::pSDescription, pattern.description);
    set.setParaString(pad, P::searchUser(0), pattern.user1);
    set.setParaString(pad, P::searchUser(1), pattern.user2);
    set.setParaString(pad, P::searchUser(2), pattern.user3);
    set.setParaString(pad, P::searchUser(3), pattern.user4);
    set.setParaString(pad, P::pSSoundLength, floatText(pattern.soundLength));
    set.setParaString(pad, P::pSSampleRate, intText(pattern.sampleRate));
    set.setParaString(pad, P::pSBitDepth, intText(pattern.bitDepth));
    set.setParaVal(pad, P::pSRating, pattern.rating);
    set.setParaVal(pad, P::pSType, pattern.type);
    set.setParaVal(pad, P::pSGenerator, pattern.generator);
    set.setParaVal(pad, P::pSChannels, pattern.channels);
    set.setParaVal(pad, P::pNameCriteria, criteria.nameCondition);
    set.setParaVal(pad, P::userCriteria(0), criteria.user1Condition);
    set.setParaVal(pad, P::userCriteria(1), criteria.user2Condition);
    set.setParaVal(pad, P::userCriteria(2), criteria.user3Condition);
    set.setParaVal(pad, P::userCriteria(3), criteria.user4Condition);
    set.setParaVal(pad, P::pSoundDescCriteria, criteria.descriptionCondition);
    set.setParaVal(pad, P::pSoundLengthCriteria, criteria.soundLengthComparison);
    set.setParaVal(pad, P::pSampleRateCriteria, criteria.sampleRateComparison);
    set.setParaVal(pad, P::pBitDepthCriteria, criteria.bitDepthComparison);
    set.setParaVal(pad, P::pChannelsCriteria, criteria.channelsComparison);
    set.setParaVal(pad, P::pRatingCriteria, criteria.ratingComparison);
    set.setParaVal(pad, P::pCriteriaMode, criteria.matchAll ? 1 : 0);
}

Search::LibrarianLoopCriteria_c VandrelEditor_c::fetchLoopSearchData(int loop) {
    Search::LibrarianLoopCriteria_c criteria;
    if (!engine)
        return criteria;
    using W = WaveSlicer_c;
    W& slicer = engine->getSlicer(loop);
    constexpr int set = 0;
    Search::LibrarianLoopItem_c pattern;
    pattern.name = textOf(slicer, set, W::pSName);
    pattern.description = textOf(slicer, set, W::pSLoopDescription);
    pattern.user1 = textOf(slicer, set, W::pSUser1);
    pattern.user2 = textOf(slicer, set, W::pSUser1 + 1);
    pattern.user3 = textOf(slicer, set, W::pSUser1 + 2);
    pattern.user4 = textOf(slicer, set, W::pSUser1 + 3);
    pattern.bars = readIntField(textOf(slicer, set, W::pSLength));
    pattern.tempo = readFloatField(textOf(slicer, set, W::pSTempo));
    pattern.slices = readIntField(textOf(slicer, set, W::pSSlices));
    pattern.sampleRate = readIntField(textOf(slicer, set, W::pSSampleRate));
    pattern.bitDepth = readIntField(textOf(slicer, set, W::pSBitDepth));
    pattern.channels = slicer.getParaVal(set, W::pSChannels);
    pattern.rating = slicer.getParaVal(set, W::pSRating);
    criteria.setPattern(pattern);
    using S = Search::StringCondition;
    using N = Search::NumberComparison;
    criteria.nameCondition = conditionOf<S>(slicer, set, W::pLoopNameCriteria);
    criteria.descriptionCondition = conditionOf<S>(slicer, set, W::pLoopDescCriteria);
    criteria.barsComparison = conditionOf<N>(slicer, set, W::pBarsCriteria);
    criteria.slicesComparison = conditionOf<N>(slicer, set, W::pSlicesCriteria);
    criteria.tempoComparison = conditionOf<N>(slicer, set, W::pTempoCriteria);
    criteria.sampleRateComparison = conditionOf<N>(slicer, set, W::pSampleRateCriteria);
    criteria.bitDepthComparison = conditionOf<N>(slicer, set, W::pBitDepthCriteria);
    criteria.channelsComparison = conditionOf<N>(slicer, set, W::pChannelsCriteria);
    criteria.ratingComparison = conditionOf<N>(slicer, set, W::pRatingCriteria);
    criteria.user1Condition = conditionOf<S>(slicer, set, W::pUser1Criteria);
    criteria.user2Condition = conditionOf<S>(slicer, set, W::pUser1Criteria + 1);
    criteria.user3Condition = conditionOf<S>(slicer, set, W::pUser1Criteria + 2);
    criteria.user4Condition = conditionOf<S>(slicer, set, W::pUser1Criteria + 3);
    criteria.matchAll = slicer.getParaVal(set, W::pCriteriaMode) != 0;
    return criteria;
}

void VandrelEditor_c::setLoopSearchData(int loop, const Search::LibrarianLoopCriteria_c& criteria) {
    if (!engine)
        return;
    using W = WaveSlicer_c;
    W& slicer = engine->getSlicer(loop);
    constexpr int set = 0;
    const Search::LibrarianLoopItem_c& pattern = criteria.getPattern();
    slicer.setParaString(set, W::pSName, pattern.name);
    slicer.setParaString(set, W::pSLoopDescription, pattern.description);
    slicer.setParaString(set, W::pSUser1, pattern.user1);
    slicer.setParaString(set, W::pSUser1 + 1, pattern.user2);
    slicer.setParaString(set, W::pSUser1 + 2, pattern.user3);
    slicer.setParaString(set, W::pSUser1 + 3, pattern.user4);
    slicer.setParaString(set, W::pSLength, intText(pattern.bars));
    // The tempo field shows whole beats per minute.
    slicer.setParaString(set, W::pSTempo, pattern.tempo < 0.0f ? Kel::String_c() : intText(cutToInt(pattern.tempo)));
    slicer.setParaString(set, W::pSSlices, intText(pattern.slices));
    slicer.setParaString(set, W::pSSampleRate, intText(pattern.sampleRate));
    slicer.setParaString(set, W::pSBitDepth, intText(pattern.bitDepth));
    slicer.setParaVal(set, W::pSChannels, pattern.channels);
    slicer.setParaVal(set, W::pSRating, pattern.rating);
    slicer.setParaVal(set, W::pLoopNameCriteria, criteria.nameCondition);
    slicer.setParaVal(set, W::pLoopDescCriteria, criteria.descriptionCondition);
    slicer.setParaVal(set, W::pBarsCriteria, criteria.barsComparison);
    slicer.setParaVal(set, W::pSlicesCriteria, criteria.slicesComparison);
    slicer.setParaVal(set, W::pTempoCriteria, criteria.tempoComparison);
    slicer.setParaVal(set, W::pSampleRateCriteria, criteria.sampleRateComparison);
    slicer.setParaVal(set, W::pBitDepthCriteria, criteria.bitDepthComparison);
    slicer.setParaVal(set, W::pChannelsCriteria, criteria.channelsComparison);
    slicer.setParaVal(set, W::pRatingCriteria, criteria.ratingComparison);
    slicer.setParaVal(set, W::pUser1Criteria, criteria.user1Condition);
    slicer.setParaVal(set, W::pUser1Criteria + 1, criteria.user2Condition);
    slicer.setParaVal(set, W::pUser1Criteria + 2, criteria.user3Condition);
    slicer.setParaVal(set, W::pUser1Criteria + 3, criteria.user4Condition);
    slicer.setParaVal(set, W::pCriteriaMode, criteria.matchAll ? 1 : 0);
}

Search::LibrarianKitCriteria_c VandrelEditor_c::fetchKitSearchData() {
    Search::LibrarianKitCriteria_c criteria;
    if (!engine)
        return criteria;
    using K = KitGlo_c;
    K& kit = engine->getKitSet();
    constexpr int set = 0;
    Search::LibrarianKitItem_c pattern;
    pattern.name = textOf(kit, set, K::pSName);
    pattern.type = kit.getParaVal(set, K::pSType);
    pattern.multisampled = kit.getParaVal(set, K::pSMultisampled);
    pattern.rating = kit.getParaVal(set, K::pSRating);
    pattern.style = textOf(kit, set, K::pSStyle);
    pattern.user1 = textOf(kit, set, K::searchUser(0));
    pattern.user2 = textOf(kit, set, K::searchUser(1));
    pattern.user3 = textOf(kit, set, K::searchUser(2));
    pattern.user4 = textOf(kit, set, K::searchUser(3));
    criteria.setPattern(pattern);
    using S = Search::StringCondition;
    criteria.nameCondition = conditionOf<S>(kit, set, K::pNameCriteria);
    criteria.ratingComparison = conditionOf<Search::NumberComparison>(kit, set, K::pRatingCriteria);
    criteria.styleCondition = conditionOf<S>(kit, set, K::pStyleCriteria);
    criteria.user1Condition = conditionOf<S>(kit, set, K::userCriteria(0));
    criteria.user2Condition = conditionOf<S>(kit, set, K::userCriteria(1));
    criteria.user3Condition = conditionOf<S>(kit, set, K::userCriteria(2));
    criteria.user4Condition = conditionOf<S>(kit, set, K::userCriteria(3));
    criteria.matchAll = kit.getParaVal(set, K::pCriteriaMode) != 0;
    return criteria;
}

void VandrelEditor_c::setKitSearchData(const Search::LibrarianKitCriteria_c& criteria) {
    if (!engine)
        return;
    using K = KitGlo_c;
    K& kit = engine->getKitSet();
    constexpr int set = 0;
    const Search::LibrarianKitItem_c& pattern = criteria.getPattern();
    kit.setParaString(set, K::pSName, pattern.name);
    kit.setParaVal(set, K::pSType, pattern.type);
    kit.setParaVal(set, K::pSMultisampled, pattern.multisampled);
    kit.setParaVal(set, K::pSRating, pattern.rating);
    kit.setParaString(set, K::pSStyle, pattern.style);
    kit.setParaString(set, K::searchUser(0), pattern.user1);
    kit.setParaString(set, K::searchUser(1), pattern.user2);
    kit.setParaString(set, K::searchUser(2), pattern.user3);
    kit.setParaString(set, K::searchUser(3), pattern.user4);
    kit.setParaVal(set, K::pNameCriteria, criteria.nameCondition);
    kit.setParaVal(set, K::pRatingCriteria, criteria.ratingComparison);
    kit.setParaVal(set, K::pStyleCriteria, criteria.styleCondition);
    kit.setParaVal(set, K::userCriteria(0), criteria.user1Condition);
    kit.setParaVal(set, K::userCriteria(1), criteria.user2Condition);
    kit.setParaVal(set, K::userCriteria(2), criteria.user3Condition);
    kit.setParaVal(set, K::userCriteria(3), criteria.user4Condition);
    kit.setParaVal(set, K::pCriteriaMode, criteria.matchAll ? 1 : 0);
}

Search::LibrarianMidiCriteria_c VandrelEditor_c::fetchMidiSearchData() {
    Search::LibrarianMidiCriteria_c criteria;
    if (!engine)
        return criteria;
    using M = MIDIPlayer_c;
    M& player = engine->getGroovePlayer();
    constexpr int set = 0;
    Search::LibrarianMidiItem_c pattern;
    pattern.name = textOf(player, set, M::pSName);
    pattern.tempo = readIntField(textOf(player, set, M::pSTempo));
    pattern.style = player.getParaVal(set, M::pSStyle);
    criteria.setPattern(pattern);
    criteria.nameCondition = conditionOf<Search::StringCondition>(player, set, M::pNameCriteria);
    criteria.tempoComparison = conditionOf<Search::NumberComparison>(player, set, M::pTempoCriteria);
    criteria.matchAll = player.getParaVal(set, M::pCriteriaMode) != 0;
    return criteria;
}

void VandrelEditor_c::setMidiSearchData(const Search::LibrarianMidiCriteria_c& criteria) {
    if (!engine)
        return;
    using M = MIDIPlayer_c;
    M& player = engine->getGroovePlayer();
    constexpr int set = 0;
    const Search::LibrarianMidiItem_c& pattern = criteria.getPattern();
    player.setParaString(set, M::pSName, pattern.name);
    player.setParaString(set, M::pSTempo, intText(pattern.tempo));
    player.setParaVal(set, M::pSStyle, pattern.style);
    player.setParaVal(set, M::pNameCriteria, criteria.nameCondition);
    player.setParaVal(set, M::pTempoCriteria, criteria.tempoComparison);
    player.setParaVal(set, M::pCriteriaMode, criteria.matchAll ? 1 : 0);
}

// ---------------------------------------------------------------- searches

void VandrelEditor_c::performPadSearch(int pad, bool reset) {
    if (!padList.view || pad < 0 || pad >= PadSlots)
        return;
    if (reset)
        padList.view->deSelectAll();
    padEngine.setSearchCriteria(unsigned(pad), fetchPadSearchData(pad));
    padList.view->setData(pad, padEngine.performSearch(unsigned(pad)), reset);
}

void VandrelEditor_c::performLoopSearch(int loop, bool reset) {
    if (!loopList.view || loop < 0 || loop >= LoopSlots)
        return;
    if (reset)
        loopList.view->deSelectAll();
    loopEngine.setSearchCriteria(unsigned(loop), fetchLoopSearchData(loop));
    loopList.view->setData(loop, loopEngine.performSearch(unsigned(loop)), reset);
}

void VandrelEditor_c::performKitSearch() {
    if (!kitList.view)
        return;
    kitList.view->deSelectAll();
    kitEngine.setSearchCriteria(0, fetchKitSearchData());
    kitList.view->setData(0, kitEngine.performSearch(0), true);
}

void VandrelEditor_c::performMidiSearch() {
    if (!midiList.view)
        return;
    midiList.view->deSelectAll();
    midiEngine.setSearchCriteria(0, fetchMidiSearchData());
    midiList.view->setData(0, midiEngine.performSearch(0), true);
}

void VandrelEditor_c::resetPadSearch(int pad) {
    if (!padList.view || pad < 0 || pad >= PadSlots)
        return;
    padList.view->deSelectAll();
    const Search::LibrarianPadCriteria_c fresh;
    setPadSearchData(pad, fresh);
    padEngine.setSearchCriteria(unsigned(pad), fresh);
    padList.view->setData(pad, padEngine.performSearch(unsigned(pad)), true);
}

void VandrelEditor_c::resetLoopSearch(int loop) {
    if (!loopList.view || loop < 0 || loop >= LoopSlots)
        return;
    loopList.view->deSelectAll();
    const Search::LibrarianLoopCriteria_c fresh;
    setLoopSearchData(loop, fresh);
    loopEngine.setSearchCriteria(unsigned(loop), fresh);
    loopList.view->setData(loop, loopEngine.performSearch(unsigned(loop)), true);
}

void VandrelEditor_c::resetKitSearch() {
    if (!kitList.view)
        return;
    kitList.view->deSelectAll();
    const Search::LibrarianKitCriteria_c fresh;
    setKitSearchData(fresh);
    kitEngine.setSearchCriteria(0, fresh);
    kitList.view->setData(0, kitEngine.performSearch(0), true);
}

void VandrelEditor_c::resetMidiSearch() {
    if (!midiList.view)
        return;
    midiList.view->deSelectAll();
    const Search::LibrarianMidiCriteria_c fresh;
    setMidiSearchData(fresh);
    midiEngine.setSearchCriteria(0, fresh);
    midiList.view->setData(0, midiEngine.performSearch(0), true);
}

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
    // The slot as it stands: its result is a shared list that additions
    // since its search do not move.
    const auto results = kitEngine.getSlot(0).results;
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

// What a save of one kind needs beside its export and its record.
struct SaveKind_t {
    Search::ContentScan_c::Kind_t kind;
    const char* question;
    const Path_c& folder;
};

// The steps every save shares, around the kind's export (answering whether
// the file was written) and its record (filled from the engine). The
// library changes only after the export wrote the file: the old record's
// removal first, then the new record, named after the file written as the
// scan names it.
template <class Engine, class Item, class Export, class Fill>
bool saveIntoLibrary(Engine& library, const SaveKind_t& kind, const Path_c& path, Export&& exportFile,
                     Fill&& fill, Item& item) {
    if (!Search::ContentScan_c::canSave(kind.kind)) {
        OsLib_c::tellUser(Search::ScanReport_c::Title,
                          Search::ContentScan_c::folderMessage(Search::ContentScan_c::KindWord[kind.kind],
                                                               kind.folder)
                              .c_str());
        return false;
    }
    // A file whose status cannot be read counts as there.
    const bool replaces = Tool::Disk::exists(path) != 0;
    if (replaces && !OsLib_c::askUser(WarningTitle, kind.question))
        return false;
    if (!exportFile())
        return false;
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
    return true;
}

} // namespace

void VandrelEditor_c::savePad(int pad, const Path_c& path) {
    if (!engine || pad < 0 || pad >= PadSlots)
        return;
    Search::LibrarianPadItem_c item;
    const bool saved = saveIntoLibrary(
        padEngine, SaveKind_t{Search::ContentScan_c::Pads, PadOverwrite, engine->getPadFolder()}, path,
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
}

void VandrelEditor_c::saveLoop(int loop, const Path_c& path) {
    if (!engine || loop < 0 || loop >= LoopSlots)
        return;
    Search::LibrarianLoopItem_c item;
    const bool saved = saveIntoLibrary(
        loopEngine, SaveKind_t{Search::ContentScan_c::Loops, LoopOverwrite, engine->getLoopFolder()}, path,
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
}

void VandrelEditor_c::saveKit(const Path_c& path) {
    if (!engine)
        return;
    Search::LibrarianKitItem_c item;
    const bool saved = saveIntoLibrary(
        kitEngine, SaveKind_t{Search::ContentScan_c::Kits, KitOverwrite, engine->getKitFolder()}, path,
        [&] { return engine->exportKit(path, true, false); },
        [&](Search::LibrarianKitItem_c& record) { Search::ContentScan_c::readKitRecord(*engine, record); },
        item);
    if (!saved)
        return;
    kitStyleHelper.addValueString(item.style);
    kitUser1Helper.addValueString(item.user1);
    if (kitEngine.getSlot(0).criteria.isPatternEmpty() && isWindowOpen() && kitList.view)
        kitList.view->setData(0, kitEngine.performSearch(0), false);
}

// ---------------------------------------------------------------- open

void VandrelEditor_c::showFirstSearches() {
    if (!engine)
        return;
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
