// The machine's settings as the engine keeps them in the preferences: a
// setting, a MIDI channel or the REX counter that cannot be stored (the
// lock unusable, the folder not writable, the disk full) is told once in
// the process, naming the file and why, and keeps working in the running
// instance; the start stores no default over a hand-edited line it cannot
// read, and a load stores no channel, so an instance never puts its own
// back over another's change. A hand-written value the engine cannot use (a
// number that is no MIDI channel, a settings row that is no block of
// settings) is told as lines that cannot be read are, its line kept as it
// stands, and the default used.
#include "base/KeptLines.h"
#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "base/WriteFailure.h"
#include "dsp/PanVol_c.h"
#include "engine/VandrelRex.h"
#include "engine/tests/NotesTestSupport.h"
#include "samples/tests/rex/RexTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace notestest;

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The boxes shown since the last look, as "heading\ntext\n" each.
std::string toldSince(ScriptedResponder_c& responder) {
    std::string told;
    for (const MessageBox_t& box : responder.messages())
        told += box.heading + "\n" + box.text + "\n";
    responder.clear();
    return told;
}

int storedInteger(const std::string& key) {
    int64_t value = -1;
    return Preferences_c(Preferences_c::shared().filePath()).getInteger(key, &value) ? int(value) : -1;
}

TEST(MachineSettings, ASettingAChannelOrTheCounterThatCannotBeStoredIsToldOnceAndKeepsWorking) {
    enum Fault { LockUnusable, FolderNotWritable, DiskFull };
    const std::string prefs = Preferences_c::shared().filePath();
    const std::string folder = fs::path(prefs).parent_path();
    const std::string lock = prefs + ".lock";
    const struct {
        Fault fault;
        const char* name;
        std::string why;
    } cases[] = {
        {LockUnusable, "lock unusable", "Its lock file " + lock + " cannot be used: Is a directory."},
        {FolderNotWritable, "folder not writable", "Permission denied."},
        {DiskFull, "disk full", "File too large."},
    };
    const std::string told = "Could not save QDV preferences file!\n" + prefs + "\n";
    const std::string outcome = "\nChanged settings apply until QDV is closed, but are not kept.\n";
    // The count of starts is the plug-in's own: no change of the user's is
    // lost.
    const std::string ownOutcome =
        "\nNo setting you changed is lost: QDV could not store values it keeps by itself (the defaults of settings "
        "not stored yet, the count of its starts), and uses them until it is closed.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In a process of its own (the telling is once in a process), one
        // that gave up root's privileges, so that the folder's mode binds.
        const std::string report = qdvtest::inChild(
            [&] {
                forgetChannelPreferences();
                Preferences_c::shared().setInteger(VandrelRex_c::SuppressKey, 100);
                EngineRig rig;
                Vandrel_c& e = *rig.engine;
                const std::string before = readAll(prefs);
                std::unique_ptr<qdvtest::FileSizeLimit> full;
                switch (c.fault) {
                case LockUnusable:
                    fs::remove(lock);
                    fs::create_directory(lock);
                    break;
                case FolderNotWritable: fs::permissions(folder, fs::perms(0555)); break;
                case DiskFull: full = std::make_unique<qdvtest::FileSizeLimit>(16); break;
                }
                std::string out;
                // Each writer as the first to fail: told, naming the file.
                WriteFailure::forgetTold();
                rig.responder.clear();
                change(e, e.getEngineSet(), 0, VandrelGlo_c::pMidiChannelKit, 9);
                out += "kit channel:\n" + toldSince(rig.responder);
                out += "the pads answer channel 10: " +
                       std::to_string(e.getSynGloIns().getParaVal(0, SynGloIns_c::pInsChIdx) == 9) + "\n";

                WriteFailure::forgetTold();
                change(e, e.getSysGlo(), 0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualVolume);
                out += "pan law:\n" + toldSince(rig.responder);
                out += "the pan stages take it: " +
                       std::to_string(e.getVandrelVoice(0).panner.getParaSet()->getParaVal(
                                          3, PanVol_c::ParaPanMode) == PanVol_c::PanModeEqualVolume) +
                       "\n";

                WriteFailure::forgetTold();
                {
                    qdvtest::TempDir none;
                    testrex::ScopedRexLibrary missing(none.file("REXSharedLibrary.so"));
                    VandrelRex_c rex;
                    rex.acquire(e.getSampleMemory());
                }
                out += "REX counter:\n" + toldSince(rig.responder);

                // The user's changes that fail after the plug-in's own count
                // failed are told once, with their own outcome: two
                // changes, one telling.
                change(e, e.getEngineSet(), 0, VandrelGlo_c::midiChannelLoop(2), 5);
                change(e, e.getSysGlo(), 0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualPower);
                out += "later:\n" + toldSince(rig.responder);
                full.reset();
                fs::permissions(folder, fs::perms(0755));
                fs::remove(lock);
                out += "file unchanged: " + std::to_string(readAll(prefs) == before) + "\n";
                return out;
            },
            true);
        EXPECT_EQ(report, "kit channel:\n" + told + c.why + outcome + "the pads answer channel 10: 1\n" +
                              "pan law:\n" + told + c.why + outcome + "the pan stages take it: 1\n" +
                              "REX counter:\n" + told + c.why + ownOutcome + "later:\n" + told + c.why + outcome +
                              "file unchanged: 1\n");
    }
    forgetChannelPreferences();
}

