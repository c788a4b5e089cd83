// The engine's parameter directory: resolving an id to its part, parameter
// and set, the host parameter surface built on it, the write paths (host,
// automation, controller, string) with their consequences, the side tables
// (associate lists, value copies, global displays) and the framework's own
// reactions to changes of its global parts.
#include "Source/Synth/Instrument_c.h"
#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/Synth.h"
#include "Source/Synth/SynthEditor_i.h"
#include "base/OsLib_c.h"
#include "base/ScopeExit.h"
#include "base/Utf8Cut.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Host texts (names, labels, displays): 23 characters and a zero.
constexpr int kHostText = 24;
// Layer selectors may name entries that use selectors themselves; a chain
// this deep is a set-up error and resolves no further.
constexpr int kMaxSelectorDepth = 8;
// "Glo Tune" is the reference pitch in tenths of a hertz: 4400 is 440 Hz.
constexpr double kGloTuneUnity = 4400.0;
// The pitch unit of the voices: 1.0 stands for four octaves (48 semitones).
constexpr double kOctavesPerPitchUnit = 4.0;

void copyHostText(char* out, const char* text) {
    if (out == nullptr)
        return;
    Kel::copyUtf8Bounded(out, kHostText, text);
}

// A preset path as a failed load tells it: one of ShownPathLong characters
// or more by its first ShownPathHead and last ShownPathTail characters
// around "...". A UTF-8 path is counted in characters and never cut inside
// one (half a character would make the whole message read as Latin-1);
// another path is shown as Latin-1, a character a byte.
constexpr size_t ShownPathLong = 49;
constexpr size_t ShownPathHead = 16;
constexpr size_t ShownPathTail = 29;

std::string shownPresetPath(const std::string& path) {
    std::vector<size_t> starts;  // the byte where each character begins
    const bool utf8 = Kel::String_c(path).isUTF8Compliant();
    for (size_t i = 0; i < path.size(); ++i)
        if (!utf8 || (static_cast<unsigned char>(path[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() < ShownPathLong)
        return path;
    return path.substr(0, starts[ShownPathHead]) + "..." + path.substr(starts[starts.size() - ShownPathTail]);
}

// What an id resolves to.
struct Target_t {
    const EPAS_c* entry = nullptr;
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
};

} // namespace

// ---------------------------------------------------------------------------
// Resolution

namespace {

// Resolves entry id. An entry whose set is -1 takes `edited` as its set. A
// layer selector adds its selector entry's current value times its stride
// to the parameter index (0 when the selector does not resolve); a value the
// selector does not admit, or an index outside the part's set, resolves to
// nothing.
bool resolveTarget(const Synth& engine, const EPASTable_c& table, int id, int edited, Target_t& out, int depth = 0) {
    out = Target_t();
    if (!engine.isOpen() || depth > kMaxSelectorDepth)
        return false;
    const EPAS_c* entry = table.getValidEntry(id);
    // Read once: the part may be re-pointed meanwhile.
    Part_c* const part = entry != nullptr ? entry->getPart() : nullptr;
    if (part == nullptr || entry->getParameter() < 0)
        return false;
    int parameter = entry->getParameter();
    const int set = entry->getSet() == -1 ? edited : entry->getSet();
    const int slot = entry->getSelector();
    if (slot != 0) {
        Target_t selector;
        if (resolveTarget(engine, table, table.getSelectorId(slot), edited, selector, depth + 1)) {
            const int v = selector.part->getParaVal(selector.set, selector.parameter);
            if (!table.selectorAdmits(slot, v))
                return false;
            const int64_t shifted = int64_t{parameter} + int64_t{v} * table.getSelectorStride(slot);
            if (shifted < 0 || shifted > INT32_MAX)
                return false;
            parameter = static_cast<int>(shifted);
        }
    }
    const ParaSet_c* ps = part->getParaSet();
    if (ps != nullptr && parameter >= ps->getParameterCount())
        return false;
    out.entry = entry;
    out.part = part;
    out.parameter = parameter;
    out.set = set;
    return true;
}

} // namespace

int Synth::editedInstrument() const { return std::clamp(editIns.load(), 0, std::max(instrumentCount - 1, 0)); }

bool Synth::getPartParaIdx(int id, Part_c** part, int* parameter, int* set) {
    Target_t t;
    const bool found = resolveTarget(*this, epasTable, id, editedInstrument(), t);
    if (part != nullptr)
        *part = t.part;
    if (parameter != nullptr)
        *parameter = t.parameter;
    if (set != nullptr)
        *set = t.set;
    return found;
}

bool Synth::getECSPartParaIdx(int id, Part_c** part, int* parameter, int* set) {
    return getPartParaIdx(id, part, parameter, set);
}

Parameter_c* Synth::getParaPtr(int id) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(id, &part, &parameter, &set))
        return nullptr;
    return part->getParaPtr(set, parameter);
}

int Synth::getParaVal(int id) {
    const Parameter_c* p = getParaPtr(id);
    return p != nullptr ? p->getVal() : 0;
}

ParaType_t Synth::getParaType(int id) {
    const Parameter_c* p = getParaPtr(id);
    return p != nullptr ? p->getType() : ParaType_t::None;
}

const char* Synth::getParaEnuValPtr(int id) {
    const Parameter_c* p = getParaPtr(id);
    return p != nullptr ? p->getEnuValPtr() : nullptr;
}

int Synth::getParaPrecision(int id) {
    const Parameter_c* p = getParaPtr(id);
    return p != nullptr ? p->getPrecision() : 0;
}

float Synth::getParaDef(int id) {
    const Parameter_c* p = getParaPtr(id);
    return p != nullptr ? p->getDef() : 0.0f;
}

void Synth::setParaVal(int id, int value) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (getPartParaIdx(id, &part, &parameter, &set))
        part->setParaVal(set, parameter, value);
}

