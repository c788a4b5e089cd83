// Saves that cannot be written, as users meet them: a kit, a pad, a loop
// and a performance set saved onto a folder, below a plain file and onto a
// full device each fail with one message that names the file and says
// why, and leave what was there as it was.
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One kind of file: its save, and the title and first line of its message.
struct Kind {
    const char* name;
    const char* extension;
    std::function<bool(Vandrel_c&, const Tool::Disk::Path_c&)> save;
    const char* title;
    const char* lead;
};

} // namespace

TEST(SaveFailure, EachFailedSaveSaysWhyAndKeepsWhatWasThere) {
    qdvtest::TempDir dir;
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    e.getInsSet().setParaVal(4, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenSnare1);
    e.getSlicer(2).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename,
                                  sampletest::writeHits(dir.file("loop.wav"), 44100, {100, 22000}).c_str());
    ASSERT_TRUE(e.getSlicer(2).isLoopLoaded());
    // Entries long enough that the set is larger than the full device.
    for (int n = 0; n < GUI::PerfSet::Entries; ++n)
        ASSERT_TRUE(e.getPerfSet().setEntry(n, Tool::Disk::Path_c("/kits/a kit of the set, number " + std::to_string(n))));

    const Kind kinds[] = {
        {"kit", "QD_V_Kit", [](Vandrel_c& v, const Tool::Disk::Path_c& p) { return v.exportKit(p, false, true); },
         "Kelvara QDV Error saving kit", "Could not write the kit file:\n"},
        {"pad", "QD_V_Pad", [](Vandrel_c& v, const Tool::Disk::Path_c& p) { return v.exportPad(4, p, false, false, true); },
         "Kelvara QDV Error saving pad", "Could not write the pad file:\n"},
        {"loop", "QD_V_Loop", [](Vandrel_c& v, const Tool::Disk::Path_c& p) { return v.exportLoop(2, p, false, false); },
         "Kelvara QDV IO Error!", "Could not write the loop file:\n"},
        {"set", "QD_V_Set", [](Vandrel_c& v, const Tool::Disk::Path_c& p) { return v.exportPerfSet(p); },
         "Kelvara QDV Error saving performance set", "Could not write the performance set file:\n"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string stem = dir.file(kind.name);
        fs::create_directories(stem);
        const auto named = [&](const std::string& leaf) { return stem + "/" + leaf + "." + kind.extension; };
        const auto expectTold = [&](const std::string& text) {
            const std::vector<MessageBox_t> told = rig.responder.messages();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].heading, kind.title);
            EXPECT_EQ(told[0].text, text);
        };

        // Onto a folder: the folder stays as it was.
        const std::string folder = named("folder");
        fs::create_directories(folder);
        rig.responder.clear();
        EXPECT_FALSE(kind.save(e, Tool::Disk::Path_c(folder)));
        expectTold(std::string(kind.lead) + folder + "\nIs a directory.");
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));

        // Below a plain file: the file stays as it was.
        const std::string plain = stem + "/plain";
        std::ofstream(plain) << "a plain file";
        const std::string below = plain + "/x." + kind.extension;
        rig.responder.clear();
        EXPECT_FALSE(kind.save(e, Tool::Disk::Path_c(below)));
        expectTold(std::string(kind.lead) + below + "\nNot a directory.");
        EXPECT_EQ(fileBytes(plain), "a plain file");

        // A full device: the user's old file stays, and nothing is left
        // beside it.
        const std::string old = named("old");
        std::ofstream(old) << "the user's old file";
        rig.responder.clear();
        bool written = true;
        {
            qdvtest::FileSizeLimit full(64);
            written = kind.save(e, Tool::Disk::Path_c(old));
        }
        EXPECT_FALSE(written);
        expectTold(std::string(kind.lead) + old + "\nFile too large.");
        EXPECT_EQ(fileBytes(old), "the user's old file");
        EXPECT_EQ(std::distance(fs::directory_iterator(stem), fs::directory_iterator()), 3);
    }
}
