// The plug-in bases in process: host calls through the AEffect record reach
// the right virtual operation with the right arguments, requests to the host
// carry the right numbers, and careless or early calls do no harm.
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What the fake host was asked.
struct HostCall {
    // The pointer argument is not kept. Tests check only the numbers a request carried.
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

// The list is global because the host callback is a plain function pointer with no context to hang
// it on. SetUp clears it, and tests index it in call order.
std::vector<HostCall> gHostCalls;
// This is the return value for every opcode fakeHost does not answer itself. Tests set it to steer
// answers such as "pin connected" or canDo.
VstIntPtr gHostAnswer = 0;
// Zero-filled. fakeHost returns its address for audioMasterGetTime, so a test can compare
// pointers, not contents.
VstTimeInfo gTime{};

// Each request is logged before it is answered. audioMasterGetProductString writes "Test Host"
// into the caller's buffer and answers 1.
VstIntPtr fakeHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    gHostCalls.push_back({opcode, index, value, opt});
    switch (opcode) {
    case audioMasterGetTime:
        return reinterpret_cast<VstIntPtr>(&gTime);
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Test Host");
        return 1;
    default:
        return gHostAnswer;
    }
}

// The editor records what the dispatcher hands it. Its destructor sets *deleted, so a test can
// tell whether the effect deleted its editor.
class ProbeEditor : public AEffEditor {
public:
    explicit ProbeEditor(AudioEffect* effect, bool* deleted) : AEffEditor(effect), deleted(deleted) {}
    ~ProbeEditor() override { *deleted = true; }
    // The pointer handed out refers to this editor's own rect, so it stays valid only while the
    // editor lives.
    bool getRect(ERect** r) override {
        *r = &rect;
        return true;
    }
    void idle() override { ++idles; }
    bool onKeyDown(VstKeyCode& k) override {
        lastKey = k;
        return true;
    }
    bool setKnobMode(VstInt32 mode) override {
        knobMode = mode;
        return true;
    }

    ERect rect{0, 0, 300, 400};
    int idles = 0;
    VstKeyCode lastKey{};
    // -1 is distinct from the mode 2 that EditorRequests sends, so a call that never arrived
    // shows.
    VstInt32 knobMode = -1;
    bool* deleted;
};

// Four programs and three parameters, which RecordAnnouncesThePlugIn reads back from the AEffect
// record.
class ProbeEffect : public AudioEffectX {
public:
    ProbeEffect(audioMasterCallback host, bool* deleted = nullptr)
        : AudioEffectX(host, 4, 3), deleted(deleted) {
        // Each of these three calls sets the flag bit that RecordAnnouncesThePlugIn expects in
        // e->flags.
        isSynth();
        canProcessReplacing();
        programsAreChunks();
    }
    // deleted may be null, as for the stack instance in DispatchNoHostTest. Only a non-null flag
    // is set.
    ~ProbeEffect() override {
        if (deleted)
            *deleted = true;
    }

