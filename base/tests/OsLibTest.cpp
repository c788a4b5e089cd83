// Operating-system services: the stored forms of integers, texts, chunks and
// paths, the message and yes/no boxes, the clock and the double-click time.
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "base/ToldOnMachine.h"
#include "base/Preferences_c.h"
#include "base/ScriptedResponder_c.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests need XDG_CONFIG_HOME to be set, because the result of std::getenv goes straight into a
// std::string; the double-click fixture builds its settings folder under this path.
std::string configHome() { return std::getenv("XDG_CONFIG_HOME"); }

// Appends a line to the shared preferences file behind the store's back, as
// another program (or a person with an editor) would.
void appendToPrefsFile(const std::string& line) {
    // The same file that OsLib_c and every Preferences_c in these tests read and write, so a line
    // appended here is seen by the next recall.
    const std::string path = Preferences_c::defaultFilePath();
    // Creating the parent folders first lets the append work even before any store has written the
    // file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the line is on
    // disk before the caller reads again.
    std::ofstream(path, std::ios::app) << line << '\n';
}

// Reads the raw stored text through a fresh store on the default file, which shows the form a
// value takes in the file rather than what OsLib_c decodes from it; the return value of getText is
// not checked.
std::string storedText(const char* key) {
    std::string text;
    Preferences_c(Preferences_c::defaultFilePath()).getText(key, &text);
    return text;
}

// ---------------------------------------------------------------- integers

TEST(OsLibPrefs, IntegersRoundTrip) {
    // The list covers zero, both signs of one, and both ends of int; the minimum is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit an int.
    for (int value : {0, 1, -1, 123456, 2147483647, -2147483647 - 1}) {
        ASSERT_TRUE(OsLib_c::remindLong("int.roundtrip", value));
        // Starting at 17, which no case stores, shows that recallLong really wrote the value it
        // returned true for.
        int back = 17;
        ASSERT_TRUE(OsLib_c::recallLong("int.roundtrip", &back));
        EXPECT_EQ(back, value);
    }
    // The Kel::String_c key overloads must reach the same stored entry as the C-string forms.
    ASSERT_TRUE(OsLib_c::remindLong(Kel::String_c("int.string.key"), 9));
    int back = 0;
    ASSERT_TRUE(OsLib_c::recallLong(Kel::String_c("int.string.key"), &back));
    EXPECT_EQ(back, 9);
}

// The numbers are written as "i <key> <number>" lines straight into the file, so they never pass
// through an int on the way in.
TEST(OsLibPrefs, AStoredNumberBeyondThirtyTwoBitsGivesItsLowBits) {
    appendToPrefsFile("i int.wide 4886718345");   // 0x1'2345'6789
    appendToPrefsFile("i int.wideneg -4294967297");  // -(2^32 + 1): low bits 0xFFFFFFFF
    int value = 0;
    ASSERT_TRUE(OsLib_c::recallLong("int.wide", &value));
    // 4886718345 is 0x123456789; dropping everything above bit 31 leaves 0x23456789.
    EXPECT_EQ(value, 0x23456789);
    ASSERT_TRUE(OsLib_c::recallLong("int.wideneg", &value));
    EXPECT_EQ(value, -1);
}

