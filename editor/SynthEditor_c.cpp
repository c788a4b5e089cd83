// The editor base's value flow: user changes to the engine, dirty marks
// back, idle refresh, knob mode, keys and the per-index setters.
#include "editor/SynthEditor_c.h"
#include "editor/InstanceScope.h"

#include "Source/Synth/CmdCodes.h"
#include "Source/Synth/Synth.h"
#include "base/RunLoop_c.h"
#include "base/ScopeExit.h"
#include "editor/CControlKx.h"
#include "editor/CMenuBase.h"
#include "editor/CMenuWithSub.h"
#include "engine/EditorPayloads.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"

#include <algorithm>

using namespace VSTGUI;

namespace {

// Bounds a control value to the range 0..1 before it reaches the engine; for example -0.2 gives 0
// and 1.3 gives 1.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The engine index whose display text belongs to an edit index: rows that
// stand for the edited instrument give their text from its block, as
// getParameterKx gives their value (an edit index alone reads block 0, the
// first instrument).
int editedTextIndex(const Synth& engine, int index) {
    // Only edit indices inside the first block (0 up to stride - 1) are moved; a stride of zero or
    // less, or an index outside that block, comes back unchanged.
    const int stride = engine.getIdStride();
    if (stride <= 0 || index < 0 || index >= stride)
        return index;
    // A negative edited instrument counts as block 0. For example, stride 100, edited instrument 2
    // and index 5 give 205.
    return index + stride * std::max(0, engine.getEditIns());
}

} // namespace

// ---------------------------------------------------------------- user changes

void SynthEditor_c::valueChanged(CControl* control) {
    if (!synth || !control)
        return;
    // Both guards live until the handler returns, so every branch below runs inside them.
    Synth::GuiBusy_c busy(synth);
    const Synth::WindowEdit_c edit(synth);
    // The control's tag is its edit index; it goes through clampIndex before it indexes
    // controlTable and paraTable.
    const int i = clampIndex(int(control->getTag()));
    // The kind is the one recorded at registration: createKitControl stores any kind,
    // createKnobControl stores KindKnob, and other registrations leave the kind as it was.
    switch (controlTable[i].kind) {
    case KindMenu: {
        // paraTable turns the edit index into the engine index; clearTables sets it to the
        // identity.
        synth->setParameterAutomated(VstInt32(paraTable[i]), clamp01(control->getValue()));
        // Only the menu whose own entry was chosen carries the flag.
        auto* menu = dynamic_cast<CMenuBase*>(control);
        // A group menu also gets ProductSpecificUpdate, with no payload.
        if (menu && menu->isGroup())
            synth->ProductSpecificUpdate(int(paraTable[i]), nullptr);
        break;
    }
    case KindText:
        if (auto* field = dynamic_cast<CTextEdit*>(control))
            synth->setParaString(int(paraTable[i]), Kel::String_c(field->getText()));
        break;
    case KindCustomText:
        if (auto* field = dynamic_cast<CTextEdit*>(control))
            handleCustomTextEdit(i, Kel::String_c(field->getText()));
        break;
    default:
        // Every other kind is handled only for the editor's own controls; kit controls of those
        // kinds change nothing here.
        if (auto* own = dynamic_cast<CControlKx*>(control)) {
            handleUserInput(own);
            own->setDirty(true);
        }
        break;
    }
}

void SynthEditor_c::handleUserInput(CControlKx* control) {
    if (!synth || !control)
        return;
    Synth::GuiBusy_c busy(synth);
    const int t = clampIndex(int(control->getTag()));
    // The old value is read before the step so that handleUserInputGroup can work out how far the
    // step moved it.
    if (control->isStepUp() || control->isStepDown()) {
        const float old = synth->getParameterKx(int(paraTable[t]));
        synth->stepParameterAutomated(int(paraTable[t]), control->isStepUp() ? +1 : -1);
        handleUserInputGroup(control, t, old);
        return;
    }
    if (control->isTextControl()) {
        const float old = synth->getParameterKx(int(paraTable[t]));
        synth->setParaString(int(paraTable[t]), control->getText());
        handleUserInputGroup(control, t, old);
        return;
    }
    int index = -1;
    float value = 0.0f;
    // A control with several indices hands out index and value pairs until getValue returns false;
    // each pair is set on its own and reported to the group separately.
    while (control->getValue(&index, &value)) {
        const int k = clampIndex(index);
        const float old = synth->getParameterKx(int(paraTable[k]));
        synth->setParameterAutomated(VstInt32(paraTable[k]), clamp01(value));
        handleUserInputGroup(control, k, old);
    }
}

