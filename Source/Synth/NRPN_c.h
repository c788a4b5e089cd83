#pragma once
// NRPN decoding: per MIDI channel, the parameter number sent with
// controllers 99 (high part) and 98 (low part) and the value sent with data
// entry 6 (coarse) and 38 (fine). An address older than one second is
// stale, so a stray data entry long after its address is not taken for a
// parameter value. Selecting a registered parameter (controllers 101 and
// 100, the RPN null included) deselects the NRPN: the data entries that
// follow belong to that parameter, not to the last NRPN. Lives on the
// audio thread; nothing here allocates.

#include <cstdint>

// A millisecond clock: a reading function with its caller's context. The
// engine hands its controller parts the time of the audio it has rendered,
// so a render gives the same result however fast it runs; tests hand their
// own. Without a function it reads the system's steady clock.
struct MsClock_t {
    int64_t (*read)(const void* user) = nullptr;
    const void* user = nullptr;
    int64_t operator()() const;
};

class NRPN_c {
public:
    static constexpr int Channels = 16;
    static constexpr int ControllerNumberHigh = 99;
    static constexpr int ControllerNumberLow = 98;
    static constexpr int ControllerDataEntry = 6;
    static constexpr int ControllerDataEntryFine = 38;
    static constexpr int ControllerRPNHigh = 101;
    static constexpr int ControllerRPNLow = 100;
    // An address older than this is not decoded any more.
    static constexpr int64_t AddressLifeMs = 1000;
    static constexpr int MaxNumber = 16383;

    NRPN_c();

    // Takes one controller message of channel 0..15. True when it completes
    // an NRPN value: controller then holds the NRPN number and value the
    // value (0..127 for a data entry, 0..16383 with the fine part). False
    // for every other message, which leaves both as they were.
    bool decode(int channel, int& controller, int& value);
    // Forgets every address.
    void reset();
    void setClock(MsClock_t c);

private:
    int high[Channels];
    int low[Channels];
    int64_t addressTime[Channels];  // -1: none
    int dataHigh[Channels];
    MsClock_t clock;
};
