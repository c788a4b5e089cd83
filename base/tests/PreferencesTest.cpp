// The preferences file: round trips of any byte, sharing one file between
// stores (as between processes), reading a damaged file, keys given twice,
// defaults that never take a hand edit's place, and writes that fail.
#include "base/Preferences_c.h"
#include "base/FileLock_c.h"
#include "base/Responder_c.h"
#include "base/ScriptedResponder_c.h"
#include "base/WriteFailure.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFailure::forgetTold();
        Responder_c::takeKeptMessages();
    }
    qdvtest::TempDir dir;
    std::string file = dir.file("sub/folder/test.prefs");
    // What a failed write tells is recorded, not written to the output.
    ScriptedResponder_c responder;
    ScopedResponder_c scoped{responder};
};

const std::string Header = "# Kelvara QDV preferences (com.kelvara.qdv)\n";

std::string allBytes() {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes.push_back(char(c));
    return bytes;
}

TEST_F(PreferencesTest, DefaultFileLiesInTheDomainFolderOfTheConfigHome) {
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Preferences_c::defaultFilePath(), config + "/Kelvara/com.kelvara.qdv.prefs");
}

TEST_F(PreferencesTest, AnyByteRoundTripsInKeysAndTexts) {
    const std::string bytes = allBytes();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "value"},
        {"with blank", "a b  c"},
        {"percent%41", "%41%%"},
        {"line\nbreak", "one\ntwo\r\n"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {bytes, bytes},
        {"#hash", "#"},
        {"empty text", ""},
    };
    {
        Preferences_c store(file);
        for (const auto& [key, value] : cases)
            ASSERT_TRUE(store.setText(key, value)) << key;
    }
    Preferences_c reader(file);
    for (const auto& [key, value] : cases) {
        std::string back = "untouched";
        ASSERT_TRUE(reader.getText(key, &back)) << key;
        EXPECT_EQ(back, value) << key;
    }
}

TEST_F(PreferencesTest, IntegersKeepSixtyFourBitsAndFormsStaySeparate) {
    Preferences_c store(file);
    const int64_t values[] = {0, -1, 2147483647, -2147483648LL, 0x123456789LL, INT64_MIN, INT64_MAX};
    for (int64_t v : values) {
        ASSERT_TRUE(store.setInteger("n", v));
        int64_t back = 7;
        ASSERT_TRUE(Preferences_c(file).getInteger("n", &back));
        EXPECT_EQ(back, v);
    }
    ASSERT_TRUE(store.setText("t", "12"));
    int64_t number = 99;
    EXPECT_FALSE(store.getInteger("t", &number));
    EXPECT_EQ(number, 99);
    std::string text = "keep";
    EXPECT_FALSE(store.getText("n", &text));
    EXPECT_EQ(text, "keep");
}

TEST_F(PreferencesTest, MissingKeysAndEmptyKeysGiveFalse) {
    Preferences_c store(file);
    std::string text = "keep";
    int64_t number = 5;
    EXPECT_FALSE(store.getText("nothing", &text));
    EXPECT_FALSE(store.getInteger("nothing", &number));
    EXPECT_FALSE(store.setText("", "x"));
    EXPECT_FALSE(store.setInteger("", 1));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(number, 5);
}

TEST_F(PreferencesTest, TwoStoresOnOneFileSeeAndKeepEachOthersKeys) {
    Preferences_c first(file);
    Preferences_c second(file);
    ASSERT_TRUE(first.setText("a", "from first"));
    ASSERT_TRUE(second.setText("b", "from second"));  // must not drop "a"
    ASSERT_TRUE(first.setInteger("c", 3));            // must not drop "b"

    std::string text;
    ASSERT_TRUE(second.getText("a", &text));
    EXPECT_EQ(text, "from first");
    ASSERT_TRUE(first.getText("b", &text));
    EXPECT_EQ(text, "from second");
    int64_t number = 0;
    ASSERT_TRUE(second.getInteger("c", &number));
    EXPECT_EQ(number, 3);

    ASSERT_TRUE(second.setText("a", "changed"));
    ASSERT_TRUE(first.getText("a", &text));
    EXPECT_EQ(text, "changed");
    ASSERT_TRUE(first.remove("a"));
    EXPECT_FALSE(second.getText("a", &text));
}

