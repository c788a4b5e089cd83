// The library's cache files: reading and writing, hostile files, and writes
// that fail or are killed halfway.
#include "library/tests/LibraryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <linux/capability.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tool::Search;
using namespace librarytest;
using Tool::Disk::Path_c;
namespace fs = std::filesystem;

namespace {

// Each Kind makes a distinct criteria type and so a distinct engine class with its own static
// CacheSaver. A test that reads through LoopEngine<1> therefore sets the path of that saver alone.
template <int Kind>
class LoopCriteria : public LibrarianLoopCriteria_c {};
// Two aliases with the same Kind name one class and share one saver.
template <int Kind>
using LoopEngine = Engine_c<LibrarianLoopItem_c, LoopCriteria<Kind>>;

// A pad line as a cache holds it.
std::string padLine(const std::string& name) { return name + ".QD_V_Pad|" + name + "|100.000000|44100|16|5|1|0|0| | | | | |"; }


// The files of a folder other than the cache: what a write left behind.
std::vector<std::string> leftovers(const std::string& folder) {
    // Every entry except the cache counts, so a temporary or lock file left by a write shows up
    // here. An empty result means the folder holds only the cache.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != Cache::FileName)
            out.push_back(e.path().filename());
    return out;
}

// Runs `work` in a child process and answers what it returned. The child
// ends with _exit: no saver of this process writes from it.
int inChild(const std::function<bool()>& work) {
    // The child works on a copy of the parent's memory, so limits and engine changes made there
    // never reach the parent.
    const pid_t child = ::fork();
    // Exit code 1 reports true and 0 reports false.
    if (child == 0)
        ::_exit(work() ? 1 : 0);
    // The parent blocks until the child ends. A child ended by a signal, such as SIGXFSZ when it
    // is not ignored, yields -1 rather than 0 or 1.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without its capabilities, root meets a folder's permissions as anyone does.
void dropCapabilities() {
    // Version 3 of the capability interface carries its sets in two 32-bit data words, hence the
    // array of two.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ::syscall(SYS_capget, &header, data);
    // The current sets are read first so that only the effective bits change. Clearing them takes
    // away root's power to bypass file permission checks, so a 0555 folder refuses root a new file
    // too.
    data[0].effective = data[1].effective = 0;
    ::syscall(SYS_capset, &header, data);
}

// Two loops cover the escaping rules. On writing, a '|' in a text and a line feed become spaces, a
// float gets six decimals (95.1234567f is stored as about 95.123459), and an empty text becomes a
// single space. " end " is written as it is but read back trimmed to "end".
TEST(CacheFile, WritesTheLinesOfItsListAndReadsThemBack) {
    qdvtest::TempDir dir;
    const Path_c cache(dir.file(Cache::FileName));
    LoopEngine<1> engine(1);
    LibrarianLoopItem_c loop;
    loop.path = "Groove 95.QD_V_Loop";
    loop.name = "Groove 95";
    loop.bars = 2;
    loop.rating = 5;
    loop.sampleRate = 44100;
    loop.bitDepth = 24;
    loop.tempo = 95.0f;
    loop.slices = 16;
    loop.channels = 1;
    loop.description = "dry funk";
    // The engine keeps its own copy of the item: the item changes afterwards, yet the first line
    // written still holds "Groove 95".
    engine.addInputItem(loop, true);
    loop.path = "Fills/Roll.QD_V_Loop";
    loop.name = "Roll|fast";
    loop.description = "two\nlines";
    loop.tempo = 95.1234567f;
    loop.user4 = " end ";
    engine.addInputItem(loop, true);
    ASSERT_TRUE(engine.dumpInputToDisk(cache));
    // As the expected text shows, a loop line holds path, name, bars, rating, sample rate, bit
    // depth, tempo, slices, channels, description and four user texts, each ended by '|'.
    EXPECT_EQ(dir.read(Cache::FileName),
              "Groove 95.QD_V_Loop|Groove 95|2|5|44100|24|95.000000|16|1|dry funk| | | | |\n"
              "Fills/Roll.QD_V_Loop|Roll fast|2|5|44100|24|95.123459|16|1|two lines| | | | end |\n");

    LoopEngine<1> reader(1);
    reader.addInputItem(loop, true);  // replaced by the file's list
    CacheReadReport_c report;
    ASSERT_TRUE(reader.readInputFromDisk(cache, &report));
    EXPECT_EQ(report.reason, CacheReadReport_c::Read);
    EXPECT_EQ(report.linesTaken, 2u);
    EXPECT_EQ(report.linesSkipped, 0u);
    ASSERT_EQ(reader.getInput().size(), 2u);
    // The first record survives the round trip equal field for field.
    EXPECT_TRUE(*reader.getInput()[0] == *engine.getInput()[0]);
    EXPECT_EQ(reader.getInput()[1]->name, "Roll fast");
    EXPECT_EQ(reader.getInput()[1]->user4, "end");
    EXPECT_EQ(reader.getInput()[1]->path, "Fills/Roll.QD_V_Loop");
    // Reading also points this type's saver at the file just read, the file it writes to later.
    EXPECT_EQ(LoopEngine<1>::CacheSaver.cachePath, cache);
}

TEST(CacheFile, AnEmptyFileIsAnEmptyCacheAMissingOneIsNoCache) {
    qdvtest::TempDir dir;
    dir.write("empty", "");
    PadEngine<2> engine(2);
    engine.addInputItem(pad("old"), true);
    // The search fills slot 0, so the read below can be seen to invalidate it.
    engine.performSearch(0);
    CacheReadReport_c report;
    EXPECT_TRUE(engine.readInputFromDisk(Path_c(dir.file("empty")), &report));
    EXPECT_EQ(report.reason, CacheReadReport_c::Read);
    EXPECT_TRUE(engine.getInput().empty());
    // Replacing the input drops the slot's earlier result.
    EXPECT_FALSE(engine.getSlot(0).valid);

    engine.addInputItem(pad("old"), true);
    EXPECT_FALSE(engine.readInputFromDisk(Path_c(dir.file("missing")), &report));
    EXPECT_EQ(report.reason, CacheReadReport_c::Missing);
    EXPECT_STREQ(report.describeReason(), "missing");
    EXPECT_TRUE(engine.getInput().empty());
    EXPECT_EQ(PadEngine<2>::CacheSaver.cachePath, dir.file("missing")) << "the saver's path is set all the same";
    EXPECT_FALSE(engine.readInputFromDisk(Path_c(dir.file("no folder/Cache.q5cf")), &report));
    EXPECT_EQ(report.reason, CacheReadReport_c::Missing);
    EXPECT_FALSE(engine.readInputFromDisk(Path_c(), &report));
    EXPECT_EQ(report.reason, CacheReadReport_c::Missing);
}

TEST(CacheFile, HostileCaches) {
    // Joins the lines, ending each one with a line feed, the last one included.
    const auto lines = [](std::initializer_list<std::string> all) {
        std::string text;
        for (const std::string& l : all)
            text += l + "\n";
        return text;
    };
    const std::string nul(1, '\0');
    // Each case makes the file, then gives the expected reason, the names taken in order and the
    // skipped count. Of the skipped lines, blank counts those holding only white space.
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        CacheReadReport_c::Reason_t reason;
        std::vector<std::string> taken;
        unsigned skipped;
        unsigned blank = 0;  // of the skipped lines
    };
    // Binary mode keeps NUL bytes and carriage returns exactly as written.
    const auto write = [](const std::string& text) {
        return [text](const std::string& path) { std::ofstream(path, std::ios::binary) << text; };
    };
    const std::string records = lines({padLine("A"), padLine("B")});
    // The number of line feeds that follow the two records in the padded case. Each one is a
    // skipped blank line, so both the skipped and the blank counts equal it.
    const unsigned padding = unsigned(Cache::MaxFileBytes - 1 - records.size());
    // The text, then line feeds up to one byte below the limit.
    const auto padded = [](const std::string& text) {
        return [text](const std::string& path) {
            std::ofstream out(path, std::ios::binary);
            out << text;
            const std::string feeds(size_t{1} << 20, '\n');
            // Writes line feeds in chunks of at most 1 MiB until the file holds
            // Cache::MaxFileBytes - 1 bytes, one below the limit, so the expected reason is Read
            // rather than TooLarge.
            for (size_t left = Cache::MaxFileBytes - 1 - text.size(); left > 0;) {
                const size_t n = std::min(left, feeds.size());
                out.write(feeds.data(), static_cast<std::streamsize>(n));
                left -= n;
            }
        };
    };
    // In "NUL bytes", the NUL inside A's description is kept, while the line of two NULs and the
    // path holding a NUL are skipped. In "duplicates", the second path differs from the first only
    // in case and is skipped. The five short lines skipped are "", "x|y|", the spaces, the pipes
    // and " \r\t"; three of them are blank.
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         CacheReadReport_c::NotRegular, {}, 0},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, CacheReadReport_c::NotRegular, {}, 0},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         CacheReadReport_c::NotRegular, {}, 0},
        {"65 MiB",
         [](const std::string& p) {
             // An empty file is extended to 65 MiB without writing its bytes. The reader refuses
             // it as TooLarge and takes no line.
             std::ofstream{p};
             fs::resize_file(p, 65u << 20);
         },
         CacheReadReport_c::TooLarge, {}, 0},
        {"a 1 MiB line",
         write(lines({padLine("A"), "Big.QD_V_Pad|Big|1|1|1|1|1|1|1|" + std::string(1 << 20, 'x') + "| | | | |",
                      padLine("B")})),
         CacheReadReport_c::Read, {"A", "B"}, 1},
        {"NUL bytes",
         write(lines({padLine("A").replace(padLine("A").find("| |"), 3, "|d" + nul + "e|"), nul + nul,
                      "Ki" + nul + "/../../x|K|1|1|1|1|1|1|1| | | | | |", padLine("B")})),
         CacheReadReport_c::Read, {"A", "B"}, 2},
        {"invalid UTF-8", write(lines({padLine("\xFF\xC3(\x80"), padLine("B")})), CacheReadReport_c::Read,
         {"\xFF\xC3(\x80", "B"}, 0},
        {"absolute and .. paths",
         write(lines({"/etc/passwd|X|1|1|1|1|1|1|1| | | | | |", "../../x.QD_V_Pad|Y|1|1|1|1|1|1|1| | | | | |",
                      "Sub/../../z|Z|1|1|1|1|1|1|1| | | | | |", padLine("C")})),
         CacheReadReport_c::Read, {"C"}, 3},
        {"duplicates", write(lines({padLine("Kick"), "KICK.qd_v_pad|Other|1|1|1|1|1|1|1| | | | | |", padLine("Hat")})),
         CacheReadReport_c::Read, {"Kick", "Hat"}, 1},
        {"huge and no numbers", write(lines({"N.QD_V_Pad|N|1e30|99999999999|nan|inf|-99999999999|x|1| | | | | |"})),
         CacheReadReport_c::Read, {"N"}, 0},
        {"short lines and blank lines", write(lines({"", "x|y|", padLine("A"), "   ", "|||||||||||||||", " \r\t"})),
         CacheReadReport_c::Read, {"A"}, 5, 3},
        // Line feeds up to the limit, alone or behind records: no record,
        // and no room kept for one.
        {"line feeds just under the limit", padded(""), CacheReadReport_c::Read, {},
         unsigned(Cache::MaxFileBytes - 1), unsigned(Cache::MaxFileBytes - 1)},
        {"records padded with line feeds", padded(records), CacheReadReport_c::Read, {"A", "B"}, padding, padding},
        {"carriage returns and no last line end", write(padLine("A") + "\r\n" + padLine("B")), CacheReadReport_c::Read,
         {"A", "B"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir;
        const std::string path = dir.file(Cache::FileName);
        c.make(path);
        // lstat does not follow a link, so for the device link the mode is the link's own, not
        // that of /dev/zero.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        // Bytes compared where there are few; the 65 MiB file by size and time.
        const bool compareBytes = S_ISREG(before.st_mode) && before.st_size < (4 << 20);
        const std::string bytes = compareBytes ? dir.read(Cache::FileName) : std::string();

        PadEngine<3> engine(1);
        // Every case, failing ones included, expects the list to hold only what the file gave. So
        // a read replaces this record even when it fails.
        engine.addInputItem(pad("from before"), true);
        CacheReadReport_c report;
        // The read returns true exactly when the reason is Read.
        EXPECT_EQ(engine.readInputFromDisk(Path_c(path), &report), c.reason == CacheReadReport_c::Read);
        EXPECT_EQ(report.reason, c.reason);
        EXPECT_EQ(names(engine.getInput()), c.taken);
        EXPECT_EQ(report.linesTaken, c.taken.size());
        EXPECT_EQ(report.linesSkipped, c.skipped);
        EXPECT_EQ(report.blankLines, c.blank);
        // Skipped lines reserve no room, however many line feeds are read. With no record taken
        // the capacity stays at most 1; with two records it stays at most 5.
        EXPECT_LE(engine.getInput().capacity(), 2 * c.taken.size() + 1);
        // No taken record has an absolute path or one that climbs out of its folder.
        for (const auto& item : engine.getInput()) {
            EXPECT_FALSE(item->path.isAbsolute());
            EXPECT_TRUE(Line::isInsideFolder(item->path));
        }

        // Reading changed nothing.
        struct stat after {};
        // Inode, size and modification time are checked as well as bytes, so neither a rewrite nor
        // a replacement by a new file goes unnoticed.
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (compareBytes) {
            EXPECT_TRUE(dir.read(Cache::FileName) == bytes);
        }

        // A whole list replaces the name: never a folder, never into a device
        // through a link.
        const bool written = engine.dumpInputToDisk(Path_c(path));
        EXPECT_EQ(written, !S_ISDIR(before.st_mode));
        if (written) {
            EXPECT_EQ(dir.read(Cache::FileName), PadEngine<3>::cacheText(engine.getInput()));
            PadEngine<3> again(1);
            // Read back, the rewritten file yields the same names and skips nothing, so the
            // skipped lines were not written again.
            ASSERT_TRUE(again.readInputFromDisk(Path_c(path), &report));
            EXPECT_EQ(names(again.getInput()), c.taken);
            EXPECT_EQ(report.linesSkipped, 0u);
        }
        // No temporary file is left beside the cache, whether the write went through or not.
        EXPECT_EQ(leftovers(dir.path()), std::vector<std::string>{});
    }
}

