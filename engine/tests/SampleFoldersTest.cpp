// The user sample folders and "Samples.cfg": the text form of an entry, the
// first start, a second instance, unreadable and oversized files, a failing
// write, every change written at once, a file that is a link, the defaults
// of a data root, the folder commands (add, quick folder, external editor)
// and the data folder a start-up kit names.
#include "engine/tests/EditorCommandsTestSupport.h"
#include "engine/tests/SampleFolderList.h"
#include "tests/support/FileWriters.h"

#include "base/Disk.h"
#include "base/KeptLines.h"
#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "base/WriteFailure.h"
#include "tests/support/WriteFaults.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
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
        // Every test meets the file's first failure afresh.
        WriteFailure::forgetTold();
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

// The changes a user makes on the setup page.
// A folder list as "path|name" lines: "A" stands for "/s/A|A".
std::string lines(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& e : entries)
        text += e.find('|') == std::string::npos ? "/s/" + e + "|" + e + "\n" : e + "\n";
    return text;
}
UserSamplePath_c folder(const std::string& letter) { return {Tool::Disk::Path_c("/s/" + letter), letter}; }

SampleFolderEdit_t add(const std::string& letter) {
    SampleFolderEdit_t e;
    e.kind = SampleFolderEdit_t::Add;
    e.folder = folder(letter);
    return e;
}
SampleFolderEdit_t removeAt(const UserSamplePath_c& shown, int row) {
    SampleFolderEdit_t e;
    e.kind = SampleFolderEdit_t::Remove;
    e.folder = shown;
    e.row = row;
    return e;
}
SampleFolderEdit_t renameAt(const UserSamplePath_c& shown, int row, const char* name) {
    SampleFolderEdit_t e = removeAt(shown, row);
    e.kind = SampleFolderEdit_t::Rename;
    e.name = name;
    return e;
}
SampleFolderEdit_t moveTo(const UserSamplePath_c& shown, int row, const UserSamplePath_c& target, int to) {
    SampleFolderEdit_t e = removeAt(shown, row);
    e.kind = SampleFolderEdit_t::Move;
    e.target = target;
    e.to = to;
    return e;
}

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
        {":|b", true, ":", "b"},          // a path is read as written
        {"/Kit 12:30/say \"hi\"?*\\|Odd", true, "/Kit 12:30/say \"hi\"?*\\", "Odd"},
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
    EXPECT_EQ(std::string(UserSamplePath_c(Tool::Disk::Path_c("/Kit 12:30"), "Kit 12:30").store()),
              "/Kit 12:30|Kit 12:30");
    // Only a path without "|" and line ends has a line.
    for (const char* path : {"/Kit 12:30", "/a\\b", "/say \"hi\"?*", "/x\x01"})
        EXPECT_TRUE(UserSamplePath_c::fitsALine(Tool::Disk::Path_c(path))) << path;
    for (const char* path : {"/Pipe|Dir", "/Two\nLines", "/Carriage\rReturn"})
        EXPECT_FALSE(UserSamplePath_c::fitsALine(Tool::Disk::Path_c(path))) << path;
    EXPECT_EQ(std::string(UserSamplePath_c(Tool::Disk::Path_c("/a"), "").store()), "/a| ");
    UserSamplePath_c back;
    ASSERT_TRUE(back.restore(UserSamplePath_c(Tool::Disk::Path_c("/a"), "").store()));
    EXPECT_EQ(back.name, "");
}