// Storing what the file already holds writes nothing: no new file takes
// the old one's place (each rewrite costs syncs to the disk, and the engine
// stores some settings again unchanged, for each pad of a kit load). A
// second name of the file shows whether it is still the same file.
TEST_F(PreferencesTest, AValueStoredAgainUnchangedLeavesTheFileAlone) {
    Preferences_c store(file);
    ASSERT_TRUE(store.setInteger("channel", 5));
    ASSERT_TRUE(store.setText("name", "kit"));
    auto sameFile = [&] {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 && info.st_nlink == 2;
    };
    const std::string seen = file + ".seen";
    ASSERT_EQ(::link(file.c_str(), seen.c_str()), 0);
    EXPECT_TRUE(store.setInteger("channel", 5));
    EXPECT_TRUE(store.setText("name", "kit"));
    EXPECT_TRUE(store.remove("never stored"));
    EXPECT_TRUE(sameFile()) << "the file was written again";
    // A change of value or of form is written.
    for (const auto& change : std::vector<std::function<bool()>>{
             [&] { return store.setInteger("channel", 6); }, [&] { return store.setText("channel", "6"); },
             [&] { return store.remove("name"); }}) {
        ::unlink(seen.c_str());
        ASSERT_EQ(::link(file.c_str(), seen.c_str()), 0);
        ASSERT_TRUE(change());
        EXPECT_FALSE(sameFile());
    }
    int64_t number = 0;
    EXPECT_FALSE(Preferences_c(file).getInteger("channel", &number));
    std::string text;
    EXPECT_TRUE(Preferences_c(file).getText("channel", &text));
    EXPECT_EQ(text, "6");
    EXPECT_FALSE(Preferences_c(file).getText("name", &text));
}

TEST_F(PreferencesTest, ProcessesWritingAtOnceLoseNoKey) {
    constexpr int Keys = 40;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Preferences_c store(file);
        bool ok = true;
        for (int i = 0; i < Keys; ++i)
            ok = store.setInteger("child" + std::to_string(i), i) && ok;
        _exit(ok ? 0 : 1);
    }
    Preferences_c store(file);
    for (int i = 0; i < Keys; ++i)
        EXPECT_TRUE(store.setInteger("parent" + std::to_string(i), -i));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    Preferences_c reader(file);
    for (int i = 0; i < Keys; ++i) {
        int64_t value = 0;
        EXPECT_TRUE(reader.getInteger("child" + std::to_string(i), &value));
        EXPECT_EQ(value, i);
        EXPECT_TRUE(reader.getInteger("parent" + std::to_string(i), &value));
        EXPECT_EQ(value, -i);
    }
}

