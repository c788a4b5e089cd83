// The product editor's performance-set page: the list of the engine's 128
// kits with its buttons, and the edits of the set that the engine's
// commands ask for. The set is the engine's; the list shows a copy that is
// renewed after every change.
#include "editor/VandrelEditor_c.h"

#include "editor/PerformanceSet_c.h"
#include "engine/Vandrel_c.h"
#include "engine/VandrelCmdCodes.h"

#include <algorithm>
#include <iterator>

using Tool::Disk::Path_c;

namespace {

// The list's place on its page, and its tag (that of every list view).
constexpr int ListX = 54, ListY = 78, ListWidth = 352, ListHeight = 494;
// Row pictures and the markers of a row drag.
constexpr int RowBack = 70, RowSelectedBack = 71, UpMarker = 68, DownMarker = 69;
// The buttons send to the edited instrument, with value 0.
constexpr int EditedInstrument = -1, ButtonValue = 0;
constexpr int ButtonWidth = 39, ButtonHeight = 15;
// The row of the load, save and close buttons: wholly above the list, so a
// press on any part of them reaches them and none lands in the list.
constexpr int ButtonRowY = 60;
static_assert(ButtonRowY + ButtonHeight < ListY);

struct PerfButton {
    int index, command, x, y;
};
constexpr PerfButton PerfSetButtons[] = {
    {5533, VandrelCmd::LoadPerfSet, 264, ButtonRowY},       {5534, VandrelCmd::SavePerfSet, 305, ButtonRowY},
    {5535, VandrelCmd::TogglePerfSetView, 370, ButtonRowY}, {5536, VandrelCmd::AddKitToPerfSet, 11, 266},
    {5537, VandrelCmd::AddKitsToPerfSet, 11, 282},  {5538, VandrelCmd::ReplacePerfSet, 11, 298},
    {5539, VandrelCmd::ClearPerfSetEntry, 11, 330}, {5540, VandrelCmd::ClearPerfSet, 11, 346},
};

} // namespace

void VandrelEditor_c::createPerformanceSetup(CModulFrameKx* frame) {
    if (!frame || !engine)
        return;
    if (!perfSetList.view) {
        auto* list = new GUI::PerformanceSet_c(ListX, ListY, ListWidth, ListHeight, this->frame, nullptr, this,
                                               ListViewTag);
        list->disableMultiSelect();
        list->setBitmaps(picture(RowBack), picture(RowSelectedBack));
        list->setInserterBitmaps(picture(UpMarker), picture(DownMarker));
        list->setScrollBarColor(ScrollBarColour);
        list->setKitsList(engine->getPerfSet(), true);
        perfSetList.view = list;
    }
    if (auto* holder = dynamic_cast<VSTGUI::CViewContainer*>(perfSetList.view->getParentView()))
        holder->removeView(perfSetList.view, false);
    perfSetList.frame = frame;
    frame->addView(perfSetList.view);
    refreshPerfSetView();
    for (const PerfButton& b : PerfSetButtons)
        createTouchControl(frame, b.index, b.command, EditedInstrument, ButtonValue, b.x, b.y, ButtonWidth,
                           ButtonHeight, false, nullptr, 0);
}

void VandrelEditor_c::refreshPerfSetView() {
    if (!perfSetList.view || !engine)
        return;
    const bool shown = engine->getEngineSet().getParaVal(0, VandrelGlo_c::pPerfSetViewState) != 0;
    if (shown)
        perfSetList.view->setKitsList(engine->getPerfSet(), false);
    perfSetList.view->setShown(shown);
}

void VandrelEditor_c::updatePerfSet() { refreshPerfSetView(); }

void VandrelEditor_c::clearPerfSet() {
    // A command queued before the window closed finds no list.
    if (!perfSetList.view || !engine)
        return;
    const int s = perfSetList.view->getLastSelected();
    if (s < 0)
        return;
    engine->getPerfSet().setEntry(s, Path_c());
    refreshPerfSetView();
    perfSetList.view->advancePosition(1);
}

void VandrelEditor_c::clearPerfSetAll() {
    if (!engine)
        return;
    engine->getPerfSet().clear();
    if (perfSetList.view)
        perfSetList.view->setKitsList(engine->getPerfSet(), true);
}

void VandrelEditor_c::addMultipleToPerfSet() {
    if (!perfSetList.view || !kitList.view || !engine)
        return;
    const auto& kits = kitList.view->shownResults();
    const int n = int(std::min<size_t>(kits.size(), GUI::PerfSet::Entries));
    if (n < 1)
        return;
    const int selected = perfSetList.view->getLastSelected();
    const int start = selected < 1 ? 0 : selected;
    const int count = std::min(n, GUI::PerfSet::Entries - start);
    for (int i = 0; i < count; ++i)
        engine->getPerfSet().setEntry(start + i, Path_c(kits[size_t(i)]->name));
    refreshPerfSetView();
    perfSetList.view->advancePosition(count);
}

void VandrelEditor_c::addSingleToPerfSet(bool advance) {
    if (!perfSetList.view || !kitList.view || !engine)
        return;
    const int entry = perfSetList.view->getLastSelected();
    const int kit = kitList.view->getLastSelected();
    const auto& kits = kitList.view->shownResults();
    // The kit row must show a kit of the result, the entry be one of the set.
    if (entry < 0 || entry >= GUI::PerfSet::Entries || kit < 0 || size_t(kit) >= kits.size())
        return;
    if (!engine->getPerfSet().setEntry(entry, Path_c(kits[size_t(kit)]->name)))
        return;
    refreshPerfSetView();
    if (advance)
        perfSetList.view->advancePosition(1);
}