TEST(OsLibPrefs, UnusableKeysStoreAndReadNothing) {
    int value = 55;
    // An empty key, a null key and two keys with stray bytes all fail alike, for storing numbers
    // and texts and for reading numbers.
    for (const char* key : {"", "bad\xC3", "bad\xFF\xFE", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(OsLib_c::remindLong(key, 1));
        EXPECT_FALSE(OsLib_c::recallLong(key, &value));
        EXPECT_FALSE(OsLib_c::remindStringCore(key, "x"));
    }
    // A key that was never written fails, and so does a null out pointer on a key that holds a
    // value.
    EXPECT_FALSE(OsLib_c::recallLong("int.never.written", &value));
    EXPECT_FALSE(OsLib_c::recallLong("int.roundtrip", nullptr));
    // Every failed recall above left the out value alone, so it still holds the 55 it started
    // with.
    EXPECT_EQ(value, 55);
}

// ---------------------------------------------------------------- texts

TEST(OsLibPrefs, TextsRoundTripAndAnEmptyTextKeepsTheOldOne) {
    // An empty text is refused, and the text stored before it stays.
    ASSERT_TRUE(OsLib_c::remindStringCore("text.keep", "first"));
    EXPECT_FALSE(OsLib_c::remindStringCore("text.keep", ""));
    // The out text starts as "junk" so the test can see that the recall overwrote it.
    Kel::String_c text = "junk";
    ASSERT_TRUE(OsLib_c::recallStringCore("text.keep", &text));
    EXPECT_EQ(text, "first");

    // Newline, tab, percent sign, quotes and high bytes must all come back byte for byte, even
    // though the file holds one value per line.
    const Kel::String_c unusual("caf\xC3\xA9 100% \"quoted\"\n\tline \xFF");
    ASSERT_TRUE(OsLib_c::remindStringCore(Kel::String_c("text.unusual"), unusual));
    ASSERT_TRUE(OsLib_c::recallStringCore(Kel::String_c("text.unusual"), &text));
    EXPECT_EQ(text, unusual);
}

TEST(OsLibPrefs, ReadingEmptiesTheOutTextFirst) {
    Kel::String_c text = "junk";
    // For a key that was never written, the out text is emptied before recallStringCore returns
    // false.
    EXPECT_FALSE(OsLib_c::recallStringCore("text.never.written", &text));
    EXPECT_TRUE(text.empty());
    text = "junk";
    // An unusable key is refused before the out text is touched, so "junk" stays.
    EXPECT_FALSE(OsLib_c::recallStringCore("", &text));
    EXPECT_EQ(text, "junk");  // an unusable key changes nothing
    EXPECT_FALSE(OsLib_c::recallStringCore("text.keep", nullptr));
}

// Storing always succeeds, but reading stops at 16383 bytes: at 16384 and beyond, recallStringCore
// returns false and leaves the out text empty.
TEST(OsLibPrefs, TextsReadBackUpTo16383Bytes) {
    struct Case {
        size_t length;
        bool readable;
    };
    // These cases sit at the limit, one byte past it, and far past it.
    for (const Case& c : {Case{16383, true}, Case{16384, false}, Case{40000, false}}) {
        const Kel::String_c long_(c.length, 'q');
        ASSERT_TRUE(OsLib_c::remindStringCore("text.long", long_));
        Kel::String_c back = "junk";
        EXPECT_EQ(OsLib_c::recallStringCore("text.long", &back), c.readable) << c.length;
        EXPECT_EQ(back, c.readable ? long_ : Kel::String_c()) << c.length;
    }
}

// ---------------------------------------------------------------- chunks

TEST(OsLibPrefs, ChunksAreStoredAsUpperCaseHex) {
    // Each byte is stored as two hex digits, high nibble first, so 0xA5 becomes "A5" and the text
    // is twice the byte count long.
    struct Case {
        std::vector<unsigned char> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x00, 0x7F, 0xA5}, "007FA5"},
        {{0x00, 0xFF}, "00FF"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789ABCDEF"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OsLib_c::remindChunk("chunk.encode", c.bytes.data(), int(c.bytes.size())));
        EXPECT_EQ(storedText("chunk.encode"), c.text);

        void* block = nullptr;
        // A count of -1 shows that recallChunk wrote the count itself.
        int count = -1;
        ASSERT_TRUE(OsLib_c::recallChunk("chunk.encode", &block, &count));
        ASSERT_EQ(count, int(c.bytes.size()));
        const auto* data = static_cast<unsigned char*>(block);
        EXPECT_EQ(std::vector<unsigned char>(data, data + count), c.bytes);
        // recallChunk hands over a block from the C allocator, and the caller releases it with
        // std::free.
        std::free(block);
    }
}

// Texts written as plain strings are read back as chunks, two characters to a byte, with each
// character decoded on its own.
TEST(OsLibPrefs, ChunkTextsDecodeDigitByDigit) {
    struct Case {
        const char* text;
        std::vector<unsigned char> bytes;
    };
    // As a worked case, "zZ1G" gives 0x00 from the two letters and 0x10 from "1G"; "A5 5A" gives
    // 0xA5 and then 0x05 from " 5", and its last "A" has no partner and is dropped.
    const Case cases[] = {
        {"00ff", {0x00, 0x00}},          // lower-case digits read as 0
        {"0F1", {0x0F}},                 // an odd last digit is ignored
        {"F", {}},
        {"zZ1G", {0x00, 0x10}},          // other characters read as 0
        {"A5 5A", {0xA5, 0x05}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OsLib_c::remindStringCore("chunk.decode", c.text));
        void* block = nullptr;
        int count = -1;
        ASSERT_TRUE(OsLib_c::recallChunk("chunk.decode", &block, &count)) << c.text;
        // Even a text of one digit, which gives zero bytes, still yields an allocated block.
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(count, int(c.bytes.size())) << c.text;
        const auto* data = static_cast<unsigned char*>(block);
        EXPECT_EQ(std::vector<unsigned char>(data, data + count), c.bytes) << c.text;
        // The block has two bytes beyond the count.
        EXPECT_EQ(static_cast<unsigned char*>(block)[count + 1], 0);
        std::free(block);
    }
}

