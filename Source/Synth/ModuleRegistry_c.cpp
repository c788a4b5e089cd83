#include "Source/Synth/ModuleRegistry_c.h"

#include "Source/Synth/AudioPatchBay_c.h"
#include "Source/Synth/InBuffer2_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/ServingInstances.h"
#include "Source/Synth/Synth.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>

ModuleRegistry_c::ModuleRegistry_c(RegMod_t* recordArray, int* recordCount)
    : records(recordArray), count(recordCount) {}

ModuleRegistry_c::~ModuleRegistry_c() = default;

void ModuleRegistry_c::setEngine(Synth* synth, int instrumentRowCount, int sendRowCount) {
    engine = synth;
    instrumentRows = std::max(instrumentRowCount, 1);
    sendRows = std::max(sendRowCount, 1);
    // The marks of every row of the three groups, made before audio runs.
    const int rows = instrumentRows + sendRows + 1;
    const int words = (rows + 63) / 64;
    dueRows.reset(new (std::nothrow) DueRow_t[static_cast<size_t>(rows)]);
    dueWaiting.reset(new (std::nothrow) std::atomic<uint64_t>[static_cast<size_t>(words)]());
    dueRowCount = dueRows && dueWaiting ? rows : 0;
}

const RegMod_t* ModuleRegistry_c::getRecord(int index) const {
    return validRecord(index) ? &records[index] : nullptr;
}

bool ModuleRegistry_c::isWholeRecord(int index) {
    if (!validRecord(index) || records[index].parts == nullptr)
        return false;
    const RegMod_t& r = records[index];
    const auto whole = [&r]() { return std::find(r.parts, r.parts + r.count, nullptr) == r.parts + r.count; };
    if (r.parts != ownedLists[index].get())
        return whole();
    WholeRecord_t& w = wholeRecords[index];
    if (!w.known || w.changes != listChanges) {
        w.whole = whole();
        w.changes = listChanges;
        w.known = true;
    }
    return w.whole;
}

bool ModuleRegistry_c::isComplete(int index) const {
    return validRecord(index) && complete[index];
}

