// The editor base's window: construction, the process-wide bitmap store,
// open, close, destruction and resizing; the page sections by frame id and
// the dependency rows that switch them.
#include "editor/SynthEditor_c.h"
#include "editor/InstanceScope.h"

#include "Source/Synth/Synth.h"
#include "base/OsLib_c.h"
#include "base/Responder_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFontDesc.h"
#include "platform/gui/CFrame.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace VSTGUI;

CBitmap* SynthEditor_c::sBitmapSharedStore[BitmapCount] = {};
// The store's lock lives in the library's own storage: a plug-in unloaded
// by its host leaves nothing of it on the heap.
static Lock_c sharedLockStorage;
Lock_c* const SynthEditor_c::sSharedLock = &sharedLockStorage;
std::atomic<int64_t> SynthEditor_c::sEditorInstanceCount{0};

namespace {

class SharedScope {
public:
    explicit SharedScope(Lock_c* lock) : lock(lock) { lock->getWritePermission(); }
    ~SharedScope() { lock->releaseWritePermission(); }
    SharedScope(const SharedScope&) = delete;
    SharedScope& operator=(const SharedScope&) = delete;

private:
    Lock_c* lock;
};

// What a window whose pictures are missing shows: a plain background and
// one line that says where the pictures were looked for.
class MissingPicturesView : public CView {
public:
    static constexpr CCoord Margin = 12;
    static constexpr CCoord LineHeight = 24;
    static constexpr CColor Back{46, 48, 54};
    static constexpr CColor Text{236, 236, 240};

    MissingPicturesView(const CRect& size, std::string line) : CView(size), line(std::move(line)) {}
    void draw(CDrawContext* context) override {
        context->setFillColor(Back);
        context->fillRect(size);
        context->setFont(kNormalFont);
        context->setFontColor(Text);
        // Drawn whole from its start, where it says what is wrong, as far
        // as the window reaches.
        const bool fitting = context->getTextFitting();
        context->setTextFitting(false);
        context->drawString(line.c_str(), CRect(size.left + Margin, size.top + Margin, size.right - Margin,
                                                size.top + Margin + LineHeight),
                            false, kLeftText);
        context->setTextFitting(fitting);
        setDirty(false);
    }

private:
    std::string line;
};

} // namespace

// ---------------------------------------------------------------- construction

SynthEditor_c::SynthEditor_c(AudioEffect* effect, int count, int background, int setup)
    : AEffGUIEditor(effect), synth(dynamic_cast<Synth*>(effect)),
      editCount(std::clamp(count, 1, MaxEditCount)), backgroundId(background), setupBitmapId(setup) {
    {
        SharedScope shared(sSharedLock);
        holdStore();
    }
    backgroundBitmap = loadBitmap(backgroundId);
    setupBitmap = setupBitmapId >= 0 ? loadBitmap(setupBitmapId) : nullptr;
    takeBackgroundSize();
    clearTables();
    if (synth)
        synth->setSynthEditor(this);
}

SynthEditor_c::~SynthEditor_c() {
    // The window goes first, while every view it holds is whole; a pass of
    // another thread ends before (the instance lock).
    {
        InstanceScope held(synth);
        windowOpen.store(false);
        closePending = false;
        closeCore();
    }
    unloadBitmaps();
    if (synth && synth->getSynthEditor() == this)
        synth->setSynthEditor(nullptr);
}

void SynthEditor_c::holdStore() {
    if (holdsBitmaps)
        return;
    holdsBitmaps = true;
    if (sEditorInstanceCount.fetch_add(1) + 1 == 1)
        std::fill(std::begin(sBitmapSharedStore), std::end(sBitmapSharedStore), nullptr);
}

void SynthEditor_c::takeBackgroundSize() {
    // The designed size first: a host asks before any picture is drawn, and
    // gets the same answer whether the pictures are there or not.
    int w = 0, h = 0;
    if (!CBitmap::designedSize(backgroundId, w, h)) {
        if (backgroundBitmap && backgroundBitmap->isLoaded()) {
            w = backgroundBitmap->getWidth();
            h = backgroundBitmap->getHeight();
        } else {
            // Nothing tells the size: a window that holds the message.
            w = MessageWidth;
            h = MessageHeight;
        }
    }
    width = w;
    height = h;
    rect = {0, 0, VstInt16(height), VstInt16(width)};
}

