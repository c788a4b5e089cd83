#pragma once
// Doubles for the control tests: an editor that records the edit gestures
// its frame hands it, a listener that reads every report the way the editor
// does (each changed value record once, with the gesture's flags) and
// records presses, and a control whose value is the pointer's place across
// its width.

#include "editor/CControlKx.h"
#include "editor/CMenuBase.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/testing/GuiTestDriver.h"

#include <string>
#include <vector>

namespace editortest {

using namespace VSTGUI;

// A headless editor of the given size; begin and end edits are recorded in
// order ("begin 7", "end 7").
class GestureEditor : public AEffGUIEditor {
public:
    explicit GestureEditor(CCoord width = 400, CCoord height = 300) : AEffGUIEditor(nullptr) {
        rect = {0, 0, VstInt16(height), VstInt16(width)};
    }
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, rect.right, rect.bottom), window, this);
        return true;
    }
    bool beginEdit(long index) override {
        gestures.push_back("begin " + std::to_string(index));
        return true;
    }
    bool endEdit(long index) override {
        gestures.push_back("end " + std::to_string(index));
        return true;
    }
    int opened() const { return count("begin"); }
    int closed() const { return count("end"); }

    std::vector<std::string> gestures;

private:
    int count(const std::string& what) const {
        int n = 0;
        for (const std::string& g : gestures)
            n += g.rfind(what, 0) == 0 ? 1 : 0;
        return n;
    }
};

// What a report carried.
struct Report {
    CControl* control = nullptr;
    int index = -1;
    float value = 0.0f;
    bool stepUp = false;
    bool stepDown = false;
    bool reset = false;
    bool group = false;
    int64_t time = 0;
};

class RecordingListener : public CControlListenerKx {
public:
    void valueChanged(CControl* control) override {
        ++calls;
        auto* own = dynamic_cast<CControlKx*>(control);
        if (!own) {
            Report r;
            r.control = control;
            r.index = int(control->getTag());
            r.value = control->getValue();
            auto* menu = dynamic_cast<CMenuBase*>(control);
            r.group = menu && menu->isGroup();
            r.time = GuiTestDriver::now();
            reports.push_back(r);
            return;
        }
        Report r;
        r.control = control;
        r.stepUp = own->isStepUp();
        r.stepDown = own->isStepDown();
        r.reset = own->isReset();
        r.group = own->isGroup();
        r.time = GuiTestDriver::now();
        if (r.stepUp || r.stepDown) {
            r.index = int(own->getTag());
            reports.push_back(r);
            return;
        }
        int index = -1;
        float value = 0.0f;
        while (own->getValue(&index, &value)) {
            r.index = index;
            r.value = value;
            reports.push_back(r);
        }
    }
    void touched(CControl* control, bool right) override { touches.push_back({control, right}); }
    void tracedMouseOver(CControlKx* control, CPoint& where) override { traced.push_back({control, where}); }

    struct Touch {
        CControl* control;
        bool right;
    };
    struct Trace {
        CControlKx* control;
        CPoint where;
    };
    std::vector<Report> reports;
    std::vector<Touch> touches;
    std::vector<Trace> traced;
    int calls = 0;
};

// Value = the pointer's place across the width; Shift makes it a tenth as
// steep around the press point, as fine drags do.
class SliderControl : public CControlKx {
public:
    SliderControl(const CRect& r, CControlListenerKx* l, int tag, int count = 1)
        : CControlKx(r, l, tag, count) {
        setType(count == 1 ? 2 : TypeMultiValue);
    }
    using CControlKx::valueFromPoint;
    float valueFromPoint(CPoint& where) override {
        return float(where.x - size.left) / float(size.width());
    }
    float valueFromPoint(CPoint& where, bool fine) override {
        const float v = valueFromPoint(where);
        if (!fine)
            return v;
        CPoint from = pressPoint;
        return getStartValue() + (v - valueFromPoint(from)) * 0.1f;
    }
    void handleDoubleClick() override { ++doubleClicks; }
    // A bar as long as the display value.
    void draw(CDrawContext* context) override {
        ++draws;
        CRect bar = size;
        bar.setWidth(CCoord(DispValue() * float(size.width())));
        context->setFillColor(drawColour);
        context->fillRect(bar);
        CControlKx::draw(context);
    }
    int draws = 0;
    // Sets record 1 as a two-value control does from one drag.
    void setSecond(float v) { records[1].userValue = v; }
    int doubleClicks = 0;
};

} // namespace editortest
