// The user sample folders and "Samples.cfg": the text form of an entry, the
// first start, a second instance, unreadable and oversized files, a failing
// write, every change written at once, a file that is a link, the defaults
// of a data root, the folder commands (add, quick folder, external editor)
// and the data folder a start-up kit names.
#include "engine/tests/EditorCommandsTestSupport.h"

#include "base/Disk.h"
#include "base/OsLib_c.h"
#include "base/Preferences_c.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace commandtest;

namespace {

constexpr int DefaultPresetPathId = 5411;
const char* const DefaultNames[] = {"Others", "Kicks", "Snares", "ClosedHats", "OpenHats", "Claps",
                                    "Ride/Cymbals", "Crash", "Toms", "Bells", "Rimshots", "Claves",
                                    "Fx", "Latin", "Glitch", "Loops"};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SampleFolders : public EditorCommands {
protected:
    void SetUp() override {
        Vandrel_c::forgetProcessSampleFolders();
        for (const char* key : {"QDVData", "QDVQuickDir", "QDVExEditor", "ApplicationsPath"})
            Preferences_c::shared().remove(key);
        std::filesystem::remove(configPath());
    }
    void TearDown() override {
        rig.reset();
        Vandrel_c::forgetProcessSampleFolders();
    }
    // An engine constructed only: the lists are read by the constructor.
    void construct(bool withEditor = false) {
        rig.reset();
        rig = std::make_unique<EngineRig>(VandrelLayoutVST, withEditor ? &editor : nullptr, false);
        editor.clear();
        rig->responder.clear();
    }
    // Where every engine of this run keeps the list.
    static std::string configPath() {
        static std::string path;
        if (path.empty()) {
            // An engine names it; made once and dropped at once.
            EngineRig probe(VandrelLayoutVST, nullptr, false);
            path = probe.engine->getSamplesConfigPath().c_str();
            probe.engine.reset();
            Vandrel_c::forgetProcessSampleFolders();
        }
        return path;
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const UserSamplePath_c& f : engine().getUserSampleFolders())
            out.push_back(f.name);
        return out;
    }
    bool searched(const Tool::Disk::Path_c& folder) {
        const auto& list = engine().getSearchFolders();
        return std::find(list.begin(), list.end(), folder) != list.end();
    }
};

TEST(UserSamplePath, TextForm) {
    struct Case {
        const char* line;
        bool accepted;
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/u/Drums|Drums", true, "/home/u/Drums", "Drums"},
        {"/home/u/Drums|  Drums  ", true, "/home/u/Drums", "Drums"},
        {"/a|| b", true, "/a", "b"},      // empty pieces are dropped
        {"/a| ", true, "/a", ""},         // an empty name is written as a blank
        {"/home/u/Drums", false, "", ""}, // no "|"
        {"/a|b|c", false, "", ""},        // two "|"
        {"|b", false, "", ""},
        {":|b", false, "", ""},           // the path cleans to nothing
        {" |b", false, "", ""},           // a blank path field is no path
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        UserSamplePath_c entry(Tool::Disk::Path_c("/old"), "old");
        EXPECT_EQ(entry.restore(c.line), c.accepted) << c.line;
        EXPECT_EQ(std::string(entry.path.c_str()), c.path) << c.line;
        EXPECT_EQ(std::string(entry.name), c.name) << c.line;
    }
    EXPECT_EQ(std::string(UserSamplePath_c(Tool::Disk::Path_c("/a"), "  x ").store()), "/a|x");
    EXPECT_EQ(std::string(UserSamplePath_c(Tool::Disk::Path_c("/a"), "").store()), "/a| ");
    UserSamplePath_c back;
    ASSERT_TRUE(back.restore(UserSamplePath_c(Tool::Disk::Path_c("/a"), "").store()));
    EXPECT_EQ(back.name, "");
}