// ---------------------------------------------------------------------------
// Host indices

namespace {

// Splits a host index into its block (an instrument, clamped) and entry.
void splitHostIndex(int index, int stride, int instruments, int* block, int* entry) {
    if (stride <= 0) {
        *block = 0;
        *entry = index;
        return;
    }
    *entry = index % stride;
    *block = std::clamp(index / stride, 0, std::max(instruments - 1, 0));
}

} // namespace

float Synth::getParaFl(int index) {
    if (index < 0)
        return 0.0f;
    int block = 0;
    int e = 0;
    splitHostIndex(index, idStride, instrumentCount, &block, &e);
    Target_t t;
    if (!resolveTarget(*this, epasTable, e, block, t))
        return 0.0f;
    return t.part->getParaFl(t.set, t.parameter);
}

float Synth::getParameter(VstInt32 index) {
    Target_t t;
    // The index is not reduced: only the first block reads, and an entry
    // standing for the edited instrument reads instrument 0.
    if (!resolveTarget(*this, epasTable, index, 0, t))
        return 0.0f;
    return t.part->getPara01(t.set, t.parameter);
}

float Synth::getParameterKx(int index) {
    Target_t t;
    if (!resolveTarget(*this, epasTable, index, editedInstrument(), t))
        return 0.0f;
    return t.part->getPara01(t.set, t.parameter);
}

bool Synth::openForHostText(char* text, const char* fallback) {
    // Hosts and scanners ask for texts before they open the engine.
    if (text == nullptr)
        return false;
    if (!openFlag)
        open();
    if (!openFlag)
        copyHostText(text, fallback);
    return openFlag;
}

void Synth::getParameterName(VstInt32 index, char* text) {
    if (!openForHostText(text, "uninitialized"))
        return;
    const int e = index < 0 ? -1 : (idStride > 0 ? index % idStride : index);
    if (e >= 0 && e < visibleEntries) {
        const EPAS_c* entry = epasTable.getEntry(e);
        copyHostText(text, entry != nullptr ? entry->getName() : nullptr);
    } else if (e >= 0 && e < directoryCapacity) {
        copyHostText(text, "hidden");
    } else {
        copyHostText(text, "reserved");
    }
}

void Synth::getParameterLabel(VstInt32 index, char* text) {
    if (!openForHostText(text, "---"))
        return;
    int block = 0;
    int e = -1;
    if (index >= 0)
        splitHostIndex(index, idStride, instrumentCount, &block, &e);
    Target_t t;
    if (!resolveTarget(*this, epasTable, e, block, t)) {
        copyHostText(text, "-");
        return;
    }
    char unit[ParaSet_c::NameBufferSize] = {};
    t.part->getParaUnit(t.set, t.parameter, unit);
    copyHostText(text, unit);
}

void Synth::getParaDispStr(int index, Kel::String_c& text) {
    text = "-";
    if (!openFlag)
        open();
    if (!openFlag || index < 0)
        return;
    Busy_c busy(guiBusy);
    int block = 0;
    int e = 0;
    splitHostIndex(index, idStride, instrumentCount, &block, &e);
    Target_t t;
    if (resolveTarget(*this, epasTable, e, block, t))
        t.part->getDisplay(t.set, t.parameter, text);
}

void Synth::getParameterDisplay(VstInt32 index, char* text) {
    if (text == nullptr)
        return;
    Kel::String_c display;
    getParaDispStr(index, display);
    copyHostText(text, display.c_str());
}

bool Synth::isParameterReadOnly(int id) {
    const EPAS_c* entry = epasTable.getEntry(id);
    return entry != nullptr && entry->isReadOnly();
}

int Synth::getGroupType(int id) {
    if (!openFlag)
        return -1;
    const EPAS_c* entry = epasTable.getEntry(id);
    return entry != nullptr ? entry->getGroup() : -1;
}

// ---------------------------------------------------------------------------
// Writes

void Synth::setParameter(VstInt32 index, float value) {
    if (index < 0 || (idStride > 0 && index % idStride >= visibleEntries) || (idStride <= 0 && index >= visibleEntries))
        return;
    // Samplitude writes stale values while it sets up: ignore them until
    // audio has run.
    if (hostId == HostSamplitude && getSampleCounter() == 0)
        return;
    setParameterIntern(index, value);
}

void Synth::setParameterIntern(int index, float value) {
    if (!openFlag || index < 0 || !epasTable.exists())
        return;
    int block = 0;
    int e = 0;
    splitHostIndex(index, idStride, instrumentCount, &block, &e);
    if (e >= directoryCapacity || e == epasTable.presetChangeId)
        return;
    const EPAS_c* entry = epasTable.getEntry(e);
    if (entry == nullptr || entry->isReadOnly())
        return;
    Target_t t;
    if (!resolveTarget(*this, epasTable, e, editedInstrument(), t))
        return;

    Busy_c busy(guiBusy);
    // For host writes the block of the index picks the instrument of an
    // entry that stands for the edited one.
    const int set = t.entry->getSet() == -1 ? block : t.set;
    setParameterCore(e, t.part, set, t.parameter, value, true);
    if (EPASCallback_t cb = t.entry->getCallback())
        (this->*cb)(e, t.part, t.parameter);
    if (getSampleCounter() != 0)
        holdCmdtoRT(ToAudio::ControllerEcho, set, e, 0, 0, HD_Append);
    doValueCopy(index, value);
}

