// A state the host hands back and the engine refuses is no state lost:
// the host's saves get its bytes back, byte for byte, while the instance
// has not changed since (notes played, another pad or page chosen, the
// host's program choice: no change), and its own state once it has (an
// edit through the editor, the host or a controller, a kit, pad, sample or
// program loaded, a performance set's kit, another state restored). The
// user is told in words they can act on: why, what plays instead, that the
// saved state is kept until they change something, and to keep a copy.
#include "Source/Synth/ChunkChain.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EditorCommandsTestSupport.h"
#include "engine/tests/UnknownBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <functional>

using namespace commandtest;

namespace {

std::string bankOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, false);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

std::string programOf(Vandrel_c& e) {
    void* data = nullptr;
    const int size = e.getChunk(&data, true);
    return size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// A block id as its four characters read.
std::string blockName(int id) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8)
        name.push_back(static_cast<char>((id >> shift) & 0xff));
    return name;
}

int restore(Vandrel_c& e, std::string bytes, bool program = false) {
    return e.setChunk(bytes.data(), static_cast<int>(bytes.size()), program);
}

// The ways a saved state is refused, each made from a state of the
// engine's own.
struct Damage_t {
    const char* name;
    std::function<std::string(const std::string& good, const std::string& program)> make;
    const char* why;  // the words the message gives for it
};

const Damage_t Damages[] = {
    {"cut in half", [](const std::string& good, const std::string&) { return good.substr(0, good.size() / 2); },
     "damaged"},
    {"a later version's block",
     [](const std::string& good, const std::string&) { return good + enginetest::unknownBlock(); },
     "later version"},
    {"a pad's program where the bank belongs", [](const std::string&, const std::string& program) { return program; },
     "later version"},
};

class RefusedState : public EditorCommands {
protected:
    // A fresh instance whose pad 1 plays a kick model (a pad with a sound
    // of its own is saved).
    void fresh() {
        start();
        engine().getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, 1);
    }
    void SetUp() override {
        fresh();
        // Pad 1 tuned up: a state that differs from a fresh instance's.
        engine().getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 7);
        good = bankOf(engine());
        program = programOf(engine());
        ASSERT_FALSE(good.empty());
        ASSERT_FALSE(program.empty());
        engine().getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 0);
    }
    // Refuses `bytes`; the instance's own state before, and the message.
    void refuse(const std::string& bytes) {
        own = bankOf(engine());
        responder().clear();
        ASSERT_EQ(restore(engine(), bytes), 0);
        ASSERT_TRUE(bankOf(engine()) == bytes) << "the refused state is the host's save";
    }
    const MessageBox_t* told() {
        for (const MessageBox_t& m : messages)
            if (m.heading == Synth::RefusedStateTitle)
                return &m;
        return nullptr;
    }
    std::vector<MessageBox_t> messages;
    std::string good, program, own;
};

// Every way of refusing keeps the bytes for every save while nothing
// changes, and tells it once, in words a musician can act on.
TEST_F(RefusedState, EachSaveGivesTheRefusedBytesBackAndTheBoxSaysWhatHappened) {
    for (const Damage_t& d : Damages) {
        SCOPED_TRACE(d.name);
        const std::string refused = d.make(good, program);
        refuse(refused);
        EXPECT_TRUE(bankOf(engine()) == refused) << "the first save";
        EXPECT_TRUE(bankOf(engine()) == refused) << "a second save";
        messages = responder().messages();
        const MessageBox_t* box = told();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const MessageBox_t& m) { return m.heading == Synth::RefusedStateTitle; }),
                  1);
        for (const char* words : {"The sound saved in this project for this QDV could not be loaded", d.why,
                                  "It goes on playing", "every save of the project keeps it as it was",
                                  "until you change something in this QDV", "Keep a copy of the project"})
            EXPECT_NE(box->text.find(words), std::string::npos) << "\"" << words << "\" in:\n" << box->text;
        EXPECT_EQ(box->namesInstance, "this QDV");
        // The readers' own words end it, for the log and for support.
        EXPECT_NE(box->text.find(d.name == Damages[0].name ? "breaks off at byte" : "format mismatch"),
                  std::string::npos)
            << box->text;
        // A good state restored is another state: the instance's own from
        // then on.
        ASSERT_GT(restore(engine(), good), 0);
        EXPECT_EQ(engine().getInsSet().getParaVal(0, VandrelGloIns_c::pCoarseTune), 7);
        EXPECT_TRUE(bankOf(engine()) != refused);
        engine().getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 0);
    }
}

