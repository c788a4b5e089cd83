#pragma once
// Doubles for the librarian list tests: an engine that records every
// librarian event it is handed (kind, slot, the record's name, action and
// the editor-work counter during the call) and can answer one with a
// scripted step; result lists of made-up records; the row pictures, each
// one colour that tells which picture drew; and the engine with its editor
// open headless and the driver on it.

#include "editor/LibrarianBrowser_c.h"
#include "editor/LibrarianGUIItem_c.h"
#include "editor/tests/ControlTestEngine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

// What the engine was handed.
struct SentEvent {
    std::string kind;  // "pad", "loop", "kit", "midi"
    int slot;
    std::string name;  // empty for a cleared record
    int action;
    int64_t busy;      // editor-work count during the call
    bool operator==(const SentEvent& o) const {
        return kind == o.kind && slot == o.slot && name == o.name && action == o.action;
    }
};

inline std::ostream& operator<<(std::ostream& os, const SentEvent& e) {
    return os << "{" << e.kind << " " << e.slot << " '" << e.name << "' " << e.action << "}";
}

class LibrarianEngine : public ControlEngine {
public:
    void ProductSpecificUpdate(int entry, PSUData_i* data) override {
        const int64_t busy = getGuiBusy();
        SentEvent e{"", 0, "", -1, busy};
        if (auto* p = dynamic_cast<GUI::LibrarianPadEvent*>(data))
            e = {"pad", p->slot, p->item.name, p->action, busy};
        else if (auto* l = dynamic_cast<GUI::LibrarianLoopEvent*>(data))
            e = {"loop", l->slot, l->item.name, l->action, busy};
        else if (auto* k = dynamic_cast<GUI::LibrarianKitEvent*>(data))
            e = {"kit", k->slot, k->item.name, k->action, busy};
        else if (auto* m = dynamic_cast<GUI::LibrarianMidiEvent*>(data))
            e = {"midi", m->slot, m->item.name, m->action, busy};
        else
            return ControlEngine::ProductSpecificUpdate(entry, data);
        events.push_back(e);
        if (answer)
            answer(e);
    }
    std::vector<SentEvent> events;
    // Runs inside the call, as the engine's own answer would.
    std::function<void(const SentEvent&)> answer;
};

// n records named "<prefix> 00", "<prefix> 01", ...
template <class T>
Tool::Search::Results_c<T> madeResults(int n, const char* prefix = "Item") {
    typename Tool::Search::Results_c<T>::List list;
    for (int i = 0; i < n; ++i) {
        auto item = std::make_shared<T>();
        char name[64];
        std::snprintf(name, sizeof name, "%s %02d", prefix, i);
        item->name = name;
        item->path = Tool::Disk::Path_c(std::string(name) + ".file");
        list.push_back(std::move(item));
    }
    return Tool::Search::Results_c<T>(std::move(list));
}

// The row pictures: a 383 x 13 background and 11 x 11 buttons, each with
// its own tag in the blue of every pixel.
enum PictureTag_t : int { TagBackground = 1, TagButton1, TagButton2, TagButton3, TagSelBackground, TagSelButton1,
                          TagSelButton2, TagSelButton3 };
constexpr int kRowWidth = 383;
constexpr int kButtonSide = 11;

// The engine, its editor open headless over a 600 x 400 background, the
// driver on it and the row pictures.
struct LibrarianRig {
    LibrarianRig() {
        pictures.setSize(TestEditor::BackgroundId, 600, 400);
        engine = std::make_unique<LibrarianEngine>();
        editor = new TestEditor(engine.get(), TestEditor::BackgroundId, -1, 50);  // the engine owns it
        driver.attach(editor);
        editor->open(nullptr);
        main = editor->getMainFrame();
        bitmaps.background = hold(placePicture(kRowWidth, 13, TagBackground));
        bitmaps.button1 = hold(placePicture(kButtonSide, kButtonSide, TagButton1));
        bitmaps.button2 = hold(placePicture(kButtonSide, kButtonSide, TagButton2));
        bitmaps.button3 = hold(placePicture(kButtonSide, kButtonSide, TagButton3));
        bitmaps.selectedBackground = hold(placePicture(kRowWidth, 13, TagSelBackground));
        bitmaps.selectedButton1 = hold(placePicture(kButtonSide, kButtonSide, TagSelButton1));
        bitmaps.selectedButton2 = hold(placePicture(kButtonSide, kButtonSide, TagSelButton2));
        bitmaps.selectedButton3 = hold(placePicture(kButtonSide, kButtonSide, TagSelButton3));
    }
    ~LibrarianRig() {
        engine.reset();
        for (VSTGUI::CBitmap* b : held)
            b->forget();
    }
    LibrarianRig(const LibrarianRig&) = delete;
    LibrarianRig& operator=(const LibrarianRig&) = delete;

    // A list of one kind at (x, y) of the main frame, 395 wide, with the
    // row pictures and the buttons of its kind, as a page makes it.
    template <class T>
    GUI::LibrarianBrowser_c<T>* makeList(int x, int y, int height) {
        auto* list = new GUI::LibrarianBrowser_c<T>(x, y, 395, height, editor->getFrame(), nullptr, editor, 5564);
        list->setRowBitmaps(bitmaps);
        const auto buttons = GUI::LibrarianBrowser_c<T>::kindButtons();
        list->setButtonsShown(buttons.first, buttons.second);
        main->addView(list);
        return list;
    }
    // A point of a list in the frame's coordinates.
    static VSTGUI::CPoint onFrame(const GUI::BrowserContainer_i* list, VSTGUI::CPoint local) {
        return list->localToFrame(local);
    }
    // The middle of a row's button (1 to 3), or of its name (0).
    static VSTGUI::CPoint onRow(const GUI::BrowserContainer_i* list, int row, int button) {
        const auto* r = static_cast<const GUI::LibrarianGUIItem_c*>(list->getRow(row));
        const VSTGUI::CRect area = button == 0 ? r->nameRect() : r->getButtonRect(button);
        return onFrame(list, VSTGUI::CPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2));
    }
    // A click, then time enough that the next press makes no double click.
    void click(VSTGUI::CPoint at, long buttons = VSTGUI::kLButton) {
        driver.click(at, buttons);
        driver.advance(5000);
    }
    VSTGUI::CBitmap* hold(VSTGUI::CBitmap* b) {
        held.push_back(b);
        return b;
    }

    TestPictures pictures;
    VSTGUI::GuiTestDriver driver;
    std::unique_ptr<LibrarianEngine> engine;
    TestEditor* editor = nullptr;
    CModulFrameKx* main = nullptr;
    GUI::LibrarianRowBitmaps_t bitmaps;
    std::vector<VSTGUI::CBitmap*> held;
};

} // namespace editortest