void Synth::setParameterCore(int id, Part_c* part, int set, int parameter, float value, bool refresh) {
    if (part == nullptr || !openFlag || epasTable.inSkipRange(id))
        return;

    // The part's registration group decides which instrument lock guards
    // the change: an instrument's, a send unit's, or none for a global part.
    const int group = getRegModGroup(part->getParaSet());
    Lock_c* lock = nullptr;
    if (group == ModuleRegistry_c::PerInstrument || group == ModuleRegistry_c::PerSendUnit) {
        Instrument_c* ins = rowOwner(group, set);
        if (ins == nullptr)
            return;  // no such instrument: the write is dropped
        lock = &ins->getParaLock();
    }
    // Every write takes the lock; it is recursive, so nested writes on one
    // thread pass, and writes from two threads never share a count. The
    // audio thread (controller writes) only tries it and drops the write
    // when the instrument is busy.
    if (lock != nullptr) {
        if (onAudioThread()) {
            if (!lock->getImmediateReadPermission()) {
                // Busy: the write is made at the start of the next block,
                // so the last value of a sweep is never lost.
                deferWrite({id, part, set, parameter, value});
                return;
            }
        } else {
            lock->getWritePermission();
        }
    }

    {
        // Given back however the follow-up ends: a load in it that runs out
        // of memory leaves the instrument to the audio thread and the others.
        const ScopeExit_c release([lock] {
            if (lock != nullptr)
                lock->releaseWritePermission();
        });
        part->setPara01(set, parameter, value);
        // Running instances of the module that serve this set follow at once.
        cachePara(CacheParameter, set, part, parameter);
        if (group == ModuleRegistry_c::PerSendUnit)
            postprocessParaChangeFxs(set, part, parameter);
        else
            postprocessParaChange(set, part, parameter);
    }
    updateEditor(id, refresh);
}

void Synth::deferWrite(const DeferredWrite_t& write) {
    for (int k = 0; k < deferredWriteCount; ++k) {
        DeferredWrite_t& d = deferredWrites[k];
        if (d.part == write.part && d.set == write.set && d.parameter == write.parameter) {
            d = write;  // the newest value wins
            return;
        }
    }
    if (deferredWriteCount < MaxDeferredWrites)
        deferredWrites[deferredWriteCount++] = write;
}

void Synth::retryDeferredWrites() {
    // Writes still blocked go back into the list for the block after.
    DeferredWrite_t pending[MaxDeferredWrites];
    const int n = deferredWriteCount;
    for (int k = 0; k < n; ++k)
        pending[k] = deferredWrites[k];
    deferredWriteCount = 0;
    for (int k = 0; k < n; ++k)
        setParameterCore(pending[k].id, pending[k].part, pending[k].set, pending[k].parameter, pending[k].value,
                         false);
}

void Synth::CCsetParameterCore(int id, Part_c* part, int set, int parameter, float value, bool) {
    setParameterCore(id, part, set, parameter, value, false);
    const EPAS_c* entry = epasTable.getValidEntry(id);
    if (entry != nullptr && entry->getCallback() != nullptr)
        (this->*entry->getCallback())(id, part, parameter);

    for (int k = 0; k < epasTable.getValueCopyCount(); ++k) {
        if (epasTable.getValueCopySource(k) != id)
            continue;
        const int target = epasTable.getValueCopyTarget(k);
        Target_t t;
        // A copy whose target does not resolve is skipped; the copies after
        // it still run.
        if (!getPartParaIdx(target, &t.part, &t.parameter, &t.set))
            continue;
        setParameterCore(target, t.part, set, t.parameter, value, false);
        const EPAS_c* targetEntry = epasTable.getValidEntry(target);
        if (targetEntry != nullptr && targetEntry->getCallback() != nullptr)
            (this->*targetEntry->getCallback())(target, t.part, t.parameter);
    }
}

void Synth::setParameterAutomated(VstInt32 id, float value) {
    if (id < 0 || id >= directoryCapacity || !epasTable.exists())
        return;
    Target_t t;
    if (!resolveTarget(*this, epasTable, id, editedInstrument(), t))
        return;
    const bool muteOrSolo = t.part->getParaSet() != nullptr && t.part->getParaSet() == synGloInsSet &&
                            (t.parameter == SynGloIns_c::pMute || t.parameter == SynGloIns_c::pSolo);
    const int hostIndex = static_cast<int>(std::clamp<int64_t>(int64_t{t.set} * idStride + id, 0, INT32_MAX));
    if (muteOrSolo || id >= visibleEntries) {
        setParameterIntern(hostIndex, value);
    } else if (getNumParams() > 0) {
        AudioEffect::setParameterAutomated(hostIndex, value);
    } else {
        setParameter(hostIndex, value);
    }

    followEditedInstrument(t.entry, t.part);
    setGlobalDisplayTo(id);
}

void Synth::stepParameterAutomated(int id, int steps) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(id, &part, &parameter, &set))
        return;
    const float step = part->getParaStepChangeFl(set, parameter);
    const float value = std::clamp(getParameterKx(id) + static_cast<float>(steps) * step, 0.0f, 1.0f);
    setParameterAutomated(id, value);
}

void Synth::touchedParameter(int id, bool) {
    if (id == epasTable.noLearnId[0] || id == epasTable.noLearnId[1])
        return;
    const EPAS_c* entry = epasTable.getValidEntry(id);
    if (!openFlag || entry == nullptr)
        return;
    learnControllerFor(entry->getSet() == -1 ? editIns.load() : entry->getSet(), id);
}

// ---------------------------------------------------------------------------
// String and path parameters

void Synth::getParaString(int id, Kel::String_c* text) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (text != nullptr && getPartParaIdx(id, &part, &parameter, &set))
        part->getParaString(set, parameter, text);
}

Instrument_c* Synth::rowOwner(int group, int set) const {
    if (group == ModuleRegistry_c::PerInstrument && set >= 0 && set < instrumentCount)
        return getInstPtr(set);
    if (group == ModuleRegistry_c::PerSendUnit && set >= 0 && set < sendCount)
        return getFxsPtr(set);
    return nullptr;
}

Synth::RowWrite_c::RowWrite_c(Synth& engine, const Part_c* part, int set) {
    if (part == nullptr)
        return;
    if (Instrument_c* owner = engine.rowOwner(engine.getRegModGroup(part->getParaSet()), set)) {
        lock = &owner->getParaLock();
        lock->getWritePermission();
    }
}

