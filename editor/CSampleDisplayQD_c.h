#pragma once
// The pad sample display: the edited pad's sample (or the edited slice's
// loop) as the pad would play it, time-warped by its pitch envelope, with
// the amplitude envelope cut out of a colour over it, the filter envelope
// as a curve, the sample's start and end markers (dragged with the mouse)
// and a zoom and scroll window; sample files dropped on it go to the
// engine.
//
// Nineteen value records, bound by the page builder to consecutive edit
// indices from the tag on (the builder may bind them anew):
//   0..3   pitch envelope: start level, first time, middle level, second time
//   4, 5   zoom (2^(13 v) frames per pixel) and scroll position
//   6..10  amplitude envelope: attack, hold, decay, sustain level, release
//   11..15 filter envelope, the same order
//   16     the filter envelope shows above 0.5
//   17, 18 start and end marker, fractions of the sample's length
// Times: time(v) = (e^(4v) - 1) / (e^4 - 1) seconds.
//
// The engine's display sample is reached through the address of the
// engine's pointer to it (create), read only under the engine's instance
// lock. A sample whose rate is 1000 or less has no duration to place the
// markers by: such a display takes no press and sends nothing.

#include "editor/CSampleDisplayBase_c.h"

class Synth;
class WaveSample_c;

namespace VSTGUI {
class CBitmap;
} // namespace VSTGUI

class CSampleDisplayQD_c : public CSampleDisplayBase_c {
public:
    static constexpr int RecordCount = 19;
    enum Record_t : int {
        PitchStartLevel = 0,
        PitchTime1 = 1,
        PitchMiddleLevel = 2,
        PitchTime2 = 3,
        ZoomRecord = 4,
        ScrollRecord = 5,
        AmpEnvFirst = 6,     // attack, hold, decay, sustain, release
        FilEnvFirst = 11,
        ShowFilEnvRecord = 16,
        StartMarkerRecord = 17,
        EndMarkerRecord = 18,
    };
    // Envelope bases of EnvLevelAt.
    static constexpr int AmpEnvBase = 0, FilEnvBase = 5;
    // time(v) = (e^(4v) - 1) x TimeScale; TimeScale = 1 / (e^4 - 1).
    static constexpr double TimeScale = 0.0186573603637;
    // The pitch envelope's second time is eight times as long.
    static constexpr double SecondTimeFactor = 8.0;
    // Frames per pixel are 2^(13 x zoom), kept within these.
    static constexpr double ZoomOctaves = 13.0, MinFramesPerPixel = 0.9999, MaxFramesPerPixel = 8192.1;
    // Below and at this rate a sample has no duration.
    static constexpr int MinRate = 1000;
    // The sample's end in seconds when its end frame gives less than this.
    static constexpr double NoEnd = 10000000.0, MinEnd = 0.0001;
    // The envelopes' sustain lasts one second on the picture.
    static constexpr double SustainShown = 1.0;
    // A press this close (in x) to a marker grabs it; the height counts
    // from the bottom edge (the marker picture's, or this without one).
    static constexpr int GrabDistance = 10, DefaultMarkerHeight = 12;
    // Columns of the sample outside its start and end.
    static constexpr VSTGUI::CColor OutsideColour{88, 120, 117, 255};
    // lastSent after a press: no value sent yet.
    static constexpr float NothingSent = -9.9f;
    static constexpr const char* DropSourceName = "CSampleDisplayQD";

    // The markers' pictures are held while the display lives; the engine
    // gets the marker edits and the dropped files.
    CSampleDisplayQD_c(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag,
                       VSTGUI::CBitmap* startMarker, VSTGUI::CBitmap* endMarker, Synth* engine);
    ~CSampleDisplayQD_c() override;

    // The address of the engine's pointer to the shown sample, the colours
    // of the amplitude envelope, the waveform and the filter envelope, and
    // a picture drawn over everything (held); marks the display dirty.
    void create(WaveSample_c** sample, VSTGUI::CColor colourAmpEnv, VSTGUI::CColor colourWave,
                VSTGUI::CColor colourFilEnv, VSTGUI::CBitmap* overlay);

    // ---- Kit operations ----
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const long& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const long& buttons) override;
    // Files of the drag go to the engine as one payload; always taken.
    bool onDrop(VSTGUI::CDragContainer* drag, const VSTGUI::CPoint& where) override;
    // A press in progress ends while the display still knows its frame.
    bool removed(VSTGUI::CView* parent) override;
    VSTGUI::CColor getMinMaxColorAt(int column) override;
    bool isTypeOf(const char* name) const override;

    // ---- Drawing steps ----
    // Columns from start seconds over span seconds, drawn over the display.
    void drawSample(VSTGUI::CDrawContext* context, double start, double span);
    void drawAmpEnv(VSTGUI::CDrawContext* context);
    void drawFilEnv(VSTGUI::CDrawContext* context);
    // The envelope (base AmpEnvBase or FilEnvBase) at t seconds: 0 outside
    // the sample's start and end, else attack, hold, decay, one second of
    // sustain, release.
    double EnvLevelAt(double t, int base) const;
    // The seconds shown at the left and right edges (0 and 1 without a
    // sample).
    void getStartEndDisplayed(double& start, double& end);

    // ---- What the last pass or press worked with ----
    static double time(float v);
    double getViewStart() const { return viewStart; }
    double getViewEnd() const { return viewEnd; }
    double getFramesPerPixel() const { return framesPerPixel; }
    double getSampleEnd() const { return sampleEnd; }
    int getStartPixel() const { return startPixel; }
    int getEndPixel() const { return endPixel; }
    // Where the waveform's trace is drawn: the display less the rows that
    // the overlay's frame covers at its top and bottom (the opaque rows of
    // the overlay's middle column, counted from each edge), so full scale
    // reaches the frame's opening and never goes under the frame.
    VSTGUI::CRect getTraceRect() const;

private:
    enum Grab_t : int { GrabNone = 0, GrabStart, GrabEnd };

    // The engine's display sample; null without one.
    WaveSample_c* shownSample() const;
    // The sample holds frames to draw.
    static bool hasWave(const WaveSample_c* sample);
    // The rectangle, the pitch envelope, the sample's start and end, the
    // visible window and the marker pixels, from the records and the
    // sample (null: none).
    void layout(const WaveSample_c* sample);
    // The pitch level at t seconds.
    double pitchAt(double t) const;
    // Ends a press: the marker gestures close.
    void endPress();
    int markerHeight() const;
    // The marker record's value for a pointer x; the engine is told when
    // it changed.
    void sendMarker(int record, double t);

    VSTGUI::CRect display;
    VSTGUI::CColor colourAmpEnv{63, 71, 20, 255};
    VSTGUI::CColor colourWave{224, 244, 244, 255};
    VSTGUI::CColor colourFilEnv{50, 50, 170, 255};
    WaveSample_c** sample = nullptr;
    VSTGUI::CBitmap* overlay = nullptr;
    VSTGUI::CBitmap* startMarker = nullptr;
    VSTGUI::CBitmap* endMarker = nullptr;
    double L0 = 0.0, T1 = 0.0, L1 = 0.0, T2 = 0.0;
    double viewStart = 0.0, viewEnd = 1.0, viewSpan = 1.0;
    double sampleStart = 0.0, sampleEnd = NoEnd;
    double framesPerPixel = 1.0;
    double duration = 0.0;
    int rate = 0;
    int startPixel = 0, endPixel = 0;
    Synth* synth;
    float lastSent = NothingSent;
    bool pressed = false;
    Grab_t grabbed = GrabNone;
};
