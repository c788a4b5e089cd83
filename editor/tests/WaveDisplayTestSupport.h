#pragma once
// Doubles for the waveform control tests: the real drum engine with a
// record of what the controls send it (slice clicks, update events and
// their payloads), an editor that shows the pad sample display, loop 0's
// display and loop 0's slice selector over the engine (the test window),
// pictures of our own for the bitmap ids those controls use, samples made
// in memory, and WAV loops of our own on disk.

#include "Source/Synth/Note_c.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "base/ScriptedResponder_c.h"
#include "editor/CSampleDisplayQD_c.h"
#include "editor/CSliceSelector.h"
#include "editor/InstanceScope.h"
#include "editor/VandrelEditor_c.h"
#include "engine/EditorPayloads.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelEditor_i.h"
#include "engine/Vandrel_c.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/cairo/HeadlessRender.h"
#include "samples/SliceData_c.h"
#include "samples/WaveSample_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <cairo.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wavetest {

using namespace VSTGUI;

// The drum engine, recording every slice click (command 90) and every
// update event before it handles them. The sample memory reports on the
// thread that loads, so the records are guarded.
class SpyEngine : public Vandrel_c {
public:
    struct Click {
        int entry;
        int slice;
        int key;
        int velocity;
    };
    struct Update {
        int entry;
        bool payload;
        bool sliceInfo;
        int position;
        int action;
        bool drop;
        int dropTarget;
        std::string dropSource;
        std::vector<std::string> files;
    };

    explicit SpyEngine(audioMasterCallback host) : Vandrel_c(host, VandrelLayoutVST) {}

    bool processGUICmd(int command, int instrument, int value, void* data) override {
        if (command == VandrelCmd::SelectSlice) {
            const auto* note = static_cast<const Note_c*>(data);
            std::lock_guard<std::mutex> g(mutex);
            clicks.push_back({instrument, value, note ? note->key : -1, note ? note->velocity : -1});
        }
        return Vandrel_c::processGUICmd(command, instrument, value, data);
    }
    void ProductSpecificUpdate(int entry, PSUData_i* data) override {
        Update u{entry, data != nullptr, false, 0, 0, false, -1, {}, {}};
        if (const auto* slice = dynamic_cast<const SliceInfo_c*>(data)) {
            u.sliceInfo = true;
            u.position = slice->position;
            u.action = slice->action;
        }
        if (const auto* drop = dynamic_cast<const DraggedFilePath_c*>(data)) {
            u.drop = true;
            u.dropTarget = drop->targetEntry;
            u.dropSource = drop->sourceName;
            for (const Tool::Disk::Path_c& f : drop->files)
                u.files.push_back(f.c_str());
        }
        // The sample memory's own reports are not the controls'.
        if (entry >= 0 || u.drop) {
            std::lock_guard<std::mutex> g(mutex);
            updates.push_back(u);
        }
        Vandrel_c::ProductSpecificUpdate(entry, data);
    }

    std::vector<Click> takeClicks() {
        std::lock_guard<std::mutex> g(mutex);
        return std::exchange(clicks, {});
    }
    std::vector<Update> takeUpdates() {
        std::lock_guard<std::mutex> g(mutex);
        return std::exchange(updates, {});
    }

private:
    std::mutex mutex;
    std::vector<Click> clicks;
    std::vector<Update> updates;
};

// The test window: the pad sample display, loop 0's sample display and
// loop 0's slice selector over the engine's display sample and slice
// records, built at each open the way the product editor's page builder
// does, in place of the product editor's pages. It answers the drum
// engine's editor interface as the product editor does.
class WaveEditor : public VandrelEditor_c {
public:
    static constexpr int BackgroundId = 1, StartMarkerId = 46, EndMarkerId = 48, SelectorPictureId = 64,
                         LoopOverlayId = 105, PadOverlayId = 107;
    static constexpr int PadDisplayTag = VandrelId::DisplaySets;
    static constexpr int LoopDisplayTag = VandrelId::LoopDisplaySets;
    static constexpr int SelectorTag = VandrelId::sliceSelector(0);
    static constexpr CRect PadDisplayRect{20, 20, 20 + Vandrel_c::PadDisplayWidth, 20 + 71};
    static constexpr CRect LoopDisplayRect{20, 110, 20 + Vandrel_c::LoopDisplayWidth, 110 + 168};
    static constexpr CPoint SelectorPlace{20, 300};
    // Without picture 64 the selector is as wide as the loop's display.
    static constexpr int SelectorHeight = 61;
    static constexpr CColor AmpEnvColour{63, 71, 20, 255}, WaveColour{224, 244, 244, 255},
                            FilEnvColour{50, 50, 170, 255};