Synth::RowWrite_c::~RowWrite_c() {
    if (lock != nullptr)
        lock->releaseWritePermission();
}

void Synth::setParaString(int id, const Kel::String_c& text) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(id, &part, &parameter, &set))
        return;
    // A text is storage of its own, which the audio thread's take-up of a
    // re-cache may read: written under the row's parameter lock.
    const RowWrite_c hold(*this, part, set);
    part->setParaString(set, parameter, text);
    setStringParaPost(id, id, part, parameter, set);
}

void Synth::getParaPath(int id, Tool::Disk::Path_c* path) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (path != nullptr && getPartParaIdx(id, &part, &parameter, &set))
        part->getParaPath(set, parameter, path);
}

void Synth::setParaPath(int id, const Tool::Disk::Path_c& path) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(id, &part, &parameter, &set))
        return;
    const RowWrite_c hold(*this, part, set);
    part->setParaPath(set, parameter, path);
    setStringParaPost(id, id, part, parameter, set);
}

namespace {

// The entry (its own, not another's alias) shows the part's parameter for
// the set: as that instrument, or as the edited one while it is edited.
bool showsValue(const EPAS_c& entry, int id, const Part_c* part, int parameter, int set, int edited) {
    return entry.getId() == id && entry.getPart() == part && entry.getParameter() == parameter &&
           (entry.getSet() == set || (entry.getSet() == -1 && set == edited));
}

// Marks every entry that shows the part's parameter for the set (those of
// the edited instrument when the set is the edited one), but id.
void markOtherViews(Synth& engine, int id, const Part_c* part, int parameter, int set) {
    if (part == nullptr || engine.getSynthEditor() == nullptr)
        return;
    const EPASTable_c& table = engine.getEPASTable();
    const int edited = engine.getEditIns();
    for (int e = 0; e < table.getCapacity(); ++e)
        if (e != id && showsValue(*table.getEntry(e), e, part, parameter, set, edited))
            engine.updateEditor(e, true);
}

} // namespace

void Synth::setStringParaPost(int id, int id2, Part_c* part, int parameter, int set) {
    if (part == nullptr || parameter < 0)
        return;
    cachePara(CacheParameter, set, part, parameter);
    if (getRegModGroup(part->getParaSet()) == ModuleRegistry_c::PerSendUnit)
        postprocessParaChangeFxs(set, part, parameter);
    else
        postprocessParaChange(set, part, parameter);
    updateEditor(id, true);
    // Every other view of the text: one row shows it for the edited
    // instrument, another for that instrument by its number (a pad's name in
    // the librarian and in its strip), and rows whose part follows the page
    // shown are joined to no list.
    markOtherViews(*this, id, part, parameter, set);
    if (hostId == HostLive)
        updateHostDisplay();
    if (id2 != id)
        updateEditor(id2, true);

    followEditedInstrument(epasTable.getValidEntry(id), part);
}

void Synth::followEditedInstrument(const EPAS_c* entry, const Part_c* part) {
    if (entry == nullptr || part == nullptr)
        return;
    const ParaSet_c* ps = part->getParaSet();
    const bool globalPart =
        part == &synGlo || part == &sysGlo || (ps != nullptr && (ps == synGloSet || ps == sysGloSet));
    if (!globalPart && entry->getSet() >= 0 && entry->getSet() != editIns && entry->selectsInstrument())
        setEditIns(entry->getSet());
}

// ---------------------------------------------------------------------------
// Associate lists and value copies

void Synth::storeInEPASAdd(int id, int other) { epasTable.addAssoc(id, other); }

void Synth::storeInEPASAdd(Part_c* part, int set, int parameter, int id) {
    // Empty entries (no part) show nothing and link to nothing.
    if (part == nullptr || id < 0 || id >= epasTable.getCapacity())
        return;
    for (int e = 0; e < epasTable.getCapacity(); ++e) {
        const EPAS_c* entry = epasTable.getEntry(e);
        if (e == id || entry->getPart() != part || entry->getSet() != set || entry->getParameter() != parameter)
            continue;
        if (!epasTable.addAssoc(e, id))
            return;  // a full list ends the scan
    }
}

void Synth::storeInEPASAddMut(int a, int b) {
    storeInEPASAdd(a, b);
    storeInEPASAdd(b, a);
}

void Synth::storeInEPASAddMut3(int a, int b, int c) {
    storeInEPASAdd(a, b);
    storeInEPASAdd(a, c);
    storeInEPASAdd(b, a);
    storeInEPASAdd(b, c);
    storeInEPASAdd(c, a);
    storeInEPASAdd(c, b);
}

void Synth::storeInEPASAddMutX(const int* list) {
    if (list == nullptr)
        return;
    for (int i = 0; list[i] >= 0; ++i)
        for (int j = 0; list[j] >= 0; ++j)
            if (i != j)
                storeInEPASAdd(list[i], list[j]);
}

void Synth::defineValCopy(int source, int target, bool bothWays) {
    epasTable.addValueCopy(source, target);
    if (bothWays)
        epasTable.addValueCopy(target, source);
}

Synth::ValueCopyMark_c::ValueCopyMark_c(Synth& engine) : engine(engine) {
    const int64_t self = OsLib_c::getCurrentThreadID();
    for (const std::atomic<int64_t>& t : engine.copyingThreads)
        if (t.load(std::memory_order_relaxed) == self)
            return;  // already copying on this thread
    for (int k = 0; k < MaxCopyingThreads && slot < 0; ++k) {
        int64_t none = 0;
        if (engine.copyingThreads[k].compare_exchange_strong(none, self, std::memory_order_relaxed))
            slot = k;
    }
}