CBitmap* SynthEditor_c::loadBitmap(int id) {
    if (id < 0 || id >= BitmapCount)
        return nullptr;
    SharedScope shared(sSharedLock);
    // An editor that gave its hold up takes it again to load.
    holdStore();
    if (!sBitmapSharedStore[id])
        sBitmapSharedStore[id] = new CBitmap(id);
    return sBitmapSharedStore[id];
}

void SynthEditor_c::unloadBitmaps() {
    {
        SharedScope shared(sSharedLock);
        if (!holdsBitmaps)
            return;
        holdsBitmaps = false;
        if (sEditorInstanceCount.fetch_sub(1) - 1 == 0) {
            for (CBitmap*& slot : sBitmapSharedStore) {
                if (slot)
                    slot->forget();
                slot = nullptr;
            }
        }
    }
    // Views that show them hold their own references.
    backgroundBitmap = nullptr;
    setupBitmap = nullptr;
}

void SynthEditor_c::clearTables() {
    for (int i = 0; i < MaxEditCount; ++i) {
        controlTable[i] = EditRecord();
        paraTable[i] = uint32_t(i);
    }
    std::fill(std::begin(exchangeFrames), std::end(exchangeFrames), nullptr);
    dirtyCount = 0;
    int32_t drop = 0;
    while (markQueue.pop(&drop)) {
    }
    fullRefresh.store(false);
    idleRefresh.store(false);
    overflowed.store(false);
}

void SynthEditor_c::reInit() {
    windowOpen.store(false);
    depModCount = 0;
    firstOpen = true;
    clearTables();
}

// ---------------------------------------------------------------- open and close

bool SynthEditor_c::open(void* systemWindow) {
    if (!synth)
        return false;
    if (!backgroundBitmap)
        backgroundBitmap = loadBitmap(backgroundId);
    if (!setupBitmap && setupBitmapId >= 0)
        setupBitmap = loadBitmap(setupBitmapId);
    // An id outside the store has no picture to look for.
    if (!backgroundBitmap)
        return false;
    const bool pictures = backgroundBitmap->isLoaded();
    if (!pictures) {
        const std::string place = CBitmap::sourcePlace();
        std::fprintf(stderr, "%s: the editor's background picture (bitmap %d) is missing%s%s; %s\n", "QDV",
                     int(backgroundId), place.empty() ? "" : "; its pictures were looked for in ", place.c_str(),
                     "the window shows only this");
    }
    if (!synth->getFlagInitialized())
        return false;
    InstanceScope held(synth);
    Synth::GuiBusy_c busy(synth);
    // A window from an earlier open goes through the editor's own close,
    // so what the product editor keeps across closes (labels, lists,
    // menus, its timer) comes out of the pages before they go.
    if (frame)
        close();
    // A close asked for inside an idle pass waits for the pass to end: the
    // old window still stands, and no second one is made over it.
    if (frame)
        return false;
    takeBackgroundSize();
    auto* window = new CFrame(CRect(0, 0, width, height), systemWindow, this);
    if (!window->isValid()) {
        window->forget();
        return false;
    }
    AEffGUIEditor::open(systemWindow);
    frame = window;
    if (!pictures) {
        // The window at its size, with the message alone; the product
        // editor builds nothing into it (picturesMissing), and the base
        // counts it open so that idle draws it.
        missingPictures = true;
        frame->addView(new MissingPicturesView(CRect(0, 0, width, height), missingPicturesLine()));
        windowOpen.store(true);
        return true;
    }
    mainFrame = new CModulFrameKx(0, 0, width, height, frame, backgroundBitmap, "MainEditFrame");
    if (setupBitmap && setupBitmap->isLoaded())
        setupFrame = new CModulFrameKx(0, 0, setupBitmap->getWidth(), setupBitmap->getHeight(), frame,
                                       setupBitmap, "MainBackFrame");
    frame->addView(mainFrame);
    if (setupShown)
        switchSetup();
    return true;
}

void SynthEditor_c::close() {
    if (!windowOpen.load() && !frame)
        return;
    // Asked for from inside an idle pass (a host callback): the pass ends
    // first, then the window closes.
    if (inIdlePass && synth && synth->holdsInstance()) {
        closePending = true;
        return;
    }
    // The panels and questions the instance asked for close with its
    // window, whichever window of the process they were shown over: their
    // answers never come. Before the lock, as the engine's deleteEditor.
    if (synth)
        Responder_c::current().cancelDialogs(synth);
    InstanceScope held(synth);
    // Edits made just before the close are told now: no idle pass of this
    // window comes after it.
    if (windowOpen.load() && synth)
        synth->tellHostOfEdits();
    windowOpen.store(false);
    openGestures = 0;
    closeCore();
}

