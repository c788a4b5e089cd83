#pragma once
// One run of samples added into another, d[i] += s[i]: eight frames to a
// vector where AVX2 runs. Every frame's sum is the one addition it is alone,
// so both paths give the same bits.

void addLanes(float* destination, const float* source, int frames);