Synth::ValueCopyMark_c::~ValueCopyMark_c() {
    if (slot >= 0)
        engine.copyingThreads[slot].store(0, std::memory_order_relaxed);
}

void Synth::doValueCopy(int id, float value) {
    // A copy's own write does not copy again: the thread is marked while it
    // copies. The mark lives in the engine, not in thread-local storage,
    // whose first use on a new thread inside a plug-in opened with dlopen
    // allocates.
    const ValueCopyMark_c mark(*this);
    if (!mark.taken())
        return;
    const int stride = idStride > 0 ? idStride : 0;
    if (id >= 0) {
        // Copies stay in the block (instrument) of the write.
        const int e = stride > 0 ? id % stride : id;
        const int64_t base = int64_t{stride > 0 ? id / stride : 0} * stride;
        for (int k = 0; k < epasTable.getValueCopyCount(); ++k)
            if (epasTable.getValueCopySource(k) == e)
                setParameterIntern(static_cast<int>(std::min<int64_t>(base + epasTable.getValueCopyTarget(k), INT32_MAX)),
                                   value);
    } else {
        // Re-establish every copy for the edited instrument, reading and
        // writing the same instrument.
        const int64_t base = int64_t{editedInstrument()} * stride;
        for (int k = 0; k < epasTable.getValueCopyCount(); ++k) {
            const int target = epasTable.getValueCopyTarget(k);
            if (target < 0)
                continue;
            setParameterIntern(static_cast<int>(std::min<int64_t>(base + target, INT32_MAX)),
                               getParameterKx(epasTable.getValueCopySource(k)));
        }
    }
}

// ---------------------------------------------------------------------------
// Global display

void Synth::defineGlobalDisplay(int id, int low, int high, int mode, int format) {
    epasTable.addGlobalDisplay(id, low, high, mode, format);
}

void Synth::setGlobalDisplayTo(int id) {
    if (id < 0)
        return;
    const int e = idStride > 0 ? id % idStride : id;
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(e, &part, &parameter, &set))
        return;
    for (int k = 0; k < epasTable.getGlobalDisplayCount(); ++k) {
        const EPASTable_c::GlobalDisplay_t& d = epasTable.getGlobalDisplay(k);
        if (set >= d.low && set < d.high)
            setGlobalDisplayTo(k, e);
    }
}

void Synth::setGlobalDisplayTo(int k, int id) {
    if (k < 0 || k >= epasTable.getGlobalDisplayCount())
        return;
    const EPASTable_c::GlobalDisplay_t& d = epasTable.getGlobalDisplay(k);
    if (d.id < 0 || d.id == id)
        return;
    if (d.mode == 0)
        gloDispSingle(k, id);
    else
        gloDispMulti(k, id);
}

namespace {

// The text a global display shows for one set of the entry.
void globalDisplayText(Synth& engine, const EPASTable_c::GlobalDisplay_t& d, int id, Part_c* part, int set,
                       int parameter, Kel::String_c& out) {
    char name[kHostText] = {};
    engine.getParameterName(id, name);
    Kel::String_c value;
    part->getDisplay(set, parameter, value);
    char unit[ParaSet_c::NameBufferSize] = {};
    part->getParaUnit(set, parameter, unit);
    if (d.format == 2)
        out = value + " " + unit;
    else if (d.format == 3)
        out = Kel::String_c(name) + " " + value + " " + unit;
    else
        out = value;
}

} // namespace

bool Synth::globalDisplayTarget(int k, int id, Part_c** part, int* parameter, int* set) {
    if (k < 0 || k >= epasTable.getGlobalDisplayCount() || synGloInsSet == nullptr)
        return false;
    const EPAS_c* entry = epasTable.getValidEntry(id);
    return entry != nullptr && entry->isAutomatable() && getPartParaIdx(id, part, parameter, set);
}

void Synth::gloDispSingle(int k, int id) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!globalDisplayTarget(k, id, &part, &parameter, &set))
        return;
    const EPASTable_c::GlobalDisplay_t& d = epasTable.getGlobalDisplay(k);
    Kel::String_c text;
    globalDisplayText(*this, d, id, part, set, parameter, text);
    synGloInsSet->setParaCharPtr(set, SynGloIns_c::pGlobalDisplay, text.c_str());
    keepGlobalDisplayShowing(set, id, parameter);
    updateEditor(d.id, guiBusy.load() > 0);
}

void Synth::gloDispMulti(int k, int id) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!globalDisplayTarget(k, id, &part, &parameter, &set))
        return;
    const EPASTable_c::GlobalDisplay_t& d = epasTable.getGlobalDisplay(k);
    const int low = std::max(d.low, 0);
    const int high = std::min(d.high, synGloInsSet->getSetCount());
    for (int s = low; s < high; ++s) {
        Kel::String_c text;
        globalDisplayText(*this, d, id, part, s, parameter, text);
        synGloInsSet->setParaCharPtr(s, SynGloIns_c::pGlobalDisplay, text.c_str());
        keepGlobalDisplayShowing(s, id, parameter);
        updateEditor();
    }
}

namespace {

// An instrument's displayed entry: the id in the high half, the parameter
// index (as the entry resolved when it was shown: a layer selector may
// have moved it) in the low half.
constexpr int DisplayedIdShift = 16;
constexpr int32_t DisplayedParameterMask = 0xFFFF;

} // namespace

void Synth::keepGlobalDisplayShowing(int set, int id, int parameter) {
    if (set < 0 || set >= std::min(instrumentCount, MaxInstruments) || id < 0 ||
        id > (std::numeric_limits<int32_t>::max() >> DisplayedIdShift) || parameter < 0 ||
        parameter > DisplayedParameterMask)
        return;
    const int32_t shown = (id << DisplayedIdShift) | parameter;
    displayedEntry[set].store(shown);
    // Stored with the instrument's settings: a state read shows it again.
    if (synGloInsSet != nullptr)
        synGloInsSet->setParaVal(set, SynGloIns_c::pGlobalDisplayEntry, shown);
}

