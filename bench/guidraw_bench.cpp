// The editor's drawing at its full size: a frame of 950 x 600 pixels with 500
// bitmap views (pictures of a film strip with transparency) and 300 text
// labels, redrawn whole through the Cairo painting context; and the copy of
// a whole frame to its X window at the end of an idle (skipped without a
// display; run it under scripts/xvfb.sh); a press into, and a key in, the
// edit of a text field holding a megabyte, each with the redraw that
// follows. The aim for each is under 16 ms.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CTextEdit.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/cairo/CairoDrawContext.h"
#include "platform/gui/x11/X11Frame.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr int Width = 950, Height = 600;
constexpr int Bitmaps = 500, Labels = 300;
constexpr int Picture = 24, Pictures = 32;  // a strip of 32 pictures of 24 x 24

// A knob-like view: picture k of the strip.
class StripView : public CView {
public:
    StripView(const CRect& r, CBitmap* strip, int k) : CView(r), strip(strip), k(k) {}
    void draw(CDrawContext* context) override {
        strip->drawTransparent(context, size, CPoint(0, k * Picture));
        setDirty(false);
    }

private:
    CBitmap* strip;
    int k;
};

// A strip of round pictures with soft edges and a moving mark.
CBitmap* makeStrip() {
    std::vector<uint32_t> pixels(size_t(Picture) * Picture * Pictures, 0u);
    for (int k = 0; k < Pictures; ++k)
        for (int y = 0; y < Picture; ++y)
            for (int x = 0; x < Picture; ++x) {
                const int dx = x - Picture / 2, dy = y - Picture / 2, d2 = dx * dx + dy * dy;
                const unsigned a = d2 < 100 ? 255 : d2 < 144 ? 128 : 0;
                const unsigned v = (x + k * 7) % Picture == y ? a : a / 2;
                pixels[size_t(k * Picture + y) * Picture + size_t(x)] = a << 24 | v << 16 | v << 8 | (a * 3 / 4);
            }
    return new CBitmap(Picture, Picture * Pictures, pixels);
}

// Fills a frame with the bitmaps and labels.
void populate(CFrame& frame, CBitmap* strip) {
    frame.setBackgroundColor(CColor(34, 36, 42));
    for (int i = 0; i < Bitmaps; ++i) {
        const CPoint at(8 + (i % 25) * 37, 8 + (i / 25) * 29);
        frame.addView(new StripView(CRect::at(at, Picture, Picture), strip, i % Pictures));
    }
    for (int i = 0; i < Labels; ++i) {
        const CPoint at(4 + (i % 15) * 63, 10 + (i / 15) * 29);
        auto* label = new CTextLabel(CRect::at(at, 60, 14), ("Snare " + std::to_string(i)).c_str());
        label->setTransparency(true);
        label->setFontColor(CColor(230, 230, 230));
        label->setFont(kNormalFontSmall);
        frame.addView(label);
    }
}

void BM_FullRedraw(benchmark::State& state) {
    CBitmap* strip = makeStrip();
    auto* frame = new CFrame(CRect(0, 0, Width, Height), nullptr, nullptr);
    populate(*frame, strip);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
    CairoDrawContext context(surface);
    for (auto _ : state) {
        frame->drawAll(&context);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_surface_destroy(surface);
    frame->forget();
    strip->forget();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// A field of 200 x 16 pixels holding a megabyte of words, edited: its text
// scrolled to the caret at the end, as the edit starts.
struct HugeEdit {
    static constexpr int FieldWidth = 200;
    CFrame* frame = new CFrame(CRect(0, 0, 300, 40), nullptr, nullptr);
    CTextEdit* field = nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 40);
    CairoDrawContext context{surface};

    HugeEdit() {
        std::string text;
        for (int word = 0; text.size() < (size_t{1} << 20); ++word)
            text += "Snare " + std::to_string(word) + " ";
        field = new CTextEdit(CRect::at(CPoint(10, 10), FieldWidth, 16), nullptr, 0, text.c_str());
        field->setHoriAlign(kLeftText);
        frame->addView(field);
        press(CPoint(20, 15));  // the press that starts the edit
        frame->drawAll(&context);
    }
    ~HugeEdit() {
        frame->forget();
        cairo_surface_destroy(surface);
    }
    void press(CPoint at) {
        frame->handleMouseDown(at, kLButton);
        frame->handleMouseUp(at, kLButton);
    }
};

void BM_PressIntoAHugeEdit(benchmark::State& state) {
    HugeEdit edit;
    int step = 0;
    for (auto _ : state) {
        edit.press(CPoint(12 + (step++ * 37) % (HugeEdit::FieldWidth - 4), 15));
        edit.frame->drawAll(&edit.context);
    }
}
BENCHMARK(BM_PressIntoAHugeEdit)->Unit(benchmark::kMillisecond);

void BM_KeyInAHugeEdit(benchmark::State& state) {
    HugeEdit edit;
    for (auto _ : state) {
        VstKeyCode left{0, VKEY_LEFT, 0};
        edit.frame->handleKeyDown(left);
        edit.frame->drawAll(&edit.context);
    }
}
BENCHMARK(BM_KeyInAHugeEdit)->Unit(benchmark::kMillisecond);

// A frame in a window whose drawing is one fill, redrawn whole: the idle's
// time is the copy of 950 x 600 pixels to the window, with a round trip so
// the server has taken them.
void BM_CopyToWindow(benchmark::State& state) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        state.SkipWithError("no X display (run under scripts/xvfb.sh)");
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t host = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, host, screen->root, 0, 0, Width, Height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, host);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    installX11WindowLayer();
    auto* frame = new CFrame(CRect(0, 0, Width, Height), reinterpret_cast<void*>(uintptr_t(host)), nullptr);
    if (!frame->isValid()) {
        state.SkipWithError("the window did not open");
    } else {
        frame->setBackgroundColor(CColor(34, 36, 42));
        for (auto _ : state) {
            frame->setDirty(true);
            frame->idle();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    }
    frame->forget();
    xcb_destroy_window(c, host);
    xcb_disconnect(c);
}
BENCHMARK(BM_CopyToWindow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
