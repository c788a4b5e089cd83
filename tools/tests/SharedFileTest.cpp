// qdv-render, qdv-host and qdv-auhost refuse, before they write anything,
// an output that is one of the files they read or another of their
// outputs: by the same name, by another path to it, and through a symbolic
// link. Every file is left as it was, to the byte and to its time stamp.
#include "tools/files/SameFile.h"
#include "tools/tests/ToolRun.h"

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

const std::string kRender = QDV_RENDER_TOOL;
const std::string kHost = QDV_HOST_TOOL;
const std::string kAuHost = QDV_AUHOST_TOOL;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Files up to this size are compared byte by byte.
constexpr off_t kLargestCompared = off_t{1} << 20;

// What a file is at one moment: its bytes (or a link's target) and the time
// it was last written.
struct FileState {
    std::string bytes;
    int64_t modifiedNs = 0;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> filesBelow(const std::string& root) {
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().lexically_relative(root).string();
        if (name == "stdout.txt" || name == "stderr.txt")
            continue;
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        FileState state;
        state.modifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
        if (S_ISLNK(info.st_mode)) {
            state.bytes = "link to " + fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(info.st_mode) && info.st_size > kLargestCompared) {
            // A plug-in: any write or replacement changes its inode or its
            // change time, which no program can set back.
            state.bytes = "inode " + std::to_string(info.st_ino) + ", " + std::to_string(info.st_size) +
                          " bytes, changed " + std::to_string(info.st_ctim.tv_sec) + "." +
                          std::to_string(info.st_ctim.tv_nsec);
        } else if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            state.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        files[name] = state;
    }
    return files;
}

// The names of the files that differ between two looks, or are in one only.
std::string changedFiles(const std::map<std::string, FileState>& before, const std::map<std::string, FileState>& after) {
    std::string names;
    for (const auto& [name, state] : before)
        if (!after.count(name) || !(after.at(name) == state))
            names += " " + name;
    for (const auto& [name, state] : after)
        if (!before.count(name))
            names += " " + name + " (new)";
    return names;
}

// The folder every case runs in: a kit, a song, copies of the plug-ins and
// of the unit's bundle, scripts, a chunk, a state, earlier outputs, and a
// link to each of them in links/.
class SharedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        writeClickKit(dir, "kit");
        writeBytes(dir.file("song.mid"), quarterNotes(1, 500000));
        fs::copy_file(QDV_RENDER_PLUGIN, dir.file("render.so"));
        fs::copy_file(QDV_TONE_PLUGIN, dir.file("tone.so"));
        fs::copy(fs::path(QDV_AU_SINE_UNIT).parent_path(), dir.file("unit.component"));
        fs::create_directories(dir.file("sub"));
        fs::create_directories(dir.file("links"));
        dir.write("script.txt", "tempo 120\n");
        dir.write("chunk.bin", "a chunk");
        dir.write("out.wav", "an earlier take");
        dir.write("save.txt", "save-state state.austate\n");
        dir.write("au.txt", "restore-state state.austate\ninitialize\nrender 0 64\nsave-state saved.austate\n");
    }

    // name with every '/' made '_': the link to it in links/.
    std::string linkTo(const std::string& name) const {
        std::string flat = name;
        std::replace(flat.begin(), flat.end(), '/', '_');
        const std::string link = "links/" + flat;
        if (!tooltest::exists(dir.file(link)))
            fs::create_symlink(dir.file(name), dir.file(link));
        return link;
    }

    // Runs a shell line in the folder.
    ToolRun runHere(const std::string& line) const { return run("cd " + quoted(dir.path()) + " && " + line, dir); }

    qdvtest::TempDir dir;
};

// The ways a case names a file that is there already.
enum class Spelling { Same, Dotted, Absolute, UpAndDown, Link };

