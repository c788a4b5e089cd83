// Start-up of the drum engine: folders, the defaults of a fresh instance,
// the MIDI channel preferences, the content scan and a second open.

#include "base/Disk.h"
#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/rex/RexTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace enginetest;

namespace {

// Clears the engine's preference keys, so each case starts from none.
void forgetEnginePreferences() {
    // QDVData holds the data root, QDVMidiPad the pad channel and QDVMidiLoop0 to QDVMidiLoop5 one
    // channel per loop, as the cases below read them back.
    Preferences_c& prefs = Preferences_c::shared();
    for (const char* key : {"QDVData", "QDVMidiPad", "QDVMidiLoop0", "QDVMidiLoop1", "QDVMidiLoop2", "QDVMidiLoop3",
                            "QDVMidiLoop4", "QDVMidiLoop5"})
        prefs.remove(key);
}

// One opened engine shared by the cases that only read its defaults.
class FreshEngine : public ::testing::Test {
protected:
    // Runs once before the suite's first case, so the shared engine is built with no stored data
    // root or channels; a case that changes the engine must put its values back.
    static void SetUpTestSuite() {
        forgetEnginePreferences();
        rig = new EngineRig();
    }
    // Deleting the rig tears the engine down after the last case; clearing the pointer leaves no
    // dangling rig for a later run of the suite.
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    static Vandrel_c& engine() { return *rig->engine; }
    // Every FreshEngine case reads and writes this one engine, so their results must not depend on
    // the order they run in.
    static EngineRig* rig;
};
EngineRig* FreshEngine::rig = nullptr;

// Pads 0 and 47 are the first and last pad: pad p answers MIDI key 35 + p, and every layer's key
// zone starts and ends on that same key.
TEST_F(FreshEngine, PadsAnswerTheirTriggerOnEveryLayer) {
    WaveRAM2_c& memory = engine().getSampleMemory();
    for (int pad : {0, 47}) {
        const int key = 35 + pad;
        EXPECT_EQ(engine().getSynGloIns().getParaVal(pad, SynGloIns_c::pTrigger), key);
        for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer) {
            EXPECT_EQ(memory.getParaVal(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneLo)), key) << layer;
            EXPECT_EQ(memory.getParaVal(pad, WaveRAM2_c::layerPara(layer, WaveRAM2_c::ZoneHi)), key) << layer;
        }
    }
}

// Rows 0, 47, 50, 51, 114 and 434 cover pads and slices: each row's program equals its index, only
// row 0 starts edited, and humanising is on just for rows below FirstSlice.
TEST_F(FreshEngine, InstrumentDefaults) {
    VandrelGloIns_c& set = engine().getInsSet();
    SynGloIns_c& glo = engine().getSynGloIns();
    for (int i : {0, 47, 50, 51, 114, 434}) {
        EXPECT_EQ(glo.getParaVal(i, SynGloIns_c::pProgram), i);
        EXPECT_EQ(glo.getParaVal(i, SynGloIns_c::pEdited), i == 0 ? 1 : 0) << i;
        EXPECT_EQ(set.getParaVal(i, VandrelGloIns_c::pHumanOnOff), i < Vandrel_c::FirstSlice ? 1 : 0) << i;
    }
    // Slice s of a loop answers key 36 + s.
    EXPECT_EQ(glo.getParaVal(51, SynGloIns_c::pTrigger), 36);
    // 51 + 64 * 2 + 7 is slice 7 of loop 2, so it answers 36 + 7 = 43.
    EXPECT_EQ(glo.getParaVal(51 + 64 * 2 + 7, SynGloIns_c::pTrigger), 43);
}

