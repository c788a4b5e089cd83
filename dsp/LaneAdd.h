#pragma once
// One run of samples added into another, d[i] += s[i] or d[i] += s[i] * g:
// eight frames to a vector where AVX2 runs. Every frame's sum is the one
// multiplication and addition it is alone, so both paths give the same
// bits. The runs are the same run or do not overlap.

void addLanes(float* destination, const float* source, int frames);
// The same run added into two channels, in one pass where they lie apart
// (as two runs where they overlap, so that the sums stay those of two runs).
void addLanes(float* left, float* right, const float* source, int frames);
// d[i] += s[i] * g.
void addScaledLanes(float* destination, const float* source, float gain, int frames);
