// The lookup of the bitmap folder: beside the library file that holds the
// lookup (found with dladdr, through a symbolic link to the real file), or
// the folder QDV_RESOURCES names.

#include "resources/ResourceFolder.h"
#include "tests/support/TempDir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qdvres {
namespace {

std::string realFolder(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : path;
}

// Loads a copy of the probe module from the given path and asks it.
std::string askProbe(const std::string& path) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        ADD_FAILURE() << ::dlerror();
        return {};
    }
    using Probe = const char* (*)();
    auto probe = reinterpret_cast<Probe>(::dlsym(module, "qdvProbeResourceFolder"));
    std::string answer = probe ? probe() : "";
    EXPECT_NE(probe, nullptr);
    ::dlclose(module);
    return answer;
}

class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(ResourceFolderVariable);
        ::mkdir(dir.file("plugins").c_str(), 0755);
        std::filesystem::copy_file(QDV_RESOURCE_PROBE, dir.file("plugins/probe.so"));
    }
    void TearDown() override { ::unsetenv(ResourceFolderVariable); }

    qdvtest::TempDir dir;
};

TEST_F(ResourceFolder, LiesBesideTheLibraryFile) {
    EXPECT_EQ(askProbe(dir.file("plugins/probe.so")), realFolder(dir.file("plugins")) + "/QDV-resources");
}

TEST_F(ResourceFolder, FollowsALinkToTheLibrarysRealFile) {
    ::mkdir(dir.file("vst").c_str(), 0755);
    ASSERT_EQ(::symlink(dir.file("plugins/probe.so").c_str(), dir.file("vst/linked.so").c_str()), 0);
    EXPECT_EQ(askProbe(dir.file("vst/linked.so")), realFolder(dir.file("plugins")) + "/QDV-resources");
}

TEST_F(ResourceFolder, TheVariableNamesAnotherFolderUnlessEmpty) {
    ::setenv(ResourceFolderVariable, "/opt/art/QDV", 1);
    EXPECT_EQ(askProbe(dir.file("plugins/probe.so")), "/opt/art/QDV");
    ::setenv(ResourceFolderVariable, "", 1);
    EXPECT_EQ(askProbe(dir.file("plugins/probe.so")), realFolder(dir.file("plugins")) + "/QDV-resources");
}

TEST(BitmapNames, AreTheResourceIdInFiveDigits) {
    EXPECT_EQ(bitmapFileName(1), "bmp00001.png");
    EXPECT_EQ(bitmapFileName(128), "bmp00128.png");
    EXPECT_EQ(bitmapFileName(600), "bmp00600.png");
    EXPECT_EQ(bitmapPath("/a/QDV-resources", 41), "/a/QDV-resources/bmp00041.png");
}

} // namespace
} // namespace qdvres
