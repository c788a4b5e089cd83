#pragma once
// Small parts the editor's own controls share: a bitmap held for the life
// of its holder, one picture of a bitmap drawn plain or blended, and a kit
// timer a control owns from its construction to its destruction.

#include "platform/gui/CBitmap.h"
#include "platform/gui/CVSTGUITimer.h"

namespace ControlParts {

// A reference to a shared bitmap (or none), given up with the holder.
class HeldBitmap_c {
public:
    explicit HeldBitmap_c(VSTGUI::CBitmap* bitmap = nullptr) : bitmap(bitmap) {
        if (bitmap)
            bitmap->remember();
    }
    ~HeldBitmap_c() {
        if (bitmap)
            bitmap->forget();
    }
    HeldBitmap_c(const HeldBitmap_c&) = delete;
    HeldBitmap_c& operator=(const HeldBitmap_c&) = delete;

    VSTGUI::CBitmap* get() const { return bitmap; }
    explicit operator bool() const { return bitmap != nullptr; }
    VSTGUI::CBitmap* operator->() const { return bitmap; }
    int width() const { return bitmap ? bitmap->getWidth() : 0; }
    int height() const { return bitmap ? bitmap->getHeight() : 0; }

    // The part of the bitmap from offset drawn into rect, blended by its
    // pixels' alpha when transparent; nothing without a bitmap.
    void draw(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, const VSTGUI::CPoint& offset,
              bool transparent) const {
        if (!bitmap)
            return;
        if (transparent)
            bitmap->drawTransparent(context, rect, offset);
        else
            bitmap->draw(context, rect, offset);
    }

private:
    VSTGUI::CBitmap* bitmap;
};

// A kit timer aimed at a control; stopped and released with its owner.
class OwnTimer_c {
public:
    OwnTimer_c(VSTGUI::CBaseObject* target, int ms) : timer(new VSTGUI::CVSTGUITimer(target, ms)) {}
    ~OwnTimer_c() {
        timer->stop();
        timer->forget();
    }
    OwnTimer_c(const OwnTimer_c&) = delete;
    OwnTimer_c& operator=(const OwnTimer_c&) = delete;

    // Starts it, anew when it runs.
    void start() { timer->start(); }
    void stop() { timer->stop(); }
    bool isRunning() const { return timer->isRunning(); }
    // While it runs, the next firing comes this long from now.
    void setFireTime(int ms) { timer->setFireTime(ms); }
    int getFireTime() const { return timer->getFireTime(); }
    // The notification is this timer's firing.
    bool fired(const VSTGUI::CBaseObject* sender, const char* message) const {
        return sender == timer && VSTGUI::CVSTGUITimer::isTimerMessage(message);
    }

private:
    VSTGUI::CVSTGUITimer* timer;
};

} // namespace ControlParts