void SynthEditor_c::handleUserInputGroup(CControlKx* control, int index, float old) {
    // Only group controls go further; for any other control the change ends at the engine.
    if (!control->isGroup())
        return;
    const int para = int(paraTable[clampIndex(index)]);
    // The delta is the value after the change minus the value before. For example, old 0.25 and
    // new 0.40 give 0.15, which goes in the GroupDeltaValue_c payload.
    const float delta = synth->getParameterKx(para) - old;
    // A reset sends no delta: the update goes out with no payload, as for a group menu.
    if (control->isReset()) {
        synth->ProductSpecificUpdate(para, nullptr);
        return;
    }
    GroupDeltaValue_c payload(delta);
    synth->ProductSpecificUpdate(para, &payload);
}

void SynthEditor_c::touched(CControl* control, bool rightButton) {
    if (!synth || !control)
        return;
    Synth::GuiBusy_c busy(synth);
    const Synth::WindowEdit_c edit(synth);
    synth->touchedParameter(int(paraTable[clampIndex(int(control->getTag()))]), rightButton);
}

void SynthEditor_c::tracedMouseOver(CControlKx* control, CPoint& where) {
    if (synth)
        synth->tracedMouseOver(control, where);
}

// The int overloads forward to the engine; the long overloads below go to the base editor and
// count open gestures.
void SynthEditor_c::beginEdit(int index) {
    if (synth)
        synth->beginEdit(index);
}

void SynthEditor_c::endEdit(int index) {
    if (synth)
        synth->endEdit(index);
}

bool SynthEditor_c::beginEdit(long index) {
    // Only the first of nested gestures stamps the time; later ones leave it as it was.
    if (openGestures++ == 0)
        untoldSince = RunLoop_c::now();
    return AEffGUIEditor::beginEdit(index);
}

bool SynthEditor_c::endEdit(long index) {
    // An endEdit with no matching beginEdit leaves the count at zero instead of going negative.
    if (openGestures > 0)
        --openGestures;
    return AEffGUIEditor::endEdit(index);
}

void SynthEditor_c::userEventBegins() {
    if (synth)
        synth->beginWindowEdit();
}

void SynthEditor_c::userEventEnds() {
    if (synth)
        synth->endWindowEdit();
}

void SynthEditor_c::tellEdits() {
    if (!synth || !synth->isStateEdited())
        return;
    const int64_t now = RunLoop_c::now();
    // A drag tells once, as it ends, not at every step of the mouse.
    if (openGestures > 0 && now - untoldSince < HeldGestureToldMs)
        return;
    // The stamp moves only when telling succeeded, so an edit that was not told is tried again on
    // the next pass.
    if (synth->tellHostOfEdits())
        untoldSince = now;
}

// ---------------------------------------------------------------- dirty marks

void SynthEditor_c::setDirty(int index, bool now) {
    // Marks are dropped while the window is closed and for indices outside 0..editCount-1.
    if (!windowOpen.load() || index < 0 || index >= editCount)
        return;
    if (!synth || !synth->holdsInstance()) {
        // Another thread (audio, host parameter calls): queued for idle,
        // never refreshed here.
        if (!markQueue.push(index))
            overflowed.store(true);
        return;
    }
    setDirtyCore(index, now);
    // A mark on the knob mode index also sets the knob drawing mode of every control at once.
    if (index == knobModeIndex)
        updateCirLinMode();
}

void SynthEditor_c::setDirtyCore(int index, bool now) {
    if (!windowOpen.load())
        return;
    // With now set, the control is also refreshed straight away, without its dependency rows; the
    // listed mark still brings the dependencies at idle.
    markListed(index);
    if (now)
        updateEdit(index, false);
}

void SynthEditor_c::markListed(int index) {
    // A full list turns into a full refresh, not a lost mark.
    if (dirtyCount >= DirtyListSize) {
        overflowed.store(true);
        return;
    }
    // Duplicates are ignored, so each index is refreshed once per pass; the search is linear in
    // the number of marks.
    for (int k = 0; k < dirtyCount; ++k)
        if (dirtyList[k] == index)
            return;
    dirtyList[dirtyCount++] = index;
}

void SynthEditor_c::setDirty() {
    if (!windowOpen.load())
        return;
    // Asked for by another thread, it may come during a pass: it must
    // outlive that pass as an overflow does.
    if (!synth || !synth->holdsInstance())
        overflowed.store(true);
    else
        fullRefresh.store(true);
}

