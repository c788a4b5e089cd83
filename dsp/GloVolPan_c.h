#pragma once
// The level and pan output stage of instrument channels and send units: it
// adds its input, at its level and pan, into its output buffer, stereo or
// mono.

#include "dsp/VariatorInst_c.h"

#include <atomic>

class GloVolPan_c final : public VariatorInst_c {
public:
    enum Para : int { ParaVersion = 0, ParaLevel = 1, ParaPan = 2, ParameterCount = 3 };
    // Below this gain the stage is silent.
    static constexpr float SilentGain = 0.000098f;

    explicit GloVolPan_c(float master = 1.0f) : masterFactor(master) {}
    ~GloVolPan_c() override = default;
    GloVolPan_c(const GloVolPan_c&) = delete;
    GloVolPan_c& operator=(const GloVolPan_c&) = delete;

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    using Part_c::prepProc;
    void prepProc(int set, const Note_c& note, bool flag) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorBase_c::render;
    void render(int frames) override;
    // The tail rendered after the input falls silent.
    float getFadeTime() override { return 0.001f; }
    // A factor on the level (the engine's master and group volumes); the
    // gains follow at once when the stage is ready.
    void setMasterVol(float master);
    float getMasterVol() const { return masterFactor.load(std::memory_order_relaxed); }

    float getLeftGain() const { return gainL.load(std::memory_order_relaxed); }
    float getRightGain() const { return gainR.load(std::memory_order_relaxed); }
    bool isSilent() const { return silent.load(std::memory_order_relaxed); }

private:
    // The master factor comes from the user-interface side while the audio
    // thread renders: factor and gains are handed over as atomics.
    std::atomic<float> masterFactor;
    std::atomic<float> gainL{0.0f};
    std::atomic<float> gainR{0.0f};
    std::atomic<bool> silent{true};
};
