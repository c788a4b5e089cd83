// Text fields and labels: an edit starts with the focus, keys change a copy,
// Return or the loss of the focus commits it once, Escape keeps the text.
// Texts that are no UTF-8 are repaired for drawing; cuts by characters never
// split one.
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/RecordingDrawContext.h"
#include "platform/gui/TextFit.h"
#include "platform/gui/Utf8Text.h"
#include "platform/gui/tests/GuiProbes.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace guitest {
namespace {

class TextField : public testing::Test {
protected:
    void SetUp() override {
        frame = new CFrame(CRect(0, 0, 300, 100), nullptr, nullptr);
        driver.attach(frame);
        field = new CTextEdit(CRect(10, 10, 110, 26), &listener, 5, "100.0");
        frame->addView(field);
        other = new ProbeView(CRect(200, 10, 250, 60));
        frame->addView(other);
    }
    void TearDown() override { frame->forget(); }

    // What the last drawing of the field showed of its edit: the piece of
    // the edited text drawn, where it starts in that text (npos unless it
    // is found once around the caret), its left edge and size, and the
    // caret's column (-1 for none).
    struct Shown {
        std::string piece;
        size_t start = std::string::npos;
        CCoord left = 0;
        int fontSize = 0;
        CCoord caret = -1;
        // Where byte `pos` of the edited text stands as drawn.
        CCoord xAt(const std::string& text, size_t pos) const {
            return left + RecordingDrawContext::fixedTextWidth(text.substr(start, pos - start).c_str(), fontSize);
        }
    };
    Shown lastShown() const {
        Shown s;
        const CRect box = field->getViewSize();
        for (const auto* r : driver.draws().recordsOf(field)) {
            if (r->op.kind == CDrawContext::DrawOp::Kind::Text) {
                s.piece = r->text;
                s.fontSize = r->op.state.fontSize;
                const CCoord width = RecordingDrawContext::fixedTextWidth(s.piece.c_str(), s.fontSize);
                const CRect& area = r->op.area;
                s.left = r->op.align == kLeftText    ? area.left
                         : r->op.align == kRightText ? area.right - width
                                                     : area.left + (area.width() - width) / 2;
                EXPECT_FALSE(r->op.state.narrow) << "an edited text is drawn as typed, not fitted";
                CRect cut = r->op.clipped;
                EXPECT_EQ(cut.bound(box), r->op.clipped) << "the text is cut at the field's edges";
            } else if (r->op.kind == CDrawContext::DrawOp::Kind::Line) {
                s.caret = r->op.from.x;
            }
        }
        // The piece holds the caret: it starts at most its length before.
        const std::string& text = field->getEditText();
        const size_t caret = field->getCaret();
        int found = 0;
        for (size_t at = caret - std::min(caret, s.piece.size()); at <= caret; ++at)
            if (text.compare(at, s.piece.size(), s.piece) == 0 && ++found == 1)
                s.start = at;
        if (found != 1)
            s.start = std::string::npos;
        return s;
    }
    // The field drawn again.
    Shown redrawn() {
        driver.clearDraws();
        field->setDirty(true);
        driver.idle();
        return lastShown();
    }

    GuiTestDriver driver;
    ProbeListener listener;
    CFrame* frame = nullptr;
    CTextEdit* field = nullptr;
    ProbeView* other = nullptr;
};

TEST_F(TextField, TypedTextAndReturnReachTheListenerOnce) {
    driver.click(CPoint(50, 15));
    EXPECT_EQ(frame->getFocusView(), field);
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(driver.focus(), field);
    driver.type("120.5");  // the whole text was selected: typing replaces it
    EXPECT_EQ(field->getEditText(), "120.5");
    EXPECT_STREQ(field->getText(), "100.0");  // not yet
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(driver.keyDown(0, VKEY_RETURN), 1);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0], field);
    EXPECT_STREQ(field->getText(), "120.5");
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    // Nothing more: no second report for the focus that went.
    EXPECT_EQ(driver.keyDown(0, VKEY_RETURN), kKeyNotTaken);
    driver.click(CPoint(220, 20));
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(TextField, EscapeKeepsTheTextAsItWas) {
    driver.click(CPoint(50, 15));
    driver.type("99");
    EXPECT_EQ(driver.keyDown(0, VKEY_ESCAPE), 1);
    EXPECT_STREQ(field->getText(), "100.0");
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(listener.reports.empty());
    driver.idle();
    EXPECT_EQ(driver.draws().recordsOf(field).back()->text, "100.0");
}

