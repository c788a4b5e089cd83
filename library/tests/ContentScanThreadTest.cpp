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

// An engine that, at the first pad it loads for a scan (the save flags are
// set by then), waits until the reader has read the flags. The handshake
// is relaxed: it orders nothing between the threads, so a flag that were
// no atomic would be seen racing.
class HandshakeEngine : public Vandrel_c {
public:
    explicit HandshakeEngine(std::atomic<int>& stage) : Vandrel_c(&plugintest::quietHost), stage(stage) {}
    int importPatch(int instrument, const Tool::Disk::Path_c& path) override {
        if (stage.load(std::memory_order_relaxed) == 0) {
            stage.store(1, std::memory_order_relaxed);
            while (stage.load(std::memory_order_relaxed) != 2) {
            }
        }
        return Vandrel_c::importPatch(instrument, path);
    }

private:
    std::atomic<int>& stage;
};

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

    std::atomic<int> stage{0};
    ScanRig first(false, true, std::make_unique<HandshakeEngine>(stage));
    ScanRig second(false, true, std::make_unique<HandshakeEngine>(stage));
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
    // The saves' reads of the flags, from the moment the scan has set them
    // (the engine waits for the first look): each, once seen up, stays up.
    int flagReads = 0;
    bool fellBack = false;
    std::thread saves([&] {
        ready.fetch_add(1);
        while (stage.load(std::memory_order_relaxed) != 1 && !opened.load()) {
        }
        bool seen[ContentScan_c::Kinds] = {false, false, false};
        do {
            for (int k = 0; k < ContentScan_c::Kinds; ++k) {
                const bool up = ContentScan_c::canSave(static_cast<ContentScan_c::Kind_t>(k));
                fellBack = fellBack || (seen[k] && !up);
                seen[k] = seen[k] || up;
            }
            ++flagReads;
            stage.store(2, std::memory_order_relaxed);
        } while (!opened.load());
    });
    a.join();
    b.join();
    opened = true;
    saves.join();
    EXPECT_GT(flagReads, 0);
    EXPECT_FALSE(fellBack);
    EXPECT_EQ(stage.load(), 2) << "the reader looked while the scan ran";

    EXPECT_NE(first.editor->lastScan.diskScan, second.editor->lastScan.diskScan) << "exactly one scans the disk";
    LibraryEditor& scanner = first.editor->lastScan.diskScan ? *first.editor : *second.editor;
    LibraryEditor& reader = first.editor->lastScan.diskScan ? *second.editor : *first.editor;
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