    explicit WaveEditor(Vandrel_c* e) : VandrelEditor_c(e), engine(e) {}
    ~WaveEditor() override { close(); }

    bool open(void* window) override {
        if (!SynthEditor_c::open(window))
            return false;
        InstanceScope held(synth);
        CBitmap* start = loadBitmap(StartMarkerId);
        CBitmap* end = loadBitmap(EndMarkerId);
        padDisplay = makeDisplay(PadDisplayRect, PadDisplayTag, start, end, loadBitmap(PadOverlayId));
        loopDisplay = makeDisplay(LoopDisplayRect, LoopDisplayTag, start, end, loadBitmap(LoopOverlayId));
        CBitmap* picture = loadBitmap(SelectorPictureId);
        const bool sized = picture && picture->isLoaded();
        const CRect at = CRect::at(SelectorPlace, sized ? picture->getWidth() : Vandrel_c::LoopDisplayWidth,
                                   sized ? picture->getHeight() : SelectorHeight);
        selector = new CSliceSelector(at, this, SelectorTag, picture, start, CSliceSelector::MaxCapacity,
                                      &engine->getSliceDisplayData(), engine);
        createGeneralKx(selector, SelectorTag, mainFrame);
        firstOpen = false;
        windowOpen.store(true);
        return true;
    }
    void close() override {
        padDisplay = loopDisplay = nullptr;
        selector = nullptr;
        VandrelEditor_c::close();
    }

    CSampleDisplayQD_c* padDisplay = nullptr;
    CSampleDisplayQD_c* loopDisplay = nullptr;
    CSliceSelector* selector = nullptr;

private:
    CSampleDisplayQD_c* makeDisplay(const CRect& rect, int tag, CBitmap* start, CBitmap* end, CBitmap* overlay) {
        auto* display = new CSampleDisplayQD_c(rect, this, tag, start, end, engine);
        display->create(&engine->sessionState().displayedSample, AmpEnvColour, WaveColour, FilEnvColour, overlay);
        createGeneralKxMult(display, tag, CSampleDisplayQD_c::RecordCount, mainFrame);
        return display;
    }

    Vandrel_c* engine;
};

// The drum engine as a host sets it up, with the test window's editor
// attached (not open) and a scripted responder.
struct WaveRig {
    static constexpr float Rate = 44100.0f;
    static constexpr int Block = 256;

    ScriptedResponder_c responder;
    ScopedResponder_c useResponder{responder};
    std::unique_ptr<SpyEngine> engine;
    WaveEditor* editor = nullptr;  // the engine's

    WaveRig() {
        engine = std::make_unique<SpyEngine>(&plugintest::quietHost);
        editor = new WaveEditor(engine.get());
        engine->setVandrelEditor(editor);
        engine->open();
        engine->setSampleRate(Rate);
        engine->setBlockSize(Block);
        engine->resume();
    }
    ~WaveRig() {
        engine->close();
        engine.reset();
    }
    WaveRig(const WaveRig&) = delete;
    WaveRig& operator=(const WaveRig&) = delete;

    // A sample file into layer 0 of a pad, which becomes the edited pad
    // (the display shows it).
    void loadPad(int pad, const std::string& file) {
        InstanceScope held(engine.get());
        engine->getSampleMemory().setParaPath(pad, WaveRAM2_c::layerPara(0, WaveRAM2_c::CmdLoadFilename),
                                              Tool::Disk::Path_c(file));
        engine->setEditIns(pad);
    }
    // A loop file into loop 0, whose first slice becomes the edited
    // instrument (its records show in the selector).
    void loadLoop(const std::string& file) {
        InstanceScope held(engine.get());
        engine->getSlicer(0).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, file.c_str());
        engine->setEditIns(Vandrel_c::FirstSlice);
    }
    // Loop 0 cut into `count` slices of equal length (the last takes the
    // rest), as the slicer holds them.
    void cutLoop(int count) {
        InstanceScope held(engine.get());
        SliceDisplayData_c& d = engine->getSliceDisplayData();
        const int frames = d.getSample() ? d.getSample()->frames : 0;
        for (int i = 0; i < SliceDisplayData_c::Records; ++i) {
            SliceData_c* r = d.record(i);
            r->clear();
            if (i < count) {
                r->start = int(int64_t(frames) * i / count);
                r->end = i + 1 < count ? int(int64_t(frames) * (i + 1) / count) - 1 : frames;
            }
        }
        d.setSliceCount(count);
    }
    SliceData_c& slice(int i) { return *engine->getSliceDisplayData().record(i); }
    int sliceCount() { return engine->getSliceDisplayData().getSliceCount(); }
};

