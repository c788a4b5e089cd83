// qdv-bitmaps: draws every bitmap the editor loads into a folder, or lays
// the pictures of such a folder out on one contact sheet.
//
//   qdv-bitmaps --font REGULAR.ttf --bold-font BOLD.ttf FOLDER
//   qdv-bitmaps --font REGULAR.ttf --bold-font BOLD.ttf --sheet FOLDER SHEET.png
//
// The fonts are DejaVu Sans and DejaVu Sans Bold. Exit codes: 0 done, 1 a
// bad command line, 2 a font that cannot be read, 3 a file that cannot be
// written or read.

#include "resources/BitmapFiles.h"
#include "resources/Painter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ExitUsage = 1, ExitFont = 2, ExitFile = 3;

constexpr const char* Usage =
    "usage: qdv-bitmaps --font REGULAR.ttf --bold-font BOLD.ttf FOLDER\n"
    "       qdv-bitmaps --font REGULAR.ttf --bold-font BOLD.ttf --sheet FOLDER SHEET.png\n"
    "Draws every bitmap the editor loads into FOLDER as bmpNNNNN.png, or lays the\n"
    "pictures of FOLDER out on the contact sheet SHEET.png. The fonts are DejaVu Sans\n"
    "and DejaVu Sans Bold.\n";

int usage() {
    std::fputs(Usage, stderr);
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    std::string regular, bold;
    bool sheet = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--font" || arg == "--bold-font") && i + 1 < argc)
            (arg == "--font" ? regular : bold) = argv[++i];
        else if (arg == "--sheet")
            sheet = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        else if (!arg.empty() && arg[0] == '-')
            return usage();
        else
            files.push_back(arg);
    }
    if (regular.empty() || bold.empty() || files.size() != (sheet ? 2u : 1u))
        return usage();

    qdvres::Fonts fonts;
    std::string error;
    if (!fonts.load(regular, bold, error)) {
        std::fprintf(stderr, "qdv-bitmaps: %s\n", error.c_str());
        return ExitFont;
    }
    const bool done = sheet ? qdvres::writeContactSheet(files[0], files[1], fonts, error)
                            : qdvres::writeBitmaps(files[0], fonts, error);
    if (!done) {
        std::fprintf(stderr, "qdv-bitmaps: %s\n", error.c_str());
        return ExitFile;
    }
    return 0;
}
