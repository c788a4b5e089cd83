// The setup page: the machine-wide switches, the start-up kit, the pad
// arranger with its map selector, the velocity curve, the version text, the
// external sample editor with its label (which outlives the window), the
// MIDI channels of kit and loops, the list of user sample folders (made at
// every build, deleted at every close) and the button that adds a folder.
#include "editor/VandrelEditor_c.h"

#include "editor/CPadArranger.h"
#include "editor/SampleBrowserSetup_c.h"
#include "editor/VandrelFrames.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/Vandrel_c.h"
#include "engine/VandrelIds.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CTextLabel.h"

using namespace VSTGUI;
namespace F = VandrelFrame;

namespace {

enum Picture : int { Switch = 25, NoteDisplaySwitch = 27, Arranger = 31, MapSelector = 32, CurveHandle = 30 };

enum SetupIndex : int {
    StartupKitName = 5410, StartupKitChooser = 5411, PanLaw = 5039, PadVelocity = 5038, NoteDisplayType = 5036,
    Map35To84 = 5037, VelocityCurve = 5035, ExternalEditorButton = 5515, KitMidiChannel = 5513,
    AddSampleFolder = 5516
};
constexpr int SwitchX = 120, FirstSwitchY = 279, SwitchStep = 18;

// The start-up kit's file panel.
constexpr const char* StartupKitTitle = "Set Startup Kit";
constexpr const char* StartupKitType = "QD V format";
constexpr const char* StartupKitPattern = "*.QD_V_Kit";
constexpr const char* StartupKitKey = "QDVDefKit";
constexpr int OpenFileMode = 0;

// The pad arranger's 48 cells; the five map choices ("Active Map" -1..3).
constexpr int ArrangerCells = 48, MapChoices = 5;
constexpr CPoint ArrangerPlace{62, 58}, MapSelectorPlace{170, 12};

// The label of the external sample editor.
constexpr CRect ExternalEditorLabelRect(280, 321, 449, 333);

// The loops' MIDI channels: loops 0..2 in the left column, 3..5 in the right.
constexpr int LoopChannelsPerColumn = 3, LoopChannelX[] = {262, 422}, LoopChannelY0 = 197, LoopChannelStep = 22;
constexpr int ChannelWidth = 38, ChannelHeight = 18, LoopMidiChannel = 6;  // offset in a loop's row of nine
constexpr int ButtonValue = 1, EditedInstrument = -1;

// The list of user sample folders: its place and its pictures (row, second
// row, remove icon).
constexpr CRect FolderListRect = CRect::at(CPoint(10, 400), 459, 143);
enum FolderListPicture : int { FolderRow = 70, FolderRemove = 127 };

} // namespace

