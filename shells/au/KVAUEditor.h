#pragma once
// The drum machine's editor in the Audio Unit deliverable: the product
// editor, made once by the unit and shared with the unit's views by
// reference count (the unit holds one reference for its life, each view
// one while it shows the editor; whoever lets go of the last deletes it).
// Nothing drives its idle from outside, so it idles itself on the main run
// loop every 50 ms while it is open. The view that attached last is its
// parent view and hears of every edit gesture before the engine does.
//
// Threads: the user-interface thread (the host's view calls, the run loop's
// timer, the unit's destruction); the count changes atomically.

#include "base/Timer_c.h"
#include "editor/VandrelEditor_c.h"

#include <atomic>
#include <cstdint>

class KVAUView;

class KVAUEditor : public VandrelEditor_c {
public:
    static constexpr int IdleMilliseconds = 50;

    // The editor of the engine (the effect); no parent view, no holders.
    explicit KVAUEditor(AudioEffect* effect);
    // Stops the idle timer and closes the window.
    ~KVAUEditor() override;
    KVAUEditor(const KVAUEditor&) = delete;
    KVAUEditor& operator=(const KVAUEditor&) = delete;

    virtual void setParentView(KVAUView* view);
    virtual KVAUView* getParentView();
    // One idle pass of the editor.
    virtual void doIdle();

    // Opens the window into the parent (a view's window, or none) and starts
    // idling; false, and no idling, when the base cannot open.
    bool open(void* parent) override;
    // Stops idling, then closes the window.
    void close() override;
    // Edit gestures: the parent view hears of them first.
    using VandrelEditor_c::beginEdit;
    using VandrelEditor_c::endEdit;
    bool beginEdit(long index) override;
    bool endEdit(long index) override;
    // A new window size is posted as a frame-size notice of the frame (the
    // editor's native view), which the view that shows it follows.
    void setSize(int width, int height) override;

    // The holders: the unit and the views that show the editor. The release
    // that brings the count to 0 deletes the editor.
    void retain();
    void release();
    int64_t getRefCount() const { return refCount.load(); }
    // Idle passes run so far, and whether the idle timer runs.
    uint64_t getIdlePasses() const { return idlePasses; }
    bool isIdling() const { return idleTimer.running.load(); }

private:
    static void editorIdleProc(void* user);

    KVAUView* parentView = nullptr;
    std::atomic<int64_t> refCount{0};
    Timer_c idleTimer;
    uint64_t idlePasses = 0;
};
