// The engine's numbered editor commands: the entry processGUICmd, the
// command table processGUICmdSec, and the small operations the table and
// the editor use (the sample display's shown layer, the pad sample
// browser's row, the kit result list, text entries). Everything runs on the
// user-interface thread under the editor-work counter.

#include "Source/Synth/CmdCodes.h"
#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "base/ScopeExit.h"
#include "engine/FileWords.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelEditor_i.h"
#include "engine/Vandrel_c.h"

#include <algorithm>

namespace {

using VandrelFiles::DialogKind_t;

// processGUICmd reads processGUICmdSec's answer as taken above this.
constexpr float TakenAbove = 5.0f;

// Library file extensions.
constexpr const char* PadExtension = "QD_V_Pad";
constexpr const char* KitExtension = "QD_V_Kit";

// Questions.
constexpr const char* ClearSampleTitle = "Clear Sample";
// The answer to each question reaches the callback given to askQuestion, and every callback here
// acts only on yes.
constexpr const char* ClearSampleText = "Do you want to unload the sample ?";
constexpr const char* ClearGrooveTitle = "Clear Groove";
constexpr const char* ClearGrooveText = "Do you want to unload the groove ?";
constexpr const char* ClearPadsTitle = "Clear Pads";
constexpr const char* ClearPadsText = "Do you want to unload all pads ?";

// File dialogs of the pad and kit commands.
constexpr DialogKind_t PadImportDialog{"Pad import", "Pads", "*.QD_V_Pad", FileDialog_c::OpenFile};
constexpr DialogKind_t PadExportDialog{"Pad export", "Pads", "*.QD_V_Pad", FileDialog_c::SaveFile};
// Kit import also lists three further extensions besides the engine's own; kit export writes only
// the engine's own kind.
constexpr DialogKind_t KitImportDialog{"Kit import", "Kits", "*.QD_V_Kit *.ZE4 *.TXT *.KIT", FileDialog_c::OpenFile};
constexpr DialogKind_t KitExportDialog{"Kit export", "Kits", "*.QD_V_Kit", FileDialog_c::SaveFile};

// Instrument numbers run from 0 to Instruments-1, so -1 and anything at or above Instruments fail.
bool validInstrument(int instrument) { return instrument >= 0 && instrument < Vandrel_c::Instruments; }

} // namespace

// ---------------------------------------------------------------------------
// Entry

bool Vandrel_c::processGUICmd(int command, int instrument, int value, void* data) {
    bool taken = false;
    {
        // The busy counter is raised only for this block and is dropped before processGUICmdSec,
        // which raises its own.
        Busy_c busy(guiBusy);
        // A note trigger goes to the framework first; when the framework takes it, the table below
        // is skipped.
        if (command == EditorCmd::TriggerNote)
            taken = Synth::processGUICmd(command, instrument, value, data);
        // A slice click is answered here and never reaches the table; only the key and the
        // velocity are copied out of the caller's note.
        if (command == VandrelCmd::SelectSlice) {
            // A click without its note selects nothing.
            if (const auto* note = static_cast<const Note_c*>(data))
                handleSliceSelected(instrument, value, Note_c(note->key, note->velocity));
            return true;
        }
    }
    if (taken)
        return true;
    // The caller sees a command as taken only when the table's answer lies above TakenAbove.
    return processGUICmdSec(command, instrument, value, data) > TakenAbove;
}

// ---------------------------------------------------------------------------
// The command table

