#pragma once
// One record of the engine's module registry: every instance of one module
// and the parameter set they share. The engine keeps up to RegModMax of them
// in registration order; routes name a module by its record index.

class Part_c;
class ParaSet_c;

struct RegMod_t {
    Part_c** parts = nullptr;    // `count` instances, not owned by the record's users
    int chunkId = 0x20202020;    // the first part's chunk id; four blanks when empty
    int order = 0;               // registration order, the order word of its blocks
    int count = 0;               // number of instances
    int group = 0;               // 0 per instrument, 1 per send unit, 2 global
    ParaSet_c* set = nullptr;    // shared parameter set, null until created
};

constexpr int RegModMax = 1024;
