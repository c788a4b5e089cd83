/*
 * Keeps two fixed-capacity tables of routes, each binding the parts of one registry module to a
 * pair of output buffers. A route with no range and no selecting parameter goes to the constant
 * table and is applied to the module's parts at once. Any other route goes to the indexed table
 * and takes effect only later: doRoute applies every route that matches an instrument, and
 * setRoute binds one part through the first match. matches decides both cases from the instrument
 * range and the selecting part's parameter value. The registry is read through the stored pointer
 * on later calls.
 */
#include "Source/Synth/AudioPatchBay_c.h"

#include "Source/Synth/Part_c.h"

#include <algorithm>

AudioPatchBay_c::AudioPatchBay_c(int constantCapacity_, int indexedCapacity_, RegMod_t* registry_, int registrySize_)
    : constantCapacity(std::max(0, constantCapacity_)),
      indexedCapacity(std::max(0, indexedCapacity_)),
      registry(registry_),
      registrySize(std::max(0, registrySize_)) {
    // The +1 gives one entry beyond the capacity, and a capacity of 0 still gets an array.
    // Registration refuses a route once the count reaches the capacity, so that extra entry is
    // never filled.
    constantTable = new PatchBay_c[static_cast<size_t>(constantCapacity) + 1];
    indexedTable = new PatchBay_c[static_cast<size_t>(indexedCapacity) + 1];
    // Without a registry, registration returns -1 and doRoute and setRoute do nothing.
    valid = registry != nullptr;
}

AudioPatchBay_c::~AudioPatchBay_c() {
    delete[] constantTable;
    delete[] indexedTable;
}

const PatchBay_c* AudioPatchBay_c::getConstantRoute(int i) const {
    return i >= 0 && i < constantCount ? &constantTable[i] : nullptr;
}

const PatchBay_c* AudioPatchBay_c::getIndexedRoute(int i) const {
    return i >= 0 && i < indexedCount ? &indexedTable[i] : nullptr;
}

const RegMod_t* AudioPatchBay_c::record(int module) const {
    if (registry == nullptr || module < 0 || module >= registrySize)
        return nullptr;
    return &registry[module];
}

int AudioPatchBay_c::registerRouteInd(const char* name, int module, int lowest, int highest, InBuffer2_c* first,
                                      InBuffer2_c* second, Part_c* part, int parameter, int value) {
    if (!valid)
        return -1;
    // registerRoute always passes -1 for the range, so it lands here only when its parameter is -1
    // too. For example, registerRoute(name, 3, a, b, nullptr, -1, 0) adds a constant route and
    // sets the fixed outputs of module 3's parts to a and b at once.
    if (lowest == -1 && highest == -1 && parameter == -1) {
        const int entry = registerRouteInd(constantTable, &constantCount, constantCapacity, name, module, lowest,
                                           highest, first, second, part, parameter, value);
        if (entry >= 0)
            doRouteModule(constantTable, -1, entry);
        return entry;
    }
    // Indexed routes are only stored here; they act through doRoute or setRoute.
    return registerRouteInd(indexedTable, &indexedCount, indexedCapacity, name, module, lowest, highest, first,
                            second, part, parameter, value);
}

int AudioPatchBay_c::registerRoute(const char* name, int module, InBuffer2_c* first, InBuffer2_c* second,
                                   Part_c* part, int parameter, int value) {
    return registerRouteInd(name, module, -1, -1, first, second, part, parameter, value);
}

int AudioPatchBay_c::registerRouteInd(PatchBay_c* table, int* count, int tableCapacity, const char* name, int module,
                                      int lowest, int highest, InBuffer2_c* first, InBuffer2_c* second, Part_c* part,
                                      int parameter, int value) {
    // A full table drops the route rather than growing.
    if (table == nullptr || count == nullptr || *count >= tableCapacity)
        return -1;
    // The entry keeps 16-bit fields: refuse what they cannot hold, and
    // modules the registry does not have.
    auto fits16 = [](int v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (record(module) == nullptr || !fits16(lowest) || !fits16(highest) || !fits16(parameter) || !fits16(value))
        return -1;
    // A duplicate has the same module, first buffer, part, parameter and value, and a range that
    // overlaps; the second buffer and name are ignored. Constant routes all have -1..-1, which
    // always overlap. An existing 10..20 blocks a new 15..30 with the other fields equal, but not
    // 21..30.
    for (int i = 0; i < *count; ++i) {
        const PatchBay_c& e = table[i];
        if (e.module == module && e.first == first && e.lowest <= highest && e.highest >= lowest && e.part == part &&
            e.parameter == parameter && e.value == value)
            return -1;  // duplicate
    }
    PatchBay_c& e = table[*count];
    e.name = name;
    e.module = static_cast<int16_t>(module);
    e.first = first;
    e.second = second;
    e.lowest = static_cast<int16_t>(lowest);
    e.highest = static_cast<int16_t>(highest);
    e.part = part;
    e.parameter = static_cast<int16_t>(parameter);
    e.value = static_cast<int16_t>(value);
    // The index before the increment is the new entry's position.
    return (*count)++;
}

void AudioPatchBay_c::doRouteModule(PatchBay_c* table, int index, int entry) {
    if (!valid || entry < 0)
        return;
    // Only the two member tables have a count; any other pointer leaves it 0, so nothing is
    // applied.
    int tableCount = 0;
    if (table == constantTable)
        tableCount = constantCount;
    else if (table == indexedTable)
        tableCount = indexedCount;
    if (entry >= tableCount)
        return;
    const PatchBay_c& route = table[entry];
    const RegMod_t* r = record(route.module);
    if (r == nullptr || r->parts == nullptr || r->count <= 0)
        return;
    // Parts are visited last to first, and null slots in the registry's part list are skipped.
    for (int k = r->count - 1; k >= 0; --k) {
        Part_c* part = r->parts[k];
        if (part == nullptr)
            continue;
        if (index == -1)
            part->setOutBufFixed(route.first, route.second);
        else
            part->setOutBuf(index, route.first, route.second);
    }
}

bool AudioPatchBay_c::matches(const PatchBay_c& route, int index) const {
    // The selecting parameter is read from the route's part for this instrument; a route without a
    // part fails.
    if (route.parameter != -1) {
        if (route.part == nullptr || route.part->getParaVal(index, route.parameter) != route.value)
            return false;
    }
    // Only lowest is tested for -1. Once it is set, the range is inclusive: 10..20 accepts 10 and
    // 20 but not 21.
    if (route.lowest != -1 && (index < route.lowest || index > route.highest))
        return false;
    return true;
}

void AudioPatchBay_c::doRoute(int index) {
    if (!valid)
        return;
    for (int i = 0; i < indexedCount; ++i)
        if (matches(indexedTable[i], index))
            doRouteModule(indexedTable, index, i);
}

void AudioPatchBay_c::setRoute(Part_c* part, int index) {
    if (!valid || part == nullptr)
        return;
    for (int i = 0; i < indexedCount; ++i) {
        const PatchBay_c& route = indexedTable[i];
        if (!matches(route, index))
            continue;
        const RegMod_t* r = record(route.module);
        if (r == nullptr || r->parts == nullptr)
            continue;
        // The part must be among the module's first count parts; a negative count counts as empty.
        if (std::find(r->parts, r->parts + std::max(0, r->count), part) == r->parts + std::max(0, r->count))
            continue;
        part->setOutBuf(index, route.first, route.second);
        // The first matching route wins, so table order decides this part's outputs.
        return;
    }
}