// A setting a controller writes lands on the audio thread: the instance
// plays with it at once, while the preferences (file work, which may wait
// for the lock and tell a failure) are read and written by the editor side
// at its next idle.
TEST(MachineSettings, ASettingAControllerWritesIsStoredByTheEditorSide) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const std::string prefs = Preferences_c::shared().filePath();
    change(e, e.getSysGlo(), 0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualPower);
    const std::string before = readAll(prefs);
    rig.render();  // this thread is now the engine's audio thread
    e.getSysGlo().setParaVal(0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualVolume);
    e.postprocessParaChange(0, &e.getSysGlo(), SysGlo_c::pPanMode);
    EXPECT_EQ(e.getVandrelVoice(0).panner.getParaSet()->getParaVal(3, PanVol_c::ParaPanMode),
              PanVol_c::PanModeEqualVolume);
    EXPECT_EQ(readAll(prefs), before) << "stored on the audio thread";
    e.SynthIdle();
    EXPECT_NE(readAll(prefs), before) << "never stored";
    change(e, e.getSysGlo(), 0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualPower);
}

// A channel line the user edited into something the plug-in cannot read
// is kept and told: the start stores no default below it (the instance
// plays on channel 1 meanwhile), while the channels with no line get
// theirs. A kit load stores no channel: another instance's change stays.
TEST(MachineSettings, AHandEditedChannelLineGetsNoDefaultAndALoadStoresNoChannel) {
    forgetChannelPreferences();
    const std::string prefs = Preferences_c::shared().filePath();
    std::ofstream(prefs, std::ios::app) << "i QDVMidiPad ten\n";
    {
        EngineRig rig;
        Vandrel_c& e = *rig.engine;
        EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pMidiChannelKit), 0);
        const std::string text = readAll(prefs);
        EXPECT_NE(text.find("\ni QDVMidiPad ten\n"), std::string::npos) << text;
        EXPECT_EQ(count(text, "QDVMidiPad"), 1u) << "a default below the hand edit: " << text;
        EXPECT_EQ(storedInteger("QDVMidiLoop0"), 10);

        // Another instance stores its channel; this one's load keeps it.
        ASSERT_TRUE(Preferences_c::shared().setInteger("QDVMidiPad", 9));
        e.clearKit();
        EXPECT_EQ(storedInteger("QDVMidiPad"), 9);
        EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::pMidiChannelKit), 0);
    }
    // The hand edit goes with the test.
    std::string text = readAll(prefs);
    text.erase(text.find("i QDVMidiPad ten\n"), 17);
    std::ofstream(prefs, std::ios::trunc) << text;
    forgetChannelPreferences();
}

// The start-up kit the start chooses for want of a stored one is a
// default too: over a settings line the plug-in cannot read it stores no
// block of its own; without any line it stores the block.
TEST(MachineSettings, TheStartUpKitsChoiceStoresNoSettingsOverAHandEditedLine) {
    for (const bool handEdited : {true, false}) {
        SCOPED_TRACE(handEdited ? "a settings line that cannot be read" : "no settings line");
        Preferences_c::shared().remove("QDVSysGlo");
        const std::string prefs = Preferences_c::shared().filePath();
        if (handEdited)
            std::ofstream(prefs, std::ios::app) << "s QDVSysGlo 53 50\n";
        {
            qdvtest::TempDir data;
            const std::string kits = data.file("QD V Groove Harvest/QD V Kits");
            fs::create_directories(kits);
            std::ofstream(kits + "/First.QD_V_Kit") << "not read here";
            EngineRig rig;
            rig.engine->loadStartupKitFrom(Tool::Disk::Path_c(kits));
        }
        const std::string text = readAll(prefs);
        EXPECT_EQ(count(text, "QDVSysGlo"), 1u) << text;
        EXPECT_EQ(text.find("\ns QDVSysGlo 53 50\n") != std::string::npos, handEdited) << text;
        std::string block;
        EXPECT_EQ(Preferences_c(prefs).getText("QDVSysGlo", &block), !handEdited);
        if (handEdited) {
            std::string kept = text;
            kept.erase(kept.find("s QDVSysGlo 53 50\n"), 18);
            std::ofstream(prefs, std::ios::trunc) << kept;
        }
    }
    Preferences_c::shared().remove("QDVSysGlo");
}

// What a hand-written value that cannot be used is told with: its line, and
// what is used instead.
std::string unusableTold(ScriptedResponder_c& responder, const std::string& line) {
    for (const MessageBox_t& box : responder.messages())
        if (box.heading == "Preferences" && box.text.find(" cannot be used and is kept as it stands: " + line + "\n") !=
                                               std::string::npos)
            return box.text.substr(box.text.find('\n') + 1);
    return "";
}