TEST_F(SharedFiles, EveryToolRefusesAnOutputThatIsAnInputOrAnotherOutput) {
    const std::string render = quoted(kRender) + " --plugin ./render.so";
    const std::string host = quoted(kHost) + " ./tone.so --length 512";
    const std::string auhost = quoted(kAuHost) + " unit.component --script au.txt";
    // The commands work with outputs of their own; a valid state is made.
    for (const std::string& line :
         {quoted(kAuHost) + " unit.component --script save.txt", auhost + " --out fresh.wav",
          render + " --out fresh.wav kit song.mid", host + " --script script.txt --out fresh.wav"}) {
        const ToolRun r = runHere(line);
        ASSERT_EQ(r.exitCode, 0) << line << "\n" << r.err;
    }
    const struct {
        std::string command;  // {X}: the output that names the file
        std::string file;     // what it names, below the folder
    } cases[] = {
        {render + " --out {X} kit song.mid", "song.mid"},
        {render + " --out {X} kit song.mid", "kit/kit.json"},
        {render + " --out {X} kit song.mid", "kit/click.wav"},
        {render + " --out {X} kit song.mid", "render.so"},
        {"BENCH_OUT_WAV={X} " + render + " kit song.mid", "song.mid"},
        {host + " --script script.txt --stereo-out {X}", "script.txt"},
        {host + " --chunk-in chunk.bin --out {X}", "chunk.bin"},
        {host + " --kit kit --chunk-out {X}", "kit/click.wav"},
        {host + " --kit kit --out {X}", "kit/kit.json"},
        {host + " --report {X}", "tone.so"},
        {host + " --out out.wav --report {X}", "out.wav"},
        {auhost + " --out {X}", "au.txt"},
        {auhost + " --report {X}", "state.austate"},
        {auhost + " --out {X}", "saved.austate"},
        {auhost + " --report {X}", "unit.component/Info.txt"},
        {auhost + " --out {X}", "unit.component/" + fs::path(QDV_AU_SINE_UNIT).filename().string()},
    };
    for (const auto& c : cases) {
        for (const Spelling spelling :
             {Spelling::Same, Spelling::Dotted, Spelling::Absolute, Spelling::UpAndDown, Spelling::Link}) {
            const std::string name = spelling == Spelling::Same        ? c.file
                                     : spelling == Spelling::Dotted    ? "./" + c.file
                                     : spelling == Spelling::Absolute  ? dir.file(c.file)
                                     : spelling == Spelling::UpAndDown ? "sub/../" + c.file
                                                                       : linkTo(c.file);
            std::string command = c.command;
            command.replace(command.find("{X}"), 3, quoted(name));
            SCOPED_TRACE(command);
            const auto before = filesBelow(dir.path());
            const ToolRun r = runHere(command);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            // Both files are named: the output as given, and the file it is.
            EXPECT_NE(r.err.find(" " + name + " "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(fs::path(c.file).filename().string()), std::string::npos) << r.err;
            EXPECT_TRUE(r.err.find("it would be written over") != std::string::npos ||
                        r.err.find("it cannot hold two outputs") != std::string::npos)
                << r.err;
            EXPECT_EQ(r.out.find("name:"), std::string::npos) << "the plug-in was loaded: " << r.out;
            EXPECT_EQ(changedFiles(before, filesBelow(dir.path())), "");
        }
    }
}

// Two outputs by two names for one file that is not there yet: the first
// would be lost under the second.
TEST_F(SharedFiles, TwoNamesOfOneNewFileAreRefusedAsTwoOutputs) {
    const std::string host = quoted(kHost) + " ./tone.so --length 512";
    dir.write("saves.txt", "save-state v.austate\n");
    const struct {
        std::string command;
        std::string first, second;  // the names as the message gives them
    } cases[] = {
        {host + " --out " + quoted(dir.file("z.wav")) + " --report z.wav", dir.file("z.wav"), "z.wav"},
        {host + " --out ./y.wav --stereo-out y.wav", "./y.wav", "y.wav"},
        {host + " --out sub/../w.wav --chunk-out w.wav", "sub/../w.wav", "w.wav"},
        {quoted(kAuHost) + " unit.component --script saves.txt --out ./v.austate", "./v.austate", "v.austate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto before = filesBelow(dir.path());
        const ToolRun r = runHere(c.command);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(" " + c.first + " "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" " + c.second + " "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("it cannot hold two outputs"), std::string::npos) << r.err;
        EXPECT_EQ(changedFiles(before, filesBelow(dir.path())), "");
    }
}

// The identity itself: hard links are one file, a link that names nothing
// is the name it leads to (a write goes through it), a new name is its
// folder and its final name.
TEST(SameFile, JudgesFilesByWhatTheyAre) {
    qdvtest::TempDir dir;
    dir.write("a", "a");
    dir.write("b", "a");
    fs::create_directories(dir.file("sub"));
    fs::create_hard_link(dir.file("a"), dir.file("hard"));
    fs::create_symlink(dir.file("gone"), dir.file("dangling"));
    fs::create_symlink(dir.file("gone"), dir.file("dangling2"));
    const struct {
        std::string first, second;
        bool same;
    } cases[] = {
        {dir.file("a"), dir.file("hard"), true},
        {dir.file("a"), dir.file("sub/../a"), true},
        {dir.file("a"), dir.file("b"), false},
        {dir.file("new"), dir.file("sub/../new"), true},
        {dir.file("new"), dir.file("sub/new"), false},
        {dir.file("dangling"), dir.file("dangling2"), true},
        {dir.file("dangling"), dir.file("gone"), true},
        {dir.file("dangling"), dir.file("sub/gone"), false},
        {dir.file("none/x"), dir.file("none/x"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qdvfiles::sameFile(c.first, c.second), c.same) << c.first << " and " << c.second;
}

} // namespace