std::string SynthEditor_c::missingPicturesLine() const {
    const std::string place = CBitmap::sourcePlace();
    if (place.empty())
        return "QDV: the editor's pictures are missing (bitmap " + std::to_string(backgroundId) + ")";
    return "QDV: the editor's pictures are missing; it looked for them in " + place;
}

void SynthEditor_c::closeCore() {
    if (!frame)
        return;
    missingPictures = false;
    InstanceScope held(synth);
    // An idle pass of another thread holds the lock: taking it waited for
    // the pass to end. One of this thread defers the close (close).
    // Sections come apart first, so each is forgotten once, by its slot.
    RemoveFrames(FrameCount);
    for (CModulFrameKx*& slot : exchangeFrames)
        if (slot && slot != mainFrame && slot != setupFrame)
            forgetRec(&slot);
    if (mainFrame)
        mainFrame->removeAll(true);
    if (setupFrame)
        setupFrame->removeAll(true);
    if (mainFrame && frame->isChild(mainFrame))
        frame->removeView(mainFrame, false);
    if (setupFrame && frame->isChild(setupFrame))
        frame->removeView(setupFrame, false);
    if (mainFrame)
        mainFrame->forget();
    if (setupFrame)
        setupFrame->forget();
    mainFrame = nullptr;
    setupFrame = nullptr;
    AEffGUIEditor::close();
    for (DepMod_c& row : depModRows)
        row.undefine();
    reInit();
}

void SynthEditor_c::setSize(int w, int h) {
    width = w;
    height = h;
    rect = {0, 0, VstInt16(h), VstInt16(w)};
    if (frame)
        frame->setSize(w, h);
}

void SynthEditor_c::switchResolution() {
    if (!synth)
        return;
    if (frame) {
        if (mainFrame && frame->isChild(mainFrame))
            frame->removeView(mainFrame, false);
        if (setupFrame && frame->isChild(setupFrame))
            frame->removeView(setupFrame, false);
    }
    unloadBitmaps();
    loadScaleBitmaps();
    if (!backgroundBitmap)
        backgroundBitmap = loadBitmap(backgroundId);
    takeBackgroundSize();
    setSize(width, height);
    if (frame)
        frame->setDirty(true);
    setDirty();
}

void SynthEditor_c::switchSetup() {
    if (!setupFrame || !setupBitmap || !backgroundBitmap || !mainFrame || !frame)
        return;
    if (!frame->isChild(mainFrame)) {
        frame->removeView(setupFrame, false);
        if (height != backgroundBitmap->getHeight())
            setSize(backgroundBitmap->getWidth(), backgroundBitmap->getHeight());
        frame->addView(mainFrame);
        setupShown = false;
    } else {
        frame->removeView(mainFrame, false);
        if (height != setupBitmap->getHeight())
            setSize(setupBitmap->getWidth(), setupBitmap->getHeight());
        frame->addView(setupFrame);
        setupShown = true;
    }
    frame->setDirty(true);
    setDirty();
}

// ---------------------------------------------------------------- page sections

void SynthEditor_c::createExchFrame(int id, int x, int y, CBitmap* background, const char* name) {
    if (!validFrameId(id) || x < 0 || y < 0 || !background || background->getWidth() <= 0 ||
        background->getHeight() <= 0 || exchangeFrames[id])
        return;
    exchangeFrames[id] =
        new CModulFrameKx(x, y, background->getWidth(), background->getHeight(), frame, background, name);
}

CModulFrameKx* SynthEditor_c::getExchFrame(int id) const { return validFrameId(id) ? exchangeFrames[id] : nullptr; }

void SynthEditor_c::forgetRec(CModulFrameKx** slot) {
    if (!slot || !*slot)
        return;
    CModulFrameKx* section = *slot;
    *slot = nullptr;
    section->removeAll(true);
    // A section still held by a container is let go by it.
    if (CView* parent = section->getParentView(); parent && parent->isContainer())
        static_cast<CViewContainer*>(parent)->removeView(section, false);
    section->forget();
}

void SynthEditor_c::recurseRemoveFrames(int id, int count) {
    CModulFrameKx* parent = getExchFrame(id);
    if (!parent)
        return;
    const int end = std::min(count, FrameCount);
    for (int j = 1; j < end; ++j) {
        CModulFrameKx* child = exchangeFrames[j];
        if (child && child != parent && child->getParentView() == parent) {
            recurseRemoveFrames(j, count);
            parent->removeView(child, false);
        }
    }
}

