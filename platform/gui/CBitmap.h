#pragma once
// A picture the kit draws: its size and its pixels, each a 32-bit value with
// alpha in the high byte and then red, green and blue, premultiplied by
// alpha (the layout of a Cairo ARGB32 image, one row after the other with
// no gaps). Counted; the pixels never change after construction, so editors
// on several threads may draw one bitmap.
//
// A bitmap made from an integer resource id asks the process's loader for
// the picture named "bmp" followed by the id in five digits ("bmp00001").
// The kit's own loader finds nothing; the drawing layer installs one that
// reads its picture files, tests install their own. A picture the loader
// cannot give, or gives with a side of 0 or above MaxSide pixels or with
// the wrong number of pixels, leaves the bitmap 0 by 0 pixels: it draws
// nothing.
//
// Beside the loader, the picture source can tell the size each picture is
// designed to have (the art's table), which holds whether the picture loads
// or not, and where the loader looks (a folder), for messages. A picture
// whose designed size the source tells has that size from the start and is
// read when its pixels are first wanted (isLoaded, getPixels, getPixel, a
// draw): a window reads only the pictures it shows. A picture that then
// cannot be read is 0 by 0; one read at another size takes that size.

#include "platform/gui/CReferenceCounter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace VSTGUI {

class CDrawContext;

class CBitmap : public CReferenceCounter {
public:
    static constexpr int MaxSide = 8192;

    explicit CBitmap(int resourceId);
    // A bitmap of its own pixels (width x height of them); with a side out
    // of range or the wrong count it is 0 by 0.
    CBitmap(int width, int height, std::vector<uint32_t> pixels);
    // Every pixel transparent.
    CBitmap(int width, int height);

    int getWidth() const { return width.load(std::memory_order_acquire); }
    int getHeight() const { return height.load(std::memory_order_acquire); }
    // The id it was loaded by; -1 for one made from pixels.
    int getResourceId() const { return resourceId; }
    bool isLoaded() const {
        settle();
        return getWidth() > 0;
    }
    // width x height pixels; null for a 0 by 0 bitmap.
    const uint32_t* getPixels() const {
        settle();
        return pixels.empty() ? nullptr : pixels.data();
    }
    uint32_t getPixel(int x, int y) const {
        settle();
        return pixels[size_t(y) * size_t(getWidth()) + size_t(x)];
    }

    // Draws into the rectangle the part of the picture that starts at the
    // offset, pixels copied as they are (alpha ignored).
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());
    // The same, blended by each pixel's alpha: transparent pixels show what
    // lies below.
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());
    // Blended by each pixel's alpha times alpha / 255.
    void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(),
                        unsigned char alpha = 128);

    // A picture as a loader gives it.
    struct Image_t {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };
    // Fills the image of the named picture; false when there is none.
    using Loader_t = std::function<bool(const char* name, Image_t& image)>;
    // The designed width and height of a resource id's picture; false when
    // the source does not know it.
    using SizeLookup_t = std::function<bool(int id, int& width, int& height)>;
    // Where bitmaps by resource id come from.
    struct Source_t {
        Loader_t loader;           // the pictures; empty: none
        SizeLookup_t designedSize;  // their sizes without loading them; empty: unknown
        std::string place;         // where the loader looks, as the user may be told; may be empty
    };
    // Installs the source of later bitmaps; an empty loader puts back the
    // kit's own, which finds nothing.
    static void setSource(Source_t source);
    // A source of this loader alone (no sizes, no place).
    static void setLoader(Loader_t loader);
    // The designed size of a resource id's picture, from the source; false
    // when it does not know it.
    static bool designedSize(int id, int& width, int& height);
    // Where the source's loader looks; empty when it does not say.
    static std::string sourcePlace();
    // "bmp%05d" of the id.
    static std::string resourceName(int id);

    // The pixel value of a colour (premultiplied).
    static uint32_t pixelOf(const CColor& colour);
    // The colour of a pixel value (alpha and premultiplied channels as
    // stored).
    static CColor colourOf(uint32_t pixel);

private:
    void adopt(int w, int h, std::vector<uint32_t>&& p);
    // Reads a picture left for later; once, whichever thread asks first.
    void settle() const;

    std::atomic<int> width{0};
    std::atomic<int> height{0};
    int resourceId = -1;
    std::vector<uint32_t> pixels;
    // The loader of a picture not read yet.
    Loader_t pending;
    mutable std::atomic<bool> unread{false};
    mutable std::once_flag read;
};

} // namespace VSTGUI