float Vandrel_c::processGUICmdSec(int command, int instrument, int value, void* data) {
    // Without an editor no command is taken, not even one the framework would handle, because the
    // framework is reached only through the default case.
    if (vandrelEditor == nullptr)
        return CommandNotTaken;
    Busy_c busy(guiBusy);
    VandrelEditor_i& editor = *vandrelEditor;
    // An instrument of -1 stands for the edited instrument.
    const int pad = instrument == -1 ? getEditIns() : instrument;
    const bool padValid = validInstrument(pad);
    // Row ShownLayerRow stands for the sample display's layer. Rows 0..5 count from the first
    // layer of the Vel Zone page, so page 2, row 3 gives layer 2·LayerPageRows + 3.
    const int layer = value == VandrelCmd::ShownLayerRow
                          ? getParaVal(VandrelId::SDSample)
                          : LayerPageRows * getParaVal(VandrelId::VelZone) + value;
    // The row is checked as well as the layer, because a row outside 0..ShownLayerRow could still
    // reach a valid layer on another page.
    const bool layerValid = padValid && WaveRAM2_c::validLayer(layer) && value >= 0 &&
                            value <= VandrelCmd::ShownLayerRow;
    // Truncated toward zero: the pads and the auxiliary instruments count
    // as loop 0.
    const int loop = (pad - FirstSlice) / SlicesPerLoop;

    switch (command) {
    // Sample layers of a pad.
    case VandrelCmd::NextSampleFile:
    case VandrelCmd::PreviousSampleFile:
        if (layerValid)
            sampleMemory.nextSample(command == VandrelCmd::NextSampleFile, pad, layer);
        // The editor refresh and the map run even when the layer is refused.
        updateEditor();
        mapGM();
        return CommandTaken;
    case VandrelCmd::SampleBrowserForLayer:
        // Only a command with instrument 0 acts, and it always works on the edited pad rather than
        // on `pad`.
        if (instrument == 0 && WaveRAM2_c::validLayer(layer) && value >= 0 && value <= VandrelCmd::ShownLayerRow)
            switchLibSample(getEditIns(), layer);
        return CommandTaken;
    case VandrelCmd::ClearSample:
        if (layerValid)
            askQuestion(ClearSampleTitle, ClearSampleText, [this, pad, layer](bool yes) {
                // pad and layer are captured when the question is asked, so a yes clears that
                // layer even if the edited pad or the page changed in the meantime.
                if (!yes)
                    return;
                sampleMemory.setParaString(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename), Kel::String_c());
                updatePadAttributes(pad);
                updateEditor();
                mapGM();
            });
        return CommandTaken;
    case VandrelCmd::ShowLayer:
        if (layerValid) {
            // The shown layer is set first. showSample with delta 0 then opens the display when
            // that layer holds audio, and closes it otherwise.
            session.shownSample = layer;
            showSample(pad, 0);
        }
        return CommandTaken;
    case VandrelCmd::ShowPreviousLayer:
    case VandrelCmd::ShowNextLayer:
        // The step is one layer; at the first or the last layer the clamp swallows it and nothing
        // further changes.
        if (padValid)
            showSample(pad, command == VandrelCmd::ShowNextLayer ? 1 : -1);
        return CommandTaken;
    case VandrelCmd::CloseSampleDisplay:
        // Only the display switch is cleared, so the shown layer stays for the next opening.
        synGlo.setParaVal(0, SynGlo_c::pSampleDisplay, 0);
        updateEditor();
        return CommandTaken;
    case VandrelCmd::ShowFirstLayer:
        // A delta of minus the shown layer lands on layer 0; when layer 0 is already shown,
        // nothing is done.
        if (padValid && session.shownSample > 0)
            showSample(pad, -session.shownSample);
        return CommandTaken;
    case VandrelCmd::ShowLastLayer:
        // The delta aims at the last layer that InsSamples counts for the pad. For example, with 4
        // counted and layer 1 shown, the delta is +2 and the display moves to layer 3.
        if (padValid)
            showSample(pad, sampleMemory.InsSamples(pad, true) - 1 - session.shownSample);
        return CommandTaken;

    // Clearing.
    case VandrelCmd::ClearGroove:
        // Both ids that show the groove's file name are refreshed after the clear.
        askQuestion(ClearGrooveTitle, ClearGrooveText, [this](bool yes) {
            if (!yes)
                return;
            groovePlayer.clear();
            updateEditor(VandrelId::GrooveFilename, false);
            updateEditor(VandrelId::GrooveFilenameCopy, false);
        });
        return CommandTaken;
    case VandrelCmd::ClearPads:
        askQuestion(ClearPadsTitle, ClearPadsText, [this](bool yes) {
            if (yes)
                clearKit();
        });
        return CommandTaken;
    case VandrelCmd::ForgetGrooveFile:
        // Unlike ClearGroove, this asks nothing and only empties the player's file name parameter.
        groovePlayer.setParaString(0, MIDIPlayer_c::pFilename, Kel::String_c());
        return CommandTaken;

    // Kits and grooves.
    case VandrelCmd::NextKit:
    case VandrelCmd::NextKitAlt:
    case VandrelCmd::PreviousKit:
    case VandrelCmd::PreviousKitAlt:
        // Both key pairs map onto one direction flag, and mapGM runs after the kit step.
        nextKit(command == VandrelCmd::NextKit || command == VandrelCmd::NextKitAlt);
        mapGM();
        return CommandTaken;
    case VandrelCmd::NextGroove:
    case VandrelCmd::PreviousGroove: {
        Tool::Disk::Path_c file;
        // The neighbour is looked up from the groove file currently set in the player.
        groovePlayer.getParaPath(0, MIDIPlayer_c::pFilename, &file);
        editor.loadNeighbourMidi(file, command == VandrelCmd::NextGroove);
        return CommandTaken;
    }

    // Library searches.
    case VandrelCmd::PadSearch:
        // Only pads, not slices, have a pad search.
        if (padValid && pad < FirstSlice)
            editor.performPadSearch(pad, true);
        return CommandTaken;
    case VandrelCmd::ResetPadSearch:
        if (padValid) {
            editor.resetPadSearch(pad);
            updateEditor();
        }
        return CommandTaken;
    case VandrelCmd::MidiSearch:
        editor.performMidiSearch();
        return CommandTaken;
    case VandrelCmd::ResetMidiSearch:
        editor.resetMidiSearch();
        updateEditor();
        return CommandTaken;
    case VandrelCmd::KitSearch:
        editor.performKitSearch();
        return CommandTaken;
    case VandrelCmd::ResetKitSearch:
        editor.resetKitSearch();
        updateEditor();
        return CommandTaken;
    case VandrelCmd::LoopSearch:
        // Loop searches work on the loop number derived from the instrument above.
        if (padValid)
            editor.performLoopSearch(loop, true);
        return CommandTaken;
    case VandrelCmd::ResetLoopSearch:
        if (padValid) {
            editor.resetLoopSearch(loop);
            updateEditor();
        }
        return CommandTaken;

    case VandrelCmd::Accepted:
        return CommandTaken;

    // Saving to the library.
    case VandrelCmd::SavePadToLibrary:
        if (padValid) {
            Kel::String_c name;
            // The pad's program name names the library file; saveToLibrary cleans it and refuses
            // an empty result.
            insSet.getParaString(pad, VandrelGloIns_c::pPrgName, &name);
            saveToLibrary(name, padFolder, PadExtension, false, pad);
        }
        return CommandTaken;
    case VandrelCmd::SaveKitToLibrary: {
        Kel::String_c name;
        kitSet.getParaString(0, KitGlo_c::pKitName, &name);
        saveToLibrary(name, kitFolder, KitExtension, true, 0);
        return CommandTaken;
    }

    // File dialogs: the file is taken when the panel ends.
    case VandrelCmd::ImportPad:
        // pad is captured by value: the dialog ends later, and the file then goes to the pad that
        // was meant when the dialog opened.
        if (padValid)
            VandrelFiles::askForFile(this, PadImportDialog,
                                     [this, pad](const Tool::Disk::Path_c& file) { importFromDialog(file, pad); });
        return CommandTaken;
    case VandrelCmd::ExportPad:
        if (padValid)
            VandrelFiles::askForFile(this, PadExportDialog,
                       [this, pad](const Tool::Disk::Path_c& file) { exportPad(pad, file, true, false, true); });
        return CommandTaken;
    case VandrelCmd::ImportKit:
        // The -1 tells importFromDialog to load a kit rather than a pad.
        VandrelFiles::askForFile(this, KitImportDialog,
                                 [this](const Tool::Disk::Path_c& file) { importFromDialog(file, -1); });
        return CommandTaken;
    case VandrelCmd::ExportKit:
        VandrelFiles::askForFile(this, KitExportDialog,
                                 [this](const Tool::Disk::Path_c& file) { exportKit(file, true, true); });
        return CommandTaken;

    // Sample browsers.
    case VandrelCmd::PadBrowserParent:
        editor.gotoParentPSD();
        return CommandTaken;
    case VandrelCmd::LoopBrowserParent:
        editor.gotoParentLSD();
        return CommandTaken;
    case VandrelCmd::PadBrowserToLayers:
        // padBrowserRow is set by switchLibSample; a value below 0 means no row has been picked
        // yet.
        if (padValid && session.padBrowserRow >= 0)
            padBrowserToLayers(pad, session.padBrowserRow);
        return CommandTaken;
    case VandrelCmd::PadBrowserToPads:
        if (padValid && session.padBrowserRow >= 0)
            padBrowserToPads(pad, session.padBrowserRow);
        return CommandTaken;
    case VandrelCmd::CloseSampleBrowsers:
        closeSampleBrowsers();
        return CommandTaken;
    case VandrelCmd::OpenLoopSampleBrowser:
        if (padValid) {
            // Before the loop browser is shown, the pad browser's row goes back to 0 and the
            // librarian page is closed.
            session.padBrowserRow = 0;
            engineSet.setParaVal(0, VandrelGlo_c::pBrowserState, VandrelGlo_c::BrowserNone);
            engineSet.setParaVal(0, VandrelGlo_c::pSampleBrowser, 1);
            editor.showLoopSampleBrowser(loop, true);
            updateEditor();
        }
        return CommandTaken;
    case VandrelCmd::BrowserDoubleClick: {
        const auto* id = static_cast<const Kel::String_c*>(data);
        // An id other than the pad browser's, or no id at all, goes to the loop commands. The pad
        // browser case re-enters processGUICmd, which raises the busy counter once more.
        if (id != nullptr && id->compare(VandrelCmd::PadSampleBrowserId, false) == 0)
            processGUICmd(VandrelCmd::PadBrowserToLayers, instrument, value, data);
        else
            loopCommand(command, instrument, value, data);
        return CommandTaken;
    }
    // Loops (VandrelLoops.cpp).
    case VandrelCmd::ClearLoop:
    case VandrelCmd::SaveLoopToLibrary:
    case VandrelCmd::ImportLoop:
    case VandrelCmd::ExportLoop:
    case VandrelCmd::LoopBrowserToLoop:
        // These return loopCommand's own answer instead of CommandTaken.
        return loopCommand(command, instrument, value, data);

    case VandrelCmd::LibrarianPage:
        librarianPage(instrument, value);
        return CommandTaken;

    // Performance set.
    case VandrelCmd::TogglePerfSetView:
        // The view state flips between 0 and 1, and any nonzero state counts as on.
        engineSet.setParaVal(0, VandrelGlo_c::pPerfSetViewState,
                             engineSet.getParaVal(0, VandrelGlo_c::pPerfSetViewState) != 0 ? 0 : 1);
        setPadDisplay();
        updateEditor();
        return CommandTaken;
    case VandrelCmd::AddKitsToPerfSet:
        editor.addMultipleToPerfSet();
        return CommandTaken;
    case VandrelCmd::AddKitToPerfSet:
        editor.addSingleToPerfSet(true);
        return CommandTaken;
    case VandrelCmd::ReplacePerfSet:
        // Replacing is clearing every entry and then adding.
        editor.clearPerfSetAll();
        editor.addMultipleToPerfSet();
        return CommandTaken;
    case VandrelCmd::ClearPerfSet:
        editor.clearPerfSetAll();
        return CommandTaken;
    case VandrelCmd::ClearPerfSetEntry:
        editor.clearPerfSet();
        return CommandTaken;
    case VandrelCmd::AddSamplePath:
    case VandrelCmd::SavePerfSet:
    case VandrelCmd::LoadPerfSet:
    case VandrelCmd::ChooseExternalEditor:
    case VandrelCmd::QuickSampleFolder:
    case VandrelCmd::SetupQuickSampleFolder:
        // Only the command and the value are passed; the instrument and the data are not.
        sampleFolderCommand(command, value);
        return CommandTaken;

    default:
        // Commands the table does not list go to the framework; when it takes one, the answer is
        // CommandOfFramework.
        return Synth::processGUICmd(command, instrument, value, data) ? CommandOfFramework : CommandNotTaken;
    }
}

