// The edited instrument and the editor pages: what follows a change of the
// edited instrument or of the page, how the sample display keeps a slice's
// markers in view, the pad page's panel and the sample browsers; and the
// names hosts ask for (its own, program names, key names) and the version text.
//
// Pages: 0..2 the kit pages of 16 pads each, 3..8 the loops 0..5. Each
// page keeps its last edited instrument in the engine set.
//
// Everything runs on the user-interface thread, except the two name
// queries, which hosts make from threads of their own.

#include "Source/Synth/CmdCodes.h"
#include "engine/VandrelEditor_i.h"
#include "engine/Vandrel_c.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// "SD Zoom" chooses 1 to 8192 frames per pixel: 2 to the power 13 times its
// normalised value.
constexpr float ZoomExponentRange = 13.0f;
// Values of "Pad Display State".
constexpr int PanelNone = 0, PanelSampleBrowser = 1, PanelPerfSet = 2;
// The preview instrument answers no note once the browsers close.
constexpr int SilentTrigger = 0, SilentZone = 127;
constexpr const char* NoKeyName = "- - -";

// Holds the name lock for a host's name query. The audio thread never
// waits for it: there the query goes ahead only when the lock is free.
class NameQuery_c {
public:
    NameQuery_c(Lock_c& lock, bool audioThread)
        : lock(lock), held(audioThread ? lock.getImmediateReadPermission() : lock.getReadPermission()) {}
    ~NameQuery_c() {
        if (held)
            lock.releaseReadPermission();
    }
    NameQuery_c(const NameQuery_c&) = delete;
    NameQuery_c& operator=(const NameQuery_c&) = delete;
    bool isHeld() const { return held; }

private:
    Lock_c& lock;
    bool held;
};

} // namespace

// ---------------------------------------------------------------------------
// Pages

int Vandrel_c::pageOf(int instrument) {
    if (instrument >= 0 && instrument < Pads)
        return instrument / PadsPerPage;
    if (instrument >= FirstSlice && instrument < Instruments)
        return KitPages + (instrument - FirstSlice) / SlicesPerLoop;
    return -1;
}

int Vandrel_c::firstOfPage(int page) {
    if (page >= 0 && page < KitPages)
        return page * PadsPerPage;
    if (page >= KitPages && page < Pages)
        return FirstSlice + SlicesPerLoop * (page - KitPages);
    return -1;
}

bool Vandrel_c::onPage(int instrument, int page) { return page >= 0 && page < Pages && pageOf(instrument) == page; }

void Vandrel_c::rememberEditedOnPage(int page) {
    // An instrument off the page (a slice chosen by a note while a kit page
    // is shown) would be clamped into a wrong pad of the page's range.
    if (onPage(getEditIns(), page))
        engineSet.setParaVal(0, VandrelGlo_c::lastEditedIns(page), getEditIns());
}

int Vandrel_c::lastEditedOfPage(int page) {
    if (page < 0 || page >= Pages)
        return -1;
    // The stored ranges reach one past the page (16, 32, 48, 115, ...).
    const int stored = engineSet.getParaVal(0, VandrelGlo_c::lastEditedIns(page));
    return onPage(stored, page) ? stored : firstOfPage(page);
}

// ---------------------------------------------------------------------------
// The edited instrument

