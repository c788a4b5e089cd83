// The groove drag source.
#include "editor/CDragSource.h"

#include "Source/Synth/MIDIPlayer_c.h"
#include "base/Disk.h"
#include "base/FileDialog_c.h"

#include <cstdlib>

using namespace VSTGUI;

CDragSource::CDragSource(const CRect& rect, CControlListenerKx* l, int t, MIDIPlayer_c* midiPlayer)
    : CControlKx(rect, l, t), player(midiPlayer) {
    // The no-wheel type makes the wheel do nothing over the source.
    setType(TypeNoWheel);
}

CMouseEventResult CDragSource::onMouseDown(CPoint& where, const long& buttons) {
    if (!player)
        return kMouseEventNotHandled;
    // A press with any other button is taken but starts no drag and asks for no further events.
    if (!(buttons & kLButton))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    uint8_t* data = nullptr;
    int length = 0;
    if (!player->getMIDIDataPtr(&data, &length, false))
        return kMouseEventNotHandled;
    Tool::Disk::Path_c file(NameTemplate);
    const int written = Disk_c::writeTemp(data, length, file);
    // The groove buffer is freed as soon as the write has run, whether or not the write succeeded.
    std::free(data);
    // No file, no drag.
    if (written < 0)
        return kMouseEventNotHandled;
    CPoint start = where;
    // The drag starts at the press point converted to frame coordinates, since the drag is handed
    // to the frame.
    localToFrame(start);
    // A drag the window system refused leaves nobody to read the file.
    if (!performDrag(ViewPoint_t{start.x, start.y}, file, getFrame()))
        Tool::Disk::deleteFile(file);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
