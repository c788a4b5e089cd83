#pragma once
// One run of samples added into another, d[i] += s[i]: eight frames to a
// vector where AVX2 runs. Every frame's sum is the one addition it is alone,
// so both paths give the same bits.

void addLanes(float* destination, const float* source, int frames);
// The same run added into two channels, in one pass where they lie apart
// (as two runs where they overlap, so that the sums stay those of two runs).
void addLanes(float* left, float* right, const float* source, int frames);