void Vandrel_c::setEditIns(int instrument) {
    if (instrument < 0 || instrument >= Instruments || isAuxiliary(instrument))
        return;
    // The sample display shows layer 0 of the new instrument.
    session.shownSample = 0;
    insSet.setParaVal(instrument, VandrelGloIns_c::pSDSample, 0);
    session.displayedSample = sampleMemory.getSample(instrument, 0);
    setSliderSize(instrument);
    // Set directly: the follow-up of "Edited Pad" selects its instrument.
    engineSet.setParaVal(0, VandrelGlo_c::pEditedPad, instrument + 1);
    Synth::setEditIns(instrument);

    const bool sampleBrowser = engineSet.getParaVal(0, VandrelGlo_c::pSampleBrowser) != 0;
    if (instrument >= FirstSlice) {
        if (!flags.loadInProgress) {
            focusTo(instrument);
            if (vandrelEditor != nullptr)
                vandrelEditor->updateLoopLibrarian((instrument - FirstSlice) / SlicesPerLoop, sampleBrowser);
        }
        updateEditor(VandrelId::EditedTriggerPad, false);
        return;
    }
    if (vandrelEditor != nullptr)
        vandrelEditor->updatePadLibrarian(instrument, sampleBrowser);
    const int edited = getEditIns();
    if (edited < Pads) {
        // A kit page follows the pad; a loop page stays. Set directly: the
        // page follow-up would hand the page's last pad back.
        const int kitPage = edited / PadsPerPage;
        const int page = synGlo.getParaVal(0, SynGlo_c::pEditPage);
        if (page < KitPages && page != kitPage)
            synGlo.setParaVal(0, SynGlo_c::pEditPage, kitPage);
        session.previewPrepared = false;
    }
}

void Vandrel_c::postprocessPageChange() {
    if (vandrelEditor == nullptr)
        return;
    const int now = synGlo.getParaVal(0, SynGlo_c::pEditPage);
    const int old = session.rememberedPage;
    // A loop left in group X gets its slices' groups back.
    if (old >= KitPages && old < Pages) {
        const int loop = old - KitPages;
        if (engineSet.getParaVal(0, VandrelGlo_c::allSlicesInOneGroup(loop)) != 0) {
            engineSet.setParaVal(0, VandrelGlo_c::allSlicesInOneGroup(loop), 0);
            setAllGroupX(loop, false);
        }
    }
    if (old >= 0 && old < Pages && old != now)
        rememberEditedOnPage(old);
    // The editor side makes the page's instrument the edited one at its
    // next idle.
    if (now >= 0 && now < Pages && now != old)
        holdCmdtoGUI(ToEditor::EditIns, lastEditedOfPage(now), 0, 0, 0, HD_RemoveDouble);
    // A loop page shows its loop's slices and slicer controls.
    if (now >= KitPages && now < Pages) {
        const int loop = now - KitPages;
        slicers[loop].updateSDD();
        for (int k = 0; k < VandrelId::SlicerControlCount; ++k)
            if (EPAS_c* entry = epasTable.getEntry(VandrelId::SlicerControls + k))
                entry->updatePartPtr(&slicers[loop]);
        vandrelEditor->updateLoopHelpersLinks(loop);
        if (sliceDisplay.holds(loop))
            for (int k = 0; k < SlicesPerLoop; ++k)
                sliceDisplay.record(k)->lamp = false;
    }
    session.rememberedPage = now;
}

// ---------------------------------------------------------------------------
// The sample display

int Vandrel_c::getSampleWindowSize(int instrument) {
    return instrument < FirstSlice ? PadDisplayWidth : LoopDisplayWidth;
}

namespace {

float zoomFactor(Part_c& insSet, int instrument) {
    return std::pow(2.0f, ZoomExponentRange * insSet.getPara01(instrument, VandrelGloIns_c::pSDZoom));
}

} // namespace

void Vandrel_c::setSliderSize(int instrument) {
    if (instrument < 0 || instrument >= Instruments)
        return;
    // A layer past the last one has no sample.
    const WaveSample_c* sample =
        sampleMemory.getSample(instrument, insSet.getParaVal(instrument, VandrelGloIns_c::pSDSample));
    if (sample == nullptr || sample->frames <= 0)
        return;
    const float size = zoomFactor(insSet, instrument) * static_cast<float>(getSampleWindowSize(instrument)) /
                       static_cast<float>(sample->frames);
    insSet.setPara01(instrument, VandrelGloIns_c::pSDSliderSize, std::clamp(size, 0.0f, 1.0f));
    updateEditor(VandrelId::ScrollbarSize, true);
}

