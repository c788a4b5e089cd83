// Fuzz target for the own float format reader ("d4t" and "d4u").
#include "samples/tests/SampleFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    samplefuzz::run(data, size, true, [](WaveSample_c& s, FILE* f) { return s.loadD4TSample(f); });
    return 0;
}