TEST_F(SampleFolders, FirstStartInstallsTheDefaultsAndASecondInstanceCopiesThem) {
    construct();
    const Tool::Disk::Path_c pads = engine().getPadFolder();
    ASSERT_EQ(engine().getUserSampleFolders().size(), 16u);
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(engine().getUserSampleFolders()[n].name, DefaultNames[n]);
    for (int n = 0; n < 15; ++n)
        EXPECT_EQ(engine().getUserSampleFolders()[n].path, pads / Tool::Disk::Path_c(std::to_string(n)));
    EXPECT_EQ(engine().getUserSampleFolders()[15].path, engine().getLoopFolder());
    EXPECT_EQ(engine().getFirstSamplePath(), pads / Tool::Disk::Path_c("0"));
    EXPECT_TRUE(searched(engine().getMainDataFolder()));

    // A second instance takes the process's lists, not the file.
    std::ofstream(configPath()) << "/elsewhere|Elsewhere\n";
    EngineRig second(VandrelLayoutVST, nullptr, false);
    EXPECT_EQ(second.engine->getUserSampleFolders(), engine().getUserSampleFolders());
    EXPECT_EQ(second.engine->getSearchFolders(), engine().getSearchFolders());

    // The last one destroyed writes what the process holds.
    second.engine.reset();
    std::string expected;
    for (const UserSamplePath_c& f : engine().getUserSampleFolders())
        expected += std::string(f.store()) + "\n";
    EXPECT_EQ(readAll(configPath()), expected);
}

// Only whole valid lines become folders; the lines this version refuses
// (a later version's fields, damage, overlong lines) stay in the file: an
// engine's life without edits leaves it byte for byte as it was, and an
// edited list is written with them where they stood.
TEST_F(SampleFolders, ReadingKeepsWholeValidLinesOnlyAndTheFileKeepsTheRest) {
    const std::string longLine = "/" + std::string(Vandrel_c::MaxSamplesConfigLine, 'x') + "|Long";
    const std::string file = "no bar here\n/s/one|One\n/future/path|Future Name|tag=drums\n\n" + longLine +
                             "\n/s/three|  Three \n/s/last|Last\n/s/later|Later|x";
    std::ofstream(configPath()) << file;
    construct(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"One", "Three", "Last"}));
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c("/s/one"));
    EXPECT_TRUE(searched(engine().getMainDataFolder()));
    {
        // A second instance of the process, then both gone, unedited.
        EngineRig second(VandrelLayoutVST, nullptr, false);
    }
    rig.reset();
    EXPECT_EQ(readAll(configPath()), file);

    // Edits: a folder removed, one added, one renamed; the refused lines
    // keep their places among the folders that stand before them.
    Vandrel_c::forgetProcessSampleFolders();
    construct(true);
    engine().setSamplePaths({{Tool::Disk::Path_c("/s/one"), "One"},
                             {Tool::Disk::Path_c("/s/three"), "Third"},
                             {Tool::Disk::Path_c("/s/new"), "New"}});
    rig.reset();
    EXPECT_EQ(readAll(configPath()), "no bar here\n/s/one|One\n/future/path|Future Name|tag=drums\n\n" + longLine +
                                         "\n/s/three|Third\n/s/new|New\n/s/later|Later|x\n");
    // Edited down to nothing: the refused lines alone, in their order.
    Vandrel_c::forgetProcessSampleFolders();
    construct(true);
    engine().setSamplePaths({});
    rig.reset();
    EXPECT_EQ(readAll(configPath()),
              "no bar here\n/future/path|Future Name|tag=drums\n\n" + longLine + "\n/s/later|Later|x\n");
}