TEST(OsLibPrefs, ChunksThatCannotBeReadOrWrittenLeaveEverythingAlone) {
    int marker = 0;
    void* block = &marker;
    int count = 77;
    // A failed recall leaves both the block pointer and the count as they were.
    EXPECT_FALSE(OsLib_c::recallChunk("chunk.never.written", &block, &count));
    EXPECT_EQ(block, &marker);
    EXPECT_EQ(count, 77);

    const unsigned char bytes[] = {1, 2};
    ASSERT_TRUE(OsLib_c::remindChunk("chunk.keep", bytes, 2));
    // A zero or negative count is refused, and the "0102" stored before stays.
    EXPECT_FALSE(OsLib_c::remindChunk("chunk.keep", bytes, 0));
    EXPECT_FALSE(OsLib_c::remindChunk("chunk.keep", bytes, -3));
    EXPECT_EQ(storedText("chunk.keep"), "0102");

    // 8,191 bytes fit the text limit, 8,192 do not.
    std::vector<unsigned char> big(8192, 0x5A);
    // 8191 bytes become 16382 hex digits, which is within the 16383-byte read limit for texts.
    ASSERT_TRUE(OsLib_c::remindChunk("chunk.big", big.data(), 8191));
    ASSERT_TRUE(OsLib_c::recallChunk("chunk.big", &block, &count));
    EXPECT_EQ(count, 8191);
    std::free(block);
    // Putting the marker back after the free lets the next failed recall show that it did not
    // touch the pointer.
    block = &marker;
    // 8192 bytes become 16384 digits: the write succeeds, but the reader rejects the text as too
    // long.
    ASSERT_TRUE(OsLib_c::remindChunk("chunk.big", big.data(), 8192));
    EXPECT_FALSE(OsLib_c::recallChunk("chunk.big", &block, &count));
    EXPECT_EQ(block, &marker);
}

// A chunk or a number changed as the file holds it now: `change` is given
// what recallChunk and recallLong would read (another store's write made
// after this process last looked included), and what it gives is stored in
// the chunk's and the number's forms.
TEST(OsLibPrefs, UpdatesGetTheStoredValueAsTheReadersReadIt) {
    // A second store on the same file writes without OsLib_c knowing, as another process sharing
    // the file would.
    Preferences_c other(Preferences_c::defaultFilePath());
    ASSERT_TRUE(OsLib_c::remindChunk("update.chunk", "\x01\x02", 2));
    ASSERT_TRUE(other.setText("update.chunk", "0A0B0C"));  // behind this process's back
    std::vector<unsigned char> given;
    // The change receives the bytes currently stored and their count, fills next with the bytes to
    // store, and returns true to store them.
    const OsLib_c::ChunkChange_t addByte = [&given](const void* bytes, int count, std::vector<unsigned char>& next,
                                                    bool&) {
        const auto* data = static_cast<const unsigned char*>(bytes);
        given.assign(data, data + count);
        next = given;
        next.push_back(0xFF);
        return true;
    };
    ASSERT_TRUE(OsLib_c::updateChunk("update.chunk", addByte));
    // The change was given what the other store wrote, not the 01 02 this process stored, so
    // updateChunk reads the file again before calling it.
    EXPECT_EQ(given, (std::vector<unsigned char>{0x0A, 0x0B, 0x0C}));
    EXPECT_EQ(storedText("update.chunk"), "0A0B0CFF");
    // None stored, or a text longer than the readers take, is none.
    bool none = false;
    const OsLib_c::ChunkChange_t look = [&none](const void* bytes, int count, std::vector<unsigned char>&, bool&) {
        none = bytes == nullptr && count == 0;
        return false;
    };
    // For a key with no entry, the change gets a null pointer and a zero count; returning false
    // stores nothing, and updateChunk still reports success.
    ASSERT_TRUE(OsLib_c::updateChunk("update.never", look));
    EXPECT_TRUE(none);
    EXPECT_EQ(storedText("update.never"), "");
    // A text that is no chunk is a hand edit: none is given, and its line
    // stays as it stands below the chunk stored; a default stores nothing
    // over it.
    ASSERT_TRUE(other.setText("update.edited", "zz1"));
    bool kept = false;
    const OsLib_c::ChunkChange_t store = [&](const void* bytes, int count, std::vector<unsigned char>& next,
                                             bool& keepStored) {
        none = bytes == nullptr && count == 0;
        kept = keepStored;
        next = {0x01};
        return true;
    };
    // With the third argument true, the change is told keepStored, and its result is not written
    // over the hand-edited line.
    ASSERT_TRUE(OsLib_c::updateChunk("update.edited", store, true));
    EXPECT_TRUE(none);
    EXPECT_TRUE(kept);
    std::string text;
    ASSERT_TRUE(Preferences_c(Preferences_c::defaultFilePath()).getText("update.edited", &text));
    EXPECT_EQ(text, "zz1") << "a default stored over a hand edit";
    // Without that argument the same change stores "01", and the edited line stays in the file
    // directly below the new one.
    ASSERT_TRUE(OsLib_c::updateChunk("update.edited", store));
    ASSERT_TRUE(Preferences_c(Preferences_c::defaultFilePath()).getText("update.edited", &text));
    EXPECT_EQ(text, "01");
    std::ifstream in(Preferences_c::defaultFilePath());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("s update.edited 01\ns update.edited zz1\n"), std::string::npos) << file;

    // 0x100000005 is stored as a 64-bit integer, and its low 32 bits are 5.
    ASSERT_TRUE(other.setInteger("update.long", 0x100000005LL));
    int seen = 0;
    ASSERT_TRUE(OsLib_c::updateLong("update.long", [&seen](const int* now, int* next) {
        seen = *now;
        *next = *now - 1;
        return true;
    }));
    EXPECT_EQ(seen, 5) << "the low 32 bits, as recallLong reads them";
    int back = 0;
    ASSERT_TRUE(OsLib_c::recallLong("update.long", &back));
    EXPECT_EQ(back, 4);
    // updateLong refuses an unusable key just as the other calls do.
    EXPECT_FALSE(OsLib_c::updateLong("", [](const int*, int*) { return true; }));
}

