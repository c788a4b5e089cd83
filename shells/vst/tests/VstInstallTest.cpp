// The install step as users and packagers run it: `cmake --install` of the
// vst component puts both plug-ins and their bitmap folder into ~/.vst of
// whoever installs, below
// DESTDIR for a staged install and nowhere else, and stops with a reason
// when there is no home folder to install into.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

const std::string kCmake = QDV_CMAKE_COMMAND;
const std::string kBuild = QDV_BUILD_FOLDER;

// Replaces every {dir} in text.
std::string expand(std::string text, const std::string& dir) {
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

// Every regular file below folder.
std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(entry.path().string());
    return files;
}

struct InstallCase {
    const char* what;
    const char* environment;  // for env(1); {dir}: a fresh folder
    bool succeeds;
    const char* folder;       // that receives both plug-ins and the bitmaps, and nothing else does
    const char* message;      // in the output of a failed install
};

TEST(VstInstall, BothPlugInsLandInTheInstallingUsersFolderBelowAnyDestdir) {
    // The bitmap folder as the build writes it beside the plug-ins.
    const std::string builtResources = kBuild + "/shells/vst/QDV-resources";
    std::set<std::string> bitmaps;
    for (const std::string& file : filesBelow(builtResources))
        bitmaps.insert(file.substr(builtResources.size()));
    ASSERT_FALSE(bitmaps.empty());
    const InstallCase cases[] = {
        {"without DESTDIR", "HOME={dir}/home", true, "{dir}/home/.vst", nullptr},
        {"staged with DESTDIR", "DESTDIR={dir}/stage HOME={dir}/home", true, "{dir}/stage{dir}/home/.vst", nullptr},
        {"DESTDIR ending in a slash", "DESTDIR={dir}/stage/ HOME={dir}/home", true, "{dir}/stage{dir}/home/.vst",
         nullptr},
        {"DESTDIR without a home", "-u HOME DESTDIR={dir}/stage", false, nullptr, "HOME does not name a folder"},
        {"an empty home", "HOME=", false, nullptr, "-DQDV_VST_INSTALL_DIR"},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.what);
        qdvtest::TempDir dir, log;
        const std::string command = "env " + expand(c.environment, dir.path()) + " '" + kCmake + "' --install '" +
                                    kBuild + "' --component vst >'" + log.file("out.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = log.read("out.txt");
        ASSERT_TRUE(WIFEXITED(status)) << output;
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.succeeds) << output;
        std::set<std::string> expected;
        if (c.folder != nullptr) {
            const std::string folder = expand(c.folder, dir.path());
            for (const char* file : {"QDV-VST.so", "QDV-VST32.so"})
                expected.insert(folder + "/" + file);
            for (const std::string& bitmap : bitmaps)
                expected.insert(folder + "/QDV-resources" + bitmap);
        }
        EXPECT_EQ(filesBelow(dir.path()), expected) << output;
        if (c.message != nullptr) {
            EXPECT_NE(output.find(c.message), std::string::npos) << output;
        }
    }
}

} // namespace
