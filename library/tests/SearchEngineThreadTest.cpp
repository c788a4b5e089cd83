// The search engines of one kind on several threads, as plug-in instances
// whose editors run on threads of their own: saves, searches and a
// destruction at the same time through the shared journal and saver.
#include "library/tests/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace Tool::Search;
using namespace librarytest;

namespace {

class ThreadPadCriteria : public LibrarianPadCriteria_c {};
using Engine = Engine_c<LibrarianPadItem_c, ThreadPadCriteria>;


// Name to rating; a name seen twice fails the test.
template <class List>
std::map<std::string, int> contents(const List& items) {
    std::map<std::string, int> out;
    for (const auto& item : items)
        EXPECT_TRUE(out.emplace(item->name, item->rating).second) << item->name << " twice";
    return out;
}

TEST(SearchEngineThreads, TwoEnginesSaveAndSearchWhileAThirdDies) {
    constexpr int Saves = 150;
    auto a = std::make_unique<Engine>(51);
    auto b = std::make_unique<Engine>(51);
    auto c = std::make_unique<Engine>(1);
    // Each saves new pads and, every third one, saves it over again.
    const auto work = [](Engine& engine, const std::string& prefix) {
        for (int i = 0; i < Saves; ++i) {
            const std::string name = prefix + std::to_string(i);
            engine.addInputItem(pad(name, 1), false);
            if (i % 3 == 0)
                saveOver(engine, name, 2);
            engine.performSearch(static_cast<unsigned>(i % 51));
        }
    };
    std::thread ta(work, std::ref(*a), "a");
    std::thread tb(work, std::ref(*b), "b");
    std::thread tc([&] {
        c->addInputItem(pad("c", 3), false);
        c->performSearch(0);
        c.reset();
    });
    ta.join();
    tb.join();
    tc.join();

    std::map<std::string, int> expected{{"c", 3}};
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < Saves; ++i)
            expected[prefix + std::to_string(i)] = i % 3 == 0 ? 2 : 1;
    EXPECT_EQ(contents(a->performSearch(0)), expected);
    EXPECT_EQ(contents(b->performSearch(50)), expected);
    {
        LockGuard_c guard(Engine::CacheSaver.lock);
        contents(Engine::CacheSaver.items);  // what the third had taken in, each once
    }
    b.reset();
    a.reset();
    EXPECT_EQ(contents(Engine::CacheSaver.items), expected) << "the last engine destroyed left its list";
}

} // namespace