// For a pad row and slice rows alike, the channel starts with EQ and every insert slot off, no
// effect chosen for any slot and none of a slot's effect types active.
TEST_F(FreshEngine, ChannelStartsWithSlotsOffAndSendsSilent) {
    for (int i : {0, 50, 51, 434}) {
        VandrelInst_c& channel = engine().getChannel(i);
        const Parameter_c* row = channel.getInsRow();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row[VandrelGloIns_c::pEQOn].getVal(), 0);
        for (int s = 0; s < VandrelInst_c::Slots; ++s) {
            EXPECT_EQ(row[VandrelGloIns_c::effOn(s)].getVal(), 0);
            EXPECT_EQ(channel.getCurrentEffect(s), nullptr);
            for (int t = 0; t < VandrelInst_c::EffectTypes; ++t)
                EXPECT_FALSE(channel.getEffect(s, t)->isActive()) << "slot " << s << " type " << t;
        }
        // Stage 0 is the main output at level 0 and centre pan, which is not silent; stages 1 and
        // 2 are sends whose level and default both sit at the parameter's low value, which counts
        // as silent.
        GloVolPan_c& out1 = channel.getOutputStage(0);
        EXPECT_EQ(out1.getParaVal(i, GloVolPan_c::ParaLevel), 0);
        EXPECT_EQ(out1.getParaVal(i, GloVolPan_c::ParaPan), 0);
        EXPECT_FALSE(out1.isSilent());
        for (int o = 1; o < 3; ++o) {
            GloVolPan_c& send = channel.getOutputStage(o);
            const Parameter_c* level = send.getParaPtr(i, GloVolPan_c::ParaLevel);
            EXPECT_EQ(level->getVal(), level->getLowValue());
            EXPECT_EQ(level->getDefValue(), level->getLowValue());
            EXPECT_TRUE(send.isSilent());
        }
        // Every insert compressor is held at 0 dB out.
        EXPECT_EQ(channel.getEffect(1, VandrelGloIns_c::EffCompressor)->getParaVal(i, Compressor_c::ParaOutVol), 0);
    }
}

// Units 0, 1 and 20 show that the default types differ from unit to unit; each slot's type is read
// back as its enumeration's display name.
TEST_F(FreshEngine, SendUnitsStartWithTheirEffectTypes) {
    struct Case {
        int unit;
        const char* names[3];
    };
    const Case cases[] = {
        {0, {"Crusher", "Filter", "Delay"}},
        {1, {"Flanger", "Gator", "PingPong"}},
        {20, {"WahWah", "Reverb", "Compressor"}},
    };
    for (const Case& c : cases) {
        VandrelFxSend_c& unit = engine().getSendUnit(c.unit);
        for (int s = 0; s < 3; ++s) {
            // A slot's type lies two parameters after the previous slot's, so slots 0, 1 and 2
            // read ParaType0 + 0, + 2 and + 4.
            const Parameter_c* type = unit.getParaPtr(c.unit, VandrelFxSend_c::ParaType0 + 2 * s);
            ASSERT_NE(type, nullptr);
            char name[64] = {};
            type->getEnuVal(name, sizeof name);
            // Enumeration names are fixed-width, blank-padded.
            std::string shown(name);
            // For "Delay" padded with blanks the last non-blank index is 4, so the erase keeps
            // five characters; an all-blank name gives npos, and npos + 1 wraps to 0, erasing
            // everything.
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown, c.names[s]) << "unit " << c.unit << " slot " << s;
            // The slot's effect is chosen, and stays off with its switch.
            EXPECT_EQ(unit.getCurrentEffect(s), unit.getEffect(s, type->getVal()));
            EXPECT_FALSE(unit.getCurrentEffect(s)->isActive());
        }
    }
}