void SynthEditor_c::RemoveFrames(int count) {
    if (count < 2)
        return;
    const int end = std::min(count, FrameCount);
    for (int i = 1; i < end; ++i)
        if (exchangeFrames[i])
            recurseRemoveFrames(i, count);
    if (mainFrame)
        for (int i = 1; i < end; ++i)
            if (exchangeFrames[i] && exchangeFrames[i]->getParentView() == mainFrame)
                mainFrame->removeView(exchangeFrames[i], false);
}

// ---------------------------------------------------------------- dependency rows

void SynthEditor_c::defineDepMod(const int (&values)[DepMod_c::Count]) {
    if (depModCount >= MaxDepModRows)
        return;
    depModRows[depModCount++].define(values);
}

void SynthEditor_c::updateDepMod(int index) {
    if (!synth || !windowOpen.load())
        return;
    bool controlled = index == -1;
    for (int r = 0; r < depModCount && !controlled; ++r)
        controlled = depModRows[r].getEditIdx() == index;
    if (controlled) {
        // Passes until one changes nothing (each switch can show a section
        // whose rows pick again).
        constexpr int MaxPasses = MaxDepModRows;
        for (int pass = 0; pass < MaxPasses; ++pass) {
            bool changed = false;
            for (int r = 0; r < depModCount; ++r) {
                const DepMod_c& row = depModRows[r];
                const int p = row.getEditIdx();
                if (p <= 0)
                    continue;
                const int value = synth->getParaVal(p) - synth->getParaLowValue(p);
                selectMod(getExchFrame(row.getFrameIdx()), row.getSubFrames(), value, changed);
            }
            if (!changed)
                break;
            updateDepModStatic();
        }
    }
    if (synth->getHost() == Synth::HostFruity)
        fullRefresh.store(true);
}

void SynthEditor_c::selectMod(CModulFrameKx* parent, const int* childIds, int value, bool& changed) {
    if (!parent || !childIds || childIds[0] <= 0)
        return;
    int n = 0;
    while (n < DepMod_c::Count - 2 && childIds[n] > 0)
        ++n;
    const int id = childIds[std::clamp(value, 0, n - 1)];
    CModulFrameKx* target = getExchFrame(id);
    if (!target)
        return;
    const bool held = parent->isChild(target);
    const bool shown = frame && parent->isAttached(frame);
    if (held && shown) {
        // The section shown stays: drawn on top as a new one would be, but
        // left in the window, so a control dragged in it keeps the mouse.
        parent->moveToTop(target);
        setDirty();
        target->setDirty(true);
        return;
    }
    if (held) {
        parent->removeView(target, false);
    } else {
        for (int k = 0; k < n; ++k) {
            CModulFrameKx* listed = getExchFrame(childIds[k]);
            if (!listed)
                return;
            if (parent->isChild(listed)) {
                parent->removeView(listed, false);
                changed = true;
                break;
            }
        }
    }
    if (shown) {
        // A section shown elsewhere moves here.
        if (CView* other = target->getParentView(); other && other->isContainer())
            static_cast<CViewContainer*>(other)->removeView(target, false);
        parent->addView(target);
        changed = true;
        setDirty();
        target->setDirty(true);
    } else if (held) {
        changed = true;
    }
}

void SynthEditor_c::selectMod(CModulFrameKx* parent, CModulFrameKx** children, int value) {
    if (!parent || !children || !children[0])
        return;
    int n = 0;
    while (children[n])
        ++n;
    CModulFrameKx* target = children[std::clamp(value, 0, n - 1)];
    if (parent->isChild(target))
        return;
    for (int k = 0; k < n; ++k)
        if (parent->isChild(children[k]))
            parent->removeView(children[k], false);
    if (CView* other = target->getParentView(); other && other->isContainer())
        static_cast<CViewContainer*>(other)->removeView(target, false);
    parent->addView(target);
    setDirty();
    target->setDirty(true);
}

void SynthEditor_c::selectModStatic(int parentId, int childId) {
    CModulFrameKx* parent = getExchFrame(parentId);
    CModulFrameKx* child = getExchFrame(childId);
    if (!parent || !child)
        return;
    const bool shown = frame && parent->isAttached(frame);
    if (parent->isChild(child)) {
        // A section staying where it is shown is only brought on top, so a
        // control dragged in it keeps the mouse.
        if (shown)
            parent->moveToTop(child);
        else
            parent->removeView(child, false);
    } else if (shown) {
        if (CView* other = child->getParentView(); other && other->isContainer())
            static_cast<CViewContainer*>(other)->removeView(child, false);
        parent->addView(child);
    }
    child->setDirty(true);
}
