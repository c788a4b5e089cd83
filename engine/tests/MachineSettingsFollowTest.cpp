// Machine-wide settings changed by another instance: two drum engines in one
// process share the preferences file. What one changes through its setup
// page's switches (the parameter path, which stores the change) the other
// takes when it looks (followMachineSettings, at its editor's idle): its
// editor redraws the switch, its engine plays with it (the pan law heard
// on a panned pad), and nothing is stored by the look.
#include "base/OsLib_c.h"
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace notestest;

namespace {

// The setup page's switches (edit indices of the parameter directory):
// EQUAL POWER PAN, PAD VELOCITY, KNOB MODE, NOTE DISPLAY and MAP 35 TO 84.
constexpr int PanLaw = 5039, PadVelocity = 5038, KnobMode = 5197, NoteDisplay = 5036, Map35To84 = 5037;
// A pad panned halfway right.
constexpr int HalfRight = 50;

class MachineSettingsFollow : public ::testing::Test {
protected:
    void SetUp() override {
        other = std::make_unique<EngineRig>(VandrelLayoutVST, &otherEditor);
        listener = std::make_unique<EngineRig>(VandrelLayoutVST, &listenerEditor);
        // Both start from the settings the file holds now.
        other->engine->followMachineSettings();
        listener->engine->followMachineSettings();
        listenerEditor.clear();
    }
    // A switch clicked in the other instance's setup page: on (1) or off (0).
    void click(int id, float value) { other->engine->setParameterAutomated(id, value); }
    float shown(EngineRig& rig, int id) { return rig.engine->getParameterKx(id); }
    // The right-to-left ratio of the loudest samples of a kick on pad 0,
    // panned halfway right, in the instance that did not click.
    double rightToLeft() {
        Vandrel_c& e = *listener->engine;
        e.hardNoteOff(0);
        for (int b = 0; b < 4; ++b)
            listener->render();
        listener->noteOn(0, 35, 127);
        float left = 0.0f, right = 0.0f;
        for (int b = 0; b < 16; ++b) {
            listener->render();
            left = std::max(left, listener->peak(0));
            right = std::max(right, listener->peak(1));
        }
        EXPECT_GT(left, 1e-3f) << "the kick did not sound";
        return left > 0.0f ? double(right) / double(left) : 0.0;
    }

    DirtyRecorder otherEditor, listenerEditor;
    std::unique_ptr<EngineRig> other, listener;
};

// The pan law: equal power puts a pad at b = (pan + 1) / 2 at sqrt(b) right
// and sqrt(1 - b) left, equal volume at b and 1 - b: halfway right, the
// right side is sqrt(3) or 3 times the left.
TEST_F(MachineSettingsFollow, AnotherInstancesPanLawIsShownAndHeard) {
    Vandrel_c& e = *listener->engine;
    useModel(e, 0);
    change(e, e.getInsSet(), 0, VandrelGloIns_c::pHumanOnOff, 0);
    change(e, e.getInsSet(), 0, VandrelGloIns_c::pPanorama, HalfRight);
    const double equalPower = std::sqrt(3.0), equalVolume = 3.0;
    click(PanLaw, 1.0f);
    e.followMachineSettings();
    ASSERT_EQ(shown(*listener, PanLaw), 1.0f);
    EXPECT_NEAR(rightToLeft(), equalPower, 1e-4);

    for (const float law : {0.0f, 1.0f}) {
        SCOPED_TRACE(law == 0.0f ? "EQUAL POWER PAN unticked" : "ticked again");
        click(PanLaw, law);
        listenerEditor.clear();
        const Tool::Disk::FileStamp_t stored = OsLib_c::preferencesStamp();
        EXPECT_TRUE(e.followMachineSettings());
        EXPECT_EQ(shown(*listener, PanLaw), law);
        EXPECT_TRUE(listenerEditor.wasDirty(PanLaw)) << "the switch was not redrawn";
        EXPECT_TRUE(OsLib_c::preferencesStamp() == stored) << "the look wrote the preferences";
        EXPECT_NEAR(rightToLeft(), law == 0.0f ? equalVolume : equalPower, 1e-4);
        EXPECT_FALSE(e.followMachineSettings()) << "taken again with the file unchanged";
    }
}

// Every switch of the setup page, changed together in the other instance,
// reaches the one that looks; the first's own changes meanwhile are kept.
TEST_F(MachineSettingsFollow, EverySwitchOfTheSetupPageIsTaken) {
    struct Switch {
        const char* name;
        int id;
    } switches[] = {{"EQUAL POWER PAN", PanLaw}, {"PAD VELOCITY", PadVelocity}, {"KNOB MODE", KnobMode},
                    {"NOTE DISPLAY", NoteDisplay}, {"MAP 35 TO 84", Map35To84}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        const float before = shown(*listener, s.id);
        ASSERT_EQ(shown(*other, s.id), before);
        click(s.id, before < 0.5f ? 1.0f : 0.0f);
        ASSERT_NE(shown(*other, s.id), before);
        EXPECT_EQ(shown(*listener, s.id), before) << "taken before the look";
    }
    listenerEditor.clear();
    EXPECT_TRUE(listener->engine->followMachineSettings());
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(shown(*listener, s.id), shown(*other, s.id));
        EXPECT_TRUE(listenerEditor.wasDirty(s.id)) << "the switch was not redrawn";
    }
}

} // namespace
