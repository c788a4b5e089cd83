#pragma once
// The base of the envelopes: a modulator whose segments run from the
// current value to a target along a curve. A segment is cut into at most 32
// straight pieces of about 12.5 ms that share its steps evenly; the owner
// walks them one goNextPhase at a time, so a curve costs one addition per
// step. Curve 1 is a straight line, a curve below 1 rises quickly and
// flattens towards the target, a curve above 1 starts slowly and steepens.
// Modulation values change segment times (MVvarRate, MVvarTime) and levels
// (MVvarSustain).

#include "dsp/Modulator_c.h"

#include <algorithm>

class Envelope_c : public Modulator_c {
public:
    static constexpr int MaxPieces = 32;
    // The length of one piece; a segment has about steps / piece length
    // pieces.
    static constexpr double PieceSeconds = 0.0125;
    // A segment that moves less than this is one straight piece.
    static constexpr float FlatSpan = 0.02f;
    // The pieces end this part of the way to the target.
    static constexpr double ReachedPart = 0.999999;

    struct Piece {
        float level = 0.0f;      // the value at the end of the piece
        float increment = 0.0f;  // per step
        int count = 0;           // steps
    };

    Envelope_c() = default;

    using Part_c::prepProc;
    // A fresh note (keep false) drops the pieces of the previous segment.
    void prepProc(int set, const Note_c& note, bool reused, bool keep) override;

    // Scales a time by the modulation value of the slot: +1 shortens it about
    // fourfold, -1 lengthens it about fourfold (at most 16 times either way).
    // These three are inline so that the envelopes, which are final, work
    // them out in place at every segment.
    virtual void MVvarRate(float& time, int slot) { scaleTime(time, 0.5f * modValue(slot)); }
    // The same with the opposite sign: +1 lengthens the time.
    virtual void MVvarTime(float& time, int slot) { scaleTime(time, -0.5f * modValue(slot)); }
    // level + the modulation value of the slot, held within 0..1.
    virtual float MVvarSustain(float& level, int slot) { return std::clamp(level + modValue(slot), 0.0f, 1.0f); }

    // Builds the pieces of one segment from the current value to target over
    // `steps` steps and gives the first piece's increment and count. Without
    // a binding, or at a step rate too low for one piece, nothing changes.
    void prepSubPhase(float target, int steps, float curve, float* increment, int* count);
    // Moves to the next piece and gives its increment and count (true), or 0
    // and 0 when the segment has no more pieces (false).
    bool nextSubPhase(float* increment, int* count);

    // An owner that starts the first segment again itself once its note-start
    // modulation is in (a voice's envelopes) sets this: a fresh note's own
    // start then works out only what the owner's start reads (the level that
    // segments without length leave, the phase, whether it ended), not the
    // pieces that start replaces.
    void setRestartedByOwner(bool on) { restartedByOwner = on; }

    int getPieceCount() const { return pieceCount; }
    int getPieceIndex() const { return pieceIndex; }
    const Piece& getPiece(int i) const { return pieces[i < 0 ? 0 : (i >= MaxPieces ? MaxPieces - 1 : i)]; }

protected:
    // The modulation value of a slot; 0 for a slot that does not exist.
    float modValue(int slot) const { return slot >= 0 && slot < ModSlots ? modVector[slot] : 0.0f; }
    // The factor that modulation m (-1..1) gives a time: close to 16^-m, from a
    // cubic whose fourth power follows the exponential.
    static double timeFactor(double m) {
        const double u = -m;
        const double f =
            1.0 + 0.695218770961068 * u + 0.2480732860777168 * u * u + 0.05362607007876781 * u * u * u;
        const double f2 = f * f;
        return f2 * f2;
    }
    static void scaleTime(float& time, float m) {
        if (m == 0.0f) {  // a factor of exactly 1
            time = static_cast<float>(std::max(0.0, static_cast<double>(time)));
            return;
        }
        const double scaled = static_cast<double>(time) * timeFactor(std::clamp(m, -1.0f, 1.0f));
        time = static_cast<float>(std::max(0.0, scaled));
    }

    Piece pieces[MaxPieces];
    int pieceIndex = 0;
    int pieceCount = 0;
    bool restartedByOwner = false;
    // Set during a fresh note's start of an envelope its owner starts again:
    // prepSubPhase builds nothing.
    bool piecesHeld = false;
};
