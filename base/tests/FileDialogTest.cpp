// File dialogs through a scripted responder: the panel of each mode, the
// folder remembered per key, the save target and dragging a file out.
#include "base/FileDialog_c.h"
#include "base/OsLib_c.h"
#include "base/ScriptedResponder_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// Each test installs the scripted responder through `use` for the test's lifetime. `script` is
// declared first, so it is built before `use` and destroyed after it.
class FileDialogTest : public testing::Test {
protected:
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    qdvtest::TempDir dir;
    // The engine does not exist here: any non-null pointer stands for it.
    int engineStandIn = 0;
    Synth* engine = reinterpret_cast<Synth*>(&engineStandIn);

    // Reads back the text stored under `key`, so tests can check what a dialog wrote there.
    static Kel::String_c remembered(const char* key) {
        Kel::String_c text;
        OsLib_c::recallStringCore(key, &text);
        return text;
    }
};

// A dialog made with only an owner opens files (mode 0) with one catch-all pattern. Its key equals
// defaultKey, which is why dialogs without a key share a remembered folder.
TEST_F(FileDialogTest, DefaultsOfANewDialog) {
    FileDialog_c dialog(engine);
    EXPECT_STREQ(dialog.title, "File Dialog");
    EXPECT_STREQ(dialog.message, "Any File");
    EXPECT_EQ(dialog.mode, 0);
    ASSERT_EQ(dialog.extensions.size(), 1u);
    EXPECT_EQ(dialog.extensions[0], "*.*");
    EXPECT_STREQ(dialog.key, "FileDialog");
    EXPECT_STREQ(dialog.defaultKey, "FileDialog");
    EXPECT_TRUE(dialog.startPath.empty());
    EXPECT_TRUE(dialog.folder.empty());
    EXPECT_EQ(dialog.owner, engine);
}

// Each guard returns an empty path before a panel is asked for. The last check proves no request
// reached the responder, even though an answer was scripted.
TEST_F(FileDialogTest, NothingIsShownWithoutOwnerPatternsOrAKnownMode) {
    script.chooseFile("/never/used");
    FileDialog_c noOwner(nullptr);
    EXPECT_TRUE(noOwner.run().empty());

    FileDialog_c noPatterns(engine);
    noPatterns.setExt("");
    EXPECT_TRUE(noPatterns.run().empty());

    FileDialog_c unknownMode(engine);
    // Modes 0, 1 and 2 are open, save and folder; 3 is none of them.
    unknownMode.mode = 3;
    EXPECT_TRUE(unknownMode.run().empty());

    EXPECT_TRUE(script.dialogs().empty());
}

TEST_F(FileDialogTest, EachModeShowsItsPanel) {
    struct Case {
        int mode;
        FileDialogRequest_t::Mode_t shown;
        std::vector<std::string> types;
        const char* suggested;
        bool saveOptions;
    };
    // Only save mode suggests "Untitled" and turns on folder creation and the hidden extension.
    // Folder mode passes no file types.
    const Case cases[] = {
        {0, FileDialogRequest_t::Open, {"fxp", "fxb", "*"}, "", false},
        {1, FileDialogRequest_t::Save, {"fxp", "fxb", "*"}, "Untitled", true},
        {2, FileDialogRequest_t::ChooseFolder, {}, "", false},
    };
    for (const Case& c : cases) {
        script.clear();
        FileDialog_c dialog(engine);
        dialog.mode = c.mode;
        dialog.title = "Load Program";
        dialog.setRegKey("ModeKey");
        // Traced: "*.fxp" gives "fxp", "*.fxb" gives "fxb" and "*.*" gives "*", while "**" and "x"
        // are dropped, which leaves {"fxp", "fxb", "*"}.
        dialog.setExt("*.fxp *.fxb *.* ** x");  // patterns of two characters or fewer add nothing
        EXPECT_TRUE(dialog.run().empty());     // cancelled
        ASSERT_EQ(script.dialogs().size(), 1u);
        const FileDialogRequest_t shown = script.dialogs()[0];
        EXPECT_EQ(shown.mode, c.shown);
        EXPECT_EQ(shown.title, "Load Program");
        EXPECT_EQ(shown.allowedTypes, c.types);
        EXPECT_EQ(shown.suggestedName, c.suggested);
        EXPECT_EQ(shown.canCreateFolders, c.saveOptions);
        EXPECT_EQ(shown.hidesExtension, c.saveOptions);
    }
}

