// Plug-in instances made and destroyed on four threads at once share one
// sample folder list: every instance sees the same list, and the file
// holds it whole afterwards. Instances on four threads adding folders at
// once: the file holds every folder of each.
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

TEST(SampleFolderThreads, InstancesOnFourThreadsShareOneList) {
    // Called before the probe, after it and at the end, so each phase starts from the state this
    // call resets.
    Vandrel_c::forgetProcessSampleFolders();
    std::string config;
    {
        auto probe = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        // A throwaway instance serves only to learn the config path; it is destroyed when the
        // block closes, before the file is removed.
        config = probe->getSamplesConfigPath().c_str();
    }
    Vandrel_c::forgetProcessSampleFolders();
    // With the file gone, the 16 folders each instance must report below cannot come from an
    // existing file.
    std::filesystem::remove(config);

    constexpr int Threads = 4, Rounds = 2;
    // One slot per thread and round, at t * Rounds + r (thread 2, round 1 writes slot 5), so the
    // threads never write the same element.
    std::vector<size_t> seen(Threads * Rounds, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < Rounds; ++r) {
                // Each engine lives for one round only, so creation and destruction interleave
                // across the four threads.
                auto engine = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
                seen[static_cast<size_t>(t * Rounds + r)] = engine->getUserSampleFolders().size();
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t n : seen)
        EXPECT_EQ(n, 16u);

    std::ifstream in(config);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 16u);
    // Comparing from the first '|' ignores what precedes it on the line: the first line must end
    // in "|Others", the last in "|Loops".
    EXPECT_EQ(lines.front().substr(lines.front().find('|')), "|Others");
    EXPECT_EQ(lines.back().substr(lines.back().find('|')), "|Loops");
    Vandrel_c::forgetProcessSampleFolders();
}

TEST(SampleFolderThreads, InstancesOnFourThreadsAddingAtOnceLoseNothing) {
    Vandrel_c::forgetProcessSampleFolders();
    constexpr int Threads = 4, Adds = 10;
    std::vector<std::unique_ptr<Vandrel_c>> engines;
    for (int t = 0; t < Threads; ++t)
        engines.push_back(std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST));
    const std::string config = engines[0]->getSamplesConfigPath().c_str();
    // Folders present before the threads add any; the counts below are measured against it.
    const size_t before = engines[0]->getUserSampleFolders().size();
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Adds; ++i) {
                SampleFolderEdit_t edit;
                edit.kind = SampleFolderEdit_t::Add;
                // Names such as "t3-9" differ across all 40 adds, so no add can duplicate another.
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                edit.folder = UserSamplePath_c(Tool::Disk::Path_c("/s/" + name), name);
                // Each thread edits only its own instance, engines[t].
                engines[static_cast<size_t>(t)]->editUserSampleFolders(edit);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::ifstream in(config);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    // Four threads of ten adds each: the file must hold before + 40 lines.
    EXPECT_EQ(lines, before + Threads * Adds);
    for (auto& engine : engines) {
        // Even an instance that made only ten of the adds must report all before + 40 folders once
        // refreshed.
        engine->refreshUserSampleFolders();
        EXPECT_EQ(engine->getUserSampleFolders().size(), before + Threads * Adds);
    }
    engines.clear();
    std::filesystem::remove(config);
    Vandrel_c::forgetProcessSampleFolders();
}
