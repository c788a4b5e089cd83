#pragma once
// A small engine for tests of the engine's block: `Count` instruments of
// type InstrumentT (four voices each, no drum mode) and one send unit of the
// same type, made when the engine opens. No instrument wants a note.

#include "Source/Synth/tests/SynthTestSupport.h"

#include <array>
#include <memory>

namespace synthtest {

template <class InstrumentT, int Count>
class OwnInstrumentsEngine : public Synth {
public:
    OwnInstrumentsEngine()
        : Synth(&FakeHost::callback, testEngineConfig({.instruments = Count, .sends = 1, .stereo = 2, .mono = 0})) {}
    ~OwnInstrumentsEngine() override { closeShutdown(); }

    void open() override {
        if (openFlag)
            return;
        Synth::open();
        if (!openFlag)
            return;
        for (int i = 0; i < Count; ++i) {
            own[static_cast<size_t>(i)] = std::make_unique<InstrumentT>();
            own[static_cast<size_t>(i)]->create(this, i, 4, false);
            instruments[i] = own[static_cast<size_t>(i)].get();
        }
        send = std::make_unique<InstrumentT>();
        send->create(this, 0, 0, false);
        sendInstruments[0] = send.get();
        openFlag = getFlagInitialized();
    }
    bool InstrumentWants(int, NoteC_c) override { return false; }

    InstrumentT* ins(int i) { return own[static_cast<size_t>(i)].get(); }
    std::array<std::unique_ptr<InstrumentT>, Count> own;
    std::unique_ptr<InstrumentT> send;
};

} // namespace synthtest