TEST(CacheFile, HostileNumbersAndTextsAreTakenSafely) {
    qdvtest::TempDir dir;
    std::string withNul = padLine("A");
    // The explicit length of 5 keeps the NUL inside the replacement; a plain literal would end at
    // it.
    withNul.replace(withNul.find("| |"), 3, std::string("|d\0e|", 5));
    // Out-of-range integers clamp to INT_MAX and INT_MIN. The texts nan, inf and x give 0 in
    // integer fields. 1e30 fits a float and is kept. The line ends in "\r\n".
    dir.write(Cache::FileName, "N.QD_V_Pad|N|1e30|99999999999|nan|inf|-99999999999|x|1|\xFF| | | |\r\n" + withNul + "\n");
    PadEngine<4> engine(1);
    ASSERT_TRUE(engine.readInputFromDisk(Path_c(dir.file(Cache::FileName))));
    ASSERT_EQ(engine.getInput().size(), 2u);
    const LibrarianPadItem_c& n = *engine.getInput()[0];
    EXPECT_EQ(n.soundLength, 1e30f);
    EXPECT_EQ(n.sampleRate, INT_MAX);
    EXPECT_EQ(n.bitDepth, 0);
    EXPECT_EQ(n.rating, 0);
    EXPECT_EQ(n.type, INT_MIN);
    EXPECT_EQ(n.generator, 0);
    EXPECT_EQ(n.description, "\xFF");
    EXPECT_EQ(n.user4, "\r") << "a carriage return before the line end stays in the last text";
    EXPECT_EQ(engine.getInput()[1]->description, std::string("d\0e", 3));

    // A search reaches such a pad without overflowing: 1e30 ms is longer
    // than a second.
    PadCriteria<4> longer;
    // A pattern length of 1000 lets N through, at 1e30, and leaves out A, at 100.
    LibrarianPadItem_c p;
    p.soundLength = 1000.0f;
    longer.setPattern(p);
    engine.setSearchCriteria(0, longer);
    ASSERT_EQ(engine.performSearch(0).size(), 1u);
    EXPECT_EQ(engine.performSearch(0)[0]->name, "N");
}

