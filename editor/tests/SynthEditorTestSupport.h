#pragma once
// Doubles for the editor base tests: an engine with a few parameters of
// every kind the editor shows (numbers, a page selector, a text, a menu
// choice, the knob mode) that records the calls the editor makes; an
// editor that records its refreshes and hooks; pictures made by the test
// for the bitmap ids, installed as the kit's loader for a scope.

#include "Source/Synth/ParaSet_c.h"
#include "Source/Synth/Part_c.h"
#include "Source/Synth/tests/SynthTestSupport.h"
#include "editor/SynthEditor_c.h"
#include "engine/EditorPayloads.h"
#include "platform/gui/CBitmap.h"

#include "Source/Synth/CmdCodes.h"

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace editortest {

// Directory entries of the engine.
enum Entry_t : int {
    EntryNumber = 0,     // eight numbers 0..100 (default 50): entries 0..7
    EntryPage = 8,       // a selector 0..3
    EntryText = 9,       // a text
    EntryMenu = 10,      // a choice of three
    EntryKnobMode = 11,  // on: linear dragging
    EntryCount = 12
};
constexpr int NumberCount = 8;

class EditorPart : public Part_c {
public:
    int getChunkId() override { return ('T' << 24) | ('E' << 16) | ('D' << 8) | 'T'; }
    void getParaSetPtr(ParaSet_c** shared, int) override {
        createParaSet(shared, 1, EntryCount + 1);
        if (paraSet == nullptr || paraSet->getParaDefined())
            return;
        Parameter_c* p = paraSet->getParaPtr(0);
        p[0].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
        static const char* const names[NumberCount] = {"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7"};
        for (int i = 0; i < NumberCount; ++i)
            p[1 + i].createNum(names[i], "", 0.0f, 0, 100, 0, 50);
        p[1 + EntryPage].createSel("Page", 0, 3, 0);
        p[1 + EntryText].createString("Text", false, false);
        p[1 + EntryMenu].createEnu("Menu", "", 0, 2, 4, 0, "One Two Thre");
        p[1 + EntryKnobMode].createOnOff("Knob Mode", 0);
        paraSet->spreadPara();
    }
    using Part_c::getParaSetPtr;
};

// The counts of a test engine whose directory shows `entries` entries.
inline synthtest::EngineCounts entryCounts(int entries) {
    synthtest::EngineCounts c;
    c.visible = entries;
    c.capacity = entries + 4;
    return c;
}

class EditorEngine : public synthtest::TestEngine {
public:
    EditorEngine() : TestEngine(entryCounts(EntryCount)) {
        open();
        int record = -1;
        registry.registerFirstModul(&record, &part, 0, 1, ModuleRegistry_c::Global);
        EPASTable_c& t = getEPASTable();
        static const char* const names[EntryCount] = {"N0", "N1", "N2", "N3", "N4", "N5",
                                                      "N6", "N7", "Page", "Text", "Menu", "Knob Mode"};
        for (int i = 0; i < EntryCount; ++i)
            t.getEntry(i)->set(i, names[i], true, 1000, 0, &part, i + 1, false);
    }
    ~EditorEngine() override {
        deleteEditor();
        closeShutdown();
    }

    struct Update {
        int entry;
        bool payload;
        float delta;
    };
    void ProductSpecificUpdate(int entry, PSUData_i* data) override {
        auto* group = dynamic_cast<GroupDeltaValue_c*>(data);
        std::lock_guard<std::mutex> g(recordMutex);
        updates.push_back({entry, data != nullptr, group ? group->delta : 0.0f});
        calls.push_back("group " + std::to_string(entry));
    }
    void setParameterAutomated(VstInt32 id, float value) override {
        {
            std::lock_guard<std::mutex> g(recordMutex);
            calls.push_back("set " + std::to_string(id));
            sent.push_back(value);
        }
        TestEngine::setParameterAutomated(id, value);
    }
    void touchedParameter(int id, bool right) override {
        touches.push_back({id, right ? 1 : 0});
        TestEngine::touchedParameter(id, right);
    }
    bool processGUICmd(int command, int instrument, int value, void* data) override {
        commands.push_back({command, instrument, value});
        if (command == EditorCmd::Key || command == EditorCmd::KeyRelease)
            return takeKeys;
        return TestEngine::processGUICmd(command, instrument, value, data);
    }
    void tracedMouseOver(CControlKx*, VSTGUI::CPoint& where) override { traced.push_back(where); }
    void setHostForTest(int id) { hostId = id; }
    // A parameter's value as the editor reads it.
    float value(int entry) { return getParameterKx(entry); }

    EditorPart part;
    std::mutex recordMutex;
    std::vector<Update> updates;
    std::vector<std::string> calls;
    std::vector<float> sent;
    std::vector<std::pair<int, int>> touches;
    struct Command {
        int command, instrument, value;
    };
    std::vector<Command> commands;
    std::vector<VSTGUI::CPoint> traced;
    bool takeKeys = false;
};

// Records refreshes and the hooks of the base.
class TestEditor : public SynthEditor_c {
public:
    static constexpr int Edits = 100;
    static constexpr int BackgroundId = 1;

    explicit TestEditor(Synth* engine, int background = BackgroundId, int setup = -1, int edits = Edits)
        : SynthEditor_c(engine, edits, background, setup) {}
    ~TestEditor() override { close(); }

    // The base's open and what a product editor does after it.
    bool open(void* window) override {
        if (!SynthEditor_c::open(window))
            return false;
        firstOpen = false;
        windowOpen.store(true);
        return true;
    }
    void updateEdit(int index, bool withDependencies) override {
        refreshed.push_back(index);
        SynthEditor_c::updateEdit(index, withDependencies);
        if (onRefresh)
            onRefresh(index);
    }
    void updateDepModStatic() override { ++staticCalls; }
    void handleCustomTextEdit(int index, const Kel::String_c& text) override {
        customTexts.push_back({index, text});
    }
    using SynthEditor_c::handleUserInput;
    void setKnobModeIndexForTest(int index) { knobModeIndex = index; }
    const uint32_t* paraIndices() const { return paraTable; }
    CModulFrameKx* const* frames() const { return exchangeFrames; }
    // Marks made under the instance lock, as the engine's own calls on the
    // user-interface thread are.
    void markLocked(int index, bool now) {
        synth->enterInstance();
        setDirty(index, now);
        synth->leaveInstance();
    }

    std::vector<int> refreshed;
    int staticCalls = 0;
    std::vector<std::pair<int, std::string>> customTexts;
    std::function<void(int)> onRefresh;
};

// Pictures for ids 0..600 but the missing ones; each a plain colour of
// the size given (default 200 x 120). Installed for the scope, with the
// designed sizes and the place given (none by default).
class TestPictures {
public:
    static constexpr int Width = 200;
    static constexpr int Height = 120;

    TestPictures() { install(); }
    ~TestPictures() { VSTGUI::CBitmap::setLoader(nullptr); }
    TestPictures(const TestPictures&) = delete;
    TestPictures& operator=(const TestPictures&) = delete;

    void setSize(int id, int w, int h) { sizes[id] = {w, h}; }
    // The size the source tells for an id, loaded or not.
    void design(int id, int w, int h) {
        std::lock_guard<std::mutex> g(mutex);
        designed[id] = {w, h};
    }
    void setPlace(const std::string& where) {
        place = where;
        install();
    }

    std::mutex mutex;
    std::set<int> missing;
    std::map<int, std::pair<int, int>> sizes;
    std::map<int, std::pair<int, int>> designed;
    std::string place;
    int loads = 0;

private:
    void install() {
        VSTGUI::CBitmap::Source_t source;
        source.designedSize = [this](int id, int& w, int& h) {
            std::lock_guard<std::mutex> g(mutex);
            const auto it = designed.find(id);
            if (it == designed.end())
                return false;
            w = it->second.first;
            h = it->second.second;
            return true;
        };
        source.place = place;
        source.loader = [this](const char* name, VSTGUI::CBitmap::Image_t& image) {
            int id = -1;
            if (std::sscanf(name, "bmp%05d", &id) != 1)
                return false;
            std::lock_guard<std::mutex> g(mutex);
            ++loads;
            if (missing.count(id))
                return false;
            int w = Width, h = Height;
            if (auto it = sizes.find(id); it != sizes.end()) {
                w = it->second.first;
                h = it->second.second;
            }
            image.width = w;
            image.height = h;
            image.pixels.assign(size_t(w) * size_t(h), 0xff000000u | uint32_t(id * 2654435761u >> 8 & 0xffffff));
            return true;
        };
        VSTGUI::CBitmap::setSource(std::move(source));
    }
};

} // namespace editortest