// Moves marks queued by other threads into the dirty list on the thread that holds the instance.
void SynthEditor_c::drainMarks() {
    int32_t index = 0;
    while (markQueue.pop(&index)) {
        markListed(index);
        if (index == knobModeIndex)
            updateCirLinMode();
    }
}

// ---------------------------------------------------------------- idle and refresh

void SynthEditor_c::idle() {
    if (!synth || !windowOpen.load())
        return;
    // Another thread works on this instance: this pass is skipped.
    const Synth::InstanceHeld_c held(synth, Synth::InstanceHeld_c::Try);
    if (!held.held())
        return;
    {
        Synth::GuiBusy_c busy(synth);
        // Down again however the pass ends, a redraw that throws included.
        const ScopeExit_c pass([this] {
            idleRefresh.store(false);
            inIdlePass = false;
        });
        // While this is set, close() on this thread only sets closePending.
        inIdlePass = true;
        synth->SynthIdle();
        // Settings another instance stored meanwhile are shown in this pass.
        synth->followMachineSettings();
        // The window state is read again after the engine's idle and settings calls.
        if (windowOpen.load()) {
            drainMarks();
            // Taken before the pass: an overflow during it is the next one's.
            const bool overflow = overflowed.exchange(false);
            if (overflow || fullRefresh.load()) {
                idleRefresh.store(true);
                updateAllEdits();
                if (mainFrame)
                    mainFrame->setDirty(true);
                // The full refresh covered every index, so the list is emptied without going
                // through it.
                dirtyCount = 0;
            } else if (dirtyCount > 0) {
                idleRefresh.store(true);
                // Newest first; marks made meanwhile join this pass.
                while (dirtyCount > 0) {
                    // Pops from the end: for a list of 3 then 7, index 7 is refreshed first. Each
                    // pop drains the queue, so a mark made while refreshing joins this same loop.
                    const int index = dirtyList[--dirtyCount];
                    updateEdit(index, true);
                    drainMarks();
                }
            }
            // Both flags are cleared at the end of the pass; a full refresh asked for by another
            // thread survives only as overflowed.
            fullRefresh.store(false);
            idleRefresh.store(false);
            AEffGUIEditor::idle();
            // Once per pass at most: the edits of the events and commands
            // this pass and the ones before it carried out.
            tellEdits();
        }
    }
    // The inner block has ended and inIdlePass is false again, so this close() runs instead of
    // deferring once more.
    if (closePending) {
        closePending = false;
        close();
    }
}

void SynthEditor_c::updateEdit(int i, bool withDependencies) {
    if (!synth)
        return;
    // The dependency rows are switched before the range check, so they still run for an index that
    // has no control.
    if (withDependencies)
        updateDepMod(i);
    if (i < 0 || i >= editCount)
        return;
    const EditRecord& entry = controlTable[i];
    if (!entry.control && !entry.kitControl)
        return;
    Synth::GuiBusy_c busy(synth);
    Kel::String_c text;
    // The text is read from the edited instrument's block (editedTextIndex), while the value is
    // read by the plain engine index.
    synth->getParaDispStr(editedTextIndex(*synth, int(paraTable[i])), text);
    const float v = clamp01(synth->getParameterKx(int(paraTable[i])));
    // A slot can hold both a kit control and an own control, and both are updated.
    if (entry.kitControl) {
        switch (entry.kind) {
        case KindMenu:
            if (auto* menu = dynamic_cast<CMenuSimple*>(entry.kitControl))
                menu->setKxValue(v);
            break;
        case KindText:
        case KindCustomText:
            if (auto* field = dynamic_cast<CTextEdit*>(entry.kitControl)) {
                // The whole text, however long: an edit writes back what the
                // field holds, so a field given less would shorten the text.
                // The field scrolls what it cannot show.
                field->setText(text.c_str());
                field->setValue(v);
            }
            break;
        default:
            break;
        }
    }
    if (entry.control) {
        entry.control->setText(i, text);
        entry.control->setValue(i, v);
    }
}

void SynthEditor_c::updateAllEdits() {
    for (int i = 0; i < editCount; ++i)
        updateEdit(i, false);
    // A single pass with -1 treats every dependency row as controlled, after all values are in
    // place.
    updateDepMod(-1);
    if (knobModeIndex >= 0)
        updateCirLinMode();
}

// ---------------------------------------------------------------- knob mode and keys