// In units 0, 7 and 20 the EQ, the slot 2 reverb and the output stage all read the unit's own send
// buffer, the reverb writes back into that same buffer, and only the output stage writes
// elsewhere.
TEST_F(FreshEngine, SendUnitsWorkOnTheirOwnSendBuffer) {
    for (int k : {0, 7, 20}) {
        VandrelFxSend_c& unit = engine().getSendUnit(k);
        EXPECT_EQ(unit.getEqualiser().getInBuf(), &engine().getSendBuffer(k));
        EXPECT_EQ(unit.getEffect(2, VandrelFxSend_c::TypeReverb)->getInBuf(), &engine().getSendBuffer(k));
        EXPECT_EQ(unit.getEffect(2, VandrelFxSend_c::TypeReverb)->getOutBuf(true), &engine().getSendBuffer(k));
        EXPECT_EQ(unit.getOutputStage().getInBuf(), &engine().getSendBuffer(k));
        // "Output Selection Ins" 0: the first stereo output.
        EXPECT_EQ(unit.getOutputStage().getOutBuf(true), &engine().getOutputObject(0));
    }
}

// The layer grid (435 rows of every layer's parameters) is made once, at
// construction: open registers that grid for the instruments instead of
// building another, and the grid keeps its start-up values.
TEST(EngineStartup, TheLayerGridMadeAtConstructionServesTheOpenedEngine) {
    // The rig is made with false as its last argument and opened by hand below, so the grid can be
    // captured between construction and open.
    EngineRig rig(VandrelLayoutVST, nullptr, false);
    WaveRAM2_c& memory = rig.engine->getSampleMemory();
    const ParaSet_c* constructed = memory.getParaSet();
    ASSERT_NE(constructed, nullptr);
    // A grid built again may take the freed object's address, never the
    // descriptions' room: their address tells the two apart.
    const ParaSpec_c* descriptions = constructed->getParaPtr(0)->getParaSpecPtr();
    rig.engine->open();
    EXPECT_EQ(memory.getParaSet(), constructed);
    EXPECT_EQ(memory.getParaSet()->getParaPtr(0)->getParaSpecPtr(), descriptions);
    // After open the constructed grid sits in the per-instrument registry group, and the last
    // instrument's cycling mode and pad 0's last-layer low zone of 35 show its start-up values
    // survived.
    EXPECT_EQ(rig.engine->getRegModGroup(constructed), ModuleRegistry_c::PerInstrument);
    EXPECT_EQ(memory.getParaVal(Vandrel_c::Instruments - 1, WaveRAM2_c::ParaAltMode), WaveRAM2_c::AltCycling);
    EXPECT_EQ(memory.getParaVal(0, WaveRAM2_c::layerPara(WaveRAM2_c::Layers - 1, WaveRAM2_c::ZoneLo)), 35);
}

// Right after open, before any refresh (the host's sample rate refreshes
// every instrument).
TEST(EngineStartup, NoiseGainFollowsTheFilterQOfARefreshedPad) {
    EngineRig rig(VandrelLayoutVST, nullptr, false);
    rig.engine->open();
    DrumSynthLevels_s& levels = rig.engine->getDrumSynthLevels();
    // Rows 3, 51 and 434 (a pad, the first slice and the last row) all start at a noise gain of
    // 0.1.
    for (int i : {3, 51, 434})
        EXPECT_FLOAT_EQ(levels.level[i].load(), 0.1f) << i;
    GenDrumSynth_c& diro = rig.engine->getVandrelVoice(0).diroRaver;
    const struct {
        int q;
        float gain;
    } cases[] = {{100, 0.5f}, {120, 0.3f}, {150, 0.0f}, {40, 0.5f}};
    // Setting the Q alone is not enough; cachePara refreshes row 3 and recomputes its gain: Q 100
    // gives 0.5, 120 gives 0.3, 150 gives 0, and 40, below 100, stays at 0.5. The gain lands in
    // row 3's slot even though voice 0's generator computes it.
    for (const auto& c : cases) {
        diro.setParaVal(3, GenDrumSynth_c::NoiseFilterQ, c.q);
        diro.cachePara(CacheParameter, 3, GenDrumSynth_c::NoiseFilterQ);
        EXPECT_NEAR(levels.level[3].load(), c.gain, 1e-6f) << "Q " << c.q;
    }
    // Other instruments keep their start gain.
    EXPECT_FLOAT_EQ(levels.level[4].load(), 0.1f);
}

