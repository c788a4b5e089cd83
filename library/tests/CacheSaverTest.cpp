// The cache saver: a library closed with dlclose writes the list of its last
// pad engine to the cache it read, and an empty list leaves the old file.
#include "library/SearchEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Run = void (*)(const char* cache, const char* const* names, int count, int keepRead);

// The module loaded, run once and closed again; false when it did not go.
bool runAndClose(const std::string& cache, const std::vector<const char*>& names, bool keepRead) {
    void* module = ::dlopen(QDV_SAVER_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ADD_FAILURE() << ::dlerror();
        return false;
    }
    const auto run = reinterpret_cast<Run>(::dlsym(module, "qdvSaverRun"));
    if (run == nullptr) {
        ADD_FAILURE() << "no entry";
        return false;
    }
    run(cache.c_str(), names.data(), static_cast<int>(names.size()), keepRead ? 1 : 0);
    ::dlclose(module);
    return ::dlopen(QDV_SAVER_MODULE, RTLD_NOW | RTLD_NOLOAD) == nullptr;
}

std::string lines(const std::vector<const char*>& names) {
    std::string text;
    for (const char* n : names) {
        Tool::Search::LibrarianPadItem_c pad;
        pad.name = n;
        pad.path = Kel::String_c(n) + ".QD_V_Pad";
        pad.rating = 5;
        text += pad.dumpToString() + "\n";
    }
    return text;
}

TEST(CacheSaver, AClosedLibraryWritesItsLastListToTheCacheItRead) {
    qdvtest::TempDir dir;
    const std::string cache = dir.file(Tool::Search::Cache::FileName);
    ASSERT_TRUE(runAndClose(cache, {"Kick", "Snare"}, false)) << "the library must really unload";
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Kick", "Snare"})) << "a missing cache is created";

    ASSERT_TRUE(runAndClose(cache, {"Hat"}, true));
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Kick", "Snare", "Hat"}));
}

TEST(CacheSaver, AnEmptyListAtUnloadKeepsTheOldFile) {
    qdvtest::TempDir dir;
    const std::string cache = dir.file(Tool::Search::Cache::FileName);
    dir.write(Tool::Search::Cache::FileName, lines({"Old"}));
    struct stat before {};
    ::stat(cache.c_str(), &before);
    ASSERT_TRUE(runAndClose(cache, {}, false));
    struct stat after {};
    ::stat(cache.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), lines({"Old"}));
}

// QDV-VST.so and QDV-VST32.so in one process: two libraries of the pad
// library (the module and a copy of it), each with its own saver, read the
// cache; the first saves a pad over another and a new one and is closed;
// the second, which never saw those saves, is closed last: the file keeps
// them, and keeps what the second saved in turn.
TEST(CacheSaver, TwoLibrariesClosedEachKeepTheOthersSaves) {
    qdvtest::TempDir dir;
    const std::string cache = dir.file(Tool::Search::Cache::FileName);
    dir.write(Tool::Search::Cache::FileName, lines({"Kick", "Snare"}));
    const std::string copy = dir.file("second.so");
    std::filesystem::copy_file(QDV_SAVER_MODULE, copy);
    using Open = void (*)(const char*);
    using Save = void (*)(const char*, int);
    using Close = void (*)();
    struct Library {
        void* module = nullptr;
        Open open = nullptr;
        Save save = nullptr;
        Close close = nullptr;
    };
    std::vector<Library> libraries;
    for (const std::string& file : {std::string(QDV_SAVER_MODULE), copy}) {
        Library l;
        l.module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(l.module, nullptr) << ::dlerror();
        l.open = reinterpret_cast<Open>(::dlsym(l.module, "qdvSaverOpen"));
        l.save = reinterpret_cast<Save>(::dlsym(l.module, "qdvSaverSave"));
        l.close = reinterpret_cast<Close>(::dlsym(l.module, "qdvSaverClose"));
        ASSERT_TRUE(l.open && l.save && l.close);
        l.open(cache.c_str());
        libraries.push_back(l);
    }
    libraries[0].save("Kick", 2);
    libraries[0].save("Clap", 5);
    libraries[0].close();
    ::dlclose(libraries[0].module);
    libraries[1].save("Hat", 5);
    libraries[1].close();
    ::dlclose(libraries[1].module);

    std::string expected;
    for (const auto& [name, rating] : std::vector<std::pair<const char*, int>>{{"Kick", 2}, {"Snare", 5}, {"Clap", 5},
                                                                              {"Hat", 5}}) {
        Tool::Search::LibrarianPadItem_c pad;
        pad.name = name;
        pad.path = Kel::String_c(name) + ".QD_V_Pad";
        pad.rating = rating;
        expected += pad.dumpToString() + "\n";
    }
    EXPECT_EQ(dir.read(Tool::Search::Cache::FileName), expected);
}

} // namespace
