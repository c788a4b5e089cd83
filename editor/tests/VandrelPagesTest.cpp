// The product editor's pages as pictures: every page of both main frames
// (edit mode: the three pad pages, the six loop pages, setup; send mode:
// the kit's and the six loops' send pages; the first pad page again with
// the Diro Raver, the sampler's layer table and its waveform page) drawn
// headless for a fresh user with the factory kit and held against their
// stored references (PageReference.h).
#include "editor/tests/PageReference.h"
#include "editor/tests/ProductEditorRig.h"
#include "engine/tests/SampleFolderList.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;

constexpr int EditMode = 4500;

// The edited pad's generator ("Gen 0 Type"): the sampler, the Diro Raver.
constexpr int GeneratorType = 5230, Sampler = 0, DiroRaver = 12;
// Pages of the edited pad's sampler: its layer table, or its waveform page
// with a sine on layer 0.
enum SamplerPage { Table, Waveform };

struct Page {
    const char* name;
    int mode;  // 0 "Edit", 1 "SndFx"
    int page;  // "Edit Page"
    int generator = -1;  // -1: the kit's
    SamplerPage sampler = Table;
};
constexpr Page Pages[] = {
    {"edit-pads0", 0, 0}, {"edit-pads1", 0, 1}, {"edit-pads2", 0, 2}, {"edit-loop0", 0, 3}, {"edit-loop1", 0, 4},
    {"edit-loop2", 0, 5}, {"edit-loop3", 0, 6}, {"edit-loop4", 0, 7}, {"edit-loop5", 0, 8}, {"edit-setup", 0, 9},
    {"send-kit", 1, 0},   {"send-loop0", 1, 3}, {"send-loop1", 1, 4}, {"send-loop2", 1, 5}, {"send-loop3", 1, 6},
    {"send-loop4", 1, 7}, {"send-loop5", 1, 8},
    {"edit-pads0-raver", 0, 0, DiroRaver}, {"edit-pads0-sampler", 0, 0, Sampler},
    {"edit-pads0-waveform", 0, 0, Sampler, Waveform},
};

// The user's sample folders while the pages are drawn, so the setup page's
// folder list reads the same on every machine. The Ardour test
// (tools/tests/host_editor_qdv.sh) gives its fresh user the same list.
const std::vector<UserSamplePath_c> PageFolders = {{Tool::Disk::Path_c("/Samples/Drums/Kicks"), "Kicks"},
                                                   {Tool::Disk::Path_c("/Samples/Drums/Snares"), "Snares"},
                                                   {Tool::Disk::Path_c("/Samples/Drums/Hats"), "Hats"},
                                                   {Tool::Disk::Path_c("/Samples/Loops"), "Loops"}};

// A sine of 20000 frames on the edited pad's first layer, shown on the
// waveform page as its row's button shows it.
void showSine(ProductEditorRig& rig, const qdvtest::TempDir& dir) {
    const std::string path = dir.file("sine.wav");
    sampletest::writeWav(path, 20000, 1, 44100, sampletest::sine100);
    const int pad = rig.engine().getEditIns();
    rig.engine().getSampleMemory().setParaPath(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::Filename),
                                               Tool::Disk::Path_c(path));
    constexpr int ShowLayer = 52;
    rig.engine().processGUICmd(ShowLayer, -1, 0, nullptr);
    for (int k = 0; k < 3; ++k)
        rig.idle();
}

TEST(ProductEditorPages, EveryPageMatchesItsReference) {
    ProductEditorRig rig;
    qdvtest::TempDir samples;
    ASSERT_TRUE(rig.open());
    enginetest::setSampleFolders(rig.engine(), PageFolders);
    rig.idle();
    for (const Page& page : Pages) {
        SCOPED_TRACE(page.name);
        rig.set(EditMode, page.mode);
        rig.set(VandrelId::EditPage, page.page);
        if (page.generator >= 0)
            rig.set(GeneratorType, page.generator);
        if (page.sampler == Waveform)
            showSine(rig, samples);
        expectPageMatchesReference(*rig.editor->getFrame(), page.name);
    }
    rig.close();
}

} // namespace
} // namespace editortest
