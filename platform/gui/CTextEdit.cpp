#include "platform/gui/CTextEdit.h"

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace VSTGUI {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A character of UTF-8 is at most this many bytes: a run of bytes that is
// no UTF-8 (continuation bytes alone) is stepped over this many at a time,
// never whole.
constexpr size_t MaxCharacterBytes = 4;

size_t previousCharacter(const std::string& s, size_t pos) {
    if (pos == 0)
        return 0;
    const size_t end = pos;
    --pos;
    while (pos > 0 && isContinuation(s[pos]) && end - pos < MaxCharacterBytes)
        --pos;
    return pos;
}

size_t nextCharacter(const std::string& s, size_t pos) {
    if (pos >= s.size())
        return s.size();
    const size_t start = pos;
    ++pos;
    while (pos < s.size() && isContinuation(s[pos]) && pos - start < MaxCharacterBytes)
        ++pos;
    return pos;
}

std::string utf8Of(long code) {
    std::string out;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

// The character a key types (its Unicode code point), 0 for none.
long typedCharacter(const VstKeyCode& key) {
    if (key.character >= 0 && isTypeableCharacter(char32_t(key.character)))
        return key.character;
    switch (key.virt) {
    case VKEY_SPACE: return ' ';
    case VKEY_NUMPAD0: case VKEY_NUMPAD1: case VKEY_NUMPAD2: case VKEY_NUMPAD3: case VKEY_NUMPAD4:
    case VKEY_NUMPAD5: case VKEY_NUMPAD6: case VKEY_NUMPAD7: case VKEY_NUMPAD8: case VKEY_NUMPAD9:
        return '0' + (key.virt - VKEY_NUMPAD0);
    case VKEY_DECIMAL: return '.';
    case VKEY_ADD: return '+';
    case VKEY_SUBTRACT: return '-';
    case VKEY_MULTIPLY: return '*';
    case VKEY_DIVIDE: return '/';
    case VKEY_EQUALS: return '=';
    default: return 0;
    }
}

// Widths of pieces of one text in a context's current font. How far a text
// reaches is found by measuring a piece, then a longer one as far as the
// width so far says the rest takes, so no piece measured is much longer
// than the text within the width asked for.
class Ruler {
public:
    Ruler(CDrawContext* context, const std::string& text) : context(context), text(text) {}

    // The width of the bytes [from, to).
    CCoord width(size_t from, size_t to) const {
        return to > from ? context->getStringWidth(text.substr(from, to - from).c_str()) : 0;
    }

    struct Reach {
        size_t end = 0;   // a character's start
        CCoord width = 0; // of the text from `from` to end
    };
    // The text from the character start `from` to a character start a
    // little past where it becomes wider than `pixels`, or to the text's
    // end when it is no wider.
    Reach reach(size_t from, CCoord pixels) const {
        size_t end = from;
        for (size_t bytes = firstPiece(pixels);; ) {
            while (end < text.size() && end - from < bytes)
                end = nextCharacter(text, end);
            const CCoord w = width(from, end);
            if (w > pixels || end == text.size())
                return {end, w};
            bytes = longer(end - from, w, pixels);
        }
    }
    // The same backwards: a character start before the character start
    // `to` a little past where the text to `to` becomes wider than
    // `pixels`; the text's start when it is no wider.
    size_t reachBack(size_t to, CCoord pixels) const {
        size_t from = to;
        for (size_t bytes = firstPiece(pixels);; ) {
            while (from > 0 && to - from < bytes)
                from = previousCharacter(text, from);
            const CCoord w = width(from, to);
            if (from == 0 || w > pixels)
                return from;
            bytes = longer(to - from, w, pixels);
        }
    }

private:
    // Bytes first measured for a text `pixels` wide: a character of a byte
    // takes some 5 to 10 pixels, so a text of such characters is mostly
    // reached at once, and one of wider characters or more bytes in a
    // few more measures.
    static size_t firstPiece(CCoord pixels) { return size_t(std::max<CCoord>(pixels, 0)) / 8 + MaxCharacterBytes; }
    // The bytes to measure next, after `bytes` measured `width` wide short
    // of `pixels`: as many more as the width missing takes at the width per
    // byte so far, and a character more; at least a quarter more, so a
    // text of uneven characters takes few measures too.
    static size_t longer(size_t bytes, CCoord width, CCoord pixels) {
        const size_t missing = size_t(pixels - width) + 1;
        const size_t more = width > 0 ? bytes * missing / size_t(width) : bytes * missing;
        return bytes + std::max(more + MaxCharacterBytes, bytes / 4);
    }

    CDrawContext* context;
    const std::string& text;
};

// A pale mark under the selected text.
constexpr CColor SelectionColour{90, 130, 210, 255};

} // namespace

CTextEdit::CTextEdit(const CRect& rect, CControlListener* l, long t, const char* initial, CBitmap* bitmap,
                     long bits)
    : CParamDisplay(rect, l, t, bitmap, bits), text(initial ? initial : "") {
    setWantsFocus(true);
}

void CTextEdit::setText(const char* newText) {
    const char* t = newText ? newText : "";
    if (text != t) {
        text = t;
        setDirty(true);
    }
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons) {
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    CFrame* frame = getFrame();
    if (frame && frame->getFocusView() != this)
        frame->setFocusView(this);
    if (freshEdit) {
        // The press that gave the focus keeps the whole text selected.
        freshEdit = false;
    } else if (editing) {
        // A press inside a running edit puts the caret there.
        allSelected = false;
        placeCaretAt = true;
        pressX = where.x;
        setDirty(true);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus() {
    editing = true;
    editText = text;
    caret = editText.size();
    anchor = 0;
    scroll = 0;
    allSelected = true;
    freshEdit = true;
    setDirty(true);
}

void CTextEdit::loseFocus() {
    if (editing)
        finish(true);
}

void CTextEdit::finish(bool keep) {
    editing = false;
    freshEdit = false;
    allSelected = false;
    const bool changed = keep && editText != text;
    if (changed)
        text = editText;
    setDirty(true);
    if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    if (changed)
        valueChanged();
}

void CTextEdit::insert(const std::string& bytes) {
    if (allSelected) {
        editText.clear();
        caret = 0;
        allSelected = false;
    }
    editText.insert(caret, bytes);
    caret += bytes.size();
}

long CTextEdit::onKeyDown(VstKeyCode& key) {
    if (!editing || (key.modifier & MODIFIER_COMMAND))
        return kKeyNotTaken;
    freshEdit = false;
    switch (key.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
    case VKEY_TAB:
        finish(true);
        return 1;
    case VKEY_ESCAPE:
        finish(false);
        return 1;
    case VKEY_BACK:
        if (allSelected) {
            editText.clear();
            caret = 0;
            allSelected = false;
        } else if (caret > 0) {
            const size_t from = previousCharacter(editText, caret);
            editText.erase(from, caret - from);
            caret = from;
        }
        break;
    case VKEY_DELETE:
        if (allSelected) {
            editText.clear();
            caret = 0;
            allSelected = false;
        } else if (caret < editText.size()) {
            editText.erase(caret, nextCharacter(editText, caret) - caret);
        }
        break;
    case VKEY_LEFT:
        caret = allSelected ? 0 : previousCharacter(editText, caret);
        allSelected = false;
        break;
    case VKEY_RIGHT:
        caret = allSelected ? editText.size() : nextCharacter(editText, caret);
        allSelected = false;
        break;
    case VKEY_HOME:
        caret = 0;
        allSelected = false;
        break;
    case VKEY_END:
        caret = editText.size();
        allSelected = false;
        break;
    default: {
        const long code = typedCharacter(key);
        if (code == 0)
            return kKeyNotTaken;
        insert(utf8Of(code));
        break;
    }
    }
    setDirty(true);
    return 1;
}

bool CTextEdit::scrolls(CDrawContext* context) const {
    const CCoord fits = size.width() - CaretRoom;
    return Ruler(context, editText).reach(0, fits).width > fits;
}

CCoord CTextEdit::textLeft(CDrawContext* context, bool scrolled) const {
    if (scrolled)
        return size.left - scroll;
    // The whole text fits in the field.
    const CCoord w = context->getStringWidth(editText.c_str());
    switch (horiAlign) {
    case kLeftText: return size.left;
    case kRightText: return size.right - CaretRoom - w;  // the caret's column inside
    default: return size.left + (size.width() - w) / 2;
    }
}

void CTextEdit::measureFrom(size_t character) { anchor = character <= StartReach ? 0 : character; }

void CTextEdit::placeCaret(CDrawContext* context, bool scrolled) {
    // The caret goes before the first character whose middle lies right of
    // the press, measured where the text was shown. The characters past
    // the field's right edge have their middles right of any press inside
    // it: the character is searched among those shown, by halves, so a
    // text of any length takes a few measures of what the field shows.
    const Ruler ruler(context, editText);
    const CCoord shownLeft = textLeft(context, scrolled);
    const size_t shownEnd = ruler.reach(anchor, scroll + size.width()).end;
    std::vector<size_t> starts;
    for (size_t pos = anchor; pos < shownEnd; pos = nextCharacter(editText, pos))
        starts.push_back(pos);
    auto rightOfPress = [&](size_t k) {
        const size_t pos = starts[k];
        const CCoord before = ruler.width(anchor, pos);
        const CCoord after = ruler.width(anchor, nextCharacter(editText, pos));
        return shownLeft + (before + after) / 2 > pressX;
    };
    size_t low = 0, high = starts.size();  // the first right of the press lies in [low, high]
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (rightOfPress(middle))
            high = middle;
        else
            low = middle + 1;
    }
    caret = low < starts.size() ? starts[low] : shownEnd;
}

void CTextEdit::followCaret(CDrawContext* context) {
    const Ruler ruler(context, editText);
    const CCoord room = size.width();
    const size_t before = previousCharacter(editText, caret), after = nextCharacter(editText, caret);
    if (before < anchor) {
        // The caret went left of where the text is measured from: measured
        // from the character before the caret on, which the steps below
        // put at the field's left edge.
        measureFrom(before);
        scroll = ruler.width(anchor, before);
    } else if (after > ruler.reach(anchor, scroll + room).end) {
        // The caret went past the field's right edge: measured from a
        // field's width before the character after it on, which the steps
        // below put at the field's right edge.
        measureFrom(ruler.reachBack(after, room));
        scroll = ruler.width(anchor, after) - room;
    }
    // The character before the caret and the one after it stay in view
    // with the caret; the caret itself first, where the field is narrower
    // than the three.
    const CCoord caretAt = ruler.width(anchor, caret);
    const CCoord from = ruler.width(anchor, before);
    const CCoord to = std::max(ruler.width(anchor, after), caretAt + CaretRoom);
    if (to - scroll > room)
        scroll = to - room;
    if (from < scroll)
        scroll = from;
    if (caretAt + CaretRoom - scroll > room)
        scroll = caretAt + CaretRoom - room;
    if (caretAt < scroll)
        scroll = caretAt;
    // No empty room right of a text wider than the field: where its end is
    // in view, it ends at the caret's column at the field's right edge.
    const Ruler::Reach rest = ruler.reach(anchor, scroll + room - CaretRoom);
    if (rest.end == editText.size() && rest.width + CaretRoom - room < scroll) {
        scroll = rest.width + CaretRoom - room;
        if (scroll < 0 && anchor > 0) {
            measureFrom(ruler.reachBack(editText.size(), room - CaretRoom));
            scroll = ruler.width(anchor, editText.size()) + CaretRoom - room;
        }
    }
    scroll = std::max<CCoord>(scroll, 0);
    // Past the text's first StartReach bytes, what is measured starts at
    // most about a field's width left of the field: the character before
    // the caret stays where it is shown.
    if (anchor == 0 ? before > StartReach : scroll > room) {
        const CCoord shownAt = from - scroll;
        const size_t measured = anchor;
        measureFrom(ruler.reachBack(before, shownAt));
        if (anchor != measured)
            scroll = ruler.width(anchor, before) - shownAt;
    }
}

void CTextEdit::draw(CDrawContext* context) {
    drawBack(context, getBackground());
    if (editing && !(style & kNoTextStyle)) {
        context->setFont(font, 0, face);
        const bool scrolled = scrolls(context);
        if (!scrolled) {
            anchor = 0;
            scroll = 0;
        } else {
            // Keys may have shortened the text since it was shown.
            anchor = std::min(anchor, editText.size());
            for (size_t back = 0; anchor > 0 && anchor < editText.size() && isContinuation(editText[anchor]) &&
                                  back < MaxCharacterBytes;
                 ++back)
                --anchor;
        }
        if (placeCaretAt) {
            placeCaretAt = false;
            placeCaret(context, scrolled);
        }
        if (scrolled)
            followCaret(context);
        const Ruler ruler(context, editText);
        const CCoord left = textLeft(context, scrolled);
        // What the field shows: from where the text is measured to past
        // the field's right edge.
        const Ruler::Reach shown = ruler.reach(anchor, scroll + size.width());
        // Everything of the edit stays inside the field.
        CRect kept;
        context->getClipRect(kept);
        context->setClipRect(size);
        if (allSelected && !editText.empty()) {
            context->setFillColor(SelectionColour);
            context->fillRect(CRect(left, size.top + 1, left + shown.width, size.bottom - 1));
        }
        // Drawn as typed, where the caret and the selection were measured:
        // a text wider than the field from its scrolled left edge, cut at
        // the field's edges; one aligned right leaves the caret its column.
        const bool fitting = context->getTextFitting();
        context->setTextFitting(false);
        if (scrolled || horiAlign == kRightText) {
            context->setFontColor(fontColor);
            context->drawString(editText.substr(anchor, shown.end - anchor).c_str(),
                                CRect(left, size.top, left + shown.width, size.bottom), false, kLeftText);
        } else {
            drawText(context, editText);
        }
        context->setTextFitting(fitting);
        if (!allSelected) {
            const CCoord x = left + ruler.width(anchor, caret);
            context->setFrameColor(fontColor);
            context->setLineWidth(1);
            context->drawLine(CPoint(x, size.top + 2), CPoint(x, size.bottom - 3));
        }
        context->setClipRect(kept);
    } else {
        drawText(context, text);
    }
    setDirty(false);
}

bool CTextEdit::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "CTextEdit") == 0) || CParamDisplay::isTypeOf(name);
}

} // namespace VSTGUI
