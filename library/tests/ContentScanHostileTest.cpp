// The content scan on hostile library folders, one row each: entries of a
// library file's name that are no files (FIFOs, sockets, devices, links
// and link loops), empty, truncated, random and 200 MB files, names the
// library cannot keep, a pad folder that is a file or cannot be read. Each
// scan ends without waiting, tells one message that names what it left
// out, gives the good files around their records, and leaves every file
// as it was, with nothing new but cache files.
#include "library/tests/ScanTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>

using namespace scantest;

namespace {

// Ends the process when a scan waits too long (a FIFO opened for reading
// waits for a writer forever).
struct Watchdog {
    static constexpr unsigned Seconds = 60;
    Watchdog() { ::alarm(Seconds); }
    ~Watchdog() { ::alarm(0); }
};

// The calling thread without the capabilities that let it read any folder
// (a test run as root), for as long as it lives.
class WithoutFileOverride {
public:
    WithoutFileOverride() {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        if (::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        dropped = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~WithoutFileOverride() {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct HostileRow {
    const char* name;
    // Makes the hostile part of the library; the good pad, loop and kit
    // are there already. False: the row cannot be made here (skipped).
    std::function<bool(class HostileScan&)> make;
    // Texts the message holds.
    std::vector<std::string> told;
    // The pads that get records.
    std::vector<std::string> pads = {"Good"};
};
// A row is shown by its name (ctest lists the tests so).
void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.name; }

class HostileScan : public ScanFixture, public testing::WithParamInterface<HostileRow> {
public:
    using ScanFixture::dir;
    using ScanFixture::kits;
    using ScanFixture::loops;
    using ScanFixture::midi;
    using ScanFixture::pads;
    std::string good(const std::string& folder, const char* extension) {
        return bytesOf(folder + "/Good." + extension);
    }
    // Each of pad, loop and kit: the file named `name` with these bytes.
    void eachKind(const std::string& name, const std::function<std::string(const std::string& goodBytes)>& bytes) {
        for (const auto& [folder, extension] : {std::pair{pads(), "QD_V_Pad"}, std::pair{loops(), "QD_V_Loop"},
                                                std::pair{kits(), "QD_V_Kit"}})
            writeBytes(folder + "/" + name + "." + extension, bytes(good(folder, extension)));
    }
    bool unreadablePads = false;
};

bool makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the socket file stays
    return bound;
}

const HostileRow Rows[] = {
    {"FifoPad", [](HostileScan& s) { return ::mkfifo((s.pads() + "/x.QD_V_Pad").c_str(), 0644) == 0; },
     {"no plain file", "Pad: x.QD_V_Pad"}},
    {"SocketLoop", [](HostileScan& s) { return makeSocket(s.loops() + "/x.QD_V_Loop"); }, {"Loop: x.QD_V_Loop"}},
    {"DeviceKit",
     [](HostileScan& s) { return ::mknod((s.kits() + "/x.QD_V_Kit").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
     {"Kit: x.QD_V_Kit"}},
    {"FifoMidi",
     [](HostileScan& s) {
         fs::create_directories(s.midi() + "/Funk");
         return ::mkfifo((s.midi() + "/Funk/a.mid").c_str(), 0644) == 0;
     },
     {"Midi: Funk/a.mid"}},
    {"LinksAndLinkLoops",
     [](HostileScan& s) {
         fs::create_symlink(s.pads() + "/Good.QD_V_Pad", s.pads() + "/Linked.QD_V_Pad");
         fs::create_symlink("Self.QD_V_Pad", s.pads() + "/Self.QD_V_Pad");
         fs::create_symlink("B.QD_V_Loop", s.loops() + "/A.QD_V_Loop");
         fs::create_symlink("A.QD_V_Loop", s.loops() + "/B.QD_V_Loop");
         fs::create_symlink(s.dir.path() + "/nowhere", s.kits() + "/Dangling.QD_V_Kit");
         fs::create_directory(s.kits() + "/Folder.QD_V_Kit");
         return true;
     },
     {"leaves out 6 entries", "Pad: Linked.QD_V_Pad", "Pad: Self.QD_V_Pad", "Loop: A.QD_V_Loop",
      "Kit: Dangling.QD_V_Kit"}},
    {"EmptyFiles",
     [](HostileScan& s) {
         s.eachKind("Empty", [](const std::string&) { return std::string(); });
         return true;
     },
     {"could not read 3 files", "Pad: Empty.QD_V_Pad", "Loop: Empty.QD_V_Loop", "Kit: Empty.QD_V_Kit"}},
    {"TruncatedFiles",
     [](HostileScan& s) {
         s.eachKind("Short", [](const std::string& good) { return good.substr(0, good.size() * 2 / 3); });
         return true;
     },
     {"could not read 3 files", "Pad: Short.QD_V_Pad", "Kit: Short.QD_V_Kit"}},
    {"RandomFiles",
     [](HostileScan& s) {
         std::mt19937 random(73);
         s.eachKind("Noise", [&](const std::string&) {
             std::string bytes(4096, '\0');
             for (char& b : bytes)
                 b = static_cast<char>(random());
             return bytes;
         });
         return true;
     },
     {"could not read 3 files", "Loop: Noise.QD_V_Loop"}},
    {"HugeFiles",
     [](HostileScan& s) {
         // 200 MB each, sparse, so the test writes little: the pad a good
         // one followed by zeros (its reader takes what it needs of it),
         // the loop and kit zeros.
         constexpr off_t Huge = off_t{200} << 20;
         s.eachKind("Huge", [](const std::string&) { return std::string(); });
         writeBytes(s.pads() + "/Huge.QD_V_Pad", s.good(s.pads(), "QD_V_Pad"));
         for (const std::string& file :
              {s.pads() + "/Huge.QD_V_Pad", s.loops() + "/Huge.QD_V_Loop", s.kits() + "/Huge.QD_V_Kit"})
             if (::truncate(file.c_str(), Huge) != 0)
                 return false;
         return true;
     },
     {"could not read 2 files", "Kit: Huge.QD_V_Kit", "Loop: Huge.QD_V_Loop"},
     {"Good", "Huge"}},
    {"NamesTheLibraryCannotKeep",
     [](HostileScan& s) {
         writeBytes(s.pads() + "/Bar|Pad.QD_V_Pad", s.good(s.pads(), "QD_V_Pad"));
         writeBytes(s.pads() + "/Bar_Pad.QD_V_Pad", s.good(s.pads(), "QD_V_Pad"));
         writeBytes(s.loops() + "/Line\nEnd.QD_V_Loop", s.good(s.loops(), "QD_V_Loop"));
         writeBytes(s.kits() + "/Bar|Kit.QD_V_Kit", s.good(s.kits(), "QD_V_Kit"));
         writeBytes(s.kits() + "/ .QD_V_Kit", s.good(s.kits(), "QD_V_Kit"));
         return true;
     },
     {"cannot keep 4 files", "Pad: Bar|Pad.QD_V_Pad", "Loop: Line\\nEnd.QD_V_Loop", "Kit: Bar|Kit.QD_V_Kit"},
     {"Bar_Pad", "Good"}},
    {"PadFolderIsAFile",
     [](HostileScan& s) {
         fs::remove_all(s.pads());
         writeBytes(s.pads(), "not a folder");
         return true;
     },
     {"Librarian Pad Directory:", "Pad saving functionality will be disabled!"},
     {}},
    {"PadFolderCannotBeListed",
     [](HostileScan& s) {
         // Its files can be opened by name, but not listed: its library
         // stays as its cache has it, and the cache is not emptied.
         LibrarianPadItem_c good;
         good.name = "Good";
         good.path = "Good.QD_V_Pad";
         good.description = "from the cache";
         writeBytes(s.pads() + "/Cache.q5cf", std::string(good.dumpToString()) + "\n");
         s.unreadablePads = true;
         return ::chmod(s.pads().c_str(), 0300) == 0;
     },
     {"Librarian Pad Directory:", "cannot be read (Permission denied)"}},
    {"PadFolderCannotBeRead",
     [](HostileScan& s) {
         s.unreadablePads = true;
         return ::chmod(s.pads().c_str(), 0) == 0;
     },
     {"Librarian Pad Directory:", "cannot be read (Permission denied)"},
     {}},
};

TEST_P(HostileScan, EndsAtOnceTellsOnceAndChangesNoFile) {
    const HostileRow& row = GetParam();
    {
        Maker make;
        make.pad("Good", described("good pad"));
        make.loop("Good", described("good loop"));
        make.kit("Good", withUser1("good kit"), "Funk");
    }
    fs::create_directories(midi() + "/Funk");
    std::ofstream(midi() + "/Funk/Good (96).mid") << "MThd";
    if (!row.make(*this))
        GTEST_SKIP() << "cannot make this row here";
    const auto before = treeOf(main());

    Watchdog watchdog;
    ScanRig rig(false);
    {
        std::unique_ptr<WithoutFileOverride> unprivileged;
        if (unreadablePads) {
            unprivileged = std::make_unique<WithoutFileOverride>();
            if (DIR* listing = ::opendir(pads().c_str())) {
                ::closedir(listing);
                ::chmod(pads().c_str(), 0775);
                GTEST_SKIP() << "this process reads any folder";
            }
        }
        rig.engine->open();
    }
    if (unreadablePads)
        ::chmod(pads().c_str(), 0775);

    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, ScanReport_c::Title);
    for (const std::string& text : row.told)
        EXPECT_NE(shown[0].text.find(text), std::string::npos) << text << "\nin:\n" << shown[0].text;
    EXPECT_EQ(namesOf(rig.editor->padEngine), row.pads);
    EXPECT_EQ(namesOf(rig.editor->loopEngine), (std::vector<std::string>{"Good"}));
    EXPECT_EQ(namesOf(rig.editor->kitEngine), (std::vector<std::string>{"Good"}));
    EXPECT_EQ(rig.editor->midiEngine.getInput().size(), 1u);

    auto after = treeOf(main());
    if (unreadablePads)
        after[fs::relative(pads(), main()).string()] = before.at(fs::relative(pads(), main()).string());
    for (const auto& [path, what] : after) {
        // A cache the scan made, and the lock file beside it that its
        // writers take.
        const std::string name = fs::path(path).filename();
        if ((name == "Cache.q5cf" || name == "Cache.q5cf.lock") && before.count(path) == 0)
            continue;
        const auto was = before.find(path);
        ASSERT_NE(was, before.end()) << "new: " << path;
        EXPECT_TRUE(what == was->second) << "changed: " << path;
    }
    for (const auto& [path, what] : before)
        EXPECT_EQ(after.count(path), 1u) << "gone: " << path;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileScan, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<HostileRow>& row) { return std::string(row.param.name); });

} // namespace