TEST(MachineSettings, AStoredNumberThatIsNoChannelIsToldItsLineKeptAndTheDefaultUsed) {
    const std::string noChannel = "It is no MIDI channel (0 to 15 stand for channels 1 to 16, 16 for all): ";
    const struct {
        const char* key;
        int stored;
        int loop;     // -1: the kit
        int channel;  // the channel taken
        std::string told;
    } cases[] = {
        {"QDVMidiPad", 99, -1, 0, noChannel + "the kit answers channel 01, its default."},
        {"QDVMidiPad", -1, -1, 0, noChannel + "the kit answers channel 01, its default."},
        {"QDVMidiPad", 17, -1, 0, noChannel + "the kit answers channel 01, its default."},
        {"QDVMidiPad", 16, -1, 16, ""},
        {"QDVMidiLoop2", 40, 2, 12, noChannel + "loop 3 answers channel 13, its default."},
        {"QDVMidiLoop0", -5, 0, 10, noChannel + "loop 1 answers channel 11, its default."},
        {"QDVMidiLoop5", 1000, 5, 15, noChannel + "loop 6 answers channel 16, its default."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        forgetChannelPreferences();
        ASSERT_TRUE(Preferences_c::shared().setInteger(c.key, c.stored));
        const std::string line = std::string("i ") + c.key + " " + std::to_string(c.stored);
        {
            EngineRig rig;
            Vandrel_c& e = *rig.engine;
            const int param = c.loop < 0 ? VandrelGlo_c::pMidiChannelKit : VandrelGlo_c::midiChannelLoop(c.loop);
            EXPECT_EQ(e.getEngineSet().getParaVal(0, param), c.channel);
            EXPECT_EQ(unusableTold(rig.responder, line), c.told);
        }
        // The line stays as the user wrote it; no default takes its place.
        EXPECT_EQ(storedInteger(c.key), c.stored);
    }
    forgetChannelPreferences();
}

TEST(MachineSettings, ASettingsRowThatCannotBeReadIsToldKeptAndAChangeStoredBelowIt) {
    Preferences_c& prefs = Preferences_c::shared();
    prefs.remove("QDVSysGlo");
    // A row as an instance stores it: equal volume panning.
    std::string row;
    {
        EngineRig rig;
        change(*rig.engine, rig.engine->getSysGlo(), 0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualVolume);
        ASSERT_TRUE(prefs.getText("QDVSysGlo", &row));
        ASSERT_GT(row.size(), 200u);
    }
    std::string lower = row;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string why = "It holds no block of settings this version can read: the defaults apply, and a "
                            "setting changed is stored below it.";
    const struct {
        const char* what;
        std::string stored;
    } cases[] = {{"letters", "zzz"}, {"the row cut to 200 digits", row.substr(0, 200)}, {"lower-case digits", lower}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.remove("QDVSysGlo");
        ASSERT_TRUE(prefs.setText("QDVSysGlo", c.stored));
        const std::string line = "s QDVSysGlo " + c.stored;
        const std::string shown =
            line.size() > KeptLines::MaxLineShown ? line.substr(0, KeptLines::MaxLineShown) + "..." : line;
        {
            EngineRig rig;
            Vandrel_c& e = *rig.engine;
            EXPECT_EQ(e.getSysGlo().getParaVal(0, SysGlo_c::pPanMode), PanVol_c::PanModeEqualPower) << "the default";
            EXPECT_EQ(unusableTold(rig.responder, shown), why);
            // The start-up kit's choice, a default, stores nothing over it.
            qdvtest::TempDir data;
            const std::string kits = data.file("QD V Groove Harvest/QD V Kits");
            fs::create_directories(kits);
            std::ofstream(kits + "/First.QD_V_Kit") << "not read here";
            rig.engine->loadStartupKitFrom(Tool::Disk::Path_c(kits));
            std::string now;
            ASSERT_TRUE(prefs.getText("QDVSysGlo", &now));
            EXPECT_EQ(now, c.stored) << "a default took the place of the hand edit";
            // A change is stored, the hand edit kept below it.
            change(e, e.getSysGlo(), 0, SysGlo_c::pPanMode, PanVol_c::PanModeEqualVolume);
            const std::string text = readAll(Preferences_c::shared().filePath());
            const size_t stored = text.find("\ns QDVSysGlo ");
            ASSERT_NE(stored, std::string::npos) << text;
            EXPECT_EQ(text.find("\n" + line + "\n"), text.find('\n', stored + 1)) << "the line kept below:\n" << text;
        }
        // The next instance takes the change.
        EngineRig next;
        EXPECT_EQ(next.engine->getSysGlo().getParaVal(0, SysGlo_c::pPanMode), PanVol_c::PanModeEqualVolume);
    }
    // The hand edits go with the test.
    std::string text = readAll(Preferences_c::shared().filePath());
    for (const auto& c : cases)
        if (const size_t at = text.find("s QDVSysGlo " + c.stored + "\n"); at != std::string::npos)
            text.erase(at, c.stored.size() + 13);
    std::ofstream(Preferences_c::shared().filePath(), std::ios::trunc) << text;
    prefs.remove("QDVSysGlo");
}

} // namespace