TEST_F(SampleFolders, FirstStartWritesTheDefaultsAndASecondInstanceShowsTheFileAsItIsNow) {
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
    // Kept at once, for any instance starting meanwhile.
    std::string defaults;
    for (const UserSamplePath_c& f : engine().getUserSampleFolders())
        defaults += std::string(f.store()) + "\n";
    EXPECT_EQ(readAll(configPath()), defaults);

    // Another instance (of the other plug-in, or in another process)
    // changed the file: a second instance shows the file, not what this
    // process read before.
    std::ofstream(configPath()) << "/elsewhere|Elsewhere\n";
    EngineRig second(VandrelLayoutVST, nullptr, false);
    EXPECT_EQ(second.engine->getUserSampleFolders(),
              (std::vector<UserSamplePath_c>{{Tool::Disk::Path_c("/elsewhere"), "Elsewhere"}}));
    EXPECT_EQ(second.engine->getSearchFolders(), engine().getSearchFolders());

    // Instances going write nothing: every change was written when made.
    second.engine.reset();
    rig.reset();
    EXPECT_EQ(readAll(configPath()), "/elsewhere|Elsewhere\n");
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
    rig.reset();
    rig = std::make_unique<EngineRig>(VandrelLayoutVST, &editor, false);
    editor.clear();
    EXPECT_EQ(names(), (std::vector<std::string>{"One", "Three", "Last"}));
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c("/s/one"));
    EXPECT_TRUE(searched(engine().getMainDataFolder()));
    std::string told;
    const auto take = [&told](const ScriptedResponder_c& responder) {
        for (const MessageBox_t& box : responder.messages())
            if (box.heading == "Sample folders")
                told += box.text + "\n";
    };
    take(rig->responder);
    {
        // A second instance of the process, then both gone, unedited.
        EngineRig second(VandrelLayoutVST, nullptr, false);
        take(second.responder);
    }
    // Each line kept unread is told once in the process, by its number and
    // as written (a long one by its start); a blank line is only kept.
    const std::string head = "line ";
    const std::string tail = " of " + configPath() + " cannot be read and is kept as it stands: ";
    for (const std::string& expected :
         {head + "1" + tail + "no bar here\n", head + "3" + tail + "/future/path|Future Name|tag=drums\n",
          head + "5" + tail + longLine.substr(0, KeptLines::MaxLineShown) + "...\n",
          head + "8" + tail + "/s/later|Later|x\n"}) {
        const size_t at = told.find(expected);
        EXPECT_NE(at, std::string::npos) << expected << "in:\n" << told;
        EXPECT_EQ(told.find(expected, at + 1), std::string::npos) << "told once: " << expected;
    }
    EXPECT_EQ(told.find(head + "4 "), std::string::npos) << told;
    rig.reset();
    EXPECT_EQ(readAll(configPath()), file);

    // Edits: a folder renamed, one removed, one added; the refused lines
    // keep their places among the folders that stand before them (a folder
    // added goes at the end).
    Vandrel_c::forgetProcessSampleFolders();
    construct(true);
    const UserSamplePath_c three(Tool::Disk::Path_c("/s/three"), "Three"), last(Tool::Disk::Path_c("/s/last"), "Last");
    EXPECT_TRUE(engine().editUserSampleFolders(renameAt(three, 1, "Third")));
    EXPECT_TRUE(engine().editUserSampleFolders(removeAt(last, 2)));
    EXPECT_TRUE(engine().editUserSampleFolders(add("new")));
    rig.reset();
    EXPECT_EQ(readAll(configPath()), "no bar here\n/s/one|One\n/future/path|Future Name|tag=drums\n\n" + longLine +
                                         "\n/s/three|Third\n/s/later|Later|x\n/s/new|new\n");
    // Edited down to nothing: the refused lines alone, in their order.
    Vandrel_c::forgetProcessSampleFolders();
    construct(true);
    enginetest::setSampleFolders(engine(), {});
    rig.reset();
    EXPECT_EQ(readAll(configPath()),
              "no bar here\n/future/path|Future Name|tag=drums\n\n" + longLine + "\n/s/later|Later|x\n");
}

// A byte-order mark that an editor put before the first line is passed
// over: the first folder is read as written, and nothing is told of it.
TEST_F(SampleFolders, AByteOrderMarkBeforeTheFirstLineIsNoPartOfItsFolder) {
    std::ofstream(configPath()) << "\xEF\xBB\xBF/s/one|One\r\n/s/two|Two\n";
    rig.reset();
    rig = std::make_unique<EngineRig>(VandrelLayoutVST, &editor, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c("/s/one"));
    for (const MessageBox_t& box : rig->responder.messages())
        EXPECT_NE(box.heading, "Sample folders") << box.text;
}