    // Each operation appends its name in call order, so a test can check both which operations ran
    // and their sequence.
    void open() override { log += "open;"; }
    void close() override {
        log += "close;";
        // "close;" is logged before the throw, so the throwing path still runs close's body first.
        if (closeThrows)
            throw std::bad_alloc();
    }
    void suspend() override { log += "suspend;"; }
    void resume() override { log += "resume;"; }
    // The base call stores the rate, which getSampleRate then reports as 48000 in
    // LifeCycleRequestsReachTheirOperations.
    void setSampleRate(float rate) override {
        AudioEffectX::setSampleRate(rate);
        log += "rate;";
    }
    // Replacing writes 1 while process adds 1. Starting from 5, the two entries give 1 and then 2,
    // which tells them apart.
    void processReplacing(float**, float** outputs, VstInt32 frames) override {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] = 1.0f;
    }
    void process(float**, float** outputs, VstInt32 frames) override {
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[0][i] += 1.0f;
    }
    void setParameter(VstInt32 index, float value) override {
        lastParam = index;
        lastValue = value;
    }
    // Index 2 gives 0.5. ParameterEntriesCheckTheIndex relies on this rather than on a stored
    // value.
    float getParameter(VstInt32 index) override { return 0.25f * static_cast<float>(index); }
    void setProgram(VstInt32 p) override {
        AudioEffectX::setProgram(p);
        log += "program;";
    }
    // The size depends on isPreset, 2 for a preset and 4 for a bank, so a test can see which form
    // the dispatcher passed.
    VstInt32 getChunk(void** data, bool isPreset) override {
        *data = chunk;
        return isPreset ? 2 : 4;
    }
    VstInt32 setChunk(void*, VstInt32 size, bool isPreset) override {
        lastChunkSize = size;
        lastChunkPreset = isPreset;
        return 1;
    }
    VstInt32 processEvents(VstEvents* e) override {
        events = e->numEvents;
        return 1;
    }
    bool getEffectName(char* t) override {
        std::strcpy(t, "Probe");
        return true;
    }
    bool getOutputProperties(VstInt32 index, VstPinProperties* p) override {
        if (index != 1)
            return false;
        std::strcpy(p->label, "Out 2");
        return true;
    }
    VstInt32 canDo(char* t) override { return std::strcmp(t, "receiveVstEvents") == 0 ? 1 : -1; }
    bool keysRequired() override { return true; }
    // Only the one character-code pair answers. Any other pair throws, to show that the dispatcher
    // keeps the exception inside and answers 0.
    VstIntPtr vendorSpecific(VstInt32 a, VstIntPtr b, void*, float f) override {
        if (a == CCONST('s', 't', 'C', 'A') && b == CCONST('W', 'h', 'e', 'e'))
            return f > 0 ? 1 : 0;
        throw std::runtime_error("nobody home");
    }

    std::string log;
    VstInt32 lastParam = -1;
    float lastValue = 0;
    int events = 0;
    char chunk[4] = {1, 2, 3, 4};
    VstInt32 lastChunkSize = -1;
    bool lastChunkPreset = false;
    bool closeThrows = false;
    bool* deleted;
};

// The effect is made with new because effClose deletes it. Tests that close it themselves leave
// TearDown nothing to do.
class DispatchTest : public testing::Test {
protected:
    void SetUp() override {
        gHostCalls.clear();
        gHostAnswer = 0;
        effect = new ProbeEffect(fakeHost, &deleted);
        e = effect->getAeffect();
    }
    // deleted is set by ProbeEffect's destructor. Checking it keeps TearDown from closing an
    // instance a test already ended, which would delete it twice.
    void TearDown() override {
        if (!deleted)
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
    VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    bool deleted = false;
    ProbeEffect* effect = nullptr;
    AEffect* e = nullptr;
};

TEST_F(DispatchTest, RecordAnnouncesThePlugIn) {
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->object, effect);
    EXPECT_EQ(e->numPrograms, 4);
    EXPECT_EQ(e->numParams, 3);
    EXPECT_EQ(e->flags, effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->process, nullptr);
    // fromAeffect maps a record back to its effect. A zero-filled record that no effect owns maps
    // to null.
    EXPECT_EQ(AudioEffect::fromAeffect(e), effect);
    AEffect stranger{};
    EXPECT_EQ(AudioEffect::fromAeffect(&stranger), nullptr);
}

// effMainsChanged with value 1 resumes and with 0 suspends. effSetBlockSize logs nothing, so the
// expected log has four entries.
TEST_F(DispatchTest, LifeCycleRequestsReachTheirOperations) {
    call(effOpen);
    call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    call(effSetBlockSize, 0, 256);
    call(effMainsChanged, 0, 1);
    call(effMainsChanged, 0, 0);
    EXPECT_EQ(effect->log, "open;rate;resume;suspend;");
    EXPECT_EQ(effect->getSampleRate(), 48000.0f);
    EXPECT_EQ(effect->getBlockSize(), 256);
    // A negative block size leaves the earlier 256 in place.
    call(effSetBlockSize, 0, -5);  // ignored
    EXPECT_EQ(effect->getBlockSize(), 256);
}