TEST_F(TextField, LosingTheFocusCommitsAndAnUnchangedTextIsNotReported) {
    driver.click(CPoint(50, 15));
    driver.click(CPoint(220, 20));  // elsewhere, unchanged
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_FALSE(field->isEditing());

    driver.click(CPoint(50, 15));
    driver.type("7");
    driver.click(CPoint(220, 20));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_STREQ(field->getText(), "7");
}

TEST_F(TextField, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<VstKeyCode> keys;
        const char* expected;
        size_t caret;
    };
    auto ch = [](char c) { return VstKeyCode{c, 0, 0}; };
    auto vk = [](unsigned char v) { return VstKeyCode{0, v, 0}; };
    const std::vector<Case> cases = {
        {"Right ends the selection at the end", {vk(VKEY_RIGHT), ch('5')}, "100.05", 6},
        {"Left ends it at the start", {vk(VKEY_LEFT), ch('-')}, "-100.0", 1},
        {"Backspace removes the selection", {vk(VKEY_BACK), ch('3')}, "3", 1},
        {"Backspace and Delete at the caret", {vk(VKEY_END), vk(VKEY_BACK), vk(VKEY_HOME), vk(VKEY_DELETE)}, "00.", 0},
        {"keypad keys type", {vk(VKEY_NUMPAD4), vk(VKEY_DECIMAL), vk(VKEY_NUMPAD2)}, "4.2", 3},
        {"a Latin-1 character is stored as UTF-8, and erased whole",
         {vk(VKEY_END), VstKeyCode{0xE9, 0, 0}, VstKeyCode{0xE9, 0, 0}, vk(VKEY_BACK)}, "100.0\xc3\xa9", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.click(CPoint(50, 15));
        for (VstKeyCode k : c.keys)
            EXPECT_EQ(frame->handleKeyDown(k), 1);
        EXPECT_EQ(field->getEditText(), c.expected);
        EXPECT_EQ(field->getCaret(), c.caret);
        driver.keyDown(0, VKEY_ESCAPE);
    }
    // Keys with the Control modifier and keys outside an edit are left to others.
    EXPECT_EQ(driver.keyDown('a'), kKeyNotTaken);
    driver.click(CPoint(50, 15));
    EXPECT_EQ(driver.keyDown('a', 0, MODIFIER_COMMAND), kKeyNotTaken);
    EXPECT_EQ(driver.keyDown(0, VKEY_F1), kKeyNotTaken);
}

TEST_F(TextField, ATextSetDuringAnEditLeavesTheEditAlone) {
    driver.click(CPoint(50, 15));
    driver.type("5");
    field->setText("200.0");
    EXPECT_EQ(field->getEditText(), "5");
    driver.keyDown(0, VKEY_ESCAPE);
    EXPECT_STREQ(field->getText(), "200.0");
}

TEST_F(TextField, APressInARunningEditPlacesTheCaret) {
    driver.click(CPoint(50, 15));
    driver.idle();
    // "100.0" centred in 100 pixels at 12 px: 5 characters of 7 = 36 wide,
    // from x = 10 + 32 = 42. A press at 52 falls in the second character's
    // right half.
    driver.click(CPoint(52, 15));
    driver.idle();
    EXPECT_EQ(field->getCaret(), 2u);
    driver.type("9");
    EXPECT_EQ(field->getEditText(), "1090.0");
}

