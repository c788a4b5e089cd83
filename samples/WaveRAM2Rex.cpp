// REX loops in the sample memory: the file read whole, decoded by the REX
// library slice after slice straight into the layer's buffers, and the
// slice table reported to the engine. Every answer of the library is
// checked before it sizes or places anything.
#include "samples/WaveRAM2_c.h"

#include "samples/RexInfo_c.h"
#include "samples/RexLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The whole regular file, or false when it cannot be read or is larger
// than maxBytes.
bool readWholeFile(const Tool::Disk::Path_c& file, int64_t maxBytes, std::vector<char>& out) {
    const int fd = Tool::Disk::openRegularForReading(file);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size <= maxBytes;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t got = read(fd, out.data() + done, out.size() - done);
            if (got > 0)
                done += static_cast<size_t>(got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                ok = false;  // an error, or the file shrank while read
        }
    }
    close(fd);
    return ok;
}

// Releases the library's loop however the decode ends.
class RexLoopHold {
public:
    RexLoopHold() = default;
    ~RexLoopHold() { REXDelete(&handle); }
    RexLoopHold(const RexLoopHold&) = delete;
    RexLoopHold& operator=(const RexLoopHold&) = delete;
    RexHandle_t handle = nullptr;
};

void zeroNonFinite(float* data, int n) {
    if (data == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(data[i]))
            data[i] = 0.0f;
}

} // namespace

bool WaveRAM2_c::handleRexFile(int slot, int layer, const Tool::Disk::Path_c& file) {
    if (row(slot) == nullptr || !validLayer(layer))
        return false;
    // A loop that cannot be had leaves the layer free, as any failed load.
    auto refuse = [&] {
        freeLayer(slot, layer);
        return false;
    };
    if (!rexAvailable)
        return refuse();
    std::vector<char> image;
    if (!readWholeFile(file, MaxRexFileBytes, image))
        return refuse();

    RexLoopHold loop;
    if (REXCreate(&loop.handle, image.data(), static_cast<int32_t>(image.size()), nullptr, nullptr) !=
        RexCode::Ok)
        return refuse();
    RexInfo_t info{};
    if (REXGetInfo(loop.handle, static_cast<int32_t>(sizeof info), &info) != RexCode::Ok)
        return refuse();
    if (info.channels < 1 || info.channels > MaxRexChannels || info.sampleRate < 1 || info.bitDepth < 1 ||
        info.bitDepth > MaxRexBits || info.sliceCount < 1 || info.sliceCount > MaxRexSlices)
        return refuse();

    Tool::Rex::Info_c record(slot);
    record.tempo = static_cast<float>(info.tempo) * 0.001f;
    // Slice lengths as the library gives them; empty slices take no room
    // and no entry of the table, so its ends rise.
    std::vector<int32_t> lengths(static_cast<size_t>(info.sliceCount));
    int64_t total = 0;
    for (int32_t i = 0; i < info.sliceCount; ++i) {
        RexSliceInfo_t slice{};
        if (REXGetSliceInfo(loop.handle, i, static_cast<int32_t>(sizeof slice), &slice) != RexCode::Ok)
            return refuse();
        if (slice.sampleLength < 0)
            return refuse();
        total += slice.sampleLength;
        if (total > MaxFrameValue)
            return refuse();
        lengths[static_cast<size_t>(i)] = slice.sampleLength;
        if (slice.sampleLength > 0)
            record.sliceEnds.push_back(static_cast<int32_t>(total));
    }
    if (total < 1)
        return refuse();
    const int frames = static_cast<int>(total);

    WaveSample_c& s = layerAt(slot, layer);
    releaseUsers(s);
    {
        LayerLoad_c load(*this, slot, layer);
        float* left = nullptr;
        float* right = nullptr;
        if (!s.getBufferFor(frames, info.channels, &left, &right))
            return false;
        // A decoded loop names no file: no other layer shares it.
        s.info.setFilename(Tool::Disk::Path_c::EmptyPath);

        int at = 0;
        for (int32_t i = 0; i < info.sliceCount; ++i) {
            const int32_t length = lengths[static_cast<size_t>(i)];
            if (length == 0)
                continue;
            float* outputs[2] = {left + at, right != nullptr ? right + at : nullptr};
            if (REXRenderSlice(loop.handle, i, length, outputs) != RexCode::Ok)
                return false;
            at += length;
        }
        zeroNonFinite(left, frames);
        zeroNonFinite(right, frames);

        s.sampleRate = info.sampleRate;
        s.channels = static_cast<uint16_t>(info.channels);
        s.bits = static_cast<uint16_t>(info.bitDepth);
        finishLoad(slot, layer, true);
        load.loaded();
    }
    if (reportRexSlices && updates != nullptr)
        updates->ProductSpecificUpdate(-1, &record);
    return true;
}
