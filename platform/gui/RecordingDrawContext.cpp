/*
 * Keeps each draw call as a record that owns copies of its text and font name, counts the texts
 * measured and returns their widths from a fixed advance per character. Records stay until clear;
 * the pointers recordsOf returns point into the kept vector and last only until the next record or
 * clear.
 */
#include "platform/gui/RecordingDrawContext.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

void RecordingDrawContext::render(const DrawOp& op) {
    Record_t r;
    r.op = op;
    if (op.text)
        r.text = op.text;
    // The record reads its text from its own copy, so no pointer into the caller's buffer is kept.
    r.op.text = nullptr;  // the copy is the record's own
    if (op.state.font)
        r.fontName = op.state.font->getName();
    kept.push_back(std::move(r));
}

CCoord RecordingDrawContext::fixedTextWidth(const char* text, int fontSize, bool narrow) {
    // Characters, not bytes: continuation bytes of UTF-8 do not count.
    int characters = 0;
    for (const char* p = text; p && *p; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++characters;
    // Hundredths of the size per character.
    const int advance = narrow ? 54 : 60;
    // Adding 50 before dividing by 100 rounds to the nearest pixel: 5 characters at size 11 give
    // (5*11*60+50)/100 = 3350/100 = 33, and narrow (5*11*54+50)/100 = 3020/100 = 30.
    return CCoord((characters * fontSize * advance + 50) / 100);
}

CCoord RecordingDrawContext::measureText(const char* text, const State_t& s) {
    ++measures;
    if (text) {
        const size_t length = std::strlen(text);
        longest = std::max(longest, length);
        bytes += length;
    }
    return fixedTextWidth(text, s.fontSize, s.narrow);
}

std::vector<const CView*> RecordingDrawContext::viewsDrawn() const {
    std::vector<const CView*> views;
    for (const Record_t& r : kept)
        if (r.op.view && std::find(views.begin(), views.end(), r.op.view) == views.end())
            views.push_back(r.op.view);
    return views;
}

std::vector<const RecordingDrawContext::Record_t*> RecordingDrawContext::recordsOf(const CView* view) const {
    std::vector<const Record_t*> found;
    for (const Record_t& r : kept)
        if (r.op.view == view)
            found.push_back(&r);
    return found;
}

} // namespace VSTGUI