TEST_F(TextField, AnEditDrawsItsSelectionOrCaret) {
    driver.click(CPoint(50, 15));
    driver.idle();
    auto records = driver.draws().recordsOf(field);
    ASSERT_GE(records.size(), 3u);
    // Background, frame, selection mark, text.
    EXPECT_EQ(records[records.size() - 2]->op.area, CRect(42, 11, 78, 25));
    EXPECT_EQ(records.back()->text, "100.0");
    driver.clearDraws();
    driver.keyDown(0, VKEY_END);
    driver.idle();
    records = driver.draws().recordsOf(field);
    EXPECT_EQ(records.back()->op.kind, CDrawContext::DrawOp::Kind::Line);
    EXPECT_EQ(records.back()->op.from, CPoint(78, 12));
}

// A text too long for the field is shown fitted, shortened with an
// ellipsis; while it is edited it is drawn as typed, where the caret was
// measured, and fitted again once the edit ends.
TEST_F(TextField, ALongTextIsShownFittedAndEditedAsTyped) {
    const std::string name = "Acoustic Bass Drum Long Tail";
    field->setText(name.c_str());
    driver.idle();
    auto textOf = [&] {
        for (auto it = driver.draws().records().rbegin(); it != driver.draws().records().rend(); ++it)
            if (it->op.view == field && it->op.kind == CDrawContext::DrawOp::Kind::Text)
                return it->text;
        return std::string("no text");
    };
    const std::string fitted = textOf();
    EXPECT_LT(fitted.size(), name.size());
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6");
    driver.click(CPoint(50, 15));
    driver.keyDown(0, VKEY_END);
    driver.type("s");
    driver.idle();
    EXPECT_EQ(textOf(), name + "s");
    EXPECT_EQ(driver.keyDown(0, VKEY_RETURN), 1);
    driver.idle();
    EXPECT_EQ(textOf(), fitted);
}

// A text of a megabyte (a description a file may hold) is shown from its
// start with an ellipsis, and no draw measures more of it than
// MaxFittedBytes; edited, it is held and written back whole.
TEST_F(TextField, AHugeTextIsShownFromItsStartAndEditedWhole) {
    std::string huge;
    while (huge.size() < (size_t{1} << 20))
        huge += "Bass \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E ";
    field->setText(huge.c_str());
    driver.clearDraws();
    driver.idle();
    const auto records = driver.draws().recordsOf(field);
    ASSERT_FALSE(records.empty());
    const std::string shown = records.back()->text;
    ASSERT_GT(shown.size(), Ellipsis.size());
    EXPECT_EQ(shown.substr(shown.size() - Ellipsis.size()), Ellipsis);
    EXPECT_EQ(huge.compare(0, shown.size() - Ellipsis.size(), shown, 0, shown.size() - Ellipsis.size()), 0)
        << "shown from the start: " << shown;
    EXPECT_LE(driver.draws().longestMeasured(), MaxFittedBytes);
    driver.click(CPoint(50, 15));
    driver.keyDown(0, VKEY_END);
    driver.type("X");
    EXPECT_EQ(driver.keyDown(0, VKEY_RETURN), 1);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_TRUE(std::string(field->getText()) == huge + "X") << "the text came back with " << std::strlen(field->getText())
                                                            << " bytes of " << huge.size() + 1;
}