void Vandrel_c::saveToLibrary(const Kel::String_c& name, const Tool::Disk::Path_c& folder, const char* extension,
                              bool kit, int pad) {
    if (vandrelEditor == nullptr)
        return;
    // The name is checked before the library, so the unnamed message wins when both checks would
    // fail.
    const Kel::String_c clean = VandrelFiles::cleanLibraryName(name);
    if (clean.empty()) {
        tellUserSafe(kit ? VandrelFiles::KitSaveErrorTitle : VandrelFiles::PadSaveErrorTitle,
                     VandrelFiles::unnamedSaveText(kit ? "kit" : "pad", name).c_str());
        return;
    }
    if (!hasLibrary()) {
        tellNoLibrary(kit ? KitNotSavedText : PadNotSavedText);
        return;
    }
    // For example, a clean name "Snare" with PadExtension gives folder/Snare.QD_V_Pad.
    const Tool::Disk::Path_c file = folder / Tool::Disk::Path_c(clean + "." + extension);
    if (kit)
        vandrelEditor->saveKit(file);
    else
        vandrelEditor->savePad(pad, file);
}

void Vandrel_c::importFromDialog(const Tool::Disk::Path_c& file, int pad) {
    if (vandrelEditor == nullptr)
        return;
    // The file's own folder first while it loads; afterwards, however the
    // load ends, the instance's folders alone (both lists made before: the
    // step at the end only moves one in).
    std::vector<Tool::Disk::Path_c> after = sampleSearchFolders();
    std::vector<Tool::Disk::Path_c> during = {file.getParent()};
    // Only copies of the file's own folder are dropped from the rest; the instance's folders keep
    // their order after it.
    for (const Tool::Disk::Path_c& folder : after)
        if (folder != during.front())
            during.push_back(folder);
    // The guard is declared after `after`, so it runs while `after` still exists and can move from
    // it. It runs on every way out of the function.
    const ScopeExit_c searchedAgain([this, &after] { sampleMemory.setSearchPaths(std::move(after)); });
    sampleMemory.setSearchPaths(std::move(during));
    if (pad >= 0)
        vandrelEditor->loadPad(pad, file);
    else
        vandrelEditor->loadKit(file);
}