// A file that cannot be read, or none of whose lines this version takes
// (a later version's, say), stays byte for byte as it was through an
// engine's life; a change the user makes meanwhile is refused with the
// message, rather than written over a file that could not be read.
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
        EXPECT_FALSE(engine().refreshUserSampleFolders());
        if (kind == Unreadable || kind == Oversized) {
            engine().addUserSampleFolder(Tool::Disk::Path_c("/s/new"));
            ASSERT_EQ(responder().messages().size(), 1u);
            EXPECT_EQ(responder().messages()[0].heading, "Could not save QDV samples config file!");
            const std::string why = kind == Oversized
                                        ? "It is larger than a folder list can be (1048576 bytes), so it is not "
                                          "written over."
                                        : "It cannot be read whole, so it is not written over. Permission denied.";
            EXPECT_EQ(responder().messages()[0].text,
                      configPath() + "\n" + why + "\nThe sample folders stay as they were.");
            EXPECT_TRUE(engine().getUserSampleFolders().empty());
        }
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

// A change that cannot be written (the disk full, the lock file unusable)
// is told once in the process, naming the file and why; the file and the
// list shown stay as they were.
TEST_F(SampleFolders, AFailingWriteIsToldOnceAndKeepsTheOldFile) {
    enum Fault { DiskFull, LockUnusable };
    for (const Fault fault : {DiskFull, LockUnusable}) {
        SCOPED_TRACE(fault == DiskFull ? "disk full" : "lock unusable");
        SetUp();
        std::ofstream(configPath()) << "/kept|Kept\n";
        construct();
        const std::string lock = configPath() + ".lock";
        std::filesystem::remove(lock);
        if (fault == LockUnusable) {
            ASSERT_TRUE(std::filesystem::create_directory(lock));
        }
        {
            // A full disk as the file-size limit makes it: EFBIG.
            std::unique_ptr<qdvtest::FileSizeLimit> full;
            if (fault == DiskFull)
                full = std::make_unique<qdvtest::FileSizeLimit>(16);
            engine().addUserSampleFolder(Tool::Disk::Path_c("/s/new"));
            engine().addUserSampleFolder(Tool::Disk::Path_c("/s/other"));
        }
        std::filesystem::remove(lock);
        ASSERT_EQ(responder().messages().size(), 1u) << "told once for both changes";
        EXPECT_EQ(responder().messages()[0].heading, "Could not save QDV samples config file!");
        const std::string why = fault == DiskFull ? "File too large."
                                                  : "Its lock file " + lock + " cannot be used: Is a directory.";
        EXPECT_EQ(responder().messages()[0].text, configPath() + "\n" + why + "\nThe sample folders stay as they were.");
        EXPECT_EQ(readAll(configPath()), "/kept|Kept\n");
        // The instance shows the list the file holds, without the changes.
        EXPECT_EQ(names(), std::vector<std::string>{"Kept"});
    }
}

