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

size_t previousCharacter(const std::string& s, size_t pos) {
    if (pos == 0)
        return 0;
    --pos;
    while (pos > 0 && isContinuation(s[pos]))
        --pos;
    return pos;
}

size_t nextCharacter(const std::string& s, size_t pos) {
    if (pos >= s.size())
        return s.size();
    ++pos;
    while (pos < s.size() && isContinuation(s[pos]))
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

bool CTextEdit::scrolls(CDrawContext* context, const std::string& shown) const {
    return context->getStringWidth(shown.c_str()) + CaretRoom > size.width();
}

CCoord CTextEdit::textLeft(CDrawContext* context, const std::string& shown) const {
    if (scrolls(context, shown))
        return size.left - scroll;
    const CCoord w = context->getStringWidth(shown.c_str());
    switch (horiAlign) {
    case kLeftText: return size.left;
    case kRightText: return size.right - CaretRoom - w;  // the caret's column inside
    default: return size.left + (size.width() - w) / 2;
    }
}

void CTextEdit::followCaret(CDrawContext* context) {
    if (!scrolls(context, editText)) {
        scroll = 0;
        return;
    }
    const CCoord room = size.width();
    auto widthTo = [&](size_t end) { return context->getStringWidth(editText.substr(0, end).c_str()); };
    // The character before the caret and the one after it stay in view
    // with the caret; the caret itself first, where the field is narrower
    // than the three.
    const CCoord caretAt = widthTo(caret);
    const CCoord from = widthTo(previousCharacter(editText, caret));
    const CCoord to = std::max(widthTo(nextCharacter(editText, caret)), caretAt + CaretRoom);
    if (to - scroll > room)
        scroll = to - room;
    if (from < scroll)
        scroll = from;
    if (caretAt + CaretRoom - scroll > room)
        scroll = caretAt + CaretRoom - room;
    if (caretAt < scroll)
        scroll = caretAt;
    // No empty room right of a text wider than the field.
    scroll = std::clamp<CCoord>(scroll, 0, widthTo(editText.size()) + CaretRoom - room);
}

void CTextEdit::draw(CDrawContext* context) {
    drawBack(context, getBackground());
    if (editing && !(style & kNoTextStyle)) {
        context->setFont(font, 0, face);
        if (placeCaretAt) {
            // The caret goes before the first character whose middle lies
            // right of the press, measured where the text was shown. The
            // middles grow along the text: the character is searched by
            // halves, so a text of any length takes a few measures.
            const CCoord shownLeft = textLeft(context, editText);
            placeCaretAt = false;
            std::vector<size_t> starts;
            for (size_t pos = 0; pos < editText.size(); pos = nextCharacter(editText, pos))
                starts.push_back(pos);
            auto rightOfPress = [&](size_t k) {
                const size_t pos = starts[k], next = nextCharacter(editText, pos);
                const CCoord before = context->getStringWidth(editText.substr(0, pos).c_str());
                const CCoord after = context->getStringWidth(editText.substr(0, next).c_str());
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
            caret = low < starts.size() ? starts[low] : editText.size();
        }
        followCaret(context);
        const CCoord left = textLeft(context, editText);
        const CCoord width = context->getStringWidth(editText.c_str());
        // Everything of the edit stays inside the field.
        CRect kept;
        context->getClipRect(kept);
        context->setClipRect(size);
        if (allSelected && !editText.empty()) {
            context->setFillColor(SelectionColour);
            context->fillRect(CRect(left, size.top + 1, left + width, size.bottom - 1));
        }
        // Drawn as typed, where the caret and the selection were measured:
        // a text wider than the field from its scrolled left edge, cut at
        // the field's edges; one aligned right leaves the caret its column.
        const bool fitting = context->getTextFitting();
        context->setTextFitting(false);
        if (scrolls(context, editText) || horiAlign == kRightText) {
            context->setFontColor(fontColor);
            context->drawString(editText.c_str(), CRect(left, size.top, left + width, size.bottom), false,
                                kLeftText);
        } else {
            drawText(context, editText);
        }
        context->setTextFitting(fitting);
        if (!allSelected) {
            const CCoord x = left + context->getStringWidth(editText.substr(0, caret).c_str());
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