void VandrelEditor_c::createSetup(CModulFrameKx* frame) {
    if (!frame)
        return;
    // The machine-wide switches as the preferences hold them when the page
    // is shown.
    if (synth)
        synth->followMachineSettings();
    createFilename(frame, StartupKitName, 335, 281, 102, 12, fontColour);
    createFileControl(frame, StartupKitChooser, StartupKitTitle, StartupKitType,
                      Tool::Disk::Extension_c(StartupKitPattern), StartupKitKey, OpenFileMode, 445, 281, 12, 12);
    int y = FirstSwitchY;
    for (int index : {int(PanLaw), int(PadVelocity), KnobModeIndex}) {
        createOnOff(frame, index, SwitchX, y, picture(Switch), false);
        y += SwitchStep;
    }
    createOnOff(frame, NoteDisplayType, SwitchX, y, picture(NoteDisplaySwitch), false);
    createOnOff(frame, Map35To84, SwitchX, y + SwitchStep, picture(Switch), false);
    createPadSetup(frame);
    createSlider(VelocityCurve, 274, 344, 191, 12, 278, 349, 185, 2, frame->getBackground(), picture(CurveHandle),
                 frame);
    createCharDisp(frame, VandrelId::VersionString, 580, 524, 188, 12, fontColour, kNormalFace, kLeftText, false,
                   true);
    setMouseEnabled(VandrelId::VersionString, false);
    createTouchControl(frame, ExternalEditorButton, VandrelCmd::ChooseExternalEditor, EditedInstrument, ButtonValue,
                       451, 321, 11, 10, false, nullptr, 0);
    // Made once; each build shows it again, each close only takes it out.
    if (!externalEditorLabel) {
        externalEditorLabel = new CTextLabel(ExternalEditorLabelRect, "", nullptr, CParamDisplay::kNoDrawStyle);
        externalEditorLabel->setHoriAlign(kLeftText);
        externalEditorLabel->setFont(kNormalFontSmall);
        externalEditorLabel->setFontColor(LabelColour);
        updateExternalEditor();
    }
    frame->addView(externalEditorLabel);
    createVarDisplay(frame, KitMidiChannel, 102, 219, ChannelWidth, ChannelHeight, fontColour);
    for (int l = 0; l < F::Loops; ++l)
        createVarDisplay(frame, VandrelId::LoopRows + VandrelId::LoopRowIds * l + LoopMidiChannel,
                         LoopChannelX[l / LoopChannelsPerColumn],
                         LoopChannelY0 + LoopChannelStep * (l % LoopChannelsPerColumn), ChannelWidth, ChannelHeight,
                         fontColour);
    createSampleFolderList(frame);
    createTouchControl(frame, AddSampleFolder, VandrelCmd::AddSamplePath, EditedInstrument, ButtonValue, 17, 384, 36,
                       11, false, nullptr, 0);
}

void VandrelEditor_c::createSampleFolderList(CModulFrameKx* frame) {
    // The folders as the file holds them when the page is shown.
    followSampleFolders();
    if (!folderSetupList) {
        folderSetupList =
            new GUI::SampleBrowserSetup_c(int(FolderListRect.left), int(FolderListRect.top),
                                          int(FolderListRect.width()), int(FolderListRect.height()), getFrame(),
                                          nullptr, this, ListViewTag);
        folderSetupList->setBitmaps(picture(FolderRow), picture(FolderRow), picture(FolderRemove));
        folderSetupList->setScrollBarColor(ScrollBarColour);
        if (engine)
            folderSetupList->setSamplePaths(engine->getUserSampleFolders());
    }
    frame->addView(folderSetupList);
}

void VandrelEditor_c::removeSampleFolderList() {
    // Forgotten first: an edit the removal commits reaches the engine, and
    // the engine's answer no longer reaches a list on its way out.
    GUI::SampleBrowserSetup_c* list = folderSetupList;
    folderSetupList = nullptr;
    if (!list)
        return;
    if (auto* holder = dynamic_cast<CViewContainer*>(list->getParentView()))
        holder->removeView(list, true);
    else
        list->forget();
}

void VandrelEditor_c::createPadSetup(CModulFrameKx* frame) {
    if (!frame || !synth)
        return;
    if (CBitmap* grid = picture(Arranger); grid && grid->isLoaded()) {
        auto* arranger = new CPadArranger(CRect::at(ArrangerPlace, grid->getWidth(), grid->getHeight()), this,
                                          clampIndex(VandrelId::PadMapTrigger), VandrelId::ActiveMap, grid, synth,
                                          ArrangerCells, SecondColour);
        createGeneralKxMult(arranger, VandrelId::PadMapTrigger, ArrangerCells, frame);
    }
    createRadio(frame, VandrelId::ActiveMap, int(MapSelectorPlace.x), int(MapSelectorPlace.y), MapChoices, 1,
                picture(MapSelector), false);
}

void VandrelEditor_c::closeCore() {
    // (close takes the label out of its frame.)
    loopEditorMenus.fill(nullptr);
    // The lists come out of their pages before the pages go.
    removeLibrarians();
    SynthEditor_c::closeCore();
}