void Vandrel_c::padBrowserToLayers(int pad, int row) {
    const std::vector<Tool::Disk::Path_c> files = vandrelEditor->getSelectedPSD();
    // Filling starts at the picked row of the shown page and takes one layer per selected file,
    // running past the page's end. With row 4 and three files it fills layers first, first+1 and
    // first+2; it stops at the first invalid layer and drops the remaining files.
    const int first = LayerPageRows * getParaVal(VandrelId::VelZone) + row;
    int layer = first;
    for (const Tool::Disk::Path_c& file : files) {
        if (!WaveRAM2_c::validLayer(layer))
            break;
        sampleMemory.setParaPath(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::CmdLoadFilename), file);
        ++layer;
    }
    // Attributes and the editor are refreshed only when at least one file was selected.
    if (!files.empty()) {
        updatePadAttributes(pad);
        updateEditor();
    }
}

void Vandrel_c::padBrowserToPads(int pad, int row) {
    const std::vector<Tool::Disk::Path_c> files = vandrelEditor->getSelectedPSD();
    // One layer, at the picked row, is filled on consecutive pads from `pad` upward. The layer is
    // checked once, and files beyond the last pad are dropped: starting at pad Pads-2 with three
    // files fills two pads.
    const int layer = LayerPageRows * getParaVal(VandrelId::VelZone) + row;
    if (!WaveRAM2_c::validLayer(layer))
        return;
    int target = pad;
    for (const Tool::Disk::Path_c& file : files) {
        if (target >= Pads)
            break;
        sampleMemory.setParaPath(target, WaveRAM2_c::layerPara(layer, WaveRAM2_c::CmdLoadFilename), file);
        updatePadAttributes(target);
        ++target;
    }
    if (!files.empty())
        updateEditor();
}

