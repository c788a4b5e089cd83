#pragma once
// The update events the sample memory sends to the engine: the formats of an
// instrument's layers after each load attempt, the folder of a sample
// that the user located by hand, and a sample that a load met missing,
// found after that load (located, or below a folder located meanwhile).

#include "Source/Synth/PSUData_i.h"
#include "base/Path_c.h"

#include <cstdint>

class InstrumentSamplesInfo_c : public PSUData_i {
public:
    int32_t instrument = 0;
    int32_t maxChannels = 0;
    int32_t maxBits = 0;
    int32_t maxSampleRate = 0;
    float longestLength = 0.0f;  // seconds
};

class SearchPathInfo_c : public PSUData_i {
public:
    Tool::Disk::Path_c folder;
};

class MissingSampleFound_c : public PSUData_i {
public:
    int32_t instrument = 0;
    int32_t layer = 0;
};