void Vandrel_c::focusTo(int instrument) {
    if (instrument < 0 || instrument >= Instruments)
        return;
    const WaveSample_c* sample = sampleMemory.getSample(instrument, 0);
    if (sample == nullptr)
        return;
    if (instrument >= FirstSlice) {
        const int loop = (instrument - FirstSlice) / SlicesPerLoop;
        const int slice = instrument - FirstSlice - SlicesPerLoop * loop;
        engineSet.setParaVal(0, VandrelGlo_c::editedSlice(loop), slice);
        // In "Select" mode the slice view selects the focused slice alone.
        if (sliceDisplay.holds(loop) &&
            engineSet.getParaVal(0, VandrelGlo_c::sliceSelectorMode(loop)) == VandrelGlo_c::SliceSelect)
            for (int k = 0; k < SlicesPerLoop; ++k)
                sliceDisplay.record(k)->selected = k == slice;
        updateEditor(VandrelId::sliceSelector(loop), false);
    }
    // The start marker stands MarkerMargin pixels from the left edge; a
    // sample that fits the window is shown from its beginning.
    float slider = 0.0f;
    if (sample->frames > 0) {
        const float zoom = zoomFactor(insSet, instrument);
        const float scrollable =
            static_cast<float>(sample->frames) - static_cast<float>(getSampleWindowSize(instrument)) * zoom;
        if (scrollable > 0.0f)
            slider = std::clamp((static_cast<float>(sample->start) - MarkerMargin * zoom) / scrollable, 0.0f, 1.0f);
    }
    insSet.setPara01(instrument, VandrelGloIns_c::pSDSlider, slider);
    updateEditor(VandrelId::SDSlider, false);
}

void Vandrel_c::refocus(int instrument) {
    if (instrument < 0 || instrument >= Instruments)
        return;
    const WaveSample_c* sample = sampleMemory.getSample(instrument, 0);
    if (sample == nullptr)
        return;
    const int zoom = static_cast<int>(zoomFactor(insSet, instrument));
    const int previous = session.refocusValue;
    const int64_t frames = sample->frames;
    if (previous > 0 && frames > 0) {
        const int64_t width = getSampleWindowSize(instrument);
        const float slider = insSet.getPara01(instrument, VandrelGloIns_c::pSDSlider);
        // The frames the display showed before the zoom changed.
        const auto left = static_cast<int64_t>(static_cast<double>(frames - width * previous) * slider);
        const int64_t right = left + width * previous;
        const auto inView = [&](int64_t frame) { return frame >= left && frame < right; };
        const int64_t scrollable = frames - width * zoom;
        float moved = slider;
        if (scrollable <= 0) {
            moved = 0.0f;
        } else if (inView(sample->start)) {
            moved = static_cast<float>(static_cast<double>(sample->start - int64_t{MarkerMargin} * zoom) /
                                       static_cast<double>(scrollable));
        } else if (inView(sample->end)) {
            moved = static_cast<float>(
                static_cast<double>(sample->end - width * zoom + int64_t{MarkerMargin} * zoom) /
                static_cast<double>(scrollable));
        }
        insSet.setPara01(instrument, VandrelGloIns_c::pSDSlider, std::clamp(moved, 0.0f, 1.0f));
        updateEditor(VandrelId::SDSlider, false);
    }
    session.refocusValue = zoom;
}

// ---------------------------------------------------------------------------
// Panels and browsers

void Vandrel_c::setPadDisplay() {
    if (vandrelEditor == nullptr)
        return;
    int panel = PanelNone;
    if (engineSet.getParaVal(0, VandrelGlo_c::pSampleBrowser) != 0)
        panel = PanelSampleBrowser;
    else if (engineSet.getParaVal(0, VandrelGlo_c::pPerfSetViewState) != 0)
        panel = PanelPerfSet;
    engineSet.setParaVal(0, VandrelGlo_c::pPadDisplayState, panel);
    vandrelEditor->updatePerfSet();
    updateEditor(VandrelId::PadDisplayState, true);
}