// The folder of the chosen file, not the file itself, is stored under the key. A later dialog with
// the same key starts there; one with another key does not.
TEST_F(FileDialogTest, TheChosenFolderIsRememberedUnderTheKey) {
    const std::string kits = dir.file("kits");
    std::filesystem::create_directories(kits);
    {
        FileDialog_c dialog(engine);
        dialog.setRegKey("RememberKey");
        script.chooseFile(kits + "/Rock.fxp");
        EXPECT_EQ(dialog.run(), kits + "/Rock.fxp");
        // The kept folder is the chosen path's parent: kits + "/Rock.fxp" gives kits.
        EXPECT_EQ(dialog.folder, kits);
        EXPECT_EQ(remembered("RememberKey"), kits);
    }
    {
        FileDialog_c again(engine);
        again.setRegKey("RememberKey");
        // The panel is cancelled, yet the request already carried the folder read from the key,
        // and the dialog's folder member holds it too.
        EXPECT_TRUE(again.run().empty());
        EXPECT_EQ(script.dialogs().back().startFolder, kits);
        EXPECT_EQ(again.folder, kits);
    }
    {
        FileDialog_c otherKey(engine);
        otherKey.setRegKey("SomeOtherKey");
        otherKey.run();
        EXPECT_EQ(script.dialogs().back().startFolder, "");
    }
    {
        // A chosen folder remembers the folder above it.
        FileDialog_c folders(engine);
        folders.mode = 2;
        folders.setRegKey("FolderKey");
        script.chooseFile(kits + "/Acoustic");
        EXPECT_EQ(folders.run(), kits + "/Acoustic");
        // In folder mode the parent of the chosen folder is stored, so kits/Acoustic stores kits.
        EXPECT_EQ(remembered("FolderKey"), kits);
    }
}

// The folder "/before" is stored first. An empty answer counts as a cancel and must not overwrite
// it.
TEST_F(FileDialogTest, ACancelledPanelChangesNothing) {
    ASSERT_TRUE(OsLib_c::remindStringCore("CancelKey", "/before"));
    FileDialog_c dialog(engine);
    dialog.setRegKey("CancelKey");
    script.chooseFile("");
    EXPECT_TRUE(dialog.run().empty());
    EXPECT_EQ(remembered("CancelKey"), "/before");
}

// An explicit start path overrides the remembered folder, both as the panel's start and as
// `folder`. It is written under the key only when the dialog is destroyed, and the chosen file's
// folder "/elsewhere" is never stored.
TEST_F(FileDialogTest, AStartPathLeavesTheRememberedFolderUntilDestruction) {
    ASSERT_TRUE(OsLib_c::remindStringCore("StartKey", "/remembered"));
    {
        FileDialog_c dialog(engine);
        dialog.setRegKey("StartKey");
        dialog.setPath("/explicit/start");
        script.chooseFile("/elsewhere/file.wav");
        EXPECT_EQ(dialog.run(), "/elsewhere/file.wav");
        EXPECT_EQ(script.dialogs().back().startFolder, "/explicit/start");
        EXPECT_EQ(dialog.folder, "/explicit/start");
        EXPECT_EQ(remembered("StartKey"), "/remembered");
    }
    EXPECT_EQ(remembered("StartKey"), "/explicit/start");
}

// setRegKey copies the text, so changing `buffer` afterwards does not reach dialog.key. A null key
// leaves the earlier key in place.
TEST_F(FileDialogTest, TheKeyIsTheDialogsOwnCopy) {
    char buffer[16] = "CopiedKey";
    {
        FileDialog_c dialog(engine);
        dialog.setRegKey(buffer);
        dialog.setRegKey(nullptr);  // ignored
        std::strcpy(buffer, "Changed");
        script.chooseFile("/copied/file");
        dialog.run();
        EXPECT_STREQ(dialog.key, "CopiedKey");
    }
    // The chosen file's folder was stored under "CopiedKey", not under the changed buffer text.
    EXPECT_EQ(remembered("CopiedKey"), "/copied");
}

// Both dialogs use the default key, so the second panel starts in the folder the first one chose.
TEST_F(FileDialogTest, DialogsWithoutKeyShareTheDefaultKey) {
    {
        FileDialog_c first(engine);
        script.chooseFile("/shared/place/a.txt");
        first.run();
    }
    FileDialog_c second(engine);
    second.run();
    EXPECT_EQ(script.dialogs().back().startFolder, "/shared/place");
}