// Pad 5's humanise switch and trigger are changed first, so a second open that reset them would
// show; the registry and patch-bay counts must not grow either. Both values are put back at the
// end because the engine is shared.
TEST_F(FreshEngine, SecondOpenChangesNothing) {
    Vandrel_c& e = engine();
    const int records = e.getRegModCount();
    const int constant = e.getPatchBay().getConstantCount();
    const int indexed = e.getPatchBay().getIndexedCount();
    e.getInsSet().setParaVal(5, VandrelGloIns_c::pHumanOnOff, 0);
    e.getSynGloIns().setParaVal(5, SynGloIns_c::pTrigger, 60);
    e.open();
    EXPECT_FALSE(e.isStarting());
    EXPECT_TRUE(e.isOpen());
    EXPECT_EQ(e.getRegModCount(), records);
    EXPECT_EQ(e.getPatchBay().getConstantCount(), constant);
    EXPECT_EQ(e.getPatchBay().getIndexedCount(), indexed);
    EXPECT_EQ(e.getInsSet().getParaVal(5, VandrelGloIns_c::pHumanOnOff), 0);
    EXPECT_EQ(e.getSynGloIns().getParaVal(5, SynGloIns_c::pTrigger), 60);
    e.getInsSet().setParaVal(5, VandrelGloIns_c::pHumanOnOff, 1);
    e.getSynGloIns().setParaVal(5, SynGloIns_c::pTrigger, 40);
}

// A channel the user changed is remembered as the machine's, unless a
// state is restored; one applied again (after a kit or program load) is
// not, so an instance never puts back its channel over another's change.
TEST_F(FreshEngine, LoopChannelReachesSlicesAndPlayerAndIsRememberedOutsideRestores) {
    Vandrel_c& e = engine();
    const int first = Vandrel_c::FirstSlice + 2 * Vandrel_c::SlicesPerLoop;  // 179
    const struct {
        bool restoring;
        bool changed;
        int stored;
    } cases[] = {{true, true, 12}, {false, true, 5}, {false, false, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.restoring ? "during a restore" : "outside a restore") +
                     (c.changed ? ", changed" : ", applied again"));
        Preferences_c::shared().setInteger("QDVMidiLoop2", 12);
        // The restore flag is set only around the update and cleared right after, so later cases
        // and other users of the shared engine see no restore in progress.
        e.loadFlags().stateRestore = c.restoring;
        e.getEngineSet().setParaVal(0, VandrelGlo_c::midiChannelLoop(2), 5);
        e.updateMIDICh(2, c.changed);
        e.loadFlags().stateRestore = false;
        EXPECT_EQ(e.getSynGloIns().getParaVal(first, SynGloIns_c::pInsChIdx), 5);
        EXPECT_EQ(e.getSynGloIns().getParaVal(first + 63, SynGloIns_c::pInsChIdx), 5);
        // Row first - 1 is the last slice of loop 1, whose channel stays 11, so the update stops
        // at loop 2's 64 slices.
        EXPECT_EQ(e.getSynGloIns().getParaVal(first - 1, SynGloIns_c::pInsChIdx), 11) << "loop 1 keeps its channel";
        EXPECT_EQ(e.getLoopPlayer(2).getParaVal(0, MIDIPlayer_c::pChannelToLock), 5);
        int stored = -1;
        EXPECT_TRUE(OsLib_c::recallLong("QDVMidiLoop2", &stored));
        EXPECT_EQ(stored, c.stored);
    }
    // Loop 2 goes back to its default channel 12 and the stored keys are cleared, leaving the
    // shared engine and the preferences as the suite found them.
    e.getEngineSet().setParaVal(0, VandrelGlo_c::midiChannelLoop(2), 12);
    e.updateMIDICh(2, true);
    forgetEnginePreferences();
}

