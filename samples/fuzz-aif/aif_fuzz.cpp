// Fuzz target for the AIFF and AIFC reader.
#include "samples/tests/SampleFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    samplefuzz::run(data, size, false, [](WaveSample_c& s, FILE* f) { return s.loadAIFSample(f); });
    return 0;
}
