/*
 * Keeps one process-wide picture source behind a mutex and builds bitmaps either from that source
 * or from given pixels. The source's functions are copied out under the lock and called after it
 * is released. A bitmap whose designed size is known takes that size at construction and keeps its
 * own copy of the loader, which settle runs once on first use. A bitmap of unknown size reads its
 * picture in the constructor. Every route to pixels passes through adopt, which checks the sides
 * and the pixel count.
 */
#include "platform/gui/CBitmap.h"

#include "platform/gui/CDrawContext.h"

#include <cstdio>
#include <mutex>

namespace VSTGUI {

namespace {

struct SourceSlot {
    std::mutex mutex;
    CBitmap::Source_t source;
};

// A function-local static is made on its first call, so bitmaps built during other files' static
// initialisation still find the slot.
SourceSlot& sourceSlot() {
    static SourceSlot slot;
    return slot;
}

} // namespace

std::string CBitmap::resourceName(int id) {
    char name[32];
    // At least five digits: id 42 gives "bmp00042" and 123456 gives "bmp123456"; 32 bytes hold the
    // name of any int.
    std::snprintf(name, sizeof name, "bmp%05d", id);
    return name;
}

void CBitmap::setSource(Source_t source) {
    std::lock_guard<std::mutex> guard(sourceSlot().mutex);
    sourceSlot().source = std::move(source);
}

void CBitmap::setLoader(Loader_t loader) { setSource({std::move(loader), {}, {}}); }

bool CBitmap::designedSize(int id, int& w, int& h) {
    SizeLookup_t lookup;
    {
        std::lock_guard<std::mutex> guard(sourceSlot().mutex);
        // The lookup is copied under the lock and called outside it, so a lookup that calls
        // setSource or sourcePlace cannot deadlock on the mutex.
        lookup = sourceSlot().source.designedSize;
    }
    int width = 0, height = 0;
    // The out-parameters are written only on success; a negative id, or a side of 0 or above
    // MaxSide, counts as unknown.
    if (id < 0 || !lookup || !lookup(id, width, height) || width < 1 || height < 1 || width > MaxSide ||
        height > MaxSide)
        return false;
    w = width;
    h = height;
    return true;
}

std::string CBitmap::sourcePlace() {
    std::lock_guard<std::mutex> guard(sourceSlot().mutex);
    return sourceSlot().source.place;
}

CBitmap::CBitmap(int id) : resourceId(id) {
    // A negative id is kept as the resource id but loads nothing.
    if (id < 0)
        return;
    Loader_t loader;
    {
        std::lock_guard<std::mutex> guard(sourceSlot().mutex);
        loader = sourceSlot().source.loader;
    }
    if (!loader)
        return;
    int w = 0, h = 0;
    // A known size defers the read, and the bitmap keeps its own copy of the loader, so a later
    // setSource does not change what this bitmap reads.
    if (designedSize(id, w, h)) {
        // Its size now, its pixels when first wanted.
        width.store(w, std::memory_order_release);
        height.store(h, std::memory_order_release);
        pending = std::move(loader);
        unread.store(true, std::memory_order_release);
        return;
    }
    // An unknown size means the picture is read now; a failed read or a rejected image leaves the
    // bitmap 0 by 0.
    Image_t image;
    if (loader(resourceName(id).c_str(), image))
        adopt(image.width, image.height, std::move(image.pixels));
}

void CBitmap::settle() const {
    // Fast path once the picture is read: this acquire pairs with the release at the end, so the
    // pixels written before it are visible.
    if (!unread.load(std::memory_order_acquire))
        return;
    // Threads that ask meanwhile wait for this one reading.
    std::call_once(read, [this] {
        // The reading is what the picture always held: const for its users.
        auto* self = const_cast<CBitmap*>(this);
        Image_t image;
        if (pending(resourceName(resourceId).c_str(), image))
            self->adopt(image.width, image.height, std::move(image.pixels));
        // On a failed read, drop the designed size the constructor stored so the bitmap becomes 0
        // by 0; a read at another size has already replaced that size in adopt.
        if (pixels.empty()) {
            self->width.store(0, std::memory_order_release);
            self->height.store(0, std::memory_order_release);
        }
        // Releases the loader copy and anything it captured.
        self->pending = nullptr;
        unread.store(false, std::memory_order_release);
    });
}

CBitmap::CBitmap(int w, int h, std::vector<uint32_t> p) { adopt(w, h, std::move(p)); }

CBitmap::CBitmap(int w, int h) {
    // Zero is transparent black in the premultiplied layout; a side out of range leaves the bitmap
    // 0 by 0.
    if (w > 0 && h > 0 && w <= MaxSide && h <= MaxSide)
        adopt(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0u));
}

void CBitmap::adopt(int w, int h, std::vector<uint32_t>&& p) {
    // Rejected input leaves the bitmap as it was. The count is computed in size_t, and with sides
    // of at most 8192 the product stays within 67,108,864; for example, 2 by 3 needs exactly 6
    // pixels.
    if (w < 1 || h < 1 || w > MaxSide || h > MaxSide || p.size() != size_t(w) * size_t(h))
        return;
    pixels = std::move(p);
    width.store(w, std::memory_order_release);
    height.store(h, std::memory_order_release);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    // A null context draws nothing; 255 leaves the pixels' own alpha unscaled.
    if (context)
        context->drawBitmap(*this, rect, offset, CDrawContext::BitmapBlend::Copy, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (context)
        context->drawBitmap(*this, rect, offset, CDrawContext::BitmapBlend::Alpha, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, unsigned char alpha) {
    if (context)
        context->drawBitmap(*this, rect, offset, CDrawContext::BitmapBlend::Alpha, alpha);
}

uint32_t CBitmap::pixelOf(const CColor& c) {
    // Each channel is multiplied by alpha / 255 and rounded to nearest: red 255 at alpha 128 gives
    // (32640 + 127) / 255 = 128, so 0x80800000. Alpha 255 leaves the channels unchanged, and alpha
    // 0 makes them 0.
    auto scale = [&](unsigned char v) { return uint32_t((unsigned(v) * c.alpha + 127) / 255); };
    return uint32_t(c.alpha) << 24 | scale(c.red) << 16 | scale(c.green) << 8 | scale(c.blue);
}

CColor CBitmap::colourOf(uint32_t p) {
    // There is no division by alpha: the premultiplied channels come back as stored.
    return CColor((unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p, (unsigned char)(p >> 24));
}

} // namespace VSTGUI