// A change that would give a folder a line longer than the file's lines
// are read with (every version passes over a longer line, so the folder
// would vanish at the next start) is refused and told, whatever change
// makes the line: the file, the list shown and the next start's list stay
// as they were. A line of just that length is written and read back.
TEST_F(SampleFolders, AFolderLineLongerThanTheFileIsReadWithIsRefusedAndOneThatFitsIsReadBack) {
    const size_t limit = Vandrel_c::MaxSamplesConfigLine;
    const std::string lead = "/s/A|";  // the line's bytes before A's name
    const auto longPath = [](size_t bytes) { return Tool::Disk::Path_c("/" + std::string(bytes - 1, 'p')); };
    SampleFolderEdit_t longFolder = add("B");
    longFolder.folder.path = longPath(limit - std::string("|B").size() + 1);
    SampleFolderEdit_t fittingFolder = add("B");
    fittingFolder.folder.path = longPath(limit - std::string("|B").size());
    const std::string overName(limit - lead.size() + 1, 'n'), fittingName(limit - lead.size(), 'n');
    const struct Case {
        const char* what;
        SampleFolderEdit_t edit;
        size_t line;  // the bytes of the line the change makes
        bool taken;
    } cases[] = {
        {"a name one byte too long", renameAt(folder("A"), 0, overName.c_str()), limit + 1, false},
        {"a name of 5,000 bytes", renameAt(folder("A"), 0, std::string(5000, 'n').c_str()), lead.size() + 5000,
         false},
        {"a folder whose path leaves no room for its name", longFolder, limit + 1, false},
        {"a name that just fits", renameAt(folder("A"), 0, fittingName.c_str()), limit, true},
        {"a folder that just fits", fittingFolder, limit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::ofstream(configPath()) << lines({"A"});
        construct(true);
        EXPECT_EQ(engine().editUserSampleFolders(c.edit), c.taken);
        EXPECT_TRUE(called("updateSamplePaths")) << "the list is shown as the file holds it";
        const std::vector<UserSamplePath_c> shown = engine().getUserSampleFolders();
        if (c.taken) {
            EXPECT_TRUE(responder().messages().empty());
        } else {
            EXPECT_EQ(readAll(configPath()), lines({"A"}));
            EXPECT_EQ(names(), std::vector<std::string>{"A"});
            ASSERT_EQ(responder().messages().size(), 1u);
            EXPECT_EQ(responder().messages()[0].heading, "Kelvara QDV Error changing the sample folders");
            const std::string text = responder().messages()[0].text;
            EXPECT_EQ(text.substr(0, text.find(":\n") + 2),
                      "Each sample folder takes one line of at most 4095 bytes in\n" + configPath() +
                          "\nand this folder would take " + std::to_string(c.line) +
                          " bytes, so the change is not made:\n");
            EXPECT_EQ(text.size() - text.find(":\n") - 2, 200u + 3) << "the line shown is cut";
        }
        // The next start lists what the file holds, every folder of it.
        rig.reset();
        Vandrel_c::forgetProcessSampleFolders();
        construct();
        EXPECT_EQ(engine().getUserSampleFolders(), shown);
        EXPECT_EQ(engine().getUserSampleFolders().size(), c.taken && c.edit.kind == SampleFolderEdit_t::Add ? 2u : 1u);
        if (c.taken && c.edit.kind == SampleFolderEdit_t::Rename) {
            EXPECT_EQ(std::string(engine().getUserSampleFolders()[0].store()).size(), limit);
        }
    }
}

// A folder is kept by its name as the file system holds it, whatever bytes
// other systems keep out of theirs (the setup page's ADD panel and a drop
// give the folder's path as it is); a folder whose path no line of the
// file can hold (the "|" that ends a line's path, a line break) is refused
// and told, never changed: the file and the list stay as they were. The
// panel itself refuses a name with a line break, with its own title.
TEST_F(SampleFolders, AFolderIsKeptAsNamedAndOneALineCannotHoldIsRefusedAndTold) {
    const struct Case {
        const char* what;
        std::string leaf;
        const char* shown;  // in the message; empty: taken
    } cases[] = {
        {"a colon", "Kit 12:30", ""},
        {"quotes, wildcards and a backslash", "say \"hi\" *?\\", ""},
        {"a bar", "Pipe|Dir", "Pipe|Dir"},
        {"a line feed", "Two\nLines", "Two\\x0ALines"},
        {"a carriage return", "Back\rHome", "Back\\x0DHome"},
    };
    for (const bool throughPanel : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (throughPanel ? ", added through the panel" : ", dropped"));
            SetUp();
            std::ofstream(configPath()) << lines({"A"});
            construct(true);
            const std::string path = files.file(c.leaf);
            std::filesystem::create_directories(path);
            if (throughPanel) {
                responder().chooseFile(path);
                EXPECT_TRUE(command(VandrelCmd::AddSamplePath));
            } else {
                SampleFolderEdit_t drop;
                drop.kind = SampleFolderEdit_t::Add;
                drop.folder = UserSamplePath_c(Tool::Disk::Path_c(path), Tool::Disk::Path_c(path).getLeaf());
                EXPECT_EQ(engine().editUserSampleFolders(drop), *c.shown == '\0');
            }
            if (*c.shown == '\0') {
                EXPECT_TRUE(responder().messages().empty());
                EXPECT_EQ(readAll(configPath()), lines({"A"}) + path + "|" + c.leaf + "\n");
                const UserSamplePath_c kept(Tool::Disk::Path_c(path), c.leaf);
                EXPECT_EQ(engine().getUserSampleFolders(), (std::vector<UserSamplePath_c>{folder("A"), kept}));
                // The next start lists it as named, and it is the folder.
                rig.reset();
                Vandrel_c::forgetProcessSampleFolders();
                construct();
                ASSERT_EQ(engine().getUserSampleFolders().size(), 2u);
                EXPECT_EQ(engine().getUserSampleFolders()[1], kept);
                EXPECT_TRUE(Tool::Disk::isDirectory(engine().getUserSampleFolders()[1].path));
            } else {
                EXPECT_EQ(readAll(configPath()), lines({"A"}));
                EXPECT_EQ(names(), std::vector<std::string>{"A"});
                ASSERT_EQ(responder().messages().size(), 1u);
                if (throughPanel && c.leaf.find_first_of("\r\n") != std::string::npos) {
                    EXPECT_EQ(responder().messages()[0].heading, "Add new Samples path");
                    EXPECT_EQ(responder().messages()[0].text,
                              "The name chosen holds a line break, which QDV's lists of files and folders cannot "
                              "keep, so it is not taken:\n" +
                                  files.file(c.shown) + "\nRename the file or folder, or choose another.");
                    continue;
                }
                EXPECT_EQ(responder().messages()[0].heading, "Kelvara QDV Error changing the sample folders");
                EXPECT_EQ(responder().messages()[0].text,
                          "A sample folder whose path holds \"|\" or a line break cannot be kept in\n" + configPath() +
                              "\nwhere each folder takes one line, its path ending at a \"|\", so the change is not "
                              "made:\n" +
                              files.file(c.shown));
            }
        }
    }
}