// A cache the user linked elsewhere (a synchronised folder, say) stays a
// link: the file it leads to is read and replaced, by a new file made in
// that file's folder. A link to anything but a regular file is never
// written through: the link itself is replaced.
TEST(CacheFile, ALinkNamedCacheStaysALinkItsTargetReplaced) {
    qdvtest::TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    dir.write("elsewhere/target", padLine("Target") + "\n");
    // The link's target is relative, so it resolves against the folder holding the link.
    fs::create_symlink("elsewhere/target", dir.file(Cache::FileName));
    PadEngine<5> engine(1);
    ASSERT_TRUE(engine.readInputFromDisk(Path_c(dir.file(Cache::FileName))));
    EXPECT_EQ(names(engine.getInput()), std::vector<std::string>{"Target"}) << "a link to a regular file is read";
    engine.addInputItem(pad("New"), true);
    ASSERT_TRUE(engine.dumpInputToDisk(Path_c(dir.file(Cache::FileName))));
    EXPECT_TRUE(fs::is_symlink(dir.file(Cache::FileName)));
    // The link itself is neither removed nor repointed.
    EXPECT_EQ(fs::read_symlink(dir.file(Cache::FileName)), "elsewhere/target");
    EXPECT_EQ(dir.read("elsewhere/target"), PadEngine<5>::cacheText(engine.getInput()));
    // A single entry in the target's folder means the write's new file took the target's name and
    // nothing else stayed behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.file("elsewhere")))
        ++files;
    EXPECT_EQ(files, 1u) << "no new file left behind";

    fs::remove(dir.file(Cache::FileName));
    fs::create_symlink("/dev/null", dir.file(Cache::FileName));
    ASSERT_TRUE(engine.dumpInputToDisk(Path_c(dir.file(Cache::FileName))));
    // The link is gone, and the cache's name now holds the list itself as a regular file.
    EXPECT_FALSE(fs::is_symlink(dir.file(Cache::FileName)));
    EXPECT_EQ(dir.read(Cache::FileName), PadEngine<5>::cacheText(engine.getInput()));
}