// A file that cannot be read, or none of whose lines this version takes
// (a later version's, say), stays byte for byte as it was through an
// engine's life.
TEST_F(SampleFolders, AFileThatCannotBeReadIsLeftAsItWas) {
    enum Kind { Unreadable, Fifo, Oversized, OnlyRefusedLines };
    for (Kind kind : {Unreadable, Fifo, Oversized, OnlyRefusedLines}) {
        SCOPED_TRACE(kind);
        SetUp();
        std::string content = "/s/one|One\n";
        if (kind == Oversized)
            content += std::string(Vandrel_c::MaxSamplesConfigBytes, '#');
        if (kind == OnlyRefusedLines) {
            content.clear();
            for (int n = 0; n < 100; ++n)
                content += "/s/folder" + std::to_string(n) + "|Folder " + std::to_string(n) + "|a later field\n";
        }
        if (kind == Fifo) {
            ASSERT_EQ(::mkfifo(configPath().c_str(), 0644), 0);
        } else {
            std::ofstream(configPath()) << content;
        }
        if (kind == Unreadable) {
            if (::geteuid() == 0)
                continue;  // root reads it anyway
            ::chmod(configPath().c_str(), 0);
        }
        construct();
        EXPECT_TRUE(engine().getUserSampleFolders().empty());
        EXPECT_TRUE(searched(engine().getMainDataFolder()));
        EXPECT_FALSE(engine().writeSamplesConfig());
        rig.reset();
        struct stat info {};
        ASSERT_EQ(::stat(configPath().c_str(), &info), 0);
        if (kind == Fifo) {
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        } else {
            ::chmod(configPath().c_str(), 0644);
            EXPECT_EQ(readAll(configPath()), content);
        }
        std::filesystem::remove(configPath());
    }
}

TEST_F(SampleFolders, AFailingWriteIsToldAndKeepsTheOldFile) {
    construct();
    std::ofstream(configPath()) << "/kept|Kept\n";
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = engine().writeSamplesConfig();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    ASSERT_EQ(responder().messages().size(), 1u);
    EXPECT_EQ(responder().messages()[0].heading, "Could not save QDV samples config file!");
    EXPECT_EQ(responder().messages()[0].text, configPath());
    EXPECT_EQ(readAll(configPath()), "/kept|Kept\n");
}

TEST_F(SampleFolders, DefaultsOfADataRoot) {
    construct(true);
    const Tool::Disk::Path_c root = engine().getDataRoot();
    editor.clear();
    // The same root: nothing unless forced, then the defaults once more.
    engine().initSamplePaths(root, false);
    EXPECT_EQ(engine().getUserSampleFolders().size(), 16u);
    EXPECT_FALSE(called("updateSamplePaths"));
    engine().initSamplePaths(root, true);
    EXPECT_EQ(engine().getUserSampleFolders().size(), 32u);
    EXPECT_FALSE(called("updateSamplePaths"));

    // The same root in other letter case counts as unchanged.
    Kel::String_c upper = root;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    engine().initSamplePaths(Tool::Disk::Path_c(upper), false);
    EXPECT_EQ(engine().getUserSampleFolders().size(), 32u);

    // Another root: its sixteen defaults replace the list.
    engine().initSamplePaths(Tool::Disk::Path_c("/r"), false);
    ASSERT_EQ(engine().getUserSampleFolders().size(), 16u);
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c("/r/QD V Groove Harvest/QD V Pads/0"));
    EXPECT_EQ(engine().getUserSampleFolders()[15].path, Tool::Disk::Path_c("/r/QD V Groove Harvest/QD V Loops"));
    EXPECT_TRUE(called("updateSamplePaths"));
}

TEST_F(SampleFolders, AnEditedListReachesTheProcess) {
    construct();
    const std::vector<UserSamplePath_c> edited = {{Tool::Disk::Path_c("/x"), "X"}, {Tool::Disk::Path_c("/y"), "Y"}};
    engine().setSamplePaths(edited);  // no editor: nothing
    EXPECT_EQ(engine().getUserSampleFolders().size(), 16u);
    construct(true);
    editor.clear();
    engine().setSamplePaths(edited);
    EXPECT_EQ(engine().getUserSampleFolders(), edited);
    EXPECT_TRUE(called("updateSamplePaths"));
    EngineRig other(VandrelLayoutVST, nullptr, false);
    EXPECT_EQ(other.engine->getUserSampleFolders(), edited);
}