// What changes nothing the instance saves leaves the refused bytes the
// save: notes (from the host, and a pad they select), another pad, slice or
// page chosen, the host's program choice, the editor's sample display.
TEST_F(RefusedState, NotesAndWhatTheEditorShowsAreNoChange) {
    const std::string refused = good.substr(0, good.size() / 2);
    refuse(refused);
    const struct {
        const char* name;
        std::function<void(Vandrel_c&)> act;
    } nothings[] = {
        {"notes played",
         [this](Vandrel_c&) {
             for (int k = 0; k < 8; ++k) {
                 engineRig().noteOn(9, 36 + k, 100);
                 engineRig().render();
                 engineRig().noteOff(9, 36 + k);
                 engineRig().render();
             }
         }},
        {"a pad a note selects",
         [](Vandrel_c& e) {
             e.holdCmdtoGUI(ToEditor::EditIns, 9, 0, 0, 0, HD_RemoveDouble);
             e.SynthIdle();
         }},
        {"a slice chosen", [](Vandrel_c& e) { e.setEditIns(Vandrel_c::FirstSlice + 64 + 3); }},
        {"a page chosen", [](Vandrel_c& e) { e.setParameterAutomated(VandrelId::EditPage, 2.0f / 99.0f); }},
        {"the host's program",
         [](Vandrel_c& e) {
             e.dispatcher(effSetProgram, 0, 20, nullptr, 0.0f);
             e.SynthIdle();
         }},
        {"the velocity zone page", [](Vandrel_c& e) {
             e.getInsSet().setParaVal(e.getEditIns(), VandrelGloIns_c::pVelZone, 2);
         }},
    };
    for (const auto& n : nothings) {
        SCOPED_TRACE(n.name);
        n.act(engine());
        EXPECT_TRUE(bankOf(engine()) == refused);
    }
}