TEST_F(DispatchTest, QueriesAnswerThroughTheirOperations) {
    char text[256] = "x";
    // The dispatcher turns getEffectName's true into 1.
    EXPECT_EQ(call(effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Probe");
    EXPECT_EQ(call(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(call(effGetVstVersion), 2400);
    char yes[] = "receiveVstEvents";
    char no[] = "offline";
    EXPECT_EQ(call(effCanDo, 0, 0, yes), 1);
    EXPECT_EQ(call(effCanDo, 0, 0, no), -1);
    // Answered the other way round for old hosts.
    EXPECT_EQ(call(effKeysRequired), 0);
    VstPinProperties pin{};
    EXPECT_EQ(call(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Out 2");
    // Index 7 makes getOutputProperties return false, which reaches the host as 0.
    EXPECT_EQ(call(effGetOutputProperties, 7, 0, &pin), 0);
    // Names the plug-in does not override answer "none".
    EXPECT_EQ(call(effGetVendorString, 0, 0, text), 0);
}

// Each opcode is sent with a null pointer and must answer 0 without reaching an override that
// would use it.
TEST_F(DispatchTest, NullPointersFromTheHostAreNeverPassedOn) {
    // Each of these would dereference the pointer inside the plug-in.
    for (VstInt32 op : {effGetEffectName, effGetVendorString, effGetProductString, effCanDo,
                        effGetProgramName, effSetProgramName, effGetParamName, effGetParamLabel,
                        effGetParamDisplay, effGetOutputProperties, effGetInputProperties,
                        effProcessEvents, effGetChunk, effSetChunk, effGetProgramNameIndexed,
                        effString2Parameter, effGetMidiKeyName, effGetMidiProgramName, effEditGetRect})
        EXPECT_EQ(call(op, 0, 0, nullptr), 0) << op;
    // events still 0 shows processEvents never ran on the null list.
    EXPECT_EQ(effect->events, 0);
}

TEST_F(DispatchTest, ChunksCarryFormAndSize) {
    void* data = nullptr;
    // index 0 asks for the bank form (4), and index 1 for the preset form (2). value carries the
    // size for effSetChunk.
    EXPECT_EQ(call(effGetChunk, 0, 0, &data), 4);
    EXPECT_EQ(data, effect->chunk);
    EXPECT_EQ(call(effGetChunk, 1, 0, &data), 2);
    char blob[10] = {};
    EXPECT_EQ(call(effSetChunk, 1, 10, blob), 1);
    EXPECT_EQ(effect->lastChunkSize, 10);
    EXPECT_TRUE(effect->lastChunkPreset);
    // A size of -1 is refused before setChunk runs, so lastChunkSize keeps the earlier 10.
    EXPECT_EQ(call(effSetChunk, 0, -1, blob), 0);  // a negative size is refused
    EXPECT_EQ(effect->lastChunkSize, 10);
}

// With 4 programs only 0 to 3 are valid. 4 and -1 are dropped before setProgram runs, so the log
// holds one "program;".
TEST_F(DispatchTest, ProgramsOutsideTheRangeAreIgnored) {
    call(effSetProgram, 0, 3);
    EXPECT_EQ(call(effGetProgram), 3);
    call(effSetProgram, 0, 4);
    call(effSetProgram, 0, -1);
    EXPECT_EQ(call(effGetProgram), 3);
    EXPECT_EQ(effect->log, "program;");
}

TEST_F(DispatchTest, EventsReachProcessEvents) {
    VstMidiEvent note{kVstMidiType, sizeof(VstMidiEvent), 17, 0, 0, 0, {'\x90', 60, 100, 0}, 0, 0, 0, 0};
    VstEvents list{};
    list.numEvents = 1;
    // The list holds the MIDI event through a VstEvent pointer, which the matching size and header
    // offsets checked in AbiTest allow.
    list.events[0] = reinterpret_cast<VstEvent*>(&note);
    EXPECT_EQ(call(effProcessEvents, 0, 0, &list), 1);
    EXPECT_EQ(effect->events, 1);
}

TEST_F(DispatchTest, RenderEntriesReplaceOrAdd) {
    float buffer[4] = {5, 5, 5, 5};
    // Both outputs point at one buffer and inputs are null, since the probe reads only outputs[0].
    float* outs[2] = {buffer, buffer};
    e->processReplacing(e, nullptr, outs, 4);
    EXPECT_EQ(buffer[3], 1.0f);
    e->process(e, nullptr, outs, 4);
    EXPECT_EQ(buffer[3], 2.0f);
}

TEST_F(DispatchTest, ParameterEntriesCheckTheIndex) {
    e->setParameter(e, 2, 0.5f);
    EXPECT_EQ(effect->lastParam, 2);
    // Index 3 and index -1 fall outside 0 to 2 and never reach setParameter, so lastParam stays 2.
    e->setParameter(e, 3, 0.9f);
    e->setParameter(e, -1, 0.9f);
    EXPECT_EQ(effect->lastParam, 2);
    EXPECT_EQ(e->getParameter(e, 2), 0.5f);
    // An out-of-range read answers 0 instead of the 0.75 the override would give for index 3.
    EXPECT_EQ(e->getParameter(e, 3), 0.0f);
}

TEST_F(DispatchTest, ThrowsInsideThePlugInStayInside) {
    // The first call makes vendorSpecific throw, and the dispatcher answers 0. The second pair
    // with opt 1.0 answers 1.
    EXPECT_EQ(call(effVendorSpecific, 1, 2, nullptr, 0.0f), 0);
    EXPECT_EQ(call(effVendorSpecific, CCONST('s', 't', 'C', 'A'), CCONST('W', 'h', 'e', 'e'), nullptr, 1.0f), 1);
}

TEST_F(DispatchTest, CloseCallsCloseAndEndsTheInstance) {
    bool editorDeleted = false;
    effect->setEditor(new ProbeEditor(effect, &editorDeleted));
    // Closing deletes the effect and, with it, the editor handed over by setEditor.
    EXPECT_EQ(call(effClose), 1);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(editorDeleted);
}

// A close that throws (memory that runs out in it) ends the instance all
// the same: the host never calls it again.
TEST_F(DispatchTest, ACloseThatThrowsEndsTheInstanceToo) {
    bool editorDeleted = false;
    effect->setEditor(new ProbeEditor(effect, &editorDeleted));
    effect->closeThrows = true;
    // The answer is 0 because close threw, but the instance and its editor are still deleted.
    EXPECT_EQ(call(effClose), 0);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(editorDeleted);
}

TEST_F(DispatchTest, EditorRequests) {
    ERect* rect = nullptr;
    // Without an editor, both requests answer 0. setEditor then raises effFlagsHasEditor.
    EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 0);  // no editor yet
    EXPECT_EQ(call(effEditOpen), 0);
    bool editorDeleted = false;
    auto* editor = new ProbeEditor(effect, &editorDeleted);
    effect->setEditor(editor);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 400);
    // A null window pointer still opens the editor.
    EXPECT_EQ(call(effEditOpen, 0, 0, nullptr), 1);  // no window: headless
    EXPECT_TRUE(editor->isOpen());
    call(effEditIdle);
    call(effEditIdle);
    EXPECT_EQ(editor->idles, 2);
    // For effEditKeyDown, index carries the character, value the virtual key, and opt the modifier
    // (4.0 gives 4).
    EXPECT_EQ(call(effEditKeyDown, 'a', 3, nullptr, 4.0f), 1);
    EXPECT_EQ(editor->lastKey.character, 'a');
    EXPECT_EQ(editor->lastKey.virt, 3);
    EXPECT_EQ(editor->lastKey.modifier, 4);
    EXPECT_EQ(call(effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(editor->knobMode, 2);
    call(effEditClose);
    EXPECT_FALSE(editor->isOpen());
    // Closing the editor leaves it alive and still owned by the effect. effClose in TearDown
    // deletes it.
    EXPECT_FALSE(editorDeleted);
}

// Hosts hand keys as they have them: a virtual key or modifier number no
// byte holds is no key and no modifier, never the low bits of its number
// (a virtual key of 256 + Return would end an edit, modifiers of -1 would
// hold every modifier bit and turn typing into commands).
TEST_F(DispatchTest, OddKeyNumbersFromTheHostAreNoKeys) {
    bool editorDeleted = false;
    auto* editor = new ProbeEditor(effect, &editorDeleted);
    effect->setEditor(editor);
    // Each row gives the host's virtual key and modifier values and the bytes the editor should
    // get. Values within 0 to 255 pass, and anything else becomes 0. A finite modifier with a
    // fraction is cut toward zero, so 2.75 gives 2.
    struct Case {
        VstIntPtr virt;
        float modifier;
        unsigned char wantVirt;
        unsigned char wantModifier;
    };
    const Case cases[] = {
        {VKEY_RETURN, 1.0f, VKEY_RETURN, 1},
        {255, 255.0f, 255, 255},
        {256 + VKEY_RETURN, 0.0f, 0, 0},
        {-1, -1.0f, 0, 0},
        {VstIntPtr(1) << 40, 256.0f, 0, 0},
        {INTPTR_MIN, std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {0, std::numeric_limits<float>::infinity(), 0, 0},
        {0, -std::numeric_limits<float>::infinity(), 0, 0},
        {0, 1e30f, 0, 0},
        {0, -0.5f, 0, 0},
        {0, 2.75f, 0, 2},
    };
    for (const Case& c : cases) {
        // Non-zero placeholders make sure every row shows its own result rather than one left from
        // the row before.
        editor->lastKey = VstKeyCode{-7, 99, 99};
        EXPECT_EQ(call(effEditKeyDown, 'x', c.virt, nullptr, c.modifier), 1);
        EXPECT_EQ(editor->lastKey.character, 'x');
        EXPECT_EQ(editor->lastKey.virt, c.wantVirt) << "virtual key " << c.virt;
        EXPECT_EQ(editor->lastKey.modifier, c.wantModifier) << "modifier " << c.modifier;
    }
}

TEST_F(DispatchTest, HostRequestsCarryTheirNumbers) {
    // setParameterAutomated sets the parameter locally and then sends audioMasterAutomate with the
    // index and value.
    effect->setParameterAutomated(1, 0.75f);
    EXPECT_EQ(effect->lastParam, 1);
    ASSERT_EQ(gHostCalls.size(), 1u);
    EXPECT_EQ(gHostCalls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(gHostCalls[0].index, 1);
    EXPECT_EQ(gHostCalls[0].opt, 0.75f);

    gHostCalls.clear();
    // The filter goes out in value, and the pointer the host returns comes back unchanged.
    EXPECT_EQ(effect->getTimeInfo(0x2402), &gTime);
    EXPECT_EQ(gHostCalls[0].opcode, audioMasterGetTime);
    EXPECT_EQ(gHostCalls[0].value, 0x2402);

    // A pin is connected when the host answers 0.
    gHostCalls.clear();
    gHostAnswer = 0;
    // These three calls log in order: output 5, output 5, input 0. value distinguishes output (1)
    // from input (0).
    EXPECT_TRUE(effect->isOutputConnected(5));
    gHostAnswer = 1;
    EXPECT_FALSE(effect->isOutputConnected(5));
    EXPECT_FALSE(effect->isInputConnected(0));
    EXPECT_EQ(gHostCalls[0].opcode, audioMasterPinConnected);
    EXPECT_EQ(gHostCalls[0].index, 5);
    EXPECT_EQ(gHostCalls[0].value, 1);
    EXPECT_EQ(gHostCalls[2].value, 0);

    gHostCalls.clear();
    gHostAnswer = 7;
    char what[] = "acceptIOChanges";
    // The host's answer is folded to its sign: 7 gives 1 and -3 gives -1.
    EXPECT_EQ(effect->canHostDo(what), 1);
    gHostAnswer = -3;
    EXPECT_EQ(effect->canHostDo(what), -1);
    EXPECT_EQ(gHostCalls[0].opcode, audioMasterCanDo);

    char product[320];
    EXPECT_TRUE(effect->getHostProductString(product));
    EXPECT_STREQ(product, "Test Host");

    gHostCalls.clear();
    gHostAnswer = 1;
    EXPECT_TRUE(effect->beginEdit(9));
    EXPECT_TRUE(effect->endEdit(9));
    // wantEvents asks with audioMasterWantMidi and value 1, as checked at gHostCalls[2].
    EXPECT_TRUE(effect->wantEvents());
    EXPECT_TRUE(effect->ioChanged());
    EXPECT_TRUE(effect->updateDisplay());
    const VstInt32 expected[] = {audioMasterBeginEdit, audioMasterEndEdit, audioMasterWantMidi,
                                 audioMasterIOChanged, audioMasterUpdateDisplay};
    ASSERT_EQ(gHostCalls.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(gHostCalls[i].opcode, expected[i]);
    EXPECT_EQ(gHostCalls[0].index, 9);
    EXPECT_EQ(gHostCalls[2].value, 1);
}

// The Audio Unit deliverable gives the engine a host callback of its own or
// none at all: every request then answers "nothing".
TEST(DispatchNoHostTest, WithoutAHostEveryRequestAnswersNothing) {
    // The instance lives on the stack because no effClose will delete it here.
    ProbeEffect effect(nullptr);
    // Without a host the version answers 1, not 0.
    EXPECT_EQ(effect.getMasterVersion(), 1);
    EXPECT_EQ(effect.getTimeInfo(kVstTempoValid), nullptr);
    char text[64] = "old";
    // The buffer is emptied as well as false returned, so callers never read the stale "old".
    EXPECT_FALSE(effect.getHostProductString(text));
    EXPECT_STREQ(text, "");
    char what[] = "supplyIdle";
    EXPECT_EQ(effect.canHostDo(what), 0);
    EXPECT_FALSE(effect.sendVstEventsToHost(nullptr));
    // The local parameter change does not depend on the missing host.
    effect.setParameterAutomated(0, 0.5f);  // still sets the parameter
    EXPECT_EQ(effect.lastParam, 0);
}

} // namespace