TEST_F(FreshEngine, FoldersLieBelowTheDataRoot) {
    // With QDVData cleared at suite start, the data root falls back to the engine's own path, and
    // every folder below hangs off one main folder under it.
    const Tool::Disk::Path_c& root = engine().getDataRoot();
    EXPECT_EQ(root, engine().getMyPath()) << "no stored data root";
    const Tool::Disk::Path_c main = root / Tool::Disk::Path_c("QD V Groove Harvest");
    EXPECT_EQ(engine().getPadFolder(), main / Tool::Disk::Path_c("QD V Pads"));
    EXPECT_EQ(engine().getKitFolder(), main / Tool::Disk::Path_c("QD V Kits"));
    EXPECT_EQ(engine().getLoopFolder(), main / Tool::Disk::Path_c("QD V Loops"));
    EXPECT_EQ(engine().getMidiFolder(), main / Tool::Disk::Path_c("QD V MIDI"));
    EXPECT_EQ(engine().getTempFolder(), main / Tool::Disk::Path_c("Temp"));
    EXPECT_EQ(engine().getSamplesConfigPath(), main / Tool::Disk::Path_c("Samples.cfg"));
    EXPECT_TRUE(engine().getPadFolder().isAbsolute());
}

// ---------------------------------------------------------------------------
// Preferences read at construction and open

TEST(EngineStartup, StoredDataRootIsUsedAndEmptyCountsAsAbsent) {
    qdvtest::TempDir dir;
    forgetEnginePreferences();
    // The root has to be stored before the rig is built, because the data root is read at
    // construction.
    Preferences_c::shared().setText("QDVData", dir.path());
    {
        EngineRig rig(VandrelLayoutVST, nullptr, false);
        EXPECT_EQ(rig.engine->getDataRoot(), Tool::Disk::Path_c(dir.path()));
        // Pads, kits, loops and Temp are made; the MIDI folder is not.
        EXPECT_TRUE(Tool::Disk::isDirectory(rig.engine->getPadFolder()));
        EXPECT_TRUE(Tool::Disk::isDirectory(rig.engine->getKitFolder()));
        EXPECT_TRUE(Tool::Disk::isDirectory(rig.engine->getLoopFolder()));
        EXPECT_TRUE(Tool::Disk::isDirectory(rig.engine->getTempFolder()));
        EXPECT_EQ(Tool::Disk::exists(rig.engine->getMidiFolder()), 0);
    }
    // An empty stored root is treated as none: the engine falls back to its own path, which is
    // never empty here.
    ASSERT_TRUE(Preferences_c::shared().setText("QDVData", ""));
    {
        EngineRig rig(VandrelLayoutVST, nullptr, false);
        EXPECT_FALSE(rig.engine->getDataRoot().empty());
        EXPECT_EQ(rig.engine->getDataRoot(), rig.engine->getMyPath());
    }
    forgetEnginePreferences();
}