void Vandrel_c::closeSampleBrowsers() {
    if (vandrelEditor == nullptr)
        return;
    engineSet.setParaVal(0, VandrelGlo_c::pSampleBrowser, 0);
    if (session.padBrowserRow >= 0)
        vandrelEditor->markSampleDropArea(session.padBrowserRow, false);
    session.padBrowserRow = -1;
    setPadDisplay();
    // The preview instrument falls silent and answers no note any more.
    hardNoteOff(PreviewInstrument);
    synGloIns.setParaVal(PreviewInstrument, SynGloIns_c::pTrigger, SilentTrigger);
    sampleMemory.setParaVal(PreviewInstrument, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneLo), SilentZone);
    sampleMemory.setParaVal(PreviewInstrument, WaveRAM2_c::layerPara(0, WaveRAM2_c::ZoneHi), SilentZone);
    vandrelEditor->hideLoopSampleBrowser();
    updateEditor();
    vandrelEditor->invalidateFrame();
}

// ---------------------------------------------------------------------------
// Names for the host

bool Vandrel_c::getEffectName(char* name) {
    if (name == nullptr || layout.hostName == nullptr)
        return false;
    std::snprintf(name, kVstMaxEffectNameLen, "%s", layout.hostName);
    return true;
}

bool Vandrel_c::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
    if (text == nullptr || index < 0 || index >= Instruments)
        return false;
    text[0] = 0;
    const bool audioThread = onAudioThread();
    if (!isOpen() && !audioThread)
        open();
    ParaSet_c* set = insSet.getParaSet();
    NameQuery_c query(nameLock, audioThread);
    if (set == nullptr || !query.isHeld())
        return false;
    set->getParaCharPtr(index, VandrelGloIns_c::pPrgName, text, kVstMaxProgNameLen);
    return true;
}

void Vandrel_c::hostChoseProgram(int program) { showInstrument(program); }

void Vandrel_c::showInstrument(int instrument) {
    // The auxiliary instruments have no page to show them.
    if (instrument < 0 || instrument >= Instruments || isAuxiliary(instrument))
        return;
    const int page =
        instrument < Pads ? instrument / PadsPerPage : KitPages + (instrument - FirstSlice) / SlicesPerLoop;
    if (synGlo.getParaVal(0, SynGlo_c::pEditPage) != page) {
        // The page follow-up makes the page's last edited instrument the
        // edited one: the chosen one.
        engineSet.setParaVal(0, VandrelGlo_c::lastEditedIns(page), instrument);
        synGlo.setParaVal(0, SynGlo_c::pEditPage, page);
        postprocessPageChange();
        updateEditor(VandrelId::EditPage, false);
    }
    setEditIns(instrument);
}

bool Vandrel_c::getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) {
    if (keyName == nullptr)
        return false;
    const bool audioThread = onAudioThread();
    if (!isOpen() && !audioThread)
        open();
    Busy_c busy(guiBusy);
    ParaSet_c* names = insSet.getParaSet();
    const ParaSet_c* instruments = synGloIns.getParaSet();
    NameQuery_c query(nameLock, audioThread);
    if (names == nullptr || instruments == nullptr || !query.isHeld())
        return false;
    std::snprintf(keyName->keyName, sizeof keyName->keyName, "%s", NoKeyName);
    const int key = keyName->thisKeyNumber;
    // Sample zones are tested for the key alone, whatever the velocity.
    const Note_c zoneKey(std::clamp(key, 0, 127), 0);
    for (int i = 0; i < Instruments; ++i) {
        if (!InsOnCh(i, channel))
            continue;
        const bool answers = names->valueAt(i, VandrelGloIns_c::pGen0Type) != VandrelGloIns_c::GenSampler
                                 ? instruments->valueAt(i, SynGloIns_c::pTrigger) == key
                                 : sampleMemory.InsHasSamples(i, zoneKey);
        if (answers) {
            names->getParaCharPtr(i, VandrelGloIns_c::pPrgName, keyName->keyName, sizeof keyName->keyName);
            break;
        }
    }
    return true;
}

void Vandrel_c::updateVersionInfo() {
    if (sysGloSet == nullptr)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%s - %d Stereo %d Mono", versionText, getStereoOutputs(), getMonoOutputs());
    sysGloSet->setParaCharPtr(0, SysGlo_c::pVersionString, text);
}
