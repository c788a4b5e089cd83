// Fuzz target for loops: the input's first byte chooses how the rest is
// read. Even: as the file image of the test REX decoder, unchecked (the
// library answers whatever header and slice words the input holds) or
// checked, loaded into a layer by the sample memory. Odd: as 32-bit floats
// of a one- or two-channel sample. Either way the sample is then sliced and
// classified. Checked beyond the sanitizers: a refused loop leaves the
// layer empty and sends no slice table; an accepted one holds 1 or 2
// channels of finite samples, and its table rises by at least one frame a
// slice up to the layer's frames; the library's loops are all deleted; the
// detector's slices start strictly rising, hold at least one frame inside
// the sample, and normalise to 0..1; every slice gets a class.
#include "samples/DrumClassifier.h"
#include "samples/OnsetDetector.h"
#include "samples/RexInfo_c.h"
#include "samples/RexLibrary.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/rex/TestRexFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

class Receiver : public PSUReceiver_i {
public:
    void ProductSpecificUpdate(int, PSUData_i* data) override {
        if (auto* rex = dynamic_cast<Tool::Rex::Info_c*>(data))
            tables.push_back(rex->sliceEnds);
    }
    std::vector<std::vector<int32_t>> tables;
};

struct Setup {
    Setup() {
        setenv(RexLibraryEnvironment, QDV_TEST_REX_LIBRARY, 1);
        check(REXLoadDLL() == RexCode::Ok);
        memory.setFlagRunningSum(false);
        memory.setFlagAskForMissing(false);
        memory.setFlagRexAvailable(true);
        memory.setSampleRate(44100.0f);
        memory.setUpdateReceiver(&receiver);
        file = "/tmp/qdv_loop_fuzz_" + std::to_string(getpid()) + ".rx2";
        void* lib = dlopen(QDV_TEST_REX_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
        check(lib != nullptr);
        liveLoops = reinterpret_cast<testrex::LiveLoopsEntry_t>(dlsym(lib, testrex::LiveLoopsEntry));
        check(liveLoops != nullptr);
    }
    WaveRAM2_c memory;
    Receiver receiver;
    std::string file;
    testrex::LiveLoopsEntry_t liveLoops = nullptr;
};

// Longer samples are decoded and checked but not analysed: the analyses do
// the same per frame, and the fuzzer's time is better spent elsewhere.
constexpr int AnalysedFrames = 1 << 18;

void analyse(WaveSample_c* sample) {
    if (sample->frames > AnalysedFrames)
        return;
    OnsetDetector detector;
    std::vector<SliceData_c> slices = detector.findSlices(sample);
    for (size_t k = 0; k < slices.size(); ++k) {
        check(slices[k].start >= 0 && slices[k].end >= slices[k].start && slices[k].end < sample->frames);
        if (k > 0)
            check(slices[k].start > slices[k - 1].start);
    }
    OnsetDetector::normaliseStrengths(slices.data(), static_cast<int>(slices.size()));
    Tool::DrumClassifier classifier;
    for (SliceData_c& slice : slices) {
        check(slice.normalisedStrength >= 0.0f && slice.normalisedStrength <= 1.0f);
        classifier.classify(sample, slice);
        check(slice.type >= SliceData_c::Kick && slice.type <= SliceData_c::NotClassified);
    }
}

void decodeRex(Setup& s, const uint8_t* data, size_t size, bool unchecked) {
    std::string image(unchecked ? testrex::UncheckedTag : testrex::Tag, 4);
    image.append(reinterpret_cast<const char*>(data), size);
    FILE* f = std::fopen(s.file.c_str(), "wb");
    check(f != nullptr);
    check(std::fwrite(image.data(), 1, image.size(), f) == image.size());
    std::fclose(f);
    s.receiver.tables.clear();
    const bool loaded = s.memory.setSampleCore(51, 0, Tool::Disk::Path_c(s.file));
    std::remove(s.file.c_str());
    check(s.liveLoops() == 0);
    WaveSample_c* sample = s.memory.getSample(51, 0);
    if (!loaded) {
        check(sample->frames == 0 && sample->left == nullptr && s.receiver.tables.empty());
        return;
    }
    check(sample->frames >= 1 && sample->frames <= WaveRAM2_c::MaxFrameValue);
    check(sample->channels == 1 || sample->channels == 2);
    check((sample->channels == 2) == (sample->right != nullptr));
    for (int k = 0; k < sample->frames; ++k)
        check(std::isfinite(sample->left[k]) && (!sample->right || std::isfinite(sample->right[k])));
    check(s.receiver.tables.size() == 1);
    const std::vector<int32_t>& ends = s.receiver.tables[0];
    check(!ends.empty() && ends.back() == sample->frames);
    for (size_t k = 0; k < ends.size(); ++k)
        check(ends[k] >= (k > 0 ? ends[k - 1] + 1 : 1));
    analyse(sample);
}

void analyseFloats(const uint8_t* data, size_t size) {
    if (size < 2)
        return;
    const int channels = (data[0] & 2) ? 2 : 1;
    const int rates[] = {44100, 48000, 8000, 1, 192000, 11025, 96000, 22050};
    const int rate = rates[(data[0] >> 2) & 7];
    const size_t frames = (size - 1) / (4 * static_cast<size_t>(channels));
    if (frames == 0)
        return;
    WaveSample_c sample;
    float* left = nullptr;
    float* right = nullptr;
    check(sample.getBufferFor(static_cast<int>(frames), channels, &left, &right));
    sample.sampleRate = rate;
    sample.runningSum = (data[0] & 32) != 0;
    for (size_t k = 0; k < frames; ++k) {
        std::memcpy(&left[k], data + 1 + 4 * channels * k, 4);
        if (right)
            std::memcpy(&right[k], data + 1 + 4 * channels * k + 4, 4);
    }
    analyse(&sample);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size == 0)
        return 0;
    if (data[0] & 1)
        analyseFloats(data, size);
    else
        decodeRex(setup, data + 1, size - 1, (data[0] & 2) != 0);
    return 0;
}
