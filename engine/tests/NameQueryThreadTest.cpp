// Hosts ask for program and key names from threads of their own while the
// user-interface thread renames pads; and the loop page's controls are
// re-pointed while other threads resolve them; and key names are asked of
// sampler pads whose samples the user-interface thread loads, frees and
// moves while the host asks. Every name read is one that was written whole,
// and the key-name query reads no layer record that a load changes.

#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

using namespace enginetest;

namespace {

constexpr int Rounds = 400;

TEST(NameQueryThreads, NamesAreReadWholeWhilePadsAreRenamed) {
    RecordingEditor editor;
    EngineRig rig(VandrelLayoutVST, &editor);
    Vandrel_c& e = *rig.engine;
    // Pads 0..3 play a drum model on their triggers 35..38.
    for (int p = 0; p < 4; ++p)
        e.getInsSet().setParaVal(p, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
    const int kit = e.getSynGloIns().getParaVal(0, SynGloIns_c::pInsChIdx);
    const std::string shortName = "Kick";
    const std::string longName = "A Much Longer Kick Name That Hosts Cut Short";
    const std::set<std::string> programNames = {"Empty", shortName, longName.substr(0, kVstMaxProgNameLen - 1)};
    const std::set<std::string> keyNames = {"Empty", shortName, longName};

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread host([&] {
        char text[kVstMaxProgNameLen];
        MidiKeyName record{};
        while (!done.load()) {
            for (int p = 0; p < 4; ++p) {
                if (!e.getProgramNameIndexed(0, p, text) || programNames.count(text) == 0)
                    torn.fetch_add(1);
                record.thisKeyNumber = 35 + p;
                if (!e.getMidiKeyName(kit, &record) || keyNames.count(record.keyName) == 0)
                    torn.fetch_add(1);
            }
        }
    });
    // The user-interface thread renames the pads, directly and through
    // their directory rows.
    for (int k = 0; k < Rounds; ++k) {
        const std::string& name = k % 2 == 0 ? longName : shortName;
        for (int p = 0; p < 4; ++p) {
            if (p % 2 == 0)
                e.setInsPrgName(p, name.c_str());
            else
                e.setParaString(VandrelId::PadName + p, name.c_str());
        }
    }
    done.store(true);
    host.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(NameQueryThreads, KeyNamesAreAskedWhileSamplesLoadUnloadAndMove) {
    qdvtest::TempDir dir;
    const std::string wav = dir.file("hit.wav");
    sampletest::writeWav(wav, 600, 1, 44100, sampletest::sine100);
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    WaveRAM2_c& memory = e.getSampleMemory();
    // Sampler pads 2..5, each named, with a sample on its own trigger
    // 37..40 (pad 3 loaded and freed below). A pad that is being moved
    // shows the default name of a program between its reset and the names
    // its new program brings.
    std::set<std::string> names = {"- - -", ""};
    for (int p = 2; p <= 5; ++p) {
        const std::string name = "Pad " + std::to_string(p);
        names.insert(name);
        e.setInsPrgName(p, name.c_str());
        memory.setSample(p, 0, Tool::Disk::Path_c(wav));
        memory.setAllZones(p, 35 + p, 35 + p);
    }
    const int kit = e.getSynGloIns().getParaVal(0, SynGloIns_c::pInsChIdx);

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> answered{0};
    std::atomic<int> sweeps{0};
    std::thread host([&] {
        MidiKeyName record{};
        while (!done.load()) {
            for (int key = 35; key <= 44; ++key) {
                record.thisKeyNumber = key;
                if (!e.getMidiKeyName(kit, &record) || names.count(record.keyName) == 0)
                    wrong.fetch_add(1);
                else if (std::string(record.keyName).rfind("Pad ", 0) == 0)
                    answered.fetch_add(1);
            }
            sweeps.fetch_add(1);
        }
    });
    // The host is asking before the first load, and the loads go on until
    // it has asked through the keys many times while they ran: pad 3's
    // sample is loaded and freed, pads 4 and 5 trade places (programs,
    // samples and triggers).
    while (sweeps.load() == 0)
        std::this_thread::yield();
    const int sweepsBefore = sweeps.load();
    for (int k = 0; k < Rounds / 20 || sweeps.load() < sweepsBefore + Rounds / 4; ++k) {
        memory.freeSample(3, 0);
        memory.setSample(3, 0, Tool::Disk::Path_c(wav));
        memory.setAllZones(3, 38, 38);
        e.exchangePads(4, 5, false);
    }
    EXPECT_GT(answered.load(), 0);
    done.store(true);
    host.join();
    EXPECT_EQ(wrong.load(), 0);
    // With the user-interface thread at rest, every pad answers its key
    // with its own name.
    MidiKeyName record{};
    char name[kVstMaxProgNameLen];
    for (int p = 2; p <= 5; ++p) {
        record.thisKeyNumber = e.getSynGloIns().getParaVal(p, SynGloIns_c::pTrigger);
        ASSERT_TRUE(e.getMidiKeyName(kit, &record));
        ASSERT_TRUE(e.getProgramNameIndexed(0, p, name));
        EXPECT_EQ(std::string(record.keyName), name) << "pad " << p;
    }
}

TEST(NameQueryThreads, RePointedControlsResolveToOneTargetOrTheOther) {
    EngineRig rig;
    Vandrel_c& e = *rig.engine;
    const int id = VandrelId::LoopRows;  // loop 0's "On/Off"
    EPAS_c* entry = e.getEPASTable().getEntry(id);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            Part_c* part = nullptr;
            int parameter = -1;
            int set = -1;
            bool known = false;
            if (e.getPartParaIdx(id, &part, &parameter, &set))
                for (int l = 0; l < Vandrel_c::Loops; ++l)
                    known = known || part == &e.getLoopPlayer(l);
            if (!known || parameter != MIDIPlayer_c::pOnOff)
                wrong.fetch_add(1);
        }
    });
    for (int k = 0; k < 50 * Rounds; ++k)
        entry->updatePartPtr(&e.getLoopPlayer(k % Vandrel_c::Loops));
    done.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