// ---------------------------------------------------------------- paths

TEST(OsLibPrefs, PathsAreReadAsStored) {
    // A stored folder is the folder of that name, whatever its bytes.
    ASSERT_TRUE(OsLib_c::remindStringCore("path.odd", "/Users/me/Set 12:30/say \"hi\"|*?\\"));
    // The path starts as "/stale" so the test can see the recall replace it.
    Tool::Disk::Path_c path("/stale");
    ASSERT_TRUE(OsLib_c::recallPathCore("path.odd", &path));
    EXPECT_EQ(path, "/Users/me/Set 12:30/say \"hi\"|*?\\");
    EXPECT_TRUE(path.isAbsolute());
    ASSERT_TRUE(OsLib_c::remindStringCore("path.win", "C:\\Kits"));
    ASSERT_TRUE(OsLib_c::recallPathCore("path.win", &path));
    EXPECT_EQ(path, "C:\\Kits");
    // Only a leading slash makes a stored path absolute here; a drive-letter form is kept as it
    // is, as a relative path.
    EXPECT_FALSE(path.isAbsolute());

    ASSERT_TRUE(OsLib_c::remindStringCore(Kel::String_c("path.abs"), "/Users/me/Kits"));
    ASSERT_TRUE(OsLib_c::recallPathCore(Kel::String_c("path.abs"), &path));
    EXPECT_EQ(path, "/Users/me/Kits");
    EXPECT_TRUE(path.isAbsolute());

    // A failed recall empties the path rather than leaving its old value.
    EXPECT_FALSE(OsLib_c::recallPathCore("path.never.written", &path));
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(path.isAbsolute());
}

