#pragma once
// A small engine with enumerated parameters for the menu tests: one global
// part whose parameters are the enumerations a test gives it (limits, name
// width and the names text), each at the directory entry of its number.
// The names texts are the test's and must live as long as the engine.

#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/tests/SynthTestSupport.h"

#include <vector>

namespace editortest {

struct Enumeration {
    const char* name;
    int low, high, width;
    const char* names;
    int def = 0;
};

class EnumPart : public Part_c {
public:
    explicit EnumPart(std::vector<Enumeration> list) : list(std::move(list)) {}
    int getChunkId() override { return ('T' << 24) | ('E' << 16) | ('N' << 8) | 'U'; }
    void getParaSetPtr(ParaSet_c** shared, int) override {
        createParaSet(shared, 1, int(list.size()) + 1);
        if (paraSet == nullptr || paraSet->getParaDefined())
            return;
        Parameter_c* p = paraSet->getParaPtr(0);
        p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        for (size_t i = 0; i < list.size(); ++i) {
            const Enumeration& e = list[i];
            p[i + 1].createEnu(e.name, "", e.low, e.high, e.width, e.def, e.names);
        }
        paraSet->spreadPara();
    }
    using Part_c::getParaSetPtr;

private:
    std::vector<Enumeration> list;
};

// Entry i of the directory is enumeration i.
class MenuEngine : public synthtest::TestEngine {
public:
    explicit MenuEngine(std::vector<Enumeration> list)
        : TestEngine(countsFor(list)), part(list), count(int(list.size())) {
        open();
        int record = -1;
        registry.registerFirstModul(&record, &part, 0, 1, ModuleRegistry_c::Global);
        EPASTable_c& t = getEPASTable();
        for (int i = 0; i < count; ++i)
            t.getEntry(i)->set(i, list[size_t(i)].name, true, 1000, 0, &part, i + 1, false);
    }
    // The part goes before the engine's base: the engine lets it go first.
    ~MenuEngine() override { closeShutdown(); }
    EnumPart part;

private:
    static synthtest::EngineCounts countsFor(const std::vector<Enumeration>& list) {
        synthtest::EngineCounts c;
        c.visible = int(list.size());
        c.capacity = int(list.size()) + 4;
        return c;
    }
    int count;
};

} // namespace editortest
