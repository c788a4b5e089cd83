#pragma once
// A text field the user types into. A press gives it the keyboard focus and
// starts an edit with the whole text selected (typing replaces it); keys
// then edit a copy of the text: characters insert at the caret, Backspace
// and Delete remove, Left, Right, Home and End move. Return, Enter, Tab or
// the loss of the focus commit the edit: the copy becomes the text and the
// listener hears of it once, when it differs from the text. Escape ends the
// edit and keeps the text as it was.
//
// Text is UTF-8; a key's Latin-1 character is stored as UTF-8.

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
    // Left edge of the text as drawn in the field.
    CCoord textLeft(CDrawContext* context, const std::string& shown) const;

    std::string text;
    std::string editText;
    size_t caret = 0;
    bool editing = false;
    bool allSelected = false;
    bool freshEdit = false;  // the edit began and no press or key came since
    // Where the last press fell, for the caret once the text is measured.
    bool placeCaretAt = false;
    CCoord pressX = 0;
};

} // namespace VSTGUI
