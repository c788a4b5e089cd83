#pragma once
// The waveform display base of the pad sample display and the loop slice
// selector: sample frames reduced to one vertical line per pixel column
// (minimum and maximum of the frames, or of their frame-to-frame
// differences for data stored as running sums), the amplitude shaped by a
// gentle magnification curve (slope 1.5 at 0, the ends fixed at -1 and 1),
// and the columns drawn as one connected trace with an optional dotted
// centre line.
//
// Both displays read the engine's sample and slice records only on the
// thread that holds the engine's instance lock (the editor's idle and the
// kit's events run under it), so a host call that reloads the sample or
// restores the loop never meets them halfway. A drawing pass that cannot
// have the lock at once draws nothing of the engine's data and stays dirty
// for the next pass.

#include "editor/CControlKx.h"

#include <vector>

class Synth;
class WaveSample_c;

class CSampleDisplayBase_c : public CControlKx {
public:
    // Columns beyond the control's width that the arrays hold.
    static constexpr int ExtraColumns = 6;
    // The minimum and maximum of a column start here.
    static constexpr float MinStart = 1.0f, MaxStart = -1.0f;
    // The running differences are kept within these.
    static constexpr float DiffLimit = 1.001f;

    CSampleDisplayBase_c(const VSTGUI::CRect& size, CControlListenerKx* listener, int tag, int count);

    // The base's setting, then marked dirty.
    void setValue(float value) override;
    void setValue(int index, float value) override;
    using CControlKx::getValue;
    // Dirty also while a pass could not read the engine's data.
    bool isDirty() const override;

    // The colour column j is drawn in; the draw colour in the base.
    virtual VSTGUI::CColor getMinMaxColorAt(int column);
    // Minimum and maximum of data[i] - data[i - 1] for i from from + 1 to
    // max(from + 1, to), the minimum kept within -1.001..1 and the maximum
    // within -1..1.001, into the column.
    virtual void collectMaxMinJ(const float* data, int from, int to, int column);
    // Minimum (from 1) and maximum (from -1) of data[from .. max(from, to)]
    // into the column.
    virtual void collectMaxMin(const float* data, int from, int to, int column);
    // A vertical line from y1 to y2 at x, or a point when they are equal.
    virtual void drawMinMax(VSTGUI::CDrawContext* context, int x, int y1, int y2, VSTGUI::CColor colour);
    // v limited to -1..1, then (3v - v|v|) / 2.
    virtual void magnifyWave(float& v);
    // Every column of the width as a vertical line over rect, each joined
    // to the one before (connect: the first to itself, else to 0); dots
    // puts a point on the centre line of every odd x. A column that stays
    // at 0 (silence) draws no line of its own, so silence shows as the
    // dotted centre line.
    virtual void drawAllMinMax(VSTGUI::CDrawContext* context, const VSTGUI::CRect& rect, bool connect, bool dots);

    float getMaxColumn(int column) const { return validColumn(column) ? maxColumn[size_t(column)] : 0.0f; }
    float getMinColumn(int column) const { return validColumn(column) ? minColumn[size_t(column)] : 0.0f; }

protected:
    // Holds an engine's instance lock for a scope when this thread can have
    // it at once (a thread that holds it already can); without an engine
    // there is nothing to hold.
    class EngineRead_c {
    public:
        explicit EngineRead_c(Synth* engine);
        ~EngineRead_c();
        EngineRead_c(const EngineRead_c&) = delete;
        EngineRead_c& operator=(const EngineRead_c&) = delete;
        explicit operator bool() const { return held; }

    private:
        Synth* engine;
        bool held;
    };

    bool validColumn(int column) const { return column >= 0 && column < columnCount; }
    // A column's extremes from the sample's channel 0: of its frames, or
    // of their differences for data stored as running sums.
    void collectSampleColumn(const WaveSample_c& sample, int from, int to, int column);
    // The trace so far: the last column's connected maximum and minimum.
    struct Trace_t {
        float previousMax = 0.0f;
        float previousMin = 0.0f;
    };
    // A column's extremes magnified and joined to the column before (each
    // column reaches the one before, so the trace stays unbroken), then
    // limited to -1..1.
    void traceColumn(int column, Trace_t& trace, float& minimum, float& maximum);
    // Sets a column's minimum and maximum.
    void setColumn(int column, float minimum, float maximum);
    // A pass left the engine's data undrawn (true), or drew it (false).
    void owePass(bool owed) { passOwed = owed; }

    // The control's width in pixels (the number of columns drawn).
    int width;

private:
    int columnCount;
    std::vector<float> maxColumn;
    std::vector<float> minColumn;
    bool passOwed = false;
};
