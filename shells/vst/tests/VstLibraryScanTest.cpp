// The library content scan through the VST 2 deliverable: the plug-in makes
// its editor with the engine, so its first instance in a host process
// lists the library folders at its open (no window shown) and writes the
// pad cache; a later instance in the same process reads the caches only.
#include "engine/VandrelGloIns_c.h"
#include "shells/vst/tests/KickProgram.h"
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(VstLibraryScan, TheFirstInstanceScansTheLibraryAtItsOpenALaterOneReadsTheCaches) {
    std::string padFolder;
    const auto writePad = [&](const char* name, const char* description) {
        vsttest::OpenedEngine made;
        ASSERT_NE(made.engine(), nullptr);
        Vandrel_c& e = *made.engine();
        padFolder = e.getPadFolder().c_str();
        e.getInsSet().setParaVal(0, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        e.getInsSet().setParaString(0, VandrelGloIns_c::pDescription, description);
        ASSERT_TRUE(e.exportPad(0, e.getPadFolder() / Tool::Disk::Path_c(name), false, false, false));
    };
    writePad("Kick.QD_V_Pad", "Deep Kick");
    ASSERT_FALSE(padFolder.empty());
    const std::string cache = padFolder + "/Cache.q5cf";
    std::filesystem::remove(cache);

    qdvhost::HostSetup setup;
    qdvhost::PluginHost first(setup);
    std::string error;
    ASSERT_TRUE(first.load(QDV_VST_PLUGIN, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(cache)) << "made before the open";
    first.open();
    const std::string written = fileBytes(cache);
    EXPECT_NE(written.find("Kick.QD_V_Pad"), std::string::npos) << written;
    EXPECT_NE(written.find("Deep Kick"), std::string::npos) << written;

    // A file added later is no news to a later instance of the process.
    writePad("Snare.QD_V_Pad", "Tight Snare");
    qdvhost::PluginHost later(setup);
    ASSERT_TRUE(later.load(QDV_VST_PLUGIN, &error)) << error;
    later.open();
    EXPECT_EQ(fileBytes(cache), written);
    later.close();
    first.close();
}

} // namespace