// A press into the edit of a text far wider than the field puts the caret
// before the first character whose middle lies right of the press, where
// the text was shown: the same character a look at every one finds, found
// by halves (two measures a step) however long the text is.
TEST_F(TextField, APressInALongScrolledEditPlacesTheCaretByTheCharactersMiddles) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += (i % 3 == 0) ? "\xE2\x82\xAC" : (i % 3 == 1 ? "a" : "\xC3\xA9");
    field->setText(text.c_str());
    field->setHoriAlign(kLeftText);
    driver.click(CPoint(50, 15));
    driver.keyDown(0, VKEY_END);
    auto drawnText = [&] {
        driver.clearDraws();
        field->setDirty(true);
        driver.idle();
        for (const auto* r : driver.draws().recordsOf(field))
            if (r->op.kind == CDrawContext::DrawOp::Kind::Text)
                return *r;
        return RecordingDrawContext::Record_t{};
    };
    auto nextCharacter = [&](size_t pos) {
        for (++pos; pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;)
            ++pos;
        return pos;
    };
    constexpr size_t Halvings = 11;  // 2^11 > 2000 characters
    drawnText();
    const size_t drawMeasures = driver.draws().textsMeasured();
    for (const CCoord x : {11, 30, 57, 80, 109, 12}) {
        SCOPED_TRACE(x);
        const RecordingDrawContext::Record_t shown = drawnText();
        ASSERT_EQ(shown.text, text);
        const CCoord left = shown.op.area.left;
        const int size = shown.op.state.fontSize;
        ASSERT_LT(left, 10 - 1000) << "the text is scrolled far to the left";
        size_t expected = text.size();
        for (size_t pos = 0; pos < text.size(); pos = nextCharacter(pos)) {
            const CCoord before = RecordingDrawContext::fixedTextWidth(text.substr(0, pos).c_str(), size);
            const CCoord after =
                RecordingDrawContext::fixedTextWidth(text.substr(0, nextCharacter(pos)).c_str(), size);
            if (left + (before + after) / 2 > x) {
                expected = pos;
                break;
            }
        }
        driver.clearDraws();
        driver.click(CPoint(x, 15));
        driver.idle();
        EXPECT_EQ(field->getCaret(), expected);
        EXPECT_LE(driver.draws().textsMeasured(), drawMeasures + 2 * (Halvings + 1));
    }
}

// The byte after the character that starts at byte `pos`.
size_t nextCharacterOf(const std::string& text, size_t pos) {
    for (++pos; pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;)
        ++pos;
    return pos;
}

