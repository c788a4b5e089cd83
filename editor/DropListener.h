#pragma once
// The drop-target side of drags inside the editor: a view onto which a row
// of a list view may be dragged (a trigger drop pad, the performance-set
// list). The dragging list asks each target for its rectangle, tells the
// one under the pointer of every move and of the drop, and holds the
// targets without owning them.

#include "platform/gui/GuiTypes.h"

class DropListener {
public:
    // Where the pointer is, in the coordinates of the targets' parent view;
    // the dragging list sets nothing else.
    struct DragDropData {
        int x = 0;
        int y = 0;
    };

    virtual ~DropListener() = default;
    // The pointer moved over the target; nothing by default.
    virtual void dragMoveListen(DragDropData& data);
    // A row was dropped on the target; nothing by default.
    virtual void dragDropListen(DragDropData& data);
    // The target's rectangle in the coordinates of its parent view.
    virtual VSTGUI::CRect getObjectRect() = 0;
};

inline void DropListener::dragMoveListen(DragDropData&) {}
inline void DropListener::dragDropListen(DragDropData&) {}
