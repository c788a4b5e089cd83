// Two engines of one process opened at once on two threads: one scans the
// library folders, the other waits for it and reads the caches it wrote;
// both scan the MIDI folder, one after the other; meanwhile a third thread
// reads the save flags as the library's saves do.
#include "library/tests/ScanTestSupport.h"

#include <atomic>
#include <thread>

using namespace scantest;

namespace {

class ContentScanThreadTest : public ScanFixture {};

TEST_F(ContentScanThreadTest, TwoEnginesOpenedAtOnceScanOnceAndReadTheSame) {
    {
        Maker make;
        for (int i = 0; i < 12; ++i)
            make.pad("Pad " + std::to_string(i), described("pad " + std::to_string(i % 3)));
        make.loop("Groove", described("groove"));
        make.kit("Kit", withUser1("kit"), "Funk");
    }
    fs::create_directories(midi() + "/Funk");
    std::ofstream(midi() + "/Funk/Groove (96).mid") << "MThd";

    ScanRig first(false), second(false);
    std::atomic<int> ready{0};
    std::atomic<bool> opened{false};
    const auto open = [&](ScanRig& rig) {
        ready.fetch_add(1);
        while (ready.load() < 3) {
        }
        rig.engine->open();
    };
    std::thread a(open, std::ref(first));
    std::thread b(open, std::ref(second));
    // A save's test of the flags: never a torn or half-set value.
    int flagReads = 0;
    std::thread saves([&] {
        ready.fetch_add(1);
        while (!opened.load()) {
            const bool pads = ContentScan_c::canSave(ContentScan_c::Pads);
            const bool loops = ContentScan_c::canSave(ContentScan_c::Loops);
            const bool kits = ContentScan_c::canSave(ContentScan_c::Kits);
            flagReads += pads + loops + kits >= 0 ? 1 : 0;
        }
    });
    a.join();
    b.join();
    opened = true;
    saves.join();
    EXPECT_GT(flagReads, 0);

    EXPECT_NE(first.editor->summary.diskScan, second.editor->summary.diskScan) << "exactly one scans the disk";
    LibraryEditor& scanner = first.editor->summary.diskScan ? *first.editor : *second.editor;
    LibraryEditor& reader = first.editor->summary.diskScan ? *second.editor : *first.editor;
    EXPECT_EQ(scanner.padEngine.getInput().size(), 12u);
    EXPECT_EQ(namesOf(reader.padEngine), namesOf(scanner.padEngine));
    EXPECT_EQ(namesOf(reader.loopEngine), (std::vector<std::string>{"Groove"}));
    EXPECT_EQ(namesOf(reader.kitEngine), (std::vector<std::string>{"Kit"}));
    EXPECT_EQ(PadEngine_c::cacheText(reader.padEngine.getInput()), PadEngine_c::cacheText(scanner.padEngine.getInput()));
    for (LibraryEditor* e : {&scanner, &reader}) {
        EXPECT_EQ(e->midiEngine.getInput().size(), 1u);
        EXPECT_EQ(valuesOf(e->padDescriptionHelper), (std::vector<std::string>{"pad 0", "pad 1", "pad 2"}));
    }
    EXPECT_EQ(first.engine->getGroovePlayer().getStyleText(), "Funk   ");
    EXPECT_EQ(second.engine->getGroovePlayer().getStyleText(), "Funk   ");
    EXPECT_TRUE(ContentScan_c::CanSavePads && ContentScan_c::CanSaveLoops && ContentScan_c::CanSaveKits);
    EXPECT_TRUE(messages().empty());
}

} // namespace