// The edit of a text of a megabyte (words; one line without a blank;
// characters of two, three and four bytes) measures what the field shows
// and little more, whatever is done and wherever the caret is: at the
// start, in the middle, at the end (the text scrolled to its end). What the
// field draws is a piece of the text that holds the caret (numbered tokens
// tell the places of the text apart, so the piece is found there once): the
// caret stands where that piece puts it, and a press puts the caret before
// the first character whose middle lies right of the press there.
TEST_F(TextField, AMegabyteEditMeasuresWhatTheFieldShows) {
    struct Kind {
        const char* name;
        const char* lead;  // each token: the lead, a number of six digits, the tail
        const char* tail;
    } kinds[] = {
        {"words", "Snare ", " "},
        {"one line without a blank", "Kick_", ""},
        {"characters of several bytes", "\xCE\xA9", "\xE2\x82\xAC\xF0\x9D\x84\x9E\xC3\xA9"},
    };
    const CRect box = field->getViewSize();
    field->setHoriAlign(kLeftText);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::string text;
        for (int n = 0; text.size() < (size_t{1} << 20); ++n) {
            char number[16];
            std::snprintf(number, sizeof number, "%06d", n);
            text += std::string(kind.lead) + number + kind.tail;
        }
        size_t characters = 0;
        for (size_t pos = 0; pos < text.size(); pos = nextCharacterOf(text, pos))
            ++characters;
        field->setText(text.c_str());
        driver.idle();

        // An event and the drawing after it. What was measured spans at
        // most a field's width left of the field, the field and a little
        // past it: no text measured is longer than three times the bytes
        // the field shows. A press searches the characters drawn by halves,
        // two measures a step, and the drawing takes some twenty more. The
        // caret is drawn unless the whole text is selected.
        auto step = [&](const char* what, const std::function<void()>& event, bool selected = false) {
            SCOPED_TRACE(what);
            driver.clearDraws();
            event();
            driver.idle();
            const Shown s = lastShown();
            const std::string& edited = field->getEditText();
            EXPECT_NE(s.start, std::string::npos) << "the piece drawn is not found once around the caret: " << s.piece;
            // Characters take at least a few pixels: a piece of more bytes
            // than four a pixel of the field is far more than it shows (and
            // the checks below would take long).
            const bool small = s.piece.size() <= size_t(4 * box.width());
            EXPECT_TRUE(small) << "the field drew " << s.piece.size() << " bytes";
            if (s.start == std::string::npos || !small)
                return s;
            const size_t end = s.start + s.piece.size();
            EXPECT_TRUE(end == edited.size() || s.xAt(edited, end) > box.right) << "the piece ends inside the field";
            EXPECT_LE(s.left, box.left);
            if (!selected) {
                EXPECT_EQ(s.caret, s.xAt(edited, field->getCaret())) << "the caret stands where its text is";
                EXPECT_GE(s.caret, box.left);
                EXPECT_LT(s.caret, box.right);
            }
            size_t shownBytes = 0, drawnCharacters = 0;
            for (size_t pos = s.start; pos < end; pos = nextCharacterOf(edited, pos)) {
                const size_t next = nextCharacterOf(edited, pos);
                if (s.xAt(edited, next) > box.left && s.xAt(edited, pos) < box.right)
                    shownBytes += next - pos;
                ++drawnCharacters;
            }
            size_t halvings = 0;
            while ((size_t{1} << halvings) < drawnCharacters)
                ++halvings;
            EXPECT_LE(driver.draws().longestMeasured(), 3 * shownBytes) << "the field shows " << shownBytes << " bytes";
            EXPECT_LE(driver.draws().textsMeasured(), 2 * (halvings + 1) + 20);
            return s;
        };
        // Presses across the field.
        auto pressesAcross = [&](const char* where) {
            SCOPED_TRACE(where);
            for (const CCoord x : {11, 37, 64, 90, 108}) {
                SCOPED_TRACE(x);
                const Shown shown = redrawn();
                const std::string& edited = field->getEditText();
                ASSERT_NE(shown.start, std::string::npos);
                ASSERT_LE(shown.piece.size(), size_t(4 * box.width()));
                size_t expected = shown.start + shown.piece.size();
                for (size_t pos = shown.start; pos < shown.start + shown.piece.size(); pos = nextCharacterOf(edited, pos)) {
                    const CCoord before = shown.xAt(edited, pos) - shown.left;
                    const CCoord after = shown.xAt(edited, nextCharacterOf(edited, pos)) - shown.left;
                    if (shown.left + (before + after) / 2 > x) {
                        expected = pos;
                        break;
                    }
                }
                step("a press", [&] { driver.click(CPoint(x, 15)); });
                EXPECT_EQ(field->getCaret(), expected);
            }
        };

        step("the press that starts the edit", [&] { driver.click(CPoint(50, 15)); }, true);
        EXPECT_EQ(field->getCaret(), text.size());
        step("End", [&] { driver.keyDown(0, VKEY_END); });
        pressesAcross("at the end");
        step("Home", [&] { driver.keyDown(0, VKEY_HOME); });
        EXPECT_EQ(lastShown().start, 0u);
        pressesAcross("at the start");
        step("to the middle", [&] {
            for (size_t n = 0; n < characters / 2; ++n)
                driver.keyDown(0, VKEY_RIGHT);
        });
        pressesAcross("in the middle");
        step("Right", [&] { driver.keyDown(0, VKEY_RIGHT); });
        for (int n = 0; n < 8; ++n)
            step("typing", [&] { driver.keyDown('x'); });
        for (int n = 0; n < 60; ++n)
            step("Left", [&] { driver.keyDown(0, VKEY_LEFT); });
        step("Backspace", [&] { driver.keyDown(0, VKEY_BACK); });
        step("Delete", [&] { driver.keyDown(0, VKEY_DELETE); });
        step("a redraw", [&] { field->setDirty(true); });
        step("End", [&] { driver.keyDown(0, VKEY_END); });
        for (int n = 0; n < 20; ++n)
            step("Backspace at the end", [&] { driver.keyDown(0, VKEY_BACK); });
        driver.keyDown(0, VKEY_ESCAPE);
    }
}

