#pragma once
// Table-driven placement checks of the product editor's pages: each row
// names a frame, an edit index, the kind of control the page asks for, its
// place and its picture, and placementFailures walks the built window and
// tells, row by row, where a control differs. The pages' tests keep their
// own tables; one table may mix pages.
//
//     const Placed rows[] = {{F::GenKick1, 774, Shape::Dial, 119, 75, 0, 0, 43}};
//     for (const std::string& failure : placementFailures(*rig.editor, rows))
//         ADD_FAILURE() << failure;
//
// Places are the page's design: a dial's centre (its rectangle follows from its
// film strip, halves rounded toward zero), a curve knob's anchor (x + 3 -
// w/2, y + 1 - w/2), a slider's background area, anything else's top-left
// corner in its frame, with
// the size when the row gives one (0 leaves it unchecked). The picture is
// a bitmap the control draws (its film strip, its cells, its handle); 0
// leaves it unchecked (text controls, and a drop area, whose mark shows
// only while marked).

#include "editor/CMIKnob.h"
#include "editor/CModDepthDisp.h"
#include "editor/COnOffButtonKx.h"
#include "editor/CPlusMinusDisplay.h"
#include "editor/CRadioButtonKx.h"
#include "editor/CSampleDisplayQD_c.h"
#include "editor/CScrollbarKx.h"
#include "editor/CSliderKx.h"
#include "editor/CTouchAreaKx.h"
#include "editor/CVarDisplay.h"
#include "editor/SampleDropArea.h"
#include "editor/VandrelEditor_c.h"
#include "editor/tests/ProductEditorRig.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/COptionMenu.h"
#include "platform/gui/RecordingDrawContext.h"

#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace editortest {

enum class Shape { Dial, Curve, Slider, OnOff, Radio, Menu, Value, Depth, Button, Drop, Zoom, Scroll, Wave };

inline const char* shapeName(Shape s) {
    constexpr const char* Names[] = {"dial",  "curve knob", "slider", "on/off", "radio group", "menu",  "value display",
                                     "depth", "button",     "drop area", "zoom display", "scroll bar", "waveform"};
    return Names[int(s)];
}

struct Placed {
    int frame;
    int index;
    Shape shape;
    int x, y;
    int w = 0, h = 0;
    int picture = 0;
};

inline bool hasShape(VSTGUI::CView* v, Shape s) {
    switch (s) {
    case Shape::Dial:
    case Shape::Curve: {
        auto* knob = dynamic_cast<CMIKnob*>(v);
        return knob && !dynamic_cast<AniSliderH*>(v);
    }
    case Shape::Slider: return dynamic_cast<CSliderKx*>(v) != nullptr;
    case Shape::OnOff: return dynamic_cast<COnOffButtonKx*>(v) != nullptr;
    case Shape::Radio: return dynamic_cast<CRadioButtonKx*>(v) != nullptr;
    case Shape::Menu: return dynamic_cast<VSTGUI::COptionMenu*>(v) != nullptr;
    case Shape::Value: return dynamic_cast<CVarDisplay*>(v) != nullptr;
    case Shape::Depth: return dynamic_cast<CModDepthDisp*>(v) != nullptr;
    case Shape::Button: return dynamic_cast<CTouchAreaKx*>(v) != nullptr;
    case Shape::Drop: return dynamic_cast<GUI::SampleDropArea*>(v) != nullptr;
    case Shape::Zoom: return dynamic_cast<CPlusMinusDisplay*>(v) != nullptr;
    case Shape::Scroll: return dynamic_cast<CScrollbarKx*>(v) != nullptr;
    case Shape::Wave: return dynamic_cast<CSampleDisplayQD_c*>(v) != nullptr;
    }
    return false;
}

// The bitmaps a view draws, in order (a drop area's mark only while marked).
inline std::vector<const VSTGUI::CBitmap*> bitmapsDrawn(VSTGUI::CView& view) {
    const VSTGUI::CRect r = view.getViewSize();
    VSTGUI::RecordingDrawContext context(r.right + 1, r.bottom + 1);
    context.setDrawingView(&view);
    view.draw(&context);
    std::vector<const VSTGUI::CBitmap*> out;
    for (const auto& record : context.records())
        if (record.op.kind == VSTGUI::CDrawContext::DrawOp::Kind::Bitmap)
            out.push_back(record.op.bitmap);
    return out;
}

// Where the row expects the view's rectangle; size 0 x 0 when only the
// corner is checked.
inline VSTGUI::CRect expectedRect(const VandrelEditor_c& editor, const Placed& p) {
    const VSTGUI::CBitmap* strip = editor.picture(p.picture);
    if ((p.shape == Shape::Dial || p.shape == Shape::Curve) && strip) {
        auto* knob = dynamic_cast<CMIKnob*>(viewAt(editor, p.index));
        const int pictures = knob ? knob->getPictures() : 1;
        const int w = strip->getWidth(), h = strip->getHeight() / (pictures > 0 ? pictures : 1);
        if (p.shape == Shape::Curve)
            return VSTGUI::CRect(p.x + 3 - w / 2, p.y + 1 - w / 2, p.x + 3 - w / 2 + w, p.y + 1 - w / 2 + w);
        return VSTGUI::CRect(p.x - w / 2, p.y - h / 2, p.x + w - w / 2, p.y + h - h / 2);
    }
    return VSTGUI::CRect(p.x, p.y, p.x + p.w, p.y + p.h);
}

// One line per difference; empty when every row holds.
inline std::vector<std::string> placementFailures(const VandrelEditor_c& editor, std::span<const Placed> rows) {
    std::vector<std::string> failures;
    for (const Placed& p : rows) {
        std::ostringstream where;
        where << "frame " << p.frame << ", entry " << p.index << " (" << shapeName(p.shape) << "): ";
        VSTGUI::CView* view = viewAt(editor, p.index);
        if (!view) {
            failures.push_back(where.str() + "no control");
            continue;
        }
        if (!hasShape(view, p.shape)) {
            failures.push_back(where.str() + "another kind of control");
            continue;
        }
        if (view->getParentView() != editor.getExchFrame(p.frame)) {
            failures.push_back(where.str() + "in another frame");
            continue;
        }
        if (auto* own = dynamic_cast<CControlKx*>(view); own && own->getTag() != p.index) {
            failures.push_back(where.str() + "tag " + std::to_string(own->getTag()));
            continue;
        }
        // A slider's place is its background area; its rectangle is its
        // handle's track.
        auto* slider = dynamic_cast<CSliderKx*>(view);
        const VSTGUI::CRect expected = expectedRect(editor, p),
                            seen = slider ? slider->getBackgroundArea() : view->getViewSize();
        const bool sized = expected.width() > 0 || expected.height() > 0;
        if (seen.getTopLeft() != expected.getTopLeft() || (sized && seen != expected)) {
            std::ostringstream s;
            s << "at " << seen.left << "," << seen.top << " " << seen.width() << " x " << seen.height()
              << ", designed at " << expected.left << "," << expected.top;
            if (sized)
                s << " " << expected.width() << " x " << expected.height();
            failures.push_back(where.str() + s.str());
            continue;
        }
        if (p.picture == 0)
            continue;
        const std::vector<const VSTGUI::CBitmap*> drawn = bitmapsDrawn(*view);
        const VSTGUI::CBitmap* want = editor.picture(p.picture);
        if (!want || std::find(drawn.begin(), drawn.end(), want) == drawn.end())
            failures.push_back(where.str() + "does not draw picture " + std::to_string(p.picture));
    }
    return failures;
}

} // namespace editortest
