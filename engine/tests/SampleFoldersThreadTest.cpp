// Plug-in instances made and destroyed on four threads at once share one
// sample folder list: every instance sees the same list, and the file
// holds it whole afterwards.
#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

TEST(SampleFolderThreads, InstancesOnFourThreadsShareOneList) {
    Vandrel_c::forgetProcessSampleFolders();
    std::string config;
    {
        auto probe = std::make_unique<Vandrel_c>(&plugintest::quietHost, VandrelLayoutVST);
        config = probe->getSamplesConfigPath().c_str();
    }
    Vandrel_c::forgetProcessSampleFolders();
    std::filesystem::remove(config);

    constexpr int Threads = 4, Rounds = 2;
    std::vector<size_t> seen(Threads * Rounds, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < Rounds; ++r) {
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
    EXPECT_EQ(lines.front().substr(lines.front().find('|')), "|Others");
    EXPECT_EQ(lines.back().substr(lines.back().find('|')), "|Loops");
    Vandrel_c::forgetProcessSampleFolders();
}