// A data root whose path holds "|" is used as it is named; the first
// start's default folders below it apply, but no line of "Samples.cfg"
// could hold them: they are not written, and the user is told why.
TEST_F(SampleFolders, DefaultsNoLineCanHoldApplyUnkeptAndAreTold) {
    const std::string root = files.file("Data|Root");
    std::filesystem::create_directories(root);
    Preferences_c::shared().setText("QDVData", root);
    rig.reset();
    rig = std::make_unique<EngineRig>(VandrelLayoutVST, nullptr, false);  // the list is read as it is made
    const std::string config = root + "/QD V Groove Harvest/Samples.cfg";
    EXPECT_EQ(std::string(engine().getSamplesConfigPath()), config);
    ASSERT_EQ(engine().getUserSampleFolders().size(), 16u);
    const std::string firstFolder = root + "/QD V Groove Harvest/QD V Pads/0";
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c(firstFolder));
    EXPECT_FALSE(std::filesystem::exists(config));
    ASSERT_EQ(responder().messages().size(), 1u);
    EXPECT_EQ(responder().messages()[0].heading, "Could not save QDV samples config file!");
    EXPECT_EQ(responder().messages()[0].text,
              config + "\nIt takes a folder a line, its path ending at a \"|\", so it cannot keep a folder whose path "
                       "holds \"|\" or a line break:\n" +
                  firstFolder + "\nThe default sample folders apply until QDV is closed, but are not kept.");
    Preferences_c::shared().remove("QDVData");
}

// A process killed while it writes "Samples.cfg" leaves nothing beside the
// file once the next instance starts (whatever becomes of its new file:
// one without a name goes with it, one with a name goes at that start); the
// file holds the list as it was.
TEST_F(SampleFolders, AWriterKilledWhileItWritesTheListLeavesNothingOnceTheNextInstanceStarts) {
    const std::string folderOfList = std::filesystem::path(configPath()).parent_path();
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new files" : "named new files");
        SetUp();
        std::ofstream(configPath()) << lines({"A"});
        const pid_t writer = qdvtest::writers::stoppedAt("rename", unnamed, [] {
            // Stopped at the list's write, not at a write of the start.
            const auto stop = NewFile_c::testHooks().atStep.exchange(nullptr);
            EngineRig other(VandrelLayoutVST, nullptr, false);
            NewFile_c::testHooks().atStep.store(stop);
            other.engine->editUserSampleFolders(add("B"));
        });
        ASSERT_GT(writer, 0);
        EXPECT_EQ(qdvtest::newFilesIn(folderOfList).size(), 1u);
        qdvtest::writers::kill(writer);
        construct();
        EXPECT_EQ(qdvtest::newFilesIn(folderOfList), std::vector<std::string>{});
        EXPECT_EQ(readAll(configPath()), lines({"A"}));
        EXPECT_EQ(names(), std::vector<std::string>{"A"});
    }
}