TEST(CacheFile, AFailedWriteLeavesTheCacheByteIdentical) {
    qdvtest::TempDir dir;
    const std::string folder = dir.file("QD V Pads");
    fs::create_directory(folder);
    const Path_c cache(folder + "/" + Cache::FileName);
    // Both engines are of one class and share its saver.
    PadEngine<6> oldList(1), newList(1);
    for (int i = 0; i < 100; ++i)
        oldList.addInputItem(pad("old " + std::to_string(i)), true);
    for (int i = 0; i < 5000; ++i)
        newList.addInputItem(pad("new " + std::to_string(i)), true);
    ASSERT_TRUE(oldList.dumpInputToDisk(cache));
    // The bytes the old list wrote. Each failed write below must leave exactly these.
    const std::string before = oldList.cacheText(oldList.getInput());

    struct Case {
        const char* what;
        mode_t folderMode;
        std::function<void()> prepare;  // in the child, before the write
    };
    // For the read-only folder, the 0555 mode is set before the child starts, and dropping
    // capabilities in the child makes root obey it.
    const Case cases[] = {
        {"over the file-size limit", 0755,
         [] {
             // Caps any file the child writes at 64 KiB. With SIGXFSZ ignored, a write past the
             // cap fails with an error instead of killing the child, so the engine sees the
             // failure.
             const rlimit limit{64 << 10, 64 << 10};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_IGN);
         }},
        {"in a read-only folder", 0555, [] { dropCapabilities(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(folder.c_str(), c.folderMode);
        // The child exits 0 when dumpInputToDisk returned false; a child killed by a signal would
        // give -1 and fail this check.
        EXPECT_EQ(inChild([&] {
                      c.prepare();
                      return newList.dumpInputToDisk(cache);
                  }),
                  0)
            << "the write reports its failure";
        ::chmod(folder.c_str(), 0755);
        std::ifstream in(cache, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After each fault, the cache keeps every byte of the old list.
        EXPECT_TRUE(after == before);
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    }
    // An empty saver path keeps this type's saver from writing a list when the process ends.
    PadEngine<6>::CacheSaver.cachePath = Path_c();
}

// A child writing a 100,000-line cache over and over, the new list and the
// old in turn, is killed at several points of a write; the cache then reads
// back whole as one of the two.
TEST(CacheFile, AWriterKilledAnywhereLeavesTheOldOrTheNewListWhole) {
    constexpr int Lines = 100000;
    using E = PadEngine<7>;
    E oldList(1), newList(1);
    for (int i = 0; i < Lines; ++i) {
        oldList.addInputItem(pad("old " + std::to_string(i)), true);
        newList.addInputItem(pad("new " + std::to_string(i), 7), true);
    }
    const std::string oldText = E::cacheText(oldList.getInput()), newText = E::cacheText(newList.getInput());
    qdvtest::TempDir dir;
    const Path_c cache(dir.file(Cache::FileName));
    // The old list is on disk before the child starts, so the cache holds one whole list from the
    // outset.
    ASSERT_TRUE(oldList.dumpInputToDisk(cache));

    // How much of a write is on disk: the size of a file beside the cache
    // (the write's own), or of the cache itself while it holds neither list
    // whole; -1 while no write shows.
    const auto written = [&] {
        // Entries are listed afresh on every call. A file that vanishes between listing and sizing
        // gives an error and is passed over.
        for (const auto& e : fs::directory_iterator(dir.path())) {
            std::error_code ec;
            const auto size = static_cast<long long>(fs::file_size(e.path(), ec));
            if (ec)
                continue;
            if (e.path().filename() != Cache::FileName)
                return size;
            // The cache itself counts only while its size matches neither list.
            if (size != static_cast<long long>(oldText.size()) && size != static_cast<long long>(newText.size()))
                return size;
        }
        // Only a whole cache is present, so no write shows on disk.
        return -1ll;
    };
    // The four kill points: right after the first write signals its start, once any of its bytes
    // show, once half the new list's size shows, and as the second write begins.
    enum Point { AsAWriteBegins, OnceItsFileExists, HalfWritten, BetweenTwoWrites };
    for (Point point : {AsAWriteBegins, OnceItsFileExists, HalfWritten, BetweenTwoWrites}) {
        SCOPED_TRACE(point);
        // The child sends 'S' before each write and 'D' after each completed one, so the parent
        // can tell where it stands.
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // Killed and reaped however the round ends.
        struct Writer {
            explicit Writer(pid_t p) : pid(p) {}
            Writer(const Writer&) = delete;
            pid_t pid;
            // Killing first ends the child's endless loop; waitpid then reaps it, so no zombie
            // stays.
            ~Writer() {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        };
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            // Even passes write the new list and odd passes the old one. Any failure ends the
            // child and so closes its end of the pipe.
            for (int i = 0;; ++i) {
                if (::write(pipeEnds[1], "S", 1) != 1 ||
                    !(i % 2 == 0 ? newList : oldList).dumpInputToDisk(cache) || ::write(pipeEnds[1], "D", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(pipeEnds[1]);
        std::optional<Writer> writer;
        writer.emplace(child);
        // Returns the child's next mark, or 0 at end of file or on error. End of file comes once
        // the child is gone, because the parent has closed its own write end.
        const auto next = [&] {
            char c = 0;
            return ::read(pipeEnds[0], &c, 1) == 1 ? c : 0;
        };
        // Polls without waiting whether the write has ended.
        const auto writeEnded = [&] {
            // A zero timeout makes poll return at once. The pipe is readable when the child has
            // written 'D' or has ended.
            pollfd p{pipeEnds[0], POLLIN, 0};
            return ::poll(&p, 1, 0) > 0;
        };
        // The first write, of the new list, has begun.
        ASSERT_EQ(next(), 'S');
        // Every spin below stops after 20 seconds, so a write too quick to catch cannot hang the
        // test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Busy-waits until the write shows at least size bytes, the write ends, or the deadline
        // passes. The kill follows in every case.
        const auto spinUntil = [&](long long size) {
            while (written() < size && !writeEnded() && std::chrono::steady_clock::now() < deadline) {
            }
        };
        if (point == OnceItsFileExists) {
            // written() rises from -1 to 0 or more once the write's own file appears.
            spinUntil(0);
        } else if (point == HalfWritten) {
            spinUntil(static_cast<long long>(newText.size() / 2));
        } else if (point == BetweenTwoWrites) {
            // Reading the first write's 'D' and then the second's 'S' lands the kill as a write of
            // the old list begins.
            EXPECT_TRUE(next() == 'D' && next() == 'S');
        }
        // Resetting the optional runs the destructor, which kills and reaps the child before the
        // cache is read.
        writer.reset();
        ::close(pipeEnds[0]);

        const std::string now = dir.read(Cache::FileName);
        // Whatever the kill point, the cache holds one list whole, never a mix or a prefix.
        EXPECT_TRUE(now == oldText || now == newText) << now.size() << " bytes";
        // A killed write cannot take its temporary file away; the next
        // writer's name differs, and no reader looks at it.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != Cache::FileName)
                fs::remove(e.path());
    }
    // Either list, byte for byte, reads back whole.
    E reader(1);
    // Whatever the last round left, the reader takes all 100,000 lines and skips none.
    CacheReadReport_c report;
    ASSERT_TRUE(reader.readInputFromDisk(cache, &report));
    EXPECT_EQ(report.linesTaken, static_cast<unsigned>(Lines));
    EXPECT_EQ(report.linesSkipped, 0u);
    E::CacheSaver.cachePath = Path_c();
}

// Every instance of both plug-ins, in any process, shares a cache file: an
// engine writes into the file as it is only what it changed since it read
// the file. A record is a pad with its rating: "X3" is the pad X rated 3.
TEST(CacheFile, AnEngineWritesOnlyWhatItChangedIntoTheFileAsItIsNow) {
    // The first character is the pad's name; the digit after it is its rating.
    const auto record = [](const std::string& text) { return pad(text.substr(0, 1), text[1] - '0'); };
    const auto lines = [&](const std::vector<std::string>& records) {
        std::string text;
        for (const std::string& r : records)
            text += std::string(record(r).dumpToString()) + "\n";
        return text;
    };
    // A record unchanged since reading yields to the file's. One changed here replaces the file's.
    // One changed both here and elsewhere is dropped. One dropped here goes. One new here follows
    // the file's records. One removed elsewhere stays out, even if changed here.
    const struct Case {
        const char* what;
        std::vector<std::string> read;       // the file as the engine read it
        std::vector<std::string> now;        // the engine's records when it writes
        std::vector<std::string> elsewhere;  // the file another instance wrote meanwhile
        std::vector<std::string> expected;
        bool written;
    } cases[] = {
        {"nothing changed here: another's save stays", {"X1", "Y1"}, {"X1", "Y1"}, {"X2", "Y1", "Z1"},
         {"X2", "Y1", "Z1"}, false},
        {"a save here goes in, the others' records stay", {"X1", "Y1"}, {"X1", "Y2"}, {"X1", "Y1", "Z1"},
         {"X1", "Y2", "Z1"}, true},
        {"both saved one pad: its record goes, the next scan reads it", {"X1", "Y1"}, {"X3", "Y1"},
         {"X2", "Y1"}, {"Y1"}, true},
        {"a record dropped here goes", {"X1", "Y1"}, {"X1"}, {"X1", "Y1", "Z1"}, {"X1", "Z1"}, true},
        {"a record new here follows the file's", {"Y1"}, {"Y1", "N1"}, {"Z1", "Y1"}, {"Z1", "Y1", "N1"}, true},
        {"a record removed elsewhere stays out", {"X1"}, {"X2"}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir;
        const Path_c cache(dir.file(Cache::FileName));
        dir.write(Cache::FileName, lines(c.read));
        PadEngine<8> engine(1);
        ASSERT_TRUE(engine.readInputFromDisk(cache));
        // The list is emptied and refilled with the records held now. The expected results show
        // the merge still compares them with the list read from the file.
        engine.emptyEngine();
        for (const std::string& r : c.now)
            engine.addInputItem(record(r), true);
        // The file is overwritten as another instance would leave it after this engine read it.
        dir.write(Cache::FileName, lines(c.elsewhere));
        struct stat before {};
        ::stat(cache.c_str(), &before);
        // The merge reports success even when it leaves the file as it was.
        EXPECT_TRUE(engine.mergeInputIntoDisk(cache));
        EXPECT_EQ(dir.read(Cache::FileName), lines(c.expected));
        struct stat after {};
        ::stat(cache.c_str(), &after);
        // The inode changes exactly when a new file replaced the cache. When nothing changed here,
        // the file keeps its inode.
        EXPECT_EQ(after.st_ino != before.st_ino, c.written);
    }
    PadEngine<8>::CacheSaver.cachePath = Path_c();
}

} // namespace