void Vandrel_c::librarianPage(int instrument, int page) {
    // The page that was open before this command is read before the edited pad can change.
    const int state = engineSet.getParaVal(0, VandrelGlo_c::pBrowserState);
    // A negative instrument keeps the edited pad; one at or above Instruments does nothing at all.
    if (instrument >= Instruments)
        return;
    if (instrument >= 0 && instrument != getEditIns()) {
        setEditIns(instrument);
        // The open librarian follows the new pad.
        if (state > VandrelGlo_c::BrowserNone)
            return;
    }
    // The open page is closed first, whatever follows.
    vandrelEditor->closeLibrarian(state);
    // Leaving the kit page also turns off the performance set view.
    if (state == VandrelGlo_c::BrowserKit && engineSet.getParaVal(0, VandrelGlo_c::pPerfSetViewState) != 0) {
        engineSet.setParaVal(0, VandrelGlo_c::pPerfSetViewState, 0);
        setPadDisplay();
        updateEditor();
    }
    // Asking for the page that is already open closes it. Any other page opens, and the sample
    // browsers close unless the new page is the kit or the MIDI page.
    if (state == page) {
        engineSet.setParaVal(0, VandrelGlo_c::pBrowserState, VandrelGlo_c::BrowserNone);
    } else {
        if (page != VandrelGlo_c::BrowserKit && page != VandrelGlo_c::BrowserMidi)
            closeSampleBrowsers();
        engineSet.setParaVal(0, VandrelGlo_c::pBrowserState, page);
    }
    updateEditor();
}

