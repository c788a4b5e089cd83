// The sample drop area of the sampler page's layer lines.
#include "editor/SampleDropArea.h"

#include "Source/Synth/Synth.h"
#include "editor/DroppedFiles.h"
#include "editor/InstanceScope.h"
#include "engine/EditorPayloads.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"

#include <cstring>

using namespace VSTGUI;

namespace GUI {

SampleDropArea::SampleDropArea(const CRect& size, CControlListenerKx* listener, int tag, CFontDesc* font,
                               CColor colour, CHoriTxtAlign align)
    : CControlKx(size, listener, tag), areaFont(font) {
    drawColour = colour;
    horiAlign = align;
    showsText = true;
    // Drawn over its section's background: what a mark leaves is painted
    // over again when the mark goes.
    setTransparency(true);
}

SampleDropArea::~SampleDropArea() { setMarkBitmap(nullptr); }

void SampleDropArea::setMarkBitmap(CBitmap* bitmap) {
    if (bitmap == markBitmap)
        return;
    if (bitmap)
        bitmap->remember();
    if (markBitmap)
        markBitmap->forget();
    markBitmap = bitmap;
}

void SampleDropArea::mark(bool on) {
    if (on == marked)
        return;
    marked = on;
    setDirty(true);
}

// A row already marked as the pad sample browser's target keeps its mark
// when a drag passes over it.
void SampleDropArea::onDragEnter(CDragContainer*, const CPoint&) {
    if (marked)
        return;
    dragMarked = true;
    mark(true);
}

void SampleDropArea::onDragLeave(CDragContainer*, const CPoint&) { endDragMark(); }

void SampleDropArea::endDragMark() {
    if (!dragMarked)
        return;
    dragMarked = false;
    mark(false);
}

bool SampleDropArea::onDrop(CDragContainer* drag, const CPoint&) {
    // The drop ends the drag: no leave follows it.
    endDragMark();
    if (!drag)
        return false;
    DraggedFilePath_c payload;
    payload.files = droppedFiles(*drag);
    if (payload.files.empty())
        return false;
    AEffGUIEditor* editor = getEditor();
    Synth* engine = editor ? dynamic_cast<Synth*>(editor->getEffect()) : nullptr;
    if (!engine)
        return false;
    payload.targetEntry = int(getTag());
    payload.sourceName = SourceName;
    InstanceScope held(engine);
    Synth::GuiBusy_c busy(engine);
    engine->ProductSpecificUpdate(-1, &payload);
    return true;
}

CMouseEventResult SampleDropArea::onMouseDown(CPoint&, const long&) { return kMouseEventNotHandled; }

void SampleDropArea::draw(CDrawContext* context) {
    if (marked && markBitmap)
        markBitmap->draw(context, size);
    const CColor noted = context->getFontColor();
    context->setFontColor(drawColour);
    context->setFont(areaFont, areaFont ? areaFont->getSize() : 0, areaFont ? areaFont->getStyle() : -1);
    CRect textArea = size;
    textArea.left += 1;
    context->drawString(dispText.c_str(), textArea, false, horiAlign);
    context->setFontColor(noted);
    CControlKx::draw(context);
}

bool SampleDropArea::isTypeOf(const char* name) const {
    return (name && std::strcmp(name, "SampleDropArea") == 0) || CControlKx::isTypeOf(name);
}

} // namespace GUI
