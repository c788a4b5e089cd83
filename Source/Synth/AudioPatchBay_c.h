#pragma once
// Which buffers each part writes to. A route binds the parts of one module
// to a pair of output buffers, either for good (constant routes, applied at
// once) or for a range of instruments and while a selecting parameter holds
// a value (indexed routes, applied at note starts through setRoute and when
// the selecting parameter changes through doRoute).

#include "Source/Synth/RegMod.h"

#include <cstdint>

class InBuffer2_c;
class Part_c;

struct PatchBay_c {
    const char* name = nullptr;  // identifies the route to a reader of the table
    int16_t module = -1;         // record index in the module registry
    InBuffer2_c* first = nullptr;
    InBuffer2_c* second = nullptr;
    int16_t lowest = -1;         // instrument range, -1 = any instrument
    int16_t highest = -1;
    Part_c* part = nullptr;      // selecting part
    int16_t parameter = -1;      // selecting parameter, -1 = no selection
    int16_t value = -1;          // selecting value
};

class AudioPatchBay_c {
public:
    static constexpr int DefaultCapacity = 700;

    AudioPatchBay_c(int constantCapacity, int indexedCapacity, RegMod_t* registry, int registrySize = RegModMax);
    virtual ~AudioPatchBay_c();
    AudioPatchBay_c(const AudioPatchBay_c&) = delete;
    AudioPatchBay_c& operator=(const AudioPatchBay_c&) = delete;

    // Adds a route; constant when lowest, highest and parameter are all -1.
    // Full tables and duplicates drop the route. Returns the entry index in
    // its table, -1 when dropped.
    virtual int registerRouteInd(const char* name, int module, int lowest, int highest, InBuffer2_c* first,
                                 InBuffer2_c* second, Part_c* part, int parameter, int value);
    virtual int registerRoute(const char* name, int module, InBuffer2_c* first, InBuffer2_c* second, Part_c* part,
                              int parameter, int value);
    // Applies every indexed route that matches instrument `index`.
    virtual void doRoute(int index);
    // Binds `part` through the first indexed route that matches `index` and
    // whose module lists the part.
    virtual void setRoute(Part_c* part, int index);

    bool isValid() const { return valid; }
    int getConstantCount() const { return constantCount; }
    int getIndexedCount() const { return indexedCount; }
    const PatchBay_c* getConstantRoute(int i) const;
    const PatchBay_c* getIndexedRoute(int i) const;

protected:
    virtual int registerRouteInd(PatchBay_c* table, int* count, int tableCapacity, const char* name, int module,
                                 int lowest, int highest, InBuffer2_c* first, InBuffer2_c* second, Part_c* part,
                                 int parameter, int value);
    // Applies entry `entry` of `table` to its module's parts: fixed outputs
    // when index is -1, else the outputs of instrument `index`.
    virtual void doRouteModule(PatchBay_c* table, int index, int entry);

    bool matches(const PatchBay_c& route, int index) const;
    const RegMod_t* record(int module) const;

    int constantCapacity = 0;
    int indexedCapacity = 0;
    PatchBay_c* constantTable = nullptr;
    PatchBay_c* indexedTable = nullptr;
    RegMod_t* registry = nullptr;
    int registrySize = 0;
    bool valid = false;
    int constantCount = 0;
    int indexedCount = 0;
};
