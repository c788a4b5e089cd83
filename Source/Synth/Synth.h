#pragma once
// The engine base, as far as parts and routes call into it. The full engine
// grows this class (host surface, rendering, MIDI, module registry, state);
// what is declared here keeps its meaning there. Every operation has a
// harmless default so that parts can be built and tested without an engine.

#include "Source/Synth/CacheReason.h"

class Part_c;

class Synth {
public:
    Synth() = default;
    virtual ~Synth() = default;
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // A parameter of `set` changed through `part`: every instance of the
    // part's module that serves that set recomputes with `reason`
    // (the module registry's iterator; nothing here).
    virtual void cachePara(CacheReason_t reason, int set, Part_c* part, int parameter) {
        (void)reason, (void)set, (void)part, (void)parameter;
    }

    // Binds `part`'s output buffers to the route of instrument `set`
    // (forwarded to the engine's AudioPatchBay_c; nothing here).
    virtual void setRoute(Part_c* part, int set) { (void)part, (void)set; }
};