bool Synth::isDisplayableEntry(int32_t shown) {
    if (shown < 0)
        return false;
    const EPAS_c* entry = epasTable.getValidEntry(shown >> DisplayedIdShift);
    if (entry == nullptr || !entry->isAutomatable() || entry->getPart() == nullptr)
        return false;
    const ParaSet_c* set = entry->getPart()->getParaSet();
    return set != nullptr && (shown & DisplayedParameterMask) < set->getParameterCount();
}

void Synth::takeStoredGlobalDisplay(int set) {
    if (set < 0 || set >= std::min(instrumentCount, MaxInstruments) || synGloInsSet == nullptr)
        return;
    // A row that names no entry this engine shows (one of an older
    // version names none) is none.
    const int32_t stored = synGloInsSet->getParaVal(set, SynGloIns_c::pGlobalDisplayEntry);
    displayedEntry[set].store(isDisplayableEntry(stored) ? stored : NoDisplayedEntry);
}

void Synth::showGlobalDisplaysWithoutEntry(int first, int end) {
    if (synGloInsSet == nullptr)
        return;
    const int instruments = std::min({instrumentCount, MaxInstruments, end});
    for (int k = 0; k < epasTable.getGlobalDisplayCount(); ++k) {
        const EPASTable_c::GlobalDisplay_t& d = epasTable.getGlobalDisplay(k);
        const int low = std::max({d.low, 0, first}), high = std::min(d.high, instruments);
        // The displays without an entry, and the texts stored for them.
        std::vector<int> without;
        std::vector<Kel::String_c> stored;
        for (int s = low; s < high; ++s)
            if (displayedEntry[s].load() == NoDisplayedEntry) {
                without.push_back(s);
                stored.emplace_back();
                synGloInsSet->getParaString(s, SynGloIns_c::pGlobalDisplay, &stored.back());
            }
        if (without.empty())
            continue;
        // The entry whose values read as the stored texts (a state written
        // before the entry was stored with it): every display of a display
        // that shows one entry for all agrees, one of each display alone.
        const bool together = d.mode != 0;
        std::vector<int32_t> found(without.size(), NoDisplayedEntry);
        matchStoredGlobalDisplayTexts(d, without, stored, together, found);
        // The rest show the engine's own choice for the display (what its
        // kit loads show), whose value they then follow.
        int32_t fallback = NoDisplayedEntry;
        Part_c* part = nullptr;
        int parameter = -1, resolved = -1;
        const int id = defaultGlobalDisplayEntry(k);
        if (id >= 0 && getPartParaIdx(id, &part, &parameter, &resolved) && parameter >= 0 &&
            isDisplayableEntry((id << DisplayedIdShift) | parameter))
            fallback = (id << DisplayedIdShift) | parameter;
        for (size_t i = 0; i < without.size(); ++i) {
            const int32_t shown = found[i] != NoDisplayedEntry ? found[i] : fallback;
            if (shown != NoDisplayedEntry)
                keepGlobalDisplayShowing(without[i], shown >> DisplayedIdShift, shown & DisplayedParameterMask);
        }
    }
}

void Synth::matchStoredGlobalDisplayTexts(const EPASTable_c::GlobalDisplay_t& d, const std::vector<int>& sets,
                                          const std::vector<Kel::String_c>& texts, bool together,
                                          std::vector<int32_t>& found) {
    bool anyText = false;
    for (const Kel::String_c& t : texts)
        anyText = anyText || !t.empty();
    if (!anyText)
        return;
    // Each value once: the first entry (in id order) that shows it.
    std::vector<std::pair<const Part_c*, int>> tried;
    for (int id = 0; id < epasTable.getCapacity(); ++id) {
        const EPAS_c* entry = epasTable.getValidEntry(id);
        if (entry == nullptr || !entry->isAutomatable() || entry->getPart() == nullptr || id == d.id)
            continue;
        Part_c* part = nullptr;
        int parameter = -1, set = -1;
        if (!getPartParaIdx(id, &part, &parameter, &set) || parameter < 0 ||
            !isDisplayableEntry((id << DisplayedIdShift) | parameter))
            continue;
        const std::pair<const Part_c*, int> value{part, parameter};
        if (std::find(tried.begin(), tried.end(), value) != tried.end())
            continue;
        tried.push_back(value);
        bool all = true, any = false;
        for (size_t i = 0; i < sets.size(); ++i) {
            if (texts[i].empty() || found[i] != NoDisplayedEntry)
                continue;
            Kel::String_c text;
            globalDisplayText(*this, d, id, part, sets[i], parameter, text);
            const bool same = text == texts[i];
            if (same && !together)
                found[i] = (id << DisplayedIdShift) | parameter;
            any = any || same;
            all = all && same;
        }
        if (together && any && all) {
            for (int32_t& f : found)
                f = (id << DisplayedIdShift) | parameter;
            return;
        }
        bool open = false;
        for (size_t i = 0; i < sets.size() && !open; ++i)
            open = !texts[i].empty() && found[i] == NoDisplayedEntry;
        if (!together && !open)
            return;
    }
}

bool Synth::globalDisplayTextOf(int set, Kel::String_c& out) {
    if (set < 0 || set >= std::min(instrumentCount, MaxInstruments))
        return false;
    const int32_t shown = displayedEntry[set].load();
    if (shown == NoDisplayedEntry)
        return false;
    const int id = shown >> DisplayedIdShift;
    const int parameter = shown & DisplayedParameterMask;
    const EPAS_c* entry = epasTable.getValidEntry(id);
    if (entry == nullptr || entry->getPart() == nullptr)
        return false;
    for (int k = 0; k < epasTable.getGlobalDisplayCount(); ++k) {
        const EPASTable_c::GlobalDisplay_t& d = epasTable.getGlobalDisplay(k);
        if (set >= d.low && set < d.high) {
            globalDisplayText(*this, d, id, entry->getPart(), set, parameter, out);
            return true;
        }
    }
    return false;
}