// Every change of the list by the user reaches "Samples.cfg" at once, with
// the instance still open: a host that ends without closing it, or a
// program started meanwhile, finds the list. Lines this version refuses
// keep their places.
TEST_F(SampleFolders, EveryChangeOfTheListIsWrittenAtOnce) {
    std::ofstream(configPath()) << "/s/one|One\n/future|Future|tag\n/s/two|Two\n";
    construct(true);
    const UserSamplePath_c one(Tool::Disk::Path_c("/s/one"), "One"), two(Tool::Disk::Path_c("/s/two"), "Two"),
        three(Tool::Disk::Path_c("/s/three"), "Three");
    const struct {
        const char* what;
        std::vector<UserSamplePath_c> list;
        const char* file;
    } cases[] = {
        {"added", {one, two, three}, "/s/one|One\n/future|Future|tag\n/s/two|Two\n/s/three|Three\n"},
        {"reordered", {three, one, two}, "/s/three|Three\n/future|Future|tag\n/s/one|One\n/s/two|Two\n"},
        {"renamed", {three, one, {Tool::Disk::Path_c("/s/two"), "Second"}},
         "/s/three|Three\n/future|Future|tag\n/s/one|One\n/s/two|Second\n"},
        {"removed", {one}, "/s/one|One\n/future|Future|tag\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine().setSamplePaths(c.list);
        EXPECT_EQ(readAll(configPath()), c.file);
    }
    // The folder panel's add command.
    responder().chooseFile(files.path());
    EXPECT_TRUE(command(VandrelCmd::AddSamplePath));
    EXPECT_EQ(readAll(configPath()), "/s/one|One\n/future|Future|tag\n" + files.path() + "|" +
                                         std::string(Tool::Disk::Path_c(files.path()).getLeaf().c_str()) + "\n");
    EXPECT_TRUE(responder().messages().empty());
}

// A "Samples.cfg" that is a link stays one: the file it leads to (through
// relative and absolute links) holds the new list, written beside that
// file, never beside the link.
TEST_F(SampleFolders, ALinkedListFileStaysALinkAndItsTargetIsWritten) {
    qdvtest::TempDir elsewhere;
    std::filesystem::create_directories(elsewhere.file("sync"));
    const std::string target = elsewhere.file("sync/Samples.cfg");
    std::ofstream(target) << "/s/one|One\n";
    // The list file links to a second link, which leads on to the file.
    std::filesystem::create_symlink("sync/Samples.cfg", elsewhere.file("hop"));
    std::filesystem::create_symlink(elsewhere.file("hop"), configPath());
    construct(true);
    ASSERT_EQ(names(), std::vector<std::string>{"One"});
    const std::string folder = std::filesystem::path(configPath()).parent_path();
    const auto entries = [](const std::string& path) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = entries(folder);
    engine().setSamplePaths({{Tool::Disk::Path_c("/s/one"), "One"}, {Tool::Disk::Path_c("/s/new"), "New"}});
    EXPECT_TRUE(std::filesystem::is_symlink(configPath()));
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere.file("hop")));
    EXPECT_EQ(std::filesystem::read_symlink(configPath()), elsewhere.file("hop"));
    EXPECT_EQ(readAll(target), "/s/one|One\n/s/new|New\n");
    EXPECT_EQ(entries(folder), before) << "no file left beside the link";
    EXPECT_EQ(entries(elsewhere.file("sync")), std::vector<std::string>{"Samples.cfg"});
    rig.reset();
    EXPECT_TRUE(std::filesystem::is_symlink(configPath()));
    EXPECT_EQ(readAll(target), "/s/one|One\n/s/new|New\n");

    // A link to a device is never written through: the list replaces the
    // link itself.
    Vandrel_c::forgetProcessSampleFolders();
    std::filesystem::remove(configPath());
    std::filesystem::create_symlink("/dev/null", configPath());
    construct(true);
    engine().setSamplePaths({{Tool::Disk::Path_c("/s/one"), "One"}});
    EXPECT_FALSE(std::filesystem::is_symlink(configPath()));
    EXPECT_EQ(readAll(configPath()), "/s/one|One\n");
    EXPECT_TRUE(responder().messages().empty());
}

