// Fuzz target for the WAV reader.
#include "samples/tests/SampleFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    samplefuzz::run(data, size, false, [](WaveSample_c& s, FILE* f) { return s.loadWAVSample(f); });
    return 0;
}
