#pragma once
// The largest state a user can make, for the tests of the states hosts
// keep: every pad a drum model naming a sample file in each of its 30
// layers, and all six loops cut into 64 slices, every file behind a path of
// the longest text a state keeps (318 bytes). Its bank form comes to 4.5
// MB, more than the engine's chunk buffer holds.
#include "engine/Vandrel_c.h"
#include "samples/RexInfo_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace enginetest {

// Made with its sample file below `folder`; that file's path, empty when a
// loop could not be cut.
inline std::string makeLargestState(Vandrel_c& e, const std::string& folder) {
    constexpr size_t LongestPath = 318, FolderLength = 280;
    std::string deep = folder;
    while (deep.size() < FolderLength)
        deep += "/" + std::string(std::min<size_t>(40, FolderLength - deep.size()), 'f');
    std::filesystem::create_directories(deep);
    const std::string file = deep + "/" + std::string(LongestPath - deep.size() - 5, 'l') + ".wav";
    constexpr int SliceFrames = 1000;
    sampletest::writeWav(file, SliceFrames * Vandrel_c::SlicesPerLoop, 1, 44100, [](int, int) { return 0.0; });
    for (int l = 0; l < Vandrel_c::Loops; ++l) {
        WaveSlicer_c& slicer = e.getSlicer(l);
        if (!slicer.setLoop(Tool::Disk::Path_c(file)))
            return {};
        Tool::Rex::Info_c info(Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * l);
        for (int k = 1; k <= Vandrel_c::SlicesPerLoop; ++k)
            info.sliceEnds.push_back(SliceFrames * k);
        slicer.setRexData(info);
        slicer.sliceLoop();
        if (slicer.getSliceCount() != Vandrel_c::SlicesPerLoop)
            return {};
    }
    WaveRAM2_c& samples = e.getSampleMemory();
    samples.setFlagLoadEnabled(false);
    for (int p = 0; p < Vandrel_c::Pads; ++p) {
        e.getInsSet().setParaVal(p, VandrelGloIns_c::pGen0Type, VandrelGloIns_c::GenKick1);
        for (int layer = 0; layer < WaveRAM2_c::Layers; ++layer)
            for (const int para : {WaveRAM2_c::Filename, WaveRAM2_c::CmdLoadFilename})
                samples.setParaPath(p, WaveRAM2_c::layerPara(layer, para), Tool::Disk::Path_c(file));
    }
    samples.setFlagLoadEnabled(true);
    return file;
}

// Whether the engine holds that state: every loop cut into 64 slices, every
// pad's last layer naming the file.
inline bool holdsLargestState(Vandrel_c& e, const std::string& file) {
    for (int l = 0; l < Vandrel_c::Loops; ++l)
        if (e.getSlicer(l).getSliceCount() != Vandrel_c::SlicesPerLoop)
            return false;
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        if (e.getSampleMemory().getSampleFilename(p, WaveRAM2_c::Layers - 1) != Tool::Disk::Path_c(file))
            return false;
    return true;
}

} // namespace enginetest
