#pragma once
// What the drum engine asks of its editor beyond the framework's editor
// interface: the library content scan that runs once while the engine
// opens (the first instance in the process scans the disk, later ones read
// the caches). Without an editor the scan is skipped.

#include "Source/Synth/SynthEditor_i.h"

class VandrelEditor_i : public SynthEditor_i {
public:
    // Scans (or reads the caches of) the library folders; runs on the
    // user-interface thread with sample loading switched off.
    virtual void contentScan() = 0;
};