// Lines are read as users type them, blanks around the fields passed over.
// A line that cannot be read is not taken but kept: every write puts it
// back where it stood (after the entry it followed), and it is told with its
// line number, once in a process: read before any window is on the screen
// (a host starting the plug-in), on standard error, and in one box once the
// first window is. Comments are kept too.
TEST_F(PreferencesTest, LinesAreReadAsTypedAndThoseThatCannotBeReadAreKeptAndTold) {
    enum Kind { Read, Comment, Unread };
    const struct {
        std::string text;
        Kind kind;
    } lines[] = {
        {"# comment", Comment},
        {"s good hello%20world", Read},
        {"i number -42", Read},
        {"i QDVMidiPad 9 ", Read},  // a blank after the value
        {"  i leading 7", Read},
        {"i\ttabbed\t5\r", Read},  // tabs, and the line end of another system
        {"i big 99999999999999999999999", Unread},  // beyond 64 bits
        {"i notnumber 12x", Unread},
        {"i none ", Unread},
        {"s badescape %G1", Unread},
        {"s cut %4", Unread},
        {"s spaced two words", Unread},
        {"s raw \xC3\xA9", Unread},  // unescaped high bytes
        {"x other 1", Unread},
        {"ss wrongform 1", Unread},
        {"", Read},
        {"s", Unread},
        {"garbage without structure", Unread},
        {std::string("s nul a\0b", 9), Unread},
        {"s  empty", Read},   // a text of nothing, as an empty text is written
        {"s last ok", Read},  // no final line break
    };
    std::string text;
    for (const auto& line : lines)
        text += line.text + (&line == &lines[std::size(lines) - 1] ? "" : "\n");
    dir.write("damaged.prefs", text);
    const std::string path = dir.file("damaged.prefs");

    responder.showOnlyInWindows(true);
    testing::internal::CaptureStderr();
    Preferences_c store(path);
    std::string value;
    ASSERT_TRUE(store.getText("good", &value));
    EXPECT_EQ(value, "hello world");
    ASSERT_TRUE(store.getText("last", &value));
    EXPECT_EQ(value, "ok");
    const std::pair<const char*, int64_t> numbers[] = {{"number", -42}, {"QDVMidiPad", 9}, {"leading", 7}, {"tabbed", 5}};
    for (const auto& [key, expected] : numbers) {
        int64_t number = 0;
        ASSERT_TRUE(store.getInteger(key, &number)) << key;
        EXPECT_EQ(number, expected) << key;
    }
    ASSERT_TRUE(store.getText("empty", &value));
    EXPECT_EQ(value, "");
    for (const char* unread : {"big", "notnumber", "none", "badescape", "cut", "spaced", "raw", "other", "wrongform", "nul"}) {
        int64_t number = 0;
        EXPECT_FALSE(store.getText(unread, &value)) << unread;
        EXPECT_FALSE(store.getInteger(unread, &number)) << unread;
    }

    // A write keeps every line it cannot read, as typed, after the entry
    // it followed: here the last entry by key before them, "tabbed".
    ASSERT_TRUE(store.setInteger("new", 1));
    std::string kept;
    for (const auto& line : lines)
        if (line.kind == Unread)
            kept += line.text + "\n";
    EXPECT_EQ(dir.read("damaged.prefs"), "# Kelvara QDV preferences (com.kelvara.qdv)\n"
                                         "# comment\n"
                                         "i QDVMidiPad 9\n"
                                         "s empty \n"
                                         "s good hello%20world\n"
                                         "s last ok\n"
                                         "i leading 7\n"
                                         "i new 1\n"
                                         "i number -42\n"
                                         "i tabbed 5\n" +
                                             kept);
    // Read again (another store, another write), nothing is told twice.
    Preferences_c again(path);
    int64_t number = 0;
    ASSERT_TRUE(again.getInteger("new", &number));
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(again.setInteger("new", 2));
    EXPECT_NE(dir.read("damaged.prefs").find("garbage without structure\n"), std::string::npos);

    std::string told, boxed;
    for (size_t n = 0; n < std::size(lines); ++n)
        if (lines[n].kind == Unread) {
            std::string shown = lines[n].text;
            if (const size_t nul = shown.find('\0'); nul != std::string::npos)
                shown.replace(nul, 1, "%00");
            const std::string line =
                "line " + std::to_string(n + 1) + " of " + path + " cannot be read and is kept as it stands: " + shown;
            told += "[Kelvara] Preferences: " + line + "\n";
            boxed += (boxed.empty() ? "" : "\n\n") + std::string("Preferences\n") + line;
        }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), told);
    EXPECT_TRUE(responder.messages().empty()) << "shown with no window on the screen";
    // The first window on the screen shows them all in one box.
    const int window = 0;
    Responder_c::windowShown(&window);
    const std::vector<MessageBox_t> shown = responder.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Kelvara QDV Messages");
    EXPECT_EQ(shown[0].text, boxed);
    EXPECT_EQ(shown[0].owner, &window);
    Responder_c::windowHidden(&window);
}

// A line kept stays where it stood among the entries, which a write keeps
// in the order of their keys; the entry it followed may go meanwhile.
// A byte-order mark that an editor put before the first line is passed
// over: the header and the first value are read as written, nothing is
// told, and the next write keeps every value.
TEST_F(PreferencesTest, AByteOrderMarkBeforeTheFirstLineIsNoPartOfIt) {
    for (const char* first : {"# Kelvara QDV preferences (com.kelvara.qdv)\n", ""}) {
        dir.write("bom.prefs", std::string("\xEF\xBB\xBF") + first + "i QDVMidiPad 9\ni other 3\n");
        const std::string path = dir.file("bom.prefs");
        testing::internal::CaptureStderr();
        Preferences_c store(path);
        int64_t number = 0;
        const bool read = store.getInteger("QDVMidiPad", &number);
        const bool written = store.setInteger("added", 1);
        // The capture ends before any check, so a failing one leaves the
        // next test its standard error.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << first;
        ASSERT_TRUE(read) << first;
        EXPECT_EQ(number, 9);
        ASSERT_TRUE(written);
        const std::string file = dir.read("bom.prefs");
        EXPECT_NE(file.find("i QDVMidiPad 9\n"), std::string::npos) << file;
        EXPECT_NE(file.find("i other 3\n"), std::string::npos) << file;
        EXPECT_EQ(file.find("\xEF\xBB\xBF"), std::string::npos) << file;
    }
}

