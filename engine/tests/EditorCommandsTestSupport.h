#pragma once
// What the editor command and update event tests share: an engine with the
// recording editor (or none), small WAV files of our own making in a
// temporary folder, and shorthands for layer parameters.

#include "engine/EditorPayloads.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/tests/EngineRig.h"
#include "samples/tests/SampleFileBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace commandtest {

using enginetest::EngineRig;
using enginetest::RecordingEditor;

// A PCM WAV file of `frames` frames of a quiet square wave.
inline std::string wavBytes(int frames, int channels, uint32_t rate, int bits) {
    sampletest::Bytes data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const int sign = (i / 50) % 2 == 0 ? 1 : -1;
            if (bits == 24)
                data.le24(sign * 0x100000);
            else
                data.le16(static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(sign * 0x1000))));
        }
    return sampletest::wavFile({sampletest::fmtChunk(1, static_cast<unsigned>(channels), rate,
                                                     static_cast<unsigned>(bits)),
                                sampletest::wavChunk("data", data)});
}

class EditorCommands : public ::testing::Test {
protected:
    // The engine, with the recording editor or (withEditor false)
    // headless. A test that does not start it gets one with the editor.
    void start(bool withEditor = true) {
        rig.reset();
        rig = std::make_unique<EngineRig>(VandrelLayoutVST, withEditor ? &editor : nullptr);
        editor.clear();
        rig->responder.clear();
    }
    void TearDown() override { rig.reset(); }

    EngineRig& engineRig() {
        if (!rig)
            start();
        return *rig;
    }
    Vandrel_c& engine() { return *engineRig().engine; }
    ScriptedResponder_c& responder() { return engineRig().responder; }

    // A short mono WAV in the test folder; its path.
    Tool::Disk::Path_c wav(const std::string& name, int frames = 400) {
        files.write(name, wavBytes(frames, 1, 44100, 16));
        return Tool::Disk::Path_c(files.file(name));
    }
    void load(int instrument, int layer, const Tool::Disk::Path_c& file) {
        engine().getSampleMemory().setParaPath(instrument, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename), file);
    }
    Tool::Disk::Path_c layerFile(int instrument, int layer) {
        Tool::Disk::Path_c path;
        engine().getSampleMemory().getParaPath(instrument, WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename), &path);
        return path;
    }
    bool loaded(int instrument, int layer) {
        const WaveSample_c* s = engine().getSampleMemory().getSample(instrument, layer);
        return s != nullptr && s->frames > 0;
    }
    // A numbered command as the editor sends it.
    bool command(int id, int instrument = -1, int value = 0, void* data = nullptr) {
        return engine().processGUICmd(id, instrument, value, data);
    }
    void setVelZone(int page) { engine().getInsSet().setParaVal(engine().getEditIns(), VandrelGloIns_c::pVelZone, page); }
    int shownLayer() { return engine().getInsSet().getParaVal(engine().getEditIns(), VandrelGloIns_c::pSDSample); }
    int sampleDisplay() { return engine().getSynGlo().getParaVal(0, SynGlo_c::pSampleDisplay); }
    int engineValue(int parameter) { return engine().getEngineSet().getParaVal(0, parameter); }
    bool called(const std::string& call) const {
        return std::find(editor.calls.begin(), editor.calls.end(), call) != editor.calls.end();
    }

    RecordingEditor editor;
    std::unique_ptr<EngineRig> rig;
    qdvtest::TempDir files;
};

} // namespace commandtest
