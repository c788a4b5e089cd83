#pragma once
// What the scan tests share: an editor with the library members of the
// product editor (LibraryEditor.h); a fixture
// whose engines use a fresh library folder and a scripted responder, with
// the process as freshly loaded; an engine that writes pad, loop and kit
// files of our own into the library; a picture of a folder tree.

#include "base/Preferences_c.h"
#include "base/ScriptedResponder_c.h"
#include "engine/KitGlo_c.h"
#include "engine/VandrelGloIns_c.h"
#include "library/tests/LibraryEditor.h"
#include "samples/WaveSlicer_c.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace scantest {

using namespace Tool::Search;
using Path = Tool::Disk::Path_c;
namespace fs = std::filesystem;

// The values a test gives a library file; unset ones keep the defaults.
struct Values {
    std::string description;
    std::string user1;
    int rating = -1;
    int type = -1;
};
inline Values described(const std::string& description, int rating = -1) {
    Values v;
    v.description = description;
    v.rating = rating;
    return v;
}
inline Values withUser1(const std::string& user1) {
    Values v;
    v.user1 = user1;
    return v;
}

// Writes pad, loop and kit files into the library with an engine of its
// own (no editor, so no scan).
class Maker {
public:
    Maker() : rig(true, false) {
        rig.engine->setSampleRate(44100.0f);
        rig.engine->setBlockSize(256);
        rig.engine->resume();
    }
    Vandrel_c& engine() { return *rig.engine; }

    // "name.QD_V_Pad" (or the file name as given when it holds a ".").
    std::string pad(const std::string& name, const Values& v = {}) {
        Vandrel_c& e = engine();
        using P = VandrelGloIns_c;
        // A drum model: a pad that plays nothing holds no program to write.
        e.getInsSet().setParaVal(0, P::pGen0Type, P::GenSnare2);
        e.postprocessParaChange(0, &e.getInsSet(), P::pGen0Type);
        e.getInsSet().setParaString(0, P::pDescription, v.description);
        e.getInsSet().setParaString(0, P::pUser1, v.user1);
        if (v.rating >= 0)
            e.getInsSet().setParaVal(0, P::pRating, v.rating);
        if (v.type >= 0)
            e.getInsSet().setParaVal(0, P::pType, v.type);
        const Path file = e.getPadFolder() / Path(fileName(name, "QD_V_Pad"));
        EXPECT_TRUE(e.exportPad(0, file, false, false, false)) << file;
        return file;
    }
    std::string loop(const std::string& name, const Values& v = {}, int tempoHundredths = 12000) {
        Vandrel_c& e = engine();
        using S = WaveSlicer_c;
        WaveSlicer_c& slicer = e.getSlicer(1);
        slicer.setParaString(0, S::pLoopDescription, v.description);
        slicer.setParaString(0, S::pUser1, v.user1);
        slicer.setParaVal(0, S::pTempo, tempoHundredths);
        if (v.rating >= 0)
            slicer.setParaVal(0, S::pRating, v.rating);
        const Path file = e.getLoopFolder() / Path(fileName(name, "QD_V_Loop"));
        EXPECT_TRUE(e.exportLoop(1, file, false, false)) << file;
        return file;
    }
    std::string kit(const std::string& name, const Values& v = {}, const std::string& style = "") {
        Vandrel_c& e = engine();
        using K = KitGlo_c;
        e.getKitSet().setParaString(0, K::pStyle, style);
        e.getKitSet().setParaString(0, K::pUser1, v.user1);
        if (v.rating >= 0)
            e.getKitSet().setParaVal(0, K::pRating, v.rating);
        const Path file = e.getKitFolder() / Path(fileName(name, "QD_V_Kit"));
        EXPECT_TRUE(e.exportKit(file, false, false)) << file;
        return file;
    }

private:
    static std::string fileName(const std::string& name, const char* extension) {
        return name.find('.') == std::string::npos ? name + "." + extension : name;
    }
    ScanRig rig;
};

// Every test starts with a fresh library folder and the process as freshly
// loaded; every message box is answered and recorded.
class ScanFixture : public testing::Test {
protected:
    ScanFixture() {
        Preferences_c::shared().setText("QDVData", dir.path());
        ContentScan_c::resetProcessStateForTests();
        MidiScan_c::resetProcessStateForTests();
    }
    ~ScanFixture() override { Preferences_c::shared().remove("QDVData"); }

    std::string main() const { return dir.path() + "/QD V Groove Harvest"; }
    std::string pads() const { return main() + "/QD V Pads"; }
    std::string loops() const { return main() + "/QD V Loops"; }
    std::string kits() const { return main() + "/QD V Kits"; }
    std::string midi() const { return main() + "/QD V MIDI"; }

    // Every box shown, but the engine's notices of a missing REX library
    // (its first instance in the process tells them) and of the factory
    // kit, which no test program has beside it (told when the first
    // instance of a library without kits finds no kit to start with).
    std::vector<MessageBox_t> messages() const {
        std::vector<MessageBox_t> out;
        for (const MessageBox_t& box : responder.messages())
            if ((box.heading + box.text).find("REX") == std::string::npos &&
                box.heading.find("QDV factory kit") == std::string::npos)
                out.push_back(box);
        return out;
    }

    qdvtest::TempDir dir;
    ScriptedResponder_c responder;
    ScopedResponder_c useResponder{responder};
};

// The names of a library's records, in input order.
template <class Library>
std::vector<std::string> namesOf(const Library& library) {
    std::vector<std::string> out;
    for (const auto& item : library.getInput())
        out.push_back(item->name);
    return out;
}

// A helper's values, in menu order.
inline std::vector<std::string> valuesOf(const SearchHelperListener& helper) {
    return std::vector<std::string>(helper.getValues().begin(), helper.getValues().end());
}

// The lines of a text file.
inline std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a folder tree holds: each entry's path below the root, with its kind
// and, for a regular file, its bytes; a link by its target.
inline std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string key = fs::relative(p, root, ec).string();
        struct stat info {};
        if (::lstat(p.c_str(), &info) != 0) {
            tree[key] = "?";
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            tree[key] = "link " + fs::read_symlink(p, ec).string();
        } else if (S_ISREG(info.st_mode)) {
            // Large files (sparse in the tests) by size only.
            if (info.st_size > (1 << 20)) {
                tree[key] = "file of " + std::to_string(info.st_size);
            } else {
                std::ifstream in(p, std::ios::binary);
                tree[key] = "file " + std::string(std::istreambuf_iterator<char>(in), {});
            }
        } else {
            tree[key] = "kind " + std::to_string(info.st_mode & S_IFMT) + " mode " + std::to_string(info.st_mode & 07777);
        }
    }
    return tree;
}

} // namespace scantest