bool SynthEditor_c::setKnobMode(VstInt32 mode) {
    AEffGUIEditor::setKnobMode(mode);
    if (synth && synth->getFlagInitialized()) {
        Synth::GuiBusy_c busy(synth);
        if (knobModeIndex >= 0) {
            // Knob modes above 1 store 1, and modes 0 and 1 store 0; knobModeIndex is used as an
            // engine index directly, not through paraTable.
            synth->setParaVal(knobModeIndex, mode > 1 ? 1 : 0);
            updateCirLinMode();
            setDirty(knobModeIndex, true);
        }
    }
    // The mode is always reported as taken, whether or not the engine is ready.
    return true;
}

void SynthEditor_c::updateCirLinMode() {
    if (!synth || !windowOpen.load() || knobModeIndex < 0)
        return;
    // An engine value below 0.5 means circular; every own control gets the same mode.
    const bool circular = synth->getParameterKx(knobModeIndex) < 0.5f;
    for (int i = 0; i < editCount; ++i)
        if (controlTable[i].control)
            controlTable[i].control->setCirLinMode(circular);
}

bool SynthEditor_c::textEditTakes(VstKeyCode& key, bool down) {
    CFrame* kitFrame = getFrame();
    CView* focus = kitFrame ? kitFrame->getFocusView() : nullptr;
    // Keys reach the kit here only while the focused view edits text.
    if (!focus || !focus->editsText())
        return false;
    if (!down) {
        // The release of a key of the edit is the edit's too.
        kitFrame->handleKeyUp(key);
        return true;
    }
    // A key press counts as taken whenever the frame returns anything other than kKeyNotTaken.
    return kitFrame->handleKeyDown(key) != kKeyNotTaken;
}

// Keys a host hands in go to the engine first, then to the kit; only a text
// being edited comes before the engine, as the system's own text field
// would: the arrows the engine takes for stepping program files move the
// caret of the edit instead, and no key the edit takes reaches the engine.
bool SynthEditor_c::onKeyDown(VstKeyCode& key) {
    const Synth::WindowEdit_c edit(synth);
    if (textEditTakes(key, true))
        return true;
    if (synth) {
        Synth::GuiBusy_c busy(synth);
        // The modifier is packed above the virtual key: virt 3 with modifier 2 gives 515.
        if (synth->processGUICmd(EditorCmd::Key, key.character, key.virt + 256 * key.modifier, nullptr))
            return true;
    }
    // Keys the engine refuses fall back to the base editor.
    return AEffGUIEditor::onKeyDown(key);
}

bool SynthEditor_c::onKeyUp(VstKeyCode& key) {
    const Synth::WindowEdit_c edit(synth);
    if (textEditTakes(key, false))
        return true;
    if (synth) {
        Synth::GuiBusy_c busy(synth);
        if (synth->processGUICmd(EditorCmd::KeyRelease, key.character, key.virt + 256 * key.modifier, nullptr))
            return true;
    }
    return AEffGUIEditor::onKeyUp(key);
}

bool SynthEditor_c::onWheel(float distance) {
    const Synth::WindowEdit_c edit(synth);
    return AEffGUIEditor::onWheel(distance);
}

// Without an engine, entering always succeeds. With one, the window edit starts only once the
// instance is entered, and leave() undoes both in reverse order; call it only after tryEnter
// returned true.
bool SynthEditor_c::tryEnter() {
    if (!synth)
        return true;
    if (!synth->tryEnterInstance())
        return false;
    synth->beginWindowEdit();
    return true;
}

void SynthEditor_c::leave() {
    if (!synth)
        return;
    synth->endWindowEdit();
    synth->leaveInstance();
}

// ---------------------------------------------------------------- per-index setters

void SynthEditor_c::setMouseEnabled(int index, bool on) {
    // Both the own control and the kit control of the slot are switched, if they are there.
    const EditRecord& entry = controlTable[clampIndex(index)];
    if (entry.control)
        entry.control->setMouseEnabled(on);
    if (entry.kitControl)
        entry.kitControl->setMouseEnabled(on);
}

void SynthEditor_c::setFont(int index, CFontDesc* font) {
    const EditRecord& entry = controlTable[clampIndex(index)];
    // Fonts go to kit displays for menus and text, and to own controls for the display kinds;
    // other kinds keep their font.
    switch (entry.kind) {
    case KindMenu:
    case KindText:
        if (auto* display = dynamic_cast<CParamDisplay*>(entry.kitControl))
            display->setFont(font);
        break;
    case KindVarDisplay:
    case KindPMDisplay:
    case KindDepth:
        if (entry.control)
            entry.control->setFont(font);
        break;
    default:
        break;
    }
}