// A "Samples.cfg" the user made read-only (0444) is never replaced: a
// change is refused with the message, the file keeps its list and its
// permissions, as `qdv-render --out` refuses a read-only target.
TEST_F(SampleFolders, AReadOnlyListFileIsLeftAsItIs) {
    std::ofstream(configPath()) << lines({"A"});
    construct(true);
    ::chmod(configPath().c_str(), 0444);
    // Only the file's own permissions stand in the way.
    ::chmod((configPath() + ".lock").c_str(), 0666);
    const std::optional<int> child =
        qdvtest::runWithoutRoot(std::filesystem::path(configPath()).parent_path(), [this] {
            const bool refused = !engine().editUserSampleFolders(add("B"));
            const auto told = responder().messages();
            return refused && told.size() == 1 && told[0].heading == "Could not save QDV samples config file!" &&
                           told[0].text == configPath() + "\nPermission denied.\nThe sample folders stay as they were." &&
                           names() == std::vector<std::string>{"A"}
                       ? 0
                       : 1;
        });
    struct stat info {};
    const bool there = ::stat(configPath().c_str(), &info) == 0;
    ::chmod(configPath().c_str(), 0644);
    if (!child)
        GTEST_SKIP() << "running as root and cannot change the list as a user without root's rights";
    EXPECT_EQ(*child, 0) << "refused and told, the list shown as the file holds it";
    EXPECT_TRUE(there);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(readAll(configPath()), lines({"A"}));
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

    // A relative root would give folders below whatever folder the host
    // runs in: the list stays as it is.
    editor.clear();
    for (const bool force : {false, true})
        engine().initSamplePaths(Tool::Disk::Path_c("relative/root"), force);
    EXPECT_EQ(engine().getUserSampleFolders().size(), 16u);
    EXPECT_EQ(engine().getFirstSamplePath(), Tool::Disk::Path_c("/r/QD V Groove Harvest/QD V Pads/0"));
    EXPECT_FALSE(called("updateSamplePaths"));
}