TEST_F(PreferencesTest, AKeptLineStaysAfterTheEntryItFollowed) {
    dir.write("kept.prefs", "i a 1\nlater form of a\ni c 3\nlater form of c\ni e 5\n");
    Preferences_c store(dir.file("kept.prefs"));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(store.setInteger("b", 2));
    ASSERT_TRUE(store.remove("c"));
    ASSERT_TRUE(store.setInteger("d", 4));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir.read("kept.prefs"), "# Kelvara QDV preferences (com.kelvara.qdv)\n"
                                      "i a 1\n"
                                      "later form of a\n"
                                      "i b 2\n"
                                      "later form of c\n"
                                      "i d 4\n"
                                      "i e 5\n");
}

TEST_F(PreferencesTest, RandomFilesNeverBreakTheReader) {
    // Their lines are not told: they would fill the test's output.
    struct Quiet {
        Quiet() { Preferences_c::setTellUnreadLines(false); }
        ~Quiet() { Preferences_c::setTellUnreadLines(true); }
    } quiet;
    std::mt19937 random(1234);
    const std::string alphabet = "is %0123456789ABCDEFabcdefgxyz-\n\r\t#";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = int(random() % 400);
        for (int i = 0; i < length; ++i) {
            // Mostly characters of the format, sometimes any byte.
            text.push_back(random() % 8 ? alphabet[random() % alphabet.size()] : char(random() & 255));
        }
        dir.write("random.prefs", text);
        Preferences_c store(dir.file("random.prefs"));
        std::string value;
        int64_t number = 0;
        store.getText("a", &value);
        store.getInteger("a", &number);
        ASSERT_TRUE(store.setText("a", "b"));
        ASSERT_TRUE(store.getText("a", &value));
        EXPECT_EQ(value, "b");
    }
}

