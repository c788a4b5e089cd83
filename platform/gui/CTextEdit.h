#pragma once
// A text field the user types into. A press gives it the keyboard focus and
// starts an edit with the whole text selected (typing replaces it); keys
// then edit a copy of the text: characters insert at the caret, Backspace
// and Delete remove, Left, Right, Home and End move. Return, Enter, Tab or
// the loss of the focus commit the edit: the copy becomes the text and the
// listener hears of it once, when it differs from the text. Escape ends the
// edit and keeps the text as it was. A text wider than the field is shown
// fitted (TextFit.h); while it is edited it is drawn as typed, scrolled so
// the caret and the characters beside it stay inside the field.
//
// Text is UTF-8: a key's character (its Unicode code point) is stored as
// UTF-8, and Backspace, Delete and the caret keys take a character of
// several bytes whole (bytes that are no UTF-8 at most four at a time).

#include "platform/gui/CParamDisplay.h"

#include <string>

namespace VSTGUI {

class CTextEdit : public CParamDisplay {
public:
    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = nullptr,
              CBitmap* background = nullptr, long style = 0);

    // The text shown when no edit is running; an edit in progress keeps
    // its copy. Null is the empty text.
    void setText(const char* text);
    const char* getText() const { return text.c_str(); }
    bool isEditing() const { return editing; }
    const std::string& getEditText() const { return editText; }
    // Byte position of the caret in the edited copy.
    size_t getCaret() const { return caret; }

    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    void takeFocus() override;
    void loseFocus() override;
    bool editsText() const override { return editing; }
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* name) const override;

protected:
    std::string displayText() const override { return editing ? editText : text; }

private:
    // Ends the edit; with keep, the copy becomes the text.
    void finish(bool keep);
    void insert(const std::string& bytes);
    // The edited text is wider than the field with the caret after it:
    // it is drawn scrolled.
    bool scrolls(CDrawContext* context) const;
    // Left edge of the text as drawn in the field: of the text from
    // `anchor` on where it is scrolled.
    CCoord textLeft(CDrawContext* context, bool scrolled) const;
    // The text is to be measured from that character on: from its start
    // where the character lies within StartReach bytes of it.
    void measureFrom(size_t character);
    // Puts the caret where the last press fell.
    void placeCaret(CDrawContext* context, bool scrolled);
    // Scrolls the edited text so the caret and the characters beside it
    // lie inside the field.
    void followCaret(CDrawContext* context);

    std::string text;
    std::string editText;
    size_t caret = 0;
    // An edited text wider than the field is measured and drawn from the
    // character at byte `anchor` on, `scroll` pixels of it out at the
    // field's left edge: from its start while the caret lies in its first
    // StartReach bytes (as far as any text a field is given in use goes),
    // else from a character at most about a field's width left of the
    // field. A press, a key and a redraw then measure what the field shows
    // and little more, however long the text.
    size_t anchor = 0;
    CCoord scroll = 0;
    static constexpr size_t StartReach = 4096;
    // The caret's column after the last character.
    static constexpr CCoord CaretRoom = 1;
    bool editing = false;
    bool allSelected = false;
    bool freshEdit = false;  // the edit began and no press or key came since
    // Where the last press fell, for the caret once the text is measured.
    bool placeCaretAt = false;
    CCoord pressX = 0;
};

} // namespace VSTGUI