// A megabyte of bytes that are no UTF-8 (continuation bytes alone, shown
// as replacement characters) is stepped over four bytes at a time, and
// measured no further than the field shows.
TEST_F(TextField, AMegabyteOfBytesThatAreNoUtf8IsSteppedFourAtATime) {
    const std::string junk(size_t{1} << 20, '\x80');
    field->setText(junk.c_str());
    driver.click(CPoint(50, 15));
    const size_t bound = size_t(4 * field->getViewSize().width());
    struct Step {
        const char* name;
        unsigned char key;
        size_t caret, size;  // after the key
    } steps[] = {
        {"End", VKEY_END, junk.size(), junk.size()},
        {"Left", VKEY_LEFT, junk.size() - 4, junk.size()},
        {"Backspace", VKEY_BACK, junk.size() - 8, junk.size() - 4},
        {"Home", VKEY_HOME, 0, junk.size() - 4},
        {"Delete", VKEY_DELETE, 0, junk.size() - 8},
        {"Right", VKEY_RIGHT, 4, junk.size() - 8},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        driver.clearDraws();
        driver.keyDown(0, step.key);
        driver.idle();
        EXPECT_EQ(field->getCaret(), step.caret);
        EXPECT_EQ(field->getEditText().size(), step.size);
        EXPECT_LE(driver.draws().longestMeasured(), bound);
    }
    driver.keyDown(0, VKEY_ESCAPE);
}

// The UTF-8 form of a code point.
std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Typing past the field's width, and moving the caret back to the start,
// the edited text scrolls: the caret and the characters on either side of
// it always lie inside the field, drawn as typed, whatever the alignment;
// back at the start the text begins at the field's left edge.
TEST_F(TextField, TheCaretAndTheCharactersBesideItStayInsideTheFieldWhileEditing) {
    const std::u32string typed = U"Acoustic Bass \u0416\u0443\u043A \u03A9mega \u20AC5 Long Tail";
    const CRect box = field->getViewSize();
    auto expectCaretInside = [&](const char* when) {
        SCOPED_TRACE(when);
        const Shown s = redrawn();
        const std::string& text = field->getEditText();
        // What the field shows, from the text's start (a text this short
        // is measured from there), and no more.
        ASSERT_EQ(s.start, 0u) << s.piece;
        EXPECT_TRUE(s.piece == text || s.xAt(text, s.piece.size()) > box.right) << s.piece;
        const size_t caret = field->getCaret();
        auto xAt = [&](size_t bytes) { return s.xAt(text, bytes); };
        EXPECT_EQ(s.caret, xAt(caret)) << "the caret stands where its text is";
        EXPECT_GE(s.caret, box.left);
        EXPECT_LT(s.caret, box.right);
        // The characters beside the caret: from the start of the one before
        // to the end of the one after.
        size_t before = caret, after = caret;
        if (before > 0)
            for (--before; before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80;)
                --before;
        if (after < text.size())
            for (++after; after < text.size() && (static_cast<unsigned char>(text[after]) & 0xC0) == 0x80;)
                ++after;
        EXPECT_GE(xAt(before), box.left) << "caret at byte " << caret << " of " << text;
        EXPECT_LE(xAt(after), box.right) << "caret at byte " << caret << " of " << text;
    };
    for (const CHoriTxtAlign align : {kCenterText, kLeftText, kRightText}) {
        SCOPED_TRACE(align);
        field->setHoriAlign(align);
        driver.click(CPoint(50, 15));
        driver.keyDown(0, VKEY_BACK);
        std::string expected;
        for (const char32_t c : typed) {
            EXPECT_EQ(driver.keyDown(long(c)), 1);
            expected += utf8Of(c);
            expectCaretInside("typing");
        }
        ASSERT_EQ(field->getEditText(), expected);
        ASSERT_GT(RecordingDrawContext::fixedTextWidth(expected.c_str(), redrawn().fontSize), 2 * box.width())
            << "the text reaches well past the field";
        for (size_t n = 0; n < typed.size(); ++n) {
            driver.keyDown(0, VKEY_LEFT);
            expectCaretInside("moving left");
        }
        EXPECT_EQ(field->getCaret(), 0u);
        EXPECT_EQ(redrawn().left, box.left) << "back at the start the text scrolled back";
        // Typing in the middle keeps the caret in view too.
        for (int n = 0; n < 20; ++n)
            driver.keyDown(0, VKEY_RIGHT);
        driver.keyDown('x');
        expectCaretInside("typing in the middle");
        driver.keyDown(0, VKEY_END);
        expectCaretInside("at the end");
        driver.keyDown(0, VKEY_HOME);
        expectCaretInside("at the start");
        driver.keyDown(0, VKEY_ESCAPE);
    }
}