// A preferences file the user linked elsewhere stays a link: the file it
// leads to holds the new value, written beside that file. Nothing is
// written through a link to a device.
TEST_F(PreferencesTest, ALinkedFileStaysALinkAndItsTargetIsWritten) {
    ASSERT_EQ(::mkdir(dir.file("kept").c_str(), 0700), 0);
    {
        Preferences_c first(dir.file("kept/real.prefs"));
        ASSERT_TRUE(first.setText("old", "value"));
    }
    ASSERT_EQ(::symlink("kept/real.prefs", dir.file("linked.prefs").c_str()), 0);
    Preferences_c store(dir.file("linked.prefs"));
    ASSERT_TRUE(store.setText("new", "one"));
    struct stat entry {};
    ASSERT_EQ(::lstat(dir.file("linked.prefs").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
    Preferences_c target(dir.file("kept/real.prefs"));
    std::string value;
    ASSERT_TRUE(target.getText("old", &value));
    EXPECT_EQ(value, "value");
    ASSERT_TRUE(target.getText("new", &value));
    EXPECT_EQ(value, "one");

    ASSERT_EQ(::symlink("/dev/null", dir.file("null.prefs").c_str()), 0);
    Preferences_c nowhere(dir.file("null.prefs"));
    EXPECT_FALSE(nowhere.setText("a", "b"));
    ASSERT_EQ(::lstat(dir.file("null.prefs").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
}

TEST_F(PreferencesTest, APipeInPlaceOfTheFileFailsWithoutWaiting) {
    ASSERT_EQ(::mkfifo(dir.file("pipe.prefs").c_str(), 0600), 0);
    Preferences_c store(dir.file("pipe.prefs"));
    std::string value = "keep";
    EXPECT_FALSE(store.getText("a", &value));
    EXPECT_EQ(value, "keep");
    EXPECT_FALSE(store.setText("a", "b"));
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("pipe.prefs").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe stays";
}

TEST_F(PreferencesTest, AnOversizedFileIsNeitherReadNorReplaced) {
    const std::string path = dir.file("huge.prefs");
    {
        Preferences_c store(path);
        ASSERT_TRUE(store.setText("kept", "yes"));
    }
    // Grown past what any store writes (sparse, so it costs no disk).
    ASSERT_EQ(::truncate(path.c_str(), (64 << 20) + 1), 0);
    Preferences_c store(path);
    std::string value;
    EXPECT_FALSE(store.getText("kept", &value));
    EXPECT_FALSE(store.setText("new", "value")) << "writing would lose what the file holds";
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, (64 << 20) + 1);
    ASSERT_EQ(responder.messages().size(), 1u);
    EXPECT_EQ(responder.messages()[0].text, path + "\nIt is larger than any preferences file of QDV, so it is not "
                                                   "replaced.\nChanged settings apply until QDV is closed, but are "
                                                   "not kept.");
}

// A value made from the stored one (a count, a block of settings) is made
// from the value the file holds when it is changed, not from what this
// store read before: another store's change in between stays.
TEST_F(PreferencesTest, AnUpdateChangesTheValueAsTheFileHoldsItNow) {
    Preferences_c first(file);
    Preferences_c second(file);
    ASSERT_TRUE(first.setInteger("count", 10));
    ASSERT_TRUE(first.setText("block", "ab"));
    int64_t read = 0;
    ASSERT_TRUE(first.getInteger("count", &read));  // first holds 10 now
    ASSERT_TRUE(second.setInteger("count", 20));
    ASSERT_TRUE(second.setText("block", "xy"));
    ASSERT_TRUE(first.updateInteger("count", [](const int64_t* now, int64_t* next) {
        EXPECT_NE(now, nullptr);
        *next = (now ? *now : 0) - 1;
        return true;
    }));
    ASSERT_TRUE(first.updateText("block", [](const std::string* now, std::string* next) {
        *next = (now ? *now : std::string("none")) + "z";
        return true;
    }));
    ASSERT_TRUE(second.getInteger("count", &read));
    EXPECT_EQ(read, 19);
    std::string text;
    ASSERT_TRUE(second.getText("block", &text));
    EXPECT_EQ(text, "xyz");

    // A value of the other form, or none, is given as none; declining
    // writes nothing.
    ASSERT_TRUE(first.updateInteger("block", [](const int64_t* now, int64_t*) {
        EXPECT_EQ(now, nullptr);
        return false;
    }));
    ASSERT_TRUE(second.getText("block", &text));
    EXPECT_EQ(text, "xyz");
    const std::string seen = file + ".seen";
    ASSERT_EQ(::link(file.c_str(), seen.c_str()), 0);
    EXPECT_TRUE(first.updateText("missing", [](const std::string* now, std::string*) { return now != nullptr; }));
    EXPECT_TRUE(first.updateInteger("count", [](const int64_t* now, int64_t* next) {
        *next = *now;  // the value it holds: not written again
        return true;
    }));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u) << "the file was written again";
}

// Processes counting one number down at once: each step is taken from the
// number the file holds, so no step of one is undone by the other.
TEST_F(PreferencesTest, ProcessesUpdatingAtOnceLoseNoStep) {
    constexpr int Steps = 40;
    ASSERT_TRUE(Preferences_c(file).setInteger("count", 2 * Steps));
    const auto countDown = [this] {
        Preferences_c store(file);
        bool ok = true;
        for (int i = 0; i < Steps; ++i)
            ok = store.updateInteger("count",
                                     [](const int64_t* now, int64_t* next) {
                                         *next = *now - 1;
                                         return true;
                                     }) &&
                 ok;
        return ok;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(countDown() ? 0 : 1);
    EXPECT_TRUE(countDown());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int64_t left = -1;
    ASSERT_TRUE(Preferences_c(file).getInteger("count", &left));
    EXPECT_EQ(left, 0);
}

// A key given on more than one line (a hand edit added below the line it
// meant to change, or a file an earlier version wrote so): the first line's
// value is used, as the user reads the file from its top; every line stays
// through the writes, where it stood; the key is told once, naming the
// line used.
TEST_F(PreferencesTest, ARepeatedKeyTakesItsFirstLineKeepsTheOthersAndIsToldOnce) {
    dir.write("repeated.prefs", "i QDVMidiPad 9\ni other 1\ni QDVMidiPad 0\n i QDVMidiPad  3\n");
    const std::string path = dir.file("repeated.prefs");
    responder.showOnlyInWindows(true);
    testing::internal::CaptureStderr();
    Preferences_c store(path);
    int64_t channel = -1;
    ASSERT_TRUE(store.getInteger("QDVMidiPad", &channel));
    EXPECT_EQ(channel, 9);
    ASSERT_TRUE(store.setInteger("new", 1));
    EXPECT_EQ(dir.read("repeated.prefs"),
              Header + "i QDVMidiPad 9\ni new 1\ni other 1\ni QDVMidiPad 0\n i QDVMidiPad  3\n");
    // A change of the key changes the line used; the others stay.
    ASSERT_TRUE(store.setInteger("QDVMidiPad", 5));
    Preferences_c again(path);
    ASSERT_TRUE(again.getInteger("QDVMidiPad", &channel));
    EXPECT_EQ(channel, 5);
    EXPECT_EQ(dir.read("repeated.prefs"),
              Header + "i QDVMidiPad 5\ni new 1\ni other 1\ni QDVMidiPad 0\n i QDVMidiPad  3\n");
    const std::string told = "the key QDVMidiPad stands on more than one line of " + path +
                             ": line 1 is used (i QDVMidiPad 9); lines 3, 4 are kept as they stand and not used";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Kelvara] Preferences: " + told + "\n");
    EXPECT_TRUE(responder.messages().empty()) << "shown with no window on the screen";
    // The first window on the screen shows it, once.
    const int window = 0;
    for (int idle = 0; idle < 2; ++idle)
        Responder_c::windowShown(&window);
    Responder_c::windowHidden(&window);
    const std::vector<MessageBox_t> shown = responder.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Preferences");
    EXPECT_EQ(shown[0].text, told);
}

// A value a start stores for want of one (a default) never takes the place
// of a hand edit the reader cannot take, nor of a value; a change the user
// makes is stored, the kept line staying where it stood.
TEST_F(PreferencesTest, ADefaultIsStoredOnlyWhereTheFileHoldsNoLineOfItsKey) {
    dir.write("defaults.prefs", "i QDVMidiPad ten\ns QDVSysGlo 53 50\ni set 4\n");
    const std::string path = dir.file("defaults.prefs");
    testing::internal::CaptureStderr();
    Preferences_c store(path);
    EXPECT_FALSE(store.setDefaultInteger("QDVMidiPad", 0));
    EXPECT_FALSE(store.setDefaultInteger("set", 0));
    EXPECT_TRUE(store.setDefaultInteger("fresh", 7));
    EXPECT_FALSE(store.setDefaultText("fresh", "other"));
    const auto block = [](const std::string*, std::string* next) {
        *next = "ABCD";
        return true;
    };
    EXPECT_TRUE(store.updateText("QDVSysGlo", block, Preferences_c::Store_t::Default)) << "nothing to store";
    EXPECT_EQ(dir.read("defaults.prefs"), Header + "i QDVMidiPad ten\ns QDVSysGlo 53 50\ni fresh 7\ni set 4\n");
    EXPECT_TRUE(store.updateText("QDVSysGlo", block));
    EXPECT_EQ(dir.read("defaults.prefs"),
              Header + "i QDVMidiPad ten\ns QDVSysGlo 53 50\ns QDVSysGlo ABCD\ni fresh 7\ni set 4\n");
    int64_t value = -1;
    ASSERT_TRUE(store.getInteger("set", &value));
    EXPECT_EQ(value, 4);
    testing::internal::GetCapturedStderr();
}

// A write that cannot be made returns false and is told once in the
// process through the responder, naming the file and why; the faults as
// users meet them. Each case in a process of its own (the telling is once
// in a process); the folder that cannot be written in one that gave up
// root's privileges.
TEST_F(PreferencesTest, AFailedWriteIsToldOnceNamingTheFileAndWhy) {
    enum Fault { LockUnusable, LockHeldByAStoppedProgram, FolderNotWritable, FolderCannotBeMade, DiskFull,
                 FolderInItsPlace, PipeInItsPlace, NoHome };
    const struct {
        Fault fault;
        const char* name;
    } cases[] = {{LockUnusable, "lock unusable"},
                 {LockHeldByAStoppedProgram, "lock held by a stopped program"},
                 {FolderNotWritable, "folder not writable"},
                 {FolderCannotBeMade, "a plain file where its folder belongs"},
                 {DiskFull, "disk full"},
                 {FolderInItsPlace, "a folder in its place"},
                 {PipeInItsPlace, "a pipe in its place"},
                 {NoHome, "no home folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qdvtest::TempDir place;
        std::filesystem::create_directories(place.file("prefs"));
        std::string path = place.file("prefs/test.prefs");
        const std::string lock = path + ".lock";
        std::string why;
        std::unique_ptr<qdvtest::LockHolder> holder;
        switch (c.fault) {
        case LockUnusable:
            std::filesystem::create_directory(lock);
            why = "Its lock file " + lock + " cannot be used: Is a directory.";
            break;
        case LockHeldByAStoppedProgram:
            holder = std::make_unique<qdvtest::LockHolder>(lock, true);
            ASSERT_TRUE(holder->holding());
            why = "Its lock file " + lock + " is held by another program, which has not let it go within 2 seconds.";
            break;
        case FolderNotWritable:
            // Used before, then made read-only.
            ASSERT_TRUE(Preferences_c(path).setInteger("kept", 1));
            ASSERT_EQ(::chmod(place.file("prefs").c_str(), 0555), 0);
            why = "Permission denied.";
            break;
        case FolderCannotBeMade:
            std::filesystem::remove(place.file("prefs"));
            place.write("prefs", "a plain file");
            why = "Its folder " + place.file("prefs") + " cannot be made: Not a directory.";
            break;
        case DiskFull:
            why = "File too large.";
            break;
        case FolderInItsPlace:
            std::filesystem::create_directory(path);
            why = "Is a directory.";
            break;
        case PipeInItsPlace:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            why = "It is no regular file.";
            break;
        case NoHome:
            path.clear();
            why = "There is no home folder to keep it in: HOME is not set, and the system names none for this user.";
            break;
        }
        // A take that waits without a bound gets the lock once the holder
        // is let go, and the writes then stored fail the check below.
        std::optional<qdvtest::HolderWatchdog> watchdog;
        if (holder)
            watchdog.emplace(*holder, std::chrono::seconds(20));
        const std::string told = qdvtest::inChild(
            [&] {
                ScriptedResponder_c script;
                ScopedResponder_c use(script);
                std::unique_ptr<qdvtest::FileSizeLimit> full;
                if (c.fault == DiskFull)
                    full = std::make_unique<qdvtest::FileSizeLimit>(16);
                Preferences_c store(path);
                std::string report;
                // A setting and a count the user changes, then a default
                // and a count the plug-in keeps by itself: each fails, one
                // telling for the user's changes and one for the
                // plug-in's own values.
                if (store.setInteger("setting", 1))
                    report += "the setting was stored\n";
                const auto count = [](const int64_t*, int64_t* next) {
                    *next = 99;
                    return true;
                };
                if (store.updateInteger("count", count))
                    report += "the count was stored\n";
                if (store.setDefaultInteger("default", 0))
                    report += "the default was stored\n";
                if (store.updateInteger("starts", count, Preferences_c::Store_t::Own))
                    report += "the count of starts was stored\n";
                for (const MessageBox_t& box : script.messages())
                    report += box.heading + "\n" + box.text + "\n";
                return report;
            },
            c.fault == FolderNotWritable);
        if (watchdog)
            watchdog->disarm();
        const std::string heading =
            "Could not save QDV preferences file!\n" +
            (path.empty() ? std::string("~/.config/Kelvara/com.kelvara.qdv.prefs") : path) + "\n" + why + "\n";
        EXPECT_EQ(told, heading + "Changed settings apply until QDV is closed, but are not kept.\n" + heading +
                            "No setting you changed is lost: QDV could not store values it keeps by itself (the "
                            "defaults of settings not stored yet, the count of its starts), and uses them until it "
                            "is closed.\n");
        ::chmod(place.file("prefs").c_str(), 0755);
    }
}

} // namespace
