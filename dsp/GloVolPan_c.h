#pragma once
// The level and pan output stage of instrument channels and send units: it
// adds its input, at its level and pan, into its output buffer, stereo or
// mono.

#include "dsp/VariatorInst_c.h"

class GloVolPan_c final : public VariatorInst_c {
public:
    enum Para : int { ParaVersion = 0, ParaLevel = 1, ParaPan = 2, ParameterCount = 3 };
    // Below this gain the stage is silent.
    static constexpr float SilentGain = 0.000098f;

    explicit GloVolPan_c(float master = 1.0f) : masterFactor(master) {}

    int getChunkId() override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    void checkSetFlagReady() override;
    using Part_c::prepProc;
    void prepProc(int set, Note_c note, bool flag) override;
    void cachePara(CacheReason_t reason, int set, int parameter) override;
    using VariatorBase_c::render;
    void render(int frames) override;
    // The tail rendered after the input falls silent.
    float getFadeTime() override { return 0.001f; }
    // A factor on the level (the engine's master and group volumes); the
    // gains follow at once when the stage is ready.
    void setMasterVol(float master);
    float getMasterVol() const { return masterFactor; }

    float getLeftGain() const { return gainL; }
    float getRightGain() const { return gainR; }
    bool isSilent() const { return silent; }

private:
    float masterFactor;
    float gainL = 0.0f;
    float gainR = 0.0f;
    bool silent = true;
};