TEST_F(SampleFolders, FolderCommands) {
    start();
    // 118: a folder named by its last component.
    responder().chooseFile(files.path() + "/Snares");
    EXPECT_TRUE(command(VandrelCmd::AddSamplePath));
    ASSERT_EQ(engine().getUserSampleFolders().size(), 17u);
    EXPECT_EQ(engine().getUserSampleFolders().back().name, "Snares");
    EXPECT_EQ(engine().getUserSampleFolders().back().path, Tool::Disk::Path_c(files.path() + "/Snares"));
    EXPECT_TRUE(called("updateSamplePaths"));

    // 129: a chosen folder is kept; a cancelled dialog changes nothing.
    editor.clear();
    responder().chooseFile(files.path());
    command(VandrelCmd::SetupQuickSampleFolder, -1, 1);
    Kel::String_c stored;
    ASSERT_TRUE(OsLib_c::recallStringCore("QDVQuickDir", &stored));
    EXPECT_EQ(stored, files.path());
    EXPECT_EQ(engine().quickSampleFolder(), Tool::Disk::Path_c(files.path()));
    EXPECT_EQ(editor.calls, std::vector<std::string>{"goToQuickDir 1"});
    editor.clear();
    responder().chooseFile("");
    EXPECT_FALSE(engine().setupQuickDir());
    command(VandrelCmd::SetupQuickSampleFolder, -1, 0);
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_EQ(engine().quickSampleFolder(), Tool::Disk::Path_c(files.path()));
}

TEST_F(SampleFolders, GoingToTheQuickFolderAsksOnlyWithoutOne) {
    start();
    responder().clear();
    responder().chooseFile(files.path());
    command(VandrelCmd::QuickSampleFolder, -1, 0);
    command(VandrelCmd::QuickSampleFolder, -1, 1);
    EXPECT_EQ(responder().dialogs().size(), 1u);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"goToQuickDir 0", "goToQuickDir 1"}));
    // A new instance recalls it without asking.
    start();
    command(VandrelCmd::QuickSampleFolder, -1, 1);
    EXPECT_TRUE(responder().dialogs().empty());
    EXPECT_EQ(engine().quickSampleFolder(), Tool::Disk::Path_c(files.path()));
}

TEST_F(SampleFolders, TheExternalEditorIsChosenAmongPrograms) {
    start();
    files.write("editor.sh", "#!/bin/sh\n");
    ::chmod(files.file("editor.sh").c_str(), 0755);
    files.write("notes.txt", "text");
    responder().chooseFile(files.file("notes.txt"));  // no program: taken as cancelled
    command(VandrelCmd::ChooseExternalEditor);
    EXPECT_TRUE(engine().getExternalEditor().empty());
    responder().chooseFile(files.file("editor.sh"));
    command(VandrelCmd::ChooseExternalEditor);
    const std::vector<FileDialogRequest_t> shown = responder().dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].startFolder, "/usr/bin");
    EXPECT_TRUE(shown[0].executablesOnly);
    EXPECT_TRUE(shown[0].allowedTypes.empty());
    EXPECT_EQ(shown[0].title, "External Sample Editor");
    EXPECT_EQ(engine().getExternalEditor(), Tool::Disk::Path_c(files.file("editor.sh")));
    Kel::String_c stored;
    ASSERT_TRUE(OsLib_c::recallStringCore("QDVExEditor", &stored));
    EXPECT_EQ(stored, files.file("editor.sh"));
    EXPECT_TRUE(called("updateExternalEditor"));
}

TEST_F(SampleFolders, AStartUpKitInALibraryMovesTheDataFolder) {
    start();
    editor.clear();
    // Outside a library: nothing moves.
    engine().setParaPath(DefaultPresetPathId, Tool::Disk::Path_c("/home/u/k.QD_V_Kit"));
    Kel::String_c stored;
    EXPECT_FALSE(OsLib_c::recallStringCore("QDVData", &stored));
    EXPECT_EQ(engine().getUserSampleFolders().size(), 16u);
    EXPECT_FALSE(called("updateSamplePaths"));

    engine().setParaPath(DefaultPresetPathId, Tool::Disk::Path_c("/r/QD V Groove Harvest/QD V Kits/k.QD_V_Kit"));
    ASSERT_TRUE(OsLib_c::recallStringCore("QDVData", &stored));
    EXPECT_EQ(stored, "/r");
    ASSERT_EQ(engine().getUserSampleFolders().size(), 16u);
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c("/r/QD V Groove Harvest/QD V Pads/0"));
    EXPECT_TRUE(called("updateSamplePaths"));
    Preferences_c::shared().remove("QDVData");
}

} // namespace