TEST(Utf8Text, IllFormedSequencesAndNoncharactersBecomeOneReplacementEach) {
    const std::string R(ReplacementCharacter);
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Kick 1", "Kick 1"},
        {"Caf\xE9.wav", "Caf" + R + ".wav"},
        {"\x80\xBF", R + R},                                     // lone continuation bytes
        {"a\xC3", "a" + R},                                      // two-byte character cut
        {"a\xE2\x82z", "a" + R + "z"},                           // three-byte character cut: one piece
        {"a\xF0\x9D\x84", "a" + R},                              // four-byte character cut
        {"\xC0\xAF", R + R},                                     // overlong: C0 never starts one
        {"\xE0\x80\xAF", R + R + R},                             // overlong three-byte
        {"\xED\xA0\x80", R + R + R},                             // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},                     // above U+10FFFF
        {"\xEF\xB7\x90", R},                                     // U+FDD0
        {"\xF0\x9F\xBF\xBF", R},                                 // U+1FFFF
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBD", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawableUtf8(c.in), c.out) << c.in;
        EXPECT_EQ(isDrawableUtf8(c.in), c.in == c.out) << c.in;
    }
}

TEST(Utf8Text, PrefixesEndAtCharacterBoundaries) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xE9z";  // a é € 𝄞 (Latin-1 é) z
    const size_t ends[] = {0, 1, 3, 6, 10, 11, 12, 12};
    for (size_t n = 0; n < std::size(ends); ++n)
        EXPECT_EQ(utf8PrefixBytes(text, n), ends[n]) << n << " characters";
}

TEST(TextLabel, ShowsItsTextAndRedrawsOnlyForANewOne) {
    GuiTestDriver driver;
    CFrame* frame = new CFrame(CRect(0, 0, 200, 50), nullptr, nullptr);
    driver.attach(frame);
    auto* label = new CTextLabel(CRect(5, 5, 105, 21), "Snare");
    label->setTransparency(true);
    label->setStyle(CParamDisplay::kNoFrame);
    label->setHoriAlign(kLeftText);
    label->setFont(kNormalFontSmall);
    label->setFontColor(CColor(1, 2, 3));
    frame->addView(label);
    driver.idle();
    auto records = driver.draws().recordsOf(label);
    ASSERT_EQ(records.size(), 1u);  // transparent, no frame: the text alone
    EXPECT_EQ(records[0]->text, "Snare");
    EXPECT_EQ(records[0]->op.align, kLeftText);
    EXPECT_EQ(records[0]->op.state.fontSize, 11);
    EXPECT_EQ(records[0]->op.state.fontColor, CColor(1, 2, 3));

    label->setText("Snare");
    EXPECT_FALSE(label->isDirty());
    label->setText("Kick");
    EXPECT_TRUE(label->isDirty());
    label->setText(nullptr);
    EXPECT_STREQ(label->getText(), "");
    frame->forget();
}

} // namespace
} // namespace guitest
