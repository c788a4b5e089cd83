#pragma once
// The slice selector: one loop cut into slices. The loop's waveform is
// reduced once per sample into a cache of pixel rows; each slice shows as a
// framed section in its own colour (lit while it sounds, light while it is
// painted, else alternating by its number) with its drum class letter and
// a bar in its group level's colour. A click plays the slice (velocity from
// the height of the click), a drag of a handle in the bottom strip moves
// the boundary between two slices, a right click in the strip adds a
// boundary there or removes the one under it.
//
// The slice records and the count are the loop slicer's own (the engine's
// slice display data points at them): edits change them in place, each
// within the neighbours (no slice shorter than one frame, none out of
// order), and the engine is told at once (a SliceInfo_c for an added or
// removed slice, no payload for a moved boundary). Records, count and
// sample are read only under the engine's instance lock. The count is
// read as at most 64 and trimmed of trailing slices that end below frame 1
// before every use.

#include "editor/CSampleDisplayBase_c.h"

#include <cstdint>
#include <vector>

class PSUData_i;
class SliceDisplayData_c;
class SliceData_c;
class Synth;
class WaveSample_c;

namespace VSTGUI {
class CBitmap;
} // namespace VSTGUI

class CSliceSelector : public CSampleDisplayBase_c {
public:
    static constexpr int MaxCapacity = 64;
    static constexpr VSTGUI::CColor ColourEven{88, 120, 117, 255};
    static constexpr VSTGUI::CColor ColourOdd{117, 120, 88, 255};
    static constexpr VSTGUI::CColor ColourMarked{235, 235, 235, 255};
    static constexpr VSTGUI::CColor ColourLamp{175, 33, 31, 255};
    // Group levels 1..10 (higher levels use the last).
    static constexpr int LevelCount = 10;
    static constexpr VSTGUI::CColor LevelColours[LevelCount] = {
        {246, 235, 21, 255}, {143, 214, 0, 255}, {0, 176, 19, 255},  {16, 231, 224, 255}, {6, 155, 221, 255},
        {6, 51, 221, 255},   {135, 0, 209, 255}, {221, 6, 155, 255}, {221, 51, 6, 255},   {221, 147, 6, 255}};
    // The handle strip: presses less than this many pixels above the
    // bottom edge; the frames end this far above it, the level bar lies in
    // the three rows above that.
    static constexpr int HandleStrip = 6, FrameGap = 5, LevelBarRows = 3;
    // The cache's rows leave the strip free.
    static constexpr int CacheGap = 6;
    // A boundary within this many pixels of a press in the strip is
    // grabbed; a pixel x stands for frame (x + ClickOffset) x frames per
    // pixel.
    static constexpr int HandleReach = 10, ClickOffset = 3;
    // A dragged boundary keeps this many pixels' worth of frames from the
    // slice before and after it (one from the end of the last slice) where
    // the neighbours leave room.
    static constexpr int DragMarginPixels = 2;
    // The handle picture is 5 by 5, centred on the boundary's pixel.
    static constexpr int HandleSide = 5, HandleLeft = 3;
    // The class letter's box at the slice's top-left corner.
    static constexpr int LetterWidth = 15, LetterTop = 2, LetterBottom = 12;
    // Audition: key 60, velocity from the height of the click; the lower
    // clicks play at MinVelocity.
    static constexpr int AuditionKey = 60, MaxVelocity = 127, MinVelocity = 16;

    // handle: the boundary handle picture (its top-left 5 x 5 pixels),
    // held; unused: a second picture the selector does not draw. capacity
    // is limited to 64; the slice display data and the engine are not
    // owned.
    CSliceSelector(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, VSTGUI::CBitmap* handle,
                   VSTGUI::CBitmap* unused, int capacity, SliceDisplayData_c* sliceData, Synth* engine);
    ~CSliceSelector() override;

    // The base's setting, then the slice pixels again.
    void setDirty(bool state = true) override;
    // Every slice's first and end pixel from the records.
    void setSliceData();
    // The middle pixel of a counted slice; 0 for another.
    int getSliceMidPos(int slice) const;
    VSTGUI::CColor getMinMaxColorAt(int column) override;
    // Lit, painted, or by the parity of its number.
    VSTGUI::CColor getCurrentColor(int slice) const;
    // Reduces the sample's channel 0 to the pixel rows of the cache.
    void cacheSample(const WaveSample_c* sample);

    void draw(VSTGUI::CDrawContext* context) override;
    void drawSlice(VSTGUI::CDrawContext* context, int slice);
    void drawSliceFrame(VSTGUI::CDrawContext* context, int slice, int level);
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    // A slice still playing is released while the selector knows its
    // engine's window.
    bool removed(VSTGUI::CView* parent) override;
    bool isTypeOf(const char* name) const override;

    // A new slice `slice` from `frame` on, cut off the end of the slice
    // before it: only when frame lies inside that slice (after its first
    // frame) and fewer than `capacity` slices exist. The engine is told.
    void addNewSlice(int slice, int frame);
    // The slice merges into the one before it (slices 1 .. count - 1). The
    // engine is told.
    void deleteSlice(int slice);

    // ---- State, for the page and for tests ----
    int getFirstPixel(int slice) const;
    int getEndPixel(int slice) const;
    // Frames per pixel of edits: the loop length / width, at least 1.
    int getFramesPerPixel();
    int getAuditionSlice() const { return auditionSlice; }
    int getDragSlice() const { return dragSlice; }
    // How often the waveform cache was built.
    int getCacheBuilds() const { return cacheBuilds; }
    int getCachedMaxY(int column) const;
    VSTGUI::CColor getSliceColour(int slice) const;

private:
    // The counted slices (read as at most the capacity, trailing slices
    // ending below frame 1 dropped and the count written back); 0 without
    // records. Under the engine's lock.
    int countSlices();
    SliceData_c* record(int slice) const;
    // The loop length: the end of the last counted slice.
    int64_t loopLength(int count) const;
    // The slice whose pixels hold x (relative to the left edge); -1 for
    // none.
    int sliceAtPixel(int x, int count) const;
    // The sample differs from the one cached.
    bool cacheStale(const WaveSample_c* sample) const;
    void releaseAudition();
    void tellEngine(PSUData_i* payload);

    SliceDisplayData_c* sliceData;
    VSTGUI::CBitmap* handleBitmap;
    int capacity;
    std::vector<int32_t> slicePixels;  // first and end pixel of each slice
    Synth* synth;
    VSTGUI::CColor currentColour = ColourEven;
    std::vector<VSTGUI::CColor> sliceColours;
    // What the cache was built from: the sample, its data, its length,
    // frames 1 + 2 + 3 of channel 0 and frames spread over it.
    float sampleFingerprint = -1.0f;
    float sampleSpread = 0.0f;
    const WaveSample_c* cachedSample = nullptr;
    const float* cachedData = nullptr;
    int32_t cachedFrames = 0;
    std::vector<int32_t> yMin;
    std::vector<int32_t> yMax;
    int auditionSlice = -1;
    int dragSlice = -1;
    int cacheBuilds = 0;
    // The pixels wait for a pass that can read the records.
    bool pixelsStale = true;
};
