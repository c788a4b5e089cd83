#pragma once
// Why a part is asked to recompute its prepared values (Part_c::cachePara).

enum CacheReason_t : int {
    CacheParameter = 1,   // a parameter of the set changed (parameter -1: all)
    CacheProgram = 2,     // a program was loaded for the set
    CacheActivation = 3,  // the part was activated or has just been set up
    CacheNoteStart = 4,   // a note starts
    CacheTempo = 5,       // the tempo changed
    CacheSampleRate = 6,  // the sample rate changed
};