// Every way of changing what the instance plays makes its own state the
// save, and the refused one is gone for good (a change put back does not
// bring it back).
TEST_F(RefusedState, AChangeSavesTheInstancesOwnStateFromThenOn) {
    const Tool::Disk::Path_c sample = wav("hit.wav");
    // A pad file and a kit file of a pad tuned up.
    const Tool::Disk::Path_c padFile(files.file("tuned.fxp"));
    const Tool::Disk::Path_c kitFile(files.file("tuned.QD_V_Kit"));
    engine().getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 5);
    ASSERT_TRUE(engine().exportPatch(0, padFile));
    ASSERT_TRUE(engine().exportKit(kitFile, false, true));
    engine().getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 0);
    constexpr int tune = VandrelId::padStrip(0, VandrelId::PadTuneRow);

    const struct {
        const char* name;
        std::function<void(Vandrel_c&)> act;
    } changes[] = {
        {"a knob turned in the editor", [](Vandrel_c& e) { e.setParameterAutomated(tune, 0.6f); }},
        {"the host's automation", [](Vandrel_c& e) { e.setParameter(tune, 0.4f); }},
        {"a controller",
         [](Vandrel_c& e) {
             Part_c* part = nullptr;
             int parameter = -1, set = -1;
             ASSERT_TRUE(e.getPartParaIdx(tune, &part, &parameter, &set));
             e.CCsetParameterCore(tune, part, set, parameter, 0.7f, false);
         }},
        {"a sample loaded", [this, sample](Vandrel_c&) { load(5, 0, sample); }},
        {"a pad file loaded", [padFile](Vandrel_c& e) { ASSERT_GT(e.importPatch(3, padFile), 0); }},
        {"a kit loaded", [kitFile](Vandrel_c& e) { ASSERT_GT(e.importKit(kitFile), 0); }},
        {"a performance set's kit",
         [this, kitFile](Vandrel_c& e) {
             editor.importThroughEngine = true;
             e.getPerfSet().setEntry(4, kitFile);
             e.holdCmdtoGUI(ToEditor::MidiProgram, 0, 4);
             e.SynthIdle();
             editor.importThroughEngine = false;
         }},
        {"the host's program load", [this](Vandrel_c& e) { ASSERT_GT(restore(e, program, true), 0); }},
        {"the pads cleared",
         [this](Vandrel_c&) {
             responder().pressButton("Yes");
             command(VandrelCmd::ClearPads);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::string refused = good.substr(0, good.size() / 2);
        refuse(refused);
        ASSERT_TRUE(bankOf(engine()) == refused);
        c.act(engine());
        const std::string saved = bankOf(engine());
        EXPECT_TRUE(saved != refused);
        EXPECT_FALSE(saved.empty());
        // The instance's own state: it reads back whole.
        EXPECT_GT(restore(engine(), saved), 0);
    }

    // Put back as it was, the change still saves the instance's own.
    fresh();
    const std::string refused = good.substr(0, good.size() / 2);
    refuse(refused);
    engine().setParameterAutomated(tune, 0.6f);
    EXPECT_TRUE(bankOf(engine()) != refused);
    engine().setParameterAutomated(tune, 0.5f);
    ASSERT_EQ(engine().getInsSet().getParaVal(0, VandrelGloIns_c::pCoarseTune), 0);
    EXPECT_TRUE(bankOf(engine()) != refused);
}

// A state the host restores before the instance's first resume: the
// start-up kit (the factory kit shipped beside the plug-in) plays in its
// place, and its load is no change.
TEST(RefusedStateAtStart, TheStartUpKitPlaysInItsPlaceAndChangesNothing) {
    ::setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
    struct Unset {
        ~Unset() { ::unsetenv("QDV_RESOURCES"); }
    } unset;
    std::string good;
    {
        enginetest::EngineRig maker;
        maker.engine->getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 7);
        good = bankOf(*maker.engine);
    }
    const std::string refused = good.substr(0, good.size() / 3);
    enginetest::EngineRig rig(VandrelLayoutVST, nullptr, false);
    Vandrel_c& e = *rig.engine;
    e.open();
    e.setSampleRate(enginetest::EngineRig::Rate);
    ASSERT_EQ(restore(e, refused), 0);
    e.resume();
    Kel::String_c kit;
    e.getKitSet().getParaString(0, KitGlo_c::pKitName, &kit);
    ASSERT_FALSE(kit.empty()) << "a start-up kit was loaded";
    EXPECT_TRUE(bankOf(e) == refused);
    const std::vector<MessageBox_t> messages = rig.responder.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().heading, Synth::RefusedStateTitle);
    EXPECT_NE(messages.back().text.find("It plays its start-up kit instead."), std::string::npos)
        << messages.back().text;
}

// A state larger than any the engine keeps is refused and not kept: the
// box says the next save replaces it.
TEST_F(RefusedState, AStateTooLargeToKeepIsToldSo) {
    refuse(good.substr(0, good.size() / 2));
    responder().clear();
    engine().refuseHostState(nullptr, int64_t{Synth::MaxStateBytes} + 1, Synth::Refusal_t::TooLarge,
                             "damaged chunk: 4000000 bytes, more than a state holds");
    EXPECT_TRUE(bankOf(engine()) == own) << "the state kept before is not the project's any more";
    messages = responder().messages();
    ASSERT_NE(told(), nullptr);
    EXPECT_NE(told()->text.find("The saved sound cannot be kept: the next save of the project stores what this QDV "
                                "plays in its place."),
              std::string::npos)
        << told()->text;
}

