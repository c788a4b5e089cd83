#pragma once
// The plain types of the GUI kit: points, rectangles and colours in whole
// pixels (y grows downwards), text alignment and faces, the mouse button and
// modifier bits, the answers of mouse handlers and notifications, and the
// drawing styles.

#include <algorithm>
#include <cstdint>

namespace VSTGUI {

using CCoord = int;

struct CRect;

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    CPoint& offset(CCoord dx, CCoord dy) {
        x += dx;
        y += dy;
        return *this;
    }
    // Inside a rectangle: left and top edges included, right and bottom not.
    constexpr bool isInside(const CRect& rect) const;

    constexpr bool operator==(const CPoint&) const = default;
    constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
};

// A rectangle from (left, top) up to but not including (right, bottom).
struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    // At a corner with a size.
    static constexpr CRect at(CPoint corner, CCoord width, CCoord height) {
        return {corner.x, corner.y, corner.x + width, corner.y + height};
    }

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr CCoord getWidth() const { return width(); }
    constexpr CCoord getHeight() const { return height(); }
    constexpr CPoint getTopLeft() const { return {left, top}; }
    // No pixel inside.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }

    CRect& setWidth(CCoord w) {
        right = left + w;
        return *this;
    }
    CRect& setHeight(CCoord h) {
        bottom = top + h;
        return *this;
    }
    CRect& offset(CCoord dx, CCoord dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& offset(const CPoint& by) { return offset(by.x, by.y); }
    // Moves the top-left corner, keeping the size.
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    // Shrinks by dx at the left and right and dy at the top and bottom.
    CRect& inset(CCoord dx, CCoord dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Swaps edges given the wrong way round.
    CRect& normalize() {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        return *this;
    }
    // Limits this rectangle to the other one (their intersection); an
    // empty result keeps its position with no size.
    CRect& bound(const CRect& o) {
        left = std::max(left, o.left);
        top = std::max(top, o.top);
        right = std::max(left, std::min(right, o.right));
        bottom = std::max(top, std::min(bottom, o.bottom));
        return *this;
    }
    // Grows this rectangle to hold the other one too; an empty one adds
    // nothing.
    CRect& unite(const CRect& o) {
        if (o.isEmpty())
            return *this;
        if (isEmpty())
            return *this = o;
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
        return *this;
    }
    constexpr bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // The two share at least one pixel.
    constexpr bool rectOverlap(const CRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }

    constexpr bool operator==(const CRect&) const = default;
};

constexpr bool CPoint::isInside(const CRect& rect) const { return rect.pointInside(*this); }

// Intersection of two rectangles as a new value.
inline CRect intersection(CRect a, const CRect& b) { return a.bound(b); }

struct CColor {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;

    constexpr CColor() = default;
    constexpr CColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
        : red(r), green(g), blue(b), alpha(a) {}
    constexpr bool operator==(const CColor&) const = default;
};

inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kTransparentCColor{0, 0, 0, 0};

enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

// Text face bits.
enum CTxtFace { kNormalFace = 0, kBoldFace = 1 << 0, kItalicFace = 1 << 1, kUnderlineFace = 1 << 2 };

enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY = 1 };

// Mouse buttons and modifier keys of an event, as one bit set.
enum CButton : long {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,  // the Control key, which takes the Command key's role
    kAlt = 1 << 6,
    kDoubleClick = 1 << 10,  // the second press of a double click
    kMouseWheelInverted = 1 << 11  // the device reports the wheel reversed
};
inline constexpr long kAnyMouseButton = kLButton | kMButton | kRButton;

// What a mouse handler answers.
enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,     // a press: send the moves and the release too
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3
};

// What a notification answers.
enum CMessageResult { kMessageUnknown = 0, kMessageNotified = 1 };

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };
enum CLineStyle { kLineSolid = 0, kLineOnOffDash };

// A key handler's answer when it does not take the key; 1 when it does.
inline constexpr long kKeyNotTaken = -1;

} // namespace VSTGUI
