/*
 * Defines the four shared fonts, one family in four sizes, as permanent counted objects, and the
 * narrow family used for fitted text.
 */
#include "platform/gui/CFontDesc.h"

namespace VSTGUI {

// The rows follow the order of the kNormalFont pointers below, from very small to big.
const CFontDesc::Shared_t CFontDesc::sharedFontTable[SharedFontCount] = {
    {SharedFamily, 9},   // very small
    {SharedFamily, 11},  // small
    {SharedFamily, 12},  // normal
    {SharedFamily, 14},  // big
};

std::string CFontDesc::narrowFamilyOf(const char* family) {
    // Null, empty and the shared family all map to the shared narrow family; any other family gets
    // " Condensed" appended, so "Foo" becomes "Foo Condensed".
    if (!family || !*family || std::string(family) == SharedFamily)
        return SharedNarrowFamily;
    return std::string(family) + " Condensed";
}

CFontDesc::CFontDesc(const char* fontName, int fontSize, int fontStyle)
    : name(fontName ? fontName : ""), size(fontSize), style(fontStyle) {}

CFontDesc::CFontDesc(const Shared_t& row)
    : CReferenceCounter(Permanent_t{}), name(row.name), size(row.size), style(kNormalFace) {}

struct SharedFonts {
    CFontDesc fonts[CFontDesc::SharedFontCount] = {
        CFontDesc(CFontDesc::sharedFontTable[0]),
        CFontDesc(CFontDesc::sharedFontTable[1]),
        CFontDesc(CFontDesc::sharedFontTable[2]),
        CFontDesc(CFontDesc::sharedFontTable[3]),
    };
};

namespace {
// Their addresses are constants, usable before this file's objects are made.
SharedFonts sharedFonts;
} // namespace

// Indices 0 to 3 follow the table's order.
CFontDesc* const kNormalFontVerySmall = &sharedFonts.fonts[0];
CFontDesc* const kNormalFontSmall = &sharedFonts.fonts[1];
CFontDesc* const kNormalFont = &sharedFonts.fonts[2];
CFontDesc* const kNormalFontBig = &sharedFonts.fonts[3];

} // namespace VSTGUI
