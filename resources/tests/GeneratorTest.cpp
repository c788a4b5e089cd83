// The generator program as the build runs it: the same bytes on every run,
// the same as the folder beside the plug-ins, a message and an exit code
// for what it cannot do, and the contact sheet people look at.

#include "resources/BitmapTable.h"
#include "resources/ResourceFolder.h"
#include "resources/tests/Pictures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qdvres {
namespace {

struct ToolRun {
    int exitCode = -1;
    std::string err;
};

std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

ToolRun generator(const std::string& arguments, const qdvtest::TempDir& dir) {
    const std::string line = std::string("'") + QDV_BITMAP_TOOL + "' " + arguments + " 2>'" + dir.file("stderr.txt") + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.file("stderr.txt"))};
}

std::string fonts() { return std::string("--font '") + QDV_CAPTION_FONT + "' --bold-font '" + QDV_CAPTION_BOLD_FONT + "'"; }

TEST(Generator, TwoRunsWriteTheSameBytesAsTheFolderBesideThePlugins) {
    qdvtest::TempDir dir;
    ASSERT_EQ(generator(fonts() + " '" + dir.file("first") + "'", dir).exitCode, 0);
    ASSERT_EQ(generator(fonts() + " '" + dir.file("second") + "'", dir).exitCode, 0);
    for (const BitmapRow& bitmap : bitmapTable()) {
        const std::string first = slurp(bitmapPath(dir.file("first"), bitmap.id));
        ASSERT_FALSE(first.empty()) << bitmap.id;
        EXPECT_EQ(first, slurp(bitmapPath(dir.file("second"), bitmap.id))) << "bitmap " << bitmap.id;
        EXPECT_EQ(first, slurp(bitmapPath(QDV_RESOURCE_FOLDER, bitmap.id))) << "bitmap " << bitmap.id;
    }
}

TEST(Generator, AFontItCannotReadStopsItBeforeItWritesAnything) {
    qdvtest::TempDir dir;
    const ToolRun run = generator("--font '" + dir.file("missing.ttf") + "' --bold-font '" + QDV_CAPTION_BOLD_FONT +
                                  "' '" + dir.file("out") + "'",
                              dir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("cannot read the font file"), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(bitmapPath(dir.file("out"), 1)).good());
    // A file that is no font at all.
    dir.write("fake.ttf", "not a font");
    EXPECT_EQ(generator("--font '" + dir.file("fake.ttf") + "' --bold-font '" + QDV_CAPTION_BOLD_FONT + "' '" +
                            dir.file("out") + "'",
                        dir)
                  .exitCode,
              2);
}

TEST(Generator, AFolderItCannotMakeIsReported) {
    qdvtest::TempDir dir;
    dir.write("plain-file", "x");
    const ToolRun run = generator(fonts() + " '" + dir.file("plain-file/inside") + "'", dir);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("cannot make the folder"), std::string::npos) << run.err;
}

TEST(Generator, ABadCommandLineShowsTheUsage) {
    qdvtest::TempDir dir;
    for (const std::string& arguments : {std::string(), fonts(), fonts() + " --sheet only-one", fonts() + " --bogus x"}) {
        const ToolRun run = generator(arguments, dir);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_NE(run.err.find("usage: qdv-bitmaps"), std::string::npos) << arguments;
    }
}

// Writes the contact sheet of the build's folder into the build folder
// (resources/contact-sheet.png), where people and the CI run pick it up.
TEST(Generator, TheContactSheetShowsEveryPicture) {
    qdvtest::TempDir dir;
    const std::string sheet = QDV_CONTACT_SHEET;
    std::remove(sheet.c_str());
    const ToolRun run = generator(fonts() + " --sheet '" + std::string(QDV_RESOURCE_FOLDER) + "' '" + sheet + "'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const restest::Image img = restest::readPng(sheet);
    ASSERT_TRUE(img.loaded());
    EXPECT_EQ(img.width, 2000);
    // At least every picture's area, laid out 2000 pixels wide.
    long area = 0;
    for (const BitmapRow& bitmap : bitmapTable())
        area += static_cast<long>(bitmap.width) * bitmap.height();
    EXPECT_GT(static_cast<long>(img.width) * img.height, area);

    // A folder that lacks a bitmap has no sheet.
    const ToolRun missing = generator(fonts() + " --sheet '" + dir.path() + "' '" + dir.file("sheet.png") + "'", dir);
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

} // namespace
} // namespace qdvres