void Synth::followGlobalDisplays(int id, bool flag) {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    if (!getPartParaIdx(id, &part, &parameter, &set) || set < 0 || set >= std::min(instrumentCount, MaxInstruments))
        return;
    const int32_t shown = displayedEntry[set].load();
    if (shown == NoDisplayedEntry || (shown & DisplayedParameterMask) != parameter)
        return;
    const EPAS_c* entry = epasTable.getValidEntry(shown >> DisplayedIdShift);
    if (entry != nullptr && entry->getPart() == part && part != &synGloIns)
        updateEditor(&synGloIns, SynGloIns_c::pGlobalDisplay, set, flag);
}

void Synth::storeGlobalDisplayTexts(int first, int last) {
    if (synGloInsSet == nullptr)
        return;
    // A display that never showed a value (an engine saved before its
    // start-up) is saved showing what a read of the state would show, so
    // the state reads back to the same bytes.
    if (stateReads == 0)
        showGlobalDisplaysWithoutEntry(first, last + 1);
    for (int i = std::max(first, 0); i <= last && i < std::min(instrumentCount, MaxInstruments); ++i) {
        Kel::String_c text;
        if (globalDisplayTextOf(i, text))
            synGloInsSet->setParaCharPtr(i, SynGloIns_c::pGlobalDisplay, text.c_str());
        synGloInsSet->setParaVal(i, SynGloIns_c::pGlobalDisplayEntry, displayedEntry[i].load());
    }
}

void Synth::forgetGlobalDisplays() {
    for (int s = 0; s < MaxInstruments; ++s) {
        displayedEntry[s].store(NoDisplayedEntry);
        if (synGloInsSet != nullptr && s < instrumentCount)
            synGloInsSet->setParaVal(s, SynGloIns_c::pGlobalDisplayEntry, NoDisplayedEntry);
    }
}

void Synth::showGlobalDisplayAfterProgram(int set) {
    if (stateReads > 0 || synGloInsSet == nullptr || set < 0 || set >= std::min(instrumentCount, MaxInstruments) ||
        displayedEntry[set].load() != NoDisplayedEntry)
        return;
    // A display that kept no entry (one that never showed a value) shows
    // the engine's own choice from now on.
    showGlobalDisplaysWithoutEntry(set, set + 1);
    if (displayedEntry[set].load() != NoDisplayedEntry) {
        updateEditor(&synGloIns, SynGloIns_c::pGlobalDisplay, set, false);
        return;
    }
    // Without one, a text stored with the old values would be stale.
    Kel::String_c stored;
    synGloInsSet->getParaString(set, SynGloIns_c::pGlobalDisplay, &stored);
    if (stored.empty())
        return;
    synGloInsSet->setParaCharPtr(set, SynGloIns_c::pGlobalDisplay, "");
    updateEditor(&synGloIns, SynGloIns_c::pGlobalDisplay, set, false);
}

// ---------------------------------------------------------------------------
// Editor refresh

void Synth::updateEditor() {
    if (editorUpdates.load() && synthEditor != nullptr)
        synthEditor->setDirty();
}

void Synth::updateEditor(int id, bool flag) {
    if (!editorUpdates.load() || synthEditor == nullptr)
        return;
    synthEditor->setDirty(id, flag);
    for (int k = 0; k < EPASTable_c::AssocSlots; ++k) {
        const int other = epasTable.getAssoc(id, k);
        if (other <= -2)
            break;
        if (other == -1)
            updateEditor();
        else
            synthEditor->setDirty(other, flag);
    }
    followGlobalDisplays(id, flag);
}

void Synth::updateEditor(Part_c* part, int parameter, int set, bool flag) {
    if (!editorUpdates.load() || synthEditor == nullptr || part == nullptr)
        return;
    for (int e = 0; e < epasTable.getCapacity(); ++e)
        if (showsValue(*epasTable.getEntry(e), e, part, parameter, set, editIns))
            updateEditor(e, flag);
}

void Synth::updateActiveStep(int step) {
    const int id = epasTable.activeStepId[std::clamp(step, 0, EPASTable_c::ActiveSteps - 1)];
    if (id >= 0)
        updateEditor(id, false);
}

bool Synth::updateHostDisplay() { return stateLoaded ? updateDisplay() : false; }

// ---------------------------------------------------------------------------
// The framework's reactions to its own parts

void Synth::postprocessParaChange(int set, Part_c* part, int parameter) {
    // Without a part only the directory's callbacks follow (after loads).
    if (part != nullptr && !followUpGlobalRows(set, part, parameter))
        return;
    // The callbacks apply values of the whole engine (group volumes...): a
    // bank restore runs them once, when its programs are all in, rather than
    // once for each instrument's program.
    if (parameter == -1 && !restoreRunning) {
        if (callbacksHeld)
            callbacksDue = true;
        else
            runDirectoryCallbacks();
    }
}

void Synth::holdDirectoryCallbacks() {
    callbacksHeld = !plainFollowUps;
    callbacksDue = false;
}

void Synth::releaseDirectoryCallbacks() {
    callbacksHeld = false;
    if (callbacksDue)
        runDirectoryCallbacks();
    callbacksDue = false;
}

void Synth::runDirectoryCallbacks() {
    for (int e = epasTable.nextCallbackEntry(0); e >= 0; e = epasTable.nextCallbackEntry(e + 1)) {
        EPASCallback_t cb = epasTable.getEntry(e)->getCallback();
        if (cb == nullptr)
            continue;
        Target_t t;
        if (getPartParaIdx(e, &t.part, &t.parameter, &t.set))
            (this->*cb)(e, t.part, t.parameter);
    }
}