int ModuleRegistry_c::rowsFor(int group) const {
    switch (group) {
    case PerInstrument:
        return instrumentRows;
    case PerSendUnit:
        return sendRows;
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Modules

int ModuleRegistry_c::startRecord(Part_c* firstPart, int order, int instances, int group) {
    if (firstPart == nullptr || instances < 1 || *count < 0 || *count >= RegModMax)
        return -1;
    const int index = *count;
    std::unique_ptr<Part_c*[]> list(new (std::nothrow) Part_c*[static_cast<size_t>(instances)]());
    if (!list)
        return -1;
    list[0] = firstPart;
    RegMod_t& r = records[index];
    r = RegMod_t();
    r.parts = list.get();
    r.chunkId = firstPart->getChunkId();
    r.order = order;
    r.count = instances;
    r.group = group;
    ownedLists[index] = std::move(list);  // frees a list left from an earlier opening
    ++listChanges;
    reserveLookups(index, instances);
    complete[index] = false;
    *count = index + 1;
    return index;
}

void ModuleRegistry_c::registerFirstModul(int* index, Part_c* part, int order, int instances, int group) {
    const int made = startRecord(part, order, instances, group);
    if (made < 0)
        return;
    if (index != nullptr)
        *index = made;
    if (instances == 1)
        initRegModParts(made);
}

void ModuleRegistry_c::registerModulX(int& index, int k, Part_c* part, int order, int instances, int group) {
    if (k == 0)
        registerFirstModul(&index, part, order, instances, group);
    else
        registerNextModul(index, k, part);
}

int ModuleRegistry_c::registerNextModul(int index, int k, Part_c* part) {
    if (!validRecord(index) || part == nullptr)
        return 0;
    RegMod_t& r = records[index];
    if (r.parts == nullptr || k < 0 || k >= r.count)
        return 0;
    r.parts[k] = part;
    forgetServingIndex(index);
    ++listChanges;
    if (complete[index])
        initPart(r, part);  // a late instance joins the finished record on its own
    else if (k == r.count - 1)
        initRegModParts(index);
    return 1;
}

void ModuleRegistry_c::registerModul(int* index, Part_c* first, int stride, int order, int instances, int group) {
    if (first == nullptr || stride <= 0)
        return;
    const int made = startRecord(first, order, instances, group);
    if (made < 0)
        return;
    RegMod_t& r = records[made];
    auto* bytes = reinterpret_cast<std::byte*>(first);
    for (int i = 1; i < instances; ++i)
        r.parts[i] = reinterpret_cast<Part_c*>(bytes + static_cast<ptrdiff_t>(i) * stride);
    if (index != nullptr)
        *index = made;
    initRegModParts(made);
}

void ModuleRegistry_c::initPart(RegMod_t& r, Part_c* part) {
    part->setSynthPtr(engine);
    part->getParaSetPtr(&r.set, rowsFor(r.group));
    part->create(engine, tuning);
    if (engine != nullptr && engine->isRateValid())
        part->setSampleRate(engine->getSynthSampleRate());
}

void ModuleRegistry_c::initRegModParts(int index) {
    RegMod_t& r = records[index];
    for (int k = 0; k < r.count; ++k)
        if (r.parts[k] != nullptr)
            initPart(r, r.parts[k]);
    if (r.set != nullptr)
        r.set->setOrder(r.order);
    complete[index] = true;
}

int ModuleRegistry_c::getRegModGroup(const ParaSet_c* set) const {
    if (set == nullptr)
        return 0;
    for (int i = 0; i < *count; ++i)
        if (records[i].set == set)
            return records[i].group;
    return 0;
}

// ---------------------------------------------------------------------------
// Instances serving an instrument

void ModuleRegistry_c::reserveLookups(int index, int instances) {
    serving[index].reset();
    if (instances >= MinIndexedInstances) {
        std::unique_ptr<ServingIndex_t> x(new (std::nothrow) ServingIndex_t());
        if (x) {
            const auto rows = static_cast<size_t>(instrumentRows);
            x->start.reserve(rows + 1);
            x->next.reserve(rows);
            x->sets.reserve(static_cast<size_t>(instances));
            x->positions.reserve(static_cast<size_t>(instances));
            serving[index] = std::move(x);
        }
    }
    // Room too for records the engine makes itself, of one instance each.
    // The first record starts the count again when the engine opens anew.
    reservedInstances = (index == 0 ? 0 : reservedInstances) + static_cast<size_t>(instances);
    tableScratch.reserve(reservedInstances + RegModMax);
    recordOf.reserve(reservedInstances + RegModMax);
}

void ModuleRegistry_c::forgetServingIndex(int index) {
    if (serving[index])
        serving[index]->built = false;
}

const ModuleRegistry_c::ServingIndex_t* ModuleRegistry_c::servingIndex(int index) {
    const RegMod_t& r = records[index];
    if (r.parts == nullptr || r.count < MinIndexedInstances || r.parts != ownedLists[index].get())
        return nullptr;
    // Read before the set indices: a change while they are read leaves the
    // index out of date at the next call, never current by mistake.
    const uint32_t changes = Part_c::getSetIndexChanges();
    ServingIndex_t* slot = serving[index].get();
    if (slot == nullptr)
        return nullptr;
    if (slot->built && slot->changes == changes && slot->rows == instrumentRows && slot->count == r.count)
        return slot;
    ServingIndex_t& x = *slot;
    x.built = false;
    x.end = 0;
    while (x.end < r.count && r.parts[x.end] != nullptr)
        ++x.end;
    // Built only in the storage reserved at registration: a parameter write
    // on any thread allocates nothing.
    const auto rows = static_cast<size_t>(instrumentRows);
    const auto instances = static_cast<size_t>(x.end);
    if (x.start.capacity() < rows + 1 || x.next.capacity() < rows || x.sets.capacity() < instances ||
        x.positions.capacity() < instances)
        return nullptr;
    // Counting sort of the positions by set index, over one reading of the
    // set indices; set indices outside the rows serve no instrument that
    // can be asked for.
    x.sets.clear();
    x.start.assign(rows + 1, 0);
    for (int k = 0; k < x.end; ++k) {
        const int set = r.parts[k]->getSetIndex();
        x.sets.push_back(set);
        if (set >= 0 && set < instrumentRows)
            ++x.start[static_cast<size_t>(set) + 1];
    }
    for (size_t i = 0; i < rows; ++i)
        x.start[i + 1] += x.start[i];
    x.positions.assign(static_cast<size_t>(x.start[rows]), 0);
    x.next.assign(x.start.begin(), x.start.end() - 1);
    for (int k = 0; k < x.end; ++k) {
        const int set = x.sets[static_cast<size_t>(k)];
        if (set >= 0 && set < instrumentRows)
            x.positions[static_cast<size_t>(x.next[static_cast<size_t>(set)]++)] = k;
    }
    x.changes = changes;
    x.rows = instrumentRows;
    x.count = r.count;
    x.built = true;
    return &x;
}

int ModuleRegistry_c::getAssociatedPart(bool* first, int instrument, Part_c* part, Part_c** out, int* record,
                                        int* cursor) {
    if (first == nullptr || out == nullptr || record == nullptr || cursor == nullptr || part == nullptr)
        return 0;
    if (instrument < 0 || instrument >= instrumentRows)
        return 0;
    // The audio thread (controller writes) never builds an index, and a
    // thread that finds another using the indexes does not wait: both search.
    if ((engine != nullptr && engine->onAudioThread()) || indexBusy.exchange(true, std::memory_order_acquire))
        return scanAssociatedPart(first, instrument, part, out, record, cursor);
    const int result = indexedAssociatedPart(first, instrument, part, out, record, cursor);
    indexBusy.store(false, std::memory_order_release);
    return result;
}

int ModuleRegistry_c::indexedAssociatedPart(bool* first, int instrument, Part_c* part, Part_c** out, int* record,
                                            int* cursor) {
    if (*first) {
        *first = false;
        *cursor = 0;
        *record = rememberedRecord(part);
    }
    if (!validRecord(*record))
        return 0;
    // A cursor the search never leaves behind (before the start or past an
    // empty position) is left to the search itself.
    const ServingIndex_t* x = *cursor >= 0 ? servingIndex(*record) : nullptr;
    if (x == nullptr || *cursor > x->end)
        return searchServing(instrument, out, *record, cursor);
    const int* begin = x->positions.data() + x->start[static_cast<size_t>(instrument)];
    const int* end = x->positions.data() + x->start[static_cast<size_t>(instrument) + 1];
    const int* at = std::lower_bound(begin, end, *cursor);
    if (at == end) {
        // The search stops at the first empty position or after the last.
        *cursor = x->end;
        return 0;
    }
    *cursor = *at + 1;
    *out = records[*record].parts[*at];
    return 1;
}

int ModuleRegistry_c::rememberedRecord(const Part_c* part) {
    const bool sameLists = knownChanges == listChanges && knownCount == *count;
    if (!sameLists) {
        knownChanges = listChanges;
        knownCount = *count;
        misses = 0;
        recordOf.clear();
        for (FoundRecord_t& f : foundRecords)
            f = FoundRecord_t();
    }
    // Parts are objects of hundreds of bytes or more: the bits above the
    // lowest few tell them apart. The slots answer parts asked again (a
    // program change asks the same few for every record) before the table
    // is searched.
    const auto slot = (reinterpret_cast<uintptr_t>(part) >> 6) % FoundRecordSlots;
    FoundRecord_t& f = foundRecords[slot];
    if (f.part == part)
        return f.record;
    if (!recordOf.empty()) {
        const auto at = std::lower_bound(recordOf.begin(), recordOf.end(), part,
                                         [](const PartRecord_t& e, const Part_c* p) { return e.part < p; });
        f.part = part;
        f.record = at != recordOf.end() && at->part == part ? at->record : -1;
        return f.record;
    }
    if (++misses >= MissesBeforeTable && buildRecordTable())
        return rememberedRecord(part);
    f.part = part;
    f.record = findRecord(part);
    return f.record;
}

bool ModuleRegistry_c::buildRecordTable() {
    // Every instance with the record findRecord gives it: the first record
    // it heads, else the first that holds it. Only in the storage reserved
    // at registration.
    size_t total = 0;
    for (int i = 0; i < *count; ++i)
        if (records[i].parts != nullptr && records[i].count > 0)
            total += static_cast<size_t>(records[i].count);
    if (total > tableScratch.capacity() || total > recordOf.capacity())
        return false;
    std::vector<TableEntry_t>& all = tableScratch;
    all.clear();
    for (int i = 0; i < *count; ++i)
        for (int k = 0; k < records[i].count && records[i].parts != nullptr; ++k)
            if (records[i].parts[k] != nullptr)
                all.push_back({records[i].parts[k], k == 0 ? 0 : 1, i});
    std::sort(all.begin(), all.end(), [](const TableEntry_t& a, const TableEntry_t& b) {
        if (a.part != b.part)
            return std::less<const Part_c*>()(a.part, b.part);
        return a.rank != b.rank ? a.rank < b.rank : a.record < b.record;
    });
    recordOf.clear();
    for (const TableEntry_t& e : all)
        if (recordOf.empty() || recordOf.back().part != e.part)
            recordOf.push_back({e.part, e.record});
    return !recordOf.empty();
}

int ModuleRegistry_c::findRecord(const Part_c* part) const {
    for (int i = 0; i < *count; ++i)
        if (records[i].parts != nullptr && records[i].count > 0 && records[i].parts[0] == part)
            return i;
    for (int i = 0; i < *count; ++i)
        for (int k = 1; k < records[i].count && records[i].parts != nullptr; ++k)
            if (records[i].parts[k] == part)
                return i;
    return -1;
}

int ModuleRegistry_c::scanAssociatedPart(bool* first, int instrument, Part_c* part, Part_c** out, int* record,
                                         int* cursor) {
    if (first == nullptr || out == nullptr || record == nullptr || cursor == nullptr || part == nullptr)
        return 0;
    if (instrument < 0 || instrument >= instrumentRows)
        return 0;
    if (*first) {
        *first = false;
        *cursor = 0;
        *record = findRecord(part);
    }
    if (!validRecord(*record))
        return 0;
    return searchServing(instrument, out, *record, cursor);
}

int ModuleRegistry_c::searchServing(int instrument, Part_c** out, int record, int* cursor) const {
    const RegMod_t& r = records[record];
    while (r.parts != nullptr && *cursor >= 0 && *cursor < r.count) {
        Part_c* candidate = r.parts[*cursor];
        if (candidate == nullptr)
            return 0;
        ++*cursor;
        if (candidate->getSetIndex() == instrument) {
            *out = candidate;
            return 1;
        }
    }
    return 0;
}

int ModuleRegistry_c::getAssociatedPart(bool* first, int instrument, int id, Part_c** out, int* record,
                                        int* cursor) {
    if (engine == nullptr)
        return 0;
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!engine->getPartParaIdx(id, &part, &parameter, &set) || part == nullptr)
        return 0;
    return getAssociatedPart(first, instrument, part, out, record, cursor);
}

void ModuleRegistry_c::cachePara(CacheReason_t reason, int instrument, Part_c* part, int parameter) {
    if (handsWorkToAudio()) {
        if (part == nullptr || instrument < 0 || instrument >= instrumentRows)
            return;
        // The record as the lookup below finds it; a thread that finds
        // another using the lookups searches instead of waiting.
        int record = -1;
        if (!indexBusy.exchange(true, std::memory_order_acquire)) {
            record = rememberedRecord(part);
            indexBusy.store(false, std::memory_order_release);
        } else {
            record = findRecord(part);
        }
        markCache(record, instrument, reason, parameter);
        return;
    }
    bool first = true;
    Part_c* found = nullptr;
    int record = -1;
    int cursor = 0;
    while (getAssociatedPart(&first, instrument, part, &found, &record, &cursor) == 1)
        found->cachePara(reason, instrument, parameter);
}

// ---------------------------------------------------------------------------
// Work handed to the audio thread

bool ModuleRegistry_c::handsWorkToAudio() const {
    return dueRowCount > 0 && engine != nullptr && engine->handNoteWorkToAudio();
}

int ModuleRegistry_c::dueSlot(int group, int row) const {
    if (row < 0 || row >= rowsFor(group))
        return -1;
    int slot = row;
    if (group == PerSendUnit)
        slot += instrumentRows;
    else if (group != PerInstrument)
        slot += instrumentRows + sendRows;
    return slot < dueRowCount ? slot : -1;
}

uint32_t ModuleRegistry_c::packCache(CacheReason_t reason, int parameter) {
    const uint32_t p = parameter < 0 ? ParameterBits : std::min(static_cast<uint32_t>(parameter), ParameterBits - 1);
    return (static_cast<uint32_t>(reason) << 24) | p;
}

uint32_t ModuleRegistry_c::mergeCache(uint32_t held, uint32_t asked) {
    if (held == 0 || held == asked)
        return asked;
    // The reasons a follow-up hands over (a parameter, a program, an
    // activation) ask every part for the same work; a different parameter
    // makes it all of them.
    const uint32_t reason = (held >> 24) == (asked >> 24) ? held >> 24 : static_cast<uint32_t>(CacheParameter);
    const uint32_t p = (held & ParameterBits) == (asked & ParameterBits) ? held & ParameterBits : ParameterBits;
    return (reason << 24) | p;
}

void ModuleRegistry_c::postDue(int slot) {
    dueWaiting[slot / 64].fetch_or(uint64_t{1} << (slot % 64), std::memory_order_release);
}

void ModuleRegistry_c::markCache(int record, int row, CacheReason_t reason, int parameter) {
    if (!validRecord(record) || records[record].parts == nullptr)
        return;
    const int slot = dueSlot(records[record].group, row);
    if (slot < 0)
        return;
    // What is asked goes in before the record's bit and the row's, so the
    // audio thread that takes a bit reads it (or a merge of it with more).
    DueRow_t& due = dueRows[slot];
    const uint32_t asked = packCache(reason, parameter);
    uint32_t held = due.cache.load(std::memory_order_relaxed);
    while (!due.cache.compare_exchange_weak(held, mergeCache(held, asked), std::memory_order_relaxed))
        ;
    due.records[record / 64].fetch_or(uint64_t{1} << (record % 64), std::memory_order_release);
    postDue(slot);
}

void ModuleRegistry_c::slotRow(int slot, int* group, int* row) const {
    if (slot < instrumentRows) {
        *group = PerInstrument;
        *row = slot;
    } else if (slot < instrumentRows + sendRows) {
        *group = PerSendUnit;
        *row = slot - instrumentRows;
    } else {
        *group = Global;
        *row = slot - instrumentRows - sendRows;
    }
}

void ModuleRegistry_c::takeDueSlot(int slot) {
    DueRow_t& due = dueRows[slot];
    uint64_t taken[RecordWords];
    for (int k = 0; k < RecordWords; ++k)
        taken[k] = due.records[k].exchange(0, std::memory_order_acquire);
    // A bit marked after the reason was taken last time comes with none: it
    // is a re-cache of every parameter.
    const uint32_t cache = due.cache.exchange(0, std::memory_order_acquire);
    const bool routes = due.routes.exchange(0, std::memory_order_acquire) != 0;
    const auto reason = cache != 0 ? static_cast<CacheReason_t>(cache >> 24) : CacheParameter;
    const int parameter =
        cache != 0 && (cache & ParameterBits) != ParameterBits ? static_cast<int>(cache & ParameterBits) : -1;
    int group = PerInstrument;
    int row = 0;
    slotRow(slot, &group, &row);
    for (int k = 0; k < RecordWords; ++k)
        for (uint64_t bits = taken[k]; bits != 0; bits &= bits - 1)
            cacheServing(k * 64 + std::countr_zero(bits), row, reason, parameter);
    if (routes)
        doRouteNow(row);
}

void ModuleRegistry_c::cacheServing(int record, int row, CacheReason_t reason, int parameter) {
    if (!validRecord(record))
        return;
    Part_c* part = nullptr;
    int cursor = 0;
    while (searchServing(row, &part, record, &cursor) == 1)
        part->cachePara(reason, row, parameter);
}

// ---------------------------------------------------------------------------
// Buffers and routes

void ModuleRegistry_c::registerBuffer(int record, InBuffer2_c* buffer, bool alternative, int k) {
    if (record < -1 || buffer == nullptr || bufferCount >= MaxBuffers)
        return;
    if (std::find(buffers, buffers + bufferCount, buffer) == buffers + bufferCount) {
        buffers[bufferCount++] = buffer;
        if (buffer->keepsStartB())
            kept[0][keptCount[0]++] = buffer;
        if (buffer->keepsStartA())
            kept[1][keptCount[1]++] = buffer;
    }
    if (!validRecord(record))
        return;
    const RegMod_t& r = records[record];
    if (r.parts == nullptr)
        return;
    auto bind = [&](Part_c* part) {
        if (part == nullptr)
            return;
        if (alternative)
            part->setInAlt(buffer);
        else
            part->setInBuf(buffer);
    };
    if (k < 0) {
        for (int i = 0; i < r.count; ++i)
            bind(r.parts[i]);
    } else if (k < r.count) {
        bind(r.parts[k]);
    }
}

int ModuleRegistry_c::registerRoute(const char* name, int module, InBuffer2_c* first, InBuffer2_c* second,
                                    Part_c* part, int parameter, int value) {
    return patchBay != nullptr ? patchBay->registerRoute(name, module, first, second, part, parameter, value) : -1;
}

int ModuleRegistry_c::registerRouteInd(const char* name, int module, int lowest, int highest, InBuffer2_c* first,
                                       InBuffer2_c* second, Part_c* part, int parameter, int value) {
    return patchBay != nullptr
               ? patchBay->registerRouteInd(name, module, lowest, highest, first, second, part, parameter, value)
               : -1;
}

void ModuleRegistry_c::setRoute(Part_c* part, int set) {
    if (patchBay != nullptr)
        patchBay->setRoute(part, set);
}

namespace {
// Whether the route is one of the instrument's row (the bay's own test).
bool routeSelects(const PatchBay_c& route, int instrument) {
    if (route.parameter != -1 &&
        (route.part == nullptr || route.part->getParaVal(instrument, route.parameter) != route.value))
        return false;
    return route.lowest == -1 || (instrument >= route.lowest && instrument <= route.highest);
}

} // namespace

void ModuleRegistry_c::doRoute(int instrument) {
    if (handsWorkToAudio()) {
        const int slot = dueSlot(PerInstrument, instrument);
        if (slot < 0)
            return;
        dueRows[slot].routes.store(1, std::memory_order_release);
        postDue(slot);
        return;
    }
    doRouteNow(instrument);
}

void ModuleRegistry_c::doRouteNow(int instrument) {
    if (patchBay == nullptr || !patchBay->isValid())
        return;
    // The bay's pass: every route of the instrument's row is offered to
    // every instance of its module, and only those serving the row take it.
    // Here those instances are found through the lookup where it stands for
    // reading every instance (as in the program change), in any order: each
    // takes its own outputs.
    for (int i = 0; i < patchBay->getIndexedCount(); ++i) {
        const PatchBay_c* route = patchBay->getIndexedRoute(i);
        if (route == nullptr || !routeSelects(*route, instrument))
            continue;
        if (route->module < 0 || route->module >= RegModMax)
            continue;
        const RegMod_t& r = records[route->module];
        if (r.parts == nullptr || r.count <= 0)
            continue;
        const auto takeRoute = [&](Part_c& part) { part.setOutBuf(instrument, route->first, route->second); };
        // The audio thread reads every instance in any case (it never uses
        // the lookup's tables).
        const bool audio = engine != nullptr && engine->onAudioThread();
        if (!audio && visitServingInstances(*this, r, route->module, instrument, takeRoute))
            continue;
        for (int k = r.count - 1; k >= 0; --k)
            if (Part_c* part = r.parts[k])
                part->setOutBuf(instrument, route->first, route->second);
    }
}