// Every change of the list by the user reaches "Samples.cfg" at once, with
// the instance still open: a host that ends without closing it, or a
// program started meanwhile, finds the list. Lines this version refuses
// keep their places.
TEST_F(SampleFolders, EveryChangeOfTheListIsWrittenAtOnce) {
    std::ofstream(configPath()) << "/s/one|One\n/future|Future|tag\n/s/two|Two\n";
    construct(true);
    const UserSamplePath_c one(Tool::Disk::Path_c("/s/one"), "One"), two(Tool::Disk::Path_c("/s/two"), "Two"),
        three(Tool::Disk::Path_c("/s/three"), "three");
    const struct {
        const char* what;
        SampleFolderEdit_t edit;
        const char* file;
    } cases[] = {
        {"added", add("three"), "/s/one|One\n/future|Future|tag\n/s/two|Two\n/s/three|three\n"},
        {"moved", moveTo(three, 2, one, 0), "/s/three|three\n/s/one|One\n/future|Future|tag\n/s/two|Two\n"},
        {"renamed", renameAt(two, 2, "Second"), "/s/three|three\n/s/one|One\n/future|Future|tag\n/s/two|Second\n"},
        {"removed", removeAt(three, 0), "/s/one|One\n/future|Future|tag\n/s/two|Second\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(engine().editUserSampleFolders(c.edit));
        EXPECT_EQ(readAll(configPath()), c.file);
    }
    // The folder panel's add command.
    responder().chooseFile(files.path());
    EXPECT_TRUE(command(VandrelCmd::AddSamplePath));
    EXPECT_EQ(readAll(configPath()), "/s/one|One\n/future|Future|tag\n/s/two|Second\n" + files.path() + "|" +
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
    EXPECT_TRUE(engine().editUserSampleFolders(add("new")));
    EXPECT_TRUE(std::filesystem::is_symlink(configPath()));
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere.file("hop")));
    EXPECT_EQ(std::filesystem::read_symlink(configPath()), elsewhere.file("hop"));
    EXPECT_EQ(readAll(target), "/s/one|One\n/s/new|new\n");
    EXPECT_EQ(entries(folder), before) << "no file left beside the link";
    EXPECT_EQ(entries(elsewhere.file("sync")), std::vector<std::string>{"Samples.cfg"});
    rig.reset();
    EXPECT_TRUE(std::filesystem::is_symlink(configPath()));
    EXPECT_EQ(readAll(target), "/s/one|One\n/s/new|new\n");

    // A link to a device is never written through: the list replaces the
    // link itself.
    Vandrel_c::forgetProcessSampleFolders();
    std::filesystem::remove(configPath());
    std::filesystem::create_symlink("/dev/null", configPath());
    construct(true);
    enginetest::setSampleFolders(engine(), {{Tool::Disk::Path_c("/s/one"), "One"}});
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

// ---------------------------------------------------------------------------
// Instances that each show a copy of the list: every change is made to the
// list as "Samples.cfg" holds it when the change is made.

// The instance shows the list it read; another instance then writes the
// file; the instance's change, named by what it shows, lands in the file's
// list, and the instance shows the file's list.
TEST_F(SampleFolders, AChangeIsMadeToTheFileAsItIsNowNotToTheInstancesCopy) {
    const struct Case {
        const char* what;
        std::vector<std::string> shown;       // what the instance read
        std::vector<std::string> elsewhere;   // the file another instance wrote since
        SampleFolderEdit_t edit;              // the instance's change
        std::vector<std::string> expected;    // the file afterwards
    } cases[] = {
        {"an add after a removal elsewhere", {"A", "B", "C"}, {"A", "C"}, add("D"), {"A", "C", "D"}},
        {"a removal after an add elsewhere", {"A", "B"}, {"A", "B", "X"}, removeAt(folder("B"), 1), {"A", "X"}},
        {"a removal of a folder removed elsewhere", {"A", "B"}, {"A"}, removeAt(folder("B"), 1), {"A"}},
        {"a removal after a reorder elsewhere", {"A", "B", "C"}, {"C", "B", "A"}, removeAt(folder("A"), 0),
         {"C", "B"}},
        {"a rename after a reorder elsewhere", {"A", "B", "C"}, {"C", "A", "B"}, renameAt(folder("B"), 1, "Bee"),
         {"C", "A", "/s/B|Bee"}},
        {"a rename of a folder renamed elsewhere", {"A", "B"}, {"A", "/s/B|Other"}, renameAt(folder("B"), 1, "Mine"),
         {"A", "/s/B|Mine"}},
        {"a move up after an add elsewhere", {"A", "B", "C"}, {"A", "B", "C", "X"},
         moveTo(folder("C"), 2, folder("A"), 0), {"C", "A", "B", "X"}},
        {"a move down after an add at the top elsewhere", {"A", "B", "C"}, {"X", "A", "B", "C"},
         moveTo(folder("A"), 0, folder("C"), 2), {"X", "B", "C", "A"}},
        {"refused lines stay among the folders they stood with", {"A", "B"}, {"A", "a|later|line", "B", "X"},
         removeAt(folder("A"), 0), {"a|later|line", "B", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::ofstream(configPath()) << lines(c.shown);
        construct(true);
        std::ofstream(configPath()) << lines(c.elsewhere);
        EXPECT_TRUE(engine().editUserSampleFolders(c.edit));
        EXPECT_EQ(readAll(configPath()), lines(c.expected));
        const std::string expected = lines(c.expected);
        EXPECT_EQ(engine().getUserSampleFolders(), UserSamplePath_c::readList(expected.data(), expected.size(), 4095));
        EXPECT_TRUE(called("updateSamplePaths"));
        // Nothing is refused; a line kept as it stands is told as such.
        for (const MessageBox_t& box : responder().messages())
            EXPECT_EQ(box.heading, "Sample folders") << box.text;
    }
}

// Two instances of this process each show their own copy: what one
// changed stays when the other changes the list from its older copy, and
// the other shows it once it looks again.
TEST_F(SampleFolders, TwoInstancesKeepEachOthersChanges) {
    std::ofstream(configPath()) << lines({"A", "B", "C"});
    construct(true);
    EngineRig second(VandrelLayoutVST, nullptr, false);
    engine().editUserSampleFolders(add("D"));
    engine().editUserSampleFolders(renameAt(folder("A"), 0, "First"));
    // The second instance still shows A, B, C: it removes B, then moves C
    // to the top.
    ASSERT_EQ(second.engine->getUserSampleFolders().size(), 3u);
    second.engine->editUserSampleFolders(removeAt(folder("B"), 1));
    second.engine->editUserSampleFolders(moveTo(folder("C"), 1, second.engine->getUserSampleFolders()[0], 0));
    EXPECT_EQ(readAll(configPath()), lines({"C", "/s/A|First", "D"}));
    const std::vector<UserSamplePath_c> both = {folder("C"), {Tool::Disk::Path_c("/s/A"), "First"}, folder("D")};
    EXPECT_EQ(second.engine->getUserSampleFolders(), both);
    EXPECT_TRUE(engine().refreshUserSampleFolders());
    EXPECT_EQ(engine().getUserSampleFolders(), second.engine->getUserSampleFolders());
    EXPECT_FALSE(engine().refreshUserSampleFolders()) << "nothing changed since";
}

// The list follows the file whenever another instance, anywhere, changed
// it; a file gone or replaced by something that is no file leaves the list.
TEST_F(SampleFolders, TheListFollowsTheFileWhenAnotherInstanceChangedIt) {
    std::ofstream(configPath()) << lines({"A", "B"});
    construct(true);
    EXPECT_FALSE(engine().refreshUserSampleFolders());
    std::ofstream(configPath()) << lines({"B", "/s/A|Renamed", "C"});
    EXPECT_TRUE(engine().refreshUserSampleFolders());
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Renamed", "C"}));
    std::filesystem::remove(configPath());
    EXPECT_FALSE(engine().refreshUserSampleFolders());
    ASSERT_EQ(::mkfifo(configPath().c_str(), 0644), 0);
    EXPECT_FALSE(engine().refreshUserSampleFolders());
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "Renamed", "C"}));
    // A change with no file in place writes the list the instance shows,
    // changed.
    engine().editUserSampleFolders(add("D"));
    EXPECT_EQ(readAll(configPath()), lines({"B", "/s/A|Renamed", "C", "D"}));
    EXPECT_TRUE(responder().messages().empty());
}

