#pragma once
// What the note intake and follow-up tests share: an editor that records the
// entries it is asked to redraw, the voice table as a list, the records the
// audio thread sent to the editor side, and a parameter change with the
// engine's follow-up, as the parameter path makes it.

#include "Source/Synth/PolyNoteTable_c.h"
#include "base/Preferences_c.h"
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace notestest {

using enginetest::EngineRig;

using DirtyRecorder = enginetest::RecordingEditor;

struct Voice_t {
    int instrument;
    int note;
    NoteState_t state;
    bool operator==(const Voice_t&) const = default;
};

// The voices in use, in voice order.
inline std::vector<Voice_t> voicesInUse(Vandrel_c& engine) {
    std::vector<Voice_t> out;
    PolyNoteTable_c* table = engine.getNoteTable();
    for (int v = 0; table != nullptr && v < table->getEntryCount(); ++v) {
        const PolyNoteEntry_t* e = table->get(v);
        if (e != nullptr && e->state != NS_Free)
            out.push_back({e->instrumentIndex, e->note, e->state});
    }
    return out;
}

inline std::vector<Voice_t> heldVoices(Vandrel_c& engine) {
    std::vector<Voice_t> out;
    for (const Voice_t& v : voicesInUse(engine))
        if (v.state == NS_Held)
            out.push_back(v);
    return out;
}

// Takes every record queued for the editor side.
inline std::vector<HoldData_c> takeEditorRecords(Vandrel_c& engine) {
    std::vector<HoldData_c> out;
    HoldData_c r;
    while (engine.getRingToGUI().unholdEvent(&r))
        out.push_back(r);
    return out;
}

// A change of one parameter through the parameter path: the value, the
// part's own follow-up, then the engine's.
// The test thread also renders, so the engine takes it for its audio
// thread and hands follow-ups that belong to the editor side over to it:
// the editor side's idle then carries them out, as it would.
inline void change(Vandrel_c& engine, Part_c& part, int set, int parameter, int value) {
    part.setParaVal(set, parameter, value);
    engine.postprocessParaChange(set, &part, parameter);
    engine.SynthIdle();
}

// A pad that plays a drum model instead of samples.
inline void useModel(Vandrel_c& engine, int pad, int generator = VandrelGloIns_c::GenKick2) {
    change(engine, engine.getInsSet(), pad, VandrelGloIns_c::pGen0Type, generator);
}

// Each test starts without stored MIDI channels.
inline void forgetChannelPreferences() {
    Preferences_c& prefs = Preferences_c::shared();
    for (const char* key : {"QDVMidiPad", "QDVMidiLoop0", "QDVMidiLoop1", "QDVMidiLoop2", "QDVMidiLoop3",
                            "QDVMidiLoop4", "QDVMidiLoop5"})
        prefs.remove(key);
}

} // namespace notestest