// With nothing stored the pad channel is 0 and loops 0 to 5 use 10 to 15. A stored loop channel c
// makes each later loop one higher, wrapping after 16 to 0: loop 2 at 5 gives 6, 7 and 8 for loops
// 3 to 5, and loop 0 at 16 gives 0 to 4 for loops 1 to 5.
TEST(EngineStartup, MidiChannelsComeFromThePreferences) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> stored;
        int pad;
        int loops[6];
    };
    const Case cases[] = {
        {"nothing stored", {}, 0, {10, 11, 12, 13, 14, 15}},
        {"loop 2 stored", {{"QDVMidiLoop2", 5}}, 0, {10, 11, 5, 6, 7, 8}},
        {"loop 0 at any channel", {{"QDVMidiLoop0", 16}}, 0, {16, 0, 1, 2, 3, 4}},
        {"pad stored", {{"QDVMidiPad", 3}}, 3, {10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        forgetEnginePreferences();
        // The keys are written before the rig is built, since the channels are read while the
        // engine starts.
        for (const auto& [key, value] : c.stored)
            Preferences_c::shared().setInteger(key, value);
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pMidiChannelKit), c.pad) << c.name;
        EXPECT_EQ(e.getSynGloIns().getParaVal(0, SynGloIns_c::pInsChIdx), c.pad) << c.name;
        EXPECT_EQ(e.getSynGloIns().getParaVal(50, SynGloIns_c::pInsChIdx), c.pad) << c.name;
        // The pad channel reaches the kit setting, pad and slice rows 0 and 50, and the groove
        // player's lock.
        EXPECT_EQ(e.getGroovePlayer().getParaVal(0, MIDIPlayer_c::pChannelToLock), c.pad) << c.name;
        for (int l = 0; l < Vandrel_c::Loops; ++l) {
            EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::midiChannelLoop(l)), c.loops[l])
                << c.name << " loop " << l;
            const int first = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * l;
            EXPECT_EQ(e.getSynGloIns().getParaVal(first, SynGloIns_c::pInsChIdx), c.loops[l]) << c.name;
            EXPECT_EQ(e.getSynGloIns().getParaVal(first + 63, SynGloIns_c::pInsChIdx), c.loops[l]) << c.name;
            EXPECT_EQ(e.getLoopPlayer(l).getParaVal(0, MIDIPlayer_c::pFlagChannelLock), 1);
            // A loop channel of 16 still reaches the slices, but the loop player's lock is capped
            // at 15.
            EXPECT_EQ(e.getLoopPlayer(l).getParaVal(0, MIDIPlayer_c::pChannelToLock), std::min(c.loops[l], 15));
            // The channel in use is remembered for the next instance.
            int stored = -1;
            // The channel is written back under the loop's key even when nothing was stored, so
            // "nothing stored" reads back 10 to 15.
            EXPECT_TRUE(OsLib_c::recallLong(("QDVMidiLoop" + std::to_string(l)).c_str(), &stored));
            EXPECT_EQ(stored, c.loops[l]) << c.name;
        }
    }
    forgetEnginePreferences();
}

TEST(EngineStartup, AnInstanceThatChangesNoSettingLeavesThePreferencesFileAlone) {
    // The first instance remembers the channels it starts with; the next
    // one (beside it, as a host holds several) starts with the same and
    // writes nothing. The REX library loads, so no load error counts down.
    const testrex::ScopedRexLibrary rex{std::string(QDV_TEST_REX_LIBRARY)};
    forgetEnginePreferences();
    EngineRig first;
    // The file is measured after the first instance has written its channels, so only the second
    // instance's writes can change it.
    struct stat before {};
    ASSERT_EQ(::stat(Preferences_c::shared().filePath().c_str(), &before), 0);
    { EngineRig second; }
    struct stat after {};
    ASSERT_EQ(::stat(Preferences_c::shared().filePath().c_str(), &after), 0);
    // Replacing the file through a new one would change its inode, and writing in place would
    // change its modification time, which is compared down to the nanosecond.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    forgetEnginePreferences();
}

// The recording editor counts content scans and notes, during a scan, whether sample loading was
// enabled and the library-scan flag set: loading is held off during the one scan, then switched
// back on and the flag cleared.
TEST(EngineStartup, ContentScanRunsOnceWithSampleLoadingHeld) {
    RecordingEditor editor;
    {
        EngineRig rig(VandrelLayoutVST, &editor);
        EXPECT_EQ(editor.contentScans, 1);
        EXPECT_FALSE(editor.sampleLoadingDuringScan);
        EXPECT_TRUE(editor.libraryScanFlagDuringScan);
        EXPECT_TRUE(rig.engine->getSampleMemory().getFlagLoadEnabled());
        EXPECT_FALSE(rig.engine->loadFlags().libraryScan);
        EXPECT_EQ(rig.engine->getSynthEditor(), &editor);
        // Open is called again on an engine the rig has already opened, which must not start
        // another scan.
        rig.engine->open();
        EXPECT_EQ(editor.contentScans, 1) << "a second open scans nothing";
        rig.engine->setVandrelEditor(nullptr);
    }
}

} // namespace
