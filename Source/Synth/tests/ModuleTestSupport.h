#pragma once
// Test modules and an engine with a module registry, shared by the registry
// and module manager tests.

#include "Source/Synth/ModuleManager_c.h"
#include "Source/Synth/ModuleRegistry_c.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include <cstdint>
#include <vector>

namespace modtest {

constexpr int fourCC(const char (&t)[5]) { return (t[0] << 24) | (t[1] << 16) | (t[2] << 8) | t[3]; }

// A module whose parameters are numbers 0..1000 (after "Version"), with an
// id, a parameter count and the set variant chosen per instance. Records
// what the registry and the engine ask of it.
class NumberModule : public Part_c {
public:
    explicit NumberModule(int id = fourCC("FILT"), int parameters = 4, bool scrambled = false)
        : id(id), parameters(parameters), scrambled(scrambled) {}

    int getChunkId() override { return id; }
    void getParaSetPtr(ParaSet_c** shared, int sets) override {
        ++setRequests;
        requestedRows = sets;
        if (scrambled) {
            if (allocPara(shared, sets, parameters))
                ownedScrambled = *shared;
            paraSet = *shared;
        } else {
            createParaSet(shared, sets, parameters);
        }
        if (paraSet != nullptr && !paraSet->getParaDefined()) {
            Parameter_c* row = paraSet->getParaPtr(0);
            row[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
            for (int p = 1; p < parameters; ++p)
                row[p].createNum("Value", "", 0.0f, 0, 1000, 0, 10 * p);
            paraSet->spreadPara();
        }
    }
    void create(Synth* engine, NoteFreqTable_c* table) override {
        ++creates;
        Part_c::create(engine, table);
    }
    void cachePara(CacheReason_t reason, int set, int parameter) override {
        caches.push_back({reason, set, parameter});
    }
    ~NumberModule() override {
        if (ownedScrambled != nullptr && ownedScrambled == paraSet)
            delete ownedScrambled;
        if (ownedScrambled != nullptr)
            paraSet = nullptr;
    }
    // Makes the part serve `set`, as a note start does.
    void serve(int set) { prepProc(set, Note_c(60, 100), false); }
    Synth* engine() const { return synth; }

    struct Cache {
        CacheReason_t reason;
        int set, parameter;
    };
    std::vector<Cache> caches;
    int setRequests = 0;
    int requestedRows = 0;
    int creates = 0;

private:
    int id;
    int parameters;
    bool scrambled;
    ParaSet_c* ownedScrambled = nullptr;
};

// A second module kind with another id.
class EnvelopeModule : public NumberModule {
public:
    EnvelopeModule() : NumberModule(fourCC("AENV")) {}
};

// The test engine with its module registry: parameter changes reach the
// module's instances through the registry, and makeSure is recorded.
class ModEngine : public synthtest::TestEngine {
public:
    ModEngine() : manager(this) {
        registry.setEngine(this, getInstrumentCount(), getSendCount());
    }
    void cachePara(CacheReason_t reason, int set, Part_c* part, int parameter) override {
        registry.cachePara(reason, set, part, parameter);
    }
    using Synth::makeSure;
    void makeSure(int set) override { madeSure.push_back(set); }
    // Registers `parts` as one module of the per-instrument group.
    template <class Module>
    int registerModule(std::vector<Module>& parts, int order) {
        int index = -1;
        for (int k = 0; k < static_cast<int>(parts.size()); ++k)
            registry.registerModulX(index, k, &parts[k], order, static_cast<int>(parts.size()), 0);
        return index;
    }

    using Synth::registry;
    ModuleManager_c manager;
    std::vector<int> madeSure;
};

// Values of parameters 1..n-1 of one set.
inline std::vector<int> valuesOf(Part_c& part, int set) {
    std::vector<int> v;
    ParaSet_c* s = part.getParaSet();
    for (int p = 1; s != nullptr && p < s->getParameterCount(); ++p)
        v.push_back(part.getParaVal(set, p));
    return v;
}

inline void setValues(Part_c& part, int set, const std::vector<int>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        part.getParaSet()->setParaVal(set, static_cast<int>(i) + 1, values[i]);
}

} // namespace modtest