bool Synth::followUpGlobalRows(int set, Part_c* part, int parameter) {
    const ParaSet_c* ps = part->getParaSet();
    const bool glo = part == &synGlo || (ps != nullptr && ps == synGloSet);
    const bool ins = part == &synGloIns || (ps != nullptr && ps == synGloInsSet);
    const bool all = parameter == -1;

    if (glo) {
        if (parameter == SynGlo_c::pEditIns) {
            // Outside user-interface work the editor side takes the change
            // over; the audio thread always hands it over, whatever another
            // thread is doing at the time.
            const int v = part->getParaVal(0, SynGlo_c::pEditIns);
            if ((guiBusy.load() == 0 && !opening) || onAudioThread())
                holdCmdtoGUI(ToEditor::EditIns, v, 0, 0, 0, HD_Append);
            else
                setEditIns(v);
        }
        if (parameter == SynGlo_c::pGloTune || all) {
            const int v = part->getParaVal(0, SynGlo_c::pGloTune);
            if (v > 0) {
                const double ratio = v / kGloTuneUnity;
                masterTuneRatio = static_cast<float>(ratio);
                masterTune = static_cast<float>(std::log2(ratio) / kOctavesPerPitchUnit);
            }
        }
        if (parameter == SynGlo_c::pCCMode || all) {
            const int v = part->getParaVal(0, SynGlo_c::pCCMode);
            if (v == previousCCMode + 1 && getSampleCounter() != 0)
                holdCmdtoRT(ToAudio::ControllerEcho, ToAudio::AllControllers, ToAudio::AllControllers, 0, 0,
                            HD_RemoveDouble);
            previousCCMode = v;
        }
        if (parameter == SynGlo_c::pKeyboard) {
            const int v = part->getParaVal(0, SynGlo_c::pKeyboard);
            if (v < 200000) {
                const int key = v < -999 ? 0 : (v >= 128000 ? 127 : v / 1000);
                const int velocity = v % 1000 < 0 ? 0 : std::min(v % 1000, 127);
                holdProcNoteOn(set, NoteC_c(key, velocity, 0), true);
            }
        }
        if (parameter == SynGlo_c::pProgram)
            curProgram = part->getParaVal(0, SynGlo_c::pProgram);
    }

    if (ins) {
        const bool insRow = set >= 0 && set < instrumentCount;
        if (parameter == SynGloIns_c::pProgram && insRow) {
            curProgram = part->getParaVal(editedInstrument(), SynGloIns_c::pProgram);
            holdCmdtoGUI(ToEditor::InsProgram, set, part->getParaVal(set, SynGloIns_c::pProgram), 0, 0, HD_Append);
        }
        if (parameter == SynGloIns_c::pBank && insRow)
            holdCmdtoGUI(ToEditor::InsBank, set, part->getParaVal(set, SynGloIns_c::pBank), 0, 0, HD_Append);
        // Mute and solo share their saved states with the editor side, and
        // preset paths read and write files: a controller write on the audio
        // thread hands these follow-ups over to the editor side.
        const bool editorSideWork = parameter == SynGloIns_c::pMute || parameter == SynGloIns_c::pSolo ||
                                    parameter == SynGloIns_c::pPresetSavePath ||
                                    parameter == SynGloIns_c::pPresetLoadPath;
        if (editorSideWork && insRow && handFollowUpToEditor()) {
            holdCmdtoGUI(ToEditor::FollowUp, set, parameter, reinterpret_cast<uint64_t>(part), 0, HD_Append);
            return false;
        }
        if ((parameter == SynGloIns_c::pMute || parameter == SynGloIns_c::pSolo) && insRow)
            consistentMuteSolo(set, parameter == SynGloIns_c::pSolo, 0, instrumentCount - 1, false);
        if (parameter == SynGloIns_c::pOutputSelection && insRow) {
            int v = part->getParaVal(set, SynGloIns_c::pOutputSelection);
            if (v >= stereoOutputs + monoOutputs) {
                v = 0;
                part->setParaVal(set, SynGloIns_c::pOutputSelection, 0);
            }
            giveFirstChannel(set, v);
        }
        if (parameter == SynGloIns_c::pPresetSavePath && insRow) {
            Tool::Disk::Path_c path;
            part->getParaPath(set, SynGloIns_c::pPresetSavePath, &path);
            if (!path.empty() && !exportPatch(set, path))
                tellPresetSaveFailed(path);
        }
        if (parameter == SynGloIns_c::pPresetLoadPath && insRow) {
            Tool::Disk::Path_c path;
            part->getParaPath(set, SynGloIns_c::pPresetLoadPath, &path);
            if (!path.empty() && importPatch(set, path) == 0) {
                tellUserSafe("Kelvara Load Error", ("This preset could not be loaded!\n" + shownPresetPath(path)).c_str());
            }
        }
        // The instrument's note handling reads these while it renders: they
        // reach it through the audio thread.
        if (insRow && getInstPtr(set) != nullptr) {
            if (parameter == SynGloIns_c::pReceiveModWheel || all)
                applyInstrumentSetting(set, SettingReceiveModWheel,
                                       part->getParaVal(set, SynGloIns_c::pReceiveModWheel));
            if (parameter == SynGloIns_c::pReceiveAftertouch || all)
                applyInstrumentSetting(set, SettingReceiveAftertouch,
                                       part->getParaVal(set, SynGloIns_c::pReceiveAftertouch));
            if (parameter == SynGloIns_c::pReceiveSustain || all)
                applyInstrumentSetting(set, SettingReceiveSustain,
                                       part->getParaVal(set, SynGloIns_c::pReceiveSustain));
            if (parameter == SynGloIns_c::pNoteFade || all)
                applyInstrumentSetting(set, SettingNoteOffset, part->getParaVal(set, SynGloIns_c::pNoteFade));
        }
    }
    return true;
}