// ---------------------------------------------------------------------------
// Operations of the table and the editor

void Vandrel_c::showSample(int instrument, int delta) {
    if (!validInstrument(instrument))
        return;
    // Both values are clamped to the layer range: with layer 3 shown, a delta of +1 goes to 4,
    // while at the last layer a +1 stays put.
    const int old = std::clamp(session.shownSample, 0, WaveRAM2_c::Layers - 1);
    const int shown = std::clamp(old + delta, 0, WaveRAM2_c::Layers - 1);
    session.shownSample = shown;
    insSet.setParaVal(instrument, VandrelGloIns_c::pSDSample, shown);
    setSliderSize(instrument);
    // The displayed sample pointer is refreshed even on the early return below.
    session.displayedSample = sampleMemory.getSample(instrument, shown);
    // A step the clamp swallowed ends here, without an editor refresh.
    if (shown == old && delta != 0)
        return;
    const WaveSample_c* sample = session.displayedSample;
    // A layer counts as loaded only when it has a sample, a left channel and at least one frame.
    const bool loaded = sample != nullptr && sample->left != nullptr && sample->frames > 0;
    // An empty target layer is refused: everything set above goes back to the old layer, and with
    // delta 0 the display is closed.
    if (!loaded) {
        session.shownSample = old;
        insSet.setParaVal(instrument, VandrelGloIns_c::pSDSample, old);
        session.displayedSample = sampleMemory.getSample(instrument, old);
        setSliderSize(instrument);
        if (delta == 0)
            synGlo.setParaVal(0, SynGlo_c::pSampleDisplay, 0);
    } else if (delta == 0) {
        synGlo.setParaVal(0, SynGlo_c::pSampleDisplay, 1);
    }
    updateEditor();
}

void Vandrel_c::switchLibSample(int instrument, int layer) {
    if (vandrelEditor == nullptr || !validInstrument(instrument) || layer < 0)
        return;
    // Only the row within the page matters, so layer 2·LayerPageRows + 3 gives row 3.
    const int row = layer % LayerPageRows;
    const int previous = session.padBrowserRow;
    // There are three cases: a closed browser opens and marks the row; a click on the marked row
    // closes the browser; any other row moves the mark.
    if (engineSet.getParaVal(0, VandrelGlo_c::pSampleBrowser) == 0) {
        engineSet.setParaVal(0, VandrelGlo_c::pSampleBrowser, 1);
        vandrelEditor->showPadSampleBrowser(instrument, true);
        vandrelEditor->markSampleDropArea(row, true);
    } else if (row == previous) {
        engineSet.setParaVal(0, VandrelGlo_c::pSampleBrowser, 0);
        vandrelEditor->showPadSampleBrowser(instrument, false);
        vandrelEditor->markSampleDropArea(row, false);
    } else {
        if (previous >= 0)
            vandrelEditor->markSampleDropArea(previous, false);
        vandrelEditor->markSampleDropArea(row, true);
    }
    setPadDisplay();
    // The row is kept in every case, including a close; padBrowserToLayers and padBrowserToPads
    // read it.
    session.padBrowserRow = row;
    updateEditor();
}

void Vandrel_c::nextKit(bool next) {
    if (vandrelEditor == nullptr)
        return;
    Kel::String_c name;
    kitSet.getParaString(0, KitGlo_c::pKitName, &name);
    // The neighbouring kit is found from the current kit's name, passed as a path.
    vandrelEditor->loadNeighbourKit(Tool::Disk::Path_c(name), next);
}

void Vandrel_c::setParaString(int id, const Kel::String_c& text) {
    Busy_c busy(guiBusy);
    // loopPathText gets the first look at every text entry, and the framework gets only the
    // entries it refuses.
    if (!loopPathText(id, text))
        Synth::setParaString(id, text);
}
