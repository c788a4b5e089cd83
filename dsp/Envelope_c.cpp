// Curved envelope segments made of straight pieces, and the modulation of
// segment times and levels.

#include "dsp/Envelope_c.h"

#include "base/Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void Envelope_c::prepProc(int set, const Note_c& n, bool reused, bool keep) {
    Part_c::prepProc(set, n, reused, keep);
    // Without this reset, a fresh note's goNextPhase could resume the previous segment's pieces.
    if (!keep) {
        pieceIndex = 0;
        pieceCount = 0;
    }
}

void Envelope_c::prepSubPhase(float to, int steps, float curve, float* incrementOut, int* countOut) {
    if (value == nullptr || incrementOut == nullptr || countOut == nullptr || piecesHeld)
        return;
    // Curves above 1 fold back below 1 and take the mirrored shape: 1.5 and 0.5 both give e = 2.
    const float c = curve > 1.0f ? 2.0f - curve : curve;
    const double e = 1.0 / static_cast<double>(c);
    const int pieceLength = static_cast<int>(static_cast<double>(getStepRate()) * PieceSeconds);
    if (pieceLength <= 0)
        return;
    const float start = *value;
    int n = 1;
    // Example: a step rate of 800 gives pieces of 10 steps. Then 95 steps make 10 pieces, 1000
    // steps are held to 32, and a span of 0.02 or less stays one piece.
    if (std::fabs(start - to) > FlatSpan) {
        const double q = static_cast<double>(static_cast<float>(steps) / static_cast<float>(pieceLength));
        n = static_cast<int>(std::clamp(q + 0.5, 1.0, static_cast<double>(MaxPieces)));
    }
    const double span = static_cast<double>(to - start);
    // The last piece ends just short of the target.
    const double part = ReachedPart / n;
    int64_t used = 0;
    float previous = start;
    for (int i = 0; i < n; ++i) {
        const double x = (i + 1) * part;
        const double y = curve > 1.0f ? 1.0 - powOrSelf(x, e) : powOrSelf(1.0 - x, e);
        const float level = static_cast<float>((1.0 - y) * span + static_cast<double>(start));
        // Each piece takes the steps left divided by the pieces left, with at least 1. For
        // example, 10 steps in 3 pieces give 3, 3 and 4.
        const float share = so_fdiv(static_cast<float>(steps - used), static_cast<float>(n - i));
        const int count = std::max(1, static_cast<int>(std::clamp(share, 0.0f, static_cast<float>(NeverSteps))));
        pieces[i] = {level, (level - previous) / static_cast<float>(count), count};
        previous = level;
        used += count;
    }
    pieceIndex = 0;
    pieceCount = n;
    *incrementOut = pieces[0].increment;
    *countOut = pieces[0].count;
}

bool Envelope_c::nextSubPhase(float* incrementOut, int* countOut) {
    if (pieceIndex + 1 < pieceCount) {
        ++pieceIndex;
        *incrementOut = pieces[pieceIndex].increment;
        *countOut = pieces[pieceIndex].count;
        return true;
    }
    // Past the last piece, further calls keep returning false.
    pieceIndex = pieceCount;
    *incrementOut = 0.0f;
    *countOut = 0;
    return false;
}
