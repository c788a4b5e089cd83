#pragma once
// The product editor's pages held against stored pictures: the window drawn
// headless into the build's editor/pages/ folder (QDV_PAGE_PICTURES, a CI
// artefact) and compared with the reference of the same name in
// editor/tests/pages/ (QDV_PAGE_REFERENCES) as tests/support/PictureCompare.h
// compares (at most 0.5% of the pixels off by more than 8 levels, none by
// more than 64). A page that does not match leaves NAME-diff.png beside its
// picture. With QDV_RENEW_PAGE_REFERENCES=1 in the environment (exactly "1",
// and not where CI is set: tests/support/ReferenceRenewal.h) the pictures
// drawn become the references.
//
//     expectPageMatchesReference(*rig.editor->getFrame(), "edit-pads0");
//     expectPageMatchesReferenceIn(frame, "page", picturesFolder, referencesFolder);

#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/ReferenceRenewal.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace editortest {

// The switch that makes the pictures drawn the references.
inline constexpr const char* RenewPageVariable = "QDV_RENEW_PAGE_REFERENCES";

// Pixels of the given size written as a PNG file.
inline bool writePixelsPng(std::vector<uint32_t> pixels, int width, int height, const std::string& path,
                           std::string& why) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    const bool written = VSTGUI::writeSurfacePng(surface, path, why);
    cairo_surface_destroy(surface);
    return written;
}

// The window drawn as page `name` into the folder `pictures` and held
// against its reference in `references` (or made the reference when
// renewing); every mismatch or missing file is a test failure that names
// the pictures.
inline void expectPageMatchesReferenceIn(VSTGUI::CFrame& window, const std::string& name,
                                         const std::string& pictures, const std::string& references) {
    const qdvtest::Renewal renewal = qdvtest::renewalAsked(RenewPageVariable);
    const bool renewing = renewal.renews();
    // A refused renewal fails, and the picture is still held against the
    // reference it would have replaced.
    if (renewal.refused())
        ADD_FAILURE() << name << ": " << renewal.refusal();
    std::filesystem::create_directories(pictures);
    if (renewing)
        std::filesystem::create_directories(references);

    cairo_surface_t* surface = VSTGUI::renderFrame(window);
    if (surface == nullptr) {
        ADD_FAILURE() << name << ": nothing drawn";
        return;
    }
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const std::string drawn = pictures + "/" + name + ".png";
    const std::string reference = references + "/" + name + ".png";
    std::string why;
    EXPECT_TRUE(VSTGUI::writeSurfacePng(surface, drawn, why)) << why;
    if (renewing) {
        EXPECT_TRUE(VSTGUI::writeSurfacePng(surface, reference, why)) << why;
    }
    const std::vector<uint32_t> seen = VSTGUI::surfacePixels(surface);
    cairo_surface_destroy(surface);
    if (renewing)
        return;

    VSTGUI::CBitmap::Image_t stored;
    if (!VSTGUI::loadPngFile(reference, stored, why)) {
        ADD_FAILURE() << name << ": the reference " << reference << " cannot be read (" << why
                      << "); QDV_RENEW_PAGE_REFERENCES=1 writes the references from the pictures drawn"
                      << renewal.ignoredNote();
        return;
    }
    const qdvtest::PictureDifference difference =
        qdvtest::comparePictures(seen.data(), width, height, stored.pixels.data(), stored.width, stored.height);
    if (difference.matches())
        return;
    const std::string marks = pictures + "/" + name + "-diff.png";
    if (difference.sameSize)
        writePixelsPng(difference.marks, width, height, marks, why);
    ADD_FAILURE() << name << ": " << difference.describe() << "; drawn " << drawn << ", reference " << reference
                  << (difference.sameSize ? ", differences " + marks : std::string()) << renewal.ignoredNote();
}

#if defined(QDV_PAGE_PICTURES) && defined(QDV_PAGE_REFERENCES)
// The window drawn as page `name` beside the build's other pages and held
// against the reference of that name kept with the sources.
inline void expectPageMatchesReference(VSTGUI::CFrame& window, const std::string& name) {
    expectPageMatchesReferenceIn(window, name, QDV_PAGE_PICTURES, QDV_PAGE_REFERENCES);
}
#endif

} // namespace editortest