// A mono WAV loop of our own: a decaying noise burst every `spacing`
// frames.
inline std::string writeLoop(const std::string& path, int frames, int spacing, uint32_t rate = 44100) {
    std::vector<int> hits;
    for (int at = 0; at < frames; at += spacing)
        hits.push_back(at);
    return sampletest::writeHits(path, frames, hits, rate);
}

// A sample in memory, outside the engine: one channel of the given
// values, plain (not running sums).
inline std::unique_ptr<WaveSample_c> makeSample(const std::vector<float>& values, int rate = 44100) {
    auto s = std::make_unique<WaveSample_c>();
    float* left = nullptr;
    float* right = nullptr;
    if (!s->getBufferFor(int(values.size()), 1, &left, &right))
        return s;
    std::copy(values.begin(), values.end(), left);
    s->sampleRate = rate;
    s->channels = 1;
    s->start = 0;
    s->end = int(values.size()) - 1;
    return s;
}

// Pictures of our own for the ids the waveform controls use, installed as
// the kit's loader for a scope: a plain background; markers of a solid
// colour (start and end differ) on transparent pixels; the selector's
// picture, transparent but for its 5 x 5 handle; overlays transparent
// inside a one-pixel frame.
class WavePictures {
public:
    static constexpr int BackgroundWidth = 900, BackgroundHeight = 380;
    static constexpr CColor Background{20, 24, 28, 255};
    static constexpr CColor StartMarkerColour{255, 0, 255, 255};
    static constexpr CColor EndMarkerColour{0, 255, 255, 255};
    static constexpr CColor HandleColour{255, 128, 0, 255};
    static constexpr CColor OverlayColour{200, 200, 0, 255};
    static constexpr int MarkerWidth = 9, MarkerHeight = 12, HandleSide = 5;

    WavePictures() {
        CBitmap::setLoader([](const char* name, CBitmap::Image_t& image) {
            int id = -1;
            if (std::sscanf(name, "bmp%05d", &id) != 1)
                return false;
            switch (id) {
            case WaveEditor::BackgroundId:
                fill(image, BackgroundWidth, BackgroundHeight, CBitmap::pixelOf(Background));
                return true;
            case WaveEditor::StartMarkerId:
            case WaveEditor::EndMarkerId:
                fill(image, MarkerWidth, MarkerHeight, 0);
                // A wedge narrowing upwards.
                for (int y = 0; y < MarkerHeight; ++y)
                    for (int x = 0; x < MarkerWidth; ++x)
                        if (2 * std::abs(x - MarkerWidth / 2) <= y)
                            image.pixels[size_t(y * MarkerWidth + x)] = CBitmap::pixelOf(
                                id == WaveEditor::StartMarkerId ? StartMarkerColour : EndMarkerColour);
                return true;
            case WaveEditor::SelectorPictureId:
                fill(image, Vandrel_c::LoopDisplayWidth, WaveEditor::SelectorHeight, 0);
                for (int y = 0; y < HandleSide; ++y)
                    for (int x = 0; x < HandleSide; ++x)
                        image.pixels[size_t(y * image.width + x)] = CBitmap::pixelOf(HandleColour);
                return true;
            case WaveEditor::PadOverlayId:
                frame(image, Vandrel_c::PadDisplayWidth, 71);
                return true;
            case WaveEditor::LoopOverlayId:
                frame(image, Vandrel_c::LoopDisplayWidth, 168);
                return true;
            default:
                return false;
            }
        });
    }
    ~WavePictures() { CBitmap::setLoader(nullptr); }
    WavePictures(const WavePictures&) = delete;
    WavePictures& operator=(const WavePictures&) = delete;

private:
    static void fill(CBitmap::Image_t& image, int w, int h, uint32_t pixel) {
        image.width = w;
        image.height = h;
        image.pixels.assign(size_t(w) * size_t(h), pixel);
    }
    static void frame(CBitmap::Image_t& image, int w, int h) {
        fill(image, w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                    image.pixels[size_t(y * w + x)] = CBitmap::pixelOf(OverlayColour);
    }
};

// The pixels of a Cairo picture as 0xRRGGBB values, row after row.
inline std::vector<uint32_t> pixelsOf(cairo_surface_t* surface) { return surfacePixels(surface); }

inline uint32_t rgb(const CColor& c) { return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }

} // namespace wavetest