TEST(OsLibPrefs, ValuesSurviveASecondStoreAndAGarbledFile) {
    ASSERT_TRUE(OsLib_c::remindLong("survive.int", 31));
    ASSERT_TRUE(OsLib_c::remindStringCore("survive.text", "kept"));
    // Values move in both directions between OsLib_c and a separate store on the same file.
    Preferences_c other(Preferences_c::defaultFilePath());
    int64_t number = 0;
    ASSERT_TRUE(other.getInteger("survive.int", &number));
    EXPECT_EQ(number, 31);
    ASSERT_TRUE(other.setText("survive.other", "from elsewhere"));
    Kel::String_c text;
    ASSERT_TRUE(OsLib_c::recallStringCore("survive.other", &text));
    EXPECT_EQ(text, "from elsewhere");

    // Binary junk, an "i" line with no number and an "s" line holding several words are appended
    // below the good lines.
    appendToPrefsFile(std::string("\x01\x02 garbage %% \xFF\n i survive.int\ns survive.text two words"));
    int value = 0;
    // None of the malformed lines overrides the earlier values, either when read or after the next
    // write rewrites the file.
    ASSERT_TRUE(OsLib_c::recallLong("survive.int", &value));
    EXPECT_EQ(value, 31);
    ASSERT_TRUE(OsLib_c::recallStringCore("survive.text", &text));
    EXPECT_EQ(text, "kept");
    ASSERT_TRUE(OsLib_c::remindLong("survive.after", 1));
    ASSERT_TRUE(OsLib_c::recallStringCore("survive.text", &text));
    EXPECT_EQ(text, "kept");
}

// ---------------------------------------------------------------- boxes

class OsLibBoxes : public testing::Test {
protected:
    // The script is declared before the scoped responder that installs it, so it is built before
    // the responder and destroyed after it, and it outlives its installation.
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
};

// Every box has one layout: its title as the heading, the question or
// message as the text beneath it, whichever way it is asked.
TEST_F(OsLibBoxes, EveryQuestionAndMessageShowsItsTitleAsHeadingAndItsTextBeneath) {
    struct Case {
        const char* how;
        std::function<bool()> ask;
        std::vector<std::string> buttons;
        bool informational;
    };
    const char* title = "Clear Sample";
    const char* question = "Do you want to unload the sample ?";
    std::vector<bool> answered;
    // Only the yes/no questions are marked informational; every plain message has a single OK
    // button.
    const Case cases[] = {
        {"askUser", [&] { return OsLib_c::askUser(title, question); }, {"Yes", "No"}, true},
        {"askUser of Kel::String_c", [&] { return OsLib_c::askUser(Kel::String_c(title), Kel::String_c(question)); },
         {"Yes", "No"}, true},
        {"askUserThen",
         [&] {
             // askUserThen answers through the callback, so the case reports the last answer that
             // was recorded.
             OsLib_c::askUserThen(title, question, this, [&](bool yes) {
                 answered.push_back(yes);
                 return true;
             });
             return !answered.empty() && answered.back();
         },
         {"Yes", "No"}, true},
        {"tellUser", [&] { return OsLib_c::tellUser(title, question); }, {"OK"}, false},
        {"tellUserFor", [&] { return OsLib_c::tellUserFor(this, title, question); }, {"OK"}, false},
        {"tellMachineWide", [&] { return OsLib_c::tellMachineWide(title, question); }, {"OK"}, false},
    };
    // A fact of the machine told by an earlier run of this program in this
    // process counts as told.
    ToldOnMachine::forget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        script.clear();
        // "No" answers the questions false, while each message box presses its only button and
        // returns true; hence the expected result is the opposite of informational.
        script.pressButton("No");
        const bool result = c.ask();
        // Each way of asking must produce exactly one box.
        ASSERT_EQ(script.messages().size(), 1u);
        const MessageBox_t box = script.messages()[0];
        EXPECT_EQ(box.heading, title);
        EXPECT_EQ(box.text, question);
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.informational, c.informational);
        // "No" is no button of a message: its only button is pressed.
        EXPECT_EQ(result, !c.informational);
    }
    // Taking the kept messages empties them, so no later test inherits any.
    Responder_c::takeKeptMessages();
}

