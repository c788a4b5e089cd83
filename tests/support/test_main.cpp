// Test main shared by every test binary: each run gets its own preferences,
// data and temporary folders, so tests never read or change the user's own
// settings, and runs in parallel never meet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qdvrun-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 2;
    const std::string root = pattern;
    for (const char* sub : {"/config", "/data", "/tmp"})
        std::filesystem::create_directories(root + sub);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("HOME", root.c_str(), 1);

    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