// Two processes adding folders at once: the lock file beside "Samples.cfg"
// has them take turns, and the file holds every folder of both.
TEST_F(SampleFolders, TwoProcessesChangingTheListAtOnceLoseNothing) {
    std::ofstream(configPath()) << lines({"A"});
    constexpr int Adds = 40;
    // Each process makes its engine, then both start adding together.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            EngineRig other(VandrelLayoutVST, nullptr, false);
            char go = 0;
            if (::write(toParent[1], "r", 1) != 1 || ::read(toChild[0], &go, 1) != 1)
                ::_exit(2);
            for (int i = 0; i < Adds; ++i)
                other.engine->editUserSampleFolders(add("child" + std::to_string(i)));
        }
        ::_exit(0);
    }
    construct();
    char ready = 0;
    ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    for (int i = 0; i < Adds; ++i)
        engine().editUserSampleFolders(add("parent" + std::to_string(i)));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
    const std::string file = readAll(configPath());
    std::vector<UserSamplePath_c> read = UserSamplePath_c::readList(file.data(), file.size(), 4095);
    EXPECT_EQ(read.size(), 1u + 2 * Adds) << file;
    for (int i = 0; i < Adds; ++i) {
        for (const std::string who : {"child", "parent"}) {
            const UserSamplePath_c wanted = folder(who + std::to_string(i));
            EXPECT_EQ(std::count(read.begin(), read.end(), wanted), 1) << wanted.name;
        }
    }
}

} // namespace