// Told while no window is on the screen, a message goes to standard error
// and waits: an instance's for its own window, one of no instance for the
// first; each window shows what waits for it in one box, once. Past
// MaxKept, the box says how many more standard error holds; an instance
// that goes takes its messages along.
TEST_F(OsLibBoxes, MessagesToldWithNoWindowOnTheScreenWaitForOneAndComeInOneBox) {
    Responder_c::takeKeptMessages();
    // With this setting the script shows nothing until a window is shown, so every message here is
    // kept.
    script.showOnlyInWindows(true);
    // The three ints serve only as distinct addresses that stand for instances.
    const int first = 0, second = 0, gone = 0;
    testing::internal::CaptureStderr();
    OsLib_c::tellUserFor(&second, "Bank Load Error", "damaged chunk");
    OsLib_c::tellUserFor(&gone, "Bank Load Error", "never shown");
    const size_t more = 6;
    // The two instance messages and MaxKept - 2 notes fill MaxKept places, so the last six notes
    // do not fit.
    for (size_t k = 0; k < Responder_c::MaxKept - 2 + more; ++k)
        OsLib_c::tellUser("Note", ("number " + std::to_string(k)).c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    // Calling rfind from position 0 checks that the captured output starts with these lines.
    EXPECT_EQ(said.rfind("[Kelvara] Bank Load Error: damaged chunk\n[Kelvara] Bank Load Error: never shown\n"
                         "[Kelvara] Note: number 0\n",
                         0),
              0u)
        << said;
    EXPECT_TRUE(script.messages().empty());
    // Forgetting an instance discards the message kept for it, so it is never shown.
    Responder_c::forgetInstance(&gone);

    Responder_c::windowShown(&first);
    ASSERT_EQ(script.messages().size(), 1u);
    const MessageBox_t box = script.messages()[0];
    // Several messages go into one combined box, each written as "heading", newline, "text",
    // followed by a blank line.
    EXPECT_EQ(box.heading, "Kelvara QDV Messages");
    EXPECT_EQ(box.owner, &first);
    std::string expected;
    for (size_t k = 0; k < Responder_c::MaxKept - 2; ++k)
        expected += "Note\nnumber " + std::to_string(k) + "\n\n";
    EXPECT_EQ(box.text, expected + std::to_string(more) + " messages more are on the host's standard error.");
    Responder_c::windowShown(&first);
    EXPECT_EQ(script.messages().size(), 1u) << "shown once";

    // A window with a single waiting message shows that message in its own box.
    Responder_c::windowShown(&second);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].heading, "Bank Load Error") << "one message stays as it is";
    EXPECT_EQ(script.messages()[1].text, "damaged chunk");
    EXPECT_EQ(script.messages()[1].owner, &second);
    EXPECT_TRUE(Responder_c::takeKeptMessages().empty()) << "the gone instance's message stayed";
    // Hiding the windows again leaves the responder with no window shown for the tests that
    // follow.
    for (const void* window : {static_cast<const void*>(&first), static_cast<const void*>(&second)})
        Responder_c::windowHidden(window);
}

// A message about an instance names the window the host gave that
// instance's editor, by its title, where the words that name the instance
// stand: the title is what tells the user which of the host's plug-ins
// (which track's) is meant. Kept for the window or shown at once alike;
// without a title, or shown in another instance's window, as it was told.
TEST_F(OsLibBoxes, AMessageAboutAnInstanceNamesTheWindowOfItsTitle) {
    Responder_c::takeKeptMessages();
    script.showOnlyInWindows(true);
    const int drums = 0, untitled = 0, other = 0;
    script.setWindowTitle(&drums, "Drums: QDV (by Kelvara) [LXVST]");
    script.setWindowTitle(&other, "Third: QDV 32 (by Kelvara) [LXVST]");
    // The box names its instance through the phrase in namesInstance, which is where the window
    // title is put.
    auto about = [](const void* instance) {
        MessageBox_t box;
        box.heading = "Saved Sound Load Error";
        box.text = "The sound saved in this project for this QDV could not be loaded; this QDV plays its kit.";
        box.buttons = {"OK"};
        box.owner = instance;
        box.namesInstance = "this QDV";
        return box;
    };
    const std::string named = "The sound saved in this project for this QDV in the window \"Drums: QDV (by "
                              "Kelvara) [LXVST]\" could not be loaded; this QDV plays its kit.";
    testing::internal::CaptureStderr();
    Responder_c::tellKeepingForWindow(about(&drums));
    Responder_c::tellKeepingForWindow(about(&untitled));
    const std::string said = testing::internal::GetCapturedStderr();
    // On standard error the text appears unnamed, because no window exists yet.
    EXPECT_NE(said.find("for this QDV could not be loaded"), std::string::npos) << "no window yet: " << said;

    Responder_c::windowShown(&other);
    EXPECT_TRUE(script.messages().empty()) << "another instance's window shows neither";
    // The drums window shows its message with the window title added after the phrase, and
    // namesInstance is cleared.
    Responder_c::windowShown(&drums);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, named);
    EXPECT_TRUE(script.messages()[0].namesInstance.empty());
    // A window with no title shows the text as it was told.
    Responder_c::windowShown(&untitled);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].text, about(&untitled).text) << "a window the host gave no title";

    // Told while the window is up: shown at once, named.
    Responder_c::tellKeepingForWindow(about(&drums));
    ASSERT_EQ(script.messages().size(), 3u);
    EXPECT_EQ(script.messages()[2].text, named);
    for (const void* window : {static_cast<const void*>(&drums), static_cast<const void*>(&untitled),
                               static_cast<const void*>(&other)})
        Responder_c::windowHidden(window);
}