void SynthEditor_c::setHoriAlign(int index, CHoriTxtAlign align) {
    const EditRecord& entry = controlTable[clampIndex(index)];
    switch (entry.kind) {
    case KindMenu:
        // A menu with submenus takes the alignment itself; any other menu is tried as a plain
        // display.
        if (auto* menu = dynamic_cast<CMenuWithSub*>(entry.kitControl))
            menu->setHoriAlign(align);
        else if (auto* display = dynamic_cast<CParamDisplay*>(entry.kitControl))
            display->setHoriAlign(align);
        break;
    case KindText:
        if (auto* display = dynamic_cast<CParamDisplay*>(entry.kitControl))
            display->setHoriAlign(align);
        break;
    case KindVarDisplay:
    case KindPMDisplay:
    case KindDepth:
        if (entry.control)
            entry.control->setHoriAlign(align);
        break;
    default:
        break;
    }
}

void SynthEditor_c::setFont(CFontDesc* font) {
    for (int i = 0; i < editCount; ++i)
        setFont(i, font);
}

void SynthEditor_c::setFontColorRGB(int r, int g, int b, int a) {
    // Each part is cut to one byte (300 becomes 44); the colour is kept even when closed, for the
    // next call.
    fontColour = CColor((unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a);
    if (!windowOpen.load())
        return;
    for (EditRecord& entry : controlTable) {
        // A slot with an own control colours only that control; a kit menu is coloured only when
        // there is no own control.
        if (entry.control)
            entry.control->setDrawColor(fontColour);
        else if (entry.kind == KindMenu)
            if (auto* menu = dynamic_cast<CMenuWithSub*>(entry.kitControl))
                menu->setFontColor(fontColour);
    }
}

// The argument is ignored: the stored colour is applied again.
void SynthEditor_c::setFontColor(uint32_t) {
    setFontColorRGB(fontColour.red, fontColour.green, fontColour.blue, fontColour.alpha);
}

void SynthEditor_c::mouseUpAllControls() {
    if (!windowOpen.load())
        return;
    // Releases a mouse still held by any own control, for example when a drag must stop.
    for (int i = 0; i < editCount; ++i)
        if (controlTable[i].control)
            controlTable[i].control->forceMouseUp();
}

// ---------------------------------------------------------------- registration

void SynthEditor_c::createGeneralKx(CControlKx* control, int index, CModulFrameKx* section) {
    if (!synth || !control || !section)
        return;
    const int i = clampIndex(index);
    // The kind is left as it was; createKnobControl sets it afterwards.
    controlTable[i].control = control;
    control->setDefaultValue(synth->getParaDef(int(paraTable[i])));
    // The value and text are filled in before the control is added to its section.
    updateEdit(i, false);
    section->addView(control);
}

void SynthEditor_c::createGeneralKxMult(CControlKx* control, int first, int count, CModulFrameKx* section) {
    if (!synth || !control || !section)
        return;
    for (int k = 0; k < count; ++k) {
        const int i = clampIndex(first + k);
        // One control serves count edit indices in a row, with its slot k on index first + k; if
        // count is zero or less, the control is only added.
        controlTable[i].control = control;
        control->setEditIdx(k, i);
        control->setDefault(i, synth->getParaDef(int(paraTable[i])));
        updateEdit(i, false);
    }
    section->addView(control);
}

void SynthEditor_c::createGeneralKxCore(CControlKx* control, const int* indices, int count,
                                        CModulFrameKx* section) {
    if (!synth || !control || !section || !indices)
        return;
    // As createGeneralKxMult, but the edit indices come from a list instead of a run.
    for (int k = 0; k < count; ++k) {
        const int i = clampIndex(indices[k]);
        controlTable[i].control = control;
        control->setEditIdx(k, i);
        control->setDefault(i, synth->getParaDef(int(paraTable[i])));
        updateEdit(i, false);
    }
    section->addView(control);
}

void SynthEditor_c::createKnobControl(CControlKx* control, int index, CModulFrameKx* section) {
    createGeneralKx(control, index, section);
    // The kind is set only when createGeneralKx passed its own checks.
    if (control && synth && section)
        controlTable[clampIndex(index)].kind = KindKnob;
}

void SynthEditor_c::createKitControl(CControl* control, int index, int kind, CModulFrameKx* section) {
    if (!synth || !control || !section)
        return;
    const int i = clampIndex(index);
    // Any kit control already in the slot is replaced; the kind decides how valueChanged and
    // updateEdit treat the new one.
    controlTable[i].kitControl = control;
    controlTable[i].kind = kind;
    control->setDefaultValue(synth->getParaDef(int(paraTable[i])));
    updateEdit(i, false);
    section->addView(control);
}
