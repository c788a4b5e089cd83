// The external sample editor: a small script of ours stands in for it and
// records the arguments it was started with. Every sample reaches it as one
// absolute path, whatever characters its name holds, without a shell and
// without leaving a child behind; the layer rows' "ExtEditor" menus edit,
// copy and edit, and reload a pad's layer or, on a slice, its loop.
#include "engine/tests/EditorCommandsTestSupport.h"

#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace commandtest;
namespace fs = std::filesystem;

namespace {

constexpr int Kick = 1;  // the pad "Type" whose samples go to folder "1"
constexpr int Rate = 44100;

class ExtEditor : public EditorCommands {
protected:
    void SetUp() override {
        // Writes its argument count and each argument in brackets, one a
        // line, then renames the record into place.
        files.write("editor.sh", "#!/bin/sh\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                                 " > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
        ::chmod(files.file("editor.sh").c_str(), 0755);
        OsLib_c::remindStringCore("QDVExEditor", Kel::String_c(files.file("editor.sh")));
    }
    void TearDown() override {
        Preferences_c::shared().remove("QDVExEditor");
        EditorCommands::TearDown();
    }
    std::string argsFile() { return files.file("editor.sh.args"); }
    // What the script recorded, waiting for it up to five seconds; empty
    // when it never ran.
    std::string recorded() {
        for (int k = 0; k < 500 && !std::filesystem::exists(argsFile()); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(argsFile());
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::filesystem::remove(argsFile());
        return text;
    }
    static std::string oneArgument(const std::string& path) { return "1\n[" + path + "]\n"; }
    // No child of ours is left, running or a zombie.
    static bool noChildren() {
        int status = 0;
        return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
    }
    Vandrel_c::ExtEditorResult_t menu(int row, int action) {
        engine().getEngineSet().setParaVal(0, VandrelGlo_c::extEditor(row), action);
        return engine().extEditor(row);
    }
};

TEST_F(ExtEditor, TheProgramGetsOneAbsolutePath) {
    for (const std::string name : {"plain.wav", "a b.wav", "it's.wav", "semi;colon.wav", "$(touch pwned).wav",
                                   "`touch pwned`.wav", "-lead.wav"}) {
        SCOPED_TRACE(name);
        files.write(name, "x");
        ASSERT_TRUE(engine().openExtSample(Tool::Disk::Path_c(files.file(name))));
        EXPECT_EQ(recorded(), oneArgument(files.file(name)));
        EXPECT_TRUE(noChildren());
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(files.file("pwned")));

    // A library path that reads as an option goes out as an absolute path.
    const Tool::Disk::Path_c main = engine().getMainDataFolder();
    std::ofstream(std::string(main.c_str()) + "/-x.wav") << "x";
    ASSERT_TRUE(engine().openExtSample(Tool::Disk::Path_c("-x.wav")));
    EXPECT_EQ(recorded(), oneArgument(std::string(main.c_str()) + "/-x.wav"));
    EXPECT_TRUE(noChildren());
}

TEST_F(ExtEditor, NothingIsOpenedWithoutASampleOrAProgram) {
    EXPECT_FALSE(engine().openExtSample(Tool::Disk::Path_c()));
    EXPECT_FALSE(engine().openExtSample(Tool::Disk::Path_c("not/in/the/library.wav")));
    Preferences_c::shared().remove("QDVExEditor");
    EXPECT_FALSE(engine().openExtSample(Tool::Disk::Path_c(files.file("editor.sh"))));
    EXPECT_TRUE(responder().messages().empty());
    EXPECT_FALSE(std::filesystem::exists(argsFile()));
}

TEST_F(ExtEditor, AFloatLayerIsEditedAsAnAiffCopy) {
    const int pad = engine().getEditIns();
    engine().getInsSet().setParaVal(pad, VandrelGloIns_c::pType, Kick);
    load(pad, 0, wav("kick.wav"));
    std::filesystem::create_directories(files.file("float"));
    const Tool::Disk::Path_c d4t =
        engine().getSampleMemory().saveSample(pad, 0, Tool::Disk::Path_c(files.file("float")), true);
    ASSERT_EQ(d4t.getExt(), "d4t");
    load(pad, 0, d4t);
    ASSERT_TRUE(loaded(pad, 0));
    const std::filesystem::path typeFolder = std::filesystem::path(engine().getPadFolder().c_str()) / "1";
    std::filesystem::remove_all(typeFolder);

    // "Edit" of a float file copies it first, as "Copy & edit" always does.
    for (int action : {VandrelGlo_c::ExtEditorEdit, VandrelGlo_c::ExtEditorCopyEdit}) {
        SCOPED_TRACE(action);
        load(pad, 0, d4t);
        EXPECT_EQ(menu(0, action), Vandrel_c::ExtEditorOpened);
        const Tool::Disk::Path_c copy = layerFile(pad, 0);
        EXPECT_EQ(std::filesystem::path(copy.c_str()).parent_path(), typeFolder);
        EXPECT_EQ(copy.getExt().compare("aif", false) == 0 || copy.getExt().compare("aiff", false) == 0, true)
            << copy;
        EXPECT_TRUE(loaded(pad, 0));
        EXPECT_EQ(recorded(), oneArgument(copy.c_str()));
    }

    // A copy that cannot be made leaves the layer and opens nothing.
    std::filesystem::remove_all(typeFolder);
    std::ofstream(typeFolder) << "not a folder";
    load(pad, 0, d4t);
    EXPECT_EQ(menu(0, VandrelGlo_c::ExtEditorCopyEdit), Vandrel_c::ExtEditorCopyFailed);
    EXPECT_EQ(layerFile(pad, 0), d4t);
    EXPECT_TRUE(loaded(pad, 0));
    EXPECT_FALSE(std::filesystem::exists(argsFile()));
    std::filesystem::remove(typeFolder);
}

TEST_F(ExtEditor, RowsAddressTheShownLayerPage) {
    const int pad = engine().getEditIns();
    const Tool::Disk::Path_c file = wav("snare.wav");
    load(pad, 8, file);
    setVelZone(1);
    // Through the follow-up, as a menu choice arrives: row 2 of page 1 is
    // layer 8, opened as it is.
    engine().getEngineSet().setParaVal(0, VandrelGlo_c::extEditor(2), VandrelGlo_c::ExtEditorEdit);
    engine().postprocessParaChange(0, &engine().getEngineSet(), VandrelGlo_c::extEditor(2));
    EXPECT_EQ(recorded(), oneArgument(files.file("snare.wav")));
    EXPECT_EQ(layerFile(pad, 8), file);

    // "Reload" takes the file as it is now.
    files.write("snare.wav", wavBytes(900, 1, 44100, 16));
    EXPECT_EQ(menu(2, VandrelGlo_c::ExtEditorReload), Vandrel_c::ExtEditorReloaded);
    EXPECT_EQ(engine().getSampleMemory().getSample(pad, 8)->frames, 900);

    // An empty layer: nothing for any action.
    for (int action : {0, 1, 2})
        EXPECT_EQ(menu(3, action), Vandrel_c::ExtEditorNothing) << action;
    EXPECT_FALSE(std::filesystem::exists(argsFile()));

    // A slice of an empty loop: nothing for any action.
    engine().setEditIns(Vandrel_c::FirstSlice + 3);
    for (int action : {0, 1, 2})
        EXPECT_EQ(menu(0, action), Vandrel_c::ExtEditorNothing) << action;
    EXPECT_FALSE(std::filesystem::exists(argsFile()));
}

TEST_F(ExtEditor, ASliceActsOnItsLoopsSample) {
    // How the loop is set up before the menu choice: a plain WAV loop, the
    // loop saved in the own float format, the loops folder's place taken by
    // a file, the loop's WAV rewritten with other hits.
    enum Setup_t { Plain, Float, Blocked, Rewritten };
    struct Case_t {
        const char* what;
        int action;
        Setup_t setup;
        Vandrel_c::ExtEditorResult_t result;
        bool becomesCopy;  // an AIFF copy in the loops folder is the loop's file
        bool opens;
    };
    const Case_t cases[] = {
        {"edit", VandrelGlo_c::ExtEditorEdit, Plain, Vandrel_c::ExtEditorOpened, false, true},
        {"edit of a float loop", VandrelGlo_c::ExtEditorEdit, Float, Vandrel_c::ExtEditorOpened, true, true},
        {"copy & edit", VandrelGlo_c::ExtEditorCopyEdit, Plain, Vandrel_c::ExtEditorOpened, true, true},
        {"failed copy", VandrelGlo_c::ExtEditorCopyEdit, Blocked, Vandrel_c::ExtEditorCopyFailed, false, false},
        {"reload", VandrelGlo_c::ExtEditorReload, Rewritten, Vandrel_c::ExtEditorReloaded, false, false},
    };
    constexpr int LoopFrames = 2 * Rate, RewrittenFrames = 3 * Rate / 2;
    const fs::path loopFolder(engine().getLoopFolder().c_str());
    struct Target_t {
        int loop, slice, row;
    };
    for (const Target_t target : {Target_t{0, 0, 0}, Target_t{5, 2, 4}}) {
        WaveSlicer_c& slicer = engine().getSlicer(target.loop);
        const int first = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * target.loop;
        const auto loopFile = [&] {
            Tool::Disk::Path_c path;
            slicer.getParaPath(0, WaveSlicer_c::pFilename, &path);
            return path;
        };
        const auto loopFrames = [&] { return engine().getSampleMemory().getSample(first, 0)->frames; };
        for (const Case_t& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", loop " + std::to_string(target.loop));
            const std::string name = "loop" + std::to_string(target.loop) + ".wav";
            sampletest::writeHits(files.file(name), LoopFrames, {1000, 23050, 45100, 67150});
            Tool::Disk::Path_c source(files.file(name));
            fs::remove_all(loopFolder);
            if (c.setup == Float) {
                slicer.setParaPath(0, WaveSlicer_c::pCmdLoadFilename, source);
                fs::create_directories(files.file("float"));
                source = engine().getSampleMemory().saveSample(first, 0, Tool::Disk::Path_c(files.file("float")), true);
                ASSERT_EQ(source.getExt(), "d4t");
            }
            slicer.setParaPath(0, WaveSlicer_c::pCmdLoadFilename, source);
            ASSERT_EQ(loopFile(), source);
            ASSERT_EQ(slicer.getSliceCount(), 4);
            if (c.setup == Blocked)
                std::ofstream(loopFolder) << "not a folder";
            if (c.setup == Rewritten)
                sampletest::writeHits(files.file(name), RewrittenFrames, {1000, 23050, 45100});
            engine().setEditIns(first + target.slice);

            EXPECT_EQ(menu(target.row, c.action), c.result);
            const Tool::Disk::Path_c now = loopFile();
            if (c.becomesCopy) {
                EXPECT_EQ(fs::path(now.c_str()).parent_path(), loopFolder);
                EXPECT_TRUE(now.getExt().compare("aif", false) == 0 || now.getExt().compare("aiff", false) == 0)
                    << now;
            } else {
                EXPECT_EQ(now, source);
            }
            // The loop holds its sample (read afresh on a reload) and is
            // sliced: four hits, or the rewritten file's three.
            ASSERT_TRUE(slicer.isLoopLoaded());
            EXPECT_EQ(loopFrames(), c.setup == Rewritten ? RewrittenFrames : LoopFrames);
            EXPECT_EQ(slicer.getSliceCount(), c.setup == Rewritten ? 3 : 4);
            if (c.opens)
                EXPECT_EQ(recorded(), oneArgument(now.c_str()));
            else
                EXPECT_FALSE(fs::exists(argsFile()));
            EXPECT_TRUE(noChildren());
            fs::remove_all(loopFolder);
        }
    }
}

TEST_F(ExtEditor, AWriteOnTheAudioThreadIsCarriedOutOnTheEditorSide) {
    EngineRig& audioRig = engineRig();
    const int pad = engine().getEditIns();
    load(pad, 0, wav("hat.wav"));
    engine().getEngineSet().setParaVal(0, VandrelGlo_c::extEditor(0), VandrelGlo_c::ExtEditorEdit);
    const Tool::Disk::Path_c kit("/r/QD V Groove Harvest/QD V Kits/k.QD_V_Kit");
    std::thread audio([&] {
        audioRig.render();
        engine().postprocessParaChange(0, &engine().getEngineSet(), VandrelGlo_c::extEditor(0));
        engine().getSysGlo().setParaPath(0, SysGlo_c::pDefaultPresetPath, kit);
        engine().postprocessParaChange(0, &engine().getSysGlo(), SysGlo_c::pDefaultPresetPath);
    });
    audio.join();
    // Nothing started, nothing stored on the audio thread.
    EXPECT_FALSE(std::filesystem::exists(argsFile()));
    Kel::String_c stored;
    EXPECT_FALSE(OsLib_c::recallStringCore("QDVData", &stored));

    engine().SynthIdle();
    EXPECT_EQ(recorded(), oneArgument(files.file("hat.wav")));
    EXPECT_TRUE(OsLib_c::recallStringCore("QDVData", &stored));
    EXPECT_EQ(stored, "/r");
    Preferences_c::shared().remove("QDVData");
    engine().getSysGlo().setParaPath(0, SysGlo_c::pDefaultPresetPath, Tool::Disk::Path_c());
}

} // namespace