// tellUser returns true and shows one OK button, and its box is not informational.
TEST_F(OsLibBoxes, TellUserShowsTitleAsHeadingWithOneOkButton) {
    EXPECT_TRUE(OsLib_c::tellUser("Kelvara QDV Error!", "Cannot save"));
    EXPECT_TRUE(OsLib_c::tellUser(Kel::String_c("T"), Kel::String_c("M")));
    const auto boxes = script.messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].heading, "Kelvara QDV Error!");
    EXPECT_EQ(boxes[0].text, "Cannot save");
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(boxes[0].informational);
    EXPECT_EQ(boxes[1].heading, "T");
    EXPECT_EQ(boxes[1].text, "M");
}

// Sequences such as "%s" and "%@" are shown as written, so texts are never used as format strings.
TEST_F(OsLibBoxes, TextsAreShownLiterallyAndLatin1IsConverted) {
    struct Case {
        const char* given;
        const char* shown;
    };
    const Case cases[] = {
        {"100%", "100%"},
        {"%s %d %@ %n", "%s %d %@ %n"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},               // UTF-8 stays
        {"caf\xE9 \xC4rger", "caf\xC3\xA9 \xC3\x84rger"},  // ISO Latin-1 is converted
        {"", ""},
    };
    for (const Case& c : cases) {
        script.clear();
        OsLib_c::tellUser(c.given, c.given);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].heading, c.shown);
        EXPECT_EQ(script.messages()[0].text, c.shown);
    }
    script.clear();
    // A null heading and a null text are shown as empty strings; at(0) fails the test if no box
    // was shown.
    OsLib_c::tellUser(nullptr, nullptr);
    EXPECT_EQ(script.messages().at(0).heading, "");
}

// With its third argument false, ErrorAlert shows an OK box, and with it true a yes/no box; the
// result is true for OK and for Yes.
TEST_F(OsLibBoxes, ErrorAlertIsTrueForTheDefaultButton) {
    script.pressButton("OK");
    EXPECT_TRUE(OsLib_c::ErrorAlert("h", "t", false));
    script.pressButton("No");
    EXPECT_FALSE(OsLib_c::ErrorAlert("h", "t", true));
    script.pressButton("Yes");
    EXPECT_TRUE(OsLib_c::ErrorAlert("h", "t", true));
}

// This test installs no responder, so the default one writes to standard error and answers every
// question yes.
TEST(OsLibDefaultResponder, WritesMessagesToStandardErrorAndAnswersYes) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(OsLib_c::tellUser("Heading", "100% done"));
    EXPECT_TRUE(OsLib_c::askUser("Title", "Proceed?"));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Heading"), std::string::npos);
    EXPECT_NE(out.find("100% done"), std::string::npos);
    EXPECT_NE(out.find("Proceed?"), std::string::npos);
}

// ---------------------------------------------------------------- asking marks

// The instance asking on a thread is the one that began last there and has
// not ended, whatever order the instances end in; another thread sees its
// own marks alone; a full table keeps no new mark and breaks none kept.
TEST(ResponderAsking, TheLatestUnendedInstanceOnThisThreadAsks) {
    // Three ints give three distinct instance addresses.
    const int a = 0, b = 0, c = 0;
    EXPECT_EQ(Responder_c::asking(), nullptr);
    Responder_c::beginAsking(&a);
    Responder_c::beginAsking(&b);
    EXPECT_EQ(Responder_c::asking(), &b);

    const void* before = &a;
    const void* own = nullptr;
    // Marks belong to a thread, so a new thread starts with no instance asking, and its own begin
    // and end leave the main thread's marks alone.
    std::thread([&] {
        before = Responder_c::asking();
        Responder_c::beginAsking(&c);
        Responder_c::endAsking(&b);  // not marked on this thread: changes nothing
        own = Responder_c::asking();
        Responder_c::endAsking(&c);
    }).join();
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(own, &c);
    EXPECT_EQ(Responder_c::asking(), &b);

    Responder_c::endAsking(&a);  // the first ends before the second
    EXPECT_EQ(Responder_c::asking(), &b);
    Responder_c::endAsking(&b);
    EXPECT_EQ(Responder_c::asking(), nullptr) << "no instance stays marked after all have ended";

    // Ending an instance that is not marked leaves the marked one asking.
    Responder_c::beginAsking(&a);
    Responder_c::endAsking(&b);
    EXPECT_EQ(Responder_c::asking(), &a);
    Responder_c::endAsking(&a);

    // One more instance than the table holds: the last one is not kept, so the one asking is the
    // last that found a place.
    std::vector<int> many(Responder_c::MaxAskers + 1);
    for (int& instance : many)
        Responder_c::beginAsking(&instance);
    EXPECT_EQ(Responder_c::asking(), &many[Responder_c::MaxAskers - 1]) << "the last one found no place";
    // Ending every instance, the one never kept included, empties the table, which then accepts
    // new marks again.
    for (int& instance : many)
        Responder_c::endAsking(&instance);
    EXPECT_EQ(Responder_c::asking(), nullptr);
    Responder_c::beginAsking(&b);
    EXPECT_EQ(Responder_c::asking(), &b);
    Responder_c::endAsking(&b);
    EXPECT_EQ(Responder_c::asking(), nullptr);
}