// In save mode the dialog only makes sure the target exists; an existing file keeps its bytes.
TEST_F(FileDialogTest, SavingOnAnExistingFileKeepsItsContent) {
    dir.write("existing.fxp", "precious bytes");
    FileDialog_c dialog(engine);
    dialog.mode = 1;
    script.chooseFile(dir.file("existing.fxp"));
    EXPECT_EQ(dialog.run(), dir.file("existing.fxp"));
    EXPECT_EQ(dir.read("existing.fxp"), "precious bytes");
}

// A new target is created with size 0, and nothing is written to the error output.
TEST_F(FileDialogTest, SavingUnderANewNameCreatesTheFileEmpty) {
    FileDialog_c dialog(engine);
    dialog.mode = 1;
    script.chooseFile(dir.file("new.fxp"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.run(), dir.file("new.fxp"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(std::filesystem::exists(dir.file("new.fxp")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("new.fxp")), 0u);
}

// A target under missing folders and a target that is a directory both cannot be created. The run
// still returns the chosen path, and one line goes to stderr for each.
TEST_F(FileDialogTest, AnUnwritableSaveTargetIsReportedOnTheErrorOutput) {
    FileDialog_c dialog(engine);
    dialog.mode = 1;
    std::filesystem::create_directories(dir.file("folder.fxp"));
    for (const std::string& target : {dir.file("no/such/folder/file.fxp"), dir.file("folder.fxp")}) {
        script.chooseFile(target);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dialog.run(), target);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Kelvara] Cannot create save filepath!\n");
    }
}

TEST_F(FileDialogTest, ChosenPathsAreLimitedAndKeptAsChosen) {
    FileDialog_c dialog(engine);
    dialog.setRegKey("LengthKey");
    // Every path the system opens is taken, the longest (4,095 bytes)
    // too; a longer one is refused, and the user told why.
    dialog.title = "Load Kit";
    // "/" plus MaxPathBytes - 1 letters is exactly MaxPathBytes bytes, the longest accepted, and
    // no message is shown.
    script.chooseFile("/" + std::string(FileDialog_c::MaxPathBytes - 1, 'a'));
    EXPECT_EQ(dialog.run().size(), FileDialog_c::MaxPathBytes);
    EXPECT_TRUE(script.messages().empty());
    // One byte longer is refused. The message uses the dialog's title as its heading and the
    // dialog's owner, and the path shown is cut to ShownPathBytes bytes followed by "...".
    script.chooseFile("/" + std::string(FileDialog_c::MaxPathBytes, 'b'));
    EXPECT_TRUE(dialog.run().empty());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].heading, "Load Kit");
    EXPECT_EQ(script.messages()[0].text, "The path chosen is longer than any path the system opens (4095 bytes), so "
                                         "it is not taken:\n/" +
                                             std::string(FileDialog_c::ShownPathBytes - 1, 'b') + "...");
    EXPECT_EQ(script.messages()[0].owner, static_cast<const void*>(engine));
    EXPECT_EQ(remembered("LengthKey"), "");  // the root's parent text is empty

    // Every byte of a chosen name stays: the path names the file chosen.
    script.chooseFile("/tmp/Set 12:30/what?*|\"name\"\\x");
    // Colons, wildcards, quotes and backslashes come back exactly as chosen, with no escaping or
    // quoting.
    EXPECT_EQ(dialog.run(), "/tmp/Set 12:30/what?*|\"name\"\\x");
}

