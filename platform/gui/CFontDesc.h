#pragma once
// A font as the kit draws text with it: family name, size in pixels and face
// bits (CTxtFace). Counted, so a control can hold the font it was given.
//
// The four shared fonts kNormalFontVerySmall, kNormalFontSmall, kNormalFont
// and kNormalFontBig live as long as the process: any number of remember
// and forget calls leaves them alive. Their family and sizes come from one
// table (sharedFontTable), which the drawing layers read too.

#include "platform/gui/CReferenceCounter.h"

#include <string>

namespace VSTGUI {

class CFontDesc : public CReferenceCounter {
public:
    CFontDesc(const char* name, int size, int style = kNormalFace);

    const char* getName() const { return name.c_str(); }
    int getSize() const { return size; }
    int getStyle() const { return style; }
    void setName(const char* newName) { name = newName ? newName : ""; }
    void setSize(int newSize) { size = newSize; }
    void setStyle(int newStyle) { style = newStyle; }

    // One row of the shared fonts' table.
    struct Shared_t {
        const char* name;
        int size;
    };
    static constexpr int SharedFontCount = 4;
    // The family of every shared font, and its narrow face (fitted texts).
    static constexpr const char* SharedFamily = "DejaVu Sans";
    static constexpr const char* SharedNarrowFamily = "DejaVu Sans Condensed";
    // The family of a font's narrow face: the shared one's, or the
    // family's name followed by " Condensed".
    static std::string narrowFamilyOf(const char* family);
    static const Shared_t sharedFontTable[SharedFontCount];

private:
    friend struct SharedFonts;
    // The shared font of a row of the table.
    explicit CFontDesc(const Shared_t& row);

    std::string name;
    int size;
    int style;
};

using CFontRef = CFontDesc*;

// The shared fonts, smallest first (rows 0 to 3 of the table).
extern CFontDesc* const kNormalFontVerySmall;
extern CFontDesc* const kNormalFontSmall;
extern CFontDesc* const kNormalFont;
extern CFontDesc* const kNormalFontBig;

} // namespace VSTGUI