// What a save holds, each kind the comparison must see, changed by its own
// setter against a kept refused state: the instance's MIDI settings (the
// pitch-bend ranges, the controller mode, the channel), the kit's name, the
// master volume, a pad's sound, the tuning table, a send unit's effect, and
// the program names. Each change makes the instance's own state the save.
TEST_F(RefusedState, EveryStoredSettingIsAChange) {
    const struct {
        const char* name;
        std::function<void(Vandrel_c&)> act;
    } changes[] = {
        {"the pitch-bend range up", [](Vandrel_c& e) { e.getSynGlo().setParaVal(0, SynGlo_c::pBendUpAmount, 12); }},
        {"the pitch-bend range down", [](Vandrel_c& e) { e.getSynGlo().setParaVal(0, SynGlo_c::pBendDownAmount, 7); }},
        {"the MIDI controller mode", [](Vandrel_c& e) { e.getSynGlo().setParaVal(0, SynGlo_c::pCCMode, 0); }},
        {"the host may set the program",
         [](Vandrel_c& e) { e.getSynGlo().setParaVal(0, SynGlo_c::pAllowHostProgram, 0); }},
        {"the master volume", [](Vandrel_c& e) { e.getSynGlo().setParaVal(0, SynGlo_c::pMasterVol, 3); }},
        {"a pad's pitch-bend range up", [](Vandrel_c& e) { e.getSynGloIns().setParaVal(0, SynGloIns_c::pBendUp, 9); }},
        {"a pad's pitch-bend range down",
         [](Vandrel_c& e) { e.getSynGloIns().setParaVal(0, SynGloIns_c::pBendDown, 5); }},
        {"a pad's MIDI channel", [](Vandrel_c& e) { e.getSynGloIns().setParaVal(0, SynGloIns_c::pInsChIdx, 4); }},
        {"a pad's mod wheel taken",
         [](Vandrel_c& e) { e.getSynGloIns().setParaVal(0, SynGloIns_c::pReceiveModWheel, 0); }},
        {"a pad's trigger note", [](Vandrel_c& e) { e.getSynGloIns().setParaVal(0, SynGloIns_c::pTrigger, 50); }},
        {"the kit's name", [](Vandrel_c& e) { e.getKitSet().setParaCharPtr(0, KitGlo_c::pKitName, "Renamed Kit"); }},
        {"a pad's tune", [](Vandrel_c& e) { e.getInsSet().setParaVal(0, VandrelGloIns_c::pCoarseTune, 3); }},
        {"a kit mute", [](Vandrel_c& e) { e.getEngineSet().setParaVal(0, VandrelGlo_c::pKitMute, 1); }},
        {"a pad's program name", [](Vandrel_c& e) { e.setInsPrgName(0, "Renamed Pad"); }},
        {"the tuning table",
         [](Vandrel_c& e) {
             ParaSet_c* tuning = e.getTuningParaSet();
             ASSERT_NE(tuning, nullptr);
             tuning->setPara01(0, 0, tuning->getPara01(0, 0) < 0.5f ? 1.0f : 0.0f);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::string refused = good.substr(0, good.size() / 2);
        refuse(refused);
        c.act(engine());
        const std::string saved = bankOf(engine());
        EXPECT_FALSE(saved.empty());
        EXPECT_TRUE(saved != refused) << "the change was taken for none";
    }

    // Every kind of block the bank holds (each registered parameter set,
    // engine-wide, per pad and per send unit), one stored value of it moved.
    fresh();
    Vandrel_c& e = engine();
    for (int r = 0; r < e.getRegModCount(); ++r) {
        const RegMod_t* record = e.getRegMod(r);
        ParaSet_c* set = record != nullptr ? record->set : nullptr;
        if (set == nullptr)
            continue;
        SCOPED_TRACE(blockName(record->chunkId));
        const Parameter_c* row = set->getParaPtr(0);
        ASSERT_NE(row, nullptr);
        int moved = -1;
        for (int p = 0; p < set->getParameterCount() && moved < 0; ++p) {
            const Parameter_c& para = row[p];
            if (para.isViewOnly() || para.getType() == ParaType_t::Sel || para.getType() == ParaType_t::CharPtr ||
                para.getType() == ParaType_t::String || para.getType() == ParaType_t::FloatArray ||
                para.getLowValue() == para.getHighValue())
                continue;
            moved = p;
        }
        if (moved < 0)
            continue;
        const std::string refused = good.substr(0, good.size() / 2);
        refuse(refused);
        const int was = set->getParaVal(0, moved);
        set->setParaVal(0, moved, was == row[moved].getHighValue() ? row[moved].getLowValue() : row[moved].getHighValue());
        ASSERT_NE(set->getParaVal(0, moved), was);
        char name[ParaSet_c::NameBufferSize] = {};
        set->getParaName(0, moved, name);
        EXPECT_TRUE(bankOf(e) != refused) << "\"" << name << "\" moved was taken for no change";
        set->setParaVal(0, moved, was);
    }
}

// What only the editor shows, and what notes select, is all that is left
// out of the comparison: these parameters and no other (the edited pad and
// slice, the page, the displays and their zoom, the menus' last choices).
// Each moved alone leaves the refused bytes the save.
TEST_F(RefusedState, OnlyTheViewIsLeftOut) {
    Vandrel_c& e = engine();
    std::vector<std::string> viewOnly;
    struct Moved_t {
        ParaSet_c* set;
        int parameter;
        std::string name;
    };
    std::vector<Moved_t> moves;
    for (int r = 0; r < e.getRegModCount(); ++r) {
        const RegMod_t* record = e.getRegMod(r);
        ParaSet_c* set = record != nullptr ? record->set : nullptr;
        if (set == nullptr)
            continue;
        const std::string block = blockName(record->chunkId);
        const Parameter_c* row = set->getParaPtr(0);
        ASSERT_NE(row, nullptr);
        for (int p = 0; p < set->getParameterCount(); ++p) {
            if (!row[p].isViewOnly())
                continue;
            char name[ParaSet_c::NameBufferSize] = {};
            set->getParaName(0, p, name);
            const std::string entry = block + " " + name;
            if (std::find(viewOnly.begin(), viewOnly.end(), entry) == viewOnly.end())
                viewOnly.push_back(entry);
            moves.push_back({set, p, entry});
        }
    }
    std::sort(viewOnly.begin(), viewOnly.end());
    const std::vector<std::string> expected = {
        "SYG0 Edit Ins",
        "SYG0 Edit Page",
        "SYG0 Program",
        "SYG0 Sample Display",
        "SYG0 keyboard",
        "SYG1 Edited",
        "SYG1 Global Display",
        "SYG1 Global Display Entry",
        "SYG2 File IO",
        "SYG2 SD Sample",
        "SYG2 SD Slider",
        "SYG2 SD Slider Size",
        "SYG2 SD Zoom",
        "SYG2 Vel Zone",
        "SYH2 Edit Mode",
        "SYH2 Edited Slice",
        "SYH2 ExtEditor",
        "SYH2 Kit Ins Fx Selector",
        "SYH2 Last Edited Ins kit 0",
        "SYH2 Last Edited Ins kit 1",
        "SYH2 Last Edited Ins kit 2",
        "SYH2 Last Edited Ins loop 0",
        "SYH2 Last Edited Ins loop 1",
        "SYH2 Last Edited Ins loop 2",
        "SYH2 Last Edited Ins loop 3",
        "SYH2 Last Edited Ins loop 4",
        "SYH2 Last Edited Ins loop 5",
        "SYH2 Loo Ins Fx Selector",
        "SYH2 PerformanceSet view sta",
        "SYH2 SampleBrowser",
    };
    EXPECT_EQ(viewOnly, expected);

    const std::string refused = good.substr(0, good.size() / 2);
    refuse(refused);
    for (const Moved_t& m : moves) {
        SCOPED_TRACE(m.name);
        const Parameter_c& para = m.set->getParaPtr(0)[m.parameter];
        if (para.getType() == ParaType_t::CharPtr)
            m.set->setParaCharPtr(0, m.parameter, "another view");
        else if (para.getLowValue() != para.getHighValue())
            m.set->setParaVal(0, m.parameter,
                              m.set->getParaVal(0, m.parameter) == para.getHighValue() ? para.getLowValue()
                                                                                        : para.getHighValue());
        EXPECT_TRUE(bankOf(e) == refused);
    }
}

// A refused state longer than the chunk buffer (a later version's long
// bank) goes back to the host whole through the plug-in's bank save, at
// every save.
TEST_F(RefusedState, AStateLongerThanTheChunkBufferGoesBackWhole) {
    std::string longer = enginetest::unknownBlock();
    const size_t body = static_cast<size_t>(Synth::ChunkBufferBytes) + 65536;
    longer.resize(longer.size() + body, '\x5a');
    ChunkChain_c::writeWord(reinterpret_cast<uint8_t*>(longer.data()) + 4, static_cast<int32_t>(longer.size()));
    const std::string refused = good + longer;
    ASSERT_GT(refused.size(), static_cast<size_t>(Synth::ChunkBufferBytes));
    ASSERT_LE(refused.size(), static_cast<size_t>(Synth::MaxStateBytes));

    Vandrel_c& e = engine();
    std::string copy = refused;
    EXPECT_EQ(e.dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data(), 0.0f), 0);
    for (const char* save : {"the first save", "a second save"}) {
        SCOPED_TRACE(save);
        void* data = nullptr;
        const VstIntPtr size = e.dispatcher(effGetChunk, 0, 0, &data, 0.0f);
        ASSERT_EQ(size, static_cast<VstIntPtr>(refused.size()));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(std::memcmp(data, refused.data(), refused.size()) == 0);
    }
}

} // namespace