// A panel answers something else than a path for a name it could not hand
// over (zenity: "(null)" for a name that is not UTF-8), and a name may hold
// a line break, which no list of paths keeps: refused in every mode, run
// or started, and the user told which name to change; nothing is created,
// remembered or handed on.
TEST_F(FileDialogTest, AnAnswerThatIsNoPathIsRefusedAndTold) {
    // Each expected message is a fixed prefix, then the answer as it is shown, then fixed advice.
    // A zero byte, LF and CR appear in the shown answer as \x00, \x0A and \x0D.
    const std::string notHandedOver = FileDialog_c::NotHandedOverText;
    const std::string lineBreak = FileDialog_c::LineBreakText;
    const struct {
        std::string answer;
        std::string told;  // the message's text
    } cases[] = {
        {"(null)", notHandedOver + "(null)" + FileDialog_c::NotHandedOverAdvice},
        {"kits/Rock.QD_V_Kit", notHandedOver + "kits/Rock.QD_V_Kit" + FileDialog_c::NotHandedOverAdvice},
        {"/tmp/caf\xe9.wav", notHandedOver + "/tmp/caf\xC3\xA9.wav" + FileDialog_c::NotHandedOverAdvice},
        {std::string("/tmp/zero\0byte", 14), notHandedOver + "/tmp/zero\\x00byte" + FileDialog_c::NotHandedOverAdvice},
        {"/tmp/two\nlines", lineBreak + "/tmp/two\\x0Alines" + FileDialog_c::LineBreakAdvice},
        {"/tmp/carriage\rreturn", lineBreak + "/tmp/carriage\\x0Dreturn" + FileDialog_c::LineBreakAdvice},
    };
    // Saved into the working folder, a save target named by a relative
    // answer would be made there.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(OsLib_c::remindStringCore("RefuseKey", "/before"));
    // Six answers times three modes times two ways of asking gives 36 runs, each with a fresh
    // dialog and a cleared script.
    for (const auto& c : cases)
        for (const int mode : {FileDialog_c::OpenFile, FileDialog_c::SaveFile, FileDialog_c::ChooseFolder})
            for (const bool started : {false, true}) {
                SCOPED_TRACE(c.answer + " mode " + std::to_string(mode) + (started ? " started" : " run"));
                script.clear();
                FileDialog_c dialog(engine);
                dialog.title = "Add new Samples path";
                dialog.mode = mode;
                dialog.setRegKey("RefuseKey");
                script.chooseFile(c.answer);
                std::vector<Tool::Disk::Path_c> handed;
                // start itself returns true, and its callback is handed exactly one empty path,
                // the same result that run returns.
                if (started)
                    EXPECT_TRUE(dialog.start([&handed](const Tool::Disk::Path_c& path) {
                        handed.push_back(path);
                        return true;
                    }));
                else
                    handed.push_back(dialog.run());
                EXPECT_EQ(handed, std::vector<Tool::Disk::Path_c>{Tool::Disk::Path_c()});
                ASSERT_EQ(script.messages().size(), 1u);
                EXPECT_EQ(script.messages()[0].heading, "Add new Samples path");
                EXPECT_EQ(script.messages()[0].text, c.told);
                EXPECT_EQ(script.messages()[0].owner, static_cast<const void*>(engine));
                EXPECT_EQ(remembered("RefuseKey"), "/before");
                // Checked in every run: no file may appear in the working folder, which would show
                // a relative answer had been taken as a save target.
                EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was made for the answer";
            }
    std::filesystem::current_path(working);
}

// No fixture is used, so no scripted responder is installed; without a screen the panel is
// cancelled and the path is empty.
TEST(FileDialogDefault, WithoutAScreenThePanelIsCancelled) {
    int standIn = 0;
    FileDialog_c dialog(reinterpret_cast<Synth*>(&standIn));
    EXPECT_TRUE(dialog.run().empty());
}

// ---------------------------------------------------------------- dragging

class PerformDragTest : public FileDialogTest {};

// The drag image is placed 16 left of and 16 below the point: (100, 40) gives (84, 56).
TEST_F(PerformDragTest, TheDragCarriesThePathAndPlacesTheIcon) {
    int view = 0;
    script.answerDrag(true);
    EXPECT_TRUE(performDrag({100, 40}, "/tmp/groove.mid", &view));
    ASSERT_EQ(script.drags().size(), 1u);
    const DragRequest_t drag = script.drags()[0];
    EXPECT_EQ(drag.view, &view);
    EXPECT_EQ(drag.point, (ViewPoint_t{100, 40}));
    EXPECT_EQ(drag.imagePoint, (ViewPoint_t{84, 56}));
    EXPECT_EQ(drag.path, "/tmp/groove.mid");

    // Only one drag answer was scripted, so the second drag is refused. Its request is still
    // recorded, which makes the count 2.
    EXPECT_FALSE(performDrag({0, 0}, "/tmp/refused.mid", &view));  // nothing scripted: refused
    EXPECT_EQ(script.drags().size(), 2u);
}

// A null view, a bad path and an empty path each return false before any drag request reaches the
// responder.
TEST_F(PerformDragTest, NothingHappensWithoutViewOrWithABadPath) {
    int view = 0;
    EXPECT_FALSE(performDrag({1, 1}, "/tmp/a.mid", nullptr));
    EXPECT_FALSE(performDrag({1, 1}, "/tmp/caf\xE9.mid", &view));
    EXPECT_FALSE(performDrag({1, 1}, "", &view));
    EXPECT_TRUE(script.drags().empty());
}

} // namespace
