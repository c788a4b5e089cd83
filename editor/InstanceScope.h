#pragma once
// Holds an engine's instance lock for a scope, when there is an engine: the
// editor's own calls into the engine take it as the host's calls do.

#include "Source/Synth/Synth.h"

class InstanceScope {
public:
    explicit InstanceScope(Synth* engine) : engine(engine) {
        if (engine)
            engine->enterInstance();
    }
    ~InstanceScope() {
        if (engine)
            engine->leaveInstance();
    }
    InstanceScope(const InstanceScope&) = delete;
    InstanceScope& operator=(const InstanceScope&) = delete;

private:
    Synth* engine;
};
