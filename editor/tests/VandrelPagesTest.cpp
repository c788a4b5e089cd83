// The product editor's pages as pictures: every page of both main frames
// (edit mode: the three pad pages, the six loop pages, setup; send mode:
// the kit's and the six loops' send pages; the first pad page again with
// the Diro Raver, the sampler's layer table and its waveform page) drawn
// headless for a fresh user with the factory kit, written into the build's
// editor/pages/ folder and held against the stored references in editor/tests/pages/ (at most 0.5%
// of the pixels off by more than 8 levels, none by more than 64). A page
// that does not match leaves NAME-diff.png beside its picture. With
// QDV_RENEW_PAGE_REFERENCES=1 in the environment the pictures drawn become
// the references.
#include "editor/tests/ProductEditorRig.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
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

bool writePixels(std::vector<uint32_t> pixels, int width, int height, const std::string& path, std::string& why) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    const bool written = writeSurfacePng(surface, path, why);
    cairo_surface_destroy(surface);
    return written;
}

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
    const std::string pictures = QDV_PAGE_PICTURES, references = QDV_PAGE_REFERENCES;
    const char* renew = std::getenv("QDV_RENEW_PAGE_REFERENCES");
    const bool renewing = renew && *renew && std::string(renew) != "0";
    std::filesystem::create_directories(pictures);
    if (renewing)
        std::filesystem::create_directories(references);

    ProductEditorRig rig;
    qdvtest::TempDir samples;
    ASSERT_TRUE(rig.open());
    rig.engine().setSamplePaths(PageFolders);
    rig.idle();
    for (const Page& page : Pages) {
        SCOPED_TRACE(page.name);
        rig.set(EditMode, page.mode);
        rig.set(VandrelId::EditPage, page.page);
        if (page.generator >= 0)
            rig.set(GeneratorType, page.generator);
        if (page.sampler == Waveform)
            showSine(rig, samples);
        cairo_surface_t* surface = renderFrame(*rig.editor->getFrame());
        ASSERT_NE(surface, nullptr);
        const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        std::string why;
        const std::string drawn = pictures + "/" + page.name + ".png";
        const std::string reference = references + "/" + page.name + ".png";
        EXPECT_TRUE(writeSurfacePng(surface, drawn, why)) << why;
        if (renewing) {
            EXPECT_TRUE(writeSurfacePng(surface, reference, why)) << why;
        }
        const std::vector<uint32_t> seen = surfacePixels(surface);
        cairo_surface_destroy(surface);
        if (renewing)
            continue;

        CBitmap::Image_t stored;
        ASSERT_TRUE(loadPngFile(reference, stored, why))
            << why << "; QDV_RENEW_PAGE_REFERENCES=1 writes the references from the pictures drawn";
        const qdvtest::PictureDifference difference =
            qdvtest::comparePictures(seen.data(), width, height, stored.pixels.data(), stored.width, stored.height);
        if (difference.matches())
            continue;
        const std::string marks = pictures + "/" + page.name + "-diff.png";
        if (difference.sameSize) {
            writePixels(difference.marks, width, height, marks, why);
        }
        ADD_FAILURE() << page.name << ": " << difference.describe() << "; drawn " << drawn << ", reference "
                      << reference << (difference.sameSize ? ", differences " + marks : std::string());
    }
    rig.close();
}

} // namespace
} // namespace editortest
