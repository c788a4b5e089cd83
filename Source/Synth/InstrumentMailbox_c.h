#pragma once
// Work that other threads hand to the audio thread for the instruments'
// note handling, which only the audio thread touches while audio runs:
// hard stops, the release of an instrument's notes, the newest value of
// each note-handling setting and the steps of the running sync phases, and
// two requests for the whole engine (a MIDI reset, every assigned
// controller sent back to the host).
//
// Unlike a command ring it never refuses: each instrument has one box of
// fixed size holding the newest value of every setting and a word of
// request bits, and a bit set of the boxes that wait. A restore that
// re-applies every setting of all instruments at once fills no queue; the
// audio thread takes the waiting boxes at the start of its next block.
//
// Threads: any number of senders; one taker, the audio thread. A sender
// stores the value, then sets the request bit (release), then the box's
// waiting bit; the taker clears the waiting bit, then swaps the request
// word to 0 (acquire) and reads the values, so it sees at least the values
// stored before the bits it took. A value stored again meanwhile may be
// applied twice, the newest one last. Nothing blocks or allocates.

#include <atomic>
#include <bit>
#include <cstdint>

class InstrumentMailbox_c {
public:
    static constexpr int MaxInstruments = 439;
    static constexpr int Settings = 5;
    static constexpr int SyncPhases = 5;

    // Request bits of an instrument's box.
    static constexpr uint32_t HardStop = 1u << 0;      // stop every voice at once
    static constexpr uint32_t ReleaseNotes = 1u << 1;  // all notes off
    static constexpr uint32_t settingBit(int s) { return 1u << (2 + s); }
    static constexpr uint32_t syncStepBit(int k) { return 1u << (8 + k); }
    static constexpr uint32_t syncRestartBit(int k) { return 1u << (16 + k); }

    // Requests for the whole engine.
    static constexpr uint32_t EngineMidiReset = 1u << 0;
    static constexpr uint32_t EngineEchoControllers = 1u << 1;

    // Instruments outside 0..MaxInstruments - 1, settings and phases out of
    // range are ignored.
    void postSetting(int instrument, int setting, int value) {
        if (!valid(instrument) || setting < 0 || setting >= Settings)
            return;
        boxes[instrument].setting[setting].store(value, std::memory_order_relaxed);
        post(instrument, settingBit(setting));
    }
    void postSync(int instrument, int k, double step, bool restart) {
        if (!valid(instrument) || k < 0 || k >= SyncPhases)
            return;
        boxes[instrument].syncStep[k].store(step, std::memory_order_relaxed);
        post(instrument, syncStepBit(k) | (restart ? syncRestartBit(k) : 0));
    }
    void post(int instrument, uint32_t requests) {
        if (!valid(instrument) || requests == 0)
            return;
        boxes[instrument].requests.fetch_or(requests, std::memory_order_release);
        waiting[instrument / WaitBits].fetch_or(uint64_t{1} << (instrument % WaitBits), std::memory_order_release);
    }
    void postEngine(uint32_t requests) { engineRequests.fetch_or(requests, std::memory_order_release); }

    // The newest value stored, whether or not it is waiting.
    int setting(int instrument, int s) const {
        return valid(instrument) && s >= 0 && s < Settings ? boxes[instrument].setting[s].load(std::memory_order_relaxed)
                                                           : 0;
    }
    double syncStep(int instrument, int k) const {
        return valid(instrument) && k >= 0 && k < SyncPhases
                   ? boxes[instrument].syncStep[k].load(std::memory_order_relaxed)
                   : 0.0;
    }

    // Taker: the engine requests, cleared.
    uint32_t takeEngine() { return engineRequests.exchange(0, std::memory_order_acquire); }
    // Taker: apply(instrument, requests) for every waiting box, in index
    // order, each box emptied before apply runs.
    template <class Apply>
    void takeAll(Apply&& apply) {
        for (int w = 0; w < WaitWords; ++w) {
            uint64_t bits = waiting[w].exchange(0, std::memory_order_acquire);
            while (bits != 0) {
                const int i = w * WaitBits + std::countr_zero(bits);
                bits &= bits - 1;
                const uint32_t requests = boxes[i].requests.exchange(0, std::memory_order_acquire);
                if (requests != 0)
                    apply(i, requests);
            }
        }
    }

private:
    static constexpr int WaitBits = 64;
    static constexpr int WaitWords = (MaxInstruments + WaitBits - 1) / WaitBits;
    static bool valid(int instrument) { return instrument >= 0 && instrument < MaxInstruments; }

    struct Box_t {
        std::atomic<uint32_t> requests{0};
        std::atomic<int32_t> setting[Settings] = {};
        std::atomic<double> syncStep[SyncPhases] = {};
    };
    Box_t boxes[MaxInstruments];
    std::atomic<uint64_t> waiting[WaitWords] = {};
    std::atomic<uint32_t> engineRequests{0};
};
