#pragma once
// Helpers for the sample memory tests: WAV files of our own making, a
// receiver that records the memory's update events, and shorthands for a
// layer's parameters.

#include "samples/RexInfo_c.h"
#include "samples/SampleUpdates.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleFileBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sampletest {

// A 16-bit PCM WAV file of frames frames; value(channel, frame) in -1..1.
// With loop points a "smpl" chunk is added.
inline void writeWav(const std::string& path, int frames, int channels, uint32_t rate,
                     const std::function<double(int, int)>& value, int loopStart = -1, int loopEnd = -1) {
    Bytes data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data.le16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(value(c, i) * 32767.0))));
    std::vector<std::string> chunks{fmtChunk(1, channels, rate, 16), wavChunk("data", data)};
    if (loopStart >= 0)
        chunks.push_back(smplChunk(uint32_t(loopStart), uint32_t(loopEnd)));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << wavFile(chunks);
}

// A sine of 100 frames per period, a quarter frame late, so no frame is
// exactly zero: it crosses zero between frames 49/50, 99/100, ...
inline double sine100(int, int i) { return 0.5 * std::sin(2.0 * M_PI * (i - 0.25) / 100.0); }

// A mono loop of decaying noise bursts at the given frames: drum hits of
// our own, each of which the slicer cuts as one slice. Returns the path.
inline std::string writeHits(const std::string& path, int frames, const std::vector<int>& hits,
                             uint32_t rate = 44100) {
    writeWav(path, frames, 1, rate, [&](int, int i) {
        double v = 0.0;
        for (int at : hits) {
            if (i < at || i - at > 3000)
                continue;
            uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 777u;
            x ^= x >> 13;
            x *= 0x5bd1e995u;
            x ^= x >> 15;
            v += 0.8 * std::exp(-(i - at) / 250.0) * ((static_cast<double>(x & 0xFFFF) / 32768.0) - 1.0);
        }
        return std::clamp(v, -1.0, 1.0);
    });
    return path;
}

class RecordingReceiver : public PSUReceiver_i {
public:
    void ProductSpecificUpdate(int entry, PSUData_i* data) override {
        entries.push_back(entry);
        if (auto* info = dynamic_cast<InstrumentSamplesInfo_c*>(data))
            infos.push_back(*info);
        if (auto* path = dynamic_cast<SearchPathInfo_c*>(data))
            folders.push_back(path->folder);
        if (auto* rex = dynamic_cast<Tool::Rex::Info_c*>(data))
            rexInfos.push_back(*rex);
    }
    std::vector<int> entries;
    std::vector<InstrumentSamplesInfo_c> infos;
    std::vector<Tool::Disk::Path_c> folders;
    std::vector<Tool::Rex::Info_c> rexInfos;
};

// A sample memory with its receiver; running-sum processing off, as the
// engine runs it, unless a test asks otherwise.
struct Memory {
    std::unique_ptr<WaveRAM2_c> ram = std::make_unique<WaveRAM2_c>();
    RecordingReceiver receiver;

    Memory() {
        ram->setUpdateReceiver(&receiver);
        ram->setFlagRunningSum(false);
        ram->setSampleRate(44100.0f);
    }
    static int para(int layer, int offset) { return WaveRAM2_c::layerPara(layer, offset); }
    void set(int slot, int layer, int offset, int v) { ram->setParaVal(slot, para(layer, offset), v); }
    int get(int slot, int layer, int offset) { return ram->getParaVal(slot, para(layer, offset)); }
    void load(int slot, int layer, const std::string& file) {
        ram->setParaPath(slot, para(layer, WaveRAM2_c::Filename), Tool::Disk::Path_c(file));
    }
    WaveSample_c& sample(int slot, int layer) { return *ram->getSample(slot, layer); }
    // The layers of a note, as layer numbers of the slot.
    std::vector<int> pick(int slot, Note_c note, int max = 4, std::vector<LayerNote_c>* values = nullptr) {
        std::vector<WaveSample_c*> out(static_cast<size_t>(max) + 1, nullptr);
        std::vector<LayerNote_c> v(static_cast<size_t>(max));
        ram->prepProcWR(slot, note, out.data(), v.data(), max);
        std::vector<int> layers;
        for (int i = 0; i < max && out[i] != nullptr; ++i)
            for (int l = 0; l < WaveRAM2_c::Layers; ++l)
                if (out[i] == ram->getSample(slot, l))
                    layers.push_back(l);
        if (values)
            *values = v;
        return layers;
    }
};

} // namespace sampletest
