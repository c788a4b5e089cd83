#pragma once
// The generic send instrument: a two-channel instrument whose block
// rendering is its own channel render, without voices.

#include "Source/Synth/Instrument_c.h"

class FxSend_c : public Instrument_c {
public:
    static constexpr int Channels = 2;
    FxSend_c() : Instrument_c(Channels) {}

    // Renders the unit's chain and keeps its tempo phases running; nothing
    // while the unit is bound to no engine. A send unit stays active
    // (nothing clears its activity), so every sub-block reaches this.
    void renderAll(int n) override {
        if (synth == nullptr)
            return;
        render(n);
        renderSyncPhase(n);
    }
};