// ---------------------------------------------------------------- clock, threads

TEST(OsLibClock, MillisecondsMoveForwardWithSleep) {
    const int64_t before = OsLib_c::getMilliseconds();
    // xSleep returns 0, and at least 20 ms pass on the millisecond clock.
    EXPECT_EQ(OsLib_c::xSleep(20), 0);
    const int64_t after = OsLib_c::getMilliseconds();
    EXPECT_GE(after - before, 20);
    // A negative duration also returns 0.
    EXPECT_EQ(OsLib_c::xSleep(-5), 0);
}

TEST(OsLibClock, ThreadIdsDifferBetweenThreadsAndStayWithinOne) {
    const int64_t mine = OsLib_c::getCurrentThreadID();
    EXPECT_EQ(mine, OsLib_c::getCurrentThreadID());
    int64_t other = mine;
    std::thread([&] { other = OsLib_c::getCurrentThreadID(); }).join();
    EXPECT_NE(other, mine);
    // On Linux the main thread's kernel thread id equals the process id.
    EXPECT_EQ(mine, int64_t(getpid()));  // the test body runs on the main thread
    int64_t kernel = 0;
    std::thread([&] {
        other = OsLib_c::getCurrentThreadID();
        // gettid gives the kernel id of the thread, so this checks that getCurrentThreadID returns
        // that id and not a pthread handle or a counter.
        kernel = static_cast<int64_t>(gettid());
    }).join();
    EXPECT_EQ(other, kernel) << "the kernel's id of the thread, not another number";
}

// ---------------------------------------------------------------- double click

class OsLibDoubleClick : public testing::Test {
protected:
    // The settings folder sits under the test's config home, and TearDown removes it so later
    // tests find no settings.
    const std::string folder = configHome() + "/gtk-3.0";
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/settings.ini") << text;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(OsLibDoubleClick, ReadsTheGtkSettingOrGives1000) {
    struct Case {
        const char* file;
        int expected;
    };
    // Spaces around the key and the value and a trailing carriage return are accepted; a key in
    // another section, a value that is not a number, a negative value, an overflowing value, an
    // absent key or a binary file all fall back to 1000.
    const Case cases[] = {
        {"[Settings]\ngtk-double-click-time=400\n", 400},
        {"[Settings]\ngtk-theme-name = Adwaita\n  gtk-double-click-time = 250 \r\n", 250},
        {"[Other]\ngtk-double-click-time=400\n", 1000},
        {"[Settings]\ngtk-double-click-time=fast\n", 1000},
        {"[Settings]\ngtk-double-click-time=-3\n", 1000},
        {"[Settings]\ngtk-double-click-time=99999999999999999999\n", 1000},
        {"[Settings]\n", 1000},
        {"\xFF\xFE binary", 1000},
    };
    for (const Case& c : cases) {
        writeSettings(c.file);
        EXPECT_EQ(OsLib_c::getDoubleClickTreshold(), c.expected) << c.file;
    }
    // With no settings file at all, the result is also 1000.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(OsLib_c::getDoubleClickTreshold(), 1000);
    // A pipe in the file's place is not waited on.
    std::filesystem::create_directories(folder);
    // Opening a FIFO for reading blocks until a writer appears, so the call below would hang if it
    // opened the file that way; instead it must return 1000 at once.
    ASSERT_EQ(::mkfifo((folder + "/settings.ini").c_str(), 0600), 0);
    EXPECT_EQ(OsLib_c::getDoubleClickTreshold(), 1000);
}

} // namespace
