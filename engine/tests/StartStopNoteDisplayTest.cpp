// Two steps of the drum engine's parameter follow-up: the kit's and each
// loop's "Flag Start/Stop with the host playback" reach their own player
// (the groove player or that loop's player), whether the switch itself
// changes or a program load brings the whole instrument, so that only the
// players whose switch is on start and stop with the host's transport; and
// "NoteDisplayType" shows every trigger, every sample's base note and every
// pad map's trigger as a note name or as a number, and has the editor
// redrawn.

#include "Source/Synth/tests/plugin/QuietHost.h"
#include "engine/tests/NotesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace notestest;

namespace {

using G = VandrelGlo_c;

// The host's transport for the engine's next block.
void hostTransport(bool playing) {
    VstTimeInfo& t = plugintest::quietTime;
    t.tempo = 120.0;
    t.sampleRate = EngineRig::Rate;
    t.timeSigNumerator = 4;
    t.timeSigDenominator = 4;
    t.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | (playing ? kVstTransportPlaying : 0);
}

// ---------------------------------------------------------------------------
// Start and stop with the host

// A switch of the engine's set and the player it belongs to.
struct Switch {
    const char* name;
    int parameter;
    std::string player;
};

const Switch Switches[] = {
    {"kit", G::pStartStopKit, "groove"},         {"loop 0", G::startStopLoop(0), "loop 0"},
    {"loop 1", G::startStopLoop(1), "loop 1"},   {"loop 2", G::startStopLoop(2), "loop 2"},
    {"loop 3", G::startStopLoop(3), "loop 3"},   {"loop 4", G::startStopLoop(4), "loop 4"},
    {"loop 5", G::startStopLoop(5), "loop 5"},
};

// How the switch changes: through the parameter path, or quietly in the
// set and then the follow-up of the whole instrument, as after a program
// load.
enum class Way { Parameter, WholeInstrument };

class StartStopFollowUp : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        forgetChannelPreferences();
        hostTransport(false);
        rig = std::make_unique<EngineRig>();
        rig->render();
    }
    void TearDown() override {
        rig.reset();
        plugintest::quietTime = VstTimeInfo{};
    }
    Vandrel_c& engine() { return *rig->engine; }
    // The players by name: "groove" and "loop 0" to "loop 5".
    std::vector<std::pair<std::string, MIDIPlayer_c*>> players() {
        std::vector<std::pair<std::string, MIDIPlayer_c*>> all = {{"groove", &engine().getGroovePlayer()}};
        for (int l = 0; l < Vandrel_c::Loops; ++l)
            all.push_back({"loop " + std::to_string(l), &engine().getLoopPlayer(l)});
        return all;
    }
    std::vector<std::string> names(bool (*keep)(MIDIPlayer_c&)) {
        std::vector<std::string> out;
        for (const auto& [name, player] : players())
            if (keep(*player))
                out.push_back(name);
        return out;
    }
    static bool switchOn(MIDIPlayer_c& p) { return p.getParaVal(0, MIDIPlayer_c::pFlagStartStop) != 0; }
    static bool playing(MIDIPlayer_c& p) { return p.getParaVal(0, MIDIPlayer_c::pOnOff) != 0; }
    static bool any(MIDIPlayer_c&) { return true; }
    void setSwitch(const Switch& s, int value) {
        if (GetParam() == Way::Parameter) {
            change(engine(), engine().getEngineSet(), 0, s.parameter, value);
        } else {
            engine().getEngineSet().getParaSet()->setParaVal(0, s.parameter, value);
            engine().postprocessParaChange(0, nullptr, -1);
        }
    }
    // The host starts its transport: the players that start with it. Then
    // the host stops it again.
    std::vector<std::string> startedByHost() {
        hostTransport(true);
        rig->render();
        std::vector<std::string> on = names(playing);
        hostTransport(false);
        rig->render();
        return on;
    }

    std::unique_ptr<EngineRig> rig;
};

TEST_P(StartStopFollowUp, EachSwitchReachesItsOwnPlayer) {
    const std::vector<std::string> all = names(any);
    for (const Switch& s : Switches) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> others = all;
        std::erase(others, s.player);

        setSwitch(s, 0);
        EXPECT_EQ(names(switchOn), others);
        // The host's start leaves this player alone and starts the others.
        EXPECT_EQ(startedByHost(), others);

        setSwitch(s, 1);
        EXPECT_EQ(names(switchOn), all);
        EXPECT_EQ(startedByHost(), all);
        // And the host's stop has stopped them all again.
        EXPECT_EQ(names(playing), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, StartStopFollowUp, ::testing::Values(Way::Parameter, Way::WholeInstrument),
                         [](const ::testing::TestParamInfo<Way>& way) {
                             return way.param == Way::Parameter ? "ParameterChange" : "WholeInstrument";
                         });

// ---------------------------------------------------------------------------
// Note display

// The name of MIDI note n as the engine shows notes: C3 is note 60.
std::string noteName(int n) {
    static const char* const Names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return Names[n % 12] + std::to_string(n / 12 - 2);
}

std::string display(Parameter_c* p) {
    Kel::String_c text;
    p->getDisplay(text);
    return text.c_str();
}

TEST(NoteDisplayFollowUp, NotesShowAsNamesOrNumbersEverywhere) {
    forgetChannelPreferences();
    DirtyRecorder editor;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    rig.render();
    Part_c& sampler = e.getVandrelVoice(0).sampler;
    PadMapper_c& maps = e.getPadMapper();
    struct Shown {
        std::string what;
        Parameter_c* parameter;
    };
    std::vector<Shown> shown;
    // A pad's and the last slice's trigger and base note; the first and last
    // pad's triggers in the first and last pad map.
    for (const int i : {0, Vandrel_c::Instruments - 1}) {
        shown.push_back({"trigger of " + std::to_string(i), e.getSynGloIns().getParaPtr(i, SynGloIns_c::pTrigger)});
        shown.push_back({"base note of " + std::to_string(i), sampler.getParaPtr(i, SamQD_c::ParaBaseNote)});
    }
    for (const int pad : {0, PadMapper_c::Pads - 1})
        for (const int map : {0, PadMapper_c::Maps - 1})
            shown.push_back({"map " + std::to_string(map) + " trigger of pad " + std::to_string(pad),
                             maps.getParaPtr(0, PadMapper_c::padTrigger(pad, map))});
    for (const Shown& s : shown)
        ASSERT_NE(s.parameter, nullptr) << s.what;

    for (const int numbers : {1, 0, 1}) {
        SCOPED_TRACE(numbers ? "numbers" : "names");
        const int redraws = editor.fullRedraws;
        change(e, e.getSysGlo(), 0, SysGlo_c::pNoteDisplayType, numbers);
        EXPECT_GT(editor.fullRedraws, redraws);
        for (const Shown& s : shown) {
            const int note = s.parameter->getVal();
            EXPECT_EQ(display(s.parameter), numbers ? std::to_string(note) : noteName(note)) << s.what;
        }
    }
}

} // namespace
